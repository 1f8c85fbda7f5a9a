#include "app/byte_editor.h"

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/hex_dump.h"
#include "app_fixture.h"
#include "lib/machine/key_codes.h"
#include "support/cmos_checksum.h"
#include "support/scripted_frontend.h"

namespace {

constexpr uint16_t RIGHT = 0x4D00, LEFT = 0x4B00, UP = 0x4800, DOWN = 0x5000;
constexpr uint16_t HOME = 0x4700, END = 0x4F00, ENTER = 0x1C0D, ESC = 0x011B, F1 = 0x3B00;

// What the screen showed while the editor waited for one key.
struct Look {
    std::string status;  // the panel's bottom frame line, from its first cell
    int cursor_row, cursor_col;
    int cursor_start, cursor_end;  // scan lines; start 20h hides it
    int status_attr;
};

class ByteEditorTest : public AppTest {
protected:
    void SetUp() override
    {
        start_machine();
        machine().set_frontend(&frontend_);
        open_dump_window();
        for (int i = 0; i < CMOS_IMAGE_SIZE; ++i) cmos_image.bytes[i] = uint8_t(0x40 + i);
        cmos_image.bytes[0x10] = 0x34;
        show_hex_dump();
        frontend_.set_on_sleep([this](pc::Machine& m) {
            // Only the waits for a key are looked at, not the pause of the status flash.
            if (frontend_.empty() || looks_.size() >= typed_) return;
            uint16_t cursor = m.peek16(0x40, 0x50);
            uint16_t shape = m.peek16(0x40, 0x60);
            looks_.push_back({text_at(24, 12, 57), cursor >> 8, cursor & 0xFF, shape >> 8, shape & 0xFF,
                              cell(24, 14) >> 8});
        });
    }
    void TearDown() override
    {
        machine().set_frontend(nullptr);
        AppTest::TearDown();
    }

    // Runs the editor over `keys` (character keys as text, others as key words).
    void edit(const std::vector<uint16_t>& keys)
    {
        looks_.clear();
        typed_ = keys.size();
        for (uint16_t k : keys) frontend_.queue_key(k);
        EXPECT_EQ(run_byte_editor(4, 17), 0);
        EXPECT_TRUE(frontend_.empty());
    }
    static uint16_t ch(char c) { return test_support::key_word_for(c); }

    test_support::ScriptedFrontend frontend_;
    std::vector<Look> looks_;
    size_t typed_ = 0;
};

TEST_F(ByteEditorTest, MovesWrapAroundThePanel)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> moves;
        int index;
    };
    // clang-format off
    const Case cases[] = {
        {"starts on byte 00h", {}, 0x00},
        {"Right steps one byte", {RIGHT, RIGHT}, 0x02},
        {"Right at the end of a row goes to the next row", {HOME, DOWN, LEFT, RIGHT}, 0x10},
        {"Right on the last byte goes to the first", {END, RIGHT}, 0x00},
        {"Left on the first byte goes to the last", {LEFT}, 0x3F},
        {"Left at the start of a row goes to the row above", {DOWN, LEFT}, 0x0F},
        {"Up on row 0 goes to row 3", {RIGHT, RIGHT, UP}, 0x32},
        {"Up on another row goes one row up", {END, UP}, 0x2F},
        {"Down on row 3 goes to row 0", {END, LEFT, LEFT, LEFT, LEFT, LEFT, LEFT, LEFT, LEFT, LEFT, LEFT,
                                          DOWN},
         0x05},
        {"Down goes one row down", {RIGHT, DOWN}, 0x11},
        {"End then Home", {END, HOME}, 0x00},
        {"other keys move nothing", {RIGHT, F1, ch('g'), ch(' ')}, 0x01},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> keys = c.moves;
        keys.push_back(ESC);
        edit(keys);
        EXPECT_EQ(edit_index, c.index);
        EXPECT_EQ(edit_row, c.index / 16);
        EXPECT_EQ(edit_column, 5 + 3 * (c.index % 16));
        EXPECT_EQ(edit_first_digit, 1);
        ASSERT_EQ(looks_.size(), keys.size());
        // The hardware cursor stood on the byte's high digit before the Esc.
        EXPECT_EQ(looks_.back().cursor_row, 20 + c.index / 16);
        EXPECT_EQ(looks_.back().cursor_col, 13 + 5 + 3 * (c.index % 16));
    }
}

TEST_F(ByteEditorTest, DigitsReplaceTheHighThenTheLowDigit)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        int address, value, index_after;
    };
    // clang-format off
    const Case cases[] = {
        {"two digits, then the next byte", {END, RIGHT, DOWN, ch('1'), ch('F')}, 0x10, 0x1F, 0x11},
        {"lower-case digits", {ch('a'), ch('b')}, 0x00, 0xAB, 0x01},
        {"a high digit alone stays", {DOWN, ch('7'), LEFT}, 0x10, 0x74, 0x0F},
        {"a key that means nothing goes back to the high digit",
         {DOWN, ch('7'), ch('x'), ch('9'), ch('C')}, 0x10, 0x9C, 0x11},
        {"the last byte wraps to the first", {END, ch('0'), ch('e')}, 0x3F, 0x0E, 0x00},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> keys = c.keys;
        keys.push_back(ESC);
        edit(keys);
        EXPECT_EQ(edit_copy.bytes[c.address], c.value);
        EXPECT_EQ(edit_index, c.index_after);
        EXPECT_EQ(cmos_image.bytes[c.address], c.address == 0x10 ? 0x34 : 0x40 + c.address)
            << "the image is untouched until Enter";
    }
}

