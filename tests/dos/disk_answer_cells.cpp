/*
 * Predicts what screen cells should hold when a disk view is filled from DOSBox's answers instead
 * of the Linux build's. disk_answer_cells recognises a view by fixed texts and frame characters on
 * the Linux screen, then hands the recorded answers and the CMOS image to that view's routine. The
 * routines format numbers as text and write it through Cells into one map keyed by screen
 * position, where a later write replaces an earlier one. Answers that can't be turned into cells
 * become lines in the fault list.
 */
#include "dos/disk_answer_cells.h"

#include <cstdio>
#include <optional>

#include "app/cmos_map.h"
#include "app/colour_scheme.h"

namespace dos_test {

namespace {

using scenario::Report;

// Types count from 1, so type n's entry starts (n - 1) * 16 bytes into the table: type 3 is at
// offset 32.
constexpr int ENTRY_SIZE = 16;
constexpr int RESERVED_TYPE = 15;
constexpr int FIXED_DISK_DEVICE = 5;

// Where the views' windows have their interiors when opened from the View pull-down.
constexpr int TABLE_TOP = 4, TABLE_LEFT = 10, TABLE_WIDTH = 44;
constexpr int DOS_VIEW_TOP = 7, DOS_VIEW_LEFT = 10, DOS_VIEW_WIDTH = 27;

// Holds a reference to the caller's map, so that map must outlive it. Writing a cell twice keeps
// the last value and reason, which lets a caller blank an area before filling it.
struct Cells {
    std::map<int, ExpectedCell>& out;
    // `text` from (row, col) on the screen, each cell with `attr`.
    void put(int row, int col, const std::string& text, uint8_t attr, const std::string& why) {
        // Text stops at column 79 rather than wrapping into the next row's indexes. The cast to
        // uint8_t keeps characters above 7Fh from sign-extending into the attribute byte.
        for (size_t i = 0; i < text.size() && col + int(i) < 80; ++i)
            out[row * 80 + col + int(i)] = ExpectedCell{uint16_t(uint8_t(text[i]) | attr << 8), why};
    }
    // The same with the Linux build's attributes there (the same text kind on both).
    void put_keeping(const Report& linux_screen, int row, int col, const std::string& text,
                     const std::string& why) {
        for (size_t i = 0; i < text.size() && col + int(i) < 80; ++i) {
            const uint8_t attr = linux_screen.attr_at(row, col + int(i));
            out[row * 80 + col + int(i)] = ExpectedCell{uint16_t(uint8_t(text[i]) | attr << 8), why};
        }
    }
};

// The pattern must take exactly one long; the parameter type widens the int values that callers
// pass. Results beyond 31 characters are cut.
std::string format(const char* pattern, long value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The mask lets callers pass a whole segment:offset vector and get just its offset.
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

int fixed_disk_type(const std::vector<uint8_t>& image, char letter) {
    const int types = image[CMOS_FIXED_DISK_TYPES];
    // The high nibble is C:'s type and the low one D:'s, so 2Fh means type 2 for C: and 15 for D:.
    // When the nibble equals the extended marker, the type comes from that drive's own CMOS byte
    // instead.
    int type = letter == 'C' ? types >> 4 : types & 0x0F;
    if (type == CMOS_EXTENDED_TYPE_NIBBLE)
        type = image[size_t(letter == 'C' ? CMOS_EXTENDED_TYPE_C : CMOS_EXTENDED_TYPE_D)];
    return type;
}

bool is_disk_table_view(const Report& s) {
    return scenario::cells_text(s, TABLE_TOP, TABLE_LEFT + 1, 10) == "Drive C: (" &&
           scenario::cells_text(s, TABLE_TOP, TABLE_LEFT + 23, 10) == "Drive D: (" &&
           s.contains("Use PgUp, PgDn, Home and End");
}

// The table's start as the view takes it: the vector's entry is the drive's own type's.
uint16_t table_offset(uint32_t vector, int type) {
    uint16_t offset = uint16_t(vector);
    // Steps back from the drive's entry to type 1's: for type 47 that is 46 * 16 = 736 bytes.
    // Types 0 and 1 leave the offset alone, and the subtraction wraps within 16 bits as a
    // real-mode offset does.
    if (type > 1) offset = uint16_t(offset - (type - 1) * ENTRY_SIZE);
    return offset;
}

void disk_table_cells(const Report& linux_screen, const MachineAnswers& machine,
                      const std::vector<uint8_t>& image, Cells& cells, std::vector<std::string>& faults) {
    const uint32_t vectors[2] = {machine.vector_41h, machine.vector_46h};
    const char* names[2] = {"INT 41h", "INT 46h"};
    for (int d = 0; d < 2; ++d) {
        const int type = fixed_disk_type(image, d == 0 ? 'C' : 'D');
        const uint16_t segment = uint16_t(vectors[d] >> 16), offset = table_offset(vectors[d], type);
        const std::string why = std::string("the table at ") + names[d] + " (" + hex4(vectors[d] >> 16) +
                                ":" + hex4(vectors[d]) + ")";
        // The address follows the heading's opening bracket, at column 21 for C: and 43 for D:.
        cells.put_keeping(linux_screen, TABLE_TOP, TABLE_LEFT + 22 * d + 11, hex4(segment) + ":" + hex4(offset),
                          why);
        // Three table entries are shown under one another, six rows apart, with their headings on
        // rows 5, 11 and 17.
        for (int block = 0; block < 3; ++block) {
            const int row = TABLE_TOP + 6 * block + 1;
            // The type comes from the Linux screen, so the prediction follows whichever page the
            // view has been scrolled to. Both drives use the one type column.
            const std::string shown = scenario::cells_text(linux_screen, row, TABLE_LEFT + 23, 8);
            // atoi gives 0 for text that doesn't start with a number, which the check below turns
            // into a fault instead of computing an entry before the table.
            const int page_type = shown == "Reserved" ? RESERVED_TYPE : std::atoi(shown.substr(0, 3).c_str());
            if (page_type < 1) {
                faults.push_back("disk table view: no type at row " + std::to_string(row));
                continue;
            }
            const uint16_t at = uint16_t(offset + (page_type - 1) * ENTRY_SIZE);
            // A byte outside the recorded range adds a fault and counts as 0, so the remaining
            // fields are still worked out.
            auto byte = [&](int i) -> int {
                const std::optional<uint8_t> b = machine.table_byte(d, uint16_t(at + i));
                if (!b) {
                    faults.push_back("disk table view: " + why + " not recorded at offset " + hex4(at + i));
                    return 0;
                }
                return *b;
            };
            unsigned cylinders = unsigned(byte(0) | byte(1) << 8);
            int heads = byte(2), sectors = byte(14);
            int precompensation = int16_t(byte(5) | byte(6) << 8);
            // The halving comes before the multiplication and drops a remainder: 615 cylinders, 5
            // heads and 17 sectors give 615 * (85 / 2) = 615 * 42 = 25830, not 26137.
            unsigned long size = (unsigned long)cylinders * unsigned((heads * sectors) / 2);
            // An entry outside these limits is expected to show zeros in all five fields, not the
            // raw bytes.
            if (!(cylinders >= 100 && cylinders <= 2048 && sectors >= 10 && heads >= 2 && heads <= 16))
                cylinders = 0, heads = 0, sectors = 0, precompensation = 0, size = 0;
            const std::string entry_why = why + ", type " + std::to_string(page_type) + "'s entry";
            const int col = TABLE_LEFT + (d == 0 ? 15 : 37);
            cells.put_keeping(linux_screen, row + 1, col, format("%.4ld ", long(cylinders)), entry_why);
            cells.put_keeping(linux_screen, row + 2, col, format("%.2ld ", heads), entry_why);
            cells.put_keeping(linux_screen, row + 3, col, format("%.2ld ", sectors), entry_why);
            cells.put_keeping(linux_screen, row + 4, col, format("%.4ld ", precompensation), entry_why);
            std::string size_text = format("%6.6lu ", long(size));
            // The window's interior ends before column 54, leaving 29 columns for C: but 7 for D:.
            // A seven-digit size with its trailing blank is eight characters, so D: loses the
            // blank rather than overwriting the frame.
            const int room = TABLE_LEFT + TABLE_WIDTH - col;
            if (room >= 0 && size_t(room) < size_text.size()) size_text.resize(size_t(room));
            cells.put_keeping(linux_screen, row + 5, col, size_text, entry_why);
        }
    }
}

bool is_dos_disk_view(const Report& s) {
    const auto frame = [&](int row, int col) { return s.char_at(row, col); };
    // Three double-line corners fix the window's place and size. The text then has to be either
    // C:'s error message or its first parameter line, because C:'s answer on the Linux side may be
    // either.
    return frame(DOS_VIEW_TOP - 1, DOS_VIEW_LEFT - 1) == 0xC9 &&
           frame(DOS_VIEW_TOP - 1, DOS_VIEW_LEFT + DOS_VIEW_WIDTH) == 0xBB &&
           frame(DOS_VIEW_TOP + 9, DOS_VIEW_LEFT - 1) == 0xC8 &&
           (scenario::cells_text(s, DOS_VIEW_TOP + 2, DOS_VIEW_LEFT + 1, 20) == "drive C: parameters." ||
            scenario::cells_text(s, DOS_VIEW_TOP + 1, DOS_VIEW_LEFT + 2, 16) == "Cylinders     : ");
}

const char* device_type_text(int type) {
    if (type >= 1 && type <= 4) return "Floppy disk";
    if (type == FIXED_DISK_DEVICE) return "Fixed disk";
    if (type == 6) return "Tape drive";
    return "Unknown device";
}

// Each drive's four rows, blank first, then what its answer makes.
void dos_disk_cells(const Report& linux_screen, const MachineAnswers& machine,
                    const std::vector<uint8_t>& image, Cells& cells) {
    // Attributes come from the colour scheme and not from the Linux screen, since an error there
    // and parameters here put different kinds of text in the same cells. Mode 7 is the monochrome
    // text mode.
    const ColourScheme& scheme = linux_screen.mode == 7 ? MONOCHROME_SCHEME : COLOUR_SCHEME;
    const uint8_t window = uint8_t(scheme.window_attr), emphasis = uint8_t(scheme.emphasis_attr);
    for (int d = 0; d < 2; ++d) {
        const char letter = char('C' + d);
        const int first = DOS_VIEW_TOP + 5 * d;
        const CallAnswer& answer = machine.device_answer[d];
        const std::string why = std::string("DOS's device parameters of ") + letter + ": (" +
                                (answer.carry() ? "error " + std::to_string(answer.ax) : "its block") + ")";
        // Clears what the Linux build shows here, so that a shorter text or an error message
        // leaves no old characters expected.
        for (int row = first; row < first + 4; ++row)
            cells.put(row, DOS_VIEW_LEFT, std::string(DOS_VIEW_WIDTH, ' '), window, why);
        if (answer.carry()) {
            // C:'s message starts one row lower in its block than D:'s: rows 8 and 9 against 12
            // and 13.
            const int error_row = d == 0 ? first + 1 : first;
            cells.put(error_row, DOS_VIEW_LEFT + 1, "Error reading", window, why);
            cells.put(error_row + 1, DOS_VIEW_LEFT + 1, std::string("drive ") + letter + ": parameters.", window,
                      why);
            continue;
        }
        const std::array<uint8_t, 40>& block = machine.device[size_t(d)];
        // Words are little-endian and read as signed, so FFFFh comes out as -1.
        const auto word = [&](int at) { return long(int16_t(block[size_t(at)] | block[size_t(at) + 1] << 8)); };
        const int type = block[1];
        // DOS reports a fixed disk as D: while the CMOS nibble for a second drive is 0, so D: is
        // labelled as a logical drive.
        const bool logical = d == 1 && type == FIXED_DISK_DEVICE && (image[CMOS_FIXED_DISK_TYPES] & 0x0F) == 0;
        cells.put(first, DOS_VIEW_LEFT + 1,
                  std::string(device_type_text(type)) + (logical ? " (logical)" : "") + " " + letter + ":", emphasis,
                  why);
        cells.put(first + 1, DOS_VIEW_LEFT + 2, format("Cylinders     : %.4ld", word(4)), window, why);
        cells.put(first + 2, DOS_VIEW_LEFT + 2, format("Heads         : %.2ld", word(22)), window, why);
        cells.put(first + 3, DOS_VIEW_LEFT + 2, format("Sectors/track : %.2ld", word(20)), window, why);
    }
}

}  // namespace

std::map<int, ExpectedCell> disk_answer_cells(const Report& linux_screen, const MachineAnswers& machine,
                                              const std::vector<uint8_t>& image,
                                              std::vector<std::string>& faults) {
    std::map<int, ExpectedCell> out;
    Cells cells{out};
    // The views are tested independently; a screen that shows neither leaves the map empty, and
    // the Linux build's cells then stand as they are.
    if (is_disk_table_view(linux_screen)) disk_table_cells(linux_screen, machine, image, cells, faults);
    if (is_dos_disk_view(linux_screen)) dos_disk_cells(linux_screen, machine, image, cells);
    // The BIOS's view: the Linux build's machine has no fixed disk in DOSBox's CMOS, so it
    // shows the error box; DOSBox's BIOS must answer drive 80h with an error too.
    if (linux_screen.contains("Disk controller is reports error.") && !machine.bios_disk[0].carry())
        faults.push_back("BIOS disk view: DOSBox's INT 13h 08h answers drive 80h (CX " +
                         hex4(machine.bios_disk[0].cx) + ", DX " + hex4(machine.bios_disk[0].dx) +
                         "), the Linux build's machine an error");
    return out;
}

}  // namespace dos_test
