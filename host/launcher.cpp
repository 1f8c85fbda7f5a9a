#include "host/launcher.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "build_version.h"
#include "host/harness_frontend.h"
#include "host/options.h"
#include "host/own_cmos.h"
#include "lib/machine/machine_link.h"
#include "store/cmos_registers.h"
#include "pc/devices/rtc.h"
#include "pc/dos/dos.h"
#include "pc/machine.h"
#include "pc/time_source.h"
#include "store/battery_file.h"
#include "store/printable_name.h"
#include "term/cp437.h"
#include "term/terminal_frontend.h"


namespace host {

namespace {

constexpr int EXIT_REFUSED = 2;
constexpr int EXIT_INTERNAL = 70;
constexpr int EXIT_UNSAVED = 74;  // the run ended, but the CMOS it left could not be saved

void refuse(const std::string& message) {
    std::fprintf(stderr, "zeltir: %s\n", message.c_str());
}

// The program's command line as DOS hands it over: its own name first.
struct ProgramArgv {
    explicit ProgramArgv(const std::vector<std::string>& args) : storage{"ZELTIR"} {
        storage.insert(storage.end(), args.begin(), args.end());
        for (std::string& s : storage) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return int(storage.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

// The launcher detaches the program from the PC before the PC goes away.
struct AttachGuard {
    explicit AttachGuard(pc::Machine* machine) { attach_machine(machine); }
    ~AttachGuard() { attach_machine(nullptr); }
};

// What a PC built again after a reset carries over from the one it replaces: the PC's clock,
// the clock chip's time (an offset from the PC's), and a read-only battery file's chip, whose
// changes live until the end of the run (empty when there are none).
struct Restart {
    pc::TimeSource::Moment time;
    int64_t rtc_offset_ns = 0;
    std::vector<uint8_t> cmos;
};

// One run of the launcher, over every reset. Members go in reverse order: the terminal is given
// back first.
struct Session {
    std::unique_ptr<OwnCmos> own_cmos;  // --cmos /dev/nvram
    std::unique_ptr<pc::Machine> machine;
    std::optional<HarnessFrontend> harness;
    std::unique_ptr<term::TerminalFrontend> terminal;
    std::optional<Restart> restart;  // after a reset: what the new PC carries on with

    void give_back_terminal() {
        if (terminal) terminal->restore();
    }
};

// How the program's run ended.
struct Outcome {
    enum class Ending {
        exit,
        reset,
        signal,
        harness_closed,
        refused,
        unwritten,
        internal
    } ending = Ending::exit;
    int code = 0;         // exit: the program's code; signal: the signal
    std::string message;  // refused, internal
};
using Ending = Outcome::Ending;

// Writes what the battery file still lacks. A failure is told on stderr, so the caller gives
// the terminal back first: on the alternate screen the line would vanish with the PC's screen.
bool flush_quietly(pc::Machine& machine) {
    try {
        machine.flush_battery();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zeltir: %s; the CMOS changes of this run are lost\n", e.what());
        return false;
    }
}

// A read-only battery file keeps the chip's changes to the end of the run: say so. The
// machine's own CMOS says what reached it.
void tell_unsaved_changes(Session& s) {
    pc::Machine& machine = *s.machine;
    if (s.own_cmos) return s.own_cmos->tell(machine);
    const store::BatteryFile& battery = machine.battery();
    if (battery.read_only() && machine.rtc().dirty())
        std::fprintf(
            stderr,
            "zeltir: the battery file %s is read-only (%s); the CMOS changes of this run were not saved\n",
            store::quoted_name(battery.path().string()).c_str(), battery.read_only_reason().c_str());
}

// Blanks, and the shaded blocks of a backdrop: no text of the program's.
bool is_background(uint8_t code) {
    return code == 0x00 || code == 0x20 || code == 0xFF || (code >= 0xB0 && code <= 0xB2);
}

// What the PC's screen shows, its lines with text on them.
void print_screen(pc::Machine& machine) {
    const pc::VideoView view = machine.video_view();
    if (!view.text_mode || view.cells.size() < size_t(view.rows) * size_t(view.cols)) return;
    // Standard error speaks the locale's character set, as the terminal does.
    const bool utf8 = term::locale_is_utf8();
    for (int r = 0; r < view.rows; ++r) {
        std::string line;
        size_t used = 0;
        for (int c = 0; c < view.cols; ++c) {
            const uint8_t code = uint8_t(view.cells[size_t(r * view.cols + c)]);
            if (utf8) line += term::cp437_glyph(code);
            else line += term::cp437_ascii(code).ascii;
            if (!is_background(code)) used = line.size();
        }
        if (used > 0) std::fprintf(stderr, "%s\n", line.substr(0, used).c_str());
    }
}

// The last report of a run: a test that has stopped listening changes nothing about how the
// run ends.
template <typename Report>
void tell_harness(Report report) {
    try {
        report();
    } catch (const HarnessClosed&) {}
}

// The chip of a read-only battery file across a reset: what the program wrote lives on until
// the run ends, as it would in a real chip. The clock registers come with the clock's offset
// (made before: the day-of-week counter, which the program may set as it likes, is written
// over the one the offset gave); C and D cannot be written.
void carry_chip(pc::Machine& machine, const std::vector<uint8_t>& bytes) {
    pc::Rtc& rtc = machine.rtc();
    if (!machine.battery().read_only() || bytes.size() != rtc.size()) return;
    for (size_t address = 0; address < bytes.size(); ++address) {
        const bool clock = store::cmos::is_clock_register(unsigned(address)) && address != store::cmos::DAY_OF_WEEK;
        if (clock || store::cmos::is_read_only(unsigned(address))) continue;
        rtc.write(uint8_t(address), bytes[address]);
    }
}

// ---- the four steps of a run ----------------------------------------------------------------

// The PC from the options; a reset's restart carries on the PC's clock and the chip's.
int make_machine(LaunchOptions& options, Session& s) {
    try {
        s.own_cmos = OwnCmos::open(options.config, options.write_cmos);
        if (options.write_cmos && !s.own_cmos)
            throw pc::StartupError(
                "--write-cmos writes through to the machine's own CMOS only (--cmos /dev/nvram); " +
                store::quoted_name(options.config.battery_file.string()) + " is a file");
        s.machine = std::make_unique<pc::Machine>(options.config);
    } catch (const pc::StartupError& e) {
        s.give_back_terminal();
        refuse(e.what());
        return EXIT_REFUSED;
    }
    if (s.restart) {
        s.machine->time().carry_on_from(s.restart->time);
        // A reset restarts the PC but not the clock chip: the chip keeps the time the program
        // gave it, as an offset from the PC's time.
        s.machine->rtc().set_offset_ns(s.restart->rtc_offset_ns);
        carry_chip(*s.machine, s.restart->cmos);
    }
    return 0;
}

int open_frontend(const LaunchOptions& options, Session& s) {
    if (options.harness_fd) {
        s.harness.emplace(*options.harness_fd);
        return 0;
    }
    try {
        s.terminal = term::TerminalFrontend::open(STDIN_FILENO, STDOUT_FILENO);
    } catch (const pc::StartupError& e) {
        refuse(e.what());
        return EXIT_REFUSED;
    }
    return 0;
}

// The one place that learns how the program ended.
Outcome run_program(const LaunchOptions& options, Session& s, ProgramEntry entry) {
    pc::Machine& machine = *s.machine;
    machine.set_frontend(s.harness ? static_cast<pc::Frontend*>(&*s.harness) : s.terminal.get());
    // A terminal is woken by its keys: the ticks nobody sees can wait for the next one seen.
    // The scenario harness keeps a wake for every tick, the moments its scripts count on.
    machine.set_sleep_through_ticks(!s.harness);
    try {
        machine.power_on();
        // POST writes its diagnostic byte at every power-on: on a read-only battery file only
        // what the program changes counts as not saved (before a reset included).
        const bool carried = s.restart && !s.restart->cmos.empty();
        if (machine.battery().read_only() && !carried) machine.rtc().mark_clean();
        if (s.own_cmos) s.own_cmos->attach(machine);
        // What DOS would have left at PSP:80h for this command line.
        std::string tail;
        for (const std::string& arg : options.program_args) tail += " " + arg;
        machine.dos().set_command_tail(tail);
        AttachGuard attached(&machine);
        ProgramArgv program(options.program_args);
        // A copy of this process that runs the program on ahead of the host ends where the
        // program leaves its entry, before it could report, write or give back anything of the
        // run's.
        int code = 0;
        try {
            code = entry(program.argc(), program.argv());
        } catch (...) {
            machine.end_copy_here();
            throw;
        }
        machine.end_copy_here();
        // The entry is not meant to return; if it does, its value is the exit code.
        return Outcome{Ending::exit, code, {}};
    } catch (const pc::ProgramExit& e) {
        return Outcome{Ending::exit, e.code, {}};
    } catch (const pc::MachineReset&) {
        return Outcome{Ending::reset, 0, {}};
    } catch (const term::Terminated& t) {
        return Outcome{Ending::signal, t.signo, {}};
    } catch (const HarnessClosed&) {
        return Outcome{Ending::harness_closed, 0, {}};
    } catch (const pc::StartupError& e) {
        return Outcome{Ending::refused, 0, e.what()};
    } catch (const store::BatteryError& e) {
        return Outcome{Ending::unwritten, 0, e.what()};  // the machine's own CMOS refused a write
    } catch (const std::exception& e) {
        return Outcome{Ending::internal, 0, e.what()};
    } catch (...) {
        return Outcome{Ending::internal, 0, "unknown exception"};
    }
}

// A reset: the PC is built again, in this process, from the same options, and carries on
// with the old one's clock and chip. The battery file's locks go from the old PC to the new
// one, the lock file's and the file's own, so the path has an owner and the file a writer all
// the while; the terminal stays raw and showing the PC, so keys typed meanwhile wait in its
// input and neither echo nor end the run.
int restart(LaunchOptions& options, Session& s) {
    pc::Machine& old = *s.machine;
    Restart carried;
    carried.time = old.time().moment();
    carried.rtc_offset_ns = old.rtc().offset_ns();
    if (old.battery().read_only() && old.rtc().dirty()) carried.cmos = old.rtc().bytes();
    s.restart = std::move(carried);
    // The new PC is built at the old one's second and set to its nanosecond before power-on.
    options.config.time.start_local_seconds = store::floor_div(s.restart->time.local_ns, store::NS_PER_SECOND);
    options.config.battery_locks = old.battery().hand_over_locks();
    s.machine.reset();
    s.own_cmos.reset();
    if (int code = make_machine(options, s)) return code;
    // What the terminal shows is the old PC's screen: the new one's is painted whole.
    if (s.terminal) s.terminal->machine_replaced();
    return 0;
}

// Flush and report how the run ended (a reset whose restart cannot go on included).
int finish(Session& s, const Outcome& outcome) {
    pc::Machine& machine = *s.machine;
    switch (outcome.ending) {
        case Ending::reset:
            // A restart would start from the old file, as if the program had never written the
            // chip: stop here and say so instead.
            s.give_back_terminal();
            flush_quietly(machine);
            if (s.harness) tell_harness([&] { s.harness->report_exit(machine, EXIT_UNSAVED); });
            return EXIT_UNSAVED;
        case Ending::exit: {
            // Saved before the terminal is cooked again, where a Ctrl-C would end us unsaved;
            // told after, where the line can be read.
            machine.try_flush_battery();
            s.give_back_terminal();
            if (outcome.code != 0 && s.terminal) print_screen(machine);
            const bool saved = flush_quietly(machine);
            tell_unsaved_changes(s);
            if (s.harness) tell_harness([&] { s.harness->report_exit(machine, outcome.code); });
            return saved ? outcome.code : EXIT_UNSAVED;
        }
        case Ending::signal:
            machine.try_flush_battery();
            s.give_back_terminal();
            flush_quietly(machine);
            tell_unsaved_changes(s);
            return 128 + outcome.code;
        case Ending::harness_closed: flush_quietly(machine); return 0;
        case Ending::refused:
            s.give_back_terminal();
            refuse(outcome.message);
            return EXIT_REFUSED;
        case Ending::unwritten:
            s.give_back_terminal();
            refuse(outcome.message);
            if (s.harness) tell_harness([&] { s.harness->report_exit(machine, EXIT_UNSAVED); });
            return EXIT_UNSAVED;
        case Ending::internal:
            s.give_back_terminal();
            flush_quietly(machine);
            // What a library's exception says may hold a name from outside.
            std::fprintf(stderr, "zeltir: internal error: %s\n",
                         store::printable_name(outcome.message).c_str());
            return EXIT_INTERNAL;
    }
    return EXIT_INTERNAL;
}

// The harness's channel, taken out of the environment so that nothing the PC starts (a printer
// command) inherits it.
std::string take_harness_channel(LaunchOptions& options) {
    const char* value = std::getenv(HARNESS_FD_VARIABLE);
    const std::optional<std::string> harness = value ? std::optional<std::string>(value) : std::nullopt;
    unsetenv(HARNESS_FD_VARIABLE);
    return parse_harness_channel(options, harness ? harness->c_str() : nullptr);
}

}  // namespace

std::string version_text() {
    const std::string date = ZELTIR_BUILD_DATE;
    return std::string("ZELTIR 1.1\n") + "zeltir launcher " ZELTIR_BUILD_VERSION +
           (date.empty() ? "" : ", built " + date) + "\n";
}

std::string usage_text() {
    return R"(Usage: zeltir [machine options] [--] [program arguments]
       zeltir --help | -h | --version

ZELTIR shows and edits the CMOS RAM of an AT-class PC, on a PC of its own shown in this
terminal (80x25 or larger). The first argument that is not a machine option, or everything
after "--", is the program's own command line: "zeltir /?", "zeltir help" or
"zeltir -- --help" opens the program's help.

Machine options:
  --cmos FILE             the battery file: 64, 128, 256 or 512 bytes, raw, in CMOS address
                          order (an emulator's CMOS image works), or a dump of /dev/nvram of
                          114; created with the CMOS of a typical 386 AT when missing;
                          /dev/nvram is the machine's own CMOS
                          (default: $XDG_DATA_HOME/zeltir/cmos.bin, or
                          ~/.local/share/zeltir/cmos.bin when XDG_DATA_HOME is not set)
  --read-only             run on the battery file's bytes but never write it
  --write-cmos            with --cmos /dev/nvram (the machine's own CMOS, through Linux's
                          nvram driver): the program's writes of 0Eh and up go through to it;
                          without this nothing is written there
  --display ADAPTER       vga, ega, cga, mcga, mda or hercules (default vga)
  --rows N                25, 43 (EGA or VGA) or 50 (VGA) (default 25)
  --drive X=DIR           the host directory behind DOS drive X (A to D); C: is the working
                          directory by default, A: and B: are not ready without one
  --printer FILE          the printer appends to FILE (default PRINTER.TXT in C:'s directory)
  --printer-command CMD   the printer feeds CMD on its standard input (split on blanks, run
                          without a shell)
  --no-printer            no printer attached
  --fpu KIND              none, 8087, 287 or 387 (default 387)
  --time YYYY-MM-DDTHH:MM:SS
                          the PC's clock starts at this local time, 1980 to 2099 (default: now)
  --version               print the version and exit
  -h, --help              print this text and exit

Environment: NO_COLOR (not empty: the monochrome look), COLORTERM, TERM, ESCDELAY (ms after
a lone Esc, default 30), ADAPTER and MONITOR (passed to the program).

Exit status: the program's own (0 after Quit); 2 when the command line, the battery file or
the terminal is refused; 70 for an internal error; 74 when the battery file could not be
written; 128 + N after signal N.
)";
}

int run_launcher(int argc, char** argv, ProgramEntry entry) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = parse_options(args);
    if (!parsed.options) {
        refuse(parsed.error);
        return EXIT_REFUSED;
    }
    LaunchOptions& options = *parsed.options;
    if (options.help || options.version) {
        const std::string text = options.help ? usage_text() : version_text();
        // A text that did not reach its reader is no answer (a full disk, a closed pipe): a
        // closed pipe must say so by the exit code, not end the process by SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            refuse(std::string("cannot write to standard output: ") + std::strerror(errno));
            return EXIT_REFUSED;
        }
        return 0;
    }
    if (std::string error = take_harness_channel(options); !error.empty()) {
        refuse(error);
        return EXIT_REFUSED;
    }
    Session s;
    if (!options.harness_fd) {
        // Before the PC exists, so that a refusal leaves even a new battery file unwritten.
        if (std::string problem = term::terminal_problem(); !problem.empty()) {
            refuse(problem);
            return EXIT_REFUSED;
        }
    }
    if (int code = make_machine(options, s)) return code;
    if (int code = open_frontend(options, s)) return code;
    for (;;) {
        const Outcome outcome = run_program(options, s, entry);
        if (outcome.ending != Ending::reset || !s.machine->try_flush_battery()) return finish(s, outcome);
        if (s.harness) tell_harness([&] { s.harness->report_reset(*s.machine); });
        if (int code = restart(options, s)) return code;
    }
}

}  // namespace host
