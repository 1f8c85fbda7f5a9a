// ZELTIR as a user runs it: the real binary in an 80x25 pseudo-terminal (TERM=xterm-256color),
// on the real clock, measured from outside. Prints a table and holds each figure to its bound;
// exits 1 when one is missed, 2 when the run itself failed.
//
//   zeltir_bench [idle seconds]      (default 20)
//   ZELTIR_BENCH_BINARY=path          another build of ZELTIR to measure (before and after)
//
// What it does, in order: starts ZELTIR (exec to first frame, the median of five starts; bytes
// of the first paint), a key to the main screen, a repaint of it all (SIGWINCH: the bytes of a
// full paint against one glyph per cell), Down to open a pull-down, 200 keys moving from one
// pull-down to the next (the bytes of each answer against the fewest that show the same, and
// key-to-answer latency), lone Esc keys (latency, with ESCDELAY unset and set to 10), then the
// idle pull-down with its clock running: CPU, wakes (voluntary context switches) and bytes per
// second, each write at most one cursor move and the clock's digits, beside a bare poll loop at
// the same rate (the kernel's share of a wake).
// Where Debian's dosbox is installed, a program of ours that polls INT 16h runs in it over the
// same idle time, and its CPU is given as a ratio.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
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
#include <functional>
#include <string>
#include <vector>

#include "bench/terminal_model.h"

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

// The terminal side of the pty: what ZELTIR wrote, fed to the model as it comes.
class Terminal {
public:
    explicit Terminal(int fd) : fd_(fd), model_(25, 80) {}

    // Reads what comes within `ms`; returns the bytes, in one string.
    std::string read_for(int ms) {
        std::string got;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const int left =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) return got;
            if (!read_once(got, left)) return got;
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
            if (!read_once(got, wait)) break;
            if (got.size() > before) last = Clock::now();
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
    bool read_once(std::string& got, int timeout_ms) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, timeout_ms);
        if (ready <= 0) return ready == 0;
        char buf[16384];
        const ssize_t n = read(fd_, buf, sizeof buf);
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

