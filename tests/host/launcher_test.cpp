// The launcher as a user meets it: the real binary, refusing what it cannot use before it
// touches anything, and a launcher around a probe program for the exit, reset and signal paths.
#include "host/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/battery_file.h"
#include "store/printable_name.h"
#include "support/harness.h"
#include "support/terminal_safe_text.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

class TempDir {
public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "zeltir-launcher-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path operator/(const std::string& name) const { return path / name; }
    fs::path path;
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct RunResult {
    int exit_code = -1;
    std::string err;       // standard error
    std::string terminal;  // what the process wrote to its terminal (pty runs)
};

struct RunSpec {
    std::string binary = ZELTIR_BINARY;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  // set ("" value = unset)
    bool pty = false;
    fs::path cwd;
    // pty runs: once the process has written this much to its terminal, send it this signal.
    int signal_after_output = 0;
    // pty runs: standard error goes to the terminal too, in order with the rest.
    bool stderr_on_terminal = false;
    // Other runs: standard output goes with standard error (else to /dev/null).
    bool stdout_with_stderr = false;
};

bool drain(int fd, std::string& into, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, size_t(n));
    return true;
}

// Runs a binary with stdin from /dev/null (or on a fresh 80x25 pty), waits at most 20 s.
RunResult run(const RunSpec& spec) {
    std::vector<std::string> args{spec.binary};
    args.insert(args.end(), spec.args.begin(), spec.args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v(*e);
        bool replaced = false;
        for (auto& [name, value] : spec.env) replaced |= v.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(v);
    }
    for (auto& [name, value] : spec.env)
        if (!value.empty()) env.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int err_pipe[2];
    EXPECT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
    int master = -1;
    pid_t pid;
    if (spec.pty) {
        winsize ws{25, 80, 0, 0};
        pid = forkpty(&master, nullptr, nullptr, &ws);
    } else {
        pid = fork();
    }
    // Without a child there is nothing to run; a pid of -1 must never reach kill(), which would
    // signal every process this user may.
    if (pid < 0) {
        ADD_FAILURE() << (spec.pty ? "forkpty: " : "fork: ") << std::strerror(errno);
        close(err_pipe[0]);
        close(err_pipe[1]);
        return {};
    }
    if (pid == 0) {
        if (!spec.pty) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(spec.stdout_with_stderr ? err_pipe[1] : devnull, 1);
        }
        if (!spec.stderr_on_terminal) dup2(err_pipe[1], 2);
        if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(err_pipe[1]);
    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool signalled = false;
    int status = 0;
    for (;;) {
        if (master >= 0) drain(master, result.terminal, 20);
        drain(err_pipe[0], result.err, master >= 0 ? 0 : 20);
        if (spec.signal_after_output && !signalled && !result.terminal.empty()) {
            // Let the first paint finish before the signal arrives.
            while (drain(master, result.terminal, 200)) {}
            kill(pid, spec.signal_after_output);
            signalled = true;
        }
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the process did not end within 20 s";
            break;
        }
    }
    while (drain(err_pipe[0], result.err, 0)) {}
    if (master >= 0) {
        while (drain(master, result.terminal, 0)) {}
        close(master);
    }
    close(err_pipe[0]);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// On a fresh 80x25 pty with TERM set to `term` ("" = unset).
RunResult run_on_terminal(const std::vector<std::string>& args, const fs::path& cwd,
                          const std::string& term = "xterm", const std::string& binary = ZELTIR_BINARY,
                          int signal_after_output = 0) {
    RunSpec spec;
    spec.binary = binary;
    spec.args = args;
    spec.env = {{"TERM", term}};
    spec.pty = true;
    spec.cwd = cwd;
    spec.signal_after_output = signal_after_output;
    return run(spec);
}

// With standard input and output on /dev/null.
RunResult run_detached(const std::vector<std::string>& args, const fs::path& cwd,
                       const std::string& binary = ZELTIR_BINARY,
                       std::vector<std::pair<std::string, std::string>> env = {}) {
    RunSpec spec;
    spec.binary = binary;
    spec.args = args;
    spec.env = {{"TERM", "xterm"}};
    spec.env.insert(spec.env.end(), env.begin(), env.end());
    spec.cwd = cwd;
    return run(spec);
}

