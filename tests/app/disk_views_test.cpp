// The fixed-disk table view, the DOS disk view and the BIOS disk view, on the tests' own PC.
#include <functional>
#include <string>
#include <vector>

#include "app/bios_disk_view.h"
#include "app/commands.h"
#include "app/disk_table_view.h"
#include "app/dos_disk_view.h"
#include "app_fixture.h"
#include "lib/window/text_output.h"
#include "pc/registers.h"
#include "support/scripted_frontend.h"

namespace {

constexpr uint16_t KEY_WORD_ESC = 0x011B;
constexpr uint16_t KEY_WORD_HOME = 0x4700;
constexpr uint16_t KEY_WORD_END = 0x4F00;
constexpr uint16_t KEY_WORD_PGUP = 0x4900;
constexpr uint16_t KEY_WORD_PGDN = 0x5100;
constexpr uint16_t KEY_WORD_X = 0x2D78;

// Where the disk table view's window lies when the View menu opens it at row 3, column 9:
// interior from screen row 4, column 10.
constexpr int TABLE_ROW = 4;
constexpr int TABLE_COL = 10;

// A 16-byte table entry as the BIOS lays it out.
struct Entry {
    uint16_t cylinders;
    uint8_t heads;
    uint16_t precompensation;
    uint8_t sectors;
};

class DiskViewsTest : public AppTest {
protected:
    void SetUp() override
    {
        start_machine();
        machine().set_frontend(&frontend_);
        open_dump_window();
        read_cmos_into_image();
    }
    void TearDown() override
    {
        machine().set_frontend(nullptr);
        AppTest::TearDown();
    }

    // Runs a handler; at each of its waits for a key, look(step) sees the screen and returns
    // the key word to type next.
    int run(int (*handler)(int, int), int row, int col, std::function<uint16_t(int)> look)
    {
        int step = 0;
        frontend_.set_on_sleep([&](pc::Machine&) {
            if (frontend_.empty()) frontend_.queue_key(look(step++));
        });
        int result = handler(row, col);
        frontend_.set_on_sleep(nullptr);
        return result;
    }

    void put_entry(uint16_t segment, uint16_t offset, const Entry& e)
    {
        for (int i = 0; i < 16; ++i) machine().poke8(segment, uint16_t(offset + i), 0);
        machine().poke16(segment, offset, e.cylinders);
        machine().poke8(segment, uint16_t(offset + 2), e.heads);
        machine().poke16(segment, uint16_t(offset + 5), e.precompensation);
        machine().poke8(segment, uint16_t(offset + 14), e.sectors);
    }

    // The five values of one column of a block (the golden screens show the blanks after them).
    std::vector<std::string> block_values(int block, int interior_col)
    {
        std::vector<std::string> values;
        for (int line = 0; line < 5; ++line) {
            std::string text = text_at(TABLE_ROW + 6 * block + 2 + line, TABLE_COL + interior_col, 8);
            values.push_back(text.substr(0, text.find(' ')));
        }
        return values;
    }
    std::string block_heading(int block) { return text_at(TABLE_ROW + 6 * block + 1, TABLE_COL + 23, 8); }

    test_support::ScriptedFrontend frontend_;
};

using Values = std::vector<std::string>;
const Values ZEROS = {"0000", "00", "00", "0000", "000000"};

// Meant so: the test of 100-2048 cylinders, 2-16 heads and 10 sectors or more tells the table's
// drive types from its reserved and empty entries, which hold anything; a type-47 entry that
// POST built for a larger disk shows zeros here too, and its geometry in the BIOS's and DOS's
// disk views.
TEST_F(DiskViewsTest, AnEntryShowsItsValuesOrZerosWhenItIsNotADisk)
{
    struct Case {
        const char* what;
        Entry entry;
        Values shown;
    };
    // clang-format off
    const Case cases[] = {
        {"type 1", {306, 4, 128, 17}, {"0306", "04", "17", "0128", "010404"}},
        {"an odd head count drops half a kilobyte a cylinder", {615, 5, 0, 17}, {"0615", "05", "17", "0000", "025830"}},
        {"no precompensation reads as -1", {733, 7, 0xFFFF, 17}, {"0733", "07", "17", "-0001", "043247"}},
        {"the least cylinders, heads and sectors", {100, 2, 1, 10}, {"0100", "02", "10", "0001", "001000"}},
        {"the most cylinders and heads", {2048, 16, 2047, 63}, {"2048", "16", "63", "2047", "1032192"}},
        {"99 cylinders", {99, 4, 128, 17}, ZEROS},
        {"2049 cylinders", {2049, 4, 128, 17}, ZEROS},
        {"cylinders above 32767", {0x8064, 4, 128, 17}, ZEROS},
        {"9 sectors", {306, 4, 128, 9}, ZEROS},
        {"1 head", {306, 1, 128, 17}, ZEROS},
        {"17 heads", {306, 17, 128, 17}, ZEROS},
        {"all zero, as type 15", {0, 0, 0, 0}, ZEROS},
    };
    // clang-format on
    WindowRecord* w = open_window(3, 9, 23, 54, 0x70, 0x70, 0x08, WF_FRAME);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_entry(0x3000, 0x0100, c.entry);
        show_disk_type_entry(0x0020, FarPointer{0x3000, 0x00E0}, 1, 15);
        EXPECT_EQ(block_values(0, 15), c.shown);
    }
    // In drive D:'s column a seven-digit size fills the row to the frame, which stays.
    put_entry(0x3000, 0x0100, {2048, 16, 0, 63});
    show_disk_type_entry(0x0020, FarPointer{0x3000, 0x00E0}, 1, 37);
    EXPECT_EQ(text_at(TABLE_ROW + 6, TABLE_COL + 37, 8), "1032192\xBA");
    close_window(w);
}

