#include "term/screen_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>

#include "term/cp437.h"

namespace term {
namespace {

// The codes that show no glyph in any attribute: NUL, space and FFh.
constexpr auto BLANK_CHAR = [] {
    std::array<bool, 256> blank{};
    blank[0x00] = blank[0x20] = blank[0xFF] = true;
    return blank;
}();

// How many cells at the start of `a` and `b` are the same, at most `count`: four at a time,
// the first that differs found in the four by its lowest differing bit.
size_t equal_prefix(const uint16_t* a, const uint16_t* b, size_t count) {
    size_t n = 0;
    for (; n + 4 <= count; n += 4) {
        uint64_t x, y;
        std::memcpy(&x, a + n, sizeof x);
        std::memcpy(&y, b + n, sizeof y);
        if (const uint64_t differ = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + size_t(std::countr_zero(differ)) / 16;
            else return n + size_t(std::countl_zero(differ)) / 16;
        }
    }
    while (n < count && a[n] == b[n]) ++n;
    return n;
}

// The decimal digits of a count or a position (never negative) at `at`; how many.
size_t put_number(char* at, int n) {
    char digits[12];
    char* end = digits + sizeof digits;
    char* p = end;
    unsigned value = unsigned(std::max(n, 0));
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const size_t count = size_t(end - p);
    std::memcpy(at, p, count);
    return count;
}

// CSI n <final> at `at`, with the parameter left out where it is the default 1; how many bytes.
size_t put_csi(char* at, int n, char final) {
    at[0] = '\x1b';
    at[1] = '[';
    size_t size = 2;
    if (n != 1) size += put_number(at + size, n);
    at[size++] = final;
    return size;
}

void append_csi(std::string& out, int n, char final) {
    char sequence[16];
    out.append(sequence, put_csi(sequence, n, final));
}

size_t digit_count(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
}

size_t csi_length(int n) {
    return 3 + (n == 1 ? 0 : digit_count(n));
}

// CSI row ; col H, each left out where it is the default 1.
inline size_t absolute_length(int row, int col) {
    if (col != 0) return 4 + digit_count(row + 1) + digit_count(col + 1);
    return row != 0 ? 3 + digit_count(row + 1) : 3;
}

// The PC cursor is a block when it starts in the upper half of the character cell.
bool block_shape(uint8_t start, uint8_t end) {
    return start * 2 <= end;
}

}  // namespace

std::string size_notice(int need_cols, int need_rows, int term_cols, int term_rows) {
    return "ZELTIR needs a terminal of at least " + std::to_string(need_cols) + "x" +
           std::to_string(need_rows) + "; this one is " + std::to_string(term_cols) + "x" +
           std::to_string(term_rows) + ". Enlarge it, or press Ctrl+C to end ZELTIR and give the terminal " +
           std::to_string(need_rows) + " rows: resize -s " + std::to_string(need_rows) + " " +
           std::to_string(need_cols) + ", or the terminal's geometry option (xterm -geometry " +
           std::to_string(need_cols) + "x" + std::to_string(need_rows) + ").";
}

ScreenWriter::ScreenWriter(TerminalCaps caps) : caps_(std::move(caps)) {
    if (caps_.down_one.find('\n') == std::string::npos) down_in_column_ = caps_.down_one;
    prepare_glyphs();
}

void ScreenWriter::prepare_glyphs() {
    const bool acs = !caps_.utf8 && !caps_.enter_acs.empty() && !caps_.leave_acs.empty();
    for (int code = 0; code < 256; ++code) {
        Glyph& g = glyphs_[code];
        if (caps_.utf8) {
            const std::string_view utf8 = cp437_glyph(uint8_t(code));
            g.size = uint8_t(utf8.copy(g.bytes, sizeof g.bytes));
            continue;
        }
        const Cp437Ascii choice = cp437_ascii(uint8_t(code));
        g.bytes[0] = choice.ascii;
        g.size = 1;
        for (const char* name = choice.acs; acs && *name && !g.acs; ++name) {
            for (size_t i = 0; i + 1 < caps_.acs_pairs.size(); i += 2) {
                if (caps_.acs_pairs[i] != *name) continue;
                g.bytes[0] = caps_.acs_pairs[i + 1];
                g.acs = true;
                break;
            }
        }
    }
    for (Glyph& g : glyphs_) g.repeatable = caps_.repeat && g.size == 1 && uint8_t(g.bytes[0]) < 0x80;
    // Codes with the same glyph share one number: sorted by glyph, numbered in turn.
    uint64_t by_glyph[256];
    for (int code = 0; code < 256; ++code) by_glyph[code] = glyphs_[code].key() << 8 | uint64_t(code);
    std::sort(std::begin(by_glyph), std::end(by_glyph));
    uint8_t id = 0;
    for (int k = 0; k < 256; ++k) {
        if (k > 0 && by_glyph[k] >> 8 != by_glyph[k - 1] >> 8) ++id;
        glyph_ids_[by_glyph[k] & 0xFF] = id;
    }
}

void ScreenWriter::invalidate() {
    painted_ = false;
    notice_.clear();
    cur_row_ = cur_col_ = -1;
    look_ = -1;
    acs_.reset();
    cursor_visible_.reset();
    cursor_block_.reset();
}

// The looks are made as the screen first uses their attributes: a screen shows a few dozen
// of the 256, and each one's SGR parameters are strings to build.
void ScreenWriter::prepare_renditions(bool monochrome) {
    if (renditions_monochrome_ == monochrome) return;
    renditions_monochrome_ = monochrome;
    looks_.clear();
    blank_key_.clear();
    blank_shows_.clear();
    std::fill(std::begin(look_of_), std::end(look_of_), NO_LOOK);
    std::fill(std::begin(look_index_), std::end(look_index_), int16_t(-1));
    for (int a = 0; a < 256; ++a) {
        const CellLook look = look_for_attribute(uint8_t(a), monochrome);
        blank_attribute_[a] = look.fg == look.bg && !look.underline;
    }
    sgr_bytes_.clear();
    sgr_table_.reset();
    sgr_stride_ = 0;
    look_ = -1;
    painted_ = false;  // every cell may look different now
}

int ScreenWriter::make_look(uint8_t attribute) {
    // Each cell look (foreground, background, underline) is made into a rendition once, and
    // each rendition kept once.
    const CellLook look = look_for_attribute(attribute, *renditions_monochrome_);
    int16_t& index = look_index_[look.fg | look.bg << 4 | int(look.underline) << 8];
    if (index < 0) {
        const Rendition r = rendition_for(look, caps_.depth, caps_.no_colour_video);
        const auto known = std::find(looks_.begin(), looks_.end(), r);
        index = int16_t(known - looks_.begin());
        if (known == looks_.end()) add_look(r);
    }
    look_of_[attribute] = uint16_t(index);
    return index;
}

void ScreenWriter::add_look(const Rendition& r) {
    looks_.push_back(r);
    // What a blank cell shows: the background, or the foreground when reversed (and then its
    // brightness, which bold may carry).
    int16_t key = -1;
    if (!r.underline) {
        const BlankShows shows{r.reverse, r.reverse && r.bold, r.reverse ? r.fg : r.bg};
        const auto known = std::find(blank_shows_.begin(), blank_shows_.end(), shows);
        key = int16_t(known - blank_shows_.begin());
        if (known == blank_shows_.end()) blank_shows_.push_back(shows);
    }
    blank_key_.push_back(key);
    if (looks_.size() <= sgr_stride_) return;
    // The table of SGR sequences grows by doubling, what it knew kept. Zeroed pages from
    // calloc: only the pairs of looks a screen uses are ever touched.
    const size_t stride = std::max<size_t>(16, 2 * sgr_stride_);
    std::unique_ptr<uint32_t[], FreeBytes> grown(
        static_cast<uint32_t*>(std::calloc((stride + 1) * stride, sizeof(uint32_t))));
    if (!grown) throw std::bad_alloc();
    for (size_t from = 0; sgr_table_ && from <= sgr_stride_; ++from)
        std::memcpy(grown.get() + from * stride, sgr_table_.get() + from * sgr_stride_,
                    sgr_stride_ * sizeof(uint32_t));
    sgr_table_ = std::move(grown);
    sgr_stride_ = stride;
}

inline uint8_t ScreenWriter::glyph_code(uint16_t cell) const {
    return is_blank(cell) ? 0x20 : uint8_t(cell);
}

inline const ScreenWriter::Glyph& ScreenWriter::glyph_for(uint16_t cell) const {
    return glyphs_[glyph_code(cell)];
}

void ScreenWriter::leave_acs(std::string& out) {
    if (acs_ != false) out += caps_.leave_acs;
    acs_ = false;
}

inline bool ScreenWriter::is_blank(uint16_t cell) const {
    return blank_attribute_[cell >> 8] | BLANK_CHAR[uint8_t(cell)];
}

// Whether a blank cell of look `own` shows in `look` as in its own.
inline bool ScreenWriter::blank_fits(int own, int look) const {
    return look >= 0 && blank_key_[size_t(own)] >= 0 && blank_key_[size_t(own)] == blank_key_[size_t(look)];
}

// Whether the terminal in `look` shows `cell` as the PC does.
inline bool ScreenWriter::fits(uint16_t cell, int look) const {
    const int own = look_of_[cell >> 8];
    return own == look || (is_blank(cell) && blank_fits(own, look));
}

// Where the SGR sequence from one look to another lies in sgr_bytes_, made when first needed.
inline uint32_t ScreenWriter::sgr_entry(int from, int to) {
    const uint32_t entry = sgr_table_[size_t(from + 1) * sgr_stride_ + size_t(to)];
    return entry != 0 ? entry : make_sgr(from, to);
}

uint32_t ScreenWriter::make_sgr(int from, int to) {
    const std::string made = from < 0 ? sgr_change(std::nullopt, looks_[size_t(to)])
                                      : sgr_change(looks_[size_t(from)], looks_[size_t(to)]);
    const uint32_t entry = uint32_t(sgr_bytes_.size()) << 8 | uint32_t(made.size() + 1);
    sgr_bytes_ += made;
    sgr_table_[size_t(from + 1) * sgr_stride_ + size_t(to)] = entry;
    return entry;
}

inline std::string_view ScreenWriter::sgr(int from, int to) {
    const uint32_t entry = sgr_entry(from, to);
    return std::string_view(sgr_bytes_).substr(entry >> 8, (entry & 0xFF) - 1);
}

inline size_t ScreenWriter::sgr_length(int from, int to) {
    return (sgr_entry(from, to) & 0xFF) - 1;
}

void ScreenWriter::set_look(std::string& out, int look) {
    if (look == look_) return;
    out += sgr(look_, look);
    look_ = look;
}

// The shortest of the usual moves from where the cursor stands to (row, col); on a tie the
// first of: absolute, CR, forward, the cells between written again, one left, back, column,
// one down, down or up, row, CR and one down.
ScreenWriter::MovePlan ScreenWriter::plan_move(int row, int col) const {
    if (row == cur_row_ && col == cur_col_) return {Move::none, 0};
    MovePlan best{Move::absolute, absolute_length(row, col)};
    auto consider = [&](Move kind, size_t length) {
        if (length < best.length) best = MovePlan{kind, length};
    };
    if (cur_row_ < 0 || cur_col_ < 0) return best;
    if (row == cur_row_) {
        if (col == 0) consider(Move::cr, 1);
        if (col > cur_col_) {
            consider(Move::forward, csi_length(col - cur_col_));
            // The cells in between again, where the present rendition and character set show them.
            size_t again = 0;
            bool possible = look_ >= 0 && acs_.has_value();
            for (int c = cur_col_; possible && c < col && again < best.length; ++c) {
                const uint16_t cell = cells_[size_t(row) * cols_ + c];
                const Glyph& glyph = glyph_for(cell);
                possible = fits(cell, look_) && glyph.acs == *acs_;
                again += glyph.size;
            }
            if (possible) consider(Move::again, again);
        } else {
            if (col == cur_col_ - 1 && !caps_.left_one.empty())
                consider(Move::left_one, caps_.left_one.size());
            consider(Move::back, csi_length(cur_col_ - col));
        }
        if (caps_.column_address) consider(Move::column, csi_length(col + 1));
    } else {
        if (col == cur_col_) {
            if (row == cur_row_ + 1 && !down_in_column_.empty()) consider(Move::down, down_in_column_.size());
            consider(Move::vertical, csi_length(std::abs(row - cur_row_)));
            if (caps_.row_address) consider(Move::row, csi_length(row + 1));
        }
        if (row == cur_row_ + 1 && col == 0 && !caps_.down_one.empty())
            consider(Move::crlf, 1 + caps_.down_one.size());
    }
    return best;
}

// No move from where the cursor stands to (row, col) is shorter than this, the cursor known:
// a CSI sequence is 3 bytes at least, a glyph written again 1.
inline size_t ScreenWriter::move_floor(int row, int col) const {
    if (row != cur_row_) {
        size_t floor = 3;
        if (row == cur_row_ + 1 && col == cur_col_ && !down_in_column_.empty())
            floor = std::min(floor, down_in_column_.size());
        if (row == cur_row_ + 1 && col == 0 && !caps_.down_one.empty())
            floor = std::min(floor, 1 + caps_.down_one.size());
        return floor;
    }
    if (col == cur_col_) return 0;
    if (col == 0) return 1;
    if (col > cur_col_) return std::min(size_t(3), size_t(col - cur_col_));
    return col == cur_col_ - 1 && !caps_.left_one.empty() ? std::min(size_t(3), caps_.left_one.size()) : 3;
}

void ScreenWriter::move_to(std::string& out, int row, int col) {
    move_by(out, plan_move(row, col), row, col);
}

void ScreenWriter::move_by(std::string& out, MovePlan plan, int row, int col) {
    char sequence[32];
    size_t size = 0;
    switch (plan.kind) {
        case Move::none: return;
        case Move::absolute:
            sequence[0] = '\x1b';
            sequence[1] = '[';
            size = 2;
            if (row != 0 || col != 0) size += put_number(sequence + size, row + 1);
            if (col != 0) {
                sequence[size++] = ';';
                size += put_number(sequence + size, col + 1);
            }
            sequence[size++] = 'H';
            break;
        case Move::cr: sequence[size++] = '\r'; break;
        case Move::crlf:
            out += '\r';
            out += caps_.down_one;
            break;
        case Move::down: out += down_in_column_; break;
        case Move::forward: size = put_csi(sequence, col - cur_col_, 'C'); break;
        case Move::left_one: out += caps_.left_one; break;
        case Move::back: size = put_csi(sequence, cur_col_ - col, 'D'); break;
        case Move::column: size = put_csi(sequence, col + 1, 'G'); break;
        case Move::vertical:
            size = put_csi(sequence, std::abs(row - cur_row_), row > cur_row_ ? 'B' : 'A');
            break;
        case Move::row: size = put_csi(sequence, row + 1, 'd'); break;
        case Move::again:
            for (int c = cur_col_; c < col; ++c) out += glyph_for(cells_[size_t(row) * cols_ + c]).view();
            break;
    }
    out.append(sequence, size);
    cur_row_ = row;
    cur_col_ = col;
}

size_t ScreenWriter::paint_run(std::string& out, const Run& run, const pc::VideoView& view, int term_cols,
                               const MovePlan* plan) {
    const size_t before = out.size();
    if (plan) move_by(out, *plan, run.row, run.col);
    else move_to(out, run.row, run.col);
    // Blanks need no rendition change where the present one shows them already.
    if (!(run.all_blank && look_ >= 0 && fits(view.cells[size_t(run.row) * cols_ + run.col], look_)))
        set_look(out, run.look);
    size_t extra = out.size() - before;
    const Glyph& first = glyph_for(view.cells[size_t(run.row) * cols_ + run.col]);
    if (acs_ != first.acs) extra += first.acs ? caps_.enter_acs.size() : caps_.leave_acs.size();
    // The glyphs gather here and go out together: one append for the run, not one a glyph.
    char batch[1024];
    size_t size = 0;
    auto emit = [&](const char* bytes, size_t count) {
        if (size + count > sizeof batch) {
            out.append(batch, size);
            size = 0;
            if (count > sizeof batch) return void(out.append(bytes, count));
        }
        std::memcpy(batch + size, bytes, count);
        size += count;
    };
    // A glyph's four bytes copied whole, whatever its size, the size counted.
    auto put = [&](const Glyph& glyph) {
        if (size + sizeof glyph.bytes > sizeof batch) {
            out.append(batch, size);
            size = 0;
        }
        std::memcpy(batch + size, glyph.bytes, sizeof glyph.bytes);
        size += glyph.size;
    };
    const size_t row_start = size_t(run.row) * cols_;
    const uint16_t* cells = view.cells.data() + row_start;
    int c = run.col;
    while (c < run.end) {
        const uint16_t cell = cells[c];
        const uint8_t code = glyph_code(cell);
        const Glyph& glyph = glyphs_[code];
        const uint8_t id = glyph_ids_[code];
        int same = 1;
        while (c + same < run.end &&
               (cells[c + same] == cell || glyph_ids_[glyph_code(cells[c + same])] == id))
            ++same;
        if (acs_ != glyph.acs) {
            const std::string& change = glyph.acs ? caps_.enter_acs : caps_.leave_acs;
            emit(change.data(), change.size());
            acs_ = glyph.acs;
        }
        put(glyph);
        if (same > 1) {
            if (glyph.repeatable && csi_length(same - 1) < size_t(same - 1)) {
                char sequence[16];
                emit(sequence, put_csi(sequence, same - 1, 'b'));
            } else {
                for (int k = 1; k < same; ++k) put(glyph);
            }
        }
        c += same;
    }
    out.append(batch, size);
    std::copy(view.cells.begin() + ptrdiff_t(row_start + run.col),
              view.cells.begin() + ptrdiff_t(row_start + run.end),
              cells_.begin() + ptrdiff_t(row_start + run.col));
    if (run.end < term_cols) {
        cur_col_ = run.end;
    } else {
        cur_row_ = cur_col_ = -1;  // at the right margin the terminals disagree
    }
    return extra;
}

// What painting the runs in row order would cost beyond their glyphs (the moves, the rendition
// changes, a switch of character set before each run's first glyph), or at least `enough`,
// the state left as it was: the glyphs and the switches among them cost the same in any order.
// The cells that row order writes again to move are never those of a run, so what the
// terminal's cells hold of the runs does not matter.
size_t ScreenWriter::row_order_cost(const pc::VideoView& view, int term_cols, size_t enough) {
    const TerminalState start = state();
    size_t cost = 0;
    for (size_t k = 0; k < runs_.size() && cost < enough; ++k) {
        const Run& run = runs_[k];
        cost += plan_move(run.row, run.col).length;
        const size_t row_start = size_t(run.row) * cols_;
        if (!(run.all_blank && look_ >= 0 && fits(view.cells[row_start + run.col], look_)) &&
            run.look != look_) {
            cost += sgr_length(look_, run.look);
            look_ = run.look;
        }
        const Glyph& first = glyph_for(view.cells[row_start + run.col]);
        if (acs_ != first.acs) cost += first.acs ? caps_.enter_acs.size() : caps_.leave_acs.size();
        acs_ = glyph_for(view.cells[row_start + run.end - 1]).acs;
        if (run.end < term_cols) {
            cur_row_ = run.row;
            cur_col_ = run.end;
        } else {
            cur_row_ = cur_col_ = -1;
        }
    }
    set_state(start);
    return cost;
}

// Whether run `index` is cheaper to reach than `best`, rendition change and move together (the
// earlier run on a tie); if so it becomes `best`, with its move.
[[gnu::always_inline]] inline void ScreenWriter::weigh(size_t index, Pick& best) const {
    if (plan_.picked[index]) return;
    const Run& run = runs_[index];
    const size_t rendition = plan_.class_costs[plan_.run_class[index]];
    // A run that cannot beat the best so far is not planned.
    const size_t floor = rendition + move_floor(run.row, run.col);
    if (floor > best.cost || (floor == best.cost && index > best.run)) return;
    const MovePlan plan = plan_move(run.row, run.col);
    const size_t cost = rendition + plan.length;
    if (cost < best.cost || (cost == best.cost && index < best.run)) best = Pick{index, cost, plan, true};
}

// Numbers the runs by their row and by their column (the runs of row r are [row_first[r],
// row_first[r + 1]), those of column c by_column[column_first[c] .. column_first[c + 1])), and
// gives each its class key and absolute move in by_class, none painted yet.
[[gnu::always_inline]] inline void ScreenWriter::index_runs(const pc::VideoView& view) {
    Plan& p = plan_;
    const size_t count = runs_.size();
    const uint32_t looks = uint32_t(looks_.size());
    std::memset(p.picked, 0, count);
    std::memset(p.row_first, 0, size_t(rows_) + 1);
    std::memset(p.column_first, 0, size_t(cols_) + 1);
    for (size_t i = 0; i < count; ++i) {
        const Run& run = runs_[i];
        // A run of blanks goes without a rendition change wherever the look of its first cell
        // shows its blanks as the present one does (fits).
        const int first = look_of_[view.cells[size_t(run.row) * cols_ + run.col] >> 8];
        const uint32_t key = uint32_t(run.look) * (looks + 1) + (run.all_blank ? uint32_t(first) + 1 : 0);
        p.by_class[i] = uint64_t(key) << 32 | uint64_t(absolute_length(run.row, run.col)) << 16 | i;
        ++p.row_first[size_t(run.row) + 1];
        ++p.column_first[size_t(run.col) + 1];
    }
    for (size_t r = 1; r <= size_t(rows_); ++r) p.row_first[r] = uint8_t(p.row_first[r] + p.row_first[r - 1]);
    for (size_t c = 1; c <= size_t(cols_); ++c)
        p.column_first[c] = uint8_t(p.column_first[c] + p.column_first[c - 1]);
    std::memcpy(p.row_next, p.row_first, size_t(rows_));
    std::memcpy(p.column_fill, p.column_first, size_t(cols_));
    for (size_t i = 0; i < count; ++i) p.by_column[p.column_fill[size_t(runs_[i].col)]++] = uint8_t(i);
}

// Sorts by_class into its classes, each class's runs by their absolute move; how many classes.
[[gnu::always_inline]] inline size_t ScreenWriter::form_classes() {
    Plan& p = plan_;
    const size_t count = runs_.size();
    const uint32_t looks = uint32_t(looks_.size());
    std::sort(p.by_class, p.by_class + count);
    size_t classes = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint32_t key = uint32_t(p.by_class[k] >> 32);
        if (classes == 0 || p.classes[classes - 1].key != key) {
            const Run& run = runs_[p.by_class[k] & 0xFFFF];
            p.classes[classes] = RunClass{key,
                                          int16_t(run.look),
                                          int16_t(int(key % (looks + 1)) - 1),
                                          uint8_t(classes),
                                          uint8_t(k + 1),
                                          uint8_t(k)};
            ++classes;
        }
        p.classes[classes - 1].end = uint8_t(k + 1);
        p.run_class[p.by_class[k] & 0xFFFF] = uint8_t(classes - 1);
    }
    return classes;
}

