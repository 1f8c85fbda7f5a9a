#include <malloc.h>

#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include "lib/machine/screen_driver.h"
#include "window_test_pc.h"

namespace {

constexpr int TEXT = 0x6F, FRAME = 0x6E, SHADOW = 0x08;
constexpr int DIALOG = WF_FRAME | WF_SHADOW | WF_SHADOW_ATTR;

class WindowManagerTest : public WindowTestPc {};

// ---- opening and closing ---------------------------------------------------------------------

TEST_F(WindowManagerTest, RefusesRectanglesOffScreenOrTooSmall)
{
    auto background = fill_pattern();
    // clang-format off
    const std::tuple<int, int, int, int> rejected[] = {
        {5, 5, 5, 20},    // one row
        {5, 5, 10, 5},    // one column
        {10, 5, 5, 20},   // upside down
        {-1, 5, 10, 20},  // negative top
        {5, -1, 10, 20},  // negative left
        {5, 5, 25, 20},   // bottom below the screen
        {5, 5, 10, 80},   // right beyond it
        {5, 5, -3, 20},   // negative bottom, caught by the unsigned test
    };
    // clang-format on
    for (auto [top, left, bottom, right] : rejected) {
        SCOPED_TRACE(::testing::Message() << top << "," << left << "," << bottom << "," << right);
        EXPECT_EQ(open_window(top, left, bottom, right, TEXT, FRAME, SHADOW, DIALOG), nullptr);
        EXPECT_EQ(window_count, 0);
        EXPECT_EQ(current_window, nullptr);
    }
    EXPECT_EQ(screen(), background);

    // The largest window there is: the whole screen.
    WindowRecord* whole = open_window(0, 0, 24, 79, TEXT, FRAME, SHADOW, DIALOG);
    ASSERT_NE(whole, nullptr);
    close_window(whole);
    EXPECT_EQ(screen(), background);
}

TEST_F(WindowManagerTest, FramedWindowDrawsFrameClearsInteriorAndRestoresOnClose)
{
    auto background = fill_pattern();
    WindowRecord* w = open_window(3, 10, 8, 30, TEXT, FRAME, SHADOW, WF_FRAME);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(current_window, w);
    EXPECT_EQ(window_count, 1);
    EXPECT_EQ(w->flags, WF_FRAME | WF_CURRENT);

    EXPECT_EQ(cell(3, 10), FRAME << 8 | 0xC9);
    EXPECT_EQ(cell(3, 30), FRAME << 8 | 0xBB);
    EXPECT_EQ(cell(8, 10), FRAME << 8 | 0xC8);
    EXPECT_EQ(cell(8, 30), FRAME << 8 | 0xBC);
    for (int col = 11; col < 30; ++col) {
        EXPECT_EQ(cell(3, col), FRAME << 8 | 0xCD);
        EXPECT_EQ(cell(8, col), FRAME << 8 | 0xCD);
    }
    for (int row = 4; row < 8; ++row) {
        EXPECT_EQ(cell(row, 10), FRAME << 8 | 0xBA);
        EXPECT_EQ(cell(row, 30), FRAME << 8 | 0xBA);
        for (int col = 11; col < 30; ++col) EXPECT_EQ(cell(row, col), TEXT << 8 | ' ');
    }
    // No shadow was asked for.
    EXPECT_EQ(cell(9, 11), background[9 * 80 + 11]);
    EXPECT_EQ(cell(4, 31), background[4 * 80 + 31]);

    EXPECT_EQ(std::tie(win_top, win_left, win_bottom, win_right), std::make_tuple(4, 11, 7, 29));
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(4, 11));
    EXPECT_EQ(win_attr, TEXT);

    close_window(w);
    EXPECT_EQ(screen(), background) << screen_diff(background, screen());
    EXPECT_EQ(current_window, nullptr);
    EXPECT_EQ(window_count, 0);
}

TEST_F(WindowManagerTest, UnframedWindowClearsItsWholeRectangle)
{
    auto background = fill_pattern();
    // Manager-owned bits passed in are dropped; the high byte is kept.
    WindowRecord* w = open_window(3, 10, 5, 12, TEXT, FRAME, SHADOW, 0x1200 | WF_SWAPPED | WF_MARKED);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->flags, 0x1200 | WF_CURRENT);
    for (int row = 3; row <= 5; ++row)
        for (int col = 10; col <= 12; ++col) EXPECT_EQ(cell(row, col), TEXT << 8 | ' ');
    EXPECT_EQ(std::tie(win_top, win_left, win_bottom, win_right), std::make_tuple(3, 10, 5, 12));
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(4, 11));
    close_window(w);
    EXPECT_EQ(screen(), background);
}

