#include <string>
#include <tuple>

#include "window_test_pc.h"

namespace {

constexpr int TEXT = 0x6F, FRAME = 0x6E, SHADOW = 0x08;

// A framed window on rows 5-10, columns 10-40: interior rows 6-9, columns 11-39 (4 x 29).
class TextOutputTest : public WindowTestPc {
protected:
    void SetUp() override
    {
        WindowTestPc::SetUp();
        background_ = fill_pattern();
        window_ = open_window(5, 10, 10, 40, TEXT, FRAME, SHADOW, WF_FRAME);
        ASSERT_NE(window_, nullptr);
    }
    // Interior rows with text of their own: "row0....", "row1....", ...
    void label_rows()
    {
        for (int r = 0; r < 4; ++r)
            print_at(r, 0, ("row" + std::to_string(r) + std::string(25, char('a' + r))).c_str());
    }
    // Every cell outside the interior, as it is now.
    std::vector<uint16_t> outside_interior()
    {
        std::vector<uint16_t> cells;
        for (int row = 0; row < ROWS; ++row)
            for (int col = 0; col < COLS; ++col)
                if (row < 6 || row > 9 || col < 11 || col > 39) cells.push_back(cell(row, col));
        return cells;
    }
    std::string interior_row(int r) { return text_at(6 + r, 11, 29); }

    std::vector<uint16_t> background_;
    WindowRecord* window_ = nullptr;
};

// ---- direct writers ------------------------------------------------------------------------

TEST_F(TextOutputTest, DirectWritersUseWindowCoordinatesAndMoveOnlyTheirCursor)
{
    print_at(1, 2, "abc");
    EXPECT_EQ(text_at(7, 13, 3), "abc");
    EXPECT_EQ(attr_at(7, 13), TEXT);
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(6, 11));
    EXPECT_EQ(std::make_tuple(int(screen_row), int(screen_col)), std::make_tuple(7, 16));

    print_at_attr(2, 0, 0x4E, "de");
    EXPECT_EQ(cell(8, 11), 0x4E << 8 | 'd');

    EXPECT_EQ(print_here("xy"), 2);
    EXPECT_EQ(print_here_attr(0x1F, "z"), 1);
    EXPECT_EQ(text_at(6, 11, 3), "xyz");
    EXPECT_EQ(attr_at(6, 13), 0x1F);
    EXPECT_EQ(win_cursor_col, 14);

    EXPECT_EQ(printf_here("%02X-", 0xA), 3);
    EXPECT_EQ(printf_here_attr(0x4E, "%d", 42), 2);
    EXPECT_EQ(text_at(6, 14, 5), "0A-42");
    EXPECT_EQ(win_cursor_col, 19);
    EXPECT_EQ(printf_at(3, 1, "%s=%d", "n", 7), 3);
    EXPECT_EQ(printf_at_attr(3, 5, 0x1F, "%c", '!'), 1);
    EXPECT_EQ(text_at(9, 12, 5), "n=7 !");
    EXPECT_EQ(attr_at(9, 16), 0x1F);
    EXPECT_EQ(win_cursor_col, 19);

    // No wrapping, clipping or control characters: a text runs on across the frame.
    print_at(0, 27, "12\n4");
    EXPECT_EQ(text_at(6, 38, 4), "12\n4");
}

TEST_F(TextOutputTest, FormattedTextIsCutToTheFormattingBuffer)
{
    std::string long_text(400, 'x');
    auto before = screen();
    EXPECT_EQ(printf_at(0, 0, "%s", long_text.c_str()), FORMAT_BUFFER_SIZE - 1);
    // 319 cells from (6, 11) on, running through the rows; the next one is untouched.
    int start = 6 * 80 + 11;
    EXPECT_EQ(char_at((start + 318) / 80, (start + 318) % 80), 'x');
    EXPECT_EQ(cell((start + 319) / 80, (start + 319) % 80), before[size_t(start + 319)]);

    set_window_cursor(0, 0);
    EXPECT_EQ(printf_here("%s%s", long_text.c_str(), long_text.c_str()), FORMAT_BUFFER_SIZE - 1);
    EXPECT_EQ(win_cursor_col, 11 + FORMAT_BUFFER_SIZE - 1);
}

TEST_F(TextOutputTest, AFormattedNulEndsTheCellsButNotTheLength)
{
    const uint16_t after_b = cell(6, 13);
    set_window_cursor(0, 0);
    EXPECT_EQ(printf_here("ab%cde", 0), 5);
    EXPECT_EQ(text_at(6, 11, 2), "ab");
    EXPECT_EQ(cell(6, 13), after_b) << "nothing written from the NUL on";
    EXPECT_EQ(win_cursor_col, 16);
    EXPECT_EQ(printf_here_attr(0x4E, "%c%s", 0, "xyz"), 4);
    EXPECT_EQ(win_cursor_col, 20);
    EXPECT_EQ(printf_at(1, 0, "q%cr", 0), 3) << "as printf_at counts";
}

