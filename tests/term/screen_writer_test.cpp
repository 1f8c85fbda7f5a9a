#include "term/screen_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "term/cp437.h"
#include "support/unknown_sequences_fail.h"

namespace term {
namespace {

using testing_support::TerminalCell;
using testing_support::TerminalModel;
using testing_support::unknown_sequences_fail;

pc::VideoView make_view(uint16_t fill = 0x0720, int rows = 25, int cols = 80) {
    pc::VideoView view;
    view.rows = rows;
    view.cols = cols;
    view.cells.assign(size_t(rows) * cols, fill);
    view.cursor_visible = false;
    return view;
}

void set(pc::VideoView& view, int row, int col, uint8_t ch, uint8_t attr) {
    view.cells[size_t(row) * view.cols + col] = uint16_t(attr << 8 | ch);
}

// What the eye sees of a rendition on a blank cell: the background, or the foreground when
// reversed, and an underline.
struct BlankLook {
    bool reverse, underline, bold;
    std::string colour;
    bool operator==(const BlankLook&) const = default;
};
BlankLook blank_look(const Rendition& r) {
    return {r.reverse, r.underline, r.reverse && r.bold, r.reverse ? r.fg : r.bg};
}

// The line-drawing pairs of a VT100-like terminal's acsc, and its smacs / rmacs.
const TerminalCaps VT100_LINES{.utf8 = false,
                               .acs_pairs = "``aaffggjjkkllmmnnooqqssttuuvvwwxxyyzz{{||}}~~++,,--..00hh",
                               .enter_acs = "\x1b(0",
                               .leave_acs = "\x1b(B"};

// The glyph a terminal with `caps` shows for `code`, and whether in its line-drawing set.
TerminalCell glyph_shown(uint8_t code, const TerminalCaps& caps) {
    if (caps.utf8) return TerminalCell{std::string(cp437_glyph(code)), {}, false};
    const Cp437Ascii choice = cp437_ascii(code);
    for (const char* name = choice.acs; *name && !caps.enter_acs.empty(); ++name) {
        for (size_t at = 0; at + 1 < caps.acs_pairs.size(); at += 2) {
            if (caps.acs_pairs[at] == *name) return TerminalCell{caps.acs_pairs.substr(at + 1, 1), {}, true};
        }
    }
    return TerminalCell{std::string(1, choice.ascii), {}, false};
}

// The model shows exactly what the PC's screen shows, cursor included; a blank cell in any
// rendition that shows its background.
void expect_shows(const TerminalModel& vt, const pc::VideoView& view, ColourDepth depth,
                  const TerminalCaps& caps = {}) {
    for (int r = 0; r < view.rows; ++r) {
        for (int c = 0; c < view.cols; ++c) {
            const uint16_t cell = view.cells[size_t(r) * view.cols + c];
            const CellLook look = look_for_attribute(uint8_t(cell >> 8), view.monochrome);
            const bool hidden = look.fg == look.bg && !look.underline;
            const uint8_t ch = uint8_t(cell);
            const bool blank = hidden || ch == 0x00 || ch == 0x20 || ch == 0xFF;
            const TerminalCell shown = glyph_shown(blank ? 0x20 : ch, caps);
            ASSERT_EQ(vt.at(r, c).glyph, shown.glyph) << "at " << r << "," << c;
            ASSERT_EQ(vt.at(r, c).acs, shown.acs) << "at " << r << "," << c;
            if (blank)
                ASSERT_EQ(blank_look(vt.at(r, c).rendition), blank_look(rendition_for(look, depth)))
                    << "at " << r << "," << c;
            else ASSERT_EQ(vt.at(r, c).rendition, rendition_for(look, depth)) << "at " << r << "," << c;
        }
    }
    ASSERT_EQ(vt.cursor_visible, view.cursor_visible);
    if (view.cursor_visible) {
        ASSERT_EQ(vt.row(), view.cursor_row);
        ASSERT_EQ(vt.col(), view.cursor_col);
    }
}

TEST(ScreenWriter, FirstUpdatePaintsAllThenNothingWhenNothingChanged) {
    ScreenWriter writer;
    TerminalModel vt(25, 80, unknown_sequences_fail());
    pc::VideoView view = make_view(0x17B1);
    set(view, 0, 0, 'Z', 0x70);
    set(view, 24, 79, 0xC9, 0x4E);
    vt.feed(writer.update(view, 25, 80));
    expect_shows(vt, view, ColourDepth::truecolor);
    EXPECT_EQ(writer.update(view, 25, 80), "");
}

TEST(ScreenWriter, ChangedCellsCostTheFewestBytes) {
    ScreenWriter writer(TerminalCaps{.depth = ColourDepth::ansi16});
    pc::VideoView view = make_view(0x0741);  // 'A' in light grey on black
    writer.update(view, 25, 80);

    set(view, 10, 40, 'X', 0x07);
    EXPECT_EQ(writer.update(view, 25, 80), "\x1b[11;41HX");

    // Two cells apart on one row: the unchanged one between is cheaper written again than skipped,
    // and so is the one after the last change, from where the terminal's cursor stood.
    set(view, 10, 42, 'Y', 0x07);
    set(view, 10, 44, 'Z', 0x07);
    EXPECT_EQ(writer.update(view, 25, 80), "AYAZ");

    // Far apart on one row: a forward move. Start of the next row: CR LF. Another row: absolute.
    set(view, 10, 45, 'a', 0x07);
    set(view, 10, 60, 'b', 0x07);
    set(view, 11, 0, 'c', 0x07);
    set(view, 20, 30, 'd', 0x07);
    EXPECT_EQ(writer.update(view, 25, 80), "a\x1b[14Cb\r\nc\x1b[21;31Hd");

    // A new foreground only: one SGR parameter, with the cell in the present rendition first,
    // so that nothing changes back.
    set(view, 12, 5, 'd', 0x0F);
    set(view, 12, 6, 'e', 0x07);
    EXPECT_EQ(writer.update(view, 25, 80), "\x1b[13;7He\x1b[2D\x1b[97md");
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One column back is the terminal's cub1 where it has one (a backspace on xterm), one row down
// its cud1 unless that is a line feed; column and row addresses only where terminfo has hpa
// and vpa.
TEST(ScreenWriter, MovesAreTheTerminalsOwnCheapestEntries) {
    struct Case {
        const char* what;
        std::string left_one, down_one;
        bool addresses;
        std::string back_one, down_a_row, to_column;
    };
    const Case cases[] = {
        {"xterm", "\b", "\n", true, "\b", "\x1b[B", "\x1b[5G"},
        {"no cub1 or cud1", "", "", true, "\x1b[D", "\x1b[B", "\x1b[5G"},
        {"no hpa or vpa", "\b", "\n", false, "\b", "\x1b[B", "\x1b[39D"},
        {"a cud1 of its own (VT52)", "\b",
         "\x1b"
         "B",
         true, "\b",
         "\x1b"
         "B",
         "\x1b[5G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalCaps caps{.depth = ColourDepth::ansi16};
        caps.left_one = c.left_one;
        caps.down_one = c.down_one;
        caps.column_address = caps.row_address = c.addresses;
        ScreenWriter writer(caps);
        pc::VideoView view = make_view(0x0741);
        writer.update(view, 25, 80);
        // The clock's last digit, then the one before it: the cursor stands just after the first.
        set(view, 10, 41, 'X', 0x07);
        writer.update(view, 25, 80);
        set(view, 10, 41, 'Y', 0x07);
        EXPECT_EQ(writer.update(view, 25, 80), c.back_one + "Y");
        set(view, 11, 42, 'Z', 0x07);
        EXPECT_EQ(writer.update(view, 25, 80), c.down_a_row + "Z");
        set(view, 11, 4, 'W', 0x07);
        EXPECT_EQ(writer.update(view, 25, 80), c.to_column + "W");
    }
}

// REP only after an ASCII glyph: a terminal that claims REP may repeat nothing longer (tmux
// does not), whatever TERM says. The model fails a REP after any other glyph.
TEST(ScreenWriter, RunsOfOneAsciiGlyphAreRepeatedWhereTheTerminalCan) {
    struct Case {
        const char* what;
        bool utf8, repeat;
        uint8_t code;
        std::string twenty;  // how a run of 20 of them goes out
    };
    const std::string shade = "\xE2\x96\x92";
    std::string shades;
    for (int k = 0; k < 20; ++k) shades += shade;
    // clang-format off
    const Case cases[] = {
        {"a letter", true, true, 'x', "x\x1b[19b"},
        {"a letter, no REP", true, false, 'x', std::string(20, 'x')},
        {"a shade in UTF-8", true, true, 0xB1, shades},
        {"a shade in the line-drawing set", false, true, 0xB1, "\x1b(0a\x1b[19b"},
        {"a shade in the line-drawing set, no REP", false, false, 0xB1, "\x1b(0" + std::string(20, 'a')},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalCaps caps = c.utf8 ? TerminalCaps{} : VT100_LINES;
        caps.depth = ColourDepth::ansi16;
        caps.repeat = c.repeat;
        ScreenWriter writer(caps);
        TerminalModel vt(25, 80, unknown_sequences_fail());
        pc::VideoView view = make_view();
        vt.feed(writer.update(view, 25, 80));
        for (int col = 10; col < 30; ++col) set(view, 4, col, c.code, 0x07);
        for (int col = 40; col < 43; ++col) set(view, 4, col, 'y', 0x07);  // too short to gain
        const std::string out = writer.update(view, 25, 80);
        EXPECT_NE(out.find(c.twenty), std::string::npos) << out;
        EXPECT_NE(out.find("yyy"), std::string::npos) << out;
        vt.feed(out);
        expect_shows(vt, view, ColourDepth::ansi16, caps);
    }
}

// A pull-down over a backdrop: the frame and text of each row in their own renditions. Row by
// row that is three changes a row; painted one rendition after the other it is three in all,
// and blanks ride along in any rendition with their background.
TEST(ScreenWriter, ChangedRunsGoOutInTheOrderThatSavesRenditionChanges) {
    ScreenWriter writer(TerminalCaps{.depth = ColourDepth::xterm256});
    TerminalModel vt(25, 80, unknown_sequences_fail());
    pc::VideoView view = make_view(0x17B1);
    vt.feed(writer.update(view, 25, 80));
    for (int r = 1; r <= 6; ++r) {
        set(view, r, 8, 0xBA, 0x1F);
        for (int c = 9; c < 26; ++c) set(view, r, c, c % 3 ? 'a' : ' ', 0x1E);
        set(view, r, 26, 0xBA, 0x1F);
        set(view, r, 27, ' ', 0x13);  // blue background, as the text's
    }
    const std::string out = writer.update(view, 25, 80);
    EXPECT_EQ(count_of(out, "m"), 2u) << out;  // yellow on blue, then bright white: no change back
    vt.feed(out);
    expect_shows(vt, view, ColourDepth::xterm256);
}

TEST(ScreenWriter, InvisibleChangesCostNothing) {
    ScreenWriter writer;
    pc::VideoView view = make_view(0x0720);
    set(view, 3, 3, 'Q', 0x00);  // a character under an invisible attribute
    set(view, 3, 4, 'R', 0x11);  // blue on blue
    writer.update(view, 25, 80);
    set(view, 3, 3, 'S', 0x00);
    set(view, 3, 4, 'T', 0x11);
    set(view, 5, 5, 0x00, 0x07);  // NUL for space
    set(view, 5, 6, 0xFF, 0x07);
    EXPECT_EQ(writer.update(view, 25, 80), "");
    // Monochrome 07h and 17h look the same.
    view.monochrome = true;
    writer.update(view, 25, 80);
    set(view, 6, 6, ' ', 0x17);
    EXPECT_EQ(writer.update(view, 25, 80), "");
}

TEST(ScreenWriter, CursorShapeAndVisibility) {
    ScreenWriter writer;
    pc::VideoView view = make_view();
    TerminalModel vt(25, 80, unknown_sequences_fail());
    vt.feed(writer.update(view, 25, 80));
    EXPECT_FALSE(vt.cursor_visible);

    view.cursor_visible = true;
    view.cursor_row = 5;
    view.cursor_col = 10;
    view.cursor_start = 6;
    view.cursor_end = 7;
    EXPECT_EQ(writer.update(view, 25, 80), "\x1b[?25h\x1b[3 q\x1b[6;11H");

    view.cursor_col = 16;
    EXPECT_EQ(writer.update(view, 25, 80), "\x1b[6C");
    view.cursor_row = 6;
    EXPECT_EQ(writer.update(view, 25, 80), "\x1b[B");

    view.cursor_start = 0;
    EXPECT_EQ(writer.update(view, 25, 80), "\x1b[1 q");

    view.cursor_start = 0x26;  // what the BIOS reports for a hidden cursor is the view's business
    view.cursor_visible = false;
    EXPECT_EQ(writer.update(view, 25, 80), "\x1b[?25l");
    EXPECT_EQ(writer.update(view, 25, 80), "");
}

// After the last column the terminals disagree on where the cursor is: the next move is absolute.
TEST(ScreenWriter, RightMarginLeavesTheCursorPositionUnknown) {
    ScreenWriter writer;
    pc::VideoView view = make_view();
    TerminalModel vt(25, 80, unknown_sequences_fail());
    vt.feed(writer.update(view, 25, 80));
    set(view, 7, 79, 'E', 0x07);
    view.cursor_visible = true;
    view.cursor_row = 7;
    view.cursor_col = 70;
    const std::string out = writer.update(view, 25, 80);
    EXPECT_NE(out.find("\x1b[8;71H"), std::string::npos) << out;
    vt.feed(out);
    expect_shows(vt, view, ColourDepth::truecolor);
}

TEST(ScreenWriter, TooSmallATerminalShowsANoticeUntilItGrows) {
    ScreenWriter writer;
    pc::VideoView view = make_view(0x1F41);
    const std::string notice = writer.update(view, 24, 80);
    EXPECT_NE(notice.find("ZELTIR needs a terminal of at least 80x25; this one is 80x24."),
              std::string::npos);
    EXPECT_NE(notice.find("resize -s 25 80"), std::string::npos) << "how to get 25 rows";
    EXPECT_EQ(notice.find('A'), std::string::npos);  // and nothing of the PC's screen
    EXPECT_EQ(writer.update(view, 24, 80), "");

    // Narrow: the notice is broken into lines that fit.
    TerminalModel narrow(30, 40, unknown_sequences_fail());
    narrow.feed(writer.update(view, 30, 40));
    std::string shown;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) shown += narrow.at(r, c).glyph;
    EXPECT_NE(shown.find("this one is 40x30."), std::string::npos);

    TerminalModel vt(25, 80, unknown_sequences_fail());
    vt.feed(writer.update(view, 25, 80));
    expect_shows(vt, view, ColourDepth::truecolor);
}

// Right of the PC's screen and below it the terminal shows one surround, black where it has
// colours and its own background where it has none, whatever its clear leaves.
TEST(ScreenWriter, ALargerTerminalShowsOneSurround) {
    for (const ColourDepth depth : {ColourDepth::truecolor, ColourDepth::ansi8, ColourDepth::none}) {
        for (const bool repeat : {true, false}) {
            SCOPED_TRACE(int(depth) * 2 + repeat);
            ScreenWriter writer(TerminalCaps{.depth = depth, .repeat = repeat});
            pc::VideoView view = make_view(0x70B1);
            TerminalModel vt(43, 132, unknown_sequences_fail());
            vt.feed(writer.update(view, 25, 80));
            vt.feed(writer.update(view, 43, 132));  // grown: everything again
            expect_shows(vt, view, depth);
            const Rendition surround = rendition_for(look_for_attribute(0x07, false), depth);
            for (int r = 0; r < 43; ++r) {
                for (int c = r < 25 ? 80 : 0; c < 132; ++c) {
                    ASSERT_EQ(vt.at(r, c).glyph, " ") << r << "," << c;
                    ASSERT_EQ(vt.at(r, c).rendition, surround) << r << "," << c;
                }
            }
            // Changes inside the PC's screen leave the surround alone.
            set(view, 24, 79, 'X', 0x1F);
            const std::string change = writer.update(view, 43, 132);
            vt.feed(change);
            EXPECT_LT(change.size(), 60u) << change;  // one move, one rendition, one glyph
            expect_shows(vt, view, depth);
        }
    }
}

// Without civis the terminal's cursor cannot be hidden: while the PC hides its own, it waits in
// the bottom right corner, away from the fields and the clock, after every update.
TEST(ScreenWriter, ACursorThatCannotBeHiddenIsParkedInTheCorner) {
    ScreenWriter writer(TerminalCaps{.depth = ColourDepth::none, .hide_cursor = "", .show_cursor = ""});
    pc::VideoView view = make_view();
    TerminalModel vt(25, 80, unknown_sequences_fail());
    vt.feed(writer.update(view, 25, 80));
    EXPECT_EQ(vt.row(), 24);
    EXPECT_EQ(vt.col(), 79);
    for (int second = 0; second < 3; ++second) {
        set(view, 1, 77, uint8_t('0' + second), 0x70);  // the clock ticks
        vt.feed(writer.update(view, 25, 80));
        EXPECT_EQ(vt.row(), 24);
        EXPECT_EQ(vt.col(), 79);
    }
    // The PC's own cursor shows where it is.
    view.cursor_visible = true;
    view.cursor_row = 5;
    view.cursor_col = 30;
    vt.feed(writer.update(view, 25, 80));
    EXPECT_EQ(vt.row(), 5);
    EXPECT_EQ(vt.col(), 30);
    view.cursor_visible = false;
    vt.feed(writer.update(view, 25, 80));
    EXPECT_EQ(vt.row(), 24);
    EXPECT_EQ(vt.col(), 79);
}

TEST(ScreenWriter, GraphicsModesShowANotice) {
    ScreenWriter writer;
    pc::VideoView view = make_view();
    view.text_mode = false;
    view.mode = 0x12;
    EXPECT_NE(writer.update(view, 25, 80).find("graphics mode 12h"), std::string::npos);
}

// Many frames of random changes, in every depth, on a terminal of the PC's size and on a larger
// one: whatever moves and renditions the writer picks, the terminal ends up showing the PC's
// screen.
TEST(ScreenWriter, TerminalAlwaysShowsThePcScreen) {
    struct Setup {
        ColourDepth depth;
        bool monochrome;
        int term_rows, term_cols;
        bool line_drawing = false;  // no UTF-8: VT100 lines and look-alikes
    };
    // clang-format off
    const Setup setups[] = {
        {ColourDepth::truecolor, false, 25, 80}, {ColourDepth::xterm256, false, 30, 100},
        {ColourDepth::ansi16, false, 25, 80},    {ColourDepth::ansi8, false, 25, 80},
        {ColourDepth::none, false, 25, 81},      {ColourDepth::truecolor, true, 25, 80},
        {ColourDepth::ansi16, false, 25, 80, true},
    };
    // clang-format on
    std::mt19937 random(1234);
    for (const Setup& setup : setups) {
        SCOPED_TRACE(int(setup.depth));
        TerminalCaps caps = setup.line_drawing ? VT100_LINES : TerminalCaps{};
        caps.depth = setup.depth;
        ScreenWriter writer(caps);
        TerminalModel vt(setup.term_rows, setup.term_cols, unknown_sequences_fail());
        pc::VideoView view = make_view(0x0720);
        view.monochrome = setup.monochrome;
        static constexpr uint8_t ATTRS[] = {0x07, 0x70, 0x17, 0x1F, 0x00, 0x01, 0x09, 0x61, 0xCE, 0x78};
        for (int frame = 0; frame < 60; ++frame) {
            const int changes = frame % 7 == 0 ? 600 : int(random() % 12);
            for (int k = 0; k < changes; ++k) {
                const int row = int(random() % 25);
                const int col = int(random() % 80);
                const int run = 1 + int(random() % 6);
                const uint8_t attr = ATTRS[random() % std::size(ATTRS)];
                for (int c = col; c < std::min(80, col + run); ++c)
                    set(view, row, c, uint8_t(random()), attr);
            }
            view.cursor_visible = random() % 3 != 0;
            view.cursor_row = int(random() % 25);
            view.cursor_col = int(random() % 80);
            vt.feed(writer.update(view, setup.term_rows, setup.term_cols));
            expect_shows(vt, view, setup.depth, caps);
            if (HasFatalFailure()) return;
        }
    }
}

// A serial console seen through an emulator: the far end of the line turns every LF into CR LF
// (ONLCR), whatever ZELTIR set on its own terminal. No LF goes out but after a CR, and the
// terminal behind such a line shows what one without it shows, on a VT100 and on xterm.
TEST(ScreenWriter, ALineThatTurnsLfIntoCrLfShowsTheSameScreen) {
    TerminalCaps vt100 = VT100_LINES;
    vt100.depth = ColourDepth::none;
    vt100.repeat = false;
    vt100.column_address = vt100.row_address = false;
    vt100.hide_cursor = vt100.show_cursor = vt100.block_cursor = vt100.underline_cursor = "";
    const std::pair<const char*, TerminalCaps> setups[] = {
        {"vt100", vt100}, {"xterm-256color", TerminalCaps{.depth = ColourDepth::xterm256}}};
    std::mt19937 random(26);
    for (const auto& [what, caps] : setups) {
        SCOPED_TRACE(what);
        ScreenWriter writer(caps);
        TerminalModel direct(25, 80, unknown_sequences_fail());
        TerminalModel through_line(25, 80, unknown_sequences_fail());
        pc::VideoView view = make_view(0x17B1);
        auto show = [&] {
            const std::string bytes = writer.update(view, 25, 80);
            for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
                ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "a bare LF at " << at;
            direct.feed(bytes);
            through_line.feed(testing_support::through_onlcr(bytes));
            ASSERT_EQ(through_line.cells(), direct.cells());
            ASSERT_EQ(through_line.row(), direct.row());
            ASSERT_EQ(through_line.col(), direct.col());
            if (!caps.hide_cursor.empty()) expect_shows(direct, view, caps.depth, caps);
        };
        show();  // the whole screen
        // A step down: each change straight below where the one before left the cursor.
        for (int r = 5; r < 12; ++r) set(view, r, 20 + r, uint8_t('A' + r), 0x1F);
        show();
        // The cursor a row down in its column, and to the start of the next row.
        view.cursor_visible = true;
        view.cursor_start = 6;
        view.cursor_end = 7;
        for (const auto& [row, col] : {std::pair{8, 40}, {9, 40}, {10, 40}, {11, 0}, {12, 0}}) {
            view.cursor_row = row;
            view.cursor_col = col;
            show();
        }
        for (int frame = 0; frame < 30 && !HasFatalFailure(); ++frame) {
            for (int k = int(random() % 20); k > 0; --k)
                set(view, int(random() % 25), int(random() % 80), uint8_t(random()), uint8_t(random()));
            view.cursor_row = int(random() % 25);
            view.cursor_col = int(random() % 80);
            show();
        }
    }
}

// Without UTF-8 a frame goes out as one stretch of line drawing, switched in and out once, and
// text beside it as ASCII: no byte above 7Fh outside the line-drawing set.
TEST(ScreenWriter, WithoutUtf8FramesAndShadesAreLineDrawingAndTextIsAscii) {
    ScreenWriter writer(VT100_LINES);
    TerminalModel vt(25, 80, unknown_sequences_fail());
    pc::VideoView view = make_view();
    const uint8_t row[] = {0xC9, 0xCD, 0xCD, 0xBB, 0x82, 0xB1, 0xB1, 'A', 0xE1};
    for (int c = 0; c < int(std::size(row)); ++c) set(view, 3, 10 + c, row[c], 0x1F);
    const std::string bytes = writer.update(view, 25, 80);
    vt.feed(bytes);
    expect_shows(vt, view, ColourDepth::truecolor, VT100_LINES);
    EXPECT_EQ(vt.at(3, 10), (TerminalCell{"l", vt.at(3, 10).rendition, true}));
    EXPECT_EQ(vt.at(3, 14).glyph, "e");
    EXPECT_TRUE(vt.at(3, 15).acs);
    EXPECT_EQ(vt.at(3, 18), (TerminalCell{"B", vt.at(3, 18).rendition, false}));
    EXPECT_EQ(vt.high_bytes_outside_acs, 0);
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\x1b(0"), 2);  // the frame, the shade
    EXPECT_EQ(count("\x1b(B"), 3);  // and once first: what the terminal had on is unknown

    // A notice is plain text, whatever set the screen left on.
    set(view, 3, 18, 0xB1, 0x1F);
    vt.feed(writer.update(view, 25, 80));
    EXPECT_TRUE(vt.at(3, 18).acs);
    vt.feed(writer.update(view, 20, 80));
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 80; ++c) ASSERT_FALSE(vt.at(r, c).acs) << r << "," << c;
    }
}

// The nearest the terminal has: the checkerboard, else the board, else the ASCII look-alike;
// a Linux console's own byte for it inside its alternate set.
TEST(ScreenWriter, ShadeAndCornerAsTheTerminalHasThem) {
    struct Case {
        const char* terminal;
        std::string pairs, enter;
        uint8_t code;
        TerminalCell shown;
    };
    // clang-format off
    const Case cases[] = {
        {"a VT100", VT100_LINES.acs_pairs, "\x1b(0", 0xB1, {"a", {}, true}},
        {"one without the checkerboard", "hhllqq", "\x1b(0", 0xB1, {"h", {}, true}},
        {"one without either", "llqq", "\x1b(0", 0xB1, {":", {}, false}},
        {"one without the alternate set", VT100_LINES.acs_pairs, "", 0xB1, {":", {}, false}},
        {"one without the alternate set", VT100_LINES.acs_pairs, "", 0xC9, {"+", {}, false}},
        {"a Linux console", "a\xb1l\xda", "\x1b(0", 0xB1, {"\xb1", {}, true}},
        {"a Linux console", "a\xb1l\xda", "\x1b(0", 0xC9, {"\xda", {}, true}},
    };
    // clang-format on
    for (const Case& c : cases) {
        TerminalCaps caps = VT100_LINES;
        caps.acs_pairs = c.pairs;
        caps.enter_acs = c.enter;
        ScreenWriter writer(caps);
        TerminalModel vt(25, 80, unknown_sequences_fail());
        pc::VideoView view = make_view();
        set(view, 0, 0, c.code, 0x07);
        vt.feed(writer.update(view, 25, 80));
        EXPECT_EQ(vt.at(0, 0).glyph, c.shown.glyph) << c.terminal << " " << int(c.code);
        EXPECT_EQ(vt.at(0, 0).acs, c.shown.acs) << c.terminal << " " << int(c.code);
        EXPECT_EQ(vt.high_bytes_outside_acs, 0) << c.terminal;
    }
}

}  // namespace
}  // namespace term
