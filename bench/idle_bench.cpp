// What an idle program costs: a program that hooks the timer interrupt (chaining to the BIOS
// handler, as the on-screen clock does) and then waits for a key with INT 16h 01h in a loop
// runs for 10 s on the launcher in an 80x25 pseudo-terminal. Targets: at most 0.5 % of one
// core, and not one byte written to the terminal after the first paint, since no cell changes.
//
//   idle_bench [seconds]     (at least 6, default 10) prints the figures; exits 1 when a
//                            target is missed
//
// The same executable is the measured launcher when ZELTIR_IDLE_BENCH_CHILD is set.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "lib/machine/machine_link.h"
#include "pc/machine.h"

namespace {

constexpr double CPU_TARGET_PERCENT = 0.5;
constexpr const char* CHILD_MARK = "ZELTIR_IDLE_BENCH_CHILD";

// ---- the measured program ----------------------------------------------------------------

uint32_t ticks_seen = 0;
constexpr uint32_t MIN_TICKS = 90;  // 5 s of ticks; every run idles longer than that

int idle_program(int, char**) {
    pc::ProgramSide& m = attached_machine();
    const pc::FarAddress old{m.peek16(0, 0x08 * 4 + 2), m.peek16(0, 0x08 * 4)};
    const pc::FarAddress hook = m.install_routine([&m, old](pc::Registers& regs) {
        ++ticks_seen;
        m.call_handler(old, regs);
    });
    m.set_interrupt_flag(false);
    m.poke16(0, 0x08 * 4, hook.offset);
    m.poke16(0, 0x08 * 4 + 2, hook.segment);
    m.set_interrupt_flag(true);
    for (;;) {
        pc::Registers r;
        r.ax = 0x0100;  // key available?
        m.interrupt(0x16, r);
        if (r.zero()) continue;
        r.ax = 0x0000;
        m.interrupt(0x16, r);
        if ((r.ax & 0xFF) == 'q') break;
    }
    m.set_interrupt_flag(false);
    m.poke16(0, 0x08 * 4, old.offset);
    m.poke16(0, 0x08 * 4 + 2, old.segment);
    m.set_interrupt_flag(true);
    // The hook must really have run at the timer's pace (18.2 per second) for the idle
    // figures to mean anything: exit code 3 says it did not.
    pc::Registers r;
    r.ax = ticks_seen >= MIN_TICKS ? 0x4C00 : 0x4C03;
    m.interrupt(0x21, r);
    return 0;
}

// ---- the measurement ---------------------------------------------------------------------

// CPU time of a process so far, in ns: the scheduler's own account where there is one.
int64_t cpu_ns(pid_t pid) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    long long on_cpu = 0;
    if (sched >> on_cpu) return on_cpu;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return (utime + stime) * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

// Reads what the terminal got for `ms`, returns the byte count.
size_t drain_for(int fd, int ms) {
    size_t total = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) return total;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) continue;
        char buf[8192];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return total;
        total += size_t(n);
    }
}

int measure(const char* self, int seconds) {
    std::string templ = (std::filesystem::temp_directory_path() / "zeltir-idle-XXXXXX").string();
    if (!mkdtemp(templ.data())) return 2;
    const std::filesystem::path dir = templ;
    const std::string battery = (dir / "cmos.bin").string();

    winsize ws{25, 80, 0, 0};
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("idle_bench: forkpty");
        return 2;
    }
    if (pid == 0) {
        setenv(CHILD_MARK, "1", 1);
        setenv("TERM", "xterm-256color", 1);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(self, self, "--cmos", battery.c_str(), "--no-printer", static_cast<char*>(nullptr));
        _exit(127);
    }

    // The first paint, then quiet.
    size_t first = drain_for(master, 1000);
    while (size_t more = drain_for(master, 500)) first += more;
    const int64_t cpu_before = cpu_ns(pid);
    const auto wall_before = std::chrono::steady_clock::now();
    const size_t idle_bytes = drain_for(master, seconds * 1000);
    const int64_t cpu_after = cpu_ns(pid);
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();

    if (write(master, "q", 1) != 1) kill(pid, SIGTERM);
    drain_for(master, 300);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) drain_for(master, 100);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    std::filesystem::remove_all(dir);

    const double cpu_percent = double(cpu_after - cpu_before) / 1e9 / wall_s * 100.0;
    std::printf("first paint:               %zu bytes\n", first);
    std::printf("idle for %.1f s:           CPU %.3f %% of one core (target <= %.1f %%)\n", wall_s, cpu_percent,
                CPU_TARGET_PERCENT);
    std::printf("bytes to the terminal:     %zu while idle (target 0)\n", idle_bytes);
    std::printf("program exit:              %s %d\n", WIFEXITED(status) ? "code" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    const bool hooked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!hooked) std::printf("the program's timer hook did not run at the timer's pace\n");
    bool ok = first > 0 && hooked && cpu_percent <= CPU_TARGET_PERCENT && idle_bytes == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(CHILD_MARK)) return host::run_launcher(argc, argv, idle_program);
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds < 6) seconds = 10;
    return measure("/proc/self/exe", seconds);
}