// ---- titles ----------------------------------------------------------------------------------

TEST_F(TextOutputTest, TitlesArePlacedByPositionBetweenBrackets)
{
    // interior columns 11-39; "Title" is 5 long.
    // clang-format off
    const std::tuple<int, int, int> cases[] = {
        // position, row, first column
        {0, 5, 23},  {1, 5, 12},  {2, 5, 34}, {3, 10, 23},
        {4, 10, 12}, {5, 10, 34}, {6, 10, 23}, {-1, 5, 23},
    };
    // clang-format on
    for (auto [position, row, col] : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << position);
        draw_frame(5, 10, 10, 40, FRAME);
        EXPECT_EQ(print_title(position, 0x4F, "%s", "Title"), 5);
        EXPECT_EQ(text_at(row, col - 1, 7), "\xB5Title\xC6");
        EXPECT_EQ(attr_at(row, col - 1), FRAME);
        EXPECT_EQ(attr_at(row, col), 0x4F);
        EXPECT_EQ(attr_at(row, col + 4), 0x4F);
        EXPECT_EQ(attr_at(row, col + 5), FRAME);
        int other = row == 5 ? 10 : 5;
        EXPECT_EQ(text_at(other, 11, 29), std::string(29, '\xCD'));
    }
}

TEST_F(TextOutputTest, LongTitlesAreCutToTheInteriorLessTwo)
{
    std::string long_title(200, 'T');
    EXPECT_EQ(print_title(1, 0x4F, "%s", long_title.c_str()), 27);
    EXPECT_EQ(cell(5, 11), FRAME << 8 | 0xB5);
    EXPECT_EQ(text_at(5, 12, 27), std::string(27, 'T'));
    EXPECT_EQ(cell(5, 39), FRAME << 8 | 0xC6);
    EXPECT_EQ(cell(5, 40), FRAME << 8 | 0xBB);  // the corner stays
}

TEST_F(TextOutputTest, TitleOfAWindowWithoutFrameWritesNothing)
{
    WindowRecord* plain = open_window(12, 10, 16, 40, TEXT, FRAME, SHADOW, 0);
    auto before = screen();
    EXPECT_EQ(print_title(0, 0x4F, "Nothing"), 0);
    EXPECT_EQ(screen(), before);
    close_window(plain);
}

// ---- screen-level writers ------------------------------------------------------------------

TEST_F(TextOutputTest, ScreenWriterWrapsEagerlyAndScrollsOnlyForTheNextCharacter)
{
    close_window(window_);
    screen_attr = 0x07;
    std::string full_row(80, 'F');
    auto row_1 = text_at(1, 0, 80);
    print_screen_attr(24, 0, 0x4F, full_row.c_str());
    EXPECT_EQ(std::make_tuple(int(screen_row), int(screen_col)), std::make_tuple(25, 0));
    EXPECT_EQ(text_at(1, 0, 80), row_1);  // nothing scrolled yet

    put_screen_char('\n');  // one scroll, the cursor still below the screen
    EXPECT_EQ(std::make_tuple(int(screen_row), int(screen_col)), std::make_tuple(25, 0));
    EXPECT_EQ(text_at(0, 0, 80), row_1);
    EXPECT_EQ(text_at(23, 0, 80), full_row);

    put_screen_char('Z');  // a second scroll: an empty line between
    EXPECT_EQ(text_at(22, 0, 80), full_row);
    EXPECT_EQ(text_at(23, 0, 80), std::string(80, ' '));
    EXPECT_EQ(attr_at(23, 0), 0x07);
    EXPECT_EQ(cell(24, 0), 0x07 << 8 | 'Z');
    EXPECT_EQ(std::make_tuple(int(screen_row), int(screen_col)), std::make_tuple(24, 1));
}

TEST_F(TextOutputTest, InterpretingScreenWriterBlanksScrolledLinesInTheAttributeBeforeTheCall)
{
    close_window(window_);
    screen_attr = 0x07;
    write_screen_attr(24, 75, 0x4E, "abcdef\nX");
    EXPECT_EQ(text_at(22, 75, 5), "abcde");
    EXPECT_EQ(cell(23, 0), 0x4E << 8 | 'f');
    EXPECT_EQ(cell(24, 0), 0x4E << 8 | 'X');
    EXPECT_EQ(cell(24, 1), 0x07 << 8 | ' ');
    EXPECT_EQ(cell(23, 1), 0x07 << 8 | ' ');
    EXPECT_EQ(screen_attr, 0x07);
    EXPECT_EQ(pending_screen_attr, NO_ATTR);

    // write_screen takes screen_attr for both.
    screen_attr = 0x1F;
    write_screen(10, 0, "q");
    EXPECT_EQ(cell(10, 0), 0x1F << 8 | 'q');
}

