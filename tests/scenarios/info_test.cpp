// The Info menu: the help pager, page by page, and the who-and-why screen with the enquiry
// letter on each kind of printer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/harness.h"

using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;

namespace {

namespace fs = std::filesystem;

std::unique_ptr<Scenario> at_menu(ScenarioOptions options = {})
{
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    return s;
}

// In the help pager's first page, chosen from the Info pull-down.
std::unique_ptr<Scenario> in_help(ScenarioOptions options = {})
{
    auto s = at_menu(options);
    s->key("i");
    s->key("h");
    return s;
}

// The who-and-why screen, waiting for F1 or any other key.
std::unique_ptr<Scenario> in_who_and_why(ScenarioOptions options = {})
{
    auto s = at_menu(options);
    s->key("i");
    s->key("w");
    return s;
}

ScenarioOptions on_display(const std::string& display)
{
    ScenarioOptions o;
    if (display == "mda") o.machine_args = {"--display", "mda"};
    return o;
}

// The help window's interior starts at row 4, column 6; lines are printed from its column 1.
std::string help_line(const Report& r, int i)
{
    return r.row_text(4 + i);
}

bool shows_help_line(const Report& r, int i, const std::string& text)
{
    return r.row_text(4 + i).find("║ " + text) != std::string::npos;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The letter as 5 March 1995 dates it, with the project's address block.
const std::string LETTER_OF_5_MARCH_1995 =
    "\t\t\t\t\t\t\t05/03/95\n"
    "To: ZELTIR project\n"
    "  1 Example Street\n"
    "  Example Town 00000\n"
    "\n\n\n"
    "\tDear Sirs,\n"
    "\t\tplease send me more info on the following:\n\n"
    "\t1)\tLUVOS library for .......... language.\n\n"
    "\t2)\tGRENIT system protection/DOS navigator software\n\n"
    "\t3)\tMALVENO copy protection software\n\n"
    "\tMy address is:";

ScenarioOptions on_5_march_1995()
{
    ScenarioOptions o;
    o.time = "1995-03-05T10:00:00";
    return o;
}

}  // namespace

TEST(HelpPager, EveryPageInColourAndMonochrome)
{
    for (const std::string display : {"vga", "mda"}) {
        SCOPED_TRACE(display);
        auto s = in_help(on_display(display));
        const std::string suffix = display == "mda" ? "_mda" : "";
        for (int page = 1; page <= 5; ++page) {
            s->expect_screen("help_page" + std::to_string(page) + suffix);
            s->key("PgDn");
        }
    }
}

TEST(HelpPager, PagingStopsAtTheEdges)
{
    // Each case: keys from the first page, then the first line the window shows.
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string first_line;
    };
    // clang-format off
    const Case cases[] = {
        {"PgUp on the first page stays there", {"PgUp"}, "ZELTIR is intended to help"},
        {"PgDn shows the requirements", {"PgDn"}, "REQUIREMENTS:"},
        {"PgDn then PgUp is back at the start", {"PgDn", "PgUp"}, "ZELTIR is intended to help"},
        {"four PgDn reach the CMOS I/O page", {"PgDn", "PgDn", "PgDn", "PgDn"},
         "\u25BACMOS I/O\u25C4 menu options:"},
        {"a fifth PgDn stays on the last page", {"PgDn", "PgDn", "PgDn", "PgDn", "PgDn"},
         "\u25BACMOS I/O\u25C4 menu options:"},
        {"PgUp from the last page shows View and Setup",
         {"PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgUp"}, "\u25BAView\u25C4 menu options:"},
        {"another key shows the same page again", {"PgDn", "Down", "x"}, "REQUIREMENTS:"},
    };
    // clang-format on
    auto s = in_help();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->key("Esc");
        s->key("h");
        for (const std::string& k : c.keys) s->key(k);
        EXPECT_TRUE(shows_help_line(s->now(), 0, c.first_line)) << help_line(s->now(), 0);
    }
}

TEST(HelpPager, EdgeKeysAndOtherKeysLeaveThePageAsItWas)
{
    auto s = in_help();
    const std::string first = s->now().golden_text();
    s->key("PgUp");
    EXPECT_EQ(s->now().golden_text(), first);
    s->key("Enter");
    EXPECT_EQ(s->now().golden_text(), first);
    for (int i = 0; i < 4; ++i) s->key("PgDn");
    const std::string last = s->now().golden_text();
    s->key("PgDn");
    EXPECT_EQ(s->now().golden_text(), last);
    // The last page ends with seven empty lines: the closing line of the text is never shown.
    EXPECT_FALSE(s->now().contains("Sorry, no more help..."));
}

