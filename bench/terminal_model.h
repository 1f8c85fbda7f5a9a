#pragma once
// A small model of the terminal ZELTIR writes to (ANSI, autowrap off): what each cell shows and
// where the cursor stands, and what the fewest bytes would be that bring one screen to another
// (the glyphs of the changed cells, the shortest cursor moves between them, the SGR changes
// their colours need, REP for a run of one glyph, and a clear where it saves). Enough of xterm
// for what the front-end sends; anything else is counted in `unknown`.
#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct ModelCell {
    std::string glyph = " ";
    std::string look;  // the SGR state the glyph was written in, in a canonical form
    bool operator==(const ModelCell&) const = default;
};

class TerminalModel {
public:
    TerminalModel(int rows, int cols) : rows_(rows), cols_(cols), cells_(size_t(rows) * cols) {}

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int row() const { return row_; }
    int col() const { return col_; }
    const ModelCell& at(int row, int col) const { return cells_[size_t(row) * cols_ + col]; }
    size_t unknown = 0;  // sequences the model does not know
    size_t moves = 0;    // cursor moves seen (CUP, CUU/D/F/B, CHA, VPA, CR, LF, BS)

    void feed(std::string_view bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            const unsigned char b = uint8_t(bytes[i]);
            if (b == 0x1B) {
                i = escape(bytes, i);
                continue;
            }
            ++i;
            switch (b) {
                case '\r':
                    col_ = 0;
                    ++moves;
                    last_.clear();
                    break;
                case '\n':
                    row_ = std::min(rows_ - 1, row_ + 1);
                    ++moves;
                    last_.clear();
                    break;
                case '\b':
                    col_ = std::max(0, col_ - 1);
                    ++moves;
                    last_.clear();
                    break;
                case '\a': break;
                default:
                    if (b < 0x20) {
                        ++unknown;
                        break;
                    }
                    size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                    last_ = std::string(bytes.substr(i - 1, size));
                    put(last_);
                    i += size - 1;
            }
        }
    }

    // The bytes of one glyph in every cell: what a paint without any compression would cost
    // in glyphs alone.
    size_t glyph_bytes() const {
        size_t n = 0;
        for (const ModelCell& c : cells_) n += c.glyph.size();
        return n;
    }

    // The fewest bytes that take `before` (cursor and rendition included) to show what `after`
    // shows: the changed cells in row order, each run of one glyph in one look as the glyph
    // and REP or the glyph again, an SGR sequence where the look changes, the shortest of the
    // usual moves (or the glyphs in between written again) where the cursor is not at the next
    // changed cell; or a clear in the commonest look of the blanks first, where that is fewer.
    static size_t minimal_bytes(const TerminalModel& before, const TerminalModel& after) {
        const size_t direct =
            std::min(stream_bytes(before, after, before.row_, before.col_, before.sgr_),
                     stream_bytes(before, after, before.row_, before.col_, before.sgr_, true));
        std::vector<std::pair<std::string, size_t>> blanks;
        for (const ModelCell& cell : after.cells_) {
            if (cell.glyph != " ") continue;
            auto it =
                std::find_if(blanks.begin(), blanks.end(), [&](auto& b) { return b.first == cell.look; });
            if (it == blanks.end()) blanks.emplace_back(cell.look, 1);
            else ++it->second;
        }
        if (blanks.empty()) return direct;
        const std::string& look = std::max_element(blanks.begin(), blanks.end(), [](auto& a, auto& b) {
                                      return a.second < b.second;
                                  })->first;
        TerminalModel cleared(after.rows_, after.cols_);
        for (ModelCell& cell : cleared.cells_) cell = ModelCell{" ", look};
        const size_t clear = sgr_bytes(before.sgr_, look) + 7;  // CSI H CSI 2 J
        return std::min({direct, clear + stream_bytes(cleared, after, 0, 0, look),
                         clear + stream_bytes(cleared, after, 0, 0, look, true)});
    }

