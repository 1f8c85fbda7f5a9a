#include "host/launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "host/harness_frontend.h"
#include "host/options.h"
#include "lib/machine/machine_link.h"
#include "pc/battery_file.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/rtc.h"
#include "pc/time_source.h"
#include "term/terminal_frontend.h"
#include "term/terminfo.h"

#ifndef ZELTIR_BUILD_VERSION
#define ZELTIR_BUILD_VERSION "unknown"
#endif

namespace host {

namespace {

constexpr int EXIT_REFUSED = 2;
constexpr int EXIT_INTERNAL = 70;
constexpr int EXIT_UNSAVED = 74;  // the run ended, but the CMOS it left could not be saved

void refuse(const std::string& message) { std::fprintf(stderr, "zeltir: %s\n", message.c_str()); }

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

// Whatever happens, the terminal is given back as it was found.
struct TerminalGuard {
    std::unique_ptr<term::TerminalFrontend> terminal;
    ~TerminalGuard() { restore(); }
    void restore() {
        if (terminal) terminal->restore();
    }
};

// The launcher detaches the program from the PC before the PC goes away.
struct AttachGuard {
    explicit AttachGuard(pc::Machine* machine) { attach_machine(machine); }
    ~AttachGuard() { attach_machine(nullptr); }
};

enum class Ending { exit, reset };

struct Outcome {
    Ending ending = Ending::exit;
    int code = 0;
    ResumeState resume;
};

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

[[noreturn]] void restart(const LaunchOptions& options, const ResumeState& state, const char* self) {
    std::vector<std::string> args = reexec_args(options, state);
    args.insert(args.begin(), self);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "zeltir: internal error: cannot restart the machine: %s\n", std::strerror(errno));
    std::exit(EXIT_INTERNAL);
}

// The last report of a run: a test that has stopped listening changes nothing about how the
// run ends.
template <typename Report>
void tell_harness(Report report) {
    try {
        report();
    } catch (const HarnessClosed&) {
    }
}

// A reset restarts the PC but not the clock chip: the chip keeps the time the program gave it,
// as an offset from the PC's time.
void carry_rtc_clock(pc::Machine& machine, int64_t offset_ns) {
    machine.rtc().set_offset_ns(offset_ns);
}

}  // namespace

std::string version_text() {
    return std::string("ZELTIR 1.1\n") + "zeltir launcher " ZELTIR_BUILD_VERSION ", built " __DATE__ "\n";
}

std::string terminal_problem() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return "no terminal (standard input and output must be a terminal)";
    const char* t = std::getenv("TERM");
    if (!t || !*t) return "no terminal type (TERM is not set)";
    if (std::strcmp(t, "dumb") == 0) return "the terminal type \"dumb\" cannot show a full screen";
    std::string error;
    if (!term::load_terminfo(t, STDOUT_FILENO, error)) return error;
    if (term::terminfo_string("cup").empty())
        return std::string("the terminal \"") + t + "\" cannot place its cursor";
    return {};
}

int run_launcher(int argc, char** argv, ProgramEntry entry) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = parse_options(args);
    if (!parsed.options) {
        refuse(parsed.error);
        return EXIT_REFUSED;
    }
    LaunchOptions& options = *parsed.options;
    if (options.version) {
        std::fputs(version_text().c_str(), stdout);
        return 0;
    }
    if (!options.harness_fd) {
        // Before the PC exists, so that a refusal leaves even a new battery file unwritten.
        std::string problem = terminal_problem();
        if (!problem.empty()) {
            refuse(problem);
            return EXIT_REFUSED;
        }
    }
    if (options.resume) {
        // The PC's clock carries on from the moment of the reset.
        options.config.time.start_local_seconds = options.resume->local_ns / pc::NS_PER_SECOND;
    }

    Outcome outcome;
    {
        std::unique_ptr<pc::Machine> machine;
        try {
            machine = std::make_unique<pc::Machine>(options.config);
        } catch (const pc::StartupError& e) {
            refuse(e.what());
            return EXIT_REFUSED;
        }
        if (options.resume) {
            machine->time().advance_to(options.resume->local_ns);
            carry_rtc_clock(*machine, options.resume->rtc_offset_ns);
        }

        std::optional<HarnessFrontend> harness;
        TerminalGuard terminal;
        try {
            if (options.harness_fd) {
                harness.emplace(*options.harness_fd);
                machine->set_frontend(&*harness);
            } else {
                terminal.terminal = term::TerminalFrontend::open();
                machine->set_frontend(terminal.terminal.get());
            }
        } catch (const pc::StartupError& e) {
            refuse(e.what());
            return EXIT_REFUSED;
        }

        int resets = options.resume ? options.resume->resets : 0;
        auto resume_state = [&] {
            ResumeState s;
            s.resets = resets + 1;
            s.local_ns = machine->time().now_ns();
            s.rtc_offset_ns = machine->rtc().offset_ns();
            return s;
        };

        try {
            machine->power_on();
            // What DOS would have left at PSP:80h for this command line.
            std::string tail;
            for (const std::string& arg : options.program_args) tail += " " + arg;
            machine->dos().set_command_tail(tail);
            AttachGuard attached(machine.get());
            ProgramArgv program(options.program_args);
            try {
                outcome.code = entry(program.argc(), program.argv());
                // The entry is not meant to return; if it does, its value is the exit code.
                throw pc::ProgramExit{outcome.code};
            } catch (const pc::ProgramExit& e) {
                outcome = Outcome{Ending::exit, e.code, {}};
                terminal.restore();
                if (!flush_quietly(*machine)) outcome.code = EXIT_UNSAVED;
                if (harness) tell_harness([&] { harness->report_exit(*machine, e.code); });
            } catch (const pc::MachineReset&) {
                outcome = Outcome{Ending::reset, 0, resume_state()};
                if (!machine->try_flush_battery()) {
                    // A restart would start from the old file, as if the program had never
                    // written the chip: stop here and say so instead.
                    terminal.restore();
                    flush_quietly(*machine);
                    outcome = Outcome{Ending::exit, EXIT_UNSAVED, {}};
                }
                if (harness) {
                    if (outcome.ending == Ending::reset)
                        tell_harness([&] { harness->report_reset(*machine); });
                    else
                        tell_harness([&] { harness->report_exit(*machine, EXIT_UNSAVED); });
                }
            }
        } catch (const term::Terminated& t) {
            terminal.restore();
            flush_quietly(*machine);
            return 128 + t.signo;
        } catch (const HarnessClosed&) {
            flush_quietly(*machine);
            return 0;
        } catch (const pc::StartupError& e) {
            terminal.restore();
            refuse(e.what());
            return EXIT_REFUSED;
        } catch (const std::exception& e) {
            terminal.restore();
            flush_quietly(*machine);
            std::fprintf(stderr, "zeltir: internal error: %s\n", e.what());
            return EXIT_INTERNAL;
        } catch (...) {
            terminal.restore();
            flush_quietly(*machine);
            std::fprintf(stderr, "zeltir: internal error: unknown exception\n");
            return EXIT_INTERNAL;
        }
        // Leaving this scope gives the terminal back and closes the PC (and its battery lock)
        // before a restart takes over.
    }
    if (outcome.ending == Ending::reset) restart(options, outcome.resume, argv[0]);
    return outcome.code;
}

}  // namespace host
