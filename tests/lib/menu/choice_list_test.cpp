#include "lib/menu/choice_list.h"

#include "lib/menu/menu_state.h"
#include "menu_test_pc.h"

namespace {

constexpr int NORMAL = 0x71, HIGHLIGHT = 0x17, DISABLED = 0x78, FRAME = 0x71, SHADOW = 0x08;

class ChoiceListTest : public MenuTestPc {
protected:
    int run(std::vector<const char*> items, uint32_t mask = 0, int top = 5, int left = 10)
    {
        return run_choice_list(items.data(), int(items.size()), mask, top, left, NORMAL, HIGHLIGHT, DISABLED,
                               FRAME, SHADOW, 0x45);
    }
};

TEST_F(ChoiceListTest, FitsOnTheScreenUpToItsEdges)
{
    std::vector<const char*> items(23, "x");
    type(K_ESC);
    EXPECT_EQ(run(items, 0, 0, 0), 0);  // 23 items from row 0 end on row 24

    items.push_back("x");
    uint16_t before = cell(12, 40);
    EXPECT_EQ(run(items, 0, 0, 0), -1);
    EXPECT_EQ(cell(12, 40), before);  // nothing shown
    EXPECT_EQ(frontend_.pending(), 0u);

    std::string wide(76, 'w');
    std::vector<const char*> one{wide.c_str()};
    type(K_ESC);
    EXPECT_EQ(run(one, 0, 0, 0), 0);
    EXPECT_EQ(run(one, 0, 0, 1), -1);
}

TEST_F(ChoiceListTest, MoreItemsThanTheHotkeysAndTheMaskHoldAreRefused)
{
    screen_rows = 70;  // a screen tall enough that only the item count can refuse the list
    type(K_ESC);
    const std::vector<uint16_t> before = screen();
    for (int count : {33, 64}) {
        std::vector<const char*> items(size_t(count), "x");
        EXPECT_EQ(run(items, 0, 0, 0), -1) << count;
        EXPECT_EQ(screen_diff(before, screen()), "") << count;
        EXPECT_EQ(frontend_.pending(), 1u) << "no key read with " << count << " items";
    }
    std::vector<const char*> most(32, "x");
    EXPECT_EQ(run(most, 0, 0, 0), 0);  // 32 items still run: Esc
    screen_rows = ROWS;
}

TEST_F(ChoiceListTest, LayoutWhileWaiting)
{
    std::vector<std::string> rows;
    std::vector<uint8_t> attrs;
    frontend_.set_on_sleep([&](pc::Machine&) {
        rows.clear();
        attrs.clear();
        for (int r = 5; r <= 10; ++r) rows.push_back(text_at(r, 10, 12));
        for (int c = 10; c <= 22; ++c) attrs.push_back(attr_at(9, c));
        attrs.push_back(attr_at(6, 11));  // the highlight bar on "Open"
        attrs.push_back(attr_at(8, 12));  // 'S' of "Save as"
        attrs.push_back(attr_at(8, 13));  // 'a' of "Save as"
        attrs.push_back(attr_at(7, 11));  // the separator row
    });
    type(K_ESC);
    run({"Open", "", "Save as", "Exit"}, 0x8);
    // W = 7: the window spans columns 10..20 and rows 5..10.
    EXPECT_EQ(rows[0].substr(0, 11), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(rows[1].substr(0, 11), "\xBA Open    \xBA");
    EXPECT_EQ(rows[2].substr(0, 11), "\xBA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBA");
    EXPECT_EQ(rows[3].substr(0, 11), "\xBA Save as \xBA");
    EXPECT_EQ(rows[4].substr(0, 11), "\xBA Exit    \xBA");
    // The disabled item's row is painted over columns 0..W+1 of the interior only.
    EXPECT_EQ(attrs[0], FRAME);
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(attrs[c], DISABLED) << c;
    EXPECT_EQ(attrs[10], FRAME);
    EXPECT_EQ(attrs[13], HIGHLIGHT);
    EXPECT_EQ(attrs[14], NORMAL | 0x08);  // 's' is the hotkey of "Save as"
    EXPECT_EQ(attrs[15], NORMAL);
    EXPECT_EQ(attrs[16], NORMAL);  // a separator is never highlighted
}

struct MoveCase {
    const char* name;
    std::vector<uint16_t> keys;
    int expected;
};

TEST_F(ChoiceListTest, MovesSkipSeparatorsAndDisabledItemsAndWrap)
{
    // 0 separator, 1 Alpha, 2 Beta, 3 separator, 4 Gamma, 5 Delta (disabled)
    // clang-format off
    const std::vector<MoveCase> cases = {
        {"first selectable", {K_ENTER}, 2},
        {"home over a leading separator", {K_DOWN, K_HOME, K_ENTER}, 2},
        {"end over a trailing disabled item", {K_END, K_ENTER}, 5},
        {"up from the first wraps to the last", {K_UP, K_ENTER}, 5},
        {"down from the last wraps to the first", {K_END, K_DOWN, K_ENTER}, 2},
        {"down over a separator", {K_DOWN, K_DOWN, K_ENTER}, 5},
        {"left and right do nothing standalone", {K_DOWN, K_LEFT, K_RIGHT, K_ENTER}, 3},
        {"esc chooses nothing", {K_DOWN, K_ESC}, 0},
    };
    // clang-format on
    for (const MoveCase& c : cases) {
        for (uint16_t key : c.keys) type(key);
        EXPECT_EQ(run({"", "Alpha", "Beta", "", "Gamma", "Delta"}, 1u << 5), c.expected) << c.name;
    }
}

TEST_F(ChoiceListTest, HotkeysChooseAtOnceAndOthersSoundTheErrorTones)
{
    type('b');
    EXPECT_EQ(run({"Alpha", "Beta", "Gamma"}), 2);
    EXPECT_TRUE(tones().empty());

    // Upper case never matches; Ctrl+A is the placeholder's code and matches nothing either.
    type(0x3042);  // 'B'
    type(K_CTRL_A);
    type(K_ESC);
    EXPECT_EQ(run({"Alpha", "", "Beta"}), 0);
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{2000, 2}, {500, 2}, {2000, 2}, {500, 2}};
    std::vector<std::pair<uint32_t, uint32_t>> heard = tones();
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        // The divisor 1,331,000 / f sounds about 10 % low on the PC's 1,193,182 Hz clock.
        EXPECT_NEAR(double(heard[i].first), expected[i].first * 1193182.0 / 1331000.0, 2.0);
        EXPECT_EQ(heard[i].second, expected[i].second);
    }

    // A disabled item's letter is free for the next item: "Bold" is disabled, so 'b' is
    // Brush's hotkey.
    type('b');
    EXPECT_EQ(run({"Bold", "Brush"}, 1), 2);
}

TEST_F(ChoiceListTest, NothingSelectableTakesOnlyEnterAndEsc)
{
    type(K_DOWN);
    type('a');
    type(K_ENTER);
    EXPECT_EQ(run({"Alpha", ""}, 1), 0);
    EXPECT_TRUE(tones().empty());
}

}  // namespace
