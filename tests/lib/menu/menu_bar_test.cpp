#include "lib/menu/menu_bar.h"

#include "lib/menu/hotkeys.h"
#include "menu_test_pc.h"

namespace {

struct Call {
    int handler, row, col;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
int next_result = 0;

template <int N>
int record(int row, int col)
{
    calls.push_back({N, row, col});
    return next_result;
}

class MenuBarTest : public MenuTestPc {
protected:
    void SetUp() override
    {
        MenuTestPc::SetUp();
        calls.clear();
        next_result = 0;
        tones();
    }

    MenuRecord pull_down(const char** items, int count, MenuHandler* handlers, MenuRecord** subs = nullptr)
    {
        MenuRecord m{};
        m.items = items;
        m.item_count = uint16_t(count);
        m.normal_attr = 0x71;
        m.highlight_attr = 0x17;
        m.frame_attr = 0x71;
        m.shadow_attr = 0x08;
        m.window_flags = 0x45;
        m.handlers = handlers;
        m.sub_menus = subs;
        m.selected = -1;
        return m;
    }

    const char* file_items[3] = {"Open", "Save", "Quit"};
    MenuHandler file_handlers[3] = {record<1>, record<2>, record<3>};
    const char* edit_items[2] = {"Copy", "Nothing here"};
    MenuHandler edit_handlers[2] = {record<4>, nullptr};
    const char* tools_items[2] = {"Options", "Run"};
    MenuHandler tools_handlers[2] = {nullptr, record<6>};
    const char* options_items[2] = {"Colours", "Sound"};
    MenuHandler options_handlers[2] = {record<7>, record<8>};

    MenuRecord options = pull_down(options_items, 2, options_handlers);
    MenuRecord* tools_subs[2] = {&options, nullptr};
    MenuRecord file = pull_down(file_items, 3, file_handlers);
    MenuRecord edit = pull_down(edit_items, 2, edit_handlers);
    MenuRecord tools = pull_down(tools_items, 2, tools_handlers, tools_subs);