// One line on stderr, starting "zeltir: ".
void expect_one_line_message(const RunResult& r, const std::string& part) {
    EXPECT_EQ(r.err.rfind("zeltir: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

std::vector<uint8_t> sample_cmos(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
    bytes[0x0A] = 0x26, bytes[0x0B] = 0x02, bytes[0x0D] = 0x80;
    return bytes;
}

}  // namespace

TEST(Launcher, VersionPrintsTheProgramAndBuild) {
    TempDir d;
    RunResult r = run_detached({"--version"}, d.path);
    EXPECT_EQ(r.exit_code, 0);
    const std::string text = host::version_text();
    EXPECT_EQ(text.rfind("ZELTIR 1.1\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(Launcher, HelpPrintsTheUsageWithoutATerminal) {
    TempDir d;
    const std::string command =
        "cd '" + d.path.string() + "' && env -u TERM " ZELTIR_BINARY " --help </dev/null 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
    EXPECT_EQ(out, host::usage_text());
    for (const char* word : {"--cmos", "--read-only", "--display", "--rows", "--drive", "--printer-command",
                             "--no-printer", "--fpu", "--time", "--version", "cmos.bin", "zeltir /?"})
        EXPECT_NE(out.find(word), std::string::npos) << word;
    EXPECT_TRUE(fs::is_empty(d.path)) << "nothing written";

    // An answer that cannot be written is no answer.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const std::string full = std::string(ZELTIR_BINARY " ") + option + " >/dev/full 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(("sh -c '" + full + "'").c_str())), 2);
    }
}

TEST(Launcher, RefusesBadInputBeforeTouchingTerminalOrBattery) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    struct Case {
        std::vector<std::string> args;
        std::string message_part;
        // clang-format off
    } cases[] = {
        {{"--displya", "vga"}, "unknown option --displya"},
        {{"--rows", "50", "--display", "ega"}, "--rows 50 needs a VGA display"},
        {{"--drive", "C=" + (d / "nowhere").string()}, "directory does not exist"},
        {{"--time", "1994-13-01T00:00:00"}, "bad value for --time"},
        {{"--time", "2024-01-01T-1:-1:-1"}, "bad value for --time"},
        // The harness's connection and a restart's state are no options.
        {{"--harness", "99"}, "unknown option --harness"},
        {{"--resume", "0,-9223372036854775808,0"}, "unknown option --resume"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--cmos", battery.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_on_terminal(args, d.path);
        EXPECT_EQ(r.exit_code, 2) << c.message_part;
        expect_one_line_message(r, c.message_part);
        EXPECT_EQ(r.terminal, "") << "the terminal was touched: " << c.message_part;
        EXPECT_FALSE(fs::exists(battery)) << "a battery file was written: " << c.message_part;
    }
}

// What an option needs is said at start, not when the program first uses it.
TEST(Launcher, AnOptionWithoutWhatItNeedsIsRefusedAtStart) {
    TempDir d;
    write_bytes(d / "file", sample_cmos(64));
    struct Case {
        std::vector<std::string> args;
        std::string message;
        // clang-format off
    } cases[] = {
        {{"--write-cmos"}, "--write-cmos needs --cmos /dev/nvram"},
        {{"--printer", (d / "nowhere" / "p.txt").string()},
         "the printer file \"" + (d / "nowhere" / "p.txt").string() + "\" cannot be opened: the directory \"" +
             (d / "nowhere").string() + "\" does not exist"},
        {{"--printer", (d / "file" / "p.txt").string()}, "\"" + (d / "file").string() + "\" is not a directory"},
        {{"--no-printer", "--printer", "nowhere/p.txt"}, "the directory \"nowhere\" does not exist"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RunResult r = run_on_terminal(c.args, d.path);
        EXPECT_EQ(r.exit_code, 2);
        expect_one_line_message(r, c.message);
        EXPECT_EQ(r.terminal, "");
    }
    EXPECT_FALSE(fs::exists(d / "nowhere"));
    // Of the printer options the last one counts: one that is not used is not looked at.
    RunResult r = run_detached({"--cmos", (d / "cmos.bin").string(), "--printer", "nowhere/p.txt",
                                "--no-printer", "--", "exit", "0"},
                               d.path, LAUNCHER_PROBE, {{"ZELTIR_HARNESS_FD", "0"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(Launcher, RefusesHandOverValuesItCannotUse) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"ZELTIR_HARNESS_FD", "99"},  // no open descriptor: once a silent exit 0
        {"ZELTIR_HARNESS_FD", "-1"},
    };
    // clang-format on
    for (const auto& [name, value] : cases) {
        RunSpec spec;
        spec.args = {"--cmos", battery.string()};
        spec.env = {{"TERM", "xterm"}, {name, value}};
        spec.pty = true;
        spec.cwd = d.path;
        RunResult r = run(spec);
        EXPECT_EQ(r.exit_code, 2) << name << "=" << value;
        expect_one_line_message(r, "bad value for " + name);
        EXPECT_EQ(r.terminal, "");
    }
    EXPECT_FALSE(fs::exists(battery));
}

TEST(Launcher, AReadOnlyBatteryFileIsNeverWrittenAndTheExitSaysSo) {
    TempDir d;
    const fs::path battery = d / "image.nvr";
    const std::vector<uint8_t> cmos = sample_cmos(128);
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        write_bytes(battery, cmos);
        fs::permissions(battery, asked ? fs::perms(0644) : fs::perms(0444));
        std::vector<std::string> args = {"--cmos", battery.string()};
        if (asked) args.push_back("--read-only");
        args.insert(args.end(), {"--", "write", "0"});
        RunResult r = run_detached(args, d.path, LAUNCHER_PROBE, {{"ZELTIR_HARNESS_FD", "0"}});
        EXPECT_EQ(r.exit_code, 0);
        expect_one_line_message(r, "the CMOS changes of this run were not saved");
        EXPECT_NE(r.err.find(asked ? "--read-only" : "no write permission"), std::string::npos) << r.err;
        std::string bytes = read_all(battery);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), cmos);
        EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
    }
    // Nothing changed, nothing to say.
    RunResult quiet = run_detached({"--cmos", battery.string(), "--read-only", "--", "exit", "0"}, d.path,
                                   LAUNCHER_PROBE, {{"ZELTIR_HARNESS_FD", "0"}});
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST(Launcher, AReadOnlyChipKeepsItsChangesAcrossAReset) {
    std::vector<uint8_t> cmos = sample_cmos(128);
    cmos[0x40] = 0;
    scenario::ScenarioOptions options;
    options.program_args = {"reset"};
    options.machine_args = {"--read-only"};
    options.battery = cmos;
    options.binary = LAUNCHER_PROBE;
    scenario::Scenario s(options);
    s.key("Enter");
    EXPECT_EQ(s.now().cmos.at(0x40), 2);  // counted on in the chip, not read again from the file
    s.key("Enter");
    ASSERT_TRUE(s.exited());
    EXPECT_EQ(s.exit_code(), 42);
    EXPECT_EQ(s.battery(), cmos);

    // The day-of-week counter too, which the clock's offset alone would give afresh.
    for (bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "read-only" : "writable");
        scenario::ScenarioOptions weekday = options;
        weekday.program_args = {"weekday"};
        weekday.machine_args =
            read_only ? std::vector<std::string>{"--read-only"} : std::vector<std::string>{};
        scenario::Scenario w(weekday);
        ASSERT_TRUE(w.exited());
        EXPECT_EQ(w.exit_code(), 3);
    }
}

// A dump of /dev/nvram (0Eh-7Fh) runs on a chip of 128 bytes whose clock and status registers
// are a fresh chip's at the PC's time, and goes back into its file in its own 114 bytes, across
// a reset too.
TEST(Launcher, ADumpOfDevNvramRunsOnAFullChipAndKeepsItsOwnLayout) {
    std::vector<uint8_t> dump(114);
    for (size_t i = 0; i < dump.size(); ++i) dump[i] = uint8_t(i * 5 + 1);
    dump[0x40 - 0x0E] = 0;  // the probe's count of its starts
    scenario::ScenarioOptions options;
    options.program_args = {"reset"};
    options.battery = dump;
    options.binary = LAUNCHER_PROBE;
    scenario::Scenario s(options);
    ASSERT_FALSE(s.exited()) << "refused";
    const std::vector<uint8_t> chip = s.now().cmos;
    ASSERT_EQ(chip.size(), 128u);
    // 1994-03-17, a Thursday, 12:00:00 in BCD and 24 hours; A 26h, B 02h, C 00h, D 80h.
    const std::vector<uint8_t> registers = {0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x05,
                                            0x17, 0x03, 0x94, 0x26, 0x02, 0x00, 0x80};
    EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x0E), registers);
    // From 0Fh on, the dump's bytes at their addresses (0Eh is POST's verdict of the checksum).
    std::vector<uint8_t> expected(dump.begin() + 1, dump.end());
    expected[0x40 - 0x0F] = 1;
    EXPECT_EQ(std::vector<uint8_t>(chip.begin() + 0x0F, chip.end()), expected);
    EXPECT_EQ(s.battery().size(), 114u);
    EXPECT_EQ(s.battery()[0x40 - 0x0E], 1);

    s.key("Enter");
    s.key("Enter");
    ASSERT_TRUE(s.exited());
    EXPECT_EQ(s.exit_code(), 42);
    const std::vector<uint8_t> file = s.battery();
    ASSERT_EQ(file.size(), 114u);
    EXPECT_EQ(file[0x40 - 0x0E], 3);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1, file.begin() + 0x40 - 0x0E),
              std::vector<uint8_t>(dump.begin() + 1, dump.begin() + 0x40 - 0x0E));
}

