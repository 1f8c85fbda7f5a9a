// The menu tree: where each pull-down opens, how the keys move through it, the Clock item,
// Quit and the command-line request for help.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;
using scenario::sounded;
using scenario::Tone;

namespace {

// Colour attributes of the menus.
constexpr uint8_t BAR = 0x61, BAR_SELECT = 0x16, MENU = 0x71, MENU_SELECT = 0x17;

// Past the welcome, in the bar with " File " highlighted and no pull-down open.
std::unique_ptr<Scenario> at_menu(ScenarioOptions options = {})
{
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    return s;
}

struct PullDown {
    const char* name;
    const char* bar_key;  // its hotkey on the bar
    int bar_col;          // where its bar item starts
    int bar_length;
    int left, right, bottom;  // outer frame (top row 1)
    std::vector<std::string> items;
};

// clang-format off
const std::vector<PullDown> PULL_DOWNS = {
    {"file", "Space", 1, 6, 0, 25, 6,
     {"Read CMOS file", "Save CMOS data to file", "Write file to CMOS", "Quit"}},
    {"view", "v", 9, 6, 8, 26, 7,
     {"Disk table view", "CMOS data view", "CMOS misc. data", "DOS disk data", "BIOS disk data"}},
    {"setup", "s", 17, 7, 16, 29, 4, {"CMOS Setup", "Edit CMOS"}},
    {"cmos_io", "c", 26, 10, 25, 49, 8,
     {"Restore original CMOS", "Update CMOS", "Read CMOS", "", "Reboot", "Clock OFF"}},
    {"info", "i", 38, 6, 37, 53, 4, {"Help", "Who and why ?"}},
};
// clang-format on

// The pull-down `p` is open with item `highlighted` (0-based) under the bar, its bar item lit.
void expect_open(const Report& r, const PullDown& p, int highlighted)
{
    SCOPED_TRACE(p.name);
    EXPECT_EQ(r.char_at(1, p.left), 0xC9);
    EXPECT_EQ(r.char_at(1, p.right), 0xBB);
    EXPECT_EQ(r.char_at(p.bottom, p.left), 0xC8);
    EXPECT_EQ(r.char_at(p.bottom, p.right), 0xBC);
    EXPECT_EQ(r.attr_at(1, p.left), MENU);
    for (int i = 0; i < int(p.items.size()); ++i) {
        if (!p.items[i].empty()) {
            EXPECT_EQ(cells_text(r, 2 + i, p.left + 2, int(p.items[i].size())), p.items[i]);
        }
        EXPECT_EQ(r.attr_at(2 + i, p.left + 1) == MENU_SELECT, i == highlighted) << "item " << i;
    }
    for (int c = 0; c < p.bar_length; ++c) EXPECT_EQ(r.attr_at(0, p.bar_col + c), BAR_SELECT);
    EXPECT_EQ(r.attr_at(0, p.bar_col + p.bar_length), BAR);
}

const std::vector<Tone> ERROR_TONES = {{sounded(2000), 2}, {sounded(500), 2}};

TEST(Menus, BarStartsWithFileHighlightedAndTheTitleInTheBarAttribute)
{
    auto s = at_menu();
    const Report& r = s->now();
    EXPECT_EQ(r.row_text(0).substr(0, 46), "  File    View    Setup    CMOS I/O    Info   ");
    EXPECT_EQ(cells_text(r, 0, 68, 10), "ZELTIR 1.1");
    EXPECT_EQ(r.attr_at(0, 68), BAR);
    EXPECT_EQ(r.attr_at(0, 1), BAR_SELECT);
    EXPECT_EQ(r.char_at(1, 0), 0xB1) << "no pull-down open";
    s->expect_screen("menu_bar");
}

TEST(Menus, EachBarHotkeyOpensItsPullDownAtItsColumns)
{
    for (const PullDown& p : PULL_DOWNS) {
        auto s = at_menu();
        s->key(p.bar_key);
        expect_open(s->now(), p, 0);
        EXPECT_TRUE(s->now().tones.empty());
        s->expect_screen("menu_" + std::string(p.name));
    }
}

TEST(Menus, LeftAndRightMoveBetweenOpenPullDownsAndWrap)
{
    auto s = at_menu();
    s->key("Enter");
    expect_open(s->now(), PULL_DOWNS[0], 0);
    for (int step = 1; step <= 5; ++step) {
        s->key("Right");
        expect_open(s->now(), PULL_DOWNS[step % 5], 0);
    }
    for (int step = 1; step <= 5; ++step) {
        s->key("Left");
        expect_open(s->now(), PULL_DOWNS[(10 - step) % 5], 0);
    }
}

TEST(Menus, UpperCaseLettersAreNoHotkeys)
{
    auto s = at_menu();
    s->key("V");
    EXPECT_EQ(s->now().tones, ERROR_TONES);
    EXPECT_EQ(s->now().char_at(1, 8), 0xB1) << "the View pull-down stays shut";

    s->key("Down");
    expect_open(s->now(), PULL_DOWNS[0], 0);
    s->key("S");
    EXPECT_EQ(s->now().tones, ERROR_TONES);
    expect_open(s->now(), PULL_DOWNS[0], 0);
}

// A hotkey runs its item's command at once; once the command's own screen is left, its
// pull-down shows again with the chosen item highlighted.
TEST(Menus, PullDownHotkeysChooseTheirItems)
{
    struct Choice {
        int pull_down;
        const char* key;
        int item;
        const char* leave;  // the keys (blank-separated) that end the command's own screen
    };
    // clang-format off
    const Choice choices[] = {
        {0, "r", 0, "Esc"},   {0, "s", 1, "Esc"},   {0, "w", 2, "Esc"},   {1, "d", 0, "Esc"},
        {1, "c", 1, "x"},     {1, "m", 2, "x"},     {1, "o", 3, "x"},     {1, "b", 4, "x"},
        {2, "c", 0, "Esc"},   {2, "e", 1, "Esc"},   {4, "h", 0, "Esc"},   {4, "w", 1, "x x"},
    };
    // clang-format on
    auto s = at_menu();
    s->key("Enter");
    int open = 0;
    for (const Choice& c : choices) {
        while (open != c.pull_down) {
            s->key("Right");
            open = (open + 1) % 5;
        }
        s->key(c.key);
        if (c.leave != nullptr) {
            std::istringstream keys(c.leave);
            for (std::string k; keys >> k;) s->key(k);
            s->advance_ms(1000);  // past a status flash
        }
        SCOPED_TRACE(c.key);
        expect_open(s->now(), PULL_DOWNS[c.pull_down], c.item);
        EXPECT_TRUE(s->now().tones.empty());
    }
}

TEST(Menus, TheSeparatorIsNeverHighlighted)
{
    auto s = at_menu();
    s->key("c");
    const PullDown& io = PULL_DOWNS[3];
    EXPECT_EQ(cells_text(s->now(), 5, 26, 23), std::string(23, '\xC4'));
    s->key("Down");
    s->key("Down");
    expect_open(s->now(), io, 2);
    s->key("Down");
    expect_open(s->now(), io, 4);
    s->key("Up");
    expect_open(s->now(), io, 2);
    s->key("End");
    s->key("Down");
    expect_open(s->now(), io, 0);  // Down from the last item wraps to the first
    s->key("Up");
    expect_open(s->now(), io, 5);
    s->key("Ctrl+A");  // the separator's placeholder code chooses nothing
    EXPECT_EQ(s->now().tones, ERROR_TONES);
    expect_open(s->now(), io, 5);
}

TEST(Menus, EscReopensFileAtTheItemLastChosen)
{
    auto s = at_menu();
    s->key("Enter");
    s->key("s");  // Save, abandoned in its dialog: the pull-down shows again
    s->key("Esc");
    s->advance_ms(1000);
    s->key("Down");
    expect_open(s->now(), PULL_DOWNS[0], 2);
    s->key("Esc");
    expect_open(s->now(), PULL_DOWNS[0], 1);

    s->key("Right");
    s->key("Esc");
    expect_open(s->now(), PULL_DOWNS[0], 1);  // Esc in another pull-down comes back to File
}

TEST(Menus, ClockItemStopsAndRestartsTheClock)
{
    auto s = at_menu();  // 12:00:03
    s->key("c");
    s->key("c");
    const Report& off = s->now();
    EXPECT_EQ(cells_text(off, 7, 27, 9), "Clock ON ");
    EXPECT_EQ(off.attr_at(7, 26), MENU_SELECT) << "the item stays highlighted";
    EXPECT_EQ(cells_text(off, 1, 70, 8), std::string(8, '\xB1')) << "the backdrop is back";
    EXPECT_TRUE(off.tones.empty()) << "no status flash";
    s->advance_ms(5000);
    EXPECT_EQ(cells_text(s->now(), 1, 70, 8), std::string(8, '\xB1'));

    s->key("c");  // the hotkey stays 'c'
    EXPECT_EQ(cells_text(s->now(), 7, 27, 9), "Clock OFF");
    s->advance_ms(100);  // the clock is drawn from the next tick on
    const Report& on = s->now();
    EXPECT_EQ(on.attr_at(1, 70), 0x70);
    std::string shown = cells_text(on, 1, 70, 8);
    // 18 ticks to the clock's second: it may lag the PC's 12:00:08.1 by a second.
    EXPECT_TRUE(shown == "12:00:08" || shown == "12:00:07") << shown;
    s->advance_ms(2000);
    EXPECT_EQ(cells_text(s->now(), 1, 70, 6), "12:00:");
    EXPECT_NE(cells_text(s->now(), 1, 70, 8), shown) << "the clock runs again";
}

TEST(Menus, QuitSaysFarewellClearsTheScreenAndRestoresTheCursor)
{
    auto s = at_menu();
    s->key("Enter");
    s->key("q");
    const Report& r = s->now();
    EXPECT_EQ(cells_text(r, 7, 2, 34), " May the batteries be with you... ");
    EXPECT_EQ(r.char_at(6, 1), 0xC9);
    EXPECT_EQ(r.char_at(8, 36), 0xBC);
    EXPECT_EQ(r.attr_at(7, 2), 0x6F);
    EXPECT_EQ(r.attr_at(9, 2), 0x08) << "shadow below";
    EXPECT_EQ(cells_text(r, 1, 70, 8), std::string(8, '\xB1')) << "the clock is already off";
    s->expect_screen("quit_farewell");
    EXPECT_FALSE(s->exited());

    s->advance_ms(3000);
    ASSERT_TRUE(s->exited());
    EXPECT_EQ(s->exit_code(), 0);
    const Report& end = s->now();
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) ASSERT_EQ(end.cell_at(row, col), 0x0720) << row << "," << col;
    EXPECT_EQ(end.cursor_start, 0x06);
    EXPECT_EQ(end.cursor_end, 0x07);
    EXPECT_TRUE(end.cursor_visible);
}