TEST_F(WindowManagerTest, DrawFrameUsesTheStyleInForceAndLetsBottomCornersWin)
{
    set_frame_style(&DUMP_FRAME_STYLE);
    draw_frame(2, 4, 4, 7, 0x70);
    EXPECT_EQ(text_at(2, 4, 4), "\xD5\xCD\xCD\xB8");
    EXPECT_EQ(text_at(3, 4, 4).substr(0, 1), "\xB3");
    EXPECT_EQ(char_at(3, 7), 0xB3);
    EXPECT_EQ(text_at(4, 4, 4), "\xD4\xCD\xCD\xBE");
    EXPECT_EQ(attr_at(3, 4), 0x70);

    set_frame_style(&DEFAULT_FRAME_STYLE);
    draw_frame(10, 0, 10, 3, 0x1F);  // a single row
    EXPECT_EQ(text_at(10, 0, 4), "\xC8\xCD\xCD\xBC");
    EXPECT_EQ(current_window, nullptr);
}

// ---- shadows ---------------------------------------------------------------------------------

struct ShadowCase {
    int top, left, bottom, right, flags;
};

TEST_F(WindowManagerTest, ShadowsAtTheScreenEdgesInBothStyles)
{
    // clang-format off
    const ShadowCase cases[] = {
        {5, 20, 10, 40, DIALOG},                      // in the open, recolouring
        {5, 20, 10, 40, WF_FRAME | WF_SHADOW},        // in the open, block characters
        {5, 60, 10, 79, DIALOG},                      // right edge: no shadow column
        {5, 60, 10, 79, WF_FRAME | WF_SHADOW},
        {20, 20, 24, 40, DIALOG},                     // bottom edge: no shadow row
        {20, 20, 24, 40, WF_SHADOW},
        {20, 70, 24, 79, DIALOG},                     // bottom-right corner: no shadow at all
        {0, 0, 23, 78, WF_FRAME | WF_SHADOW},         // shadow on the last row and column
    };
    // clang-format on
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.top << "," << c.left << "," << c.bottom << "," << c.right << " flags " << c.flags);
        auto background = fill_pattern();
        WindowRecord* w = open_window(c.top, c.left, c.bottom, c.right, TEXT, FRAME, SHADOW, c.flags);
        ASSERT_NE(w, nullptr);
        const bool recolour = c.flags & WF_SHADOW_ATTR;
        auto shadowed = [&](int row, int col, int block) {
            uint16_t under = background[row * 80 + col];
            return recolour ? uint16_t(SHADOW << 8 | (under & 0xFF)) : uint16_t(SHADOW << 8 | block);
        };
        for (int row = 0; row < ROWS; ++row) {
            for (int col = 0; col < COLS; ++col) {
                bool inside = row >= c.top && row <= c.bottom && col >= c.left && col <= c.right;
                bool bottom_shadow = row == c.bottom + 1 && col >= c.left + 1 && col <= c.right + 1;
                bool right_shadow = col == c.right + 1 && row >= c.top + 1 && row <= c.bottom;
                if (inside) continue;
                uint16_t expected = background[row * 80 + col];
                if (bottom_shadow) expected = shadowed(row, col, 0xDF);
                else if (right_shadow) expected = shadowed(row, col, 0xDB);
                ASSERT_EQ(cell(row, col), expected) << row << "," << col;
            }
        }
        close_window(w);
        ASSERT_EQ(screen(), background) << screen_diff(background, screen());
    }
}

// ---- the stack -------------------------------------------------------------------------------

// Fills the current window's interior with one character, so that its image is recognisable.
void fill_interior(int ch)
{
    if (win_right < win_left) return;
    std::string row(size_t(win_right - win_left + 1), char(ch));
    for (int r = 0; r <= win_bottom - win_top; ++r) print_at(r, 0, row.c_str());
}

