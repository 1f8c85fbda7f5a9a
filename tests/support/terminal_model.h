#pragma once
// A small model of the terminal ZELTIR writes to (ANSI, autowrap off): what each cell shows, in
// which rendition and character set, and where the cursor stands. Enough of xterm for what the
// front-end sends; anything else is counted in `unknown` and told to `TerminalOptions::report`, which
// the terminal tests turn into a failure. The VT100's line-drawing set is designated with
// ESC ( 0 / ESC ) 0 and selected with SI / SO; a cell written in it keeps its byte and `acs`.
// REP is taken as the strictest of the terminals that claim it take it (tmux): it repeats an
// ASCII glyph and nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "term/colour_map.h"

namespace term::testing_support {

struct TerminalCell {
    std::string glyph = " ";
    Rendition rendition;  // default colours: fg and bg empty; 38/48 colours as "38;5;17"
    bool acs = false;
    bool operator==(const TerminalCell&) const = default;
};

struct TerminalOptions {
    std::function<void(const std::string&)> report;  // told of each sequence not known
    // Erase in the current rendition (xterm's background colour erase), not the default.
    bool erase_in_rendition = false;
};

class TerminalModel {
public:
    TerminalModel(int rows, int cols, TerminalOptions options = {})
        : rows_(rows), cols_(cols), cells_(size_t(rows) * cols), options_(std::move(options))
    {
    }

    void feed(std::string_view bytes)
    {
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
                    moved();
                    break;
                case '\n':
                    row_ = std::min(rows_ - 1, row_ + 1);
                    moved();
                    break;
                case '\b':  // one left, stopping at the margin
                    col_ = std::max(0, col_ - 1);
                    moved();
                    break;
                case '\a': ++bells; break;
                case 0x0E:
                case 0x0F: shifted_ = b == 0x0E; break;
                default:
                    if (b < 0x20) {
                        fail("control byte " + std::to_string(b));
                    } else if (line_drawing()) {
                        if (b > 0x7F) ++high_bytes_outside_ascii;
                        last_glyph_ = std::string(bytes.substr(i - 1, 1));
                        put(last_glyph_);
                    } else {
                        if (b > 0x7F) ++high_bytes_outside_acs;
                        const size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                        last_glyph_ = std::string(bytes.substr(i - 1, size));
                        put(last_glyph_);
                        i += size - 1;
                    }
            }
        }
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int row() const { return row_; }
    int col() const { return col_; }
    const TerminalCell& at(int row, int col) const { return cells_[size_t(row) * cols_ + col]; }
    const std::vector<TerminalCell>& cells() const { return cells_; }
    const Rendition& rendition() const { return sgr_; }

    bool cursor_visible = true;
    int cursor_shape = 0;  // DECSCUSR parameter last set
    int bells = 0;
    // Bytes above 7Fh outside the line-drawing set (UTF-8 or stray), and inside it.
    int high_bytes_outside_acs = 0, high_bytes_outside_ascii = 0;
    int colour_sgr = 0;  // SGR parameters that set a colour, 39 and 49 included
    size_t unknown = 0;  // sequences and bytes the model does not know
    size_t moves = 0;    // cursor moves seen (CUP, CUU/D/F/B, CHA, VPA, CR, LF, BS)

private:
    bool line_drawing() const { return shifted_ ? g1_graphics_ : g0_graphics_; }

    void fail(const std::string& what)
    {
        ++unknown;
        if (options_.report) options_.report(what);
    }

    // REP repeats only a glyph written right before it.
    void moved()
    {
        ++moves;
        last_glyph_.clear();
    }

    TerminalCell erased() const
    {
        return options_.erase_in_rendition ? TerminalCell{" ", sgr_, false} : TerminalCell{};
    }

    void put(const std::string& glyph)
    {
        cells_[size_t(row_) * cols_ + col_] = TerminalCell{glyph, sgr_, line_drawing()};
        if (col_ + 1 < cols_) ++col_;  // autowrap off: the last column is overwritten
    }

