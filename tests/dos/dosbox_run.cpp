#include "dos/dosbox_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "support/harness.h"

extern char** environ;

namespace dos_test {

namespace fs = std::filesystem;

namespace {

constexpr size_t RECORD_BYTES = 4096;
constexpr size_t SCREEN_AT = 96;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<Snapshot> read_snapshots(const fs::path& path) {
    const std::string bytes = slurp(path);
    std::vector<Snapshot> out;
    for (size_t at = 0; at + RECORD_BYTES <= bytes.size(); at += RECORD_BYTES) {
        const auto* r = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        if (std::memcmp(r, "SNAP", 4) != 0) throw std::runtime_error("SNAPS.BIN: a record without its mark");
        Snapshot s;
        s.step = r[4] | r[5] << 8;
        s.mode = r[6];
        s.cols = r[7];
        s.rows = r[8] + 1;
        s.cursor_row = r[9];
        s.cursor_col = r[10];
        s.cursor_end = r[11];
        s.cursor_start = r[12];
        s.ticks = uint32_t(r[13] | r[14] << 8 | r[15] << 16 | uint32_t(r[16]) << 24);
        std::memcpy(s.cmos.data(), r + 17, 64);
        for (size_t i = 0; i < 2000; ++i)
            s.cells.push_back(uint16_t(r[SCREEN_AT + 2 * i] | r[SCREEN_AT + 2 * i + 1] << 8));
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

std::string dosbox_binary() {
    for (const char* dir : {"/usr/bin", "/usr/games", "/usr/local/bin"}) {
        const fs::path p = fs::path(dir) / "dosbox";
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

DosboxResult run_in_dosbox(const std::string& name, const DosboxOptions& options, int limit_seconds) {
    const fs::path dir =
        fs::temp_directory_path() / ("zeltir-dosbox-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    const fs::path c = dir / "c";
    fs::create_directories(c);
    fs::copy_file(ZELTIR_COM, c / "ZELTIR.COM");
    fs::copy_file(ZKEYS_COM, c / "ZKEYS.COM");
    {
        std::ofstream keys(c / "KEYS.BIN", std::ios::binary);
        for (const std::string& key : options.keys) {
            const uint16_t word = scenario::key_word_for(key);
            keys.put(char(word & 0xFF)).put(char(word >> 8));
        }
    }
    // Everything DOSBox reads is here: the machine (a 386 with VGA), no sound, and the
    // commands. A configuration of its own, and a home of its own for what it writes.
    const fs::path conf = dir / "zeltir-test.conf";
    {
        std::ofstream out(conf);
        out << "[sdl]\nfullscreen=false\noutput=surface\nwaitonerror=false\n"
            << "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
            << "[cpu]\ncore=normal\ncputype=386\ncycles=max\n"
            << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[midi]\nmpu401=none\nmididevice=none\n"
            << "[dos]\nxms=false\nems=false\numb=false\n"
            << "[autoexec]\nmount c \"" << c.string() << "\"\nc:\nZKEYS KEYS.BIN SNAPS.BIN\n";
        if (options.loadfix_kb > 0) out << "LOADFIX -" << options.loadfix_kb << " ZELTIR\n";
        else out << "ZELTIR\n";
        // The exit code: ERRORLEVEL n holds for n and above.
        out << "IF ERRORLEVEL 1 GOTO FAILED\necho exit 0 > EXIT.TXT\nGOTO END\n:FAILED\necho exit 1 or more > EXIT.TXT\n:END\nexit\n";
    }

    const std::string binary = dosbox_binary();
    const fs::path log = dir / "dosbox.log";
    const std::string home = "HOME=" + dir.string();
    std::vector<std::string> env_strings = {home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                            "PATH=/usr/bin:/bin", "LANG=C"};
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {binary, "-conf", conf.string(), "-exit"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("dosbox could not be started: " + std::string(std::strerror(spawned)));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    DosboxResult result;
    result.log = slurp(log);
    if (fs::exists(c / "SNAPS.BIN")) result.snapshots = read_snapshots(c / "SNAPS.BIN");
    if (fs::exists(c / "EXIT.TXT")) {
        result.errorlevel = slurp(c / "EXIT.TXT");
        while (!result.errorlevel.empty() && std::isspace(uint8_t(result.errorlevel.back())))
            result.errorlevel.pop_back();
    }
    // ZELTIR_KEEP_SCENARIO=1 keeps the directory for a look afterwards, as the scenario harness
    // keeps its own.
    const char* keep = std::getenv("ZELTIR_KEEP_SCENARIO");
    if (keep == nullptr || std::string(keep) != "1") fs::remove_all(dir);
    return result;
}

}  // namespace dos_test
