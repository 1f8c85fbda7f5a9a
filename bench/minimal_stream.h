#pragma once
// What the fewest bytes would be that bring the terminal model from one screen to another: the
// glyphs of the changed cells, the shortest cursor moves between them, the SGR changes their
// colours need, REP for a run of one ASCII glyph (what every terminal that takes REP repeats),
// blanks erased where that is shorter, and a clear where it saves. It is the least of a few
// orders of painting, not a proof: tests/bench checks it against what ZELTIR and ncurses send.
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
    // shows: the changed cells in row order, by look, or nearest first, each run of one glyph
    // in one look as the glyph and REP (an ASCII glyph) or the glyph again (blanks erased
    // where shorter), an SGR sequence where the look changes, the shortest of the usual moves
    // (or the glyphs in between written again; no line feed down a row in the column) where
    // the cursor is not at the next changed cell; or a clear in the commonest look of the
    // blanks first, where that is fewer.
    static size_t bytes(const TerminalModel& before, const TerminalModel& after) {
        const std::vector<TerminalCell>& was = before.cells();
        size_t direct = SIZE_MAX;
        for (Order order : ORDERS)
            for (Stretches stretches : {Stretches::none, Stretches::one_look, Stretches::whole})
                direct = std::min(direct, stream_bytes(was, after, before.row(), before.col(),
                                                       before.rendition(), order, stretches));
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
        size_t fewest = direct;
        for (Order order : ORDERS) {
            for (Stretches stretches : {Stretches::none, Stretches::one_look, Stretches::whole}) {
                const size_t painted = stream_bytes(cleared, after, 0, 0, look, order, stretches);
                if (painted != SIZE_MAX) fewest = std::min(fewest, clear + painted);
            }
        }
        return fewest;
    }

