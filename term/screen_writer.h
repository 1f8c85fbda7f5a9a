#pragma once
// Brings the terminal from what it shows to what the PC's display shows, with the fewest bytes:
// only the cells that changed, a cursor move only where the next cell is not where the
// terminal's cursor already stands, the shortest of the usual moves, an SGR sequence only
// where the rendition changes, with only the parameters that change, and REP for a run of one
// glyph where the terminal has it. A blank cell shows only its background, so it is written in
// whatever rendition has that background. The changed runs of cells go out in row order or in
// the order that saves renditions changes, whichever is shorter.
//
// Each cell takes two steps: its glyph (glyph_for) and its rendition (the attribute's look),
// each from a table made once per terminal. Where the locale is not UTF-8, frames and blocks
// are glyphs of the terminal's alternate character set, switched in and out only where the
// next glyph needs the other set, and every other code above 7Fh is its ASCII look-alike.
//
// The writer assumes an ANSI terminal with autowrap off (the front-end turns it off), so that
// writing the last column never scrolls.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // REP (CSI n b): the terminal repeats the glyph before it. Sent only after a glyph of one
    // byte below 80h: terminfo's rep takes its character as one byte, and what claims the
    // terminal's name may repeat no more than that (tmux does not repeat a UTF-8 glyph).
    bool repeat = true;
    // The terminal's own one-column move left and one-row move down (terminfo's cub1 and cud1;
    // empty where it has none), and whether it has the column and row addresses (hpa, vpa),
    // which it takes as CSI n G and CSI n d. A cud1 that is a line feed serves only to go to
    // the start of the next row, after a CR: a line whose far end turns LF into CR LF (a serial
    // console, whatever our own terminal's output mode) would take the cursor to column 0.
    std::string left_one = "\b";
    std::string down_one = "\n";
    bool column_address = true, row_address = true;
    // The locale's character set is UTF-8. Otherwise the alternate character set serves where
    // the terminal has one: acsc's pairs (VT100 name, the terminal's byte) and smacs/rmacs.
    bool utf8 = true;
    std::string acs_pairs{}, enter_acs{}, leave_acs{};
    // terminfo's ncv: the video attributes the terminal cannot show together with colours.
    int no_colour_video = 0;
};

class ScreenWriter {
public:
    explicit ScreenWriter(TerminalCaps caps = {});

    // The bytes that make a terminal of `term_rows` x `term_cols` show `view`; empty when the
    // terminal already shows it. A terminal smaller than the PC's screen gets a notice instead.
    // Valid until the next update.
    const std::string& update(const pc::VideoView& view, int term_rows, int term_cols);
    // True while the terminal shows a notice instead of the PC's screen.
    bool showing_notice() const { return !notice_.empty(); }

    // The terminal's contents are unknown (resized, or written by someone else): the next
    // update repaints everything.
    void invalidate();

    const TerminalCaps& caps() const { return caps_; }

private:
    // A stretch of changed cells on one row that one rendition can show.
    struct Run {
        int row, col, end;
        int look;
        bool all_blank;
    };