TEST_F(TextOutputTest, ScreenTeletypeControlCharacters)
{
    close_window(window_);
    screen_attr = 0x07;
    auto at = [] { return std::make_tuple(int(screen_row), int(screen_col)); };

    screen_row = 3, screen_col = 0;
    put_screen_char('\b');
    EXPECT_EQ(at(), std::make_tuple(3, 0));
    screen_col = 5;
    put_screen_char('\b');
    EXPECT_EQ(at(), std::make_tuple(3, 4));
    put_screen_char('\v');
    EXPECT_EQ(at(), std::make_tuple(4, 4));
    put_screen_char('\r');
    EXPECT_EQ(at(), std::make_tuple(4, 0));

    // A tab is eight spaces from where the cursor is, not up to a tab stop.
    screen_col = 5;
    auto before = text_at(4, 0, 20);
    put_screen_char('\t');
    EXPECT_EQ(at(), std::make_tuple(4, 13));
    EXPECT_EQ(text_at(4, 0, 20), before.substr(0, 5) + std::string(8, ' ') + before.substr(13));
    EXPECT_EQ(attr_at(4, 12), 0x07);

    // A form feed is one line feed per screen row: from row 0 that scrolls once.
    auto row_1 = text_at(1, 0, 80);
    screen_row = 0, screen_col = 7;
    put_screen_char('\f');
    EXPECT_EQ(at(), std::make_tuple(24, 0));
    EXPECT_EQ(text_at(0, 0, 80), row_1);

    // The bell writes no cell.
    auto screen_before = screen();
    put_screen_char(7);
    EXPECT_EQ(screen(), screen_before);
    EXPECT_EQ(at(), std::make_tuple(24, 0));
}

// ---- window-level writers --------------------------------------------------------------------

TEST_F(TextOutputTest, WindowTeletypeWrapsLazily)
{
    std::string width(29, 'w');
    set_window_cursor(0, 0);
    for (char c : width) put_window_char(c);
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(6, 40));
    put_window_char('\n');
    put_window_char('Q');
    EXPECT_EQ(interior_row(0), width);
    EXPECT_EQ(cell(7, 11), TEXT << 8 | 'Q');
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(7, 12));
    EXPECT_EQ(pending_window_attr, NO_ATTR);
}

TEST_F(TextOutputTest, LineFeedOnTheLastRowScrollsOnlyTheInterior)
{
    label_rows();
    auto outside = outside_interior();
    auto row_1 = interior_row(1), row_3 = interior_row(3);
    win_attr = 0x4F;
    set_window_cursor(3, 5);
    put_window_char('\n');
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(9, 11));
    EXPECT_EQ(interior_row(0), row_1);
    EXPECT_EQ(interior_row(2), row_3);
    EXPECT_EQ(interior_row(3), std::string(29, ' '));
    EXPECT_EQ(attr_at(9, 20), 0x4F);
    EXPECT_EQ(outside_interior(), outside);
}

TEST_F(TextOutputTest, WindowTeletypeControlCharacters)
{
    set_window_cursor(1, 0);
    put_window_char('\b');  // at the left column: nothing
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(7, 11));

    set_window_cursor(1, 3);
    write_window_here_attr(0x4F, "\t|");
    EXPECT_EQ(text_at(7, 14, 9), "        |");
    EXPECT_EQ(attr_at(7, 14), 0x4F);
    EXPECT_EQ(attr_at(7, 22), 0x4F);
    put_window_char('\r');
    EXPECT_EQ(win_cursor_col, 11);
    set_window_cursor(1, 4);
    put_window_char('\v');
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(8, 15));

    // A form feed in an interior four rows high is three line feeds.
    set_window_cursor(0, 4);
    put_window_char('\f');
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(9, 11));
    label_rows();
    auto row_2 = interior_row(2);
    set_window_cursor(2, 0);
    put_window_char('\f');  // rows 3, then two scrolls
    EXPECT_EQ(win_cursor_row, 9);
    EXPECT_EQ(interior_row(0), row_2);
    EXPECT_EQ(interior_row(2), std::string(29, ' '));
}

