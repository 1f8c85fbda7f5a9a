#include "lib/machine/screen_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/lib/machine/test_pc.h"

namespace {

constexpr uint16_t blank(int attr)
{
    return uint16_t(0x20 | attr << 8);
}

struct Rect {
    int top, left, bottom, right;
    bool contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};

// Every cell outside `rect` still holds the pattern.
void expect_outside_untouched(TestPc& pc, const Rect& rect)
{
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (!rect.contains(r, c)) {
                ASSERT_EQ(pc.cell(r, c), TestPc::pattern(r, c)) << r << "," << c;
            }
}

}  // namespace

TEST(ScreenDriver, ScrollsThatClearTheWholeRectangle)
{
    const Rect rect{2, 10, 5, 20};  // four rows
    for (bool up : {true, false}) {
        for (int lines : {0, 4, 5, 200}) {
            TestPc pc;
            pc.fill_pattern();
            if (up) {
                scroll_rect_up(rect.top, rect.left, rect.bottom, rect.right, lines, 0x1E);
            } else {
                scroll_rect_down(rect.top, rect.left, rect.bottom, rect.right, lines, 0x1E);
            }
            for (int r = rect.top; r <= rect.bottom; ++r)
                for (int c = rect.left; c <= rect.right; ++c)
                    ASSERT_EQ(pc.cell(r, c), blank(0x1E)) << (up ? "up " : "down ") << lines;
            expect_outside_untouched(pc, rect);
        }
    }
}

TEST(ScreenDriver, ScrollUpMovesRowsAndBlanksTheBottom)
{
    const Rect rect{2, 10, 5, 20};
    for (int lines : {1, 2}) {
        TestPc pc;
        pc.fill_pattern();
        scroll_rect_up(rect.top, rect.left, rect.bottom, rect.right, lines, 0x30);
        for (int r = rect.top; r <= rect.bottom; ++r) {
            for (int c = rect.left; c <= rect.right; ++c) {
                const uint16_t expected =
                    r + lines <= rect.bottom ? TestPc::pattern(r + lines, c) : blank(0x30);
                ASSERT_EQ(pc.cell(r, c), expected) << lines << ": " << r << "," << c;
            }
        }
        expect_outside_untouched(pc, rect);
    }
}

TEST(ScreenDriver, ScrollDownMovesRowsAndBlanksTheTop)
{
    const Rect rect{2, 10, 5, 20};
    for (int lines : {1, 3}) {
        TestPc pc;
        pc.fill_pattern();
        scroll_rect_down(rect.top, rect.left, rect.bottom, rect.right, lines, 0x30);
        for (int r = rect.top; r <= rect.bottom; ++r) {
            for (int c = rect.left; c <= rect.right; ++c) {
                const uint16_t expected = r - lines >= rect.top ? TestPc::pattern(r - lines, c) : blank(0x30);
                ASSERT_EQ(pc.cell(r, c), expected) << lines << ": " << r << "," << c;
            }
        }
        expect_outside_untouched(pc, rect);
    }
}

TEST(ScreenDriver, OneRowRectangleScrolledByOneIsCleared)
{
    TestPc pc;
    pc.fill_pattern();
    scroll_rect_up(7, 0, 7, 79, 1, 0x47);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(pc.cell(7, c), blank(0x47));
    expect_outside_untouched(pc, Rect{7, 0, 7, 79});
}

TEST(ScreenDriver, FillAttrClipsToTheScreen)
{
    const struct {
        int row, col, count;
        Rect painted;  // empty when top > bottom
        // clang-format off
    } cases[] = {
        {24, 70, 20, {24, 70, 24, 79}},  // cut at the end of the row
        {30, 0, 5, {24, 0, 24, 4}},      // below the screen: the last row
        {10, 85, 3, {1, 1, 0, 0}},       // right of the screen: nothing
        {10, 5, 0, {1, 1, 0, 0}},        // nothing to paint
        {3, 0, 80, {3, 0, 3, 79}},
    };
    // clang-format on
    for (const auto& c : cases) {
        TestPc pc;
        pc.fill_pattern();
        fill_attr(c.row, c.col, 0x5A, c.count);
        for (int r = 0; r < 25; ++r) {
            for (int col = 0; col < 80; ++col) {
                const uint16_t original = TestPc::pattern(r, col);
                const uint16_t expected =
                    c.painted.contains(r, col) ? uint16_t((original & 0xFF) | 0x5A00) : original;
                ASSERT_EQ(pc.cell(r, col), expected)
                    << c.row << "," << c.col << "," << c.count << " at " << r << "," << col;
            }
        }
    }
}