// A reset hands the battery file's locks to the restarted process: the lock file is the same
// one before and after, and nobody else can take its lock or the battery file's own at any
// moment in between. The watch looks at every close() of the run, the only moments a lock can
// be let go; the first it finds either free is after the third start, at the end.
TEST(Launcher, TheBatteryFilesLockIsHeldAcrossAReset) {
    TempDir d;
    std::vector<uint8_t> cmos = sample_cmos(128);
    cmos[0x40] = 0;
    scenario::ScenarioOptions options;
    options.program_args = {"reset"};
    options.battery = cmos;
    options.binary = LAUNCHER_PROBE;
    // A sanitizer's runtime would have to come first among the preloaded libraries.
    options.env = {{"LD_PRELOAD", LOCK_WATCH_LIBRARY},
                   {"LOCK_WATCH_LOG", (d / "watch.log").string()},
                   {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    scenario::Scenario s(options);
    const fs::path battery = s.battery_path();
    const fs::path lock = battery.parent_path() / ("." + battery.filename().string() + ".lock");
    auto held_by_someone = [&] {
        const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(fd);
        return held;
    };
    struct stat before {};
    ASSERT_EQ(stat(lock.c_str(), &before), 0);
    EXPECT_TRUE(held_by_someone());
    s.key("Enter");  // the first reset; the second start waits for a key
    ASSERT_FALSE(s.exited());
    struct stat after {};
    ASSERT_EQ(stat(lock.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the lock file was made again";
    EXPECT_TRUE(held_by_someone());
    s.key("Enter");
    ASSERT_TRUE(s.exited());
    EXPECT_EQ(s.exit_code(), 42);
    EXPECT_FALSE(fs::exists(lock)) << "removed at the end";
    EXPECT_EQ(read_all(d / "watch.log").rfind("after start 3: ", 0), 0u) << read_all(d / "watch.log");
}

TEST(Launcher, AFailingProgramLeavesItsScreenOnStandardError) {
    TempDir d;
    RunSpec spec;
    spec.args = {"--cmos", (d / "cmos.bin").string(), "--display", "mda"};
    spec.env = {{"TERM", "xterm"}, {"ADAPTER", "4"}};  // a colour adapter on a mono display
    spec.pty = true;
    spec.cwd = d.path;
    RunResult r = run(spec);
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find("zeltir: "), std::string::npos) << r.err;  // the program's words
    EXPECT_EQ(r.err.find("\n\n"), std::string::npos) << "blank lines: " << r.err;
    EXPECT_EQ(r.err.find(" \n"), std::string::npos) << "trailing blanks: " << r.err;
    EXPECT_EQ(r.err.find("▒▒▒▒"), std::string::npos) << "the backdrop: " << r.err;
}

TEST(Launcher, RefusesWithoutAUsableTerminal) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    RunResult no_tty = run_detached({"--cmos", battery.string()}, d.path);
    EXPECT_EQ(no_tty.exit_code, 2);
    expect_one_line_message(no_tty, "no terminal");
    for (std::string term : {"dumb", "", "no-such-terminal-type"}) {
        RunResult r = run_on_terminal({"--cmos", battery.string()}, d.path, term);
        EXPECT_EQ(r.exit_code, 2) << term;
        expect_one_line_message(r, "terminal");
        EXPECT_EQ(r.terminal, "");
    }
    EXPECT_FALSE(fs::exists(battery));
}

TEST(Launcher, RefusesABatteryFileItCannotUseAndLeavesItUntouched) {
    TempDir d;
    // A file of another size.
    const fs::path odd = d / "odd.bin";
    write_bytes(odd, std::vector<uint8_t>(100, 0x5A));
    auto odd_time = fs::last_write_time(odd);
    RunResult r = run_on_terminal({"--cmos", odd.string()}, d.path);
    EXPECT_EQ(r.exit_code, 2);
    expect_one_line_message(r, "odd.bin");
    EXPECT_EQ(r.terminal, "");
    EXPECT_EQ(read_all(odd), std::string(100, '\x5A'));
    EXPECT_EQ(fs::last_write_time(odd), odd_time);

    // One that another PC holds: its lock file beside it is locked.
    const fs::path held = d / "held.bin";
    write_bytes(held, sample_cmos(64));
    int fd = open((d / ".held.bin.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    RunResult locked = run_on_terminal({"--cmos", held.string()}, d.path);
    close(fd);
    EXPECT_EQ(locked.exit_code, 2);
    expect_one_line_message(locked, "held.bin");
    EXPECT_EQ(locked.terminal, "");
    std::string bytes = read_all(held);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), sample_cmos(64));

    // One that cannot be read (a directory in its place).
    fs::create_directory(d / "dir.bin");
    RunResult unreadable = run_on_terminal({"--cmos", (d / "dir.bin").string()}, d.path);
    EXPECT_EQ(unreadable.exit_code, 2);
    expect_one_line_message(unreadable, "dir.bin");

    // One in a directory that does not exist: that is what the user needs to hear.
    RunResult nowhere = run_on_terminal({"--cmos", (d / "nodir" / "x.bin").string()}, d.path);
    EXPECT_EQ(nowhere.exit_code, 2);
    expect_one_line_message(nowhere, "the directory \"" + (d / "nodir").string() + "\" does not exist");
    EXPECT_FALSE(fs::exists(d / "nodir"));
}

TEST(Launcher, ExitCodesFollowTheProgram) {
    TempDir d;
    const std::string battery = (d / "cmos.bin").string();
    struct Case {
        std::vector<std::string> program;
        int code;
    } cases[] = {{{"exit", "0"}, 0}, {{"exit", "7"}, 7}, {{"return", "3"}, 3}, {{"throw"}, 70}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--cmos", battery, "--"};
        args.insert(args.end(), c.program.begin(), c.program.end());
        RunResult r = run_detached(args, d.path, LAUNCHER_PROBE, {{"ZELTIR_HARNESS_FD", "0"}});
        EXPECT_EQ(r.exit_code, c.code) << c.program[0] << "\n" << r.err;
        if (c.code == 70) {
            expect_one_line_message(r, "internal error: probe failure");
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

// A wait that polls the ticks runs on in a copy of the process, ahead of the host; an ending the
// copy meets there (here an exception the launcher does not know) is the host's to meet at that
// tick: the copy reports nothing, writes nothing and gives back no terminal of its own.
TEST(Launcher, AnEndingMetAheadOfTheHostIsReportedOnce) {
    TempDir d;
    const std::string battery = (d / "cmos.bin").string();
    RunResult r = run_on_terminal({"--cmos", battery, "--", "throw-after", "20"}, d.path, "xterm", LAUNCHER_PROBE);
    EXPECT_EQ(r.exit_code, 70) << r.err;
    expect_one_line_message(r, "internal error: probe failure");
    size_t given_back = 0;
    for (size_t at = r.terminal.find("\x1b[?1049l"); at != std::string::npos;
         at = r.terminal.find("\x1b[?1049l", at + 1))
        ++given_back;
    EXPECT_EQ(given_back, 1u);
}

TEST(Launcher, ProgramGetsItsNameAndArgumentsAsGiven) {
    TempDir d;
    const std::string battery = (d / "cmos.bin").string();
    RunResult r = run_detached({"--cmos", battery, "--fpu", "none", "args", "--help", "/?", "--fpu"}, d.path,
                               LAUNCHER_PROBE, {{"ZELTIR_HARNESS_FD", "0"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_all(d / "ARGS.TXT"), "ZELTIR\nargs\n--help\n/?\n--fpu\n");
}

TEST(Launcher, ResetRestartsTheMachineKeepingCmosAndClock) {
    std::vector<uint8_t> cmos = sample_cmos(128);
    cmos[0x40] = 0;
    scenario::ScenarioOptions options;
    options.program_args = {"reset"};
    options.battery = cmos;
    options.binary = LAUNCHER_PROBE;
    scenario::Scenario s(options);
    ASSERT_FALSE(s.exited());
    EXPECT_EQ(s.resets(), 0);
    EXPECT_EQ(s.now().cmos.at(0x40), 1);
    s.advance_ms(5000);
    const int64_t before = s.now().time_ns;
    EXPECT_EQ(before, (763905600 + 5) * int64_t(1'000'000'000));

    s.key("Enter");  // the probe resets; a fresh process starts from POST
    EXPECT_EQ(s.resets(), 1);
    ASSERT_FALSE(s.exited());
    EXPECT_EQ(s.now().cmos.size(), 128u);
    EXPECT_EQ(s.now().cmos.at(0x40), 2);
    EXPECT_GE(s.now().time_ns, before);
    EXPECT_LT(s.now().time_ns, before + int64_t(2'000'000'000));

    s.key("Enter");
    ASSERT_TRUE(s.exited());
    EXPECT_EQ(s.exit_code(), 42);
    EXPECT_EQ(s.resets(), 2);
    std::vector<uint8_t> after = s.battery();
    ASSERT_EQ(after.size(), 128u);
    EXPECT_EQ(after[0x40], 3);
    for (size_t i = 0x10; i < 128; ++i) {
        if (i == 0x40) continue;
        EXPECT_EQ(after[i], cmos[i]) << "CMOS byte " << i;
    }
}

TEST(Launcher, ResetKeepsTheTimeTheProgramGaveTheClockChip) {
    std::vector<uint8_t> cmos = sample_cmos(128);
    cmos[0x40] = 0;
    scenario::ScenarioOptions options;
    options.program_args = {"clock"};
    options.battery = cmos;
    options.binary = LAUNCHER_PROBE;
    scenario::Scenario s(options);  // 12:00 on the PC, 17:00 on the chip
    s.advance_ms(60'000);
    s.key("Enter");
    ASSERT_TRUE(s.exited());
    EXPECT_EQ(s.resets(), 1);
    EXPECT_EQ(s.exit_code(), 17);
}

TEST(Launcher, EverySignalThatEndsTheRunRestoresTheTerminalAndKeepsTheBattery) {
    for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM,
                      SIGXCPU, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(signo));
        TempDir d;
        const fs::path battery = d / "cmos.bin";
        std::vector<uint8_t> cmos = sample_cmos(128);
        cmos[0x40] = 0;
        write_bytes(battery, cmos);
        RunResult r = run_on_terminal({"--cmos", battery.string(), "--", "reset"}, d.path, "xterm",
                                      LAUNCHER_PROBE, signo);
        EXPECT_EQ(r.exit_code, 128 + signo) << r.err;
        EXPECT_EQ(r.err, "");
        std::string bytes = read_all(battery);
        ASSERT_EQ(bytes.size(), 128u);
        EXPECT_EQ(uint8_t(bytes[0x40]), 1);  // the probe's write reached the file
        // The terminal that was switched to its alternate screen is switched back.
        size_t entered = r.terminal.find("\x1b[?1049h");
        ASSERT_NE(entered, std::string::npos);
        EXPECT_NE(r.terminal.find("\x1b[?1049l", entered), std::string::npos);
    }
}

// The probe in "reset-until-q" (or as `more` says) on battery, on a fresh 80x25 pty
// (TERM=xterm), run in d: its pid
// (-1 when it could not start), with the pty's master and what it wrote until it took the screen.
pid_t start_probe_on_pty(const TempDir& d, const fs::path& battery, int& master, std::string& out,
                         const std::vector<std::string>& more = {"--", "reset-until-q"}) {
    std::vector<std::string> args = {LAUNCHER_PROBE, "--cmos", battery.string()};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    winsize ws{25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        if (chdir(d.path.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0)
        while (out.find("\x1b[?1049h") == std::string::npos && drain(master, out, 5000)) {}
    return pid;
}

// A reset builds the PC again in the same process. Keys and Ctrl-C typed meanwhile are keys
// for the restarted PC: nothing echoes, no signal ends the run, the alternate screen is entered once.
TEST(Launcher, KeysAndCtrlCDuringARestartAreKeysForTheRestartedPc) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    std::vector<uint8_t> cmos = sample_cmos(128);
    cmos[0x40] = 0;
    write_bytes(battery, cmos);
    int master = -1;
    std::string out;
    const pid_t pid = start_probe_on_pty(d, battery, master, out);
    ASSERT_GE(pid, 0);
    // The first start waits for a key; the restarts come while a flood of Ctrl-C and keys is
    // typed, as a paste would. The battery file holds 2 once the second restart is under way;
    // some floods later 'q's end the third start (one in a full keyboard buffer is dropped),
    // and from then on a Ctrl-C would be the shell's: none is typed.
    const std::string flood = "x" + std::string(64, '\x03') + "y";
    int status = 0, floods_after_restarts = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        if (floods_after_restarts <= 20) {
            const std::string written = read_all(battery);
            if (written.size() > 0x40 && uint8_t(written[0x40]) >= 2) ++floods_after_restarts;
        }
        const std::string keys = floods_after_restarts > 20 ? std::string("q") : flood;
        [[maybe_unused]] ssize_t n = write(master, keys.data(), keys.size());
        drain(master, out, 1);
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the process did not end within 20 s";
            break;
        }
    }
    while (drain(master, out, 50)) {}
    close(master);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 42);  // the third start
    EXPECT_EQ(out.find("^C"), std::string::npos);
    EXPECT_EQ(out.find('x'), std::string::npos) << "a key echoed";
    size_t entered = 0;
    for (size_t at = out.find("\x1b[?1049h"); at != std::string::npos; at = out.find("\x1b[?1049h", at + 1))
        ++entered;
    EXPECT_EQ(entered, 1u);
    EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos);
    std::string bytes = read_all(battery);
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(uint8_t(bytes[0x40]), 3);
}

// kill -TSTP: ZELTIR gives the terminal back before it stops, and takes it again when it goes
// on. (Under forkpty the process is alone in its session, an orphaned process group, where the
// kernel drops the stop itself: it then goes on at once, through the same taking back.)
TEST(Launcher, AStopGivesTheTerminalBackAndGoingOnTakesItAgain) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    std::vector<uint8_t> cmos = sample_cmos(128);
    cmos[0x40] = 2;  // the probe's third start: it waits for 'q'
    write_bytes(battery, cmos);
    int master = -1;
    std::string out;
    const pid_t pid = start_probe_on_pty(d, battery, master, out);
    ASSERT_GE(pid, 0);
    out.clear();
    kill(pid, SIGTSTP);
    while (out.find("\x1b[?1049l") == std::string::npos && drain(master, out, 5000)) {}
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << "the PC screen is left for the stop";
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED | WNOHANG) == pid) {
        EXPECT_TRUE(WIFSTOPPED(status));
        struct termios while_stopped {};
        ASSERT_EQ(tcgetattr(master, &while_stopped), 0);
        EXPECT_TRUE(while_stopped.c_lflag & ICANON) << "the terminal is cooked again for the shell";
        kill(pid, SIGCONT);
    }
    const size_t left = out.find("\x1b[?1049l");
    while (out.find("\x1b[?1049h", left) == std::string::npos && drain(master, out, 5000)) {}
    EXPECT_NE(out.find("\x1b[?1049h", left), std::string::npos) << "the PC screen is back";
    // A 'q' now and then (one typed into a full keyboard buffer is lost), until the run ends;
    // a sanitizer build takes its time over the exit.
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (auto next_q = std::chrono::steady_clock::now();
         !ended && std::chrono::steady_clock::now() < deadline;) {
        if (std::chrono::steady_clock::now() >= next_q) {
            [[maybe_unused]] ssize_t n = write(master, "q", 1);
            next_q += std::chrono::milliseconds(50);
        }
        drain(master, out, 10);
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the run did not end on 'q'";
    }
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

TEST(Launcher, ABatteryFileThatCannotBeWrittenIsToldAfterTheTerminalIsBack) {
    for (std::string ending : {"exit", "reset"}) {
        SCOPED_TRACE(ending);
        TempDir d;
        const fs::path dir = d / "nvram";
        fs::create_directory(dir);
        std::vector<uint8_t> cmos = sample_cmos(64);
        write_bytes(dir / "cmos.bin", cmos);
        RunSpec spec;
        spec.binary = LAUNCHER_PROBE;
        spec.args = {"--cmos", (dir / "cmos.bin").string(), "--", "unsaved", dir.string(), ending};
        spec.env = {{"TERM", "xterm"}};
        spec.pty = true;
        spec.cwd = d.path;
        spec.stderr_on_terminal = true;
        RunResult r = run(spec);
        EXPECT_EQ(r.exit_code, 74) << r.terminal;
        // The line comes after the alternate screen is left, where the user can read it, and a
        // reset does not start a PC from the old file.
        const size_t left = r.terminal.rfind("\x1b[?1049l");
        const size_t message =
            r.terminal.find("zeltir: the battery file \"" + (dir / "cmos.bin").string() + "\" was removed");
        ASSERT_NE(message, std::string::npos) << r.terminal;
        ASSERT_NE(left, std::string::npos) << r.terminal;
        EXPECT_LT(left, message);
        EXPECT_NE(r.terminal.find((dir / "cmos.bin").string(), message), std::string::npos);
        EXPECT_EQ(r.terminal.find("\x1b[?1049h", message), std::string::npos) << "restarted";
        std::string bytes = read_all(d / "nvram.moved" / "cmos.bin");
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), cmos);
    }
}

namespace {

// Waits up to `seconds` for the process to end: its wait status, or -1 (then it is killed).
int wait_at_most(pid_t pid, int seconds, int master = -1, std::string* out = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // What it wrote last may still wait in the terminal when it has ended.
            if (master >= 0 && out)
                while (drain(master, *out, 0)) {}
            return status;
        }
        if (master >= 0 && out) drain(master, *out, 10);
        else usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool process_exists(const fs::path& pid_file) {
    const std::string text = read_all(pid_file);
    return !text.empty() && kill(pid_t(std::atoi(text.c_str())), 0) == 0;
}

}  // namespace

// A printer command that never reads nor ends holds the job, not the PC: SIGTERM ends the run
// at once, the battery file saved, its lock given up, the command gone with the run.
TEST(Launcher, SigtermEndsARunWhosePrinterCommandHangs) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    write_bytes(battery, sample_cmos(128));
    const fs::path spooler = d / "spooler";
    std::ofstream(spooler) << "#!/bin/sh\necho $$ > " << (d / "spooler.pid").string()
                           << "\nexec sleep 1000\n";
    fs::permissions(spooler, fs::perms::owner_all);
    int master = -1;
    std::string out;
    const pid_t pid =
        start_probe_on_pty(d, battery, master, out, {"--printer-command", spooler.string(), "--", "print"});
    ASSERT_GE(pid, 0);
    for (int i = 0; i < 500 && !process_exists(d / "spooler.pid"); ++i) drain(master, out, 10);
    ASSERT_TRUE(process_exists(d / "spooler.pid"));
    kill(pid, SIGTERM);
    const int status = wait_at_most(pid, 10, master, &out);
    close(master);
    ASSERT_NE(status, -1) << "still running 10 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(uint8_t(read_all(battery)[0x40]), 0x5A) << "the battery file is saved";
    EXPECT_FALSE(fs::exists(d / ".cmos.bin.lock"));
    EXPECT_FALSE(process_exists(d / "spooler.pid")) << "the printer command outlived the run";
    EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos) << "the terminal is given back";
}

// A FIFO that nobody reads is a printer that is not ready: the job is refused at once, with
// no wait in open().
TEST(Launcher, AFifoPrinterWithoutAReaderIsNotReady) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    write_bytes(battery, sample_cmos(128));
    ASSERT_EQ(mkfifo((d / "printer").c_str(), 0600), 0);
    int master = -1;
    std::string out;
    const pid_t pid =
        start_probe_on_pty(d, battery, master, out, {"--printer", (d / "printer").string(), "--", "print"});
    ASSERT_GE(pid, 0);
    const int status = wait_at_most(pid, 10, master, &out);
    close(master);
    ASSERT_NE(status, -1) << "held by the FIFO";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_FALSE(fs::exists(d / ".cmos.bin.lock"));
}

