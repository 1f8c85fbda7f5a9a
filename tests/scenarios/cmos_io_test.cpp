// The CMOS I/O commands against the chip and the battery file, and the reboot prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/cmos_checksum.h"
#include "support/battery_image.h"

using scenario::hex2;
using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;
using scenario::sounded;

namespace {

// A 64-byte battery whose stored checksum (12h 34h) does not match its bytes.
std::vector<uint8_t> battery_with_bad_checksum()
{
    // The flat 64 bytes from blank_battery() are overwritten through the whole checksummed range,
    // so only the bytes set here decide the sum.
    std::vector<uint8_t> b = blank_battery();
    // Bytes 10h to 2Dh are the range the AT checksum covers. They run from 30h to 87h and add up
    // to 3 * 915 = 2745 = 0AB9h, so the 1234h stored below cannot match.
    for (int i = 0x10; i <= 0x2D; ++i) b[i] = uint8_t(i * 3);
    // The checksum is stored high byte first: 2Eh high, 2Fh low.
    b[0x2E] = 0x12;
    b[0x2F] = 0x34;
    b[0x32] = 0x19;
    return b;
}

uint16_t pattern_sum()
{
    // The temporary vector lives until the end of the full expression, so the pointer from data()
    // stays valid during the call.
    return cmos_checksum(battery_with_bad_checksum().data());
}

// Past the welcome (12:00:03 on Thursday 17 March 1994) with the CMOS I/O pull-down open.
std::unique_ptr<Scenario> in_cmos_io_menu(ScenarioOptions options = {})
{
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    // On the menu bar "c" opens this pull-down; once it is open, the same key switches the clock.
    s->key("c");
    return s;
}

void expect_flash(const Report& r, const std::string& word)
{
    EXPECT_EQ(cells_text(r, 0, 58, int(word.size())), word);
    EXPECT_EQ(r.attr_at(0, 58), 0x6F);
    // Guards back() below, which is undefined on an empty list. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_FALSE(r.tones.empty());
    EXPECT_EQ(r.tones.back().frequency_hz, sounded(5000));
}

void expect_flash_gone(const Report& r)
{
    // Seven columns, 58 to 64, are enough for the longest word, "Aborted"; the colour of the bar
    // has to return as well as the blanks.
    EXPECT_EQ(cells_text(r, 0, 58, 7), "       ");
    for (int c = 58; c < 65; ++c) EXPECT_EQ(r.attr_at(0, c), 0x61);
}

TEST(CmosIo, UpdateWritesTheRepairedChecksumAndTheTimeToChipAndBattery)
{
    ScenarioOptions options;
    options.battery = battery_with_bad_checksum();
    auto s = in_cmos_io_menu(options);
    // Shows the wrong checksum in place first, so that the new value further down is known to come
    // from the update.
    EXPECT_EQ(dump_cell(s->now(), 0x2E), "12");

    s->key("u");
    expect_flash(s->now(), "Done");
    s->advance_ms(1000);
    const Report& r = s->now();
    expect_flash_gone(r);

    // With the pattern above this is 0AB9h: 0Ah is expected at 2Eh and B9h at 2Fh, in the chip and
    // in the dump alike.
    uint16_t sum = pattern_sum();
    EXPECT_EQ(r.cmos[0x2E], sum >> 8);
    EXPECT_EQ(r.cmos[0x2F], sum & 0xFF);
    EXPECT_EQ(dump_cell(r, 0x2E), hex2(sum >> 8));
    EXPECT_EQ(dump_cell(r, 0x2F), hex2(sum & 0xFF));
    // The stamp as the image holds it; the chip's clock has run on since.
    EXPECT_EQ(dump_cell(r, 0x00), "03");
    EXPECT_EQ(dump_cell(r, 0x02), "00");
    EXPECT_EQ(dump_cell(r, 0x04), "12");
    EXPECT_EQ(dump_cell(r, 0x06), "05") << "Thursday, as the chip counts it";
    EXPECT_EQ(dump_cell(r, 0x07), "17");
    EXPECT_EQ(dump_cell(r, 0x08), "03");
    EXPECT_EQ(dump_cell(r, 0x09), "94");
    // Hour, day and year hold still over the second that has passed, so the chip itself can be
    // compared here, which its seconds could not.
    EXPECT_EQ(r.cmos[0x04], 0x12);
    EXPECT_EQ(r.cmos[0x07], 0x17);
    EXPECT_EQ(r.cmos[0x09], 0x94);
    EXPECT_TRUE(r.contains("CMOS hex dump (original)"));

    auto battery = s->battery();
    ASSERT_EQ(battery.size(), 64u);
    // Starts after 00h-0Dh, the clock and status registers, which change as time passes.
    for (int i = 0x0E; i < 0x3F; ++i) EXPECT_EQ(battery[i], r.cmos[i]) << std::hex << i;
}

// An emulator's 512-byte image: the chip holds the first 256 bytes, the rest rides along.
TEST(CmosIo, UpdateOfA512ByteImageKeepsItsUpperHalfByteForByte)
{
    ScenarioOptions options;
    std::vector<uint8_t> image = battery_with_bad_checksum();
    image.resize(512);
    // 7 is odd, so the 256 values modulo 256 are all different, from 03h at offset 256 on. A
    // shifted or swapped upper half would therefore show.
    for (int i = 256; i < 512; ++i) image[i] = uint8_t(i * 7 + 3);
    options.battery = image;
    auto s = in_cmos_io_menu(options);
    s->key("u");
    expect_flash(s->now(), "Done");
    s->advance_ms(1000);

    auto battery = s->battery();
    // Must hold before the comparison below, which takes 256 bytes from each side without checking
    // their lengths.
    ASSERT_EQ(battery.size(), 512u);
    EXPECT_TRUE(std::equal(battery.begin() + 256, battery.end(), image.begin() + 256));
    const uint16_t sum = pattern_sum();
    EXPECT_EQ(battery[0x2E], sum >> 8) << "the update itself reached the file";
    EXPECT_EQ(battery[0x2F], sum & 0xFF);
}

TEST(CmosIo, RestoreBringsBackTheStartUpBytesWithTheirOwnChecksum)
{
    ScenarioOptions options;
    options.battery = battery_with_bad_checksum();
    auto s = in_cmos_io_menu(options);
    s->key("u");
    // 3 s of welcome and 10.5 s more. The half second keeps the restore away from a change of
    // second, so its stamp is 13.
    s->advance_ms(10500);  // 12:00:13.5
    // Without a real change by the update, the checks after the restore would pass even if it did
    // nothing.
    ASSERT_NE(s->now().cmos[0x2E], 0x12);

    s->key("r");
    expect_flash(s->now(), "Done");
    s->advance_ms(1000);
    const Report& r = s->now();
    // Unlike the update, a restore does not repair the checksum: the mismatched 12h 34h must come
    // back as it was.
    EXPECT_EQ(r.cmos[0x2E], 0x12);
    EXPECT_EQ(r.cmos[0x2F], 0x34);
    EXPECT_EQ(dump_cell(r, 0x2E), "12");
    EXPECT_EQ(dump_cell(r, 0x2F), "34");
    EXPECT_EQ(dump_cell(r, 0x00), "13") << "stamped with the time of the restore";
    EXPECT_TRUE(r.contains("CMOS hex dump (original)"));
    EXPECT_EQ(s->battery()[0x2F], 0x34);
}

TEST(CmosIo, ReadCmosFlashesDoneAndLeavesTheChipAlone)
{
    auto s = in_cmos_io_menu();
    auto before = s->battery();
    s->key("e");
    expect_flash(s->now(), "Done");
    s->advance_ms(1000);
    expect_flash_gone(s->now());
    EXPECT_EQ(s->now().attr_at(4, 26), 0x17) << "Read CMOS stays highlighted";
    auto after = s->battery();
    // Both sides are snapshots of the battery, taken about a second apart, so the clock registers
    // are skipped again.
    for (int i = 0x0E; i < 0x40; ++i) EXPECT_EQ(after[i], before[i]) << std::hex << i;
}

TEST(CmosIo, RebootAsksAndRestartsTheMachineOnEnter)
{
    auto s = in_cmos_io_menu();
    s->key("b");
    const Report& box = s->now();
    // The text must match the screen letter for letter, ENETER included.
    EXPECT_EQ(cells_text(box, 8, 28, 45), "Press ENETER to reboot (anything else aborts)");
    EXPECT_EQ(cells_text(box, 7, 39, 24), "Checking for strong will");
    EXPECT_EQ(box.attr_at(7, 39), 0x0C);
    EXPECT_EQ(box.attr_at(8, 28), 0x47);
    // C9h and BCh are the double-line corners of code page 437, top left and bottom right. They
    // put the box on rows 7 to 9, columns 26 to 75, with the title in its top border, 13 columns
    // from either end.
    EXPECT_EQ(box.char_at(7, 26), 0xC9);
    EXPECT_EQ(box.char_at(9, 75), 0xBC);
    s->expect_screen("reboot_box");
    auto before = s->battery();

    s->key("Enter");
    // A reset is counted apart from an exit: the machine restarts while the scenario goes on
    // running.
    EXPECT_EQ(s->resets(), 1);
    EXPECT_FALSE(s->exited());
    EXPECT_TRUE(s->now().contains("Use arrow keys to navigate through menus."))
        << "the program starts again from its entry";
    auto after = s->battery();
    for (int i = 0x0E; i < 0x40; ++i) EXPECT_EQ(after[i], before[i]) << std::hex << i;

    // The restarted program shows its welcome again, so the same 3 seconds have to pass before the
    // main screen is back.
    s->advance_ms(3000);
    EXPECT_TRUE(s->now().contains("CMOS hex dump (original)"));
    EXPECT_EQ(s->now().attr_at(0, 1), 0x16) << "a fresh bar, File highlighted";
}

// The restart runs in the same process: what the first run changed (the clock stopped, the
// menus' state, an open pull-down) must not outlive it.
TEST(CmosIo, ARebootStartsTheProgramFromItsValuesAtLoad)
{
    auto s = in_cmos_io_menu();
    s->key("c");  // Clock OFF
    // The item names what the key would do next, so a stopped clock reads "Clock ON ". The
    // trailing blank checks that the last letter of "OFF" is gone.
    EXPECT_EQ(cells_text(s->now(), 7, 27, 9), "Clock ON ");
    s->key("b");
    s->key("Enter");
    // An ASSERT, because without the restart the checks below would examine the first run.
    ASSERT_EQ(s->resets(), 1);

    s->advance_ms(3000);
    EXPECT_TRUE(s->now().contains("CMOS hex dump (original)"));
    EXPECT_EQ(s->now().attr_at(0, 1), 0x16) << "a fresh bar, File highlighted";
    EXPECT_EQ(s->now().attr_at(1, 70), 0x70) << "the clock runs again";
    // Only opens the pull-down this time. "Clock OFF" on offer means the clock's switch is back at
    // its starting value.
    s->key("c");
    EXPECT_EQ(cells_text(s->now(), 7, 27, 9), "Clock OFF");
}

TEST(CmosIo, AnyKeyButEnterAbortsTheReboot)
{
    for (const char* key : {"Esc", "x", "Space", "Down"}) {
        SCOPED_TRACE(key);
        // A new scenario for each key, so the reset count starts from 0 and no menu state carries
        // over.
        auto s = in_cmos_io_menu();
        s->key("b");
        s->key(key);
        expect_flash(s->now(), "Aborted");
        s->advance_ms(1000);
        const Report& r = s->now();
        EXPECT_EQ(s->resets(), 0);
        expect_flash_gone(r);
        EXPECT_FALSE(r.contains("Press ENETER"));
        EXPECT_EQ(r.attr_at(6, 26), 0x17) << "back in the pull-down, Reboot highlighted";
    }
}

TEST(CmosIo, KeysTypedBeforeTheRebootBoxDoNotAnswerIt)
{
    auto s = in_cmos_io_menu();
    s->key("e");  // Read CMOS: the program is busy flashing "Done"
    expect_flash(s->now(), "Done");
    s->key("b");      // chooses Reboot once the pull-down is back
    s->key("Enter");  // typed ahead: must be thrown away
    // The flash ends within this second; the program then reads the waiting "b", opens the box and
    // discards the Enter behind it. Were the Enter kept, it would confirm the reboot and the count
    // below would be 1.
    s->advance_ms(1000);
    EXPECT_EQ(s->resets(), 0);
    EXPECT_TRUE(s->now().contains("Press ENETER to reboot"));
    // A key pressed after the box has opened does count, so the flush is over and the box is
    // really waiting.
    s->key("n");
    expect_flash(s->now(), "Aborted");
    EXPECT_EQ(s->resets(), 0);
}

// Pasted keys beyond the BIOS buffer's 15 wait in the front-end; the box's flush takes them too.
TEST(CmosIo, APasteBeforeTheRebootBoxDoesNotAnswerIt)
{
    auto s = in_cmos_io_menu();
    std::vector<std::string> paste = {"b"};
    // "b", 14 times "x" and Enter make 16 keys, one more than the buffer's 15, which leaves the
    // Enter as the key that waits outside it.
    paste.insert(paste.end(), 14, "x");
    paste.push_back("Enter");
    s->paste(paste);
    EXPECT_EQ(s->resets(), 0);
    // The box still being open also shows that no "x" reached it, since any key but Enter would
    // have aborted.
    EXPECT_TRUE(s->now().contains("Press ENETER to reboot"));
    s->key("n");
    expect_flash(s->now(), "Aborted");
    EXPECT_EQ(s->resets(), 0);
}

}  // namespace