TEST(ScreenDriver, PutTextRunsOnIntoTheNextRow)
{
    TestPc pc;
    put_text_attr(3, 78, 0x1F, "ABCD");
    EXPECT_EQ(pc.cell(3, 78), 0x1F41);
    EXPECT_EQ(pc.cell(3, 79), 0x1F42);
    EXPECT_EQ(pc.cell(4, 0), 0x1F43);
    EXPECT_EQ(pc.cell(4, 1), 0x1F44);
    EXPECT_EQ(screen_row, 3);
    EXPECT_EQ(screen_col, 82);
}

TEST(ScreenDriver, PutTextFamilyCursorAndAttributes)
{
    TestPc pc;
    pc.fill_pattern();
    screen_attr = 0x2E;
    screen_row = 5;
    screen_col = 10;
    put_text("");
    EXPECT_EQ(screen_row, 5);
    EXPECT_EQ(screen_col, 10);
    EXPECT_EQ(pc.cell(5, 10), TestPc::pattern(5, 10));

    put_text("\x01\n");  // control characters are written as they are
    EXPECT_EQ(pc.cell(5, 10), 0x2E01);
    EXPECT_EQ(pc.cell(5, 11), 0x2E0A);
    EXPECT_EQ(screen_col, 12);

    put_text_here_attr(0x70, "x");
    EXPECT_EQ(pc.cell(5, 12), 0x7078);
    EXPECT_EQ(screen_col, 13);

    put_text_at(20, 250, "\xDB");  // screen_col wraps as an 8-bit value
    EXPECT_EQ(screen_row, 20);
    EXPECT_EQ(screen_col, 251);
    EXPECT_EQ(pc.memory().peek16(0xB800, uint16_t((20 * 80 + 250) * 2)), 0x2EDB);
}

TEST(ScreenDriver, ScrollScreenUp)
{
    TestPc pc;
    pc.fill_pattern();
    screen_attr = 0x17;
    scroll_screen_up();
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(pc.cell(r, c), TestPc::pattern(r + 1, c));
    for (int c = 0; c < 80; ++c) EXPECT_EQ(pc.cell(24, c), blank(0x17));

    // One row: only that row is blanked, the next row in memory stays.
    pc.fill_pattern();
    screen_rows = 1;
    scroll_screen_up();
    for (int c = 0; c < 80; ++c) EXPECT_EQ(pc.cell(0, c), blank(0x17));
    EXPECT_EQ(pc.cell(1, 0), TestPc::pattern(1, 0));
}

TEST(ScreenDriver, SpansRoundTripAndPutCellDrawingModes)
{
    TestPc pc;
    pc.fill_pattern();
    std::vector<uint8_t> saved(2 * 7);
    save_span(6, 3, 9, saved.data());
    EXPECT_EQ(saved[0], TestPc::pattern(6, 3) & 0xFF);  // character first, then attribute
    EXPECT_EQ(saved[1], TestPc::pattern(6, 3) >> 8);
    scroll_rect_up(6, 0, 6, 79, 0, 0x07);
    restore_span(6, 3, 9, saved.data());
    for (int c = 3; c <= 9; ++c) EXPECT_EQ(pc.cell(6, c), TestPc::pattern(6, c));
    EXPECT_EQ(pc.cell(6, 2), blank(0x07));
    EXPECT_EQ(pc.cell(6, 10), blank(0x07));

    put_cell(0, 0, 0x4F, 'Z');
    EXPECT_EQ(pc.cell(0, 0), 0x4F5A);
    EXPECT_EQ(pc.cell(0, 1), TestPc::pattern(0, 1));
    drawing_mode = DRAW_XOR;
    put_cell(0, 0, 0x07, 0x5F);
    EXPECT_EQ(pc.cell(0, 0), 0x4F5A ^ 0x075F);
    put_cell(0, 0, 0x07, 0x5F);
    EXPECT_EQ(pc.cell(0, 0), 0x4F5A);
}