private:
    // What the eye sees the same: the character set does not count (a glyph in one or the other
    // costs the same), nor the look of a blank beyond what it shows.
    static bool same(const TerminalCell& a, const TerminalCell& b) {
        if (a.glyph != b.glyph) return false;
        return a.glyph == " " ? shows_same_blank(a.rendition, b.rendition) : a.rendition == b.rendition;
    }

    // A stretch of changed cells that one glyph in one look can show: from `col` to `last`
    // (the last changed one; those between that did not change show the same already).
    struct Run {
        int row, col, last;
        const TerminalCell* cell;
    };
    enum class Stretches { none, one_look, whole };
    enum class Order {
        rows,
        looks,
        looks_blanks,
        present_look_first,
        present_look_first_blanks,
        nearest,
        look_by_look,
        look_by_look_rows,
        look_by_look_near
    };
    static constexpr Order ORDERS[] = {Order::rows,
                                       Order::looks,
                                       Order::looks_blanks,
                                       Order::present_look_first,
                                       Order::present_look_first_blanks,
                                       Order::nearest,
                                       Order::look_by_look,
                                       Order::look_by_look_rows,
                                       Order::look_by_look_near};

    // The changed cells painted in one of the orders: row order; each look in turn (in the
    // order they first show, or the present one first; with only its own cells or also the
    // blanks it shows); always the run that costs the fewest bytes to reach next; or the runs of
    // the present look (the nearest, or in row order) and then the look that costs the fewest
    // to change to and reach (by an absolute move, as a writer that weighs looks does, or by
    // the shortest).
    static size_t stream_bytes(const std::vector<TerminalCell>& before, const TerminalModel& after, int row,
                               int col, Rendition look, Order order = Order::rows,
                               Stretches stretches = Stretches::none) {
        const int cols = after.cols();
        auto was = [&](int r, int c) -> const TerminalCell& { return before[size_t(r) * cols + c]; };
        std::vector<Run> runs;
        for (int r = 0; r < after.rows(); ++r)
            for (int c = 0; c < cols; ++c) {
                if (same(was(r, c), after.at(r, c))) continue;
                const TerminalCell& cell = after.at(r, c);
                int end = c, last = c;
                while (end + 1 < cols && same(after.at(r, end + 1), cell)) {
                    ++end;
                    if (!same(was(r, end), cell)) last = end;
                }
                runs.push_back(Run{r, c, last, &cell});
                c = last;
            }
        const bool weighed = order == Order::nearest || order == Order::look_by_look ||
                             order == Order::look_by_look_rows || order == Order::look_by_look_near;
        if (weighed && runs.size() > 1200) return SIZE_MAX;  // too many to weigh
        std::vector<size_t> sequence;
        if (order != Order::rows && order != Order::nearest) {
            // Each look in the order it first shows, or the present one first; with each look
            // only its own cells, or the blanks that it shows as their own too.
            const bool present_first =
                order == Order::present_look_first || order == Order::present_look_first_blanks;
            const bool blanks = order == Order::looks_blanks || order == Order::present_look_first_blanks;
            std::vector<const Rendition*> looks;
            if (present_first) looks.push_back(&look);
            for (const Run& run : runs)
                if (std::none_of(looks.begin(), looks.end(),
                                 [&](auto* l) { return *l == run.cell->rendition; }))
                    looks.push_back(&run.cell->rendition);
            std::vector<uint8_t> taken(runs.size(), 0);
            for (const Rendition* only : looks)
                for (size_t i = 0; i < runs.size(); ++i) {
                    const TerminalCell& cell = *runs[i].cell;
                    if (taken[i] || !(cell.rendition == *only || (blanks && cell.glyph == " " &&
                                                                  shows_same_blank(*only, cell.rendition))))
                        continue;
                    taken[i] = 1;
                    sequence.push_back(i);
                }
        } else {
            for (size_t i = 0; i < runs.size(); ++i) sequence.push_back(i);
        }
        // The look a run is painted in: its own, or for blanks right before a glyph whose look
        // shows them the same, that one, which the glyph needs next.
        auto paint_look = [&](size_t i) -> const Rendition& {
            const TerminalCell& cell = *runs[i].cell;
            if (cell.glyph == " " && i + 1 < runs.size() && runs[i + 1].row == runs[i].row &&
                runs[i + 1].col == runs[i].last + 1 &&
                shows_same_blank(runs[i + 1].cell->rendition, cell.rendition))
                return runs[i + 1].cell->rendition;
            return cell.rendition;
        };
        // What it costs to start painting a run: the move there and the look it needs.
        auto reach = [&](size_t i) {
            const Run& run = runs[i];
            size_t cost =
                run.row != row || run.col != col ? shortest_move(after, row, col, run.row, run.col) : 0;
            if (!(run.cell->glyph == " " && shows_same_blank(look, run.cell->rendition)))
                cost += sgr_bytes(look, paint_look(i));
            return cost;
        };
        std::vector<uint8_t> done(runs.size(), 0);
        size_t total = 0, next = 0, last = SIZE_MAX;
        for (;;) {
            size_t index = SIZE_MAX;
            // Weighed with stretches: the run right after the last one on its row goes next,
            // whatever its look (whole), or where it needs no change of look (one look), as a
            // writer that paints stretches of changed cells at once does.
            if (weighed && stretches != Stretches::none && last != SIZE_MAX && last + 1 < runs.size() &&
                !done[last + 1] && runs[last + 1].row == runs[last].row &&
                runs[last + 1].col == runs[last].last + 1 &&
                (stretches == Stretches::whole || reach(last + 1) == 0)) {
                index = last + 1;
            } else if (weighed) {
                // With stretches, blanks right after a glyph whose look shows them go with it.
                auto trails = [&](size_t i) {
                    return stretches != Stretches::none && i > 0 && !done[i - 1] &&
                           runs[i].cell->glyph == " " && runs[i - 1].row == runs[i].row &&
                           runs[i - 1].last + 1 == runs[i].col &&
                           shows_same_blank(runs[i - 1].cell->rendition, runs[i].cell->rendition);
                };
                size_t best = SIZE_MAX;
                for (size_t i = 0; order != Order::nearest && i < runs.size(); ++i) {
                    if (done[i] || trails(i) || !(runs[i].cell->rendition == look) || reach(i) >= best)
                        continue;
                    best = reach(index = i);
                    if (order == Order::look_by_look_rows) break;
                }
                if (index == SIZE_MAX)
                    for (size_t i = 0; i < runs.size(); ++i) {
                        if (done[i] || trails(i)) continue;
                        const size_t cost = order == Order::nearest || order == Order::look_by_look_near
                                                ? reach(i)
                                                : sgr_bytes(look, paint_look(i)) +
                                                      shortest_move(after, -1, -1, runs[i].row, runs[i].col);
                        if (cost < best) {
                            best = cost;
                            index = i;
                        }
                    }
            } else {
                while (next < sequence.size() && done[sequence[next]]) ++next;
                if (next < sequence.size()) index = sequence[next];
            }
            if (index == SIZE_MAX) return total;
            const Run& run = runs[index];
            const TerminalCell& cell = *run.cell;
            total += reach(index);
            done[index] = 1;
            last = index;
            if (!(cell.glyph == " " && shows_same_blank(look, cell.rendition))) look = paint_look(index);
            const int again = run.last - run.col;
            const bool ascii = cell.glyph.size() == 1 && uint8_t(cell.glyph[0]) < 0x80;
            size_t glyphs = cell.glyph.size();
            if (again > 0)
                glyphs +=
                    ascii ? std::min(size_t(again), csi_length(again)) : cell.glyph.size() * size_t(again);
            row = run.row;
            col = std::min(run.last + 1, cols - 1);  // autowrap off: it stays in the last column
            // Blanks in a look that an erase shows: erased to the end of the row (CSI K), which
            // takes the changed cells after them on the row too where all of it is such blanks;
            // or erased where they are (CSI n X), which leaves the cursor at their start.
            if (cell.glyph == " " && !cell.rendition.reverse && !cell.rendition.underline) {
                bool to_end = true, more_on_row = false;
                for (int c = run.col; c < cols && to_end; ++c)
                    to_end = after.at(run.row, c).glyph == " " &&
                             shows_same_blank(cell.rendition, after.at(run.row, c).rendition);
                for (size_t i = 0; i < runs.size(); ++i)
                    more_on_row =
                        more_on_row || (!done[i] && runs[i].row == run.row && runs[i].col > run.col);
                if (to_end && size_t(3) < glyphs) {
                    glyphs = 3;
                    col = run.col;
                    for (size_t i = 0; i < runs.size(); ++i)
                        if (runs[i].row == run.row && runs[i].col > run.col) done[i] = 1;
                } else if (csi_length(again + 1) + (more_on_row ? 3 : 0) < glyphs) {
                    glyphs = csi_length(again + 1);
                    col = run.col;
                }
            }
            total += glyphs;
        }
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