TEST(Menus, QuitWithTheClockOffEndsOnAKey)
{
    auto s = at_menu();
    s->key("c");
    s->key("c");
    for (int i = 0; i < 3; ++i) s->key("Left");
    expect_open(s->now(), PULL_DOWNS[0], 0);
    s->key("q");
    s->key("x");  // ends the farewell at once
    ASSERT_TRUE(s->exited());
    EXPECT_EQ(s->exit_code(), 0);
    EXPECT_EQ(s->now().cell_at(1, 70), 0x0720) << "nothing puts clock cells back";
}

// A paste of keys the pull-down refuses holds the program only for those that found room in
// the BIOS buffer: the rest of the paste goes with the first refusal, and the keys typed after
// it are answered at once. A full queue of them (and more) is no longer minutes of beeping.
TEST(Menus, APasteOfRefusedKeysEndsAtTheFirstOfThem)
{
    for (size_t length : {size_t(100), size_t(5000)}) {
        SCOPED_TRACE(length);
        auto s = at_menu();
        s->key("Enter");
        const int64_t pasted_at = s->now().time_ns;
        s->paste(std::vector<std::string>(length, "x"));
        size_t refusals = 0;
        for (const Tone& tone : s->now().tones) refusals += tone == ERROR_TONES[0];
        EXPECT_GE(refusals, 1u);
        EXPECT_LE(refusals, 15u) << "no more than the BIOS buffer held";
        expect_open(s->now(), PULL_DOWNS[0], 0);

        s->key("Esc");
        s->key("q");
        EXPECT_EQ(cells_text(s->now(), 7, 2, 34), " May the batteries be with you... ");
        EXPECT_LT(s->now().time_ns - pasted_at, 2'000'000'000) << "PC time from the paste to Quit";
    }
}

TEST(Menus, MonochromeHighlightIsUnderline)
{
    ScenarioOptions options;
    options.machine_args = {"--display", "mda"};
    auto s = at_menu(options);
    s->key("Space");
    const Report& r = s->now();
    EXPECT_EQ(r.attr_at(2, 1), 0x01);
    EXPECT_EQ(r.attr_at(3, 1), 0x07);
    EXPECT_EQ(r.attr_at(0, 1), 0x07) << "selected bar item";
    EXPECT_EQ(r.attr_at(0, 9), 0x70) << "bar";
    s->expect_screen("menu_file_mda");
}

TEST(CommandLine, HelpRequestOpensInfoWithHelpChosen)
{
    struct Case {
        std::vector<std::string> args;
        bool help;
    };
    // clang-format off
    const Case cases[] = {
        {{"/?"}, true},  {{"HELP"}, true},        {{"-Help"}, true}, {{"gethelp"}, true},
        {{"hlp"}, false}, {{"x", "help"}, false}, {{}, false},
        // The program reads the command tail as DOS leaves it, not the host's arguments.
        {{"x help"}, false}, {{"", "help"}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScenarioOptions options;
        options.program_args = c.args;
        auto s = at_menu(options);
        const Report& r = s->now();
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        if (c.help) {
            // The stuffed Enter runs Help; leaving the pager shows Info with Help chosen.
            EXPECT_TRUE(r.contains("Use PgUp, PgDn or ESC to exit"));
            EXPECT_TRUE(r.tones.empty());
            s->key("Esc");
            expect_open(s->now(), PULL_DOWNS[4], 0);
        } else {
            EXPECT_EQ(r.attr_at(0, 1), BAR_SELECT);
            EXPECT_EQ(r.char_at(1, 37), 0xB1) << "no pull-down";
            EXPECT_EQ(r.char_at(1, 0), 0xB1);
        }
        EXPECT_TRUE(r.tones.empty());
    }
}

}  // namespace
