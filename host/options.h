#pragma once
// The launcher's command line:
//
//   zeltir [machine options] [--] [program arguments]
//
// Machine options are consumed from the front; the first argument that is not one (or the
// first after "--") begins the program's own command line, which the program receives as DOS
// would pass it. "--help" is the program's, like "/?" and "help"; any other argument before
// "--" that starts with "--" and is not a machine option is refused as a likely typo.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine_config.h"

namespace host {

inline constexpr const char* DEFAULT_HARNESS_TIME = "1994-03-17T12:00:00";

// What a restarted machine carries over from the process it replaces (a reset re-executes
// the launcher): how many resets came before, and the PC's clock at the reset.
struct ResumeState {
    int resets = 0;
    int64_t local_ns = 0;       // the PC's local time at the reset, ns since 1970-01-01 00:00
    int64_t rtc_offset_ns = 0;  // the RTC chip's time minus the PC's time
};

struct LaunchOptions {
    pc::MachineConfig config;
    std::vector<std::string> program_args;
    bool version = false;
    std::optional<int> harness_fd;       // hidden: the scenario harness's connection
    std::optional<ResumeState> resume;   // hidden: set by a reset's re-exec
    // The machine options as given, less the hidden resume state: a reset passes them on.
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

// The argument vector that restarts this launcher after a machine reset.
std::vector<std::string> reexec_args(const LaunchOptions& options, const ResumeState& state);

}  // namespace host
