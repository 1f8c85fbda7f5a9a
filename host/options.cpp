#include "host/options.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "pc/time_source.h"
#include "store/battery_file.h"
#include "store/printable_name.h"

namespace host {

namespace {

struct Choice {
    std::string_view name;
    int value;
};

// clang-format off
constexpr Choice DISPLAYS[] = {
    {"vga", int(pc::DisplayKind::vga)},   {"ega", int(pc::DisplayKind::ega)},
    {"cga", int(pc::DisplayKind::cga)},   {"mcga", int(pc::DisplayKind::mcga)},
    {"mda", int(pc::DisplayKind::mda)},   {"hercules", int(pc::DisplayKind::hercules)},
};
// clang-format on
// clang-format off
constexpr Choice FPUS[] = {
    {"none", int(pc::FpuKind::none)},
    {"8087", int(pc::FpuKind::i8087)},
    {"287", int(pc::FpuKind::i80287)},
    {"387", int(pc::FpuKind::i80387)},
};
// clang-format on

template <size_t N>
std::optional<int> find_choice(const Choice (&choices)[N], std::string_view text) {
    for (const Choice& c : choices)
        if (c.name == text) return c.value;
    return std::nullopt;
}

template <typename T>
bool parse_number(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// A field of a date or time: decimal digits only, so that a sign cannot slip a negative hour
// past the range checks.
bool parse_digits(std::string_view text, int& out) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return parse_number(text, out);
}

std::vector<std::string> split_blanks(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word)), word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

enum class Opt {
    cmos,
    read_only,
    write_cmos,
    display,
    rows,
    drive,
    printer,
    printer_command,
    no_printer,
    fpu,
    time,
    version,
    help
};

struct OptionSpec {
    std::string_view name;
    Opt opt;
    bool takes_value;
};

// clang-format off
constexpr OptionSpec OPTIONS[] = {
    {"--cmos", Opt::cmos, true},
    {"--read-only", Opt::read_only, false},
    {"--write-cmos", Opt::write_cmos, false},
    {"--display", Opt::display, true},
    {"--rows", Opt::rows, true},
    {"--drive", Opt::drive, true},
    {"--printer", Opt::printer, true},
    {"--printer-command", Opt::printer_command, true},
    {"--no-printer", Opt::no_printer, false},
    {"--fpu", Opt::fpu, true},
    {"--time", Opt::time, true},
    {"--version", Opt::version, false},
    // The launcher's own usage; after "--" these words are the program's, which opens its help.
    {"--help", Opt::help, false},
    {"-h", Opt::help, false},
};
// clang-format on

// A printer file whose directory is not there would fail only when the program prints: said
// at start instead, in the battery file's words.
std::string printer_file_problem(const pc::PrinterConfig& printer) {
    if (printer.kind != pc::PrinterConfig::Kind::file || printer.file.empty()) return {};
    const std::filesystem::path dir = printer.file.has_parent_path() ? printer.file.parent_path() : ".";
    const std::string named =
        "the printer file " + store::quoted_name(printer.file.string()) + " cannot be opened: ";
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return named + "the directory " + store::quoted_name(dir.string()) + " does not exist";
    if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return named + store::quoted_name(dir.string()) + " is not a directory";
    return {};
}

ParseResult fail(std::string message) {
    return ParseResult{std::nullopt, std::move(message)};
}

}  // namespace