// A terminal that stops reading (a stalled link) does not hold a terminating signal: the run
// ends, the battery file saved, while the terminal still reads nothing.
TEST(Launcher, ASignalEndsTheRunWhileTheTerminalReadsNothing) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    write_bytes(battery, sample_cmos(128));
    int master = -1;
    std::string out;
    const pid_t pid = start_probe_on_pty(d, battery, master, out, {"--", "repaint"});
    ASSERT_GE(pid, 0);
    // No more reading: the screen's updates fill the terminal's buffers until a write waits.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(pid, SIGTERM);
    const int status = wait_at_most(pid, 5);
    close(master);
    ASSERT_NE(status, -1) << "still running 5 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(uint8_t(read_all(battery)[0x40]), 0x5A) << "the battery file is saved";
}

// An answer that cannot be written (a reader that has gone) is no answer: exit 2, not SIGPIPE.
TEST(Launcher, HelpIntoAClosedPipeExitsTwo) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        signal(SIGPIPE, SIG_DFL);
        execl(ZELTIR_BINARY, ZELTIR_BINARY, "--help", nullptr);
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// A name with control characters in it reaches standard error quoted, on one line: nothing of
// it sets the window title, colours or rings.
TEST(Launcher, AHostileBatteryFileNameIsPrintedQuoted) {
    TempDir d;
    const std::string name = "e\x1b]0;PWN\a\x1b[31mred\nx.bin";
    write_bytes(d / name, std::vector<uint8_t>(100, 0));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--cmos", (d / name).string()}, {"--drive", "C=" + (d / name).string()}}) {
        SCOPED_TRACE(args[0]);
        RunResult r = run_on_terminal(args, d.path);
        EXPECT_EQ(r.exit_code, 2);
        expect_one_line_message(r, "$'" + d.path.string() + "/e\\e]0;PWN\\a\\e[31mred\\nx.bin'");
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\a'), std::string::npos) << r.err;
    }
}