TEST_F(DiskViewsTest, AnEntryBeyondTheEndOfItsSegmentWrapsToItsStart)
{
    put_entry(0x3000, 0x0008, {306, 4, 128, 17});
    put_entry(0x4000, 0x0008, {615, 4, 300, 17});  // where a linear address would land
    WindowRecord* w = open_window(3, 9, 23, 54, 0x70, 0x70, 0x08, WF_FRAME);
    show_disk_type_entry(0x0010, FarPointer{0x3000, 0xFFF8}, 1, 15);
    EXPECT_EQ(block_values(0, 15), (Values{"0306", "04", "17", "0128", "010404"}));
    close_window(w);
}

TEST_F(DiskViewsTest, TheTablesStartTheImagesTypesBeforeTheVectors)
{
    struct Case {
        const char* what;
        uint8_t types, ext_c, ext_d;
        uint16_t vector_c, vector_d;
        std::string heading_c, heading_d;
    };
    // clang-format off
    const Case cases[] = {
        {"type 2 moves back one entry", 0x20, 0, 0, 0xE411, 0xE401, "F000:E401", "F000:E401"},
        {"no drive leaves the vector", 0x00, 0, 0, 0xE411, 0xE421, "F000:E411", "F000:E421"},
        {"type 1 leaves the vector", 0x11, 0, 0, 0xE411, 0xE421, "F000:E411", "F000:E421"},
        {"extended types", 0xFF, 47, 255, 0xE6E1, 0xF3F1, "F000:E401", "F000:E411"},
        {"an extended type of 0 is no drive", 0xF0, 0, 0, 0xE411, 0xE401, "F000:E411", "F000:E401"},
        {"the offset wraps in its segment", 0x03, 0, 0, 0xE401, 0x0010, "F000:E401", "F000:FFF0"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The working copy, not the chip: an unwritten edit counts.
        cmos_image.bytes[0x12] = c.types;
        cmos_image.bytes[0x19] = c.ext_c;
        cmos_image.bytes[0x1A] = c.ext_d;
        machine().poke16(0, 0x104, c.vector_c);
        machine().poke16(0, 0x106, 0xF000);
        machine().poke16(0, 0x118, c.vector_d);
        machine().poke16(0, 0x11A, 0xF000);
        std::string c_line, d_line;
        Values type_1;
        run(show_disk_table_view, 3, 9, [&](int) {
            c_line = text_at(TABLE_ROW, TABLE_COL + 1, 20);
            d_line = text_at(TABLE_ROW, TABLE_COL + 23, 20);
            type_1 = block_values(0, 15);
            return KEY_WORD_ESC;
        });
        EXPECT_EQ(c_line, "Drive C: (" + c.heading_c + ")");
        EXPECT_EQ(d_line, "Drive D: (" + c.heading_d + ")");
        if (c.heading_c == "F000:E401") {
            EXPECT_EQ(type_1, (Values{"0306", "04", "17", "0128", "010404"}));
        }
        EXPECT_EQ(disk_table_c.offset, std::stoi(c.heading_c.substr(5), nullptr, 16));
    }
}

TEST_F(DiskViewsTest, PagesTurnThreeTypesAtATimeBetweenTheFirstAndTheLast)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::string blocks[3];
    };
    // clang-format off
    const Case cases[] = {
        {"the first page", {}, {"001     ", "002     ", "003     "}},
        {"PgDn", {KEY_WORD_PGDN}, {"004     ", "005     ", "006     "}},
        {"PgDn and PgUp", {KEY_WORD_PGDN, KEY_WORD_PGUP}, {"001     ", "002     ", "003     "}},
        {"PgUp on the first page", {KEY_WORD_PGUP}, {"001     ", "002     ", "003     "}},
        {"the reserved type", {KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGDN},
         {"013     ", "014     ", "Reserved"}},
        {"after it", {KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGDN},
         {"016     ", "017     ", "018     "}},
        {"back over it", {KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGDN, KEY_WORD_PGUP, KEY_WORD_PGUP},
         {"010     ", "011     ", "012     "}},
        {"End", {KEY_WORD_END}, {"253     ", "254     ", "255     "}},
        {"PgDn on the last page", {KEY_WORD_END, KEY_WORD_PGDN}, {"253     ", "254     ", "255     "}},
        {"PgUp from the last page", {KEY_WORD_END, KEY_WORD_PGUP}, {"250     ", "251     ", "252     "}},
        {"Home", {KEY_WORD_END, KEY_WORD_PGUP, KEY_WORD_HOME}, {"001     ", "002     ", "003     "}},
        {"another key", {KEY_WORD_PGDN, KEY_WORD_X}, {"004     ", "005     ", "006     "}},
    };
    // clang-format on
    const int windows = window_count;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string seen[3];
        run(show_disk_table_view, 3, 9, [&](int step) {
            if (size_t(step) < c.keys.size()) return c.keys[size_t(step)];
            for (int block = 0; block < 3; ++block) seen[block] = block_heading(block);
            return KEY_WORD_ESC;
        });
        for (int block = 0; block < 3; ++block) EXPECT_EQ(seen[block], c.blocks[block]) << "block " << block;
    }
    EXPECT_EQ(window_count, windows) << "the view closed its window";
}