std::optional<int64_t> parse_local_time(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, exactly.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    int y, mo, d, h, mi, s;
    if (!parse_digits(text.substr(0, 4), y) || !parse_digits(text.substr(5, 2), mo) ||
        !parse_digits(text.substr(8, 2), d) || !parse_digits(text.substr(11, 2), h) ||
        !parse_digits(text.substr(14, 2), mi) || !parse_digits(text.substr(17, 2), s))
        return std::nullopt;
    // DOS dates begin in 1980; the CMOS century byte holds 19 or 20.
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    if (d > store::days_in_month(y, mo)) return std::nullopt;
    return store::days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

namespace {

// One option's value into the options, a start time into `start`: what is wrong with the
// value, or nothing.
std::string apply_option(Opt opt, std::string_view name, const std::string& value, LaunchOptions& o,
                         std::optional<int64_t>& start) {
    const std::string bad = "bad value for " + std::string(name) + ": " + store::quoted_name(value);
    switch (opt) {
        case Opt::cmos:
            if (value.empty()) return bad;
            o.config.battery_file = value;
            break;
        case Opt::read_only: o.config.battery_read_only = true; break;
        case Opt::write_cmos: o.write_cmos = true; break;
        case Opt::display: {
            auto d = find_choice(DISPLAYS, value);
            if (!d) return bad + " (vga, ega, cga, mcga, mda or hercules)";
            o.config.display = pc::DisplayKind(*d);
            break;
        }
        case Opt::rows:
            if (value != "25" && value != "43" && value != "50") return bad + " (25, 43 or 50)";
            o.config.rows = std::stoi(value);
            break;
        case Opt::drive: {
            if (value.size() < 3 || value[1] != '=') return bad + " (X=DIR, X from A to D)";
            char letter = char(value[0] & ~0x20);
            if (letter < 'A' || letter > 'D') return bad + " (X=DIR, X from A to D)";
            std::filesystem::path dir = value.substr(2);
            std::error_code ec;
            if (!std::filesystem::exists(dir, ec))
                return "drive " + std::string(1, letter) + ": directory does not exist: " +
                       store::printable_name(dir.string());
            if (!std::filesystem::is_directory(dir, ec))
                return "drive " + std::string(1, letter) + ": not a directory: " +
                       store::printable_name(dir.string());
            o.config.drives[size_t(letter - 'A')] = std::filesystem::absolute(dir, ec);
            break;
        }
        case Opt::printer:
            if (value.empty()) return bad;
            o.config.printer = pc::PrinterConfig{pc::PrinterConfig::Kind::file, value, {}};
            break;
        case Opt::printer_command: {
            auto argv = split_blanks(value);
            if (argv.empty()) return bad + " (a command)";
            o.config.printer = pc::PrinterConfig{pc::PrinterConfig::Kind::command, {}, std::move(argv)};
            break;
        }
        case Opt::no_printer:
            o.config.printer = pc::PrinterConfig{pc::PrinterConfig::Kind::none, {}, {}};
            break;
        case Opt::fpu: {
            auto f = find_choice(FPUS, value);
            if (!f) return bad + " (none, 8087, 287 or 387)";
            o.config.fpu = pc::FpuKind(*f);
            break;
        }
        case Opt::time:
            start = parse_local_time(value);
            if (!start) return bad + " (YYYY-MM-DDTHH:MM:SS, 1980 to 2099)";
            break;
        case Opt::help: o.help = true; break;
        case Opt::version: o.version = true; break;
    }
    return {};
}

// What each option allows but two of them together do not: the first such, or nothing.
std::string options_conflict(const LaunchOptions& o) {
    if (o.write_cmos && o.config.battery_read_only)
        return "--write-cmos and --read-only exclude each other";
    if (o.write_cmos && o.config.battery_file.empty())
        return "--write-cmos needs --cmos /dev/nvram (it writes through to the machine's own CMOS)";
    if (std::string problem = printer_file_problem(o.config.printer); !problem.empty()) return problem;
    using D = pc::DisplayKind;
    if (o.config.rows == 43 && o.config.display != D::ega && o.config.display != D::vga)
        return "--rows 43 needs an EGA or VGA display";
    if (o.config.rows == 50 && o.config.display != D::vga) return "--rows 50 needs a VGA display";
    return {};
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
    LaunchOptions o;
    std::optional<int64_t> start;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        std::string_view name = arg;
        std::optional<std::string> inline_value;
        if (size_t eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
            inline_value = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : OPTIONS)
            if (s.name == name) spec = &s;
        if (!spec) {
            if (!arg.starts_with("--")) break;  // the program's command line
            return fail("unknown option " + store::printable_name(std::string(name)) +
                        " (program arguments go after \"--\")");
        }
        std::string value;
        if (spec->takes_value) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return fail("option " + std::string(name) + " needs a value");
            }
        } else if (inline_value) {
            return fail("option " + std::string(name) + " takes no value");
        }
        if (std::string problem = apply_option(spec->opt, name, value, o, start); !problem.empty())
            return fail(problem);
    }
    o.program_args.assign(args.begin() + std::ptrdiff_t(i), args.end());

    if (std::string problem = options_conflict(o); !problem.empty()) return fail(problem);

    o.config.time.kind = pc::TimeConfig::Kind::real;
    o.config.time.start_local_seconds = start;
    return ParseResult{std::move(o), {}};
}

std::string parse_harness_channel(LaunchOptions& options, const char* harness_fd) {
    if (harness_fd) {
        int fd = -1;
        if (!parse_number(std::string_view(harness_fd), fd) || fd < 0 || ::fcntl(fd, F_GETFD) < 0)
            return std::string("bad value for ") + HARNESS_FD_VARIABLE + ": " +
                   store::quoted_name(harness_fd) + " (not an open descriptor)";
        options.harness_fd = fd;
        // Scenario runs: a clock that moves only when the test says so.
        options.config.time.kind = pc::TimeConfig::Kind::virtual_;
        if (!options.config.time.start_local_seconds)
            options.config.time.start_local_seconds = parse_local_time(DEFAULT_HARNESS_TIME);
    }
    return {};
}

}  // namespace host