// Keys pasted beyond the BIOS buffer's 15 arrive in order, none lost.
TEST(HelpPager, APasteOfFortyPgDnAndThreePgUpPagesAsTypedKeys)
{
    auto s = in_help();
    std::vector<std::string> paste(40, "PgDn");
    paste.insert(paste.end(), 3, "PgUp");
    s->paste(paste);
    EXPECT_TRUE(shows_help_line(s->now(), 0, "REQUIREMENTS:")) << help_line(s->now(), 0);
    EXPECT_TRUE(s->now().tones.empty());
}

TEST(HelpPager, EscClosesItAndShowsInfoWithHelpHighlighted)
{
    auto s = in_help();
    s->key("Esc");
    const Report& r = s->now();
    EXPECT_EQ(cells_text(r, 2, 37, 17), "\xBA Help          \xBA");
    EXPECT_EQ(r.attr_at(2, 38), 0x17) << "Help highlighted";
    EXPECT_EQ(r.attr_at(3, 38), 0x71);
    EXPECT_EQ(r.char_at(6, 5), 0xB1) << "the help window is gone";
}

TEST(HelpPager, HelpArgumentsStartInTheFirstPage)
{
    for (const char* arg : {"/?", "help"}) {
        SCOPED_TRACE(arg);
        ScenarioOptions o;
        o.program_args = {arg};
        auto s = at_menu(o);
        EXPECT_TRUE(shows_help_line(s->now(), 0, "ZELTIR is intended to help")) << help_line(s->now(), 0);
        EXPECT_TRUE(s->now().contains("Use PgUp, PgDn or ESC to exit"));
        s->key("Esc");
        EXPECT_EQ(s->now().attr_at(2, 38), 0x17) << "Help highlighted";
        EXPECT_EQ(cells_text(s->now(), 3, 37, 17), "\xBA Who and why ? \xBA");
    }
}

TEST(WhoAndWhy, ScreenBeforeAndAfterPrintingInColourAndMonochrome)
{
    for (const std::string display : {"vga", "mda"}) {
        SCOPED_TRACE(display);
        const std::string suffix = display == "mda" ? "_mda" : "";
        auto s = in_who_and_why(on_display(display));
        s->expect_screen("who_screen" + suffix);
        s->key("F1");
        s->expect_screen("who_printed" + suffix);
        EXPECT_FALSE(s->printer_output().empty());
    }
}

TEST(WhoAndWhy, AnotherKeySkipsPrintingAndOneMoreKeyCloses)
{
    auto s = in_who_and_why();
    const std::string before = s->now().golden_text();
    s->key("Enter");
    EXPECT_EQ(s->now().golden_text(), before) << "still open, unchanged";
    s->key("x");
    const Report& r = s->now();
    EXPECT_FALSE(r.contains("Marketing Dept."));
    EXPECT_EQ(s->printer_output(), "");
    // Its result closes the pull-down; the bar opens Info again at the same item.
    EXPECT_EQ(cells_text(r, 3, 37, 17), "\xBA Who and why ? \xBA");
    EXPECT_EQ(r.attr_at(3, 38), 0x17);
}

TEST(WhoAndWhy, LetterBytesAsTheyStand)
{
    auto s = in_who_and_why(on_5_march_1995());
    s->key("F1");
    EXPECT_TRUE(s->now().contains("Printing done."));
    const std::string letter = s->printer_output();
    EXPECT_EQ(letter, LETTER_OF_5_MARCH_1995);
    EXPECT_EQ(letter.find('\r'), std::string::npos);
    EXPECT_EQ(letter.substr(0, 8), "\t\t\t\t\t\t\t0");
    s->key("Enter");
    EXPECT_FALSE(s->now().contains("Marketing Dept."));
}

TEST(WhoAndWhy, LetterThroughAPrinterCommand)
{
    const fs::path spool_dir =
        fs::temp_directory_path() / ("zeltir-info-spool-" + std::to_string(::getpid()));
    fs::create_directories(spool_dir);
    const fs::path spooled = spool_dir / "letter.txt";
    ScenarioOptions o = on_5_march_1995();
    o.machine_args = {"--printer-command", "tee " + spooled.string()};
    auto s = in_who_and_why(o);
    s->key("F1");
    s->advance_ms(9000);  // within the printer's time-out, for a command slow to start
    EXPECT_TRUE(s->now().contains("Printing done."));
    // The job has ended: the command has read the whole letter and finished.
    EXPECT_EQ(read_file(spooled), LETTER_OF_5_MARCH_1995);
    EXPECT_EQ(s->printer_output(), "") << "nothing went to the printer file";
    fs::remove_all(spool_dir);
}

