#include "term/screen_writer.h"

#include <algorithm>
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
    rendition_.reset();
    cursor_visible_.reset();
    cursor_block_.reset();
}

void ScreenWriter::prepare_renditions(bool monochrome) {
    if (renditions_monochrome_ == monochrome) return;
    renditions_monochrome_ = monochrome;
    renditions_.resize(256);
    blank_.resize(256);
    for (int a = 0; a < 256; ++a) {
        const CellLook look = look_for_attribute(uint8_t(a), monochrome);
        renditions_[a] = rendition_for(look, caps_.depth);
        blank_[a] = look.fg == look.bg && !look.underline;
    }
    painted_ = false;  // every cell may look different now
}

void ScreenWriter::move_to(std::string& out, int row, int col) {
    if (row == cur_row_ && col == cur_col_) return;
    // Absolute position, always possible.
    std::string best = "\x1b[";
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
                // Writing the unchanged cells in between again, when they need no SGR change.
                std::string again;
                bool possible = rendition_.has_value();
                for (int c = cur_col_; possible && c < col && again.size() < best.size(); ++c) {
                    const uint16_t cell = cells_[size_t(row) * cols_ + c];
                    const uint8_t attr = uint8_t(cell >> 8);
                    if (renditions_[attr] != *rendition_) {
                        possible = false;
                        break;
                    }
                    again += blank_[attr] ? std::string_view(" ") : cp437_glyph(uint8_t(cell));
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

void ScreenWriter::set_rendition(std::string& out, const Rendition& r) {
    out += sgr_change(rendition_, r);
    rendition_ = r;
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
    rendition_.reset();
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
        rendition_.reset();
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
    for (int r = 0; r < rows && !same_cells; ++r) {
        const size_t row_start = size_t(r) * cols;
        if (!full && std::equal(view.cells.begin() + ptrdiff_t(row_start), view.cells.begin() + ptrdiff_t(row_start + cols),
                                cells_.begin() + ptrdiff_t(row_start)))
            continue;
        for (int c = 0; c < cols; ++c) {
            const size_t i = size_t(r) * cols + c;
            const uint16_t cell = view.cells[i];
            const uint8_t attr = uint8_t(cell >> 8), ch = uint8_t(cell);
            const bool blank = blank_[attr] || blank_char(ch);
            if (!full) {
                const uint16_t old = cells_[i];
                if (old == cell) continue;
                const uint8_t old_attr = uint8_t(old >> 8), old_ch = uint8_t(old);
                const bool old_blank = blank_[old_attr] || blank_char(old_ch);
                const bool same_look = old_attr == attr || renditions_[old_attr] == renditions_[attr];
                // A change the eye cannot see (00h for 20h, a character under an invisible
                // attribute) needs no bytes.
                if (same_look && blank == old_blank && (blank || old_ch == ch)) {
                    cells_[i] = cell;
                    continue;
                }
            }
            move_to(out, r, c);
            set_rendition(out, renditions_[attr]);
            out += blank ? std::string_view(" ") : cp437_glyph(ch);
            cells_[i] = cell;
            if (c + 1 < term_cols) {
                cur_col_ = c + 1;
            } else {
                cur_row_ = cur_col_ = -1;  // at the right margin the terminals disagree
            }
        }
    }
    painted_ = true;
    update_cursor(out, view);
    return out;
}

}  // namespace term
