#pragma once
// ZELTIR.COM in DOSBox, headless, under the resident key harness (tests/dos/key_harness.asm):
// one run types a list of keys, one at each wait, and gives back what the harness recorded
// at each wait before its key.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dos_test {

// One wait of the program in DOSBox, as the harness recorded it.
struct Snapshot {
    int step = 0;
    int mode = 0, cols = 0, rows = 0;
    int cursor_row = 0, cursor_col = 0;
    int cursor_start = 0, cursor_end = 0;
    uint32_t ticks = 0;              // the BIOS tick count
    std::array<uint8_t, 64> cmos{};  // the RTC's bytes 00h-3Fh, through ports 70h/71h
    std::vector<uint16_t> cells;     // 80 x 25 from B800:0000: character, attribute << 8
    // The vectors 08h, 1Bh, 23h and 24h at that moment: segment << 16 | offset.
    std::array<uint32_t, 4> vectors{};
    int critical_answer = -1;  // what the INT 24h vector answered the harness last, -1: not asked
    int exit_code = -1;        // the exit record: AL of the exit call

    uint8_t char_at(int row, int col) const { return uint8_t(cells[size_t(row * 80 + col)]); }
    uint8_t attr_at(int row, int col) const { return uint8_t(cells[size_t(row * 80 + col)] >> 8); }
};

// One answer of the machine to a call: the flags (carry in bit 0) and the registers.
struct CallAnswer {
    uint16_t flags = 0, ax = 0, bx = 0, cx = 0, dx = 0;
    bool carry() const { return flags & 1; }
};

// What DOSBox answers where the program's disk views ask, as the harness found it at load.
struct MachineAnswers {
    std::array<uint32_t, 4> vectors{};  // 08h, 1Bh, 23h, 24h: segment << 16 | offset
    uint32_t vector_41h = 0, vector_46h = 0;
    CallAnswer bios_disk[2];                         // INT 13h 08h for 80h and 81h
    CallAnswer device_answer[2];                     // INT 21h 440Dh 0860h for C: and D:
    std::array<std::array<uint8_t, 40>, 2> device{};  // the parameter block that came back
    int cursor_start = 0, cursor_end = 0;
    // Of each fixed-disk table (INT 41h, INT 46h): 8 KB in the vector's segment from 4 KB
    // before the vector's offset, every entry the view shows for any type the CMOS names.
    std::array<std::vector<uint8_t>, 2> tables;

    static constexpr int TABLE_BEFORE = 4096;
    // The byte at `offset` of table `which`'s segment, where the record holds it.
    std::optional<uint8_t> table_byte(int which, uint16_t offset) const;
};

// The key names beyond the scenario harness's: what the harness does to the program at that
// wait instead of typing a key (key_harness.asm).
inline constexpr const char* CTRL_BREAK = "<Ctrl+Break>";  // INT 1Bh and the key word 0000h
inline constexpr const char* DOS_CTRL_C = "<INT 23h>";     // Ctrl+C as DOS reports it
inline constexpr const char* CRITICAL_ERROR = "<INT 24h>";  // A: not ready, on a read

struct DosboxOptions {
    std::vector<std::string> keys;  // key names, as the scenario harness names them, or the above
    int loadfix_kb = 0;             // LOADFIX -N before ZELTIR: the program loaded N KB higher
};

struct DosboxResult {
    std::vector<Snapshot> snapshots;
    MachineAnswers machine;
    std::optional<Snapshot> exit;  // at ZELTIR's exit call, when it made one
    std::string errorlevel;       // what DOS's ERRORLEVEL was after ZELTIR, as text
    std::filesystem::path c_dir;  // DOSBox's drive C:
    std::string log;              // DOSBox's own output
};

// Where DOSBox is, or empty when it is not installed.
std::string dosbox_binary();

// Runs DOSBox with a configuration of its own in a fresh directory (drive C: holds
// ZELTIR.COM, the harness and the keys); at most `limit_seconds` of real time, then it is
// killed and the result has what was recorded so far. The directory goes afterwards
// (ZELTIR_KEEP_SCENARIO=1 keeps it).
DosboxResult run_in_dosbox(const std::string& name, const DosboxOptions& options, int limit_seconds = 90);

}  // namespace dos_test