// What each class's rendition costs from the present one: nothing for its own look, nor for
// blanks that the present one shows as their own look does.
[[gnu::always_inline]] inline void ScreenWriter::price_classes(size_t classes) {
    Plan& p = plan_;
    for (size_t k = 0; k < classes; ++k) {
        const RunClass& c = p.classes[k];
        const bool free = c.blank_first >= 0 && (c.blank_first == look_ || blank_fits(c.blank_first, look_));
        p.class_costs[c.id] = uint16_t(free || c.look == look_ ? 0 : sgr_length(look_, c.look));
    }
}

// The cheapest run left to reach by the absolute move, rendition change and move together:
// the first left of each class weighed. A class with no run left is dropped.
[[gnu::always_inline]] inline ScreenWriter::Pick ScreenWriter::cheapest_by_absolute_move(size_t& classes) {
    Plan& p = plan_;
    Pick far{SIZE_MAX, SIZE_MAX, {}, false};
    for (size_t k = 0; k < classes;) {
        RunClass& c = p.classes[k];
        while (c.next < c.end && p.picked[p.by_class[c.next] & 0xFFFF]) ++c.next;
        if (c.next == c.end) {  // a class with no run left is weighed no more
            c = p.classes[--classes];
            continue;
        }
        const size_t index = p.by_class[c.next] & 0xFFFF;
        const size_t reach = p.class_costs[c.id] + ((p.by_class[c.next] >> 16) & 0xFFFF);
        if (reach < far.cost || (reach == far.cost && index < far.run)) {
            far.run = index;
            far.cost = reach;
        }
        ++k;
    }
    return far;
}

