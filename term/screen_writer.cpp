#include "term/screen_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "term/cp437.h"

namespace term {
namespace {

bool blank_char(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

void append_number(std::string& out, int n) { out += std::to_string(n); }

std::string csi(int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) append_number(s, n);
    s += final;
    return s;
}

// The PC cursor is a block when it starts in the upper half of the character cell.
bool block_shape(uint8_t start, uint8_t end) { return start * 2 <= end; }

}  // namespace

std::string size_notice(int need_cols, int need_rows, int term_cols, int term_rows) {
    return "ZELTIR needs a terminal of at least " + std::to_string(need_cols) + "x" +
           std::to_string(need_rows) + "; this one is " + std::to_string(term_cols) + "x" +
           std::to_string(term_rows) + ".";
}

ScreenWriter::ScreenWriter(TerminalCaps caps) : caps_(std::move(caps)) {}

void ScreenWriter::invalidate() {
    painted_ = false;
    notice_.clear();
    cur_row_ = cur_col_ = -1;
    look_ = -1;
    cursor_visible_.reset();
    cursor_block_.reset();
}

void ScreenWriter::prepare_renditions(bool monochrome) {
    if (renditions_monochrome_ == monochrome) return;
    renditions_monochrome_ = monochrome;
    looks_.clear();
    blank_key_.clear();
    // What a blank cell shows: the background, or the foreground when reversed (and then its
    // brightness, which bold may carry).
    struct BlankShows {
        bool reverse, bold;
        std::string colour;
        bool operator==(const BlankShows&) const = default;
    };
    std::vector<BlankShows> blank_shows;
    for (int a = 0; a < 256; ++a) {
        const CellLook look = look_for_attribute(uint8_t(a), monochrome);
        const Rendition r = rendition_for(look, caps_.depth);
        blank_attribute_[a] = look.fg == look.bg && !look.underline;
        const auto same = std::find(looks_.begin(), looks_.end(), r);
        look_of_[a] = int(same - looks_.begin());
        if (same != looks_.end()) continue;
        looks_.push_back(r);
        int key = -1;
        if (!r.underline) {
            const BlankShows shows{r.reverse, r.reverse && r.bold, r.reverse ? r.fg : r.bg};
            const auto known = std::find(blank_shows.begin(), blank_shows.end(), shows);
            key = int(known - blank_shows.begin());
            if (known == blank_shows.end()) blank_shows.push_back(shows);
        }
        blank_key_.push_back(key);
    }
    sgr_cache_.clear();
    look_ = -1;
    painted_ = false;  // every cell may look different now
}

std::string_view ScreenWriter::glyph_for(uint16_t cell) const {
    return is_blank(cell) ? std::string_view(" ") : cp437_glyph(uint8_t(cell));
}

bool ScreenWriter::is_blank(uint16_t cell) const {
    return blank_attribute_[cell >> 8] || blank_char(uint8_t(cell));
}

// Whether the terminal in `look` shows `cell` as the PC does.
bool ScreenWriter::fits(uint16_t cell, int look) const {
    const int own = look_of_[cell >> 8];
    if (own == look) return true;
    return look >= 0 && is_blank(cell) && blank_key_[own] >= 0 && blank_key_[own] == blank_key_[look];
}

// A change the eye cannot see (00h for 20h, a character under an invisible attribute, a blank
// in another foreground) needs no bytes.
bool ScreenWriter::looks_same(uint16_t a, uint16_t b) const {
    if (a == b) return true;
    const bool blank = is_blank(a);
    if (blank != is_blank(b)) return false;
    if (!blank) return uint8_t(a) == uint8_t(b) && look_of_[a >> 8] == look_of_[b >> 8];
    return fits(a, look_of_[b >> 8]);
}

const std::string& ScreenWriter::sgr(int from, int to) {
    const uint32_t key = uint32_t(from + 1) << 16 | uint32_t(to);
    auto [at, added] = sgr_cache_.try_emplace(key);
    if (added) {
        at->second = from < 0 ? sgr_change(std::nullopt, looks_[size_t(to)])
                              : sgr_change(looks_[size_t(from)], looks_[size_t(to)]);
    }
    return at->second;
}

void ScreenWriter::set_look(std::string& out, int look) {
    if (look == look_) return;
    out += sgr(look_, look);
    look_ = look;
}

void ScreenWriter::move_to(std::string& out, int row, int col) {
    if (row == cur_row_ && col == cur_col_) return;
    // Absolute position, always possible.
    std::string& best = scratch_;
    best = "\x1b[";
    if (row != 0 || col != 0) append_number(best, row + 1);
    if (col != 0) {
        best += ';';
        append_number(best, col + 1);
    }
    best += 'H';
    auto consider = [&](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (cur_row_ >= 0 && cur_col_ >= 0) {
        if (row == cur_row_) {
            if (col == 0) consider("\r");
            if (col > cur_col_) {
                consider(csi(col - cur_col_, 'C'));
                // Writing the cells in between again, when the present rendition shows them.
                std::string again;
                bool possible = look_ >= 0;
                for (int c = cur_col_; possible && c < col && again.size() < best.size(); ++c) {
                    const uint16_t cell = cells_[size_t(row) * cols_ + c];
                    if (!fits(cell, look_)) {
                        possible = false;
                        break;
                    }
                    again += glyph_for(cell);
                }
                if (possible) consider(again);
            } else {
                consider(csi(cur_col_ - col, 'D'));
            }
            consider(csi(col + 1, 'G'));
        } else if (col == cur_col_) {
            if (row == cur_row_ + 1) consider("\n");
            consider(row > cur_row_ ? csi(row - cur_row_, 'B') : csi(cur_row_ - row, 'A'));
            consider(csi(row + 1, 'd'));
        } else if (row == cur_row_ + 1 && col == 0) {
            consider("\r\n");
        }
    }
    out += best;
    cur_row_ = row;
    cur_col_ = col;
}

void ScreenWriter::paint_run(std::string& out, const Run& run, const pc::VideoView& view, int term_cols) {
    move_to(out, run.row, run.col);
    // Blanks need no rendition change where the present one shows them already.
    if (!(run.all_blank && look_ >= 0 && fits(view.cells[size_t(run.row) * cols_ + run.col], look_)))
        set_look(out, run.look);
    const size_t row_start = size_t(run.row) * cols_;
    int c = run.col;
    while (c < run.end) {
        const std::string_view glyph = glyph_for(view.cells[row_start + c]);
        int same = 1;
        while (c + same < run.end && glyph_for(view.cells[row_start + c + same]) == glyph) ++same;
        out += glyph;
        if (same > 1) {
            const std::string rep = csi(same - 1, 'b');
            if (caps_.repeat && rep.size() < glyph.size() * size_t(same - 1)) {
                out += rep;
            } else {
                for (int k = 1; k < same; ++k) out += glyph;
            }
        }
        for (int k = 0; k < same; ++k) cells_[row_start + c + k] = view.cells[row_start + c + k];
        c += same;
    }
    if (run.end < term_cols) {
        cur_col_ = run.end;
    } else {
        cur_row_ = cur_col_ = -1;  // at the right margin the terminals disagree
    }
}

void ScreenWriter::paint_in_row_order(std::string& out, const pc::VideoView& view, int term_cols) {
    for (const Run& run : runs_) paint_run(out, run, view, term_cols);
}

// Greedy: next the run that costs the fewest bytes to reach from where the terminal stands,
// rendition change and move together; the earlier run on a tie.
void ScreenWriter::paint_fewest_changes(std::string& out, const pc::VideoView& view, int term_cols) {
    std::vector<bool> done(runs_.size(), false);
    std::string probe;
    for (size_t left = runs_.size(); left > 0; --left) {
        size_t best = 0, best_cost = SIZE_MAX;
        for (size_t i = 0; i < runs_.size(); ++i) {
            if (done[i]) continue;
            const Run& run = runs_[i];
            probe.clear();
            const int row = cur_row_, col = cur_col_;
            move_to(probe, run.row, run.col);
            cur_row_ = row;
            cur_col_ = col;
            size_t cost = probe.size();
            const bool free = run.all_blank && look_ >= 0 &&
                              fits(view.cells[size_t(run.row) * cols_ + run.col], look_);
            if (!free && run.look != look_) cost += sgr(look_, run.look).size();
            if (cost < best_cost) {
                best_cost = cost;
                best = i;
                if (cost == 0) break;
            }
        }
        done[best] = true;
        paint_run(out, runs_[best], view, term_cols);
    }
}

void ScreenWriter::show_notice(std::string& out, const std::string& text, int term_rows, int term_cols) {
    out += "\x1b[0m";
    out += caps_.clear;
    out += caps_.hide_cursor;
    // Broken into lines at spaces where it is wider than the terminal, centred.
    std::vector<std::string> lines;
    const size_t width = size_t(std::max(term_cols, 1));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + width);
        if (end < text.size()) {
            const size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > start) end = space;
        }
        lines.push_back(text.substr(start, end - start));
        start = end;
        while (start < text.size() && text[start] == ' ') ++start;
    }
    const int first_row = std::max(0, (term_rows - int(lines.size())) / 2);
    for (size_t i = 0; i < lines.size() && first_row + int(i) < std::max(term_rows, 1); ++i) {
        const int col = std::max(0, (term_cols - int(lines[i].size())) / 2);
        out += "\x1b[" + std::to_string(first_row + i + 1) + ";" + std::to_string(col + 1) + "H";
        out += lines[i];
    }
    painted_ = false;
    notice_ = text;
    cur_row_ = cur_col_ = -1;
    look_ = -1;
    cursor_visible_ = false;
}