TEST_F(WindowManagerTest, ClosingTheLowerOfTwoWindowsKeepsTheUpperOneIntact)
{
    auto background = fill_pattern();
    WindowRecord* lower = open_window(4, 10, 12, 40, TEXT, FRAME, SHADOW, DIALOG);
    fill_interior('L');
    WindowRecord* upper = open_window(8, 30, 16, 60, 0x1E, 0x1F, SHADOW, DIALOG);
    fill_interior('U');
    print_here("cursor");
    auto with_both = screen();

    close_window(lower);
    EXPECT_EQ(window_count, 1);
    EXPECT_EQ(current_window, upper);
    EXPECT_EQ(std::tie(win_top, win_left, win_cursor_row, win_cursor_col), std::make_tuple(9, 31, 9, 37));
    EXPECT_EQ(win_attr, 0x1E);
    for (int row = 0; row < ROWS; ++row) {
        for (int col = 0; col < COLS; ++col) {
            bool upper_area = row >= 8 && row <= 17 && col >= 30 && col <= 61;  // with shadow
            uint16_t expected = upper_area ? with_both[row * 80 + col] : background[row * 80 + col];
            ASSERT_EQ(cell(row, col), expected) << row << "," << col;
        }
    }
    // The upper window's saved cells now hold what lies under it with the lower one gone.
    close_window(upper);
    EXPECT_EQ(screen(), background) << screen_diff(background, screen());
}

TEST_F(WindowManagerTest, ClosingAWindowThatIsNotCurrentKeepsTheCurrentOne)
{
    fill_pattern();
    WindowRecord* a = open_window(2, 2, 6, 20, TEXT, FRAME, SHADOW, DIALOG);
    WindowRecord* b = open_window(10, 2, 14, 20, 0x1E, FRAME, SHADOW, DIALOG);
    EXPECT_EQ(a->flags & WF_CURRENT, 0);
    select_window(a);  // no overlap: a goes to the top without repainting
    EXPECT_EQ(a->flags & WF_CURRENT, WF_CURRENT);
    EXPECT_EQ(b->flags & WF_CURRENT, WF_CURRENT);  // only an open takes the bit away
    set_window_cursor(2, 3);
    close_window(b);
    EXPECT_EQ(current_window, a);
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col, win_attr), std::make_tuple(5, 6, TEXT));
    close_window(a);
}

// Records every span the driver puts back on screen, to see which windows a raise touched.
std::vector<std::tuple<int, int, int>> restored_spans;
void (*real_restore_span)(int, int, int, const void*) = nullptr;
void spying_restore_span(int row, int first, int last, const void* buffer)
{
    restored_spans.emplace_back(row, first, last);
    real_restore_span(row, first, last, buffer);
}

TEST_F(WindowManagerTest, SelectingTheBottomOfThreeSwapsOnlyTheWindowsOverIt)
{
    auto background = fill_pattern();
    WindowRecord* bottom = open_window(2, 2, 10, 30, TEXT, FRAME, SHADOW, DIALOG);
    fill_interior('B');
    WindowRecord* middle = open_window(2, 45, 10, 75, TEXT, FRAME, SHADOW, DIALOG);
    fill_interior('M');
    WindowRecord* top = open_window(6, 20, 16, 50, 0x1E, 0x1F, SHADOW, DIALOG);
    fill_interior('T');
    auto middle_before = screen();

    restored_spans.clear();
    real_restore_span = screen_driver.restore_span;
    screen_driver.restore_span = spying_restore_span;
    select_window(bottom);
    screen_driver.restore_span = real_restore_span;

    for (auto [row, first, last] : restored_spans)
        EXPECT_TRUE(first != 45 && first != 46) << "middle swapped at row " << row;
    EXPECT_FALSE(restored_spans.empty());

    EXPECT_EQ(current_window, bottom);
    EXPECT_EQ(bottom->above, nullptr);
    EXPECT_EQ(bottom->below, top);
    EXPECT_EQ(top->below, middle);
    EXPECT_EQ(middle->below, nullptr);
    EXPECT_EQ(top->flags & WF_SWAPPED, 0);
    EXPECT_EQ(bottom->flags & WF_SWAPPED, 0);
    EXPECT_EQ(std::tie(win_top, win_left, win_bottom, win_right), std::make_tuple(3, 3, 9, 29));

    // The bottom window is whole again, with its shadow over the top one.
    EXPECT_EQ(char_at(9, 25), 'B');
    EXPECT_EQ(char_at(10, 30), 0xBC);
    EXPECT_EQ(attr_at(11, 25), SHADOW);
    EXPECT_EQ(char_at(11, 25), 'T');
    EXPECT_EQ(char_at(9, 35), 'T');
    for (int row = 2; row <= 11; ++row) {
        for (int col = 45; col <= 76; ++col) {
            if (row < 6 || col > 51) {
                ASSERT_EQ(cell(row, col), middle_before[row * 80 + col]) << row << "," << col;
            }
        }
    }

    // Every record's saved cells agree with the new order: closing in any order ends where we
    // started.
    close_window(top);
    close_window(bottom);
    close_window(middle);
    EXPECT_EQ(screen(), background) << screen_diff(background, screen());
}

