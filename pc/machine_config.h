#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/battery_file.h"

namespace pc {

enum class DisplayKind { vga, ega, cga, mcga, mda, hercules };
enum class FpuKind { none, i8087, i80287, i80387 };

// Where the PC's clock comes from.
//  real:    the host clock (DOS time is local time), shifted so that it starts at `start`
//           when one is given (`--time`).
//  virtual_: starts at `start` and moves only when told or when the program waits for time.
struct TimeConfig {
    enum class Kind { real, virtual_ } kind = Kind::real;
    // Local date and time at power-on, seconds since 1970-01-01 00:00:00 of the local calendar
    // (no time zone: it is the wall clock the PC shows). Empty = the host's local time now.
    std::optional<int64_t> start_local_seconds;
};

struct PrinterConfig {
    enum class Kind { none, file, command } kind = Kind::file;
    std::filesystem::path file;        // Kind::file: appended to; empty = PRINTER.TXT in C:
    std::vector<std::string> command;  // Kind::command: argv, run without a shell
};

struct MachineConfig {
    DisplayKind display = DisplayKind::vga;
    int rows = 25;  // 25, or 43/50 on EGA and VGA

    // The battery file: the RTC chip's bytes. Empty = the default file in the user's data
    // directory, created on first use with the CMOS of a typical 386 AT.
    std::filesystem::path battery_file;
    // Never write the battery file (--read-only); one without write permission is read-only too.
    bool battery_read_only = false;
    // The battery file's locks, handed over by the PC a reset replaced.
    store::BatteryLocks battery_locks;
    // The chip's bytes from elsewhere instead of a battery file (the machine's own CMOS, read
    // by the launcher): the PC runs on them and writes no file; `battery_file` names them and
    // `chip_bytes_reason` says why nothing is saved.
    std::optional<std::vector<uint8_t>> chip_bytes;
    std::string chip_bytes_reason;

    // Host directories behind the DOS drives A: to D:. C: defaults to the working directory;
    // A: and B: are diskette drives that are not ready without a directory; D: is optional.
    std::array<std::optional<std::filesystem::path>, 4> drives;

    PrinterConfig printer;
    FpuKind fpu = FpuKind::i80387;
    TimeConfig time;
    // The fixed disks are not configured here: they are the CMOS's drive types (Bios::fixed_disk).
};

}  // namespace pc