void ScreenWriter::update_cursor(std::string& out, const pc::VideoView& view) {
    const bool visible = view.cursor_visible && view.cursor_row >= 0 && view.cursor_row < view.rows &&
                         view.cursor_col >= 0 && view.cursor_col < view.cols;
    if (!visible) {
        if (cursor_visible_ != false) out += caps_.hide_cursor;
        cursor_visible_ = false;
        return;
    }
    if (cursor_visible_ != true) {
        out += caps_.show_cursor;
        cursor_block_.reset();  // showing may also set the terminal's blink (xterm's cnorm does)
    }
    cursor_visible_ = true;
    const bool block = block_shape(view.cursor_start, view.cursor_end);
    if (cursor_block_ != block && !caps_.block_cursor.empty()) {
        out += block ? caps_.block_cursor : caps_.underline_cursor;
        cursor_block_ = block;
    }
    move_to(out, view.cursor_row, view.cursor_col);
}

std::string ScreenWriter::update(const pc::VideoView& view, int term_rows, int term_cols) {
    std::string out;
    const int rows = view.rows, cols = view.cols;
    std::string notice;
    if (!view.text_mode) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%02Xh", view.mode);
        notice = std::string("The PC's display is in graphics mode ") + mode + ", which a terminal cannot show.";
    } else if (term_rows < rows || term_cols < cols) {
        notice = size_notice(cols, rows, term_cols, term_rows);
    }
    if (!notice.empty()) {
        if (notice != notice_) show_notice(out, notice, term_rows, term_cols);
        return out;
    }
    notice_.clear();
    if (size_t(rows) * size_t(cols) > view.cells.size()) return out;  // a broken view: keep what is shown

    prepare_renditions(view.monochrome);
    const bool full = !painted_ || rows != rows_ || cols != cols_ || term_cols != term_cols_;
    if (full) {
        out += "\x1b[0m";
        out += caps_.clear;
        look_ = -1;
        cursor_visible_.reset();  // whatever showed before, the cursor is set again
        cursor_block_.reset();
        cur_row_ = cur_col_ = 0;
        rows_ = rows;
        cols_ = cols;
        term_cols_ = term_cols;
        cells_.assign(view.cells.begin(), view.cells.begin() + ptrdiff_t(rows) * cols);
    }

    // The PC says when its cells moved: a wake that changed none costs no comparison.
    const bool same_cells = !full && view.cells_generation != 0 && view.cells_generation == cells_generation_;
    cells_generation_ = view.cells_generation;
    runs_.clear();
    for (int r = 0; r < rows && !same_cells; ++r) {
        const size_t row_start = size_t(r) * cols;
        if (!full && std::equal(view.cells.begin() + ptrdiff_t(row_start), view.cells.begin() + ptrdiff_t(row_start + cols),
                                cells_.begin() + ptrdiff_t(row_start)))
            continue;
        for (int c = 0; c < cols; ++c) {
            const uint16_t cell = view.cells[row_start + c];
            if (!full && looks_same(cells_[row_start + c], cell)) {
                cells_[row_start + c] = cell;
                continue;
            }
            Run* run = runs_.empty() ? nullptr : &runs_.back();
            if (run && run->row == r && run->end == c && fits(cell, run->look)) {
                run->end = c + 1;
                run->all_blank = run->all_blank && is_blank(cell);
            } else if (run && run->row == r && run->end == c && run->all_blank &&
                       fits(view.cells[row_start + run->col], look_of_[cell >> 8])) {
                // Blanks so far: the look of the first glyph shows them as well.
                run->look = look_of_[cell >> 8];
                run->end = c + 1;
                run->all_blank = is_blank(cell);
            } else {
                runs_.push_back(Run{r, c, c + 1, look_of_[cell >> 8], is_blank(cell)});
            }
        }
    }

    // Row order, and where there are few enough runs to weigh, the order that saves rendition
    // changes: whichever is shorter goes out.
    constexpr size_t MAX_RUNS_TO_WEIGH = 160;
    if (runs_.size() > 1 && runs_.size() <= MAX_RUNS_TO_WEIGH) {
        const int row = cur_row_, col = cur_col_, look = look_;
        const std::vector<uint16_t> before = cells_;
        std::string in_order;
        paint_in_row_order(in_order, view, term_cols);
        const int order_row = cur_row_, order_col = cur_col_, order_look = look_;
        cur_row_ = row;
        cur_col_ = col;
        look_ = look;
        cells_ = before;
        std::string fewest;
        paint_fewest_changes(fewest, view, term_cols);
        if (in_order.size() < fewest.size()) {
            out += in_order;
            cur_row_ = order_row;
            cur_col_ = order_col;
            look_ = order_look;
        } else {
            out += fewest;
        }
    } else {
        paint_in_row_order(out, view, term_cols);
    }
    painted_ = true;
    update_cursor(out, view);
    return out;
}

}  // namespace term
