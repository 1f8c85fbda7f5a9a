/*
 * Runs the program under DOSBox with a list of keys and collects what the machine recorded.
 * run_in_dosbox builds a temporary directory with the programs, key file and configuration, starts
 * DOSBox there, and waits for it to end or kills it at the time limit. It then reads the log, the
 * binary records and the exit text into a DosboxResult before the directory is removed. The
 * records are parsed at fixed offsets, so the constants here must agree with whatever writes
 * SNAPS.BIN.
 */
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

constexpr size_t RECORD_BYTES = 4608;
constexpr size_t SCREEN_AT = 96;
// The 80 by 25 screen takes 4000 bytes from offset 96, so these extra fields follow it directly at
// 4096.
constexpr size_t EXTRA_AT = 4096;
constexpr size_t TABLES_AT = 256;
constexpr size_t TABLE_BYTES = 8192;
// 256 bytes of answers and two 8192-byte table copies make 16640 bytes, unlike the 4608 of a
// snapshot.
constexpr size_t MACHINE_BYTES = TABLES_AT + 2 * TABLE_BYTES;

uint16_t word_at(const uint8_t* r) {
    return uint16_t(r[0] | r[1] << 8);
}
// A vector as the table holds it (offset, then segment) to segment << 16 | offset.
uint32_t vector_at(const uint8_t* r) {
    return uint32_t(word_at(r + 2)) << 16 | word_at(r);
}

// A file that can't be opened gives an empty string, not an error.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CallAnswer call_answer(const uint8_t* r) {
    return CallAnswer{word_at(r), word_at(r + 2), word_at(r + 4), word_at(r + 6), word_at(r + 8)};
}

// The fields lie back to back: vectors to offset 27, two ten-byte answers at 28 and 38, then 44
// bytes for each drive from 48, which ends at 136 where the cursor bytes begin.
MachineAnswers read_machine(const uint8_t* r) {
    MachineAnswers m;
    for (size_t i = 0; i < 4; ++i) m.vectors[i] = vector_at(r + 4 + 4 * i);
    m.vector_41h = vector_at(r + 20);
    m.vector_46h = vector_at(r + 24);
    m.bios_disk[0] = call_answer(r + 28);
    m.bios_disk[1] = call_answer(r + 38);
    for (size_t d = 0; d < 2; ++d) {
        const uint8_t* at = r + 48 + 44 * d;
        // Two words are recorded for this call, followed by its 40-byte parameter block; the other
        // registers keep their defaults.
        m.device_answer[d] = CallAnswer{word_at(at), word_at(at + 2)};
        std::memcpy(m.device[d].data(), at + 4, 40);
    }
    m.cursor_end = r[136];
    m.cursor_start = r[137];
    for (size_t t = 0; t < 2; ++t)
        m.tables[t].assign(r + TABLES_AT + t * TABLE_BYTES, r + TABLES_AT + (t + 1) * TABLE_BYTES);
    return m;
}

void read_records(const fs::path& path, DosboxResult& result) {
    const std::string bytes = slurp(path);
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const auto* r = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        const bool machine = std::memcmp(r, "MACH", 4) == 0;
        if (at + (machine ? MACHINE_BYTES : RECORD_BYTES) > bytes.size()) break;  // cut short by a kill
        // Moves on before the record is parsed, so the continue below can't loop on the same one;
        // r still points at its start.
        at += machine ? MACHINE_BYTES : RECORD_BYTES;
        if (machine) {
            result.machine = read_machine(r);
            continue;
        }
        const bool exit = std::memcmp(r, "EXIT", 4) == 0;
        if (!exit && std::memcmp(r, "SNAP", 4) != 0)
            throw std::runtime_error("SNAPS.BIN: a record without its mark");
        Snapshot s;
        s.step = r[4] | r[5] << 8;
        s.mode = r[6];
        s.cols = r[7];
        // The byte holds the last row's number, so 24 means 25 rows.
        s.rows = r[8] + 1;
        s.cursor_row = r[9];
        s.cursor_col = r[10];
        s.cursor_end = r[11];
        s.cursor_start = r[12];
        // The top byte is widened to unsigned before its shift, since 80h or more would otherwise
        // reach an int's sign bit.
        s.ticks = uint32_t(r[13] | r[14] << 8 | r[15] << 16 | uint32_t(r[16]) << 24);
        std::memcpy(s.cmos.data(), r + 17, 64);
        for (size_t i = 0; i < 2000; ++i)
            s.cells.push_back(uint16_t(r[SCREEN_AT + 2 * i] | r[SCREEN_AT + 2 * i + 1] << 8));
        for (size_t i = 0; i < 4; ++i) s.vectors[i] = vector_at(r + EXTRA_AT + 4 * i);
        // FFh marks that there was no answer, and the field then keeps its default.
        if (r[EXTRA_AT + 16] != 0xFF) s.critical_answer = r[EXTRA_AT + 16];
        if (exit) {
            s.exit_code = r[EXTRA_AT + 17];
            result.exit = std::move(s);
        } else {
            result.snapshots.push_back(std::move(s));
        }
    }
}