// A panel without a shadow lies where a dialog's shadow falls; the panel is brought to the
// front and redrawn, then the dialog closes (made current again first, or not). The panel must
// keep what was drawn last. This is why the overlap test counts shadows: with the outer
// rectangles alone, the setup form's close brings the hex dump's old "(original)" title back.
TEST_F(WindowManagerTest, AShadowOverAWindowBroughtForwardDoesNotComeBackOnClose)
{
    for (bool reselect : {true, false}) {
        SCOPED_TRACE(reselect ? "dialog selected again" : "dialog closed from below");
        auto background = fill_pattern();
        WindowRecord* panel = open_window(19, 12, 24, 68, 0x70, 0x70, SHADOW, WF_FRAME);
        print_title(0, 0x70, "old title");
        WindowRecord* dialog = open_window(3, 17, 18, 73, TEXT, FRAME, SHADOW, DIALOG);
        EXPECT_EQ(attr_at(19, 30), SHADOW);  // the dialog's shadow lies on the panel's frame

        select_window(panel);
        EXPECT_EQ(attr_at(19, 30), 0x70);  // the panel is in front now
        draw_frame(19, 12, 24, 68, 0x70);
        print_title(0, 0x70, "a new title, longer");
        auto panel_now = screen();

        if (reselect) select_window(dialog);
        close_window(dialog);
        EXPECT_EQ(current_window, panel);
        for (int row = 0; row < ROWS; ++row) {
            for (int col = 0; col < COLS; ++col) {
                bool in_panel = row >= 19 && col >= 12 && col <= 68;
                ASSERT_EQ(cell(row, col), in_panel ? panel_now[row * 80 + col] : background[row * 80 + col])
                    << row << "," << col;
            }
        }
        close_window(panel);
        EXPECT_EQ(screen(), background);
    }
}

// A window whose shadow lies under a later one is closed first: the later window stays whole.
TEST_F(WindowManagerTest, ClosingAWindowWhoseShadowIsCoveredLeavesTheCoverIntact)
{
    auto background = fill_pattern();
    WindowRecord* first = open_window(2, 2, 8, 20, TEXT, FRAME, SHADOW, DIALOG);
    WindowRecord* beside = open_window(3, 21, 12, 40, 0x1E, 0x1F, SHADOW, WF_FRAME | WF_SHADOW);
    fill_interior('X');
    auto both = screen();
    close_window(first);
    for (int row = 3; row <= 13; ++row) {
        for (int col = 21; col <= 41; ++col)
            ASSERT_EQ(cell(row, col), both[row * 80 + col]) << row << "," << col;
    }
    close_window(beside);
    EXPECT_EQ(screen(), background) << screen_diff(background, screen());
}

// Raising the bottom window swaps the middle one, which overlaps it; the top one touches only
// the middle one's shadow, yet must be swapped too, or the middle one's swap paints over it.
TEST_F(WindowManagerTest, AWindowOverTheShadowOfASwappedWindowIsSwappedToo)
{
    auto background = fill_pattern();
    WindowRecord* bottom = open_window(2, 2, 8, 20, TEXT, FRAME, SHADOW, WF_FRAME);
    fill_interior('B');
    open_window(5, 15, 12, 35, TEXT, FRAME, SHADOW, DIALOG);
    fill_interior('M');
    open_window(13, 25, 18, 45, 0x1E, 0x1F, SHADOW, WF_FRAME);
    fill_interior('T');
    auto before = screen();

    select_window(bottom);
    for (int row = 13; row <= 18; ++row)
        for (int col = 25; col <= 45; ++col)
            ASSERT_EQ(cell(row, col), before[row * 80 + col]) << row << "," << col;

    while (current_window != nullptr) close_window(current_window);
    EXPECT_EQ(screen(), background) << screen_diff(background, screen());
}

