#pragma once
// ZELTIR.COM in DOSBox, headless, under the resident key harness (tests/dos/key_harness.asm):
// one run types a list of keys, one at each wait, and gives back what the harness recorded
// at each wait before its key.
#include <array>
#include <cstdint>
#include <filesystem>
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

    uint8_t char_at(int row, int col) const { return uint8_t(cells[size_t(row * 80 + col)]); }
    uint8_t attr_at(int row, int col) const { return uint8_t(cells[size_t(row * 80 + col)] >> 8); }
};

struct DosboxOptions {
    std::vector<std::string> keys;  // key names, as the scenario harness names them
    int loadfix_kb = 0;             // LOADFIX -N before ZELTIR: the program loaded N KB higher
};

struct DosboxResult {
    std::vector<Snapshot> snapshots;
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