// Weighs against `best` the runs a shorter move than the absolute one may reach: those left on
// the cursor's row, those in its column, and the one at the start of the next row.
[[gnu::always_inline]] inline void ScreenWriter::weigh_near_cursor(Pick& best) {
    if (cur_row_ < 0 || cur_row_ >= rows_ || cur_col_ < 0) return;
    Plan& p = plan_;
    const size_t row = size_t(cur_row_);
    uint8_t& first = p.row_next[row];
    while (first < p.row_first[row + 1] && p.picked[first]) ++first;
    for (size_t i = first; i < p.row_first[row + 1]; ++i) weigh(i, best);
    if (cur_col_ < cols_) {
        for (size_t k = p.column_first[size_t(cur_col_)]; k < p.column_first[size_t(cur_col_) + 1]; ++k)
            if (runs_[p.by_column[k]].row != cur_row_) weigh(p.by_column[k], best);
    }
    if (cur_row_ + 1 < rows_) {
        const size_t i = p.row_first[row + 1];
        if (i < p.row_first[row + 2] && runs_[i].col == 0) weigh(i, best);
    }
}

// Paints the runs in the order that saves bytes, greedily: next the run that costs the fewest
// bytes to reach from where the terminal stands, rendition change and move together; the
// earlier run on a tie.
//
// Only a run on the cursor's row, in its column, or at the start of the next row can be reached
// by anything shorter than the absolute move, whose length does not depend on where the cursor
// stands. And what a run's rendition costs depends only on its class: its look, and for a run
// of blanks the look of its first cell too. So each class keeps its runs sorted by the
// absolute move, and each pick weighs the first run left of every class against the few runs
// near the cursor: a pass over the classes, not over the runs.
size_t ScreenWriter::paint_fewest_changes(std::string& out, const pc::VideoView& view, int term_cols) {
    Plan& p = plan_;
    const size_t count = runs_.size();
    index_runs(view);
    size_t classes = form_classes();

    bool costs_known = false;
    int costs_look = -1;
    // The cheapest run by the absolute move stays the cheapest while it is left and the
    // rendition stays: taking other runs away cannot make another cheaper.
    Pick far{};
    bool far_known = false;
    size_t cost = 0;
    for (size_t painted = 0; painted < count; ++painted) {
        // What each class's rendition costs from the present one, worked out again only when
        // the rendition changes.
        if (!costs_known || costs_look != look_) {
            price_classes(classes);
            costs_known = true;
            costs_look = look_;
            far_known = false;
        }
        if (!far_known) {
            far = cheapest_by_absolute_move(classes);
            far_known = true;
        }
        Pick best = far;
        weigh_near_cursor(best);
        p.picked[best.run] = 1;
        if (best.run == far.run) far_known = false;
        cost += paint_run(out, runs_[best.run], view, term_cols, best.planned ? &best.plan : nullptr);
    }
    return cost;
}