TEST(ScreenDriver, CursorShapePresets)
{
    const struct {
        int mode, rows;
        void (*preset)();
        uint8_t start, end, character;
        // clang-format off
    } cases[] = {
        {3, 25, cursor_block, 0, 7, 0xDB},      {7, 25, cursor_block, 0, 13, 0xDB},
        {3, 25, cursor_midline, 3, 4, 0xC4},    {7, 25, cursor_midline, 9, 10, 0xC4},
        {3, 25, cursor_underline, 6, 7, 0x5F},  {3, 50, cursor_underline, 6, 7, 0x5F},
        {7, 25, cursor_underline, 12, 13, 0x5F}, {7, 43, cursor_underline, 6, 7, 0x5F},
        {3, 25, cursor_hidden, 0x20, 0, 0x00},   {7, 25, cursor_hidden, 0x20, 0, 0x00},
    };
    // clang-format on
    TestPc pc;
    for (const auto& c : cases) {
        video_mode = uint8_t(c.mode);
        screen_rows = uint16_t(c.rows);
        cursor_char = 0x11;
        c.preset();
        uint8_t end = 0xFF, start = 0xFF;
        get_cursor_shape(&end, &start);
        EXPECT_EQ(start, c.start) << "mode " << c.mode << " rows " << c.rows;
        if (c.start != 0x20) {
            EXPECT_EQ(end, c.end) << "mode " << c.mode << " rows " << c.rows;
        }
        EXPECT_EQ(cursor_char, c.character);
    }
}

TEST(ScreenDriver, CursorShapeSavedAndRestoredExactly)
{
    TestPc pc;
    cursor_hidden();
    uint8_t end = 0, start = 0;
    get_cursor_shape(&end, &start);
    cursor_block();
    cursor_char = 0x33;
    set_cursor_shape(end, start);
    uint8_t end2 = 0, start2 = 0;
    get_cursor_shape(&end2, &start2);
    EXPECT_EQ(start2, start);
    EXPECT_EQ(end2, end);
    EXPECT_EQ(cursor_char, 0x33);
    EXPECT_FALSE(pc.machine->video_view().cursor_visible);

    set_cursor_shape(7, 6);  // end line first
    get_cursor_shape(&end, &start);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 7);
}

TEST(ScreenDriver, CursorPositionAndClears)
{
    TestPc pc;
    set_cursor(10, 33);
    EXPECT_EQ(screen_row, 10);
    EXPECT_EQ(screen_col, 33);
    pc::VideoView view = pc.machine->video_view();
    EXPECT_EQ(view.cursor_row, 10);
    EXPECT_EQ(view.cursor_col, 33);

    set_hw_cursor(2, 4);
    EXPECT_EQ(screen_row, 10);
    EXPECT_EQ(screen_col, 33);
    view = pc.machine->video_view();
    EXPECT_EQ(view.cursor_row, 2);
    EXPECT_EQ(view.cursor_col, 4);

    pc.fill_pattern();
    screen_attr = 0x1E;
    clear_screen();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(pc.cell(r, c), blank(0x1E));
    EXPECT_EQ(screen_row, 10);
    EXPECT_EQ(pc.machine->video_view().cursor_row, 2);

    pc.fill_pattern();
    clear_screen_attr(0x07);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(pc.cell(r, c), blank(0x07));
    view = pc.machine->video_view();
    EXPECT_EQ(view.cursor_row, 0);
    EXPECT_EQ(view.cursor_col, 0);
    EXPECT_EQ(screen_row, 0);
    EXPECT_EQ(screen_col, 0);
}

TEST(ScreenDriver, GraphicsModeClearsFillWords)
{
    TestPc pc;
    for (int mode : {4, 8}) {
        const int words = mode == 8 ? 16384 : 8192;
        std::fill_n(pc.memory().pointer(0xB800, 0), 0x8000 + 4, uint8_t(0xAA));
        video_mode = uint8_t(mode);
        clear_screen_attr(0x1234);
        EXPECT_EQ(pc.memory().peek16(0xB800, 0), 0x1234);
        EXPECT_EQ(pc.memory().peek16(0xB800, uint16_t((words - 1) * 2)), 0x1234);
        EXPECT_EQ(pc.memory().peek16(0xB800, uint16_t(words * 2)), 0xAAAA) << "mode " << mode;
    }
    video_mode = 6;
    clear_screen();
    EXPECT_EQ(pc.memory().peek16(0xB800, 0), 0x0000);
    EXPECT_EQ(pc.memory().peek16(0xB800, 16382), 0x0000);
}
