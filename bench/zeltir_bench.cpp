// ZELTIR as a user runs it: the real binary in an 80x25 pseudo-terminal (TERM=xterm-256color),
// on the real clock, measured from outside. Prints a table and holds each figure to its bound;
// exits 1 when one is missed, 2 when the run itself failed.
//
//   zeltir_bench [idle seconds]      (default 20)
//   ZELTIR_BENCH_BINARY=path          another build of ZELTIR to measure (before and after)
//
// Every bound is a ratio to a peer or a floor measured in the same run, taken turn about with
// ZELTIR where they can be, so that a loaded machine slows both alike. The bench, ZELTIR and the
// peers all run on one CPU, the one the bench starts on: otherwise where the scheduler wakes
// each process (the bench's own CPU, another, an idle one that must wake first) differs from
// one process to the next and from run to run, and that is in the ratios, not what the
// programs do. Up to the idle time they run at real-time priority where the bench may take it
// (see take_realtime), so that the other work of a loaded machine is not in the latencies
// either. The peers are small programs of bench/peers: an ncurses program that draws the welcome window, one that shows a
// clock of seconds and wakes once a second, a raw echo, and a byte replay.
//
// What it does, in order: starts ZELTIR and the welcome peer turn about (exec to first frame,
// the median of nine starts each; the bytes of the first paint, without and with the
// terminal's set-up, against the fewest that show it), a key to the main screen, the on-screen
// clock switched off in the CMOS I/O pull-down, a repaint of it all (SIGWINCH: the bytes of a
// full paint against the fewest that show it, no tick among them), lone Esc keys there (which
// alone take the CMOS I/O pull-down to the File one; ESCDELAY unset and set to 10), then 200
// keys from one pull-down to the next, each followed by the same key to the byte-replay peer,
// which answers with the bytes ZELTIR just answered, and to the raw echo (the bytes of each
// answer against the fewest that show the same; latency, median and p90, and CPU per answer
// against the byte replay's), the clock on again. Then a ZELTIR started afresh and left alone
// (its wakes from its second 2 on), and once the first one has seen its clock pass a minute,
// the idle pull-down with its clock running: CPU against the ncurses clock over the same
// time, wakes (voluntary context switches) and bytes per second against the fewest that show
// the clock's changes, beside a bare poll loop at the timer's rate (the kernel's share of a
// wake). Where valgrind is installed, ZELTIR runs under callgrind for the instructions of an
// idle wake and of a key's answer (ZELTIR_BENCH_CACHE_SIM=1: with its cache simulation, the
// misses too). Where Debian's dosbox is installed, a program of ours that polls INT 16h runs
// in it over the same idle time, and its CPU is given as a ratio. Where the DOS build is made:
// ZELTIR.COM's code and data segments and its file against their 64 KiB limits, and where
// DOSBox is installed too, its time from exec to ZELTIR.COM's first frame beside its time to
// the first command of its start-up.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/minimal_stream.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of a process so far, in ns: the scheduler's own account.
int64_t cpu_ns(pid_t pid) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    long long on_cpu = 0;
    return sched >> on_cpu ? on_cpu : -1;
}

// A field of /proc/PID/status ("voluntary_ctxt_switches", "VmHWM"), as a number.
long long status_field(pid_t pid, const char* name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t length = std::strlen(name);
    while (std::getline(status, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::atoll(line.c_str() + length + 1);
    return -1;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::ceil(p * double(v.size()))) - 1)];
}

// The text of one row of the terminal model.
std::string row_text(const bench::TerminalModel& model, int row) {
    std::string text;
    for (int c = 0; c < model.cols(); ++c) text += model.at(row, c).glyph;
    return text;
}

bool shows(const bench::TerminalModel& model, const char* text) {
    for (int r = 0; r < model.rows(); ++r)
        if (row_text(model, r).find(text) != std::string::npos) return true;
    return false;
}

// The answers the byte-replay peer gives, in a file both map: the length, then the bytes.
class ReplayAnswer {
public:
    static constexpr size_t ROOM = 1 << 16;  // as bench/peers/byte_replay.c has it
    bool open(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ftruncate(fd, off_t(ROOM)) != 0) return false;
        void* shared = mmap(nullptr, ROOM, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (shared == MAP_FAILED) return false;
        bytes_ = static_cast<unsigned char*>(shared);
        return true;
    }
    ~ReplayAnswer() {
        if (bytes_) munmap(bytes_, ROOM);
    }
    // The next key's answer; false where it does not fit.
    bool put(const std::string& answer) {
        const uint32_t size = uint32_t(answer.size());
        if (answer.size() > ROOM - sizeof size) return false;
        std::memcpy(bytes_ + sizeof size, answer.data(), answer.size());
        std::memcpy(bytes_, &size, sizeof size);
        return true;
    }

private:
    unsigned char* bytes_ = nullptr;
};

// The terminal side of the pty: what ZELTIR wrote, fed to the model as it comes.
class Terminal {
public:
    explicit Terminal(int fd) : fd_(fd), model_(bench::bench_terminal(25, 80)) {}

    // Reads what comes within `ms`; returns the bytes, in one string.
    std::string read_for(int ms) {
        std::string got;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const int left =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            Clock::time_point arrived;
            if (left <= 0) return got;
            if (!read_once(got, left, arrived)) return got;
        }
    }

    // Reads until at least `min_bytes` came and then nothing more for `quiet_ms`, or `limit_ms`
    // passed. `last` is when the last byte came.
    std::string read_answer(size_t min_bytes, int quiet_ms, int limit_ms, Clock::time_point& last) {
        std::string got;
        const auto start = Clock::now();
        last = start;
        while (ms_since(start) < limit_ms) {
            const int wait =
                got.size() >= min_bytes ? quiet_ms : std::max(1, limit_ms - int(ms_since(start)));
            const size_t before = got.size();
            Clock::time_point arrived;
            if (!read_once(got, wait, arrived)) break;
            if (got.size() > before) last = arrived;
            else if (got.size() >= min_bytes) break;
        }
        return got;
    }

    void send(const char* keys) {
        if (write(fd_, keys, std::strlen(keys)) < 0) std::perror("zeltir_bench: write");
    }

    const bench::TerminalModel& model() const { return model_; }
    bool closed() const { return closed_; }

