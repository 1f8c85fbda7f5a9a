#pragma once
// A small model of an ANSI terminal with autowrap off: enough of one to check what the screen
// writer emits by what it would show. Sequences it does not know fail the test. The VT100's
// line-drawing set is designated with ESC ( 0 / ESC ) 0 and selected with SI / SO; a cell
// written in it keeps its byte and `acs`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/colour_map.h"

namespace term::testing_support {

struct VtCell {
    std::string glyph = " ";
    Rendition rendition;  // default colours: fg and bg empty
    bool acs = false;
    bool operator==(const VtCell&) const = default;
};

class VtModel {
public:
    VtModel(int rows, int cols) : rows_(rows), cols_(cols), cells_(size_t(rows) * cols) {}

    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            const unsigned char b = bytes[i];
            if (b == 0x1B) {
                i = escape(bytes, i);
            } else if (b == '\r') {
                col_ = 0;
                ++i;
            } else if (b == '\n') {
                if (row_ + 1 < rows_) ++row_;
                ++i;
            } else if (b == '\b') {
                if (col_ > 0) --col_;  // backspace: one left, stopping at the margin
                ++i;
            } else if (b == '\a') {
                ++bells;
                ++i;
            } else if (b == 0x0E || b == 0x0F) {
                shifted_ = b == 0x0E;
                ++i;
            } else if (b < 0x20) {
                ADD_FAILURE() << "control byte " << int(b);
                ++i;
            } else if (line_drawing()) {
                if (b > 0x7F) ++high_bytes_outside_ascii;
                last_glyph_ = bytes.substr(i, 1);
                put(last_glyph_);
                ++i;
            } else {
                if (b > 0x7F) ++high_bytes_outside_acs;
                size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                last_glyph_ = bytes.substr(i, size);
                put(last_glyph_);
                i += size;
            }
        }
    }

    const VtCell& at(int row, int col) const { return cells_[size_t(row) * cols_ + col]; }
    int row() const { return row_; }
    int col() const { return col_; }
    bool cursor_visible = true;
    int cursor_shape = 0;  // DECSCUSR parameter last set
    int bells = 0;
    // Bytes above 7Fh outside the line-drawing set (UTF-8 or stray), and inside it.
    int high_bytes_outside_acs = 0, high_bytes_outside_ascii = 0;
    int colour_sgr = 0;  // SGR parameters that set a colour, 39 and 49 included

private:
    VtCell& cell(int row, int col) { return cells_[size_t(row) * cols_ + col]; }

    bool line_drawing() const { return shifted_ ? g1_graphics_ : g0_graphics_; }

    void put(const std::string& glyph) {
        cell(row_, col_) = VtCell{glyph, sgr_, line_drawing()};
        if (col_ + 1 < cols_) ++col_;  // autowrap off: the last column is overwritten
    }

    size_t escape(const std::string& s, size_t i) {
        if (i + 2 < s.size() && (s[i + 1] == '(' || s[i + 1] == ')')) {
            (s[i + 1] == '(' ? g0_graphics_ : g1_graphics_) = s[i + 2] == '0';
            return i + 3;
        }
        if (i + 1 < s.size() && (s[i + 1] == '=' || s[i + 1] == '>')) return i + 2;  // keypad mode
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            ADD_FAILURE() << "unknown escape at " << i;
            return s.size();
        }
        size_t j = i + 2;
        std::string params;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '?') || s[j] == ' ')) params += s[j++];
        if (j >= s.size()) {
            ADD_FAILURE() << "unterminated sequence";
            return j;
        }
        const char final = s[j];
        std::vector<int> n;
        bool priv = !params.empty() && params[0] == '?';
        {
            std::string p = priv ? params.substr(1) : params;
            int value = -1;
            for (char c : p) {
                if (c >= '0' && c <= '9') value = (value < 0 ? 0 : value) * 10 + (c - '0');
                else if (c == ';') {
                    n.push_back(value);
                    value = -1;
                }
            }
            n.push_back(value);
        }
        auto arg = [&](size_t k, int dflt) { return k < n.size() && n[k] >= 0 ? n[k] : dflt; };
        switch (final) {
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
                for (VtCell& c : cells_) c = VtCell{};
                break;
            case 'h':
            case 'l':
                if (priv && arg(0, 0) == 25) cursor_visible = final == 'h';
                else if (priv ? arg(0, 0) == 1049 || arg(0, 0) == 1 || arg(0, 0) == 7 || arg(0, 0) == 12
                              : arg(0, 0) == 34) {
                } else ADD_FAILURE() << "mode " << params;
                break;
            case 't': break;  // window title stack
            case 'c':         // the Linux console's cursor size
                if (!priv) ADD_FAILURE() << "sequence " << params << final;
                break;
            case 'q': cursor_shape = arg(0, 0); break;
            case 'b':  // REP: the glyph just written, again
                if (last_glyph_.empty()) ADD_FAILURE() << "REP with no glyph before it";
                for (int k = 0; k < arg(0, 1); ++k) put(last_glyph_);
                break;
            case 'm': sgr(n); break;
            default: ADD_FAILURE() << "sequence " << params << final;
        }
        EXPECT_TRUE(row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < cols_) << "cursor off screen";
        if (final != 'b') last_glyph_.clear();  // REP repeats only a glyph right before it
        return j + 1;
    }

    void sgr(const std::vector<int>& n) {
        for (size_t k = 0; k < n.size(); ++k) {
            const int p = n[k] < 0 ? 0 : n[k];
            if ((p >= 30 && p <= 49) || (p >= 90 && p <= 107)) ++colour_sgr;
            if (p == 38 || p == 48) {
                std::string& target = p == 38 ? sgr_.fg : sgr_.bg;
                const size_t count = n[k + 1] == 2 ? 5 : 3;
                target.clear();
                for (size_t m = 0; m < count; ++m) {
                    if (m) target += ';';
                    target += std::to_string(n[k + m]);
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
            else ADD_FAILURE() << "SGR " << p;
        }
    }

    int rows_, cols_;
    std::vector<VtCell> cells_;
    int row_ = 0, col_ = 0;
    Rendition sgr_;
    std::string last_glyph_;
    bool g0_graphics_ = false, g1_graphics_ = false, shifted_ = false;
};

}  // namespace term::testing_support