TEST_F(DiskViewsTest, AKeyAtAnEdgeRedrawsNothingAndAnyOtherKeyRedraws)
{
    // Type 1 in ROM changes under the view: only a redraw shows the change.
    struct Case {
        const char* what;
        std::vector<uint16_t> to_page;
        uint16_t key;
        int type;  // the entry changed: the first of the page
        bool redrawn;
    };
    // clang-format off
    const Case cases[] = {
        {"Home on the first page", {}, KEY_WORD_HOME, 1, false},
        {"PgUp on the first page", {}, KEY_WORD_PGUP, 1, false},
        {"End on the last page", {KEY_WORD_END}, KEY_WORD_END, 253, false},
        {"PgDn on the last page", {KEY_WORD_END}, KEY_WORD_PGDN, 253, false},
        {"another key on the first page", {}, KEY_WORD_X, 1, true},
        {"another key on the last page", {KEY_WORD_END}, 0x1C0D, 253, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t entry = uint16_t(0xE401 + (c.type - 1) * 16);
        uint8_t rom[16];
        for (int i = 0; i < 16; ++i) rom[i] = machine().peek8(0xF000, uint16_t(entry + i));
        Values after;
        run(show_disk_table_view, 3, 9, [&](int step) -> uint16_t {
            const int keys = int(c.to_page.size());
            if (step < keys) return c.to_page[size_t(step)];
            if (step == keys) {
                put_entry(0xF000, entry, {1000, 10, 500, 20});
                return c.key;
            }
            after = block_values(0, 15);
            return KEY_WORD_ESC;
        });
        for (int i = 0; i < 16; ++i) machine().poke8(0xF000, uint16_t(entry + i), rom[i]);
        const Values changed = {"1000", "10", "20", "0500", "100000"};
        if (c.redrawn) EXPECT_EQ(after, changed);
        else EXPECT_NE(after, changed);
    }
}

TEST_F(DiskViewsTest, DeviceTypesAreNamedByKind)
{
    struct Case {
        int type;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0, "Unknown device"}, {1, "Floppy disk"}, {2, "Floppy disk"}, {3, "Floppy disk"},
        {4, "Floppy disk"},    {5, "Fixed disk"},  {6, "Tape drive"},  {7, "Unknown device"},
        {9, "Unknown device"}, {255, "Unknown device"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_STREQ(device_type_text(c.type), c.text) << c.type;
}

TEST_F(DiskViewsTest, TheDosViewAsksForTheDevicesOwnParameters)
{
    // Whatever an earlier request left in the block, the special-functions byte is cleared.
    device_parameters[0] = 0xFF;
    const int windows = window_count;
    std::vector<std::string> rows;
    run(show_dos_disk_view, 6, 9, [&](int) {
        for (int row = 0; row < 9; ++row) rows.push_back(text_at(7 + row, 10, 27));
        return KEY_WORD_X;
    });
    EXPECT_EQ(device_parameters[0], 0);
    // clang-format off
    const std::vector<std::string> expected = {
        " Fixed disk C:             ",
        "  Cylinders     : 0977     ",
        "  Heads         : 05       ",
        "  Sectors/track : 17       ",
        "                           ",
        " Error reading             ",
        " drive D: parameters.      ",
        "                           ",
        "                           ",
    };
    // clang-format on
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(window_count, windows);
}

// A stand-in for the BIOS's INT 13h 08h that answers the registers a case gives.
struct BiosAnswer {
    bool carry;
    uint8_t ch, cl, dh, dl;
};

class BiosDiskViewTest : public DiskViewsTest {
protected:
    void answer_with(BiosAnswer first, BiosAnswer second)
    {
        pc::FarAddress routine = machine().install_routine([this, first, second](pc::Registers& r) {
            const BiosAnswer& a = r.dl() == 0x80 ? first : second;
            queried_.push_back(r.dl());
            r.set_ch(a.ch);
            r.set_cl(a.cl);
            r.set_dh(a.dh);
            r.set_dl(a.dl);
            r.set_ah(a.carry ? 0x07 : 0x00);
            r.set_carry(a.carry);
        });
        machine().set_vector(0x13, routine);
    }
    std::vector<int> queried_;
};

TEST_F(BiosDiskViewTest, TheCylinderNumberHasTenBitsAsTheBiosGivesIt)
{
    struct Case {
        BiosAnswer answer;
        int cylinders, heads, sectors;
    };
    // clang-format off
    const Case cases[] = {
        {{false, 0x64, 0x51, 0x04, 1}, 356, 5, 17},
        {{false, 0xFF, 0xFF, 0x0F, 1}, 1023, 16, 63},
        {{false, 0xFF, 0x3F, 0xFF, 1}, 255, 256, 63},
        {{false, 0x00, 0x80, 0x00, 1}, 512, 1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cylinders);
        answer_with(c.answer, c.answer);
        BiosDiskAnswer a;
        query_bios_disk(0x80, &a);
        EXPECT_FALSE(a.failed);
        EXPECT_EQ(a.cylinders, c.cylinders);
        EXPECT_EQ(a.heads, c.heads);
        EXPECT_EQ(a.sectors, c.sectors);
        EXPECT_EQ(a.disks, 1);
    }
}

TEST_F(BiosDiskViewTest, TheSecondDiskIsAskedForOnlyWhenTheBiosCountsTwo)
{
    struct Case {
        const char* what;
        BiosAnswer first, second;
        std::vector<int> queried;
        std::vector<std::string> rows;  // interior rows 5 to 8
    };
    const BiosAnswer two_disks = {false, 0x64, 0x51, 0x04, 2};
    // clang-format off
    const Case cases[] = {
        {"one disk", {false, 0x64, 0x51, 0x04, 1}, {}, {0x80},
         {"                                 ", " Fixed disk D: is not available  ",
          "          (physical)             ", "                                 "}},
        {"two disks", two_disks, {false, 0xFF, 0xD1, 0x06, 2}, {0x80, 0x81},
         {" Fixed disk D:                   ", "  Cylinders       : 1023         ",
          "  Heads           : 7            ", "  Sectors/track   : 17           "}},
        {"a second disk that fails", two_disks, {true, 0, 0, 0, 2}, {0x80, 0x81},
         {" Fixed disk D:                   ", "  Error reading                  ",
          "                                 ", "                                 "}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queried_.clear();
        answer_with(c.first, c.second);
        std::vector<std::string> rows, drive_c;
        run(show_bios_disk_view, 7, 9, [&](int) {
            for (int row = 0; row < 4; ++row) drive_c.push_back(text_at(8 + row, 10, 33));
            for (int row = 5; row < 9; ++row) rows.push_back(text_at(8 + row, 10, 33));
            return KEY_WORD_X;
        });
        EXPECT_EQ(queried_, c.queried);
        EXPECT_EQ(drive_c, (std::vector<std::string>{
                               " Fixed disk C:                   ", "  Cylinders       : 356          ",
                               "  Heads           : 5            ", "  Sectors/track   : 17           "}));
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(BiosDiskViewTest, AFailingFirstDiskGivesTheErrorBoxAndNoWindow)
{
    answer_with({true, 0, 0, 0, 0}, {true, 0, 0, 0, 0});
    std::string message;
    const int before = window_count;
    int windows = -1;
    run(show_bios_disk_view, 7, 9, [&](int) {
        message = text_at(12, 11, 59);
        windows = window_count;
        return KEY_WORD_X;
    });
    EXPECT_EQ(queried_, (std::vector<int>{0x80}));
    EXPECT_NE(message.find("Disk controller is reports error."), std::string::npos);
    EXPECT_EQ(windows, before + 1) << "the error box alone";
    EXPECT_EQ(window_count, before);
}

}  // namespace