// A file system that gives no locks: the refusal says so, and what still works (the launcher
// opens the file with --read-only; zeltir-cmos reads it).
TEST(Launcher, AFileSystemWithoutLocksIsRefusedWithTheWayRound) {
    TempDir d;
    const fs::path battery = d / "cmos.bin";
    write_bytes(battery, sample_cmos(64));
    // A sanitizer's runtime would have to come first among the preloaded libraries.
    const std::vector<std::pair<std::string, std::string>> no_locks = {
        {"LD_PRELOAD", NO_LOCKS_LIBRARY}, {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    RunSpec spec;
    spec.args = {"--cmos", battery.string()};
    spec.env = {{"TERM", "xterm"}};
    spec.env.insert(spec.env.end(), no_locks.begin(), no_locks.end());
    spec.pty = true;
    spec.cwd = d.path;
    RunResult r = run(spec);
    EXPECT_EQ(r.exit_code, 2);
    expect_one_line_message(r, "No locks available (--read-only opens it without saving)");

    spec.binary = ZELTIR_CMOS_BINARY;
    spec.args = {"set", battery.string(), "fpu=no"};
    spec.pty = false;
    r = run(spec);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("No locks available"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("--read-only"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("folder must be writable"), std::string::npos) << r.err;
    std::string bytes = read_all(battery);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), sample_cmos(64));
}

// Every message of the launcher that names something from outside (an argument, an option's
// value, a file's name, an environment variable's value), each reached with a control byte in
// that input: nothing of it may reach the terminal raw.
TEST(Launcher, NoMessageLetsAControlByteOfItsInputReachTheTerminal) {
    TempDir d;
    write_bytes(d / "small\x9b.bin", std::vector<uint8_t>(100, 0));
    write_bytes(d / "file\x1b", sample_cmos(64));
    write_bytes(d / "read\x1b-only.bin", sample_cmos(64));
    fs::permissions(d / "read\x1b-only.bin", fs::perms(0444));
    write_bytes(d / "lock\x1b.bin", sample_cmos(64));
    fs::create_directory(d / ".lock\x1b.bin.lock");
    fs::create_directory(d / "moved\x1b");
    write_bytes(d / "moved\x1b" / "cmos.bin", sample_cmos(64));
    write_bytes(d / "held\a.bin", sample_cmos(64));
    store::BatteryFile holder(d / "held\a.bin", 0);
    const std::string battery = (d / "cmos.bin").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;                                     // a part of it, to know it was reached
        std::vector<std::pair<std::string, std::string>> env{};  // besides TERM=xterm
        std::string binary = ZELTIR_BINARY;
    };
    // Past the terminal's check without one: the PC's refusals come before the harness is used.
    const std::pair<std::string, std::string> no_terminal = {"ZELTIR_HARNESS_FD", "0"};
    // clang-format off
    const Case cases[] = {
        {{"--displya\x1b"}, "unknown option"},
        {{"--display", "v\x1bga"}, "bad value for --display"},
        {{"--rows", "2\x7f" "5"}, "bad value for --rows"},
        {{"--drive", "C\a" "x"}, "bad value for --drive"},
        {{"--drive", "C=" + (d / "nowhere\x1b").string()}, "directory does not exist"},
        {{"--drive", "C=" + (d / "file\x1b").string()}, "not a directory"},
        {{"--printer", (d / "nowhere\x1b" / "p.txt").string()}, "does not exist"},
        {{"--printer", (d / "file\x1b" / "p.txt").string()}, "is not a directory"},
        {{"--time", "1994\x1b[2J"}, "bad value for --time"},
        {{"--cmos", battery}, "not an open descriptor", {{"ZELTIR_HARNESS_FD", "\x1b[2J"}}},
        {{"--cmos", (d / "w\x1b.bin").string(), "--write-cmos"}, "is a file", {no_terminal}},
        {{"--cmos", (d / "small\x9b.bin").string()}, "has 100 bytes", {no_terminal}},
        {{"--cmos", (d / "held\a.bin").string()}, "in use by another ZELTIR", {no_terminal}},
        {{"--cmos", (d / "nowhere\x1b" / "x.bin").string()}, "does not exist", {no_terminal}},
        {{"--cmos", (d / "lock\x1b.bin").string()}, ".lock", {no_terminal}},
        {{"--cmos", "/dev/nvram\x1b[2J"}, "there is no such device", {no_terminal}},
        {{"--cmos", (d / "read\x1b-only.bin").string(), "--", "write", "0"}, "were not saved", {no_terminal},
         LAUNCHER_PROBE},
        {{"--cmos", (d / "moved\x1b" / "cmos.bin").string(), "--", "unsaved", (d / "moved\x1b").string(), "exit"},
         "was removed", {no_terminal}, LAUNCHER_PROBE},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string shown;
        // Appended: GCC 12 at -O3 warns (-Wrestrict) on " " + std::string.
        for (const std::string& arg : c.args) shown.append(" ").append(store::printable_name(arg));
        SCOPED_TRACE(shown);
        RunSpec spec;
        spec.binary = c.binary;
        spec.args = c.args;
        spec.env = {{"TERM", "xterm"}};
        spec.env.insert(spec.env.end(), c.env.begin(), c.env.end());
        spec.cwd = d.path;
        spec.stdout_with_stderr = true;
        const RunResult r = run(spec);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(safe_on_a_terminal(r.err));
    }

    // The terminal's type, on a terminal.
    RunResult r = run_on_terminal({"--cmos", battery}, d.path, "xterm\x1b[31m");
    EXPECT_NE(r.err.find("no terminfo entry"), std::string::npos) << r.err;
    EXPECT_TRUE(safe_on_a_terminal(r.err));
    EXPECT_TRUE(safe_on_a_terminal(r.terminal));
}