private:
    // `arrived`: when the bytes were read, before the model takes them, so that the time of an
    // answer is not the time the bench spends reading it.
    bool read_once(std::string& got, int timeout_ms, Clock::time_point& arrived) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, timeout_ms);
        if (ready <= 0) return ready == 0;
        char buf[16384];
        const ssize_t n = read(fd_, buf, sizeof buf);
        arrived = Clock::now();
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        got.append(buf, size_t(n));
        model_.feed(std::string_view(buf, size_t(n)));
        return true;
    }

    int fd_;
    bench::TerminalModel model_;
    bool closed_ = false;
};

struct Row {
    std::string what, value, bound;
    bool ok;
};

// The DOS emulator's idle cost for a program that polls the keyboard: "MOV AH,1 / INT 16h /
// JZ back", reading the key and ending on 'q'. Started before and measured over `window`.
struct DosboxRun {
    pid_t pid = -1;
    fs::path dir;
    int64_t cpu_start = 0;

    bool start(const fs::path& root) {
        if (std::system("command -v dosbox >/dev/null 2>&1") != 0) return false;
        dir = root / "dos";
        fs::create_directories(dir);
        static const unsigned char POLL_COM[] = {0xB4, 0x01, 0xCD, 0x16, 0x74, 0xFA, 0xB4, 0x00,
                                                 0xCD, 0x16, 0x3C, 0x71, 0x75, 0xF2, 0xC3};
        std::ofstream((dir / "POLL.COM").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(POLL_COM), sizeof POLL_COM);
        pid = fork();
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("HOME", dir.c_str(), 1);  // its configuration file goes there, not to the user's
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string mount = "mount c " + dir.string();
            execlp("dosbox", "dosbox", "-noconsole", "-c", mount.c_str(), "-c", "c:", "-c", "POLL.COM",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid > 0;
    }
    void begin() { cpu_start = cpu_ns(pid); }
    double percent(double wall_s) const { return double(cpu_ns(pid) - cpu_start) / 1e9 / wall_s * 100.0; }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// What a wake costs a process that does nothing else: a poll of a terminal and a pipe with the
// timer's period, in a child of ours, over the same idle time. ZELTIR's idle CPU less this is
// its own.
struct BarePollLoop {
    pid_t pid = -1;
    int64_t cpu_start = 0;

    void start() {
        pid = fork();
        if (pid == 0) {
            // The same two descriptors as ZELTIR's sleep: a terminal and a pipe.
            int never[2];
            const int pty = posix_openpt(O_RDWR | O_NOCTTY);
            if (pipe(never) != 0 || pty < 0 || grantpt(pty) != 0 || unlockpt(pty) != 0) _exit(1);
            const int terminal = open(ptsname(pty), O_RDWR | O_NOCTTY);
            if (terminal < 0) _exit(1);
            for (;;) {
                pollfd p[2] = {{terminal, POLLIN, 0}, {never[0], POLLIN, 0}};
                poll(p, 2, 55);  // 18.2 wakes a second, as the PC's timer
            }
        }
    }
    void begin() { cpu_start = cpu_ns(pid); }
    double percent(double wall_s) const { return double(cpu_ns(pid) - cpu_start) / 1e9 / wall_s * 100.0; }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// A program in a new 80x25 pty, in `dir` (ZELTIR's drive C:), as a user of xterm-256color
// starts it.
pid_t start_in_pty(const std::vector<std::string>& argv, const fs::path& dir, const char* escdelay,
                   int& master) {
    winsize ws{25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("zeltir_bench: forkpty");
        return -1;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        unsetenv("COLORTERM");
        unsetenv("NO_COLOR");
        unsetenv("TMUX");  // its pty is the terminal, whatever the shell that started the bench runs in
        unsetenv("STY");
        if (escdelay) setenv("ESCDELAY", escdelay, 1);
        else unsetenv("ESCDELAY");
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

pid_t start_zeltir(const char* zeltir, const fs::path& dir, const std::string& battery, const char* escdelay,
                   int& master) {
    return start_in_pty({zeltir, "--cmos", battery, "--no-printer"}, dir, escdelay, master);
}

// Keys that take ZELTIR from its File pull-down to the CMOS I/O pull-down.
constexpr const char* TO_CMOS_IO = "\x1b[C\x1b[C\x1b[C";

// From the main screen's bar to the CMOS I/O pull-down with the on-screen clock off (its item
// 'c'), so that no tick of the clock falls among the bytes measured next; false where the
// screen does not say so.
bool clock_off_in_cmos_io(Terminal& term) {
    Clock::time_point last;
    term.send("\x1b[B");  // Down: the File pull-down
    term.read_answer(100, 100, 2000, last);
    term.send(TO_CMOS_IO);
    term.read_answer(100, 100, 2000, last);
    term.send("c");
    term.read_answer(10, 200, 2000, last);
    term.read_for(1200);  // a tick of the clock written before it stopped
    return shows(term.model(), "Clock ON ");
}

// Median time from a lone Esc to its answer, over 10, with the clock off: in the CMOS I/O
// pull-down, where Esc (and no other single key) closes it and opens the File pull-down. Each
// answer is checked to show that; keys not timed go back between them. Ends in the File
// pull-down; NAN when an answer does not show it.
double lone_esc_ms(Terminal& term) {
    std::vector<double> esc;
    Clock::time_point last;
    for (int k = 0; k < 10 && !term.closed(); ++k) {
        if (k > 0) {
            term.send(TO_CMOS_IO);
            term.read_answer(100, 30, 1000, last);
        }
        const auto sent = Clock::now();
        term.send("\x1b");
        term.read_answer(100, 15, 1000, last);
        esc.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
        if (!shows(term.model(), "Read CMOS file") || shows(term.model(), "Restore original CMOS"))
            return NAN;
    }
    return median(esc);
}

// Ends a program as a signal would (ZELTIR flushes the battery and gives the terminal back),
// reading what it writes meanwhile; false when it had to be killed after 5 s.
bool stop_program(pid_t pid, Terminal& term) {
    kill(pid, SIGTERM);
    int status = 0;
    const auto start = Clock::now();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (ms_since(start) > 5000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        // Once the pty is at its end a read returns at once: then the wait is a sleep.
        if (term.closed()) usleep(2000);
        else term.read_for(2);
    }
    return true;
}

// The totals of the newest callgrind dump of `pid` in `dir`, by event (Ir, and with the cache
// simulation D1mr, DLmw and the rest); empty where there is none.
struct DumpTotals {
    std::vector<std::pair<std::string, long long>> events;
    long long operator[](const char* name) const {
        for (const auto& [event, total] : events)
            if (event == name) return total;
        return 0;
    }
    // L1 and last-level misses, and the cycles they make of the instructions by the usual
    // estimate (an L1 miss 10 cycles, a last-level miss 100).
    long long l1_misses() const { return (*this)["I1mr"] + (*this)["D1mr"] + (*this)["D1mw"]; }
    long long ll_misses() const { return (*this)["ILmr"] + (*this)["DLmr"] + (*this)["DLmw"]; }
    long long cycles() const { return (*this)["Ir"] + 10 * l1_misses() + 100 * ll_misses(); }
};

DumpTotals newest_dump(const fs::path& dir, pid_t pid) {
    const std::string prefix = "callgrind.out." + std::to_string(pid) + ".";
    int best = -1;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            best = std::max(best, std::atoi(name.c_str() + prefix.size()));
    }
    DumpTotals totals;
    if (best < 0) return totals;
    std::ifstream dump(dir / (prefix + std::to_string(best)));
    std::string line;
    std::vector<std::string> names;
    while (std::getline(dump, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "events:") {
            names.clear();
            while (words >> word) names.push_back(word);
        } else if (word == "summary:") {
            long long total = 0;
            for (size_t k = 0; k < names.size() && words >> total; ++k)
                totals.events.emplace_back(names[k], total);
        }
    }
    return totals;
}

// Runs callgrind_control with `command` ("-z" to zero the counters, "-d" to dump them).
bool callgrind_control(const char* command, pid_t pid) {
    const std::string line =
        "callgrind_control " + std::string(command) + " " + std::to_string(pid) + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

// Where valgrind is installed: ZELTIR under callgrind, its counters zeroed and dumped around an
// idle time with the clock running and around 40 pull-down changes, for the instructions of
// one idle wake and of one key's answer (less the idle wakes that fell among the keys); with
// ZELTIR_BENCH_CACHE_SIM=1 under its cache simulation, for their misses and estimated cycles
// too (the simulated caches hold only ZELTIR: what others evict while it sleeps is not there).
bool instruction_counts(const char* zeltir, const fs::path& dir, std::vector<Row>& rows) {
    if (std::system("command -v valgrind >/dev/null 2>&1 && command -v callgrind_control >/dev/null 2>&1") !=
        0) {
        rows.push_back(Row{"instructions per key answer", "skipped: valgrind is not installed", "", true});
        return true;
    }
    const fs::path out = dir / "callgrind";
    fs::create_directories(out);
    int master = -1;
    const char* cache = std::getenv("ZELTIR_BENCH_CACHE_SIM");
    const bool cache_sim = cache && *cache && std::string(cache) != "0";
    std::vector<std::string> argv{"valgrind", "--tool=callgrind",
                                  "--callgrind-out-file=" + (out / "callgrind.out.%p").string()};
    if (cache_sim) argv.push_back("--cache-sim=yes");
    for (const std::string& a : {std::string(zeltir), std::string("--cmos"), (dir / "callgrind.bin").string(),
                                 std::string("--no-printer")})
        argv.push_back(a);
    const pid_t pid = start_in_pty(argv, dir, nullptr, master);
    if (pid < 0) return false;
    Terminal term(master);
    Clock::time_point last;
    term.read_answer(200, 500, 60000, last);
    term.send("\r");
    term.read_answer(100, 500, 20000, last);
    term.send("\x1b[B");
    term.read_answer(100, 500, 20000, last);
    term.read_for(1000);

    bool ok = callgrind_control("-z", pid);
    const long long wakes_before = status_field(pid, "voluntary_ctxt_switches");
    auto start = Clock::now();
    term.read_for(5000);
    ok = callgrind_control("-d", pid) && ok;
    const double idle_s = ms_since(start) / 1000.0;
    const long long idle_wakes = status_field(pid, "voluntary_ctxt_switches") - wakes_before;
    const DumpTotals idle = newest_dump(out, pid);
    const long long idle_instructions = idle["Ir"];

    constexpr int KEYS = 40;
    ok = callgrind_control("-z", pid) && ok;
    start = Clock::now();
    for (int k = 0; k < KEYS && !term.closed(); ++k) {
        term.send(k % 2 == 0 ? "\x1b[C" : "\x1b[D");
        term.read_answer(100, 100, 5000, last);
    }
    ok = callgrind_control("-d", pid) && ok;
    const double keys_s = ms_since(start) / 1000.0;
    const DumpTotals keys = newest_dump(out, pid);
    const long long key_instructions = keys["Ir"];
    ok = stop_program(pid, term) && ok;
    close(master);
    if (!ok || idle_instructions <= 0 || key_instructions <= 0 || idle_wakes <= 0) {
        std::fprintf(stderr, "zeltir_bench: the run under callgrind failed\n");
        return false;
    }
    const double per_wake = double(idle_instructions) / double(idle_wakes);
    const double per_key = (double(key_instructions) - double(idle_instructions) / idle_s * keys_s) / KEYS;
    char value[96];
    std::snprintf(value, sizeof value, "%.0f (%lld wakes in %.1f s)", per_wake, idle_wakes, idle_s);
    rows.push_back(Row{"instructions per idle wake (callgrind)", value, "", true});
    std::snprintf(value, sizeof value, "%.0f", per_key);
    rows.push_back(Row{"instructions per key answer (callgrind)", value, "<= 100000", per_key <= 100000});
    if (cache_sim) {
        // The idle wakes among the keys taken off as for the instructions.
        auto per_answer = [&](long long key_total, long long idle_total) {
            return (double(key_total) - double(idle_total) / idle_s * keys_s) / KEYS;
        };
        std::snprintf(value, sizeof value, "%.0f cycles, %.0f L1 and %.0f LL misses",
                      per_answer(keys.cycles(), idle.cycles()),
                      per_answer(keys.l1_misses(), idle.l1_misses()),
                      per_answer(keys.ll_misses(), idle.ll_misses()));
        rows.push_back(Row{"  per key answer, cache simulated", value, "", true});
        std::snprintf(value, sizeof value, "%.0f cycles, %.0f L1 and %.0f LL misses",
                      double(idle.cycles()) / double(idle_wakes),
                      double(idle.l1_misses()) / double(idle_wakes),
                      double(idle.ll_misses()) / double(idle_wakes));
        rows.push_back(Row{"  per idle wake, cache simulated", value, "", true});
    }
    return true;
}

// The table the bench prints, a row a figure: its value, its bound, whether it holds.
struct Table {
    std::vector<Row> rows;
    void add(std::string what, double value, const char* format, double bound, const char* bound_format,
             bool ok) {
        char v[64], b[64];
        std::snprintf(v, sizeof v, format, value);
        std::snprintf(b, sizeof b, bound_format, bound);
        rows.push_back(Row{std::move(what), v, b, ok});
    }
    // A figure shown beside the one above it, with no bound of its own.
    void note(std::string what, std::string value) {
        rows.push_back(Row{std::move(what), std::move(value), "", true});
    }
    void append(const std::string& more) { rows.back().value += more; }
};

// What every measure shares: the ZELTIR measured, the run's directory, the table, and whether
// the run itself failed (a program that would not start or stop, a screen not as expected).
struct Bench {
    const char* zeltir;
    fs::path dir;
    Table table;
    bool failed = false;
};

// A program running in a pty of its own, its terminal side read by the bench.
struct Running {
    pid_t pid = -1;
    int master = -1;
    std::unique_ptr<Terminal> term;
};

// Ends it (see stop_program); false when that failed.
bool stop(Running& program) {
    const bool stopped = stop_program(program.pid, *program.term);
    close(program.master);
    return stopped;
}

// Exec to first frame: the start-up screen is one write after the terminal set-up. Nine starts
// of ZELTIR and nine of the welcome peer, turn about; the first ZELTIR goes on, and is returned
// (its pid -1 where a start failed). `peer_rss_kb`: the peer's peak memory, for the last row.
Running measure_start_up(Bench& bench, long long& peer_rss_kb) {
    Running main_zeltir;
    std::string first;
    std::vector<double> starts, peer_starts;
    Clock::time_point last;
    for (int k = 0; k < 9; ++k) {
        Running start;
        const auto start_time = Clock::now();
        start.pid =
            start_zeltir(bench.zeltir, bench.dir, (bench.dir / (k == 0 ? "cmos.bin" : "start.bin")).string(),
                         nullptr, start.master);
        if (start.pid < 0) return Running{};
        start.term = std::make_unique<Terminal>(start.master);
        const std::string frame = start.term->read_answer(200, 100, 3000, last);
        starts.push_back(std::chrono::duration<double, std::milli>(last - start_time).count());
        if (k == 0) {
            first = frame;
            main_zeltir = std::move(start);
        } else {
            bench.failed = !stop(start) || bench.failed;
        }

        int peer_master = -1;
        const auto peer_time = Clock::now();
        const pid_t peer_pid = start_in_pty({PEER_WELCOME}, bench.dir, nullptr, peer_master);
        if (peer_pid < 0) return Running{};
        Terminal peer_term(peer_master);
        peer_term.read_answer(200, 100, 3000, last);
        peer_starts.push_back(std::chrono::duration<double, std::milli>(last - peer_time).count());
        peer_rss_kb = std::max(peer_rss_kb, status_field(peer_pid, "VmHWM"));
        bench.failed = !stop_program(peer_pid, peer_term) || bench.failed;
        close(peer_master);
    }
    Table& table = bench.table;
    const double first_frame_ms = median(starts), peer_frame_ms = median(peer_starts);
    table.add("exec to first frame, median of 9", first_frame_ms / peer_frame_ms,
              "%.2f x the ncurses welcome", 1.1, "<= %.1f", first_frame_ms <= 1.1 * peer_frame_ms);
    char value[96];
    std::snprintf(value, sizeof value, "%.2f ms against %.2f ms", first_frame_ms, peer_frame_ms);
    table.note("  ZELTIR and the ncurses welcome", value);
    // The first write sets the terminal up (alternate screen, keypad, no autowrap, a clear);
    // the frame is what the screen writer sends after it, from its own reset and clear on.
    const size_t first_minimal =
        bench::MinimalStream::bytes(bench::bench_terminal(25, 80), main_zeltir.term->model());
    const size_t frame_at = std::min(first.find("\x1b[0m\x1b[H\x1b[2J"), first.size());
    const size_t frame_bytes = frame_at < first.size() ? first.size() - frame_at : first.size();
    std::snprintf(value, sizeof value, "%.2f (%zu of %zu bytes)",
                  double(frame_bytes) / double(std::max<size_t>(1, first_minimal)), frame_bytes,
                  first_minimal);
    table.note("first paint / minimal stream", value);
    std::snprintf(value, sizeof value, "%.2f (%zu bytes, %zu of them set-up)",
                  double(first.size()) / double(std::max<size_t>(1, first_minimal)), first.size(),
                  first.size() - frame_bytes);
    table.note("  with the terminal set-up", value);
    return main_zeltir;
}

// The main screen, then the CMOS I/O pull-down with the clock off, and all of it again: a full
// paint with no tick of the clock in it.
void measure_full_paint(Bench& bench, Running& zeltir) {
    Terminal& term = *zeltir.term;
    Clock::time_point last;
    term.send("\r");
    term.read_answer(100, 100, 2000, last);
    if (!clock_off_in_cmos_io(term)) {
        std::fprintf(stderr, "zeltir_bench: the clock did not go off\n");
        bench.failed = true;
    }
    kill(zeltir.pid, SIGWINCH);
    const std::string full = term.read_answer(500, 100, 2000, last);
    const size_t full_minimal = bench::MinimalStream::bytes(bench::bench_terminal(25, 80), term.model());
    const double full_ratio = double(full.size()) / double(std::max<size_t>(1, full_minimal));
    bench.table.add("full paint / minimal stream, clock off", full_ratio, "%.2f", 1.05, "<= %.2f",
                    full_ratio <= 1.05);
    bench.table.append(" (" + std::to_string(full.size()) + " of " + std::to_string(full_minimal) +
                       " bytes)");
}

// Lone Esc, the clock still off: each answer is what Esc does and nothing else. Once with
// ESCDELAY unset, then in a ZELTIR of its own with ESCDELAY=10.
void measure_lone_esc(Bench& bench, Running& zeltir) {
    Table& table = bench.table;
    const double esc_median = lone_esc_ms(*zeltir.term);
    table.add("lone Esc to answer (ESCDELAY unset: 30)", esc_median, "%.1f ms", 32, "<= %.0f ms",
              esc_median <= 32);
    Running esc;
    esc.pid = start_zeltir(bench.zeltir, bench.dir, (bench.dir / "esc.bin").string(), "10", esc.master);
    if (esc.pid < 0) {
        bench.failed = true;
        return;
    }
    esc.term = std::make_unique<Terminal>(esc.master);
    Clock::time_point last;
    esc.term->read_answer(200, 100, 3000, last);
    esc.term->send("\r");
    esc.term->read_answer(100, 100, 2000, last);
    const bool clock_off = clock_off_in_cmos_io(*esc.term);
    const double short_esc = lone_esc_ms(*esc.term);
    table.add("lone Esc to answer (ESCDELAY=10)", short_esc, "%.1f ms", 12, "<= %.0f ms",
              clock_off && short_esc <= 12);
    bench.failed = !stop(esc) || bench.failed;
}

// Pull-down to pull-down (File and View; Esc left the File pull-down open), the clock off. Each
// key goes to ZELTIR, then the same key to the byte-replay peer, which answers with the bytes
// ZELTIR just answered, then to the raw echo: latency and CPU against the floor of a program
// that only reads the key and writes the answer. Then the clock on again, for the idle time.
// What 200 keys from one pull-down to the next gave: ZELTIR's, the byte replay's and the raw
// echo's latencies, the CPU of ZELTIR and of the replay, and the bytes of the answers against
// the fewest that show the same.
struct KeyFigures {
    static constexpr int KEYS = 200;
    std::vector<double> latencies, replay_latencies, echo_latencies;
    int64_t zeltir_cpu = 0, replay_cpu = 0;
    size_t answer_bytes = 0, minimal_bytes = 0;
};

void report_keys(Table& table, const KeyFigures& f) {
    constexpr int KEYS = KeyFigures::KEYS;
    const double ratio = f.minimal_bytes ? double(f.answer_bytes) / double(f.minimal_bytes) : NAN;
    table.add("pull-down change / minimal stream", ratio, "%.2f", 1.05, "<= %.2f",
              f.minimal_bytes > 0 && ratio <= 1.05);
    table.append(" (" + std::to_string(f.answer_bytes / KEYS) + " of " + std::to_string(f.minimal_bytes / KEYS) +
                 " bytes)");
    const double key_median = median(f.latencies), replay_median = median(f.replay_latencies);
    table.add("key to answer, median of 200", key_median / replay_median, "%.2f x the byte replay", 1.15,
              "<= %.2f", key_median <= 1.15 * replay_median);
    char value[128];
    std::snprintf(value, sizeof value, "%.3f ms against %.3f ms; p90 %.3f against %.3f", key_median,
                  replay_median, percentile(f.latencies, 0.9), percentile(f.replay_latencies, 0.9));
    table.note("  ZELTIR and the byte replay", value);
    std::snprintf(value, sizeof value, "%.3f ms; p90 %.3f ms", median(f.echo_latencies),
                  percentile(f.echo_latencies, 0.9));
    table.note("  the raw echo", value);
    const double cpu_ratio = f.replay_cpu > 0 ? double(f.zeltir_cpu) / double(f.replay_cpu) : NAN;
    table.add("CPU per answer (schedstat)", cpu_ratio, "%.2f x the byte replay", 2.5, "<= %.1f",
              f.replay_cpu > 0 && cpu_ratio <= 2.5);
    std::snprintf(value, sizeof value, "%.1f us against %.1f us", double(f.zeltir_cpu) / KEYS / 1000.0,
                  double(f.replay_cpu) / KEYS / 1000.0);
    table.note("  ZELTIR and the byte replay", value);
}

void measure_keys(Bench& bench, Running& zeltir) {
    Terminal& term = *zeltir.term;
    Table& table = bench.table;
    ReplayAnswer replay;
    if (!replay.open(bench.dir / "replay.bin")) {
        bench.failed = true;
        return;
    }
    Running replay_peer, echo_peer;
    replay_peer.pid = start_in_pty({PEER_REPLAY, (bench.dir / "replay.bin").string()}, bench.dir, nullptr,
                                   replay_peer.master);
    echo_peer.pid = start_in_pty({PEER_ECHO}, bench.dir, nullptr, echo_peer.master);
    if (replay_peer.pid < 0 || echo_peer.pid < 0) {
        bench.failed = true;
        return;
    }
    replay_peer.term = std::make_unique<Terminal>(replay_peer.master);
    echo_peer.term = std::make_unique<Terminal>(echo_peer.master);
    Terminal &replay_term = *replay_peer.term, &echo_term = *echo_peer.term;
    replay_term.read_for(100);
    echo_term.read_for(100);
    KeyFigures f;
    bool replayed = true;
    Clock::time_point last;
    for (int k = 0; k < KeyFigures::KEYS && !term.closed() && !replay_term.closed(); ++k) {
        const char* key = k % 2 == 0 ? "\x1b[C" : "\x1b[D";
        const bench::TerminalModel before = term.model();
        int64_t cpu = cpu_ns(zeltir.pid);
        auto sent = Clock::now();
        term.send(key);
        const std::string answer = term.read_answer(100, 15, 1000, last);
        f.latencies.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
        f.zeltir_cpu += cpu_ns(zeltir.pid) - cpu;
        f.answer_bytes += answer.size();
        f.minimal_bytes += bench::MinimalStream::bytes(before, term.model());

        replayed = replay.put(answer) && replayed;
        cpu = cpu_ns(replay_peer.pid);
        sent = Clock::now();
        replay_term.send(key);
        replayed = replay_term.read_answer(answer.size(), 15, 1000, last).size() == answer.size() && replayed;
        f.replay_latencies.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
        f.replay_cpu += cpu_ns(replay_peer.pid) - cpu;

        sent = Clock::now();
        echo_term.send(key);
        echo_term.read_answer(3, 15, 1000, last);
        f.echo_latencies.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
    }
    bench.failed = !stop(replay_peer) || !stop(echo_peer) || bench.failed;
    if (!replayed) {
        std::fprintf(stderr, "zeltir_bench: the byte-replay peer did not give back ZELTIR's answers\n");
        bench.failed = true;
    }
    report_keys(table, f);

    term.send(TO_CMOS_IO);
    term.read_answer(100, 100, 2000, last);
    term.send("c");
    term.read_answer(10, 200, 2000, last);
    if (!shows(term.model(), "Clock OFF")) {
        std::fprintf(stderr, "zeltir_bench: the clock did not go on again\n");
        bench.failed = true;
    }
}

// A ZELTIR started afresh and left alone, welcome and all: its wakes from its second 2 on, as
// a user who starts it and looks sees them. Tended while the bench waits for other things.
struct YoungStart {
    Running zeltir;
    Clock::time_point started;
    long long wakes_at_2 = -1, wakes_at_7 = -1;

    bool start(const Bench& bench) {
        started = Clock::now();
        zeltir.pid =
            start_zeltir(bench.zeltir, bench.dir, (bench.dir / "young.bin").string(), nullptr, zeltir.master);
        if (zeltir.pid < 0) return false;
        zeltir.term = std::make_unique<Terminal>(zeltir.master);
        return true;
    }
    void tend() {
        zeltir.term->read_for(1);  // its pty must not fill
        const double since = ms_since(started);
        if (wakes_at_2 < 0 && since >= 2000) wakes_at_2 = status_field(zeltir.pid, "voluntary_ctxt_switches");
        if (wakes_at_7 < 0 && since >= 7000) wakes_at_7 = status_field(zeltir.pid, "voluntary_ctxt_switches");
    }
};

// Idle, with the clock running, beside the ncurses clock over the same time (and a young start,
// a bare poll loop and DOSBox alongside). The window opens once the PC has seen its clock pass a
// minute: the on-screen clock's longer last second of a minute is first seen at the end of
// ZELTIR's first minute, which costs a wake a tick that once. Returns the idle CPU percentage.
double measure_idle(Bench& bench, Running& zeltir, int idle_seconds,
                    std::chrono::system_clock::time_point zeltir_started) {
    Terminal& term = *zeltir.term;
    Table& table = bench.table;
    DosboxRun dosbox;
    const bool with_dosbox = dosbox.start(bench.dir);
    BarePollLoop bare;
    bare.start();
    int clock_master = -1;
    const pid_t clock_pid = start_in_pty({PEER_CLOCK}, bench.dir, nullptr, clock_master);
    YoungStart young;
    if (clock_pid < 0 || !young.start(bench)) {
        bench.failed = true;
        return NAN;
    }
    Terminal clock_term(clock_master);
    for (const auto waited = Clock::now(); ms_since(waited) < 1500;) {
        term.read_for(100);
        young.tend();
    }
    auto minute = [](std::chrono::system_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::minutes>(t.time_since_epoch()).count();
    };
    while (!term.closed() &&
           minute(std::chrono::system_clock::now() - std::chrono::seconds(3)) == minute(zeltir_started)) {
        term.read_for(100);
        young.tend();
    }
    clock_term.read_for(1);
    const int64_t cpu_before = cpu_ns(zeltir.pid), clock_cpu_before = cpu_ns(clock_pid);
    const long long wakes_before = status_field(zeltir.pid, "voluntary_ctxt_switches");
    if (with_dosbox) dosbox.begin();
    bare.begin();
    const auto idle_start = Clock::now();
    size_t idle_bytes = 0, idle_minimal = 0, writes = 0;
    size_t writes_over = 0;  // writes with more than one move
    while (ms_since(idle_start) < idle_seconds * 1000.0 && !term.closed()) {
        const size_t moves_before = term.model().moves;
        const bench::TerminalModel before = term.model();
        const std::string got = term.read_for(100);
        clock_term.read_for(1);  // the peer's pty must not fill
        young.tend();
        if (got.empty()) continue;
        ++writes;
        idle_bytes += got.size();
        idle_minimal += bench::MinimalStream::bytes(before, term.model());
        if (term.model().moves - moves_before > 1) ++writes_over;
    }
    const double idle_s = ms_since(idle_start) / 1000.0;
    while (ms_since(young.started) < (2.0 + idle_seconds) * 1000.0 && !young.zeltir.term->closed())
        young.tend();
    const long long young_wakes_now = status_field(young.zeltir.pid, "voluntary_ctxt_switches");
    const double young_s = ms_since(young.started) / 1000.0 - 2.0;
    const double cpu_percent = double(cpu_ns(zeltir.pid) - cpu_before) / 1e9 / idle_s * 100.0;
    const double clock_percent = double(cpu_ns(clock_pid) - clock_cpu_before) / 1e9 / idle_s * 100.0;
    const double wakes = double(status_field(zeltir.pid, "voluntary_ctxt_switches") - wakes_before) / idle_s;
    const double floor_percent = bare.percent(idle_s);
    bare.stop();
    bench.failed = !stop_program(clock_pid, clock_term) || bench.failed;
    close(clock_master);

    char title[64], value[96];
    std::snprintf(title, sizeof title, "idle CPU over %.0f s, clock running", idle_s);
    table.add(title, cpu_percent / clock_percent, "%.2f x the ncurses clock", 1.5, "<= %.1f",
              cpu_percent <= 1.5 * clock_percent);
    std::snprintf(value, sizeof value, "%.4f %% against %.4f %% of a core", cpu_percent, clock_percent);
    table.note("  ZELTIR and the ncurses clock", value);
    std::snprintf(value, sizeof value, "%.4f %% of a core", floor_percent);
    table.note("  a bare poll loop at 18.2 wakes/s", value);
    table.add("wakes per second", wakes, "%.2f", 1.2, "<= %.1f", wakes <= 1.2);
    const double young_wakes = double(young_wakes_now - young.wakes_at_2) / young_s;
    std::snprintf(title, sizeof title, "wakes per second of a start, its s 2-%.0f", young_s + 2.0);
    table.add(title, young_wakes, "%.2f", 1.2, "<= %.1f", young.wakes_at_2 >= 0 && young_wakes <= 1.2);
    std::snprintf(value, sizeof value, "%.2f", double(young.wakes_at_7 - young.wakes_at_2) / 5.0);
    table.note("  of them in its s 2-7", value);
    bench.failed = !stop(young.zeltir) || bench.failed;
    const double idle_ratio = idle_minimal ? double(idle_bytes) / double(idle_minimal) : NAN;
    table.add("idle bytes / minimal stream", idle_ratio, "%.2f", 1.05, "<= %.2f",
              idle_minimal > 0 && idle_ratio <= 1.05);
    std::snprintf(value, sizeof value, " (%.1f bytes/s in %zu writes)", double(idle_bytes) / idle_s, writes);
    table.append(value);
    table.add("idle writes with more than one move", double(writes_over), "%.0f", 0,
              "%.0f, one write a second at most", writes_over == 0 && double(writes) <= idle_s + 1);
    if (with_dosbox) {
        const double dos_percent = dosbox.percent(idle_s);
        dosbox.stop();
        std::snprintf(value, sizeof value, "%.1f %% of a core, %.0f x ZELTIR", dos_percent,
                      dos_percent / cpu_percent);
        table.note("dosbox polling INT 16h, same time", value);
    } else {
        table.note("dosbox polling INT 16h", "skipped: dosbox is not installed");
    }
    return cpu_percent;
}

void peak_memory(Bench& bench, pid_t pid, long long peer_rss_kb) {
    const long long rss_kb = status_field(pid, "VmHWM");
    bench.table.add("peak RSS", double(rss_kb) / double(std::max(1LL, peer_rss_kb)),
                    "%.2f x the ncurses welcome", 1.5, "<= %.1f",
                    rss_kb > 0 && peer_rss_kb > 0 && double(rss_kb) <= 1.5 * double(peer_rss_kb));
    char value[64];
    std::snprintf(value, sizeof value, "%.1f MB against %.1f MB", double(rss_kb) / 1024.0,
                  double(peer_rss_kb) / 1024.0);
    bench.table.note("  ZELTIR and the ncurses welcome", value);
}

// ZELTIR.COM's room: its code in the PSP's segment, its data, heap and stack in a segment of
// their own, and the file, which DOS loads whole into the PSP's segment after the PSP's 256
// bytes. The sizes come from the link's own symbols (dos/zeltir.ld) in ZELTIR.elf, by nm.
void dos_build_sizes(Table& table) {
#ifdef ZELTIR_COM_ELF
    std::FILE* nm = popen("nm -P '" ZELTIR_COM_ELF "' 2>/dev/null", "r");
    std::vector<std::pair<std::string, long>> symbols;
    char line[256];
    while (nm && std::fgets(line, sizeof line, nm)) {
        char name[128], type[8];
        unsigned long value = 0;
        if (std::sscanf(line, "%127s %7s %lx", name, type, &value) == 3)
            symbols.emplace_back(name, long(value));
    }
    if (nm) pclose(nm);
    auto symbol = [&](const char* name) {
        for (const auto& [known, value] : symbols)
            if (known == name) return value;
        return -1L;
    };
    const long code_end = symbol("code_end"), data_end = symbol("data_image_end"),
               bss_end = symbol("bss_end"), stack = symbol("STACK_SIZE"), heap_least = symbol("HEAP_LEAST");
    std::error_code error;
    const auto file = fs::file_size(fs::path(ZELTIR_COM_ELF).replace_extension(".COM"), error);
    if (code_end < 0 || data_end < 0 || bss_end < 0 || stack < 0 || heap_least < 0 || error) {
        table.add("ZELTIR.COM sizes", NAN, "%.0f", 0, "unreadable", false);
        return;
    }
    constexpr long SEGMENT = 0x10000, PSP = 0x100;
    char value[96];
    auto row = [&](const char* what, long used, long limit, const char* parts) {
        std::snprintf(value, sizeof value, "%ld of %ld bytes (%.0f %%)", used, limit,
                      100.0 * double(used) / double(limit));
        table.rows.push_back(
            Row{what, value, std::string("<= ") + std::to_string(limit) + parts, used <= limit});
    };
    row("ZELTIR.COM code segment", code_end, SEGMENT, ", the PSP and the code");
    row("ZELTIR.COM data segment", bss_end + stack, SEGMENT, ", data, bss and stack");
    std::snprintf(value, sizeof value, "%ld bytes: %ld data, %ld bss, %ld stack",
                  bss_end + stack + heap_least, data_end, bss_end - data_end, stack);
    table.note("  with the least heap", value);
    row("ZELTIR.COM file", long(file), SEGMENT - PSP, ", a .COM after its PSP");
#else
    table.note("ZELTIR.COM sizes", "skipped: no DOS build (g++-multilib and nasm)");
#endif
}

// DOSBox's time to ZELTIR.COM's first frame: from its exec to the first screen the key harness
// of tests/dos records (at the program's first wait for a key), beside DOSBox's time to the
// first command of its start-up (an echo into a file), each the median of three, turn about.
// The run's own machine: a 386 with VGA at DOSBox's fastest, headless, no sound.
#if defined(ZELTIR_COM_ELF) && defined(ZKEYS_COM)
double dosbox_ms(const fs::path& dir, bool zeltir) {
    std::error_code error;
    fs::remove_all(dir, error);
    const fs::path c = dir / "c";
    fs::create_directories(c);
    fs::copy_file(fs::path(ZELTIR_COM_ELF).replace_extension(".COM"), c / "ZELTIR.COM");
    fs::copy_file(ZKEYS_COM, c / "ZKEYS.COM");
    std::ofstream(c / "KEYS.BIN", std::ios::binary).write("\r\x1c", 2);  // Enter, should it get there
    {
        std::ofstream conf(dir / "bench.conf");
        conf << "[sdl]\nfullscreen=false\noutput=surface\nwaitonerror=false\n"
             << "[dosbox]\nmachine=svga_s3\nmemsize=16\n[cpu]\ncore=normal\ncputype=386\ncycles=max\n"
             << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[midi]\nmpu401=none\nmididevice=none\n"
             << "[dos]\nxms=false\nems=false\numb=false\n"
             << "[autoexec]\nmount c \"" << c.string() << "\"\nc:\n"
             << (zeltir ? "ZKEYS KEYS.BIN SNAPS.BIN\nZELTIR\n" : "echo x > SNAPS.BIN\n");
    }
    const fs::path snaps = c / "SNAPS.BIN";
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", dir.c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        const std::string conf = (dir / "bench.conf").string();
        execlp("dosbox", "dosbox", "-conf", conf.c_str(), "-exit", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return NAN;
    double ms = NAN;
    while (ms_since(start) < 20000) {
        std::ifstream in(snaps, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (zeltir ? bytes.find("SNAP") != std::string::npos : !bytes.empty()) {
            ms = ms_since(start);
            break;
        }
        usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ms;
}
#endif

void dosbox_first_frame(Table& table, const fs::path& dir) {
#if defined(ZELTIR_COM_ELF) && defined(ZKEYS_COM)
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0) {
        table.note("DOSBox: exec to ZELTIR.COM's first frame", "skipped: dosbox is not installed");
        return;
    }
    std::vector<double> frames, commands;
    for (int k = 0; k < 3; ++k) {
        frames.push_back(dosbox_ms(dir / "dosbox-frame", true));
        commands.push_back(dosbox_ms(dir / "dosbox-command", false));
    }
    char value[96];
    std::snprintf(value, sizeof value, "%.0f ms; DOSBox to its first command %.0f ms", median(frames),
                  median(commands));
    table.note("DOSBox: exec to ZELTIR.COM's first frame", value);
#else
    table.note("DOSBox: exec to ZELTIR.COM's first frame", "skipped: no DOS build");
#endif
}

// Prints the table; true when every bound holds.
bool print_table(const Table& table) {
    bool ok = true;
    std::printf("%-42s %-34s %s\n", "measure", "value", "bound");
    for (const Row& r : table.rows) {
        std::printf("%-42s %-34s %s%s\n", r.what.c_str(), r.value.c_str(), r.bound.c_str(),
                    r.ok ? "" : "  MISSED");
        ok = ok && r.ok;
    }
    return ok;
}

// Latency is measured at real-time priority where the bench may take it (SCHED_FIFO, its
// lowest level): the programs it starts meanwhile inherit it, so that the other work of a loaded
// machine never stands between a key and its answer, ZELTIR's or a peer's, and the ratios are
// those of the programs, not of where the scheduler placed them. Where it is not permitted they
// run as they are, and the table says so.
bool take_realtime(pid_t pid) {
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    return sched_setscheduler(pid, SCHED_FIFO, &priority) == 0;
}

void leave_realtime(pid_t pid) {
    sched_param priority{};
    sched_setscheduler(pid, SCHED_OTHER, &priority);
}

int run(const char* zeltir, int idle_seconds) {
    std::string templ = (fs::temp_directory_path() / "zeltir-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) return 2;
    Bench bench{zeltir, templ, {}};
    const auto zeltir_started = std::chrono::system_clock::now();
    long long peer_rss_kb = 0;
    const bool realtime = take_realtime(0);
    Running main_zeltir = measure_start_up(bench, peer_rss_kb);
    if (main_zeltir.pid < 0) return 2;
    measure_full_paint(bench, main_zeltir);
    measure_lone_esc(bench, main_zeltir);
    measure_keys(bench, main_zeltir);
    // The idle time and all after it as a user runs them.
    leave_realtime(main_zeltir.pid);
    leave_realtime(0);
    bench.table.note("  start-up and keys measured at", realtime
                                                            ? "real-time priority (SCHED_FIFO)"
                                                            : "normal priority (real-time not permitted)");
    measure_idle(bench, main_zeltir, idle_seconds, zeltir_started);
    peak_memory(bench, main_zeltir.pid, peer_rss_kb);
    bench.failed = !stop(main_zeltir) || bench.failed;
    if (main_zeltir.term->model().unknown)
        std::printf("note: %zu sequences the terminal model does not know\n",
                    main_zeltir.term->model().unknown);
    if (!instruction_counts(zeltir, bench.dir, bench.table.rows)) bench.failed = true;
    dos_build_sizes(bench.table);
    dosbox_first_frame(bench.table, bench.dir);
    fs::remove_all(bench.dir);

    const bool ok = print_table(bench.table) && !bench.failed;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return bench.failed ? 2 : ok ? 0 : 1;
}

// Only the instruction counts, the callgrind dumps kept in `dir` for callgrind_annotate: for
// profiling the key path without the minutes of the whole table.
int instructions_only(const char* zeltir, const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    Table table;
    const bool measured = instruction_counts(zeltir, dir, table.rows);
    const bool ok = print_table(table) && measured;
    std::printf("dumps in %s\n", (dir / "callgrind").c_str());
    return !measured ? 2 : ok ? 0 : 1;
}

// The bench and everything it starts on the CPU it runs on now (see the top).
void stay_on_one_cpu() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    int cpu = sched_getcpu();
    for (int c = 0; (cpu < 0 || !CPU_ISSET(cpu, &allowed)) && c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpu = c;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) std::perror("zeltir_bench: sched_setaffinity");
}

}  // namespace

//   zeltir_bench [idle seconds]              the whole table
//   zeltir_bench --instructions DIR          the callgrind rows only, the dumps left in DIR
int main(int argc, char** argv) {
    const char* binary = std::getenv("ZELTIR_BENCH_BINARY");
    const char* zeltir = binary && *binary ? binary : ZELTIR_BINARY;
    stay_on_one_cpu();
    if (argc > 2 && std::string(argv[1]) == "--instructions") return instructions_only(zeltir, argv[2]);
    int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (seconds < 5) seconds = 20;
    return run(zeltir, seconds);
}