    // What one code shows as: its bytes, in the alternate character set or not.
    struct Glyph {
        char bytes[4] = {};
        uint8_t size = 0;
        bool acs = false;
        bool repeatable = false;  // REP repeats it
        std::string_view view() const { return std::string_view(bytes, size); }
        // Equal for equal glyphs: bytes, size and character set in one number.
        uint64_t key() const {
            uint32_t packed;
            std::memcpy(&packed, bytes, sizeof packed);
            return uint64_t(packed) | uint64_t(size) << 32 | uint64_t(acs) << 40;
        }
    };
    void prepare_glyphs();
    uint8_t glyph_code(uint16_t cell) const;  // the code whose glyph `cell` shows
    const Glyph& glyph_for(uint16_t cell) const;
    void leave_acs(std::string& out);
    bool is_blank(uint16_t cell) const;
    bool fits(uint16_t cell, int look) const;
    bool blank_fits(int own, int look) const;
    enum class Move { none, absolute, cr, crlf, down, forward, left_one, back, column, vertical, row, again };
    struct MovePlan {
        Move kind;
        size_t length;
    };
    MovePlan plan_move(int row, int col) const;
    size_t move_floor(int row, int col) const;
    void move_to(std::string& out, int row, int col);
    void move_by(std::string& out, MovePlan plan, int row, int col);
    void set_look(std::string& out, int look);
    std::string_view sgr(int from, int to);
    size_t paint_run(std::string& out, const Run& run, const pc::VideoView& view, int term_cols,
                     const MovePlan* plan = nullptr);
    size_t row_order_cost(const pc::VideoView& view, int term_cols, size_t enough);
    // paint_fewest_changes: the cheapest run to go to next so far, and its move where planned.
    struct Pick {
        size_t run, cost;
        MovePlan plan;
        bool planned;
    };
    void weigh(size_t index, Pick& best) const;
    void index_runs(const pc::VideoView& view);
    size_t form_classes();
    void price_classes(size_t classes);
    Pick cheapest_by_absolute_move(size_t& classes);
    void weigh_near_cursor(Pick& best);
    size_t paint_fewest_changes(std::string& out, const pc::VideoView& view, int term_cols);
    std::string notice_for(const pc::VideoView& view, int term_rows, int term_cols) const;
    void reset_for_full_repaint(std::string& out, const pc::VideoView& view, int term_rows, int term_cols);
    bool unseen_change(uint16_t was, uint16_t cell, int look, bool blank) const;
    void add_to_runs(int r, int c, const uint16_t* now, int look, bool blank);
    void collect_changed_runs(const pc::VideoView& view, bool full);
    void paint_changed_runs(std::string& out, const pc::VideoView& view, int term_cols);
    void show_notice(std::string& out, const std::string& text, int term_rows, int term_cols);
    void paint_surround(std::string& out, int rows, int cols, int term_rows, int term_cols);
    void update_cursor(std::string& out, const pc::VideoView& view);
    void prepare_renditions(bool monochrome);