    size_t escape(std::string_view s, size_t i)
    {
        if (i + 1 >= s.size()) {
            fail("unterminated sequence");
            return s.size();
        }
        const char kind = s[i + 1];
        if (kind == '(' || kind == ')') {
            if (i + 2 < s.size()) (kind == '(' ? g0_graphics_ : g1_graphics_) = s[i + 2] == '0';
            return std::min(s.size(), i + 3);
        }
        if (kind == '=' || kind == '>') return i + 2;  // keypad modes
        if (kind != '[') {
            fail(std::string("escape ") + kind);
            return i + 2;
        }
        size_t j = i + 2;
        while (j < s.size() && uint8_t(s[j]) >= 0x20 && uint8_t(s[j]) <= 0x3F) ++j;
        if (j >= s.size()) {
            fail("unterminated sequence");
            return s.size();
        }
        const std::string params(s.substr(i + 2, j - i - 2));
        const char final = s[j];
        const bool priv = !params.empty() && (params[0] == '?' || params[0] == '>');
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
        // A parameter left out or 0 is the default, as xterm takes it.
        auto arg = [&](size_t k, int dflt) { return k < n.size() && n[k] > 0 ? n[k] : dflt; };
        bool move = false;
        switch (final) {
            case 'H':
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'G':
            case 'd': move = !priv; break;
            default: break;
        }
        if (move) {
            ++moves;
            const int row = final == 'H' || final == 'd' ? arg(0, 1) - 1
                            : final == 'A'               ? row_ - arg(0, 1)
                            : final == 'B'               ? row_ + arg(0, 1)
                                                         : row_;
            const int col = final == 'H'   ? arg(1, 1) - 1
                            : final == 'C' ? col_ + arg(0, 1)
                            : final == 'D' ? col_ - arg(0, 1)
                            : final == 'G' ? arg(0, 1) - 1
                                           : col_;
            if (row < 0 || row >= rows_ || col < 0 || col >= cols_) fail("cursor off screen");
            row_ = std::clamp(row, 0, rows_ - 1);
            col_ = std::clamp(col, 0, cols_ - 1);
        } else if (final == 'h' || final == 'l') {
            const int mode = arg(0, 0);
            if (priv && mode == 25) cursor_visible = final == 'h';
            else if (!(priv ? mode == 1049 || mode == 1 || mode == 7 || mode == 12 : mode == 34))
                fail("mode " + params);
        } else if (final == 'J' && !priv) {
            for (TerminalCell& c : cells_) c = erased();
        } else if ((final == 'K' || final == 'X') && !priv) {
            // Erase in line (to its end, to the cursor, all of it) and erase characters: the
            // cells in the erase's look, the cursor where it was.
            const int mode = final == 'K' ? std::max(0, n[0]) : 0;
            const int from = final == 'X' || mode == 0 ? col_ : 0;
            const int to = final == 'X' ? std::min(cols_, col_ + arg(0, 1)) : mode == 1 ? col_ + 1 : cols_;
            for (int c = from; c < to; ++c) cells_[size_t(row_) * cols_ + c] = erased();
        } else if (final == 'b' && !priv) {
            // As tmux does: only a glyph of one ASCII byte is repeated.
            if (last_glyph_.empty()) fail("REP with no glyph before it");
            else if (last_glyph_.size() > 1 || uint8_t(last_glyph_[0]) > 0x7F)
                fail("REP after a glyph not ASCII");
            else
                for (int k = 0; k < arg(0, 1); ++k) put(last_glyph_);
        } else if (final == 'm' && !priv) {
            sgr(n);
        } else if (final == 'q') {
            cursor_shape = std::max(0, n[0]);
        } else if (final == 't' || (final == 'c' && priv) || (final == 'm' && params[0] == '>')) {
            // the window title stack, the Linux console's cursor size, key modifier modes
        } else {
            fail("sequence " + params + final);
        }
        if (final != 'b') last_glyph_.clear();
        return j + 1;
    }

    void sgr(const std::vector<int>& n)
    {
        for (size_t k = 0; k < n.size(); ++k) {
            const int p = n[k] < 0 ? 0 : n[k];
            if ((p >= 30 && p <= 49) || (p >= 90 && p <= 107)) ++colour_sgr;
            if ((p == 38 || p == 48) && k + 1 < n.size()) {
                std::string& target = p == 38 ? sgr_.fg : sgr_.bg;
                const size_t count = n[k + 1] == 2 ? 5 : 3;
                target.clear();
                for (size_t m = 0; m < count && k + m < n.size(); ++m) {
                    if (m) target += ';';
                    target += std::to_string(std::max(0, n[k + m]));
                }
                k += count - 1;
            } else if (p == 0) sgr_ = Rendition{};
            else if (p == 1) sgr_.bold = true;
            else if (p == 22) sgr_.bold = false;
            else if (p == 4) sgr_.underline = true;
            else if (p == 24) sgr_.underline = false;
            else if (p == 7) sgr_.reverse = true;
            else if (p == 27) sgr_.reverse = false;
            else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) sgr_.fg = std::to_string(p);
            else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) sgr_.bg = std::to_string(p);
            else if (p == 39) sgr_.fg.clear();
            else if (p == 49) sgr_.bg.clear();
            else fail("SGR " + std::to_string(p));
        }
    }

    int rows_, cols_;
    std::vector<TerminalCell> cells_;
    TerminalOptions options_;
    int row_ = 0, col_ = 0;
    Rendition sgr_;
    std::string last_glyph_;
    bool g0_graphics_ = false, g1_graphics_ = false, shifted_ = false;
};

// What a line that turns every LF into CR LF (a tty's ONLCR at the far end of a serial line)
// delivers of `bytes`.
inline std::string through_onlcr(std::string_view bytes)
{
    std::string out;
    for (const char b : bytes) {
        if (b == '\n') out += '\r';
        out += b;
    }
    return out;
}

}  // namespace term::testing_support
