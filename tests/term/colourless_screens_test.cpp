// ZELTIR's own screens, as the program leaves them in video memory, shown on a terminal without
// colours (NO_COLOR, vt100): what its colour scheme marks by colour alone must still show.
#include <gtest/gtest.h>

#include "support/harness.h"
#include "term/screen_writer.h"
#include "support/unknown_sequences_fail.h"

namespace term {
namespace {

using testing_support::TerminalModel;
using testing_support::unknown_sequences_fail;

// The terminal as it shows the program's screen at this moment.
TerminalModel shown_without_colours(const scenario::Report& report) {
    pc::VideoView view;
    view.rows = report.rows;
    view.cols = report.cols;
    view.cells = report.cells;
    view.monochrome = report.monochrome;
    view.cursor_visible = false;
    ScreenWriter writer(TerminalCaps{.depth = ColourDepth::none});
    TerminalModel vt(report.rows, report.cols, unknown_sequences_fail());
    vt.feed(writer.update(view, report.rows, report.cols));
    return vt;
}

TEST(ColourlessScreens, TheSetupFormsCurrentFieldStandsOutOfTheOthers) {
    scenario::Scenario s;
    s.advance_ms(3000);
    for (const char* key : {"Right", "Right", "Enter", "c"}) s.key(key);
    ASSERT_TRUE(s.now().contains("Diskette drive A:  - None"));
    const TerminalModel vt = shown_without_colours(s.now());
    // Diskette drive A: is being edited; B: and the memory sizes wait in the window's text.
    // Bold alone is a faint mark, which some terminals show as a colour or not at all: the
    // field is on the other side, reversed or not.
    const Rendition current = vt.at(7, 40).rendition;
    EXPECT_NE(current.reverse, vt.at(8, 40).rendition.reverse);
    EXPECT_NE(current.reverse, vt.at(11, 40).rendition.reverse);
    EXPECT_NE(current.reverse, vt.at(7, 20).rendition.reverse) << "and out of the labels";
}

TEST(ColourlessScreens, TheHighlightAndTheHotkeysOfAPullDownShow) {
    scenario::Scenario s;
    s.advance_ms(3000);
    for (const char* key : {"Right", "Right", "Right", "Enter"}) s.key(key);
    ASSERT_EQ(scenario::cells_text(s.now(), 3, 27, 11), "Update CMOS");
    const TerminalModel vt = shown_without_colours(s.now());
    // "Restore original CMOS" is highlighted; in "Update CMOS" the hotkey is its 'U'.
    EXPECT_NE(vt.at(2, 28).rendition, vt.at(3, 28).rendition) << "highlight bar";
    EXPECT_NE(vt.at(3, 27).rendition, vt.at(3, 28).rendition) << "hotkey 'U'";
    EXPECT_EQ(vt.at(3, 29).rendition, vt.at(3, 28).rendition);
    // The menu bar's hotkeys: 'S' of "Setup" apart from its 'e', the open item apart from both.
    EXPECT_NE(vt.at(0, 18).rendition, vt.at(0, 19).rendition) << "bar hotkey 'S'";
    EXPECT_NE(vt.at(0, 27).rendition, vt.at(0, 19).rendition) << "the open item";
}

}  // namespace
}  // namespace term