    TerminalCaps caps_;
    std::string down_in_column_;  // cud1 where it keeps the column; empty where it may not
    // What the terminal shows: valid only when `painted_`.
    bool painted_ = false;
    int rows_ = 0, cols_ = 0, term_rows_ = 0, term_cols_ = 0;
    std::vector<uint16_t> cells_;
    uint64_t cells_generation_ = 0;  // of the view `cells_` was last brought up to
    std::string notice_;             // the notice the terminal shows, if any
    // The terminal's state as far as we know it.
    int cur_row_ = -1, cur_col_ = -1;  // -1: unknown
    int look_ = -1;                    // index into looks_; -1: unknown
    std::optional<bool> acs_;          // the alternate character set is on
    // The cursor, the rendition and the character set together, to weigh another order from.
    struct TerminalState {
        int row, col, look;
        std::optional<bool> acs;
    };
    TerminalState state() const { return {cur_row_, cur_col_, look_, acs_}; }
    void set_state(const TerminalState& s) {
        cur_row_ = s.row;
        cur_col_ = s.col;
        look_ = s.look;
        acs_ = s.acs;
    }
    std::optional<bool> cursor_visible_;
    std::optional<bool> cursor_block_;
    Glyph glyphs_[256];       // by code: what the terminal's character set makes of it
    uint8_t glyph_ids_[256];  // by code: a number of its glyph's, the same for the same glyph
    // The renditions of the 256 attributes for the current monochrome setting, each distinct
    // one once: looks_[look_of_[attribute]]. Looks whose blank cells show the same have the
    // same blank_key_ (-1: an underlined blank shows its underline, and matches nothing).
    // Made as first used (make_look): look_of_ is NO_LOOK until then.
    std::optional<bool> renditions_monochrome_;
    std::vector<Rendition> looks_;
    std::vector<int16_t> blank_key_;
    static constexpr uint16_t NO_LOOK = 0xFFFF;
    uint16_t look_of_[256] = {};    // by attribute (so there are at most 256 looks)
    int16_t look_index_[512] = {};  // by cell look (fg | bg << 4 | underline << 8); -1: none yet
    int look_of(uint8_t attribute) {
        const uint16_t look = look_of_[attribute];
        return look != NO_LOOK ? look : make_look(attribute);
    }
    int make_look(uint8_t attribute);
    void add_look(const Rendition& r);
    // What a blank cell shows, one of each: blank_key_ numbers them.
    struct BlankShows {
        bool reverse, bold;
        std::string colour;
        bool operator==(const BlankShows&) const = default;
    };
    std::vector<BlankShows> blank_shows_;
    bool blank_attribute_[256] = {};  // foreground = background, no underline: no glyph shows
    // The SGR sequences between looks, made when first needed, one after the other in
    // sgr_bytes_; sgr_table_[(from + 1) * sgr_stride_ + to] is where one starts << 8 | its
    // length and one (0: not yet made). One flat table, one block of bytes.
    std::string sgr_bytes_;
    struct FreeBytes {
        void operator()(void* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint32_t[], FreeBytes> sgr_table_;
    size_t sgr_stride_ = 0;  // looks it has room for
    uint32_t sgr_entry(int from, int to);
    uint32_t make_sgr(int from, int to);
    size_t sgr_length(int from, int to);
    std::vector<Run> runs_;
    // Where there are at most this many runs, they are painted in the order that saves
    // rendition changes (paint_fewest_changes) when that costs fewer bytes than row order.
    static constexpr size_t MAX_RUNS_TO_WEIGH = 160;
    // paint_fewest_changes's working data for one frame, in one block that stays with the
    // writer: only its first entries are touched, as many as the frame has runs, rows and
    // columns, and nothing is allocated. The runs that cost the same rendition change from any
    // present rendition form a class (see there), each with the end of its runs in by_class
    // and the first of them not yet painted; runs, rows and columns are counted in bytes, for
    // there are at most MAX_RUNS_TO_WEIGH runs and 256 rows or columns.
    struct RunClass {
        uint32_t key;
        int16_t look;
        int16_t blank_first;  // the look of the first cell of its runs of blanks; -1: not blanks
        uint8_t id;           // its place in class_costs
        uint8_t end, next;
    };
    struct Plan {
        uint64_t by_class[MAX_RUNS_TO_WEIGH];  // by class, then absolute move: key << 32 | length << 16 | run
        RunClass classes[MAX_RUNS_TO_WEIGH];
        uint16_t class_costs[MAX_RUNS_TO_WEIGH];  // by class: the present rendition change
        uint8_t run_class[MAX_RUNS_TO_WEIGH];     // by run: its class
        uint8_t picked[MAX_RUNS_TO_WEIGH];        // by run: painted yet
        uint8_t by_column[MAX_RUNS_TO_WEIGH];     // the runs by column, each column's in row order
        // The runs of row r are [row_first[r], row_first[r + 1]), the first not painted yet at
        // row_next[r]; those of column c are by_column[column_first[c] .. column_first[c + 1]).
        uint8_t row_first[258], row_next[257], column_first[258], column_fill[257];
    };
    Plan plan_{};
    std::string out_;  // what update returns
};

// A terminal larger than the PC's screen shows around it what the PC's screen has around its
// text: black, the background of attribute 07h (the terminal's own where it has no colours).
inline constexpr uint8_t SURROUND_ATTRIBUTE = 0x07;

// The notice shown on a terminal too small for the PC's screen.
std::string size_notice(int need_cols, int need_rows, int term_cols, int term_rows);

}  // namespace term