TEST_F(WindowManagerTest, LiesOutsideIsATrivialRejectAgainstTheRaisedRectangle)
{
    raised_top = 5, raised_left = 10, raised_bottom = 10, raised_right = 30;
    EXPECT_NE(lies_outside(0, 0, 4, 79), 0);     // above
    EXPECT_NE(lies_outside(11, 0, 20, 79), 0);   // below
    EXPECT_NE(lies_outside(0, 0, 24, 9), 0);     // left
    EXPECT_NE(lies_outside(0, 31, 24, 79), 0);   // right
    EXPECT_EQ(lies_outside(10, 30, 12, 35), 0);  // shares a corner cell
    EXPECT_EQ(lies_outside(0, 0, 24, 79), 0);    // encloses it
    EXPECT_EQ(lies_outside(6, 12, 7, 14), 0);    // inside it
    EXPECT_NE(lies_outside(4, 10, 4, 30), 0);    // the row just above
}

TEST_F(WindowManagerTest, SwapsRefuseTheStateTheyAreAlreadyIn)
{
    fill_pattern();
    WindowRecord* w = open_window(3, 3, 8, 30, TEXT, FRAME, SHADOW, DIALOG);
    auto shown = screen();
    EXPECT_EQ(swap_in_window(w), -1);
    EXPECT_EQ(swap_out_window(w), 0);
    EXPECT_EQ(swap_out_window(w), -1);
    EXPECT_NE(screen(), shown);
    EXPECT_EQ(swap_in_window(w), 0);
    EXPECT_EQ(screen(), shown);
    close_window(w);
}

// A graphics display of 80 columns and 32-line cells, 128 bytes a cell as save_span copies
// them, kept in a store of the test's own behind the driver's span slots.
constexpr int TALL_CELL_BYTES = 128;
std::vector<uint8_t> tall_cell_store;
const WindowRecord* tall_cell_window = nullptr;
size_t tall_cell_window_bytes = 0;

uint8_t* tall_cell_at(int row, int col)
{
    return tall_cell_store.data() + (size_t(row) * 80 + size_t(col)) * TALL_CELL_BYTES;
}

// A buffer outside the window's record is the swap's scratch area, which has to hold the span.
void check_scratch_room(const void* buffer, size_t bytes)
{
    const uint8_t* at = static_cast<const uint8_t*>(buffer);
    const uint8_t* record = reinterpret_cast<const uint8_t*>(tall_cell_window);
    if (tall_cell_window != nullptr && (at < record || at >= record + tall_cell_window_bytes)) {
        EXPECT_GE(malloc_usable_size(const_cast<void*>(buffer)), bytes) << "scratch too small";
    }
}

void tall_cell_save_span(int row, int first_col, int last_col, void* buffer)
{
    const size_t bytes = size_t(last_col - first_col + 1) * TALL_CELL_BYTES;
    check_scratch_room(buffer, bytes);
    std::memcpy(buffer, tall_cell_at(row, first_col), bytes);
}

void tall_cell_restore_span(int row, int first_col, int last_col, const void* buffer)
{
    const size_t bytes = size_t(last_col - first_col + 1) * TALL_CELL_BYTES;
    check_scratch_room(buffer, bytes);
    std::memcpy(tall_cell_at(row, first_col), buffer, bytes);
}

TEST_F(WindowManagerTest, SwapsOfAFullWidthWindowOfTallGraphicsCells)
{
    tall_cell_store.assign(size_t(ROWS) * 80 * TALL_CELL_BYTES, 0);
    for (size_t i = 0; i < tall_cell_store.size(); ++i) tall_cell_store[i] = uint8_t(i * 7 + i / 251);
    cell_bytes = TALL_CELL_BYTES;
    screen_driver.save_span = tall_cell_save_span;
    screen_driver.restore_span = tall_cell_restore_span;
    const std::vector<uint8_t> background = tall_cell_store;

    WindowRecord* w = open_window(5, 0, 8, 79, TEXT, FRAME, SHADOW, WF_FRAME);
    ASSERT_NE(w, nullptr);
    tall_cell_window = w;
    tall_cell_window_bytes = sizeof(WindowRecord) + size_t(4 * 80) * TALL_CELL_BYTES;
    for (int row = 5; row <= 8; ++row)  // the window's own picture
        std::memset(tall_cell_at(row, 0), 0xA0 + row, size_t(80) * TALL_CELL_BYTES);
    const std::vector<uint8_t> shown = tall_cell_store;

    EXPECT_EQ(swap_out_window(w), 0);
    EXPECT_TRUE(tall_cell_store == background) << "the background is back";
    EXPECT_EQ(swap_in_window(w), 0);
    EXPECT_TRUE(tall_cell_store == shown) << "the window is back";

    tall_cell_window = nullptr;
    close_window(w);
    install_screen_driver();
    cell_bytes = 2;
}

