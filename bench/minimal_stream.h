#pragma once
// What the fewest bytes would be that bring the terminal model from one screen to another: the
// glyphs of the changed cells, the shortest cursor moves between them, the SGR changes their
// colours need, REP for a run of one ASCII glyph (what every terminal that takes REP repeats),
// and a clear where it saves.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/terminal_model.h"

namespace bench {

using term::Rendition;
using term::testing_support::TerminalCell;
using term::testing_support::TerminalModel;

// The terminal as the bench sees it: lenient, and erasing in the current colours as xterm does.
inline TerminalModel bench_terminal(int rows, int cols) {
    return TerminalModel(rows, cols, {nullptr, true});
}

class MinimalStream {
public:
    // The fewest bytes that take `before` (cursor and rendition included) to show what `after`
    // shows: the changed cells in row order, each run of one glyph in one look as the glyph
    // and REP (an ASCII glyph) or the glyph again, an SGR sequence where the look changes, the
    // shortest of the usual moves (or the glyphs in between written again; no line feed down a
    // row in the column) where the cursor is not at the next changed cell; or a clear in the
    // commonest look of the blanks first, where that is fewer.
    static size_t bytes(const TerminalModel& before, const TerminalModel& after) {
        const std::vector<TerminalCell>& was = before.cells();
        const size_t direct =
            std::min(stream_bytes(was, after, before.row(), before.col(), before.rendition()),
                     stream_bytes(was, after, before.row(), before.col(), before.rendition(), true));
        std::vector<std::pair<Rendition, size_t>> blanks;
        for (const TerminalCell& cell : after.cells()) {
            if (cell.glyph != " ") continue;
            auto it = std::find_if(blanks.begin(), blanks.end(),
                                   [&](auto& b) { return b.first == cell.rendition; });
            if (it == blanks.end()) blanks.emplace_back(cell.rendition, 1);
            else ++it->second;
        }
        if (blanks.empty()) return direct;
        const Rendition& look = std::max_element(blanks.begin(), blanks.end(), [](auto& a, auto& b) {
                                    return a.second < b.second;
                                })->first;
        const std::vector<TerminalCell> cleared(after.cells().size(), TerminalCell{" ", look, false});
        const size_t clear = sgr_bytes(before.rendition(), look) + 7;  // CSI H CSI 2 J
        return std::min({direct, clear + stream_bytes(cleared, after, 0, 0, look),
                         clear + stream_bytes(cleared, after, 0, 0, look, true)});
    }

private:
    // The character set does not count: a glyph in one or the other costs the same.
    static bool same(const TerminalCell& a, const TerminalCell& b) {
        return a.glyph == b.glyph && a.rendition == b.rendition;
    }

    // The changed cells in row order, or (`look_order`) those of each look in turn, in row order.
    static size_t stream_bytes(const std::vector<TerminalCell>& before, const TerminalModel& after, int row,
                               int col, Rendition look, bool look_order = false) {
        const int cols = after.cols();
        auto was = [&](int r, int c) -> const TerminalCell& { return before[size_t(r) * cols + c]; };
        std::vector<Rendition> looks{Rendition{}};
        if (look_order) {
            looks.clear();
            for (size_t i = 0; i < after.cells().size(); ++i)
                if (!same(before[i], after.cells()[i]) &&
                    std::find(looks.begin(), looks.end(), after.cells()[i].rendition) == looks.end())
                    looks.push_back(after.cells()[i].rendition);
        }
        size_t total = 0;
        for (const Rendition& only : looks)
            for (int r = 0; r < after.rows(); ++r) {
                for (int c = 0; c < cols; ++c) {
                    if (same(was(r, c), after.at(r, c))) continue;
                    const TerminalCell& cell = after.at(r, c);
                    if (look_order && !(cell.rendition == only)) continue;
                    // The run: the cells after this one that show the same, up to the last changed one.
                    int end = c, last_changed = c;
                    while (end + 1 < cols && same(after.at(r, end + 1), cell)) {
                        ++end;
                        if (!same(was(r, end), cell)) last_changed = end;
                    }
                    if (r != row || c != col) total += shortest_move(after, row, col, r, c);
                    // A blank shows only its background: any look with that background serves.
                    if (!(cell.glyph == " " && shows_same_blank(look, cell.rendition))) {
                        total += sgr_bytes(look, cell.rendition);
                        look = cell.rendition;
                    }
                    const int again = last_changed - c;
                    total += cell.glyph.size();
                    if (again > 0) {
                        const bool ascii = cell.glyph.size() == 1 && uint8_t(cell.glyph[0]) < 0x80;
                        total += ascii ? std::min(size_t(again), csi_length(again))
                                       : cell.glyph.size() * size_t(again);
                    }
                    row = r;
                    col = last_changed + 1 < cols ? last_changed + 1 : -1;
                    c = last_changed;
                }
            }
        return total;
    }

    static bool shows_same_blank(const Rendition& a, const Rendition& b) {
        if (a.underline != b.underline || a.reverse != b.reverse) return false;
        return a.reverse ? a.fg == b.fg : a.bg == b.bg;
    }

    // The fewest bytes of SGR that change the look `from` to `to`: only the parts that change,
    // or a reset and what `to` sets.
    static size_t sgr_bytes(const Rendition& from, const Rendition& to) {
        if (from == to) return 0;
        std::vector<size_t> change, reset{1};
        if (from.fg != to.fg) change.push_back(to.fg.empty() ? 2 : to.fg.size());
        if (from.bg != to.bg) change.push_back(to.bg.empty() ? 2 : to.bg.size());
        if (!to.fg.empty()) reset.push_back(to.fg.size());
        if (!to.bg.empty()) reset.push_back(to.bg.size());
        for (auto flag : {&Rendition::bold, &Rendition::underline, &Rendition::reverse}) {
            if (from.*flag != to.*flag) change.push_back(to.*flag ? 1 : 2);
            if (to.*flag) reset.push_back(1);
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
        } else {
            // Down a row in the column is no line feed, which a line may turn into CR LF.
            if (c == col) {
                best = std::min(best, csi_length(std::abs(r - row)));
                best = std::min(best, csi_length(r + 1));
            }
            if (r == row + 1 && c == 0) best = std::min<size_t>(best, 2);  // CR LF
        }
        return best;
    }
};

}  // namespace bench
