// The CMOS setup form: its first pass, moving between fields, Esc, and the bytes that Enter
// puts into the image (and Update CMOS then into the chip).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/cmos_checksum.h"

using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;
using scenario::sounded;

namespace {

// The form's interior starts at (4, 18) when the Setup menu opens it; every field stands at
// column 22 of the interior, field n on interior row n + 2.
constexpr int FIELD_COL = 40;
int field_row(int field)
{
    return 6 + field;
}

int dump_byte(const Report& r, int address)
{
    return std::stoi(dump_cell(r, address), nullptr, 16);
}

// The field whose first cell carries the highlight, 0 when none does.
int highlighted_field(const Report& r, uint8_t field_attr)
{
    int found = 0;
    for (int field = 1; field <= 7; ++field) {
        if (r.attr_at(field_row(field), FIELD_COL) == field_attr) found = found == 0 ? field : -1;
    }
    return found;
}

struct Display {
    const char* name;
    std::vector<std::string> machine_args;
    uint8_t window_attr;
    uint8_t field_attr;
    bool coprocessor;
};

const Display DISPLAYS[] = {
    {"vga", {}, 0x6F, 0x16, true},
    {"mda", {"--display", "mda", "--fpu", "none"}, 0x70, 0x07, false},
};

// Past the welcome, the form open from the Setup menu.
std::unique_ptr<Scenario> in_form(const Display& display = DISPLAYS[0])
{
    ScenarioOptions options;
    options.machine_args = display.machine_args;
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    s->key("s");
    s->key("c");
    return s;
}

void press(Scenario& s, const char* key, int times)
{
    for (int i = 0; i < times; ++i) s.key(key);
}

TEST(SetupForm, OpensOnItsOwnStartingValuesWithTheFirstFieldHighlighted)
{
    for (const Display& d : DISPLAYS) {
        SCOPED_TRACE(d.name);
        auto s = in_form(d);
        const Report& r = s->now();
        EXPECT_EQ(r.char_at(3, 17), 0xC9);
        EXPECT_EQ(r.char_at(18, 73), 0xBC);
        // The PC's CMOS says 1.44M and 1.2M, type 17 and 640K: the form does not look.
        const char* values[] = {"None ", "None ", "3     ", "0     ", "256K", "0     ", "EGA/VGA/PGA  "};
        for (int field = 1; field <= 7; ++field)
            EXPECT_EQ(cells_text(r, field_row(field), FIELD_COL, int(std::string(values[field - 1]).size())),
                      values[field - 1])
                << "field " << field;
        EXPECT_EQ(highlighted_field(r, d.field_attr), 1);
        for (int col = FIELD_COL; col < FIELD_COL + 5; ++col)
            EXPECT_EQ(r.attr_at(field_row(1), col), d.field_attr);
        EXPECT_EQ(r.attr_at(field_row(1), FIELD_COL + 5), d.window_attr);
        EXPECT_EQ(cells_text(r, 15, 39, 13), d.coprocessor ? "installed    " : "not installed");
        s->expect_screen(std::string("form_first_") + d.name);
    }
}

TEST(SetupForm, ArrowsMoveBetweenFieldsAndWrapOtherKeysMoveOn)
{
    auto s = in_form();
    struct Step {
        const char* key;
        int field;  // highlighted afterwards
    };
    const Step steps[] = {
        {"Up", 7}, {"Down", 1}, {"Left", 7}, {"Right", 1}, {"PgDn", 2},
        {"x", 3},  {"Home", 4}, {"Up", 3},   {"Ins", 4},   {"F1", 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        s->key(step.key);
        EXPECT_EQ(highlighted_field(s->now(), 0x16), step.field);
    }
    EXPECT_EQ(cells_text(s->now(), field_row(1), FIELD_COL, 5), "None ") << "nothing changed";
    EXPECT_EQ(cells_text(s->now(), field_row(3), FIELD_COL, 6), "3     ");
    EXPECT_TRUE(s->now().contains("CMOS hex dump (original)"));
}

TEST(SetupForm, EscLeavesTheImageButTheFormKeepsTheChoice)
{
    auto s = in_form();
    std::vector<int> before;
    for (int address = 0x10; address <= 0x33; ++address) before.push_back(dump_byte(s->now(), address));
    press(*s, "Tab", 3);
    EXPECT_EQ(cells_text(s->now(), field_row(1), FIELD_COL, 5), "720K ");
    s->key("Esc");
    EXPECT_EQ(cells_text(s->now(), 0, 58, 7), "Aborted");
    s->advance_ms(1000);
    const Report& r = s->now();
    EXPECT_EQ(r.char_at(3, 16), 0xBA) << "the form is closed, the pull-down shows";
    EXPECT_EQ(r.char_at(3, 30), 0xB1);
    for (int address = 0x10; address <= 0x33; ++address)
        EXPECT_EQ(dump_byte(r, address), before[address - 0x10]) << std::hex << address;
    EXPECT_TRUE(r.contains("CMOS hex dump (original)"));

    s->key("c");
    EXPECT_EQ(cells_text(s->now(), field_row(1), FIELD_COL, 5), "720K ");
    s->key("Tab");
    EXPECT_EQ(cells_text(s->now(), field_row(1), FIELD_COL, 5), " 360K")
        << "the order of the list moved with the choice";
}

TEST(SetupForm, EnterRebuildsTheImageAndUpdateCmosWritesIt)
{
    for (const Display& d : DISPLAYS) {
        SCOPED_TRACE(d.name);
        auto s = in_form(d);
        std::vector<uint8_t> chip = s->now().cmos;
        press(*s, "Tab", 4);  // A: 1.44M
        press(*s, "Down", 2);
        press(*s, "ShiftTab", 4);  // C: 3, 2, 1, 0, 255
        s->key("Down");
        s->key("Tab");  // D: 1
        s->key("Down");
        press(*s, "Tab", 2);  // 640K
        s->key("Down");
        press(*s, "Tab", 3);  // 1024K
        s->key("Down");
        press(*s, "Tab", 3);  // Hercules/MDA
        s->expect_screen(std::string("form_changed_") + d.name);

        s->key("Enter");
        const Report& accepted = s->now();
        ASSERT_GE(accepted.tones.size(), 2u);
        EXPECT_EQ(accepted.tones[0].frequency_hz, sounded(4000));
        EXPECT_EQ(cells_text(accepted, 0, 58, 4), "Done");
        s->advance_ms(1000);
        const Report& r = s->now();
        EXPECT_TRUE(r.contains("CMOS hex dump  (changed)"));
        const int equipment = d.coprocessor ? 0x33 : 0x31;
        // clang-format off
        const int expected[][2] = {
            {0x10, 0x40}, {0x12, 0xF1}, {0x14, equipment}, {0x15, 0x80}, {0x16, 0x02},
            {0x17, 0x00}, {0x18, 0x04}, {0x19, 0xFF},      {0x1A, 0x01}, {0x30, 0x00},
            {0x31, 0x04}, {0x33, 0x80},
        };
        // clang-format on
        for (const auto& [address, value] : expected)
            EXPECT_EQ(dump_byte(r, address), value) << std::hex << address;
        EXPECT_EQ(dump_byte(r, 0x2E), chip[0x2E]) << "the checksum waits for the write";
        // The clock registers run on; the rest of the chip is as it was.
        for (int address = 0x0E; address < 0x40; ++address)
            EXPECT_EQ(r.cmos[address], chip[address]) << "the chip is not written, " << address;

        s->key("Right");
        s->key("u");
        s->advance_ms(1000);
        const Report& written = s->now();
        for (const auto& [address, value] : expected)
            EXPECT_EQ(written.cmos[address], value) << std::hex << address;
        EXPECT_EQ(written.cmos[0x2E] << 8 | written.cmos[0x2F], cmos_checksum(written.cmos.data()));
        EXPECT_EQ(s->battery()[0x12], 0xF1);
    }
}

// Bit 0 of the equipment byte says that there are diskette drives, bits 6-7 how many less one:
// a B: alone is one drive. Meant so: the BIOS counts the drives from these bits alone, so they
// follow both diskette nibbles.
TEST(SetupForm, ADriveBWithoutADriveAIsOneDisketteDrive)
{
    auto s = in_form();
    s->key("Down");
    press(*s, "Tab", 4);  // B: 1.44M
    s->key("Enter");
    s->advance_ms(1000);
    const Report& r = s->now();
    EXPECT_EQ(dump_byte(r, 0x10), 0x04);
    EXPECT_EQ(dump_byte(r, 0x14) & 0xC1, 0x01) << std::hex << dump_byte(r, 0x14);
}

}  // namespace