void ScreenWriter::show_notice(std::string& out, const std::string& text, int term_rows, int term_cols) {
    out += "\x1b[0m";
    leave_acs(out);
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

// Outside the PC's screen, in the surround's rendition; only a full repaint needs it, after the
// clear, which not every terminal does in its own background (bce).
void ScreenWriter::paint_surround(std::string& out, int rows, int cols, int term_rows, int term_cols) {
    if (term_rows <= rows && term_cols <= cols) return;
    set_look(out, look_of(SURROUND_ATTRIBUTE));
    leave_acs(out);
    auto blanks = [&](int row, int col) {
        move_to(out, row, col);
        out += ' ';
        const int more = term_cols - col - 1;
        if (more > 0 && caps_.repeat && csi_length(more) < size_t(more)) {
            append_csi(out, more, 'b');
        } else {
            out.append(size_t(more), ' ');
        }
        cur_row_ = cur_col_ = -1;  // at the right margin the terminals disagree
    };
    for (int r = 0; r < std::min(rows, term_rows) && term_cols > cols; ++r) blanks(r, cols);
    for (int r = rows; r < term_rows; ++r) blanks(r, 0);
}

void ScreenWriter::update_cursor(std::string& out, const pc::VideoView& view) {
    const bool visible = view.cursor_visible && view.cursor_row >= 0 && view.cursor_row < view.rows &&
                         view.cursor_col >= 0 && view.cursor_col < view.cols;
    if (!visible) {
        if (cursor_visible_ != false) out += caps_.hide_cursor;
        cursor_visible_ = false;
        // A terminal that cannot hide its cursor gets it out of the way: the bottom right cell,
        // which no field, clock or window of the program uses.
        if (caps_.hide_cursor.empty()) move_to(out, view.rows - 1, view.cols - 1);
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

// What the terminal shows instead of the PC's screen, if anything: a graphics mode, or a
// terminal too small for the screen.
std::string ScreenWriter::notice_for(const pc::VideoView& view, int term_rows, int term_cols) const {
    if (!view.text_mode) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%02Xh", view.mode);
        return std::string("The PC's display is in graphics mode ") + mode +
               ", which a terminal cannot show.";
    }
    if (term_rows < view.rows || term_cols < view.cols)
        return size_notice(view.cols, view.rows, term_cols, term_rows);
    return {};
}

// A full repaint starts from a cleared terminal of a known state, which shows the view's cells
// once painted, and the surround.
void ScreenWriter::reset_for_full_repaint(std::string& out, const pc::VideoView& view, int term_rows,
                                          int term_cols) {
    const int rows = view.rows, cols = view.cols;
    out += "\x1b[0m";
    out += caps_.clear;
    look_ = -1;
    cursor_visible_.reset();  // whatever showed before, the cursor is set again
    cursor_block_.reset();
    cur_row_ = cur_col_ = 0;
    rows_ = rows;
    cols_ = cols;
    term_rows_ = term_rows;
    term_cols_ = term_cols;
    cells_.assign(view.cells.begin(), view.cells.begin() + ptrdiff_t(rows) * cols);
    paint_surround(out, rows, cols, term_rows, term_cols);
}

// A change the eye cannot see (00h for 20h, a character under an invisible attribute, a blank
// in another foreground) needs no bytes.
[[gnu::always_inline]] inline bool ScreenWriter::unseen_change(uint16_t was, uint16_t cell, int look,
                                                               bool blank) const {
    const int was_look = look_of_[was >> 8];  // shown, so made
    if (blank != is_blank(was)) return false;
    return blank ? was_look == look || blank_fits(was_look, look)
                 : uint8_t(was) == uint8_t(cell) && was_look == look;
}

// Cell `c` of row `r` (`now` its row's cells) joins the last run where one rendition can show
// both, or starts a run.
[[gnu::always_inline]] inline void ScreenWriter::add_to_runs(int r, int c, const uint16_t* now, int look,
                                                             bool blank) {
    Run* run = runs_.empty() ? nullptr : &runs_.back();
    const bool next_to_run = run && run->row == r && run->end == c;
    if (next_to_run && (look == run->look || (blank && blank_fits(look, run->look)))) {
        run->end = c + 1;
        run->all_blank = run->all_blank && blank;
    } else if (next_to_run && run->all_blank && fits(now[run->col], look)) {
        // Blanks so far: the look of the first glyph shows them as well.
        run->look = look;
        run->end = c + 1;
        run->all_blank = blank;
    } else {
        runs_.push_back(Run{r, c, c + 1, look, blank});
    }
}

// The runs of cells that differ from what the terminal shows (every cell on a full repaint),
// what is shown taken as the view's where the difference does not show.
//
// The PC says when its cells moved: a wake that changed none costs no comparison, and a row
// that has not changed since the view last seen is not read, in the view or here.
void ScreenWriter::collect_changed_runs(const pc::VideoView& view, bool full) {
    const int rows = view.rows, cols = view.cols;
    const uint64_t seen = cells_generation_;
    const bool same_cells = !full && view.cells_generation != 0 && view.cells_generation == seen;
    const bool rows_said = !full && seen != 0 && view.row_generation.size() == size_t(rows);
    cells_generation_ = view.cells_generation;
    runs_.clear();
    unsigned last_attribute = 0x100;  // none
    int last_look = -1;
    for (int r = 0; r < rows && !same_cells; ++r) {
        const size_t row_start = size_t(r) * cols;
        if (rows_said && view.row_generation[size_t(r)] <= seen) continue;
        if (!full && std::equal(view.cells.begin() + ptrdiff_t(row_start),
                                view.cells.begin() + ptrdiff_t(row_start + cols),
                                cells_.begin() + ptrdiff_t(row_start)))
            continue;
        const uint16_t* now = view.cells.data() + row_start;
        uint16_t* shown = cells_.data() + row_start;
        for (int c = 0; c < cols;) {
            if (!full && now[c] == shown[c]) {  // most cells of a changed row
                c += int(equal_prefix(now + c, shown + c, size_t(cols - c)));
                continue;
            }
            const uint16_t cell = now[c];
            // Cells in a row mostly share their attribute: its look is looked up once.
            if ((cell >> 8) != last_attribute) {
                last_attribute = cell >> 8;
                last_look = look_of(uint8_t(last_attribute));
            }
            const int look = last_look;
            const bool blank = is_blank(cell);
            if (!full && unseen_change(shown[c], cell, look, blank)) {
                shown[c] = cell;
            } else {
                add_to_runs(r, c, now, look, blank);
            }
            ++c;
        }
    }
}

// Where there are few enough runs to weigh, in the order that saves rendition changes, unless
// row order costs fewer bytes still: then that is painted over again. A screen full of changes
// goes in row order.
void ScreenWriter::paint_changed_runs(std::string& out, const pc::VideoView& view, int term_cols) {
    bool row_order = true;
    if (runs_.size() > 1 && runs_.size() <= MAX_RUNS_TO_WEIGH) {
        const size_t start = out.size();
        const TerminalState before = state();
        const size_t fewest = paint_fewest_changes(out, view, term_cols);
        const TerminalState after = state();
        set_state(before);
        row_order = row_order_cost(view, term_cols, fewest) < fewest;
        if (row_order) {
            out.resize(start);  // the terminal's state is the one before, as row order needs
        } else {
            set_state(after);
        }
    }
    if (row_order) {
        for (const Run& run : runs_) paint_run(out, run, view, term_cols);
    }
}

const std::string& ScreenWriter::update(const pc::VideoView& view, int term_rows, int term_cols) {
    // One buffer for every update: its room stays, so an update allocates nothing once the
    // largest has been made.
    std::string& out = out_;
    out.clear();
    const std::string notice = notice_for(view, term_rows, term_cols);
    if (!notice.empty()) {
        if (notice != notice_) show_notice(out, notice, term_rows, term_cols);
        return out;
    }
    notice_.clear();
    const int rows = view.rows, cols = view.cols;
    if (size_t(rows) * size_t(cols) > view.cells.size()) return out;  // a broken view: keep what is shown

    prepare_renditions(view.monochrome);
    const bool full =
        !painted_ || rows != rows_ || cols != cols_ || term_rows != term_rows_ || term_cols != term_cols_;
    if (full) reset_for_full_repaint(out, view, term_rows, term_cols);
    collect_changed_runs(view, full);
    paint_changed_runs(out, view, term_cols);
    painted_ = true;
    update_cursor(out, view);
    return out;
}

}  // namespace term