TEST(WhoAndWhy, NoPrinterIsNotReady)
{
    ScenarioOptions o;
    o.machine_args = {"--no-printer"};
    auto s = in_who_and_why(o);
    s->key("F1");
    EXPECT_TRUE(s->now().contains("Printer not ready !"));
    EXPECT_FALSE(s->now().contains("Printing..."));
    s->key("Enter");
    EXPECT_FALSE(s->now().contains("Printer not ready !"));
    EXPECT_TRUE(s->now().contains("Marketing Dept.")) << "one more key is awaited";
    s->key("Enter");
    EXPECT_FALSE(s->now().contains("Marketing Dept."));
    EXPECT_EQ(s->printer_output(), "");
    EXPECT_TRUE(fs::is_empty(s->drive_dir('C')));
}

TEST(WhoAndWhy, ALetterThePrinterDoesNotTakeIsAnError)
{
    // A directory where the file should be: open() refuses it whoever runs the test.
    const fs::path a_directory = fs::temp_directory_path() / ("zeltir-info-" + std::to_string(::getpid()));
    fs::create_directory(a_directory);
    struct Case {
        const char* name;
        std::vector<std::string> machine_args;
        bool runs;  // a command runs: the PC shows "Printing..." while it waits for it
    };
    // clang-format off
    const Case cases[] = {
        {"a printer file that is a directory", {"--printer", a_directory.string()}, false},
        {"a printer command that cannot be started", {"--printer-command", "/no/such/spooler"}, false},
        {"a printer command that fails at once", {"--printer-command", "false"}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioOptions o;
        o.machine_args = c.machine_args;
        auto s = in_who_and_why(o);
        s->key("F1");
        if (c.runs) s->advance_ms(9000);
        EXPECT_TRUE(s->now().contains("Printer did not take the letter !"));
        s->key("Enter");
        EXPECT_FALSE(s->now().contains("Printing done."));
        EXPECT_EQ(cells_text(s->now(), 21, 30, 34), "Printing failed.                  ");
        EXPECT_TRUE(s->now().contains("Marketing Dept.")) << "one more key is awaited";
        // The failure lasts: the printer now reports itself not ready.
        s->key("Enter");
        s->key("Enter");
        s->key("F1");
        EXPECT_TRUE(s->now().contains("Printer not ready !"));
    }
    fs::remove(a_directory);
}

namespace {

bool process_exists(const fs::path& pid_file)
{
    const std::string text = read_file(pid_file);
    return !text.empty() && ::kill(pid_t(std::atoi(text.c_str())), 0) == 0;
}

}  // namespace

// A printer command that takes the letter but never ends, or stops itself: the PC goes on
// while it waits (the clock runs), and after the printer's time-out the letter is not taken
// and the command is gone.
TEST(WhoAndWhy, APrinterCommandThatNeverEndsIsGivenUpWhileThePcRuns)
{
    const fs::path dir = fs::temp_directory_path() / ("zeltir-info-stuck-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path pid_file = dir / "spooler.pid";
    for (const char* body : {"exec sleep 1000", "kill -STOP $$"}) {
        SCOPED_TRACE(body);
        fs::remove(pid_file);
        const fs::path spooler = dir / "spooler";
        std::ofstream(spooler) << "#!/bin/sh\necho $$ > " << pid_file.string() << "\n" << body << "\n";
        fs::permissions(spooler, fs::perms::owner_all);
        ScenarioOptions o;
        o.machine_args = {"--printer-command", spooler.string()};
        auto s = in_who_and_why(o);
        s->key("F1");
        const std::string clock_before = cells_text(s->now(), 1, 70, 8);
        s->advance_ms(3000);
        EXPECT_EQ(cells_text(s->now(), 21, 30, 34), "Printing...                       ");
        EXPECT_NE(cells_text(s->now(), 1, 70, 8), clock_before) << "the clock stopped";
        EXPECT_TRUE(process_exists(pid_file));
        s->advance_ms(8000);
        EXPECT_TRUE(s->now().contains("Printer did not take the letter !"));
        EXPECT_FALSE(process_exists(pid_file)) << "the command was left running";
        s->key("Enter");
        EXPECT_EQ(cells_text(s->now(), 21, 30, 34), "Printing failed.                  ");
    }
    fs::remove_all(dir);
}

// A FIFO as the printer is ready while someone reads it, and not ready (no wait) while nobody
// does.
TEST(WhoAndWhy, AFifoPrinterIsReadyOnlyWithAReader)
{
    const fs::path dir = fs::temp_directory_path() / ("zeltir-info-fifo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ScenarioOptions o = on_5_march_1995();
    o.machine_args = {"--printer", fifo.string()};
    auto s = in_who_and_why(o);
    s->key("F1");
    EXPECT_TRUE(s->now().contains("Printer not ready !"));
    s->key("Enter");
    s->key("Enter");

    // A reader: the letter goes through.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    s->key("i");
    s->key("w");
    s->key("F1");
    EXPECT_TRUE(s->now().contains("Printing done."));
    std::string taken;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) taken.append(buffer, size_t(n));
    ::close(reader);
    EXPECT_EQ(taken, LETTER_OF_5_MARCH_1995);
    fs::remove_all(dir);
}