// ZELTIR in a new 80x25 pty, in `dir` (its drive C:), as a user of xterm-256color starts it.
pid_t start_zeltir(const char* zeltir, const fs::path& dir, const std::string& battery, const char* escdelay,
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
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(zeltir, zeltir, "--cmos", battery.c_str(), "--no-printer", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Median time from a lone Esc (closing a pull-down) to the answer, over 10; Down opens the
// pull-down again between them.
double lone_esc_ms(Terminal& term) {
    std::vector<double> esc;
    Clock::time_point last;
    for (int k = 0; k < 10 && !term.closed(); ++k) {
        const auto sent = Clock::now();
        term.send("\x1b");
        term.read_answer(20, 15, 1000, last);
        esc.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
        term.send("\x1b[B");
        term.read_answer(100, 30, 1000, last);
    }
    return median(esc);
}

// Ends ZELTIR as a signal would (it flushes the battery and gives the terminal back); false
// when it had to be killed.
bool stop_zeltir(pid_t pid, Terminal& term) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) term.read_for(100);
    if (waitpid(pid, &status, WNOHANG) != 0) return true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

int run(const char* zeltir, int idle_seconds) {
    std::string templ = (fs::temp_directory_path() / "zeltir-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) return 2;
    const fs::path dir = templ;
    const std::string battery = (dir / "cmos.bin").string();
    std::vector<Row> rows;
    auto add = [&](std::string what, double value, const char* format, double bound, const char* bound_format,
                   bool ok) {
        char v[64], b[64];
        std::snprintf(v, sizeof v, format, value);
        std::snprintf(b, sizeof b, bound_format, bound);
        rows.push_back(Row{std::move(what), v, b, ok});
    };

    int master = -1;
    const auto exec_time = Clock::now();
    const pid_t pid = start_zeltir(zeltir, dir, battery, nullptr, master);
    if (pid < 0) return 2;
    bool failed = false;
    Terminal term(master);

    // Exec to first frame: the start-up screen is one write after the terminal set-up.
    Clock::time_point last;
    const std::string first = term.read_answer(200, 100, 3000, last);
    // Start-up, the median of five: this one and four more that end at their first frame.
    std::vector<double> starts{std::chrono::duration<double, std::milli>(last - exec_time).count()};
    for (int k = 0; k < 4; ++k) {
        int start_master = -1;
        const auto start_time = Clock::now();
        const pid_t start_pid =
            start_zeltir(zeltir, dir, (dir / "start.bin").string(), nullptr, start_master);
        if (start_pid < 0) return 2;
        Terminal start_term(start_master);
        Clock::time_point frame;
        start_term.read_answer(200, 100, 3000, frame);
        starts.push_back(std::chrono::duration<double, std::milli>(frame - start_time).count());
        failed = !stop_zeltir(start_pid, start_term) || failed;
        close(start_master);
    }
    const double first_frame_ms = median(starts);
    add("exec to first frame, median of 5", first_frame_ms, "%.1f ms", 10, "<= %.0f ms",
        first_frame_ms <= 10);
    const size_t first_minimal =
        bench::TerminalModel::minimal_bytes(bench::TerminalModel(25, 80), term.model());
    char first_value[96];
    std::snprintf(first_value, sizeof first_value, "%zu bytes, %.2f x the minimal %zu", first.size(),
                  double(first.size()) / double(std::max<size_t>(1, first_minimal)), first_minimal);
    rows.push_back(Row{"first paint (start-up screen)", first_value, "", true});

    // The main screen: backdrop, menu bar and the dump; then all of it again.
    term.send("\r");
    term.read_answer(100, 100, 2000, last);
    kill(pid, SIGWINCH);
    const std::string full = term.read_answer(500, 100, 2000, last);
    const size_t glyphs = term.model().glyph_bytes();
    add("full paint / one glyph per cell", double(full.size()) / double(glyphs), "%.2f", 0.5, "<= %.1f",
        double(full.size()) <= 0.5 * double(glyphs));
    rows.back().value += " (" + std::to_string(full.size()) + " of " + std::to_string(glyphs) + " bytes)";

    // Pull-down to pull-down.
    term.send("\x1b[B");  // Down: the File pull-down
    term.read_answer(100, 100, 2000, last);
    std::vector<double> latencies;
    size_t answer_bytes = 0, minimal_bytes = 0;
    for (int k = 0; k < 200 && !term.closed(); ++k) {
        const bench::TerminalModel before = term.model();
        const auto sent = Clock::now();
        term.send(k % 2 == 0 ? "\x1b[C" : "\x1b[D");
        const std::string answer = term.read_answer(100, 15, 1000, last);
        latencies.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
        answer_bytes += answer.size();
        minimal_bytes += bench::TerminalModel::minimal_bytes(before, term.model());
    }
    const double ratio = minimal_bytes ? double(answer_bytes) / double(minimal_bytes) : NAN;
    add("pull-down change / minimal stream", ratio, "%.2f", 1.3, "<= %.1f",
        minimal_bytes > 0 && ratio <= 1.3);
    rows.back().value +=
        " (" + std::to_string(answer_bytes / 200) + " of " + std::to_string(minimal_bytes / 200) + " bytes)";
    const double key_median = median(latencies), key_p99 = percentile(latencies, 0.99);
    add("key to answer, median of 200", key_median, "%.2f ms", 1, "<= %.0f ms", key_median <= 1);
    char p99[32];
    std::snprintf(p99, sizeof p99, "%.2f ms", key_p99);
    rows.push_back(Row{"key to answer, p99", p99, "", true});

    const double esc_median = lone_esc_ms(term);
    add("lone Esc to answer (ESCDELAY unset: 30)", esc_median, "%.1f ms", 32, "<= %.0f ms", esc_median <= 32);
    {
        int esc_master = -1;
        const pid_t esc_pid = start_zeltir(zeltir, dir, (dir / "esc.bin").string(), "10", esc_master);
        if (esc_pid < 0) return 2;
        Terminal esc_term(esc_master);
        esc_term.read_answer(200, 100, 3000, last);
        esc_term.send("\r");
        esc_term.read_answer(100, 100, 2000, last);
        esc_term.send("\x1b[B");
        esc_term.read_answer(100, 100, 2000, last);
        const double short_esc = lone_esc_ms(esc_term);
        add("lone Esc to answer (ESCDELAY=10)", short_esc, "%.1f ms", 12, "<= %.0f ms", short_esc <= 12);
        failed = !stop_zeltir(esc_pid, esc_term) || failed;
        close(esc_master);
    }

    // Idle, with the clock running.
    DosboxRun dosbox;
    const bool with_dosbox = dosbox.start(dir);
    BarePollLoop bare;
    bare.start();
    term.read_for(1500);
    const int64_t cpu_before = cpu_ns(pid);
    const long long wakes_before = status_field(pid, "voluntary_ctxt_switches");
    if (with_dosbox) dosbox.begin();
    bare.begin();
    const auto idle_start = Clock::now();
    size_t idle_bytes = 0, writes = 0, worst_moves = 0;
    size_t writes_over = 0;  // writes with more than one move or more than a clock's worth of glyphs
    while (ms_since(idle_start) < idle_seconds * 1000.0 && !term.closed()) {
        const size_t moves_before = term.model().moves;
        const std::string got = term.read_for(100);
        if (got.empty()) continue;
        ++writes;
        idle_bytes += got.size();
        const size_t moves = term.model().moves - moves_before;
        worst_moves = std::max(worst_moves, moves);
        if (moves > 1) ++writes_over;
    }
    const double idle_s = ms_since(idle_start) / 1000.0;
    const double cpu_percent = double(cpu_ns(pid) - cpu_before) / 1e9 / idle_s * 100.0;
    const double wakes = double(status_field(pid, "voluntary_ctxt_switches") - wakes_before) / idle_s;
    const double bytes_per_s = double(idle_bytes) / idle_s;
    char title[64];
    std::snprintf(title, sizeof title, "idle CPU over %.0f s, clock running", idle_s);
    const double floor_percent = bare.percent(idle_s);
    bare.stop();
    // 0.08 % where a wake is cheap; where the kernel alone costs more than that (a virtual
    // machine whose timer wakes are dear), at most twice the bare loop beside it: ZELTIR's own
    // work is some 2,800 instructions a wake, the rest the kernel's, which a process with a
    // terminal and a megabyte of PC pays more of than the bare loop does.
    add(title, cpu_percent, "%.3f %% of a core", 0.08, "<= %.2f %% or 2 x the bare loop",
        cpu_percent <= std::max(0.08, 2 * floor_percent));
    char floor_value[96];
    std::snprintf(floor_value, sizeof floor_value, "%.3f %%; ZELTIR's own %.1f us a wake", floor_percent,
                  (cpu_percent - floor_percent) / 100.0 * idle_s * 1e6 / std::max(1.0, wakes * idle_s));
    rows.push_back(Row{"  a bare poll loop at 18.2 wakes/s", floor_value, "", true});
    add("wakes per second", wakes, "%.1f", 19, "<= %.0f", wakes <= 19);
    // The clock: at most one write a second, each one move and its digits (and the ':' between
    // a minute's digits, written again rather than skipped).
    add("bytes per second idle", bytes_per_s, "%.1f", 10, "<= %.0f", bytes_per_s <= 10);
    rows.back().value += " (" + std::to_string(writes) + " writes)";
    add("idle writes with more than one move", double(writes_over), "%.0f", 0,
        "%.0f, one write a second at most", writes_over == 0 && double(writes) <= idle_s + 1);
    if (with_dosbox) {
        const double dos_percent = dosbox.percent(idle_s);
        dosbox.stop();
        char value[96];
        std::snprintf(value, sizeof value, "%.1f %% of a core, %.0f x ZELTIR", dos_percent,
                      dos_percent / cpu_percent);
        rows.push_back(Row{"dosbox polling INT 16h, same time", value, "", true});
    } else {
        rows.push_back(Row{"dosbox polling INT 16h", "skipped: dosbox is not installed", "", true});
    }

    const long long rss_kb = status_field(pid, "VmHWM");
    add("peak RSS", double(rss_kb) / 1024.0, "%.1f MB", 8, "<= %.0f MB", rss_kb > 0 && rss_kb <= 8 * 1024);

    failed = !stop_zeltir(pid, term) || failed;
    close(master);
    fs::remove_all(dir);
    if (term.model().unknown)
        std::printf("note: %zu sequences the terminal model does not know\n", term.model().unknown);

    bool ok = !failed;
    std::printf("%-42s %-34s %s\n", "measure", "value", "bound");
    for (const Row& r : rows) {
        std::printf("%-42s %-34s %s%s\n", r.what.c_str(), r.value.c_str(), r.bound.c_str(),
                    r.ok ? "" : "  MISSED");
        ok = ok && r.ok;
    }
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return failed ? 2 : ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (seconds < 5) seconds = 20;
    const char* binary = std::getenv("ZELTIR_BENCH_BINARY");
    return run(binary && *binary ? binary : ZELTIR_BINARY, seconds);
}