TEST_F(ByteEditorTest, TypedDigitsShowInThePanelWithTheCursorOnTheLowDigit)
{
    edit({DOWN, ch('7'), ch('3'), ESC});
    ASSERT_EQ(looks_.size(), 4u);
    // After the 7: the byte reads 74 and the cursor waits on its low digit.
    EXPECT_EQ(looks_[2].cursor_row, 21);
    EXPECT_EQ(looks_[2].cursor_col, 19);
    // After the 3 the cursor moved on to byte 11h.
    EXPECT_EQ(looks_[3].cursor_col, 21);
    EXPECT_EQ(text_at(21, 18, 2), "34") << "Esc redraws the old byte";
}

TEST_F(ByteEditorTest, StatusTitleNamesTheByteUnderTheCursor)
{
    std::vector<uint16_t> keys(14, RIGHT);
    keys.push_back(END);
    keys.push_back(ESC);
    edit(keys);
    ASSERT_EQ(looks_.size(), keys.size());
    const std::string diagnostic = std::string("\xB5 Byte: 0E hex -\x10 ") + "Diagnostic status byte" +
                                   std::string(36 - 22, ' ') + "\xC6";
    EXPECT_EQ(looks_[14].status, "\xD4" + diagnostic + "\xBE");
    EXPECT_EQ(looks_[14].status_attr, colour_scheme.menu_select_attr);
    // A shorter description covers a longer one.
    EXPECT_EQ(looks_[15].status.substr(0, 27), "\xD4\xB5 Byte: 3F hex -\x10 Reserved");
    EXPECT_EQ(looks_[15].status.substr(27), std::string(28, ' ') + "\xC6\xBE");
}

TEST_F(ByteEditorTest, EscLeavesImageAndChipAsTheyWere)
{
    // The clock registers move on by themselves; the rest must stay.
    auto chip = machine().cmos_bytes();
    chip.erase(chip.begin(), chip.begin() + 10);
    edit({ch('1'), ch('2'), ch('3'), ESC});
    EXPECT_EQ(cmos_image.bytes[0x00], 0x40);
    EXPECT_EQ(cmos_image.bytes[0x01], 0x41);
    auto after = machine().cmos_bytes();
    after.erase(after.begin(), after.begin() + 10);
    EXPECT_EQ(after, chip);
    EXPECT_EQ(text_at(20, 18, 5), "40 41");
    EXPECT_EQ(text_at(19, 28, 26),
              "\xB5"
              "CMOS hex dump (original)"
              "\xC6");
    EXPECT_STREQ(image_status, STATUS_ORIGINAL);
    EXPECT_EQ(looks_[0].cursor_start, 0) << "a block cursor while editing";
    EXPECT_EQ(looks_[0].cursor_end, 7);
    EXPECT_EQ(machine().peek16(0x40, 0x60) >> 8, 0x20) << "switched off at the end";
}

TEST_F(ByteEditorTest, EnterWritesTheChipWithChecksumAndDosTime)
{
    const int chip_3f = machine().cmos_bytes()[0x3F];
    edit({ch('5'), ch('9'), END, ch('7'), ch('7'), UP, LEFT, ch('0'), ch('0'), HOME, DOWN, ch('4'), ch('4'),
          ENTER});
    EXPECT_STREQ(image_status, STATUS_CHANGED);
    EXPECT_EQ(cmos_image.bytes[0x00], 0x00) << "the seconds come from DOS, not from the keys";
    EXPECT_EQ(cmos_image.bytes[0x3F], 0x77);
    EXPECT_EQ(cmos_image.bytes[0x10], 0x44);
    const unsigned sum = cmos_checksum(cmos_image.bytes);
    EXPECT_EQ(cmos_image.bytes[0x2E], (sum >> 8) & 0xFF) << "the typed 00 gave way to the sum";
    EXPECT_EQ(cmos_image.bytes[0x2F], sum & 0xFF);

    auto chip = machine().cmos_bytes();
    EXPECT_EQ(chip[0x10], 0x44);
    EXPECT_EQ(chip[0x2E], cmos_image.bytes[0x2E]);
    EXPECT_EQ(chip[0x3F], chip_3f) << "3Fh stays in the image";
    EXPECT_EQ(text_at(23, 18 + 45, 2), "77");
    EXPECT_EQ(text_at(19, 28, 26),
              "\xB5"
              "CMOS hex dump  (changed)"
              "\xC6");
}

}  // namespace