// Random opens, selects and closes of windows of every kind, each checked against a screen
// painted from scratch in stack order: background, then each window's image and its shadow.
struct ModelWindow {
    WindowRecord* handle;
    int top, left, bottom, right, flags, text_attr, frame_attr, fill;
};

uint16_t image_cell(const ModelWindow& w, int row, int col)
{
    if (w.flags & WF_FRAME) {
        bool t = row == w.top, b = row == w.bottom, l = col == w.left, r = col == w.right;
        int ch = -1;
        if (b && l) ch = 0xC8;
        else if (b && r) ch = 0xBC;
        else if (t && l) ch = 0xC9;
        else if (t && r) ch = 0xBB;
        else if (t || b) ch = 0xCD;
        else if (l || r) ch = 0xBA;
        if (ch >= 0) return uint16_t(w.frame_attr << 8 | ch);
    }
    return uint16_t(w.text_attr << 8 | w.fill);
}

std::vector<uint16_t> painted(std::vector<uint16_t> cells, const std::vector<ModelWindow>& stack)
{
    for (const ModelWindow& w : stack) {
        for (int row = w.top; row <= w.bottom; ++row)
            for (int col = w.left; col <= w.right; ++col) cells[row * 80 + col] = image_cell(w, row, col);
        if (!(w.flags & WF_SHADOW)) continue;
        auto shade = [&](int row, int col, int block) {
            uint16_t& c = cells[row * 80 + col];
            c = (w.flags & WF_SHADOW_ATTR) ? uint16_t(SHADOW << 8 | (c & 0xFF))
                                           : uint16_t(SHADOW << 8 | block);
        };
        if (w.bottom + 1 < 25)
            for (int col = w.left + 1; col <= w.right + 1 && col < 80; ++col) shade(w.bottom + 1, col, 0xDF);
        if (w.right + 1 < 80)
            for (int row = w.top + 1; row <= w.bottom; ++row) shade(row, w.right + 1, 0xDB);
    }
    return cells;
}

TEST_F(WindowManagerTest, AnySequenceOfOpensSelectsAndClosesShowsTheStackInOrder)
{
    const int kinds[] = {DIALOG, WF_FRAME, 0, WF_SHADOW, WF_FRAME | WF_SHADOW, WF_SHADOW | WF_SHADOW_ATTR};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        auto background = fill_pattern();
        std::vector<ModelWindow> stack;
        ModelWindow* current = nullptr;
        int next_fill = 'a';
        for (int step = 0; step < 30; ++step) {
            int op = stack.empty() ? 0 : pick(0, 2);
            if (op == 0 && stack.size() < 6) {
                ModelWindow w{};
                w.top = pick(0, 23);
                w.bottom = std::min(24, w.top + pick(1, 12));
                w.left = pick(0, 78);
                w.right = std::min(79, w.left + pick(1, 35));
                w.flags = kinds[pick(0, 5)];
                w.text_attr = pick(0x10, 0x7F);
                w.frame_attr = pick(0x10, 0x7F);
                w.fill = next_fill;
                next_fill = next_fill == 'z' ? 'a' : next_fill + 1;
                w.handle =
                    open_window(w.top, w.left, w.bottom, w.right, w.text_attr, w.frame_attr, SHADOW, w.flags);
                ASSERT_NE(w.handle, nullptr);
                fill_interior(w.fill);
                stack.push_back(w);
                current = &stack.back();
            } else if (op == 1) {
                size_t i = size_t(pick(0, int(stack.size()) - 1));
                select_window(stack[i].handle);
                ModelWindow w = stack[i];
                stack.erase(stack.begin() + long(i));
                stack.push_back(w);
                current = &stack.back();
            } else {
                size_t i = size_t(pick(0, int(stack.size()) - 1));
                WindowRecord* closing = stack[i].handle;
                WindowRecord* was_current = current ? current->handle : nullptr;
                close_window(closing);
                stack.erase(stack.begin() + long(i));
                current = nullptr;
                WindowRecord* expected_current =
                    closing == was_current ? (stack.empty() ? nullptr : stack.back().handle) : was_current;
                for (ModelWindow& w : stack)
                    if (w.handle == expected_current) current = &w;
            }
            ASSERT_EQ(current_window, current ? current->handle : nullptr) << "step " << step;
            ASSERT_EQ(window_count, int(stack.size()));
            // The links follow the stack order.
            WindowRecord* walk = stack.empty() ? nullptr : stack.front().handle;
            ASSERT_TRUE(walk == nullptr || walk->below == nullptr);
            for (const ModelWindow& w : stack) {
                ASSERT_EQ(walk, w.handle) << "step " << step;
                walk = walk->above;
            }
            ASSERT_EQ(walk, nullptr);
            auto expected = painted(background, stack);
            ASSERT_EQ(screen(), expected) << "step " << step << " op " << op << "\n"
                                          << screen_diff(expected, screen());
        }
        while (!stack.empty()) {
            close_window(stack.front().handle);
            stack.erase(stack.begin());
        }
        ASSERT_EQ(screen(), background) << screen_diff(background, screen());
    }
}