    const char* bar_items[3] = {" File ", " Edit ", " Tools "};
    MenuRecord* bar_subs[3] = {&file, &edit, &tools};
    MenuRecord bar = [this] {
        MenuRecord b{};
        b.items = bar_items;
        b.item_count = 3;
        b.normal_attr = 0x61;
        b.highlight_attr = 0x16;
        b.sub_menus = bar_subs;
        b.selected = -1;
        return b;
    }();
};

TEST_F(MenuBarTest, DrawsTheBarWithItemsTwoSpacesApart)
{
    std::string row;
    std::vector<uint8_t> attrs;
    frontend_.set_on_sleep([&](pc::Machine&) {
        if (!row.empty()) return;
        row = text_at(0, 0, 26);
        for (int c = 0; c < 80; ++c) attrs.push_back(attr_at(0, c));
    });
    type(K_ESC);
    run_menu_bar(&bar);
    EXPECT_EQ(row, "  File    Edit    Tools   ");
    EXPECT_EQ(attrs[1], 0x16);  // item 1 highlighted over its text, hotkey (space) included
    EXPECT_EQ(attrs[6], 0x16);
    EXPECT_EQ(attrs[7], 0x61);
    EXPECT_EQ(attrs[10], 0x69);  // 'E' of " Edit ": the space is taken by " File "
    EXPECT_EQ(attrs[18], 0x69);  // 'T' of " Tools "
    EXPECT_EQ(attrs[79], 0x61);  // the whole row in the bar's attribute
    EXPECT_EQ(bar.selected, 0);  // Esc
}

TEST_F(MenuBarTest, ABarOfMoreThanTwentyItemsReturnsAtOnce)
{
    std::vector<const char*> items(21, "x");
    std::vector<MenuRecord*> subs(21, &file);
    bar.items = items.data();
    bar.sub_menus = subs.data();
    bar.item_count = 21;
    type(K_ESC);
    const std::vector<uint16_t> before = screen();
    run_menu_bar(&bar);
    EXPECT_EQ(screen_diff(before, screen()), "");
    EXPECT_EQ(frontend_.pending(), 1u) << "no key read";
    EXPECT_EQ(bar.selected, -1);
}

TEST_F(MenuBarTest, HandlersGetTheRowBelowTheItemAndTheColumnRightOfTheFrame)
{
    bar.selected = 1;  // open the File pull-down at once
    next_result = 1;
    type(K_DOWN);
    type(K_ENTER);
    run_menu_bar(&bar);
    // File's pull-down opens on row 1 with its left frame at column 0.
    EXPECT_EQ(calls, (std::vector<Call>{{2, 4, 1}}));
    EXPECT_EQ(bar.selected, 1);   // the same bar item, pull-down open next time
    EXPECT_EQ(file.selected, 2);  // and the same item highlighted
}

TEST_F(MenuBarTest, LeftAndRightMoveTheOpenPullDownAndWrap)
{
    bar.selected = 1;
    type(K_LEFT);  // from File to Tools (wrap)
    type(K_DOWN);  // Run
    type(K_ENTER);
    next_result = 1;
    run_menu_bar(&bar);
    // Tools is at column 17: its pull-down's frame at 16, rows from 1.
    EXPECT_EQ(calls, (std::vector<Call>{{6, 4, 17}}));

    calls.clear();
    bar.selected = 3;
    type(K_RIGHT);  // from Tools to File (wrap)
    type(K_ENTER);
    run_menu_bar(&bar);
    EXPECT_EQ(calls, (std::vector<Call>{{1, 3, 1}}));
}

TEST_F(MenuBarTest, BarOnlyModeTakesHotkeysExactlyAndSignalsOtherKeys)
{
    type(K_UP);
    type(K_HOME);
    type(K_END);
    type(0x1245);   // 'E': upper case is no hotkey
    type('e');      // opens Edit
    type(K_ENTER);  // Copy
    next_result = 1;
    run_menu_bar(&bar);
    EXPECT_EQ(calls, (std::vector<Call>{{4, 3, 9}}));
    EXPECT_EQ(tones().size(), 8u);  // four keys, two error tones each
}

TEST_F(MenuBarTest, AnItemWithNeitherHandlerNorSubMenuClosesTheMenus)
{
    bar.selected = 2;
    type(K_DOWN);
    type(K_ENTER);  // "Nothing here"
    run_menu_bar(&bar);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(bar.selected, 2);
    EXPECT_EQ(char_at(3, 8), ' ');  // the pull-down is gone
}

TEST_F(MenuBarTest, NestedPullDownOpensBesideItsItemAndEscReturnsToTheParent)
{
    bar.selected = 3;
    type(K_ENTER);  // Options: the nested pull-down
    type(K_ESC);    // back to Tools, Options still highlighted
    type(K_ENTER);  // Options again
    type(K_DOWN);
    type(K_ENTER);  // Sound
    type(K_ESC);    // leave Options
    type(K_ESC);    // leave Tools
    run_menu_bar(&bar);
    // Tools' frame is at row 1, column 16; Options is item 1: the nested frame at row 3,
    // column 17; its item 2 gives row 3 + 2 + 1 and column 18.
    EXPECT_EQ(options.top_row, 3);
    EXPECT_EQ(options.left_col, 17);
    EXPECT_EQ(calls, (std::vector<Call>{{8, 6, 18}}));
    EXPECT_EQ(bar.selected, 0);
    EXPECT_EQ(tools.selected, 1);
}

TEST_F(MenuBarTest, HandlerReturningZeroKeepsThePullDownOpen)
{
    bar.selected = 1;
    type(K_ENTER);  // Open, handler returns 0: the list comes back with Open highlighted
    type(K_DOWN);
    type(K_ENTER);  // Save
    type(K_ESC);
    run_menu_bar(&bar);
    EXPECT_EQ(calls, (std::vector<Call>{{1, 3, 1}, {2, 4, 1}}));
    EXPECT_EQ(file.selected, 2);
    EXPECT_EQ(bar.selected, 0);
}

TEST(BarHotkeys, DerivedInOrderWithSpacesCounting)
{
    char keys[MAX_BAR_ITEMS + 1];
    const char* spaced[] = {" File ", " View ", " Setup ", " CMOS I/O ", " Info "};
    ASSERT_EQ(derive_bar_hotkeys(spaced, 5, keys), 1);
    EXPECT_STREQ(keys, " vsci");
    const char* crowded[] = {"ab", "ba", "AB"};
    EXPECT_EQ(derive_bar_hotkeys(crowded, 3, keys), 0);
    EXPECT_STREQ(keys, "");
}

}  // namespace

namespace {

TEST_F(MenuBarTest, ABarWithoutAFreeHotkeyPaintsNoneAndTakesNoLetters)
{
    // "AB" finds both of its letters taken, so the bar has no hotkeys at all.
    const char* crowded[3] = {"ab", "ba", "AB"};
    bar.items = crowded;
    std::vector<uint8_t> attrs;
    frontend_.set_on_sleep([&](pc::Machine&) {
        attrs.clear();
        for (int c = 0; c < 80; ++c) attrs.push_back(attr_at(0, c));
    });
    type('b');
    type(K_ESC);
    run_menu_bar(&bar);
    ASSERT_EQ(attrs.size(), 80u);
    for (int c = 3; c < 80; ++c) EXPECT_EQ(attrs[c], 0x61) << "column " << c;
    EXPECT_EQ(tones().size(), 2u) << "'b' is no hotkey";
    EXPECT_TRUE(calls.empty());
}

TEST_F(MenuBarTest, LeftAndRightRememberTheItemHighlightedInThePullDownLeft)
{
    bar.selected = 1;
    type(K_DOWN);   // Save
    type(K_RIGHT);  // to Edit
    type(K_LEFT);   // back to File: Save is highlighted again
    type(K_ENTER);
    next_result = 1;
    run_menu_bar(&bar);
    EXPECT_EQ(calls, (std::vector<Call>{{2, 4, 1}}));
}

TEST_F(MenuBarTest, APullDownThatDoesNotFitEndsTheBar)
{
    // 24 items from row 1 would need rows 1 to 26.
    std::vector<const char*> tall(24, "Item");
    std::vector<MenuHandler> none(24, nullptr);
    MenuRecord high = pull_down(tall.data(), 24, none.data());
    bar_subs[1] = &high;
    uint16_t below = cell(10, 10);
    type(K_RIGHT);  // bar-only: to Edit
    type(K_DOWN);   // its pull-down cannot be shown
    run_menu_bar(&bar);
    EXPECT_EQ(frontend_.pending(), 0u);
    EXPECT_EQ(bar.selected, 2);
    EXPECT_EQ(cell(10, 10), below) << "nothing was drawn";
    EXPECT_EQ(high.window, nullptr);
}

TEST_F(MenuBarTest, APullDownNearTheRightEdgeEndsOnTheLastColumn)
{
    // The third bar item starts at column 68; its 12-character pull-down would overrun the
    // screen from column 67, so it moves left to end on column 79.
    std::string wide = " " + std::string(58, 'w') + " ";
    const char* items[3] = {" A ", wide.c_str(), " C "};
    const char* right_items[1] = {"Twelve chars"};
    MenuHandler right_handlers[1] = {record<9>};
    MenuRecord right = pull_down(right_items, 1, right_handlers);
    bar.items = items;
    bar_subs[2] = &right;
    bar.selected = 3;
    uint8_t corner = 0;
    frontend_.set_on_sleep([&](pc::Machine&) { corner = char_at(1, 79); });
    next_result = 1;
    type(K_ENTER);
    run_menu_bar(&bar);
    EXPECT_EQ(right.left_col, 64);
    EXPECT_EQ(corner, 0xBB);
    EXPECT_EQ(calls, (std::vector<Call>{{9, 3, 65}}));
}

}  // namespace