private:
    // The changed cells in row order, or (`look_order`) those of each look in turn, in row order.
    static size_t stream_bytes(const TerminalModel& before, const TerminalModel& after, int row, int col,
                               std::string look, bool look_order = false) {
        std::vector<std::string> looks{""};
        if (look_order) {
            looks.clear();
            for (int i = 0; i < after.rows_ * after.cols_; ++i)
                if (!(before.cells_[size_t(i)] == after.cells_[size_t(i)]) &&
                    std::find(looks.begin(), looks.end(), after.cells_[size_t(i)].look) == looks.end())
                    looks.push_back(after.cells_[size_t(i)].look);
        }
        size_t total = 0;
        for (const std::string& only : looks)
            for (int r = 0; r < after.rows_; ++r) {
                for (int c = 0; c < after.cols_; ++c) {
                    if (before.at(r, c) == after.at(r, c)) continue;
                    const ModelCell& cell = after.at(r, c);
                    if (look_order && cell.look != only) continue;
                    // The run: the cells after this one that show the same, up to the last changed one.
                    int end = c, last_changed = c;
                    while (end + 1 < after.cols_ && after.at(r, end + 1) == cell) {
                        ++end;
                        if (!(before.at(r, end) == cell)) last_changed = end;
                    }
                    if (r != row || c != col) total += shortest_move(after, row, col, r, c);
                    // A blank shows only its background: any look with that background serves.
                    if (!(cell.glyph == " " && shows_same_blank(look, cell.look))) {
                        total += sgr_bytes(look, cell.look);
                        look = cell.look;
                    }
                    const int again = last_changed - c;
                    total += cell.glyph.size();
                    if (again > 0) total += std::min(cell.glyph.size() * size_t(again), csi_length(again));
                    row = r;
                    col = last_changed + 1 < after.cols_ ? last_changed + 1 : -1;
                    c = last_changed;
                }
            }
        return total;
    }

    static bool shows_same_blank(const std::string& a, const std::string& b) {
        const LookParts p = parts_of(a), q = parts_of(b);
        if ((p.flags & 6) != (q.flags & 6)) return false;
        return (p.flags & 4) ? p.fg == q.fg : p.bg == q.bg;
    }

    // The parts of a canonical look: foreground, background, flags (bold 1, underline 2, reverse 4).
    struct LookParts {
        std::string fg, bg;
        int flags = 0;
    };
    static LookParts parts_of(const std::string& look) {
        LookParts p;
        const size_t a = look.find('/'), b = look.find('/', a + 1);
        p.fg = look.substr(0, a);
        p.bg = look.substr(a + 1, b - a - 1);
        p.flags = std::atoi(look.c_str() + b + 1);
        return p;
    }
    // The SGR parameter of a colour as the model keeps it ("38,5,17," is 38;5;17).
    static size_t colour_bytes(const std::string& colour) {
        return colour.empty() || colour.back() != ',' ? colour.size() : colour.size() - 1;
    }
    // The fewest bytes of SGR that change the look `from` to `to`: only the parts that change,
    // or a reset and what `to` sets.
    static size_t sgr_bytes(const std::string& from, const std::string& to) {
        if (from == to) return 0;
        const LookParts f = parts_of(from), t = parts_of(to);
        std::vector<size_t> change, reset{1};
        if (f.fg != t.fg) change.push_back(t.fg.empty() ? 2 : colour_bytes(t.fg));
        if (f.bg != t.bg) change.push_back(t.bg.empty() ? 2 : colour_bytes(t.bg));
        if (!t.fg.empty()) reset.push_back(colour_bytes(t.fg));
        if (!t.bg.empty()) reset.push_back(colour_bytes(t.bg));
        for (int bit : {1, 2, 4}) {
            if ((f.flags & bit) != (t.flags & bit)) change.push_back(t.flags & bit ? 1 : 2);
            if (t.flags & bit) reset.push_back(1);
        }
        auto length = [](const std::vector<size_t>& params) {
            size_t n = 3 + (params.empty() ? 0 : params.size() - 1);
            for (size_t p : params) n += p;
            return n;
        };
        // A bare CSI m resets everything.
        const size_t by_reset = reset.size() == 1 ? 3 : length(reset);
        return std::min(length(change), by_reset);
    }

    static size_t digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
    static size_t csi_length(int n) { return 3 + (n == 1 ? 0 : digits(n)); }

    static size_t shortest_move(const TerminalModel& screen, int row, int col, int r, int c) {
        size_t best = 3 + (r == 0 && c == 0 ? 0 : digits(r + 1)) + (c == 0 ? 0 : 1 + digits(c + 1));
        if (row < 0 || col < 0) return best;
        if (r == row) {
            if (c == 0 || c == col - 1) best = std::min<size_t>(best, 1);  // CR, BS
            best = std::min(best, csi_length(std::abs(c - col)));
            best = std::min(best, csi_length(c + 1));
            if (c > col) {
                size_t again = 0;
                for (int k = col; k < c; ++k) again += screen.at(r, k).glyph.size();
                best = std::min(best, again);
            }
        } else if (c == col) {
            if (r == row + 1) best = 1;
            best = std::min(best, csi_length(std::abs(r - row)));
            best = std::min(best, csi_length(r + 1));
        } else if (r == row + 1 && c == 0) {
            best = std::min<size_t>(best, 2);
        }
        return best;
    }

    void put(const std::string& glyph) {
        if (row_ < 0 || row_ >= rows_ || col_ < 0 || col_ >= cols_) return;
        cells_[size_t(row_) * cols_ + col_] = ModelCell{glyph, sgr_};
        if (col_ + 1 < cols_) ++col_;
    }

    size_t escape(std::string_view s, size_t i) {
        if (i + 1 >= s.size()) return s.size();
        const char kind = s[i + 1];
        if (kind == '(' || kind == ')') return std::min(s.size(), i + 3);  // character set: G0/G1
        if (kind != '[') return i + 2;                                     // keypad modes and such
        size_t j = i + 2;
        while (j < s.size() && uint8_t(s[j]) >= 0x20 && uint8_t(s[j]) <= 0x3F) ++j;
        if (j >= s.size()) return s.size();
        const std::string params(s.substr(i + 2, j - i - 2));
        const char final = s[j];
        std::vector<int> n;
        int value = -1;
        for (char ch : params) {
            if (ch >= '0' && ch <= '9') value = (value < 0 ? 0 : value) * 10 + (ch - '0');
            else if (ch == ';') {
                n.push_back(value);
                value = -1;
            }
        }
        n.push_back(value);
        auto arg = [&](size_t k, int dflt) { return k < n.size() && n[k] > 0 ? n[k] : dflt; };
        const bool priv = !params.empty() && (params[0] == '?' || params[0] == '>');
        bool moved = true;
        switch (priv ? '\0' : final) {
            case 'H':
                row_ = arg(0, 1) - 1;
                col_ = arg(1, 1) - 1;
                break;
            case 'A': row_ -= arg(0, 1); break;
            case 'B': row_ += arg(0, 1); break;
            case 'C': col_ += arg(0, 1); break;
            case 'D': col_ -= arg(0, 1); break;
            case 'G': col_ = arg(0, 1) - 1; break;
            case 'd': row_ = arg(0, 1) - 1; break;
            case 'J':
                moved = false;
                for (ModelCell& c : cells_) c = ModelCell{" ", sgr_};
                break;
            case 'b':
                moved = false;
                for (int k = 0; k < arg(0, 1) && !last_.empty(); ++k) put(last_);
                break;
            case 'm':
                moved = false;
                sgr_ = params;
                canonical_sgr();
                break;
            default:
                moved = false;
                if (!priv && final != 'q' && final != 't') ++unknown;
        }
        if (moved) ++moves;
        row_ = std::clamp(row_, 0, rows_ - 1);
        col_ = std::clamp(col_, 0, cols_ - 1);
        if (final != 'b') last_.clear();
        return j + 1;
    }

    // The SGR state as fg/bg/flags, whatever order and grouping the parameters came in.
    void canonical_sgr() {
        std::vector<int> n;
        int value = -1;
        for (char ch : sgr_) {
            if (ch >= '0' && ch <= '9') value = (value < 0 ? 0 : value) * 10 + (ch - '0');
            else if (ch == ';') {
                n.push_back(value < 0 ? 0 : value);
                value = -1;
            }
        }
        n.push_back(value < 0 ? 0 : value);
        for (size_t k = 0; k < n.size(); ++k) {
            const int p = n[k];
            if ((p == 38 || p == 48) && k + 1 < n.size()) {
                const size_t count = n[k + 1] == 2 ? 5 : 3;
                std::string colour;
                for (size_t m = 0; m < count && k + m < n.size(); ++m)
                    colour += std::to_string(n[k + m]) + ",";
                (p == 38 ? fg_ : bg_) = colour;
                k += count - 1;
            } else if (p == 0) {
                fg_.clear();
                bg_.clear();
                flags_ = 0;
            } else if (p == 1) flags_ |= 1;
            else if (p == 22) flags_ &= ~1;
            else if (p == 4) flags_ |= 2;
            else if (p == 24) flags_ &= ~2;
            else if (p == 7) flags_ |= 4;
            else if (p == 27) flags_ &= ~4;
            else if (p == 39) fg_.clear();
            else if (p == 49) bg_.clear();
            else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) fg_ = std::to_string(p);
            else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) bg_ = std::to_string(p);
        }
        sgr_ = fg_ + "/" + bg_ + "/" + std::to_string(flags_);
    }

    int rows_, cols_;
    std::vector<ModelCell> cells_;
    int row_ = 0, col_ = 0;
    std::string sgr_ = "//0";
    std::string fg_, bg_;
    int flags_ = 0;
    std::string last_;  // the glyph REP would repeat
};

}  // namespace bench
