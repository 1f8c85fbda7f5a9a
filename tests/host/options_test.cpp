/*
 * These tests check how a launcher's argument list becomes a LaunchOptions value, and how a
 * harness channel then alters it. Arguments go through parse_options, which yields either options
 * or a one-line error; parse_ok unwraps the first case, and the table of refusals checks the
 * second. The harness channel is a separate step, applied to options that are already parsed,
 * because it may replace the clock they chose. Tests that need a real directory make a TempDir,
 * which lasts until the end of the test body.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using host::parse_options;

namespace {

// A fresh directory for one test, removed with everything in it when the object goes out of scope.
class TempDir {
public:
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "zeltir-options-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of t,
        // and path takes its own copy before t is gone.
        path = mkdtemp(t.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

host::LaunchOptions parse_ok(const std::vector<std::string>& args) {
    host::ParseResult r = parse_options(args);
    // A failed EXPECT does not stop the function, so the return below falls back to default
    // options instead of dereferencing an empty optional. ASSERT cannot be used here, as it
    // returns void.
    EXPECT_TRUE(r.options) << r.error;
    return r.options ? *r.options : host::LaunchOptions{};
}

}  // namespace

TEST(Options, DefaultsRunOnRealTimeWithNoProgramArguments) {
    host::LaunchOptions o = parse_ok({});
    EXPECT_EQ(o.config.display, pc::DisplayKind::vga);
    EXPECT_EQ(o.config.rows, 25);
    EXPECT_EQ(o.config.fpu, pc::FpuKind::i80387);
    EXPECT_EQ(o.config.printer.kind, pc::PrinterConfig::Kind::file);
    EXPECT_TRUE(o.config.battery_file.empty());
    EXPECT_EQ(o.config.time.kind, pc::TimeConfig::Kind::real);
    EXPECT_FALSE(o.config.time.start_local_seconds);
    EXPECT_TRUE(o.program_args.empty());
    EXPECT_FALSE(o.harness_fd);
    EXPECT_FALSE(o.version);
}

// The long command line mixes both spellings of a value, "--cmos bat.bin" and "--rows=43", and a
// lower-case drive letter, where a becomes index 0.
TEST(Options, EachMachineOptionSetsTheMachine) {
    TempDir d;
    host::LaunchOptions o =
        parse_ok({"--cmos", "bat.bin", "--display", "ega", "--rows=43", "--drive", "a=" + d.path.string(),
                  "--fpu", "287", "--time", "2001-02-03T04:05:06", "--printer-command", "  lpr  -P  lp1 "});
    EXPECT_EQ(o.config.battery_file, "bat.bin");
    EXPECT_EQ(o.config.display, pc::DisplayKind::ega);
    EXPECT_EQ(o.config.rows, 43);
    // This must be an ASSERT, because the next two checks dereference the drive.
    ASSERT_TRUE(o.config.drives[0]);
    // The comparison is by file identity, so the parser may spell the path differently from d.path
    // as long as the result is absolute.
    EXPECT_TRUE(std::filesystem::equivalent(*o.config.drives[0], d.path));
    EXPECT_TRUE(o.config.drives[0]->is_absolute());
    EXPECT_EQ(o.config.fpu, pc::FpuKind::i80287);
    // The wall-clock time is counted from 1970 with no zone offset: midnight of 2001-02-03 is
    // 981158400, and 04:05:06 adds 14706.
    EXPECT_EQ(o.config.time.start_local_seconds, 981173106);
    EXPECT_EQ(o.config.printer.kind, pc::PrinterConfig::Kind::command);
    // Runs of blanks separate words, and blanks at either end produce no empty word.
    EXPECT_EQ(o.config.printer.command, (std::vector<std::string>{"lpr", "-P", "lp1"}));

    struct Case {
        std::string value;
        pc::DisplayKind kind;
    } displays[] = {{"vga", pc::DisplayKind::vga},
                    {"cga", pc::DisplayKind::cga},
                    {"mcga", pc::DisplayKind::mcga},
                    {"mda", pc::DisplayKind::mda},
                    {"hercules", pc::DisplayKind::hercules}};
    for (const Case& c : displays) EXPECT_EQ(parse_ok({"--display", c.value}).config.display, c.kind);
    EXPECT_EQ(parse_ok({"--fpu", "none"}).config.fpu, pc::FpuKind::none);
    EXPECT_EQ(parse_ok({"--fpu", "8087"}).config.fpu, pc::FpuKind::i8087);
    // 50 rows are accepted without --display because the default display is VGA; with EGA the same
    // value is refused.
    EXPECT_EQ(parse_ok({"--rows", "50"}).config.rows, 50);
    EXPECT_EQ(parse_ok({"--no-printer"}).config.printer.kind, pc::PrinterConfig::Kind::none);
    host::LaunchOptions p = parse_ok({"--no-printer", "--printer", "out.txt"});  // the last one counts
    EXPECT_EQ(p.config.printer.kind, pc::PrinterConfig::Kind::file);
    EXPECT_EQ(p.config.printer.file, "out.txt");
    EXPECT_TRUE(parse_ok({"--version"}).version);
}

// Each row pairs arguments with a part of the expected error. The rows and display conflict
// appears in both orders, so it cannot be judged until both options are known. The times cover a
// leap day in a common year, a blank in place of T, a year before 1980, hour 24 and negative
// fields.
TEST(Options, RefusesBadValuesWithAClearMessage) {
    TempDir d;
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // drive case that names it.
    std::ofstream(d.path / "file") << "x";
    struct Case {
        std::vector<std::string> args;
        std::string message_part;
        // clang-format off
    } cases[] = {
        {{"--display", "vga2"}, "bad value for --display: \"vga2\""},
        {{"--rows", "30"}, "bad value for --rows"},
        {{"--rows", "43", "--display", "cga"}, "--rows 43 needs an EGA or VGA display"},
        {{"--display", "mda", "--rows", "43"}, "--rows 43 needs an EGA or VGA display"},
        {{"--display", "ega", "--rows", "50"}, "--rows 50 needs a VGA display"},
        {{"--fpu", "487"}, "bad value for --fpu"},
        {{"--time", "1994-02-29T12:00:00"}, "bad value for --time"},
        {{"--time", "1994-03-17 12:00:00"}, "bad value for --time"},
        {{"--time", "1979-12-31T23:59:59"}, "bad value for --time"},
        {{"--time", "1994-03-17T24:00:00"}, "bad value for --time"},
        {{"--time", "2024-01-01T-1:-1:-1"}, "bad value for --time"},
        {{"--time", "2024-03-01T12:-5:00"}, "bad value for --time"},
        {{"--drive", "E=" + d.path.string()}, "bad value for --drive"},
        {{"--drive", d.path.string()}, "bad value for --drive"},
        {{"--drive", "C=" + (d.path / "missing").string()}, "directory does not exist"},
        {{"--drive", "C=" + (d.path / "file").string()}, "not a directory"},
        {{"--printer-command", "   "}, "bad value for --printer-command"},
        {{"--cmos", ""}, "bad value for --cmos"},
        {{"--cmos"}, "option --cmos needs a value"},
        {{"--no-printer=yes"}, "option --no-printer takes no value"},
        {{"--write-cmos", "--read-only"}, "--write-cmos and --read-only exclude each other"},
        // The harness's and the restart's channels are no options.
        {{"--harness", "99"}, "unknown option --harness"},
        {{"--resume", "0,-9223372036854775808,0"}, "unknown option --resume"},
        {{"--displya", "vga"}, "unknown option --displya"},
        {{"--cmos", "a.bin", "--verbose"}, "unknown option --verbose"},
    };
    // clang-format on
    for (const Case& c : cases) {
        host::ParseResult r = parse_options(c.args);
        EXPECT_FALSE(r.options) << c.args[0];
        EXPECT_NE(r.error.find(c.message_part), std::string::npos) << r.error;
        // An error must stay on one line.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// A value such as "none" after --fpu belongs to its option and does not start the program's
// arguments. Only the first "--" is dropped, so "-- --" leaves one "--" for the program, and after
// the first plain word even known options are passed on untouched.
TEST(Options, ProgramArgumentsBeginAtTheFirstNonOption) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> program;
        // clang-format off
    } cases[] = {
        {{"--", "--help"}, {"--help"}},
        {{"/?"}, {"/?"}},
        {{"--fpu", "none", "help"}, {"help"}},
        {{"HELP", "--fpu", "none"}, {"HELP", "--fpu", "none"}},
        {{"help", "--help", "-h"}, {"help", "--help", "-h"}},
        {{"--", "--fpu", "none"}, {"--fpu", "none"}},
        {{"--", "--"}, {"--"}},
        {{"--display", "mda", "--", "--xyz", "/?"}, {"--xyz", "/?"}},
        {{"--", "-h"}, {"-h"}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(parse_ok(c.args).program_args, c.program) << c.args[0];
}

TEST(Options, HelpBeforeTheProgramsArgumentsIsTheLaunchersOwn) {
    for (auto args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--fpu", "none", "-h"}}) {
        host::LaunchOptions o = parse_ok(args);
        EXPECT_TRUE(o.help) << args.back();
        EXPECT_TRUE(o.program_args.empty());
    }
    EXPECT_FALSE(parse_ok({"--", "--help"}).help);
    EXPECT_FALSE(parse_ok({"/?"}).help);
    // Behind "--" the words "--fpu none" are the program's, so the coprocessor keeps its default.
    EXPECT_EQ(parse_ok({"--", "--fpu", "none"}).config.fpu, pc::FpuKind::i80387);
}

TEST(Options, HarnessRunsOnAVirtualClockFromItsStartTime) {
    host::LaunchOptions o = parse_ok({});
    // An empty string means success, and the options are changed in place: the descriptor is
    // stored and the clock turns virtual, with a fixed start if none was given.
    EXPECT_EQ(host::parse_harness_channel(o, "2"), "");
    EXPECT_EQ(o.harness_fd, 2);
    EXPECT_EQ(o.config.time.kind, pc::TimeConfig::Kind::virtual_);
    EXPECT_EQ(o.config.time.start_local_seconds, 763905600);  // 1994-03-17 12:00:00
    // A start time from --time survives the switch to the virtual clock. 2000 is a leap year, so
    // February 29 is accepted here, unlike in 1994.
    host::LaunchOptions t = parse_ok({"--time", "2000-02-29T23:59:59"});
    EXPECT_EQ(host::parse_harness_channel(t, "2"), "");
    EXPECT_EQ(t.config.time.start_local_seconds, 951868799);
    // The whole text has to be an acceptable descriptor: "2" passes above, but "2 " with its
    // trailing blank does not.
    for (const char* bad : {"999", "-1", "x", "", "2 "}) {
        host::LaunchOptions b = parse_ok({});
        EXPECT_NE(host::parse_harness_channel(b, bad).find("bad value for ZELTIR_HARNESS_FD"),
                  std::string::npos)
            << bad;
    }
}
