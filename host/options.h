#pragma once
// The launcher's command line:
//
//   zeltir [machine options] [--] [program arguments]
//
// Machine options are consumed from the front; the first argument that is not one (or the
// first after "--") begins the program's own command line, which the program receives as DOS
// would pass it. "--help" and "-h" before "--" ask for the launcher's usage; after "--" they are
// the program's, like "/?" and "help". Any other argument before "--" that starts with "--" and
// is not a machine option is refused as a likely typo.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine_config.h"

namespace host {

inline constexpr const char* DEFAULT_HARNESS_TIME = "1994-03-17T12:00:00";

// Two channels that are no options, so that no user reaches them by a typo: the environment
// variables that only the scenario harness and the launcher itself set. Both are read once and
// removed from the environment, every value range-checked.
//   ZELTIR_HARNESS_FD=N   the scenario harness's connection, an open descriptor
//   ZELTIR_RESUME=...     what a reset's re-exec hands to the restarted launcher
//   ZELTIR_LOCK_FD=N      with it, the descriptor that holds the battery file's lock
inline constexpr const char* HARNESS_FD_VARIABLE = "ZELTIR_HARNESS_FD";
inline constexpr const char* RESUME_VARIABLE = "ZELTIR_RESUME";
inline constexpr const char* LOCK_FD_VARIABLE = "ZELTIR_LOCK_FD";

// What a restarted machine carries over from the process it replaces (a reset re-executes
// the launcher): how many resets came before, the PC's clock at the reset, and the terminal's
// own settings when the terminal is handed over still showing the PC.
struct ResumeState {
    int resets = 0;
    int64_t local_ns = 0;           // the PC's local time at the reset, ns since 1970-01-01 00:00
    int64_t rtc_offset_ns = 0;      // the RTC chip's time minus the PC's time
    std::vector<uint8_t> terminal;  // the saved terminal settings (struct termios), or none
    // A read-only battery file's chip, whose changes live until the end of the run: its bytes
    // at the reset, or none.
    std::vector<uint8_t> cmos;
};

struct LaunchOptions {
    pc::MachineConfig config;
    std::vector<std::string> program_args;
    bool version = false;
    bool help = false;
    // --write-cmos: the program's writes go through to the machine's own CMOS (--cmos /dev/nvram).
    bool write_cmos = false;
    std::optional<int> harness_fd;      // ZELTIR_HARNESS_FD
    std::optional<ResumeState> resume;  // ZELTIR_RESUME
    // The machine options as given: a reset passes them on.
    std::vector<std::string> machine_args;
};

struct ParseResult {
    std::optional<LaunchOptions> options;
    std::string error;  // when options is empty: one line, without the "zeltir: " prefix
};

// `args` excludes the program name. Checks values, including that drive directories exist.
ParseResult parse_options(const std::vector<std::string>& args);

// "YYYY-MM-DDTHH:MM:SS" (years 1980-2099) as seconds since 1970-01-01 00:00:00 of the local
// calendar, or nothing when it is not a valid moment.
std::optional<int64_t> parse_local_time(std::string_view text);

// Take the harness and resume channels from their environment variables (null = not set) into
// `options`; the harness runs the PC on a virtual clock. Returns "" or a one-line refusal.
std::string parse_handover(LaunchOptions& options, const char* harness_fd, const char* resume,
                           const char* lock_fd = nullptr);

// The argument vector that restarts this launcher after a machine reset, and the value of
// RESUME_VARIABLE that goes with it.
std::vector<std::string> reexec_args(const LaunchOptions& options);
std::string resume_text(const ResumeState& state);

}  // namespace host
