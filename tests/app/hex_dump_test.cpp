#include "app/hex_dump.h"

#include "app_fixture.h"
#include "lib/window/text_output.h"

namespace {

class HexDumpTest : public AppTest {
protected:
    void SetUp() override
    {
        start_machine();
        open_dump_window();
        for (int i = 0; i < CMOS_IMAGE_SIZE; ++i) cmos_image.bytes[i] = uint8_t(i * 37 + 5);
        cmos_image.bytes[0x0A] = 0x0A;
        cmos_image.bytes[0x3F] = 0x00;
    }
    int attr(int row, int col) { return cell(row, col) >> 8; }
};

TEST_F(HexDumpTest, EveryByteStandsInItsCellAsTwoUpperCaseDigits)
{
    show_hex_dump();
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < CMOS_IMAGE_SIZE; ++i) {
        int row = 20 + i / 16, col = 13 + 5 + 3 * (i % 16);
        std::string expected{digits[cmos_image.bytes[i] >> 4], digits[cmos_image.bytes[i] & 15]};
        EXPECT_EQ(text_at(row, col, 3), expected + " ") << "byte " << i;
        EXPECT_EQ(attr(row, col), 0x70);
    }
    EXPECT_EQ(text_at(20, 18 + 3 * 10, 2), "0A");
    EXPECT_EQ(text_at(23, 18 + 3 * 15, 2), "00");

    const char* labels[] = {"00:", "10:", "20:", "30:"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(text_at(20 + row, 14, 3), labels[row]);
        EXPECT_EQ(attr(20 + row, 14), 0x71) << "labels in the menu attribute";
    }
    EXPECT_EQ(current_window, dump_window);
}

TEST_F(HexDumpTest, TitleFollowsImageStatusAndTheFrameWipesAnOldOne)
{
    show_hex_dump();
    // Interior 13..67: a 24-character title starts at (13 + 67 - 24) / 2 + 1.
    EXPECT_EQ(text_at(19, 28, 26),
              "\xB5"
              "CMOS hex dump (original)"
              "\xC6");
    EXPECT_EQ(attr(19, 29), 0x70);

    copy_text(image_status, STATUS_CHANGED);
    show_hex_dump();
    EXPECT_EQ(text_at(19, 28, 26),
              "\xB5"
              "CMOS hex dump  (changed)"
              "\xC6");

    print_title(0, 0x70, "%s", "a much longer title than the dump's own");
    show_hex_dump();
    EXPECT_EQ(text_at(19, 20, 8), std::string(8, '\xCD')) << "the longer title is gone";
    EXPECT_EQ(text_at(19, 12, 1), "\xD5");
    EXPECT_EQ(text_at(20, 12, 1), "\xB3") << "the panel keeps its single vertical lines";
    EXPECT_EQ(frame_style.top_left, DEFAULT_FRAME_STYLE.top_left);
}

TEST_F(HexDumpTest, RedrawBringsThePanelInFrontOfAnOverlappingWindow)
{
    show_hex_dump();
    WindowRecord* over = open_window(18, 10, 22, 40, 0x6F, 0x6F, 0x08, 0x45);
    ASSERT_NE(over, nullptr);
    show_hex_dump();
    EXPECT_EQ(text_at(20, 14, 3), "00:");
    EXPECT_EQ(current_window, dump_window);
    close_window(over);
}

}  // namespace