TEST_F(TextOutputTest, WindowWritersWrapAndScrollInsideTheInterior)
{
    label_rows();
    auto outside = outside_interior();
    print_window_attr(3, 25, 0x4F, "abcdefgh");
    EXPECT_EQ(text_at(8, 36, 4), "abcd");
    EXPECT_EQ(text_at(9, 11, 4), "efgh");
    EXPECT_EQ(attr_at(9, 11), 0x4F);
    EXPECT_EQ(attr_at(9, 20), TEXT);  // the uncovered line in win_attr
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(9, 15));
    EXPECT_EQ(outside_interior(), outside);

    // Interpreting: characters in the call's attribute, lines it uncovers in win_attr.
    write_window_attr(3, 0, 0x1E, "x\ny");
    EXPECT_EQ(cell(8, 11), 0x1E << 8 | 'x');
    EXPECT_EQ(cell(9, 11), 0x1E << 8 | 'y');
    EXPECT_EQ(cell(9, 12), TEXT << 8 | ' ');
    print_window(0, 0, "pw");
    EXPECT_EQ(cell(6, 11), TEXT << 8 | 'p');
    EXPECT_EQ(outside_interior(), outside);
}

// ---- single operations -----------------------------------------------------------------------

TEST_F(TextOutputTest, PaintAttrStopsAtTheRightEdgeAndKeepsCharacters)
{
    label_rows();
    auto row_1 = interior_row(1);
    paint_attr(1, 20, 0x4F, 50);
    for (int col = 31; col <= 39; ++col) EXPECT_EQ(attr_at(7, col), 0x4F);
    EXPECT_EQ(attr_at(7, 30), TEXT);
    EXPECT_EQ(attr_at(7, 40), FRAME);
    EXPECT_EQ(interior_row(1), row_1);

    paint_attr(10, 0, 0x1E, 3);  // a row below the interior is its last row
    EXPECT_EQ(attr_at(9, 13), 0x1E);
    EXPECT_EQ(attr_at(9, 14), TEXT);
    auto before = screen();
    paint_attr(0, 30, 0x1E, 5);  // starts right of the interior
    EXPECT_EQ(screen(), before);
}

TEST_F(TextOutputTest, WindowCursorIsLimitedToTheInteriorAndMovesTheHardwareCursor)
{
    screen_row = 2, screen_col = 3;
    set_window_cursor(100, 100);
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(9, 39));
    pc::VideoView view = machine_->video_view();
    EXPECT_EQ(std::make_tuple(view.cursor_row, view.cursor_col), std::make_tuple(9, 39));
    EXPECT_EQ(std::make_tuple(int(screen_row), int(screen_col)), std::make_tuple(2, 3));

    set_window_cursor(-20, -30);  // below screen row and column 0: raised to 0
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(0, 0));
    set_window_cursor(2, 4);
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(8, 15));
}

TEST_F(TextOutputTest, ClearAndScrollTheInterior)
{
    label_rows();
    auto outside = outside_interior();
    auto row_0 = interior_row(0), row_1 = interior_row(1), row_2 = interior_row(2);

    scroll_window_down();
    EXPECT_EQ(interior_row(0), std::string(29, ' '));
    EXPECT_EQ(interior_row(1), row_0);
    EXPECT_EQ(interior_row(3), row_2);
    scroll_window_up();
    EXPECT_EQ(interior_row(0), row_0);
    EXPECT_EQ(interior_row(1), row_1);
    EXPECT_EQ(interior_row(3), std::string(29, ' '));
    EXPECT_EQ(outside_interior(), outside);

    win_attr = 0x1E;
    set_window_cursor(3, 3);
    clear_window();
    for (int r = 0; r < 4; ++r) EXPECT_EQ(interior_row(r), std::string(29, ' '));
    EXPECT_EQ(attr_at(8, 30), 0x1E);
    EXPECT_EQ(std::tie(win_cursor_row, win_cursor_col), std::make_tuple(6, 11));
    EXPECT_EQ(outside_interior(), outside);
}

TEST_F(TextOutputTest, PutWindowCellStopsAtTheRightAndBottomEdgesOnly)
{
    put_window_cell(3, 28, 0x4F, '*');
    EXPECT_EQ(cell(9, 39), 0x4F << 8 | '*');
    auto before = screen();
    put_window_cell(4, 0, 0x4F, '*');   // below
    put_window_cell(0, 29, 0x4F, '*');  // right
    EXPECT_EQ(screen(), before);
    // Above and left of the interior are not limited: these land on the frame.
    put_window_cell(-1, 0, 0x4F, '+');
    put_window_cell(0, -1, 0x4F, '+');
    EXPECT_EQ(cell(5, 11), 0x4F << 8 | '+');
    EXPECT_EQ(cell(6, 10), 0x4F << 8 | '+');
}

}  // namespace
