// zeltir-cmos beside the real ZELTIR: show gives the words of the two data views on screen, and
// set gives the bytes that the setup form's Enter and Update CMOS put into the chip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cmos_tool_fixture.h"
#include "support/harness.h"
#include "support/cmos_checksum.h"

namespace {

using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The non-blank lines of a window's interior, trimmed, as a shell prints them.
std::vector<std::string> window_lines(const Report& r, int top, int left, int bottom, int right)
{
    std::vector<std::string> lines;
    for (int row = top; row <= bottom; ++row) {
        std::string text;
        for (int col = left; col <= right; ++col) text += char(r.char_at(row, col));
        if (!trimmed(text).empty()) lines.push_back(trimmed(text));
    }
    return lines;
}

std::vector<std::string> output_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(trimmed(text.substr(start, end - start)));
    return lines;
}

// Settings away from the AT's in every line of both views: 720K and 360K drives, C: type 47
// through the extended byte, D: type 2, odd memory sizes, MDA with a coprocessor, an alarm,
// daylight savings and a diagnostic byte that POST fills in as it finds things.
std::vector<uint8_t> unusual_image(size_t size)
{
    std::vector<uint8_t> b = at_image(size);
    b[0x01] = 0x30;
    b[0x03] = 0x15;
    b[0x05] = 0x07;
    b[0x0B] = 0x03;
    b[0x10] = 0x31;
    b[0x12] = 0xF2;
    b[0x14] = 0x72;
    b[0x15] = 0x00;
    b[0x16] = 0x02;
    b[0x17] = 0x00;
    b[0x18] = 0x32;
    b[0x19] = 47;
    b[0x30] = 0x80;
    b[0x31] = 0x01;
    store_cmos_checksum(b);
    return b;
}

TEST_F(CmosToolTest, ShowSpeaksLineForLineAsBothViewsOnScreen)
{
    for (size_t size : {64u, 128u}) {
        SCOPED_TRACE(size);
        ScenarioOptions options;
        options.battery = unusual_image(size);
        Scenario s(options);
        s.advance_ms(3000);
        s.key("v");
        s.key("c");
        s.advance_ms(100);
        std::vector<std::string> screen = window_lines(s.now(), 5, 10, 15, 54);
        s.key("x");
        s.key("m");
        std::vector<std::string> misc = window_lines(s.now(), 6, 10, 20, 45);
        screen.insert(screen.end(), misc.begin(), misc.end());

        // The image as the PC holds it, POST's diagnosis included; the running PC holds the
        // battery file itself, so the tool reads a copy.
        std::string copy = write_image("copy.bin", s.battery());
        ASSERT_EQ(run({"show", copy}), 0) << err();
        std::vector<std::string> shown = output_lines(out());
        // The screens keep 34h-3Fh reserved; the tool adds the emulators' bytes of a larger image.
        const size_t emulator_lines = size >= 128 ? 7 : 0;
        ASSERT_EQ(shown.size(), screen.size() + emulator_lines + 1) << out();
        if (emulator_lines != 0) {
            EXPECT_EQ(shown[screen.size()], "Bochs and QEMU/SeaBIOS bytes:");
        }
        EXPECT_EQ(shown.back().substr(0, 15), "CMOS checksum -");
        for (size_t i = 0; i < screen.size(); ++i) {
            SCOPED_TRACE(screen[i]);
            // On screen that line is the PC's running clock, in the file the chip's clock
            // bytes; both read 12:00 here and may part in the seconds.
            if (screen[i].starts_with("Time -")) EXPECT_EQ(shown[i].substr(0, 12), screen[i].substr(0, 12));
            else EXPECT_EQ(shown[i], screen[i]);
        }
        EXPECT_EQ(screen[0], "Diskette drive A:      - 720K 3.5 inch");
        EXPECT_EQ(screen[2], "Fixed disk drive C:    - Type 47");
        EXPECT_TRUE(screen[9].starts_with("Time - 12:00:")) << screen[9];
    }
}

// The setup form's choices typed as keys, and the same choices as zeltir-cmos settings.
struct FormCase {
    const char* name;
    std::vector<std::pair<const char*, int>> keys;  // key, times; Down moves to the next field
    std::vector<std::string> settings;
};

// clang-format off
const FormCase FORM_CASES[] = {
    {"every field changed",
     {{"Tab", 4}, {"Down", 1}, {"Tab", 1}, {"Down", 1}, {"Tab", 17}, {"Down", 1}, {"Tab", 15},
      {"Down", 1}, {"Tab", 2}, {"Down", 1}, {"Tab", 3}, {"Down", 1}, {"Tab", 2}},
     {"diskette-a=1.44M", "diskette-b=360K", "disk-c=20", "disk-d=15", "base-memory=640K",
      "extended-memory=1024K", "video=cga80", "fpu=yes"}},
    {"the form's starting values",
     {},
     {"diskette-a=none", "diskette-b=none", "disk-c=3", "disk-d=0", "base-memory=256K",
      "extended-memory=0", "video=ega-vga", "fpu=yes"}},
};
// clang-format on

TEST_F(CmosToolTest, SetOfTheFormsFieldsGivesTheBytesOfTheFormsEnter)
{
    // Equipment bits 2 and 3 that the form keeps, the 640K flag, both extended types in use.
    std::vector<uint8_t> start = at_image(64);
    start[0x12] = 0x3F;
    start[0x14] = 0x4F;
    start[0x1A] = 0x2E;
    start[0x33] = 0x80;
    store_cmos_checksum(start);
    for (const FormCase& c : FORM_CASES) {
        SCOPED_TRACE(c.name);
        ScenarioOptions options;
        options.battery = start;
        Scenario s(options);
        s.advance_ms(3000);
        s.key("s");
        s.key("c");
        for (const auto& [key, times] : c.keys)
            for (int i = 0; i < times; ++i) s.key(key);
        s.key("Enter");
        s.advance_ms(1000);
        s.key("Right");
        s.key("u");  // Update CMOS: the checksum and the clock go in with the form's bytes
        s.advance_ms(1000);
        std::vector<uint8_t> chip = s.now().cmos;

        std::string file = write_image("image.bin", start);
        std::vector<std::string> args = {"set", file};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        ASSERT_EQ(run(args), 0) << err();
        std::vector<uint8_t> set = read_image("image.bin");
        // Update CMOS writes 00h-3Eh; the clock and POST's diagnosis are the PC's own.
        for (int address = 0x10; address <= 0x3E; ++address)
            EXPECT_EQ(int(set[size_t(address)]), int(chip[size_t(address)])) << std::hex << address;
        EXPECT_NE(set, start);
    }
}

}  // namespace
