#pragma once
// Brings the terminal from what it shows to what the PC's display shows, with the fewest bytes:
// only the cells that changed, a cursor move only where the next cell is not where the
// terminal's cursor already stands, the shortest of the usual moves, and an SGR sequence only
// where the rendition changes, with only the parameters that change.
//
// The writer assumes an ANSI terminal with autowrap off (the front-end turns it off), so that
// writing the last column never scrolls.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "term/colour_map.h"

namespace term {

// What the writer needs to know of the terminal; the defaults are those of xterm.
struct TerminalCaps {
    ColourDepth depth = ColourDepth::truecolor;
    std::string clear = "\x1b[H\x1b[2J";
    std::string hide_cursor = "\x1b[?25l";
    std::string show_cursor = "\x1b[?25h";
    // Cursor shapes (DECSCUSR); empty where the terminal cannot change the shape.
    std::string block_cursor = "\x1b[1 q";
    std::string underline_cursor = "\x1b[3 q";
};

class ScreenWriter {
public:
    explicit ScreenWriter(TerminalCaps caps = {});

    // The bytes that make a terminal of `term_rows` x `term_cols` show `view`; empty when the
    // terminal already shows it. A terminal smaller than the PC's screen gets a notice instead.
    std::string update(const pc::VideoView& view, int term_rows, int term_cols);

    // The terminal's contents are unknown (resized, or written by someone else): the next
    // update repaints everything.
    void invalidate();

    const TerminalCaps& caps() const { return caps_; }

private:
    void move_to(std::string& out, int row, int col);
    void set_rendition(std::string& out, const Rendition& r);
    void show_notice(std::string& out, const std::string& text, int term_rows, int term_cols);
    void update_cursor(std::string& out, const pc::VideoView& view);
    void prepare_renditions(bool monochrome);

    TerminalCaps caps_;
    // What the terminal shows: valid only when `painted_`.
    bool painted_ = false;
    int rows_ = 0, cols_ = 0, term_cols_ = 0;
    std::vector<uint16_t> cells_;
    uint64_t cells_generation_ = 0;  // of the view `cells_` was last brought up to
    std::string notice_;  // the notice the terminal shows, if any
    // The terminal's state as far as we know it.
    int cur_row_ = -1, cur_col_ = -1;  // -1: unknown
    std::optional<Rendition> rendition_;
    std::optional<bool> cursor_visible_;
    std::optional<bool> cursor_block_;
    // Renditions of the 256 attributes for the current monochrome setting.
    std::optional<bool> renditions_monochrome_;
    std::vector<Rendition> renditions_;
    std::vector<bool> blank_;  // attributes whose cells show no character (foreground = background)
};

// The notice shown on a terminal too small for the PC's screen.
std::string size_notice(int need_cols, int need_rows, int term_cols, int term_rows);

}  // namespace term