// ---- animation and sound ---------------------------------------------------------------------

TEST_F(WindowManagerTest, ExplodingWindowGrowsFromTheCentreAndEndsAsAPlainOpen)
{
    auto background = fill_pattern();
    WindowRecord* plain = open_window(2, 10, 21, 69, TEXT, FRAME, SHADOW, DIALOG);
    auto plain_screen = screen();
    close_window(plain);
    EXPECT_TRUE(machine_->take_tones().empty());

    // The frame's top-left corner as each step of the animation leaves it while the PC waits.
    std::vector<std::pair<int, int>> corners;
    frontend_.set_on_sleep([&](pc::Machine&) {
        for (int row = 2; row <= 21; ++row)
            for (int col = 10; col <= 69; ++col)
                if (char_at(row, col) == 0xC9) {
                    if (corners.empty() || corners.back() != std::make_pair(row, col))
                        corners.emplace_back(row, col);
                    return;
                }
    });
    WindowRecord* w = open_window(2, 10, 21, 69, TEXT, FRAME, SHADOW, DIALOG | WF_EXPLODE | WF_SOUND);
    frontend_.set_on_sleep(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(screen(), plain_screen) << screen_diff(plain_screen, screen());

    // v = 8 and h = 28 step by 1 and 3: eight frames, each inside the one before.
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 8; ++i) expected.emplace_back(2 + 8 - i, 10 + 28 - 3 * i);
    EXPECT_EQ(corners, expected);

    auto tones = machine_->take_tones();
    ASSERT_EQ(tones.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        int hz = 60 + 300 * i;  // 60, 360, ..., 2160
        EXPECT_NEAR(tones[size_t(i)].frequency_hz, reported_hz(hz), 1.0) << i;
    }

    close_window(w);
    tones = machine_->take_tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_NEAR(tones[0].frequency_hz, reported_hz(2000), 1.0);
    EXPECT_NEAR(tones[1].frequency_hz, reported_hz(500), 1.0);
    EXPECT_EQ(screen(), background);
}

TEST_F(WindowManagerTest, SmallWindowsHaveNoAnimationStepsOrStayInside)
{
    // Two rows: no steps. Three rows: the inset of 0 becomes 1, a one-row frame in the middle.
    fill_pattern();
    WindowRecord* flat = open_window(2, 10, 3, 69, TEXT, FRAME, SHADOW, WF_FRAME | WF_EXPLODE | WF_SOUND);
    EXPECT_TRUE(machine_->take_tones().empty());
    close_window(flat);
    machine_->take_tones();

    auto background = fill_pattern();
    WindowRecord* plain = open_window(5, 10, 7, 40, TEXT, FRAME, SHADOW, WF_FRAME);
    auto plain_screen = screen();
    close_window(plain);
    WindowRecord* w = open_window(5, 10, 7, 40, TEXT, FRAME, SHADOW, WF_FRAME | WF_EXPLODE | WF_SOUND);
    EXPECT_EQ(machine_->take_tones().size(), 1u);
    EXPECT_EQ(screen(), plain_screen);
    close_window(w);
    EXPECT_EQ(screen(), background);
}

}  // namespace