// Events that aren't keystrokes travel in the same key file as words with FFh in the high byte;
// other names go through the scenario harness's own key table.
uint16_t harness_word(const std::string& key) {
    if (key == CTRL_BREAK) return 0xFF01;
    if (key == DOS_CTRL_C) return 0xFF02;
    if (key == CRITICAL_ERROR) return 0xFF03;
    return scenario::key_word_for(key);
}

}  // namespace

std::optional<uint8_t> MachineAnswers::table_byte(int which, uint16_t offset) const {
    const uint32_t vector = which == 0 ? vector_41h : vector_46h;
    const uint16_t first = uint16_t(uint16_t(vector) - TABLE_BEFORE);
    // The recorded copy starts TABLE_BEFORE bytes ahead of the vector. The 16-bit subtraction
    // turns an offset just below that start into a huge index, such as FFFFh for one byte below,
    // so the single size check rejects both sides.
    const size_t index = uint16_t(offset - first);
    const std::vector<uint8_t>& table = tables[size_t(which)];
    if (index >= table.size()) return std::nullopt;
    return table[index];
}

// Takes the first executable found in this order; an empty string means there is none.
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
    // The process id and name make up the path, so leftovers from an earlier run under the same
    // path are cleared before anything is copied.
    fs::remove_all(dir);
    const fs::path c = dir / "c";
    fs::create_directories(c);
    fs::copy_file(ZELTIR_COM, c / "ZELTIR.COM");
    fs::copy_file(ZKEYS_COM, c / "ZKEYS.COM");
    {
        std::ofstream keys(c / "KEYS.BIN", std::ios::binary);
        for (const std::string& key : options.keys) {
            const uint16_t word = harness_word(key);
            // Words are written low byte first. The enclosing block closes the stream, so the file
            // is complete before DOSBox starts.
            keys.put(char(word & 0xFF)).put(char(word >> 8));
        }
    }
    // Everything DOSBox reads is here: the machine (a 386 with VGA, at a fixed speed, so that it
    // idles while the program waits instead of spinning a CPU for the time DOS counts), no
    // sound, and the commands. A configuration of its own, and a home of its own for what it writes.
    const fs::path conf = dir / "zeltir-test.conf";
    {
        std::ofstream out(conf);
        out << "[sdl]\nfullscreen=false\noutput=surface\nwaitonerror=false\n"
            << "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
            << "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 40000\n"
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
    // These pointers refer into the strings themselves, so neither vector of strings may change
    // until the spawn call has returned.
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
    // Must follow the opening of descriptor 1, so that errors land in the same log as normal
    // output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0)
        throw std::runtime_error("dosbox could not be started: " + std::string(std::strerror(spawned)));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    int status = 0;
    for (;;) {
        // WNOHANG returns at once while the child runs, so the deadline is checked about every 20
        // ms.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so that no zombie stays behind and its files are no longer
            // being written when they are read below.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    DosboxResult result;
    result.log = slurp(log);
    // Read after a timeout as well: the complete records written before the kill are still
    // returned. A missing file leaves its part of the result at the defaults.
    if (fs::exists(c / "SNAPS.BIN")) read_records(c / "SNAPS.BIN", result);
    if (fs::exists(c / "EXIT.TXT")) {
        result.errorlevel = slurp(c / "EXIT.TXT");
        // Strips the line end and blanks that ECHO leaves, so the text compares as "exit 0".
        while (!result.errorlevel.empty() && std::isspace(uint8_t(result.errorlevel.back())))
            result.errorlevel.pop_back();
    }
    // ZELTIR_KEEP_SCENARIO=1 keeps the directory for a look afterwards, as the scenario harness
    // keeps its own.
    const char* keep = std::getenv("ZELTIR_KEEP_SCENARIO");
    // Comes last because the log, records and exit text above are all read from this directory.
    if (keep == nullptr || std::string(keep) != "1") fs::remove_all(dir);
    return result;
}

}  // namespace dos_test
