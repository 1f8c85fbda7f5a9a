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

// A channel that is no option, so that no user reaches it by a typo: the environment variable
// that only the scenario harness sets, read once and removed from the environment, its value
// checked.
//   ZELTIR_HARNESS_FD=N   the scenario harness's connection, an open descriptor
inline constexpr const char* HARNESS_FD_VARIABLE = "ZELTIR_HARNESS_FD";

struct LaunchOptions {
    pc::MachineConfig config;
    std::vector<std::string> program_args;
    bool version = false;
    bool help = false;
    // --write-cmos: the program's writes go through to the machine's own CMOS (--cmos /dev/nvram).
    bool write_cmos = false;
    std::optional<int> harness_fd;  // ZELTIR_HARNESS_FD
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

// Take the harness's channel from its environment variable (null = not set) into `options`;
// the harness runs the PC on a virtual clock. Returns "" or a one-line refusal.
std::string parse_harness_channel(LaunchOptions& options, const char* harness_fd);

}  // namespace host
