// zeltir-cmos on images shaped like the real ones: the 64-byte AT, 128 bytes with an upper half,
// 256 and 512 bytes. Each command's words, its exit status, what it writes and what it refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <memory>

#include "cmos_tool_fixture.h"
#include "cmos_tool_json.h"
#include "store/printable_name.h"
#include "support/cmos_checksum.h"

namespace {

namespace fs = std::filesystem;

// The image sizes the tool accepts. Tests that loop over them count on 64 being the plain AT, with
// nothing above 3Fh.
const std::vector<size_t> SIZES = {64, 128, 256, 512};

// Splits at newlines and drops them. Empty lines inside the text are kept, and a last line without
// a newline still counts: "a\n\nb" gives "a", "" and "b", while "a\n" gives one line.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST_F(CmosToolTest, ShowWordsTheAtLikeTheViewsThenTheChecksum)
{
    // The words come from few bytes: 10h = 42h gives the two drives, 12h = F0h with 19h = 11h
    // gives type 17, 15h-16h = 0280h gives 640K. The checksum sums 10h to 2Dh: 42h + F0h + 43h +
    // 80h + 02h + 0Ch + 11h = 0214h, stored high byte first at 2Eh.
    std::string file = write_image("at.bin", at_image());
    ASSERT_EQ(run({"show", file}), 0) << err();
    EXPECT_EQ(out(),
              "Diskette drive A:      - 1.44M 3.5 inch\n"
              "Diskette drive B:      - 1.2M 5.25 inch\n"
              "Fixed disk drive C:    - Type 17\n"
              "Fixed disk drive D:    - None\n"
              "Base memory            - 640K\n"
              "Extended memory        - 3072K\n"
              "Usable extended memory - 3072K\n"
              "Primary video adapter  - EGA/PGA/VGA\n"
              "Math coprocessor is instaled\n"
              "Time - 12:00:00\n"
              "Date - 17/03/94\n"
              "CMOS diagnostics:\n"
              "Batteries are OK\n"
              "Checksum is OK\n"
              "Configuration info is OK\n"
              "Memory size info is OK\n"
              "Fixed disk C: is OK\n"
              "Time setting is OK\n"
              "Alarm and other data:\n"
              "Alarm time is 00:00:00\n"
              "Alarm (INT 4Ah) is disabled\n"
              "Periodic Interrupt is disabled\n"
              "Date mode is BCD\n"
              "Hours mode is 24/24\n"
              "Daylight savings is disabled\n"
              "CMOS checksum - stored 0214h, computed 0214h, OK\n");
    EXPECT_EQ(err(), "");
}

// What an emulator writes for a 64 MB machine of 2011: memory words past 7FFFh, the century
// byte beside the year.
TEST_F(CmosToolTest, ShowGivesMemoryWordsAsSizesAndJsonTheFullYear)
{
    std::vector<uint8_t> bytes = at_image(128);
    bytes[0x17] = 0x00;
    // The memory words are stored low byte first, so 17h and 18h now read FC00h, which is 64512.
    // Taken as a signed 16-bit number it would be negative.
    bytes[0x18] = 0xFC;
    bytes[0x30] = 0xFF;
    bytes[0x31] = 0xFF;
    bytes[0x09] = 0x11;
    bytes[0x32] = 0x20;
    std::string file = write_image("bochs.img", bytes);
    // The changed memory byte at 18h leaves the stored checksum wrong, and show still exits with
    // 0: it reports a mismatch but does not answer with it.
    ASSERT_EQ(run({"show", file}), 0) << err();
    std::vector<std::string> lines = lines_of(out());
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[5], "Extended memory        - 64512K");
    EXPECT_EQ(lines[6], "Usable extended memory - 65535K");
    EXPECT_EQ(lines[10], "Date - 17/03/11");

    ASSERT_EQ(run({"show", "--json", file}), 0) << err();
    JsonValue image = JsonReader(out()).document();
    EXPECT_EQ(image["extended_memory"]["text"].string, "64512K");
    EXPECT_EQ(image["usable_extended_memory"]["kilobytes"].number, 65535);
    // The year joins the century byte 20h and the year byte 11h, both BCD, to 2011. The date's
    // text keeps two digits, as the screen has it.
    EXPECT_EQ(image["date"]["year"].number, 2011);
    EXPECT_EQ(image["date"]["text"].string, "17/03/11");
}

TEST_F(CmosToolTest, ShowOfSeveralFilesHeadsEachAndGoesOnPastARefusal)
{
    std::vector<uint8_t> broken = at_image(128);
    broken[0x2F] ^= 1;
    std::string a = write_image("a.nvr", at_image(256));
    std::string b = write_image("b.nvr", broken);
    std::string c = write_image("c.nvr", std::vector<uint8_t>(100, 0));
    // The refused file stands between two good ones, so the block for b shows that the tool went
    // on after it. The refusal still decides the exit status.
    EXPECT_EQ(run({"show", a, c, b}), 2);
    std::vector<std::string> lines = lines_of(out());
    // 26 lines of the AT's bytes, 7 of the emulators', in each block.
    ASSERT_EQ(lines.size(), 2u + 33 + 1 + 33);
    EXPECT_EQ(lines[0], a + ":");
    // Index 0 is the first heading and 1 to 33 its block, so the empty line is at 34 and the
    // second heading at 35.
    EXPECT_EQ(lines[34], "");
    EXPECT_EQ(lines[35], b + ":");
    EXPECT_EQ(lines.back(), "CMOS checksum - stored 0215h, computed 0214h, does not match");
    EXPECT_NE(err().find(c), std::string::npos) << err();
    EXPECT_NE(err().find("100 bytes"), std::string::npos) << err();
}

// JSON is UTF-8: a file name's bytes that are not stand as U+FFFD; UTF-8 ones stay.
TEST_F(CmosToolTest, ShowJsonKeepsItsTextUtf8WhateverTheFileNameHolds)
{
    // E9h alone starts a sequence that the "." breaks off, so it becomes one replacement. The last
    // name holds an encoded surrogate and the start of a code past 10FFFFh; there each of the five
    // bytes is replaced by itself.
    for (const auto& [name, in_json] :
         {std::pair<std::string, std::string>{"caf\xE9.bin", "caf\\ufffd.bin"},
          {"caf\xC3\xA9.bin", "caf\xC3\xA9.bin"},
          {"\xED\xA0\x80\xF4\x90.bin", "\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd.bin"}}) {
        SCOPED_TRACE(in_json);
        const std::string file = write_image(name, at_image());
        ASSERT_EQ(run({"show", "--json", file}), 0) << err();
        // The closing quote is part of what is looked for, so the name must end there in the JSON
        // string, with nothing after it.
        EXPECT_NE(out().find(in_json + "\""), std::string::npos) << out();
    }
}

TEST_F(CmosToolTest, ShowJsonIsOneObjectPerFileWithTheRawValuesBesideTheWords)
{
    std::vector<uint8_t> bytes = at_image(128);
    bytes[0x01] = 0x30;  // alarm 07:15:30
    bytes[0x03] = 0x15;
    bytes[0x05] = 0x07;
    // 26h sets bits 5, 2 and 1 of register B: the alarm interrupt, binary date mode and the
    // 24-hour clock. Bit 0, daylight saving, stays clear.
    bytes[0x0B] = 0x26;
    // Sets the two highest diagnostic bits. Bit 7 is the battery failure checked below, and the
    // time setting's bit is clear, so one flag of each kind is seen.
    bytes[0x0E] = 0xC0;
    bytes[0x15] = 0xFF;  // base memory FFFFh: the largest size a word holds
    bytes[0x16] = 0xFF;
    bytes[0x17] = 0x00;  // a 64 MB machine's extended memory, past the signed range: a size, unsigned
    bytes[0x18] = 0xFC;
    // The quotes in the name have to be escaped in the JSON, and the reader must give back the
    // same name.
    std::string file = write_image("odd \"name\".bin", bytes);
    std::vector<uint8_t> not_bcd = at_image();
    not_bcd[0x05] = 0xA5;  // alarm hours read as BCD: 10 tens and 5
    std::string plain = write_image("at.bin", not_bcd);
    ASSERT_EQ(run({"show", "--json", file, plain}), 0) << err();
    std::vector<std::string> objects = lines_of(out());
    // One line for each object, so a script can take the output line by line. A line break inside
    // an object would make more than two.
    ASSERT_EQ(objects.size(), 2u);

    JsonValue image = JsonReader(objects[0]).document();
    EXPECT_EQ(image["file"].string, file);
    EXPECT_EQ(image["size"].number, 128);
    EXPECT_EQ(image["diskette_a"]["code"].number, 4);
    EXPECT_EQ(image["diskette_a"]["text"].string, "1.44M 3.5 inch");
    EXPECT_EQ(image["diskette_b"]["text"].string, "1.2M 5.25 inch");
    EXPECT_EQ(image["disk_c"]["type"].number, 17);
    EXPECT_EQ(image["disk_c"]["text"].string, "Type 17");
    EXPECT_EQ(image["disk_d"]["text"].string, "None");
    EXPECT_EQ(image["base_memory"]["kilobytes"].number, 65535);
    EXPECT_EQ(image["base_memory"]["text"].string, "65535K");
    EXPECT_EQ(image["extended_memory"]["kilobytes"].number, 64512);
    EXPECT_EQ(image["extended_memory"]["text"].string, "64512K");
    EXPECT_EQ(image["usable_extended_memory"]["text"].string, "3072K");
    EXPECT_EQ(image["video"]["code"].number, 0);
    EXPECT_EQ(image["video"]["text"].string, "EGA/PGA/VGA");
    EXPECT_TRUE(image["coprocessor"]["installed"].boolean);
    EXPECT_EQ(image["coprocessor"]["text"].string, "instaled");
    // Register B now says binary, but the hours byte 12h is still given as 12: the mode bit
    // changes its own words and not how the clock's digits are read.
    EXPECT_EQ(image["time"]["hours"].number, 12);
    EXPECT_EQ(image["time"]["text"].string, "12:00:00");
    EXPECT_EQ(image["date"]["year"].number, 1994) << "the century byte's 19 and the year byte's 94";
    EXPECT_EQ(image["date"]["text"].string, "17/03/94");
    EXPECT_EQ(image["alarm"]["minutes"].number, 15);
    EXPECT_EQ(image["alarm"]["text"].string, "07:15:30");
    EXPECT_EQ(image["diagnostics"]["raw"].number, 0xC0);
    EXPECT_TRUE(image["diagnostics"]["batteries"]["set"].boolean);
    EXPECT_EQ(image["diagnostics"]["batteries"]["text"].string, "failed");
    EXPECT_EQ(image["diagnostics"]["time_setting"]["text"].string, "OK");
    EXPECT_EQ(image["register_b"]["raw"].number, 0x26);
    EXPECT_EQ(image["register_b"]["alarm_interrupt"]["text"].string, "enabled");
    EXPECT_EQ(image["register_b"]["binary_date"]["text"].string, "binary");
    EXPECT_FALSE(image["register_b"]["daylight_savings"]["set"].boolean);
    EXPECT_EQ(image["checksum"]["stored"].number, 0x0214);
    // 15h goes from 80h to FFh, 16h from 02h to FFh and 18h from 0Ch to FCh, which makes 0480h.
    // The alarm, register B and diagnostic bytes changed above lie below 10h and do not enter the
    // sum.
    EXPECT_EQ(image["checksum"]["computed"].number, 0x0214 + 0xFF + 0xFF - 0x80 - 0x02 + 0xFC - 0x0C);
    EXPECT_FALSE(image["checksum"]["ok"].boolean);

    JsonValue second = JsonReader(objects[1]).document();
    EXPECT_EQ(second["alarm"]["hours"].number, 105);
    EXPECT_EQ(second["alarm"]["text"].string, "105:00:00");
    // The odd alarm byte at 05h is outside the summed range, so this image's checksum is still
    // right.
    EXPECT_TRUE(second["checksum"]["ok"].boolean);
}

TEST_F(CmosToolTest, DumpShowsEveryByteInThePanelsLayout)
{
    for (size_t size : SIZES) {
        SCOPED_TRACE(size);
        std::string file = write_image("image.bin", at_image(size));
        ASSERT_EQ(run({"dump", file}), 0) << err();
        std::vector<std::string> lines = lines_of(out());
        // A larger image's rows are followed by the emulators' bytes, a heading and ten lines.
        ASSERT_EQ(lines.size(), size / 16 + (size > 64 ? 11 : 0));
        // Addresses get a third digit only when the image goes beyond FFh. That shifts each row by
        // one character, so the expected rows carry the same prefix.
        std::string indent = size > 256 ? "0" : "";
        EXPECT_EQ(lines[0], indent + "00: 00 00 00 00 12 00 05 17 03 94 26 02 00 80 00 00");
        EXPECT_EQ(lines[1], indent + "10: 42 00 F0 00 43 80 02 00 0C 11 00 00 00 00 00 00");
        EXPECT_EQ(lines[2], indent + "20: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 14");
        EXPECT_EQ(lines[3], indent + "30: 00 0C 19 80 00 00 00 00 00 00 00 00 00 00 00 00");
        if (size > 64) {
            // The compared part is the address and the first two bytes: "40: C1 C8" is 9
            // characters, or 10 with the third address digit.
            EXPECT_EQ(lines[4].substr(0, 9 + indent.size()), indent + "40: C1 C8");
        }
        if (size == 512) {
            EXPECT_EQ(lines[31].substr(0, 4), "1F0:");
        }
    }
}

TEST_F(CmosToolTest, DumpBracketsTheChecksumBytesOnlyWhenTheyDoNotMatch)
{
    std::vector<uint8_t> bytes = at_image();
    // Drive B's nibble changes from 2 to 4, so the sum grows by 2 to 0216h while the stored word
    // stays 0214h.
    bytes[0x10] = 0x44;
    std::string file = write_image("image.bin", bytes);
    ASSERT_EQ(run({"dump", file}), 0) << err();
    std::vector<std::string> lines = lines_of(out());
    ASSERT_EQ(lines.size(), 5u);
    // The brackets take the place of the blank before 2Eh, so the byte columns stay where they are
    // in the other rows. The fifth line, with the reason, appears only with a mismatch.
    EXPECT_EQ(lines[2], "20: 00 00 00 00 00 00 00 00 00 00 00 00 00 00[02 14]");
    EXPECT_EQ(lines[4], "[2Eh-2Fh] checksum 0214h does not match the sum 0216h");
}

TEST_F(CmosToolTest, ChecksumAnswersAndFixWritesOnlyTheTwoChecksumBytes)
{
    for (size_t size : SIZES) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> good = at_image(size);
        std::string file = write_image("image.bin", good);
        EXPECT_EQ(run({"checksum", file}), 0);

        std::vector<uint8_t> bad = good;
        // Spoils only the high checksum byte, so the image that --fix leaves can be compared with
        // `good` as a whole: had it touched any other byte, the two would differ.
        bad[0x2E] = 0xAA;
        write_image("image.bin", bad);
        EXPECT_EQ(run({"checksum", file}), 1);
        EXPECT_EQ(read_image("image.bin"), bad) << "a check alone writes nothing";
        EXPECT_EQ(run({"checksum", "--fix", file}), 0) << err();
        EXPECT_EQ(read_image("image.bin"), good);
        EXPECT_EQ(run({"checksum", file}), 0);
    }
}

TEST_F(CmosToolTest, ChecksumOfSeveralFilesIsNoWhenOneDoesNotMatchAndRefusedWhenOneCannotBeRead)
{
    std::vector<uint8_t> bad = at_image();
    // One more at 20h, inside the summed range, makes the computed value 0215h against the stored
    // 0214h.
    bad[0x20] = 1;
    std::string good = write_image("good.bin", at_image());
    std::string wrong = write_image("bad.bin", bad);
    EXPECT_EQ(run({"checksum", good, wrong}), 1);
    EXPECT_EQ(out(), wrong + ": stored 0214h, computed 0215h, does not match\n") << "a line for the bad one";
    // A file that cannot be read gives 2 even beside a good one, so a script can tell "does not
    // match" from "could not tell".
    EXPECT_EQ(run({"checksum", good, path("missing.bin")}), 2);
    EXPECT_FALSE(fs::exists(path("missing.bin"))) << "reading never creates a file";
    // A refusal does not stop the files after it.
    EXPECT_EQ(run({"checksum", "--fix", path("missing.bin"), wrong}), 2);
    // The line gives the stored value from before the repair and then says what was done. The run
    // as a whole is still 2 because of the missing file, though this one was written.
    EXPECT_EQ(out(), wrong + ": stored 0214h, computed 0215h, fixed\n");
    EXPECT_EQ(run({"checksum", wrong}), 0);
}

// Settings that the form does not have: the checksum follows, nothing else moves.
TEST_F(CmosToolTest, SetChangesTheNamedBytesAndTheChecksumOnly)
{
    struct Case {
        const char* name;
        std::vector<std::string> assignments;
        // These are the bytes that differ from the AT image. 14h holds several settings at once:
        // with video=mda and fpu=no, 43h gets the video bits 30h and loses the coprocessor's 02h,
        // which leaves 71h. 12800K is 3200h, stored low byte first in both memory words.
        std::vector<std::pair<int, int>> bytes;  // address, value afterwards
    };
    // clang-format off
    const Case cases[] = {
        {"a 720K drive A keeps drive B and the drive count",
         {"diskette-a=720K"}, {{0x10, 0x32}, {0x14, 0x43}}},
        {"no drive A leaves drive B as the one drive", {"diskette-a=none"}, {{0x10, 0x02}, {0x14, 0x03}}},
        {"both drives none clear bit 0", {"diskette-a=none", "diskette-b=none"}, {{0x10, 0x00}, {0x14, 0x02}}},
        {"no drive B leaves one drive", {"diskette-b=NONE"}, {{0x10, 0x40}, {0x14, 0x03}}},
        {"disk C type 14 goes into the nibble and the extended byte",
         {"disk-c=14"}, {{0x12, 0xE0}, {0x19, 14}}},
        {"disk D type 47 is nibble 15 and the extended byte", {"disk-d=47"}, {{0x12, 0xFF}, {0x1A, 47}}},
        {"512K base memory clears the 640K flag", {"base-memory=512K"}, {{0x15, 0x00}, {0x16, 0x02}, {0x33, 0x00}}},
        {"extended memory goes into both words", {"extended-memory=12800"},
         {{0x17, 0x00}, {0x18, 0x32}, {0x30, 0x00}, {0x31, 0x32}}},
        {"video and coprocessor are equipment bits", {"video=mda", "fpu=no"}, {{0x14, 0x71}}},
        {"any byte by its address, beyond 40h too", {"byte:3f=5a", "byte:7F=01"}, {{0x3F, 0x5A}, {0x7F, 0x01}}},
        {"the last assignment of a byte counts", {"byte:20=01", "byte:20=02"}, {{0x20, 0x02}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> expected = at_image(128);
        std::string file = write_image("image.bin", expected);
        std::vector<std::string> args = {"set", file};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        ASSERT_EQ(run(args), 0) << err();
        EXPECT_EQ(out(), "");
        // The expected image is built from the AT's and not from the tool's output, so a byte that
        // moved without being listed fails the comparison of the whole image.
        for (const auto& [address, value] : c.bytes) expected[size_t(address)] = uint8_t(value);
        // The checksum is recomputed last, over the changed bytes. For a setting outside 10h to
        // 2Dh, as byte:3f, it comes out as before.
        store_cmos_checksum(expected);
        EXPECT_EQ(read_image("image.bin"), expected);
    }
}

TEST_F(CmosToolTest, SetOfAChecksumByteByHandIsKept)
{
    std::string file = write_image("image.bin", at_image(256));
    // disk-c=2 would normally bring a new checksum with it, as 12h becomes 20h and 19h becomes
    // 02h, a sum of 0135h. Because 2Fh is named by hand, the tool leaves the checksum alone, and
    // the image does not match afterwards.
    ASSERT_EQ(run({"set", file, "byte:2F=00", "disk-c=2"}), 0) << err();
    std::vector<uint8_t> after = read_image("image.bin");
    EXPECT_EQ(after[0x2F], 0x00);
    EXPECT_EQ(after[0x19], 2);
    EXPECT_EQ(run({"checksum", file}), 1);
}

TEST_F(CmosToolTest, ARefusedSettingNamesWhatIsAcceptedAndWritesNothing)
{
    struct Case {
        std::string assignment;
        std::string message;  // a part of the refusal
    };
    // clang-format off
    const Case cases[] = {
        {"floppy=1.44M", "unknown setting \"floppy\"; the settings are diskette-a, diskette-b, disk-c, disk-d, "
                         "base-memory, extended-memory, video, fpu, boot, cpus, memory, skip-floppy-check "
                         "and byte:HH"},
        {"diskette-a", "is not NAME=VALUE"},
        {"diskette-a=2.88M", "diskette-a=2.88M is refused; diskette-a takes none, 360K, 1.2M, 720K or 1.44M"},
        {"disk-c=256", "disk-c takes a type from 0 (none) to 255"},
        {"disk-d=-1", "disk-d takes a type from 0 (none) to 255"},
        {"base-memory=384K", "base-memory takes 256K, 512K or 640K"},
        {"extended-memory=65536", "extended-memory takes a size in K from 0 to 65535"},
        {"extended-memory=1M", "extended-memory takes"},
        {"video=vga", "video takes ega-vga, cga40, cga80 or mda"},
        {"fpu=387", "fpu takes yes or no"},
        {"byte:80=00", "names no byte of this image; byte:HH takes an address from 0 to 7F in hex"},
        {"byte:10=100", "a byte takes a value from 00 to FF in hex"},
        {"byte:=1", "unknown setting \"byte:\""},
        {"boot=floppy,disk,cdrom,network", "boot takes up to three, in order: floppy,disk,cdrom"},
        {"boot=disk,disk", "boot=disk,disk is refused"},
        {"boot=", "boot= is refused"},
        {"boot=usb", "boot=usb is refused"},
        {"cpus=0", "cpus takes a number of processors from 1 to 256"},
        {"cpus=257", "cpus=257 is refused"},
        {"memory=512K", "memory takes a size, 1M to 1024G"},
        {"memory=1025G", "memory=1025G is refused"},
        {"memory=4T", "memory=4T is refused"},
        {"skip-floppy-check=maybe", "skip-floppy-check takes yes or no"},
    };
    // clang-format on
    std::vector<uint8_t> bytes = at_image(128);
    std::string file = write_image("image.bin", bytes);
    // The inode number is taken before the refusals. Content alone would not show a file that was
    // written anew and renamed into place with the same bytes.
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        // A good assignment before the bad one is not written either.
        EXPECT_EQ(run({"set", file, "disk-c=2", c.assignment}), 2);
        EXPECT_NE(err().find(c.message), std::string::npos) << err();
        EXPECT_NE(err().find("nothing written"), std::string::npos) << err();
        EXPECT_EQ(err().substr(0, 13), "zeltir-cmos: ");
        EXPECT_EQ(std::count(err().begin(), err().end(), '\n'), 1) << "one line";
    }
    EXPECT_EQ(read_image("image.bin"), bytes);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was not replaced";
}

TEST_F(CmosToolTest, AFileThatARunningZeltirHoldsIsReadButNotWritten)
{
    std::vector<uint8_t> bytes = at_image();
    // A wrong checksum gives --fix something to write. With a right one it would not need the lock
    // and would not be refused.
    bytes[0x2F] = 0;
    std::string file = write_image("held.bin", bytes);
    // Stands for the running program: the object keeps its hold on the file until the end of the
    // test, so each command below meets it.
    store::BatteryFile held(file, 0);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"set", file, "fpu=no"}, {"checksum", "--fix", file}}) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(err().find("in use by another ZELTIR"), std::string::npos) << err();
    }
    EXPECT_EQ(read_image("held.bin"), bytes);
    // Reading takes no lock. show and checksum answer as usual, and the 1 is the wrong checksum's
    // answer, not a refusal.
    EXPECT_EQ(run({"show", file}), 0) << err();
    EXPECT_EQ(run({"checksum", file}), 1) << err();

    // A fix that has nothing to write needs no lock.
    std::string right = write_image("right.bin", at_image());
    // Held in the same way as the first file, so the 0 below comes from there being nothing to
    // write and not from a free lock.
    store::BatteryFile also_held(right, 0);
    EXPECT_EQ(run({"checksum", "--fix", right}), 0) << err();
}

TEST_F(CmosToolTest, ALockFileThatCannotBeMadeIsRefusedInTheToolsOwnWords)
{
    std::string file = write_image("image.bin", at_image());
    // The lock file is named after the image, with a dot before and ".lock" behind. A directory of
    // that name makes it impossible to open as a file, whatever the permissions.
    fs::create_directory(path(".image.bin.lock"));
    EXPECT_EQ(run({"set", file, "fpu=no"}), 2);
    EXPECT_NE(err().find(".image.bin.lock"), std::string::npos) << err();
    EXPECT_EQ(err().find("--read-only"), std::string::npos) << "the launcher's option is not ours";
    EXPECT_EQ(read_image("image.bin"), at_image());
}

TEST_F(CmosToolTest, AMissingDirectoryIsNamedForEveryCommand)
{
    const std::string file = path("nodir/x.bin");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"new", file}, {"set", file, "fpu=no"}, {"show", file}}) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(run(args), 2);
        // The message has to name the directory and not x.bin: for new, a missing x.bin is no
        // fault at all, and what stands in the way is the missing directory.
        EXPECT_NE(err().find("the directory \"" + path("nodir") + "\" does not exist"), std::string::npos)
            << err();
    }
}

TEST_F(CmosToolTest, AFileWithoutWritePermissionIsReadButNotWritten)
{
    std::vector<uint8_t> bytes = at_image(256);
    // Leaves the checksum wrong, so that --fix really has to write and meets the missing
    // permission.
    bytes[0x2F] = 0;
    std::string file = write_image("locked.bin", bytes);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(run({"set", file, "video=cga80"}), 2);
    EXPECT_NE(err().find("no write permission"), std::string::npos) << err();
    EXPECT_EQ(run({"checksum", "--fix", file}), 2);
    EXPECT_EQ(read_image("locked.bin"), bytes);
    EXPECT_EQ(run({"dump", file}), 0) << err();
    // The refusal comes before the lock file is made, so an attempt that could not succeed leaves
    // nothing beside the image.
    EXPECT_FALSE(fs::exists(path(".locked.bin.lock")));
}

TEST_F(CmosToolTest, FilesThatAreNoImageAreRefusedAndLeftAlone)
{
    std::string small = write_image("small.bin", std::vector<uint8_t>(63, 0x11));
    std::string dangling = path("dangling");
    // The link's target does not exist. A tool that opened the link with permission to create
    // would make nowhere.bin, and the check at the end looks for that.
    fs::create_symlink(path("nowhere.bin"), dangling);
    struct Case {
        std::string file;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {small, "has 63 bytes; a CMOS image has 64, 128, 256 or 512"},
        {dir_.string(), "it is a directory"},
        {dangling, "cannot read the image"},
        {path("missing.bin"), "No such file or directory"},
        {"", "a file name is empty"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const char* command : {"show", "set"}) {
            std::vector<std::string> args = {command, c.file};
            // Without an assignment set would be refused for its missing words, and the file would
            // not be looked at.
            if (std::string(command) == "set") args.push_back("fpu=no");
            EXPECT_EQ(run(args), 2);
            EXPECT_NE(err().find(c.message), std::string::npos) << err();
            EXPECT_EQ(err().find("battery file"), std::string::npos) << "an image here: " << err();
        }
    }
    EXPECT_EQ(read_image("small.bin"), std::vector<uint8_t>(63, 0x11));
    EXPECT_FALSE(fs::exists(path("nowhere.bin")));
    EXPECT_FALSE(fs::exists(path("missing.bin")));
}

TEST_F(CmosToolTest, DiffListsEachDifferingByteWithTheByteEditorsDescription)
{
    std::vector<uint8_t> a = at_image(128);
    std::vector<uint8_t> b = a;
    std::string first = write_image("a.bin", a);
    std::string same = write_image("same.bin", b);
    EXPECT_EQ(run({"diff", first, same}), 0);
    EXPECT_EQ(out(), "");

    b[0x10] = 0x44;
    // With 44h at 10h the sum is 0216h, so this byte keeps the second image's checksum right. The
    // three differences are an AT setting, the checksum and a byte above 3Fh, and each gets its
    // own kind of description.
    b[0x2F] = 0x16;
    b[0x50] = 0x00;
    std::string second = write_image("b.bin", b);
    EXPECT_EQ(run({"diff", first, second}), 1);
    EXPECT_EQ(out(),
              "10h  42  44  Diskette types, A: & B:\n"
              "2Fh  14  16  Checksum, low\n"
              "50h  31  00  Beyond the AT's 64 bytes\n");
}

TEST_F(CmosToolTest, DiffOfImagesOfTwoSizesComparesWhatBothHaveAndNamesTheRest)
{
    std::string small = write_image("small.bin", at_image(64));
    std::string large = write_image("large.bin", at_image(512));
    EXPECT_EQ(run({"diff", small, large}), 1);
    // The first 64 bytes are equal, so only the rest is reported: 512 - 64 = 448 bytes, as one
    // range. The addresses have three digits because the larger image needs them.
    EXPECT_EQ(out(), "040h-1FFh  only in B (448 bytes)\n");
}

TEST_F(CmosToolTest, NewMakesTheLaunchersAtInEverySize)
{
    for (size_t size : SIZES) {
        SCOPED_TRACE(size);
        std::string name = "new" + std::to_string(size) + ".bin";
        std::vector<std::string> args = {"new", path(name)};
        // 64 is left to the default, so this round also checks what new makes without --size. The
        // option goes in right after the command's name.
        if (size != 64) args.insert(args.begin() + 1, {"--size", std::to_string(size)});
        ASSERT_EQ(run(args), 0) << err();
        std::vector<uint8_t> bytes = read_image(name);
        ASSERT_EQ(bytes.size(), size);
        std::vector<uint8_t> at = at_image(64);
        // The clock bytes and the century are those of the moment; the rest is the AT's.
        for (int address = 0x0A; address < 0x40; ++address)
            if (address != 0x32) {
                // The century byte at 32h is left out, as it follows the day of the run. It lies
                // outside the summed range, so the checksum bytes at 2Eh and 2Fh can be compared
                // with the AT's on any day.
                EXPECT_EQ(bytes[size_t(address)], at[size_t(address)]) << address;
            }
        EXPECT_EQ(std::count(bytes.begin() + 64, bytes.end(), 0), long(size) - 64);
        EXPECT_EQ(run({"checksum", path(name)}), 0);
    }
    // The other spelling of the option, with "=", and a size unlike the file's: the length checked
    // below would show it if the file had been replaced.
    EXPECT_EQ(run({"new", "--size=128", path("new64.bin")}), 2) << "never over a file";
    EXPECT_NE(err().find("exists already"), std::string::npos) << err();
    EXPECT_EQ(read_image("new64.bin").size(), 64u);
    EXPECT_EQ(run({"new", "--size", "100", path("odd.bin")}), 2);
    EXPECT_NE(err().find("64, 128, 256 or 512"), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(path("odd.bin")));
}

TEST_F(CmosToolTest, UsageErrorsAreOneLineAndExitTwo)
{
    std::string file = write_image("image.bin", at_image());
    struct Case {
        std::vector<std::string> args;
        // The start of the message, right after the program's name. For "--fix=yes" the option is
        // named without its value.
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {{}, "a command is missing"},
        {{"edit", file}, "unknown command \"edit\"; the commands are show, dump, checksum, set, diff, new and help"},
        // An unknown command's options are not looked at.
        {{"edit", "-j", file}, "unknown command \"edit\""},
        {{"show"}, "show takes one or more FILEs"},
        {{"diff", file}, "diff takes two FILEs"},
        {{"set", file}, "set takes a FILE and one or more NAME=VALUE"},
        {{"dump", "--json", file}, "unknown option --json for dump"},
        {{"checksum", "--fix=yes", file}, "unknown option --fix for checksum"},
        {{"new"}, "new takes one FILE"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.args), 2);
        // rfind with position 0 can match only at the start of the text, so this is a test for a
        // prefix and not a search.
        EXPECT_EQ(err().rfind("zeltir-cmos: " + c.message, 0), 0u) << err();
        EXPECT_EQ(std::count(err().begin(), err().end(), '\n'), 1) << "one line";
        EXPECT_EQ(out(), "");
    }
    EXPECT_EQ(read_image("image.bin"), at_image());
}

TEST_F(CmosToolTest, HelpAndVersionLikeTheLaunchers)
{
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(out().substr(0, 44), "Usage: zeltir-cmos COMMAND [options] FILE...");
    // A request for help wins over an unknown command: the answer is the general usage with status
    // 0, where "bogus" alone would be refused with 2.
    EXPECT_EQ(run({"bogus", "-h"}), 0);
    EXPECT_EQ(out(), cmos_tool::cmos_tool_usage());
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out().substr(0, 23), "ZELTIR 1.1\nzeltir-cmos ");
    EXPECT_EQ(err(), "");
}

// The real binary: exit status and streams as a script sees them.
TEST_F(CmosToolTest, TheInstalledCommandAnswersAScript)
{
    std::vector<uint8_t> bytes = at_image();
    // Clears the high checksum byte, so the stored word reads 0014h against the sum 0214h, and the
    // binary has to answer 1.
    bytes[0x2E] = 0;
    std::string file = write_image("image.bin", bytes);
    ShellRun shell = run_shell(std::string(ZELTIR_CMOS_BINARY) + " checksum '" + file + "' 2>&1");
    EXPECT_EQ(shell.status, 1);
    EXPECT_EQ(shell.output, file + ": stored 0014h, computed 0214h, does not match\n");
}

// Two names of one file (hard links): writers through both exclude each other. Each refusal
// is exit 2 and says so; every write that says done is in the file. How often the two overlap
// is the scheduler's business; what holds in every round is that one of them gets through,
// since a refusal means the other holds the lock and finishes.
TEST_F(CmosToolTest, WritersThroughTwoLinksOfOneFileNeverLoseAnUpdate)
{
    // Lock files are named after the image's name, so a.bin and b.bin would have two different
    // ones. What keeps these writers apart must therefore hold for the file itself, whichever name
    // it is reached by.
    const std::string a = write_image("a.bin", at_image(128));
    const std::string b = path("b.bin");
    fs::create_hard_link(a, b);
    auto start = [](const std::vector<std::string>& args, int err_fd) {
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(err_fd, 2);
            std::vector<char*> argv{const_cast<char*>(ZELTIR_CMOS_BINARY)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(ZELTIR_CMOS_BINARY, argv.data());
            // Reached only when the binary could not be started. _exit leaves without running the
            // test program's own exit handlers in the child, and 127 is neither of the two answers
            // accepted below.
            _exit(127);
        }
        return pid;
    };
    int done = 0, refused = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        char first[16], second[16];
        std::snprintf(first, sizeof first, "byte:40=%02X", round & 0xFF);
        // The second value is the complement of the first: round 0 writes 00h at 40h and FFh at
        // 41h. In 200 rounds no value comes twice at one address, so a byte left from an earlier
        // round cannot pass for a new write.
        std::snprintf(second, sizeof second, "byte:41=%02X", ~round & 0xFF);
        // Emptied at the start of each round, so the messages belong to this round's two writers.
        // Both children append to the one file, and neither overwrites the other's line.
        const int err_fd = ::open(path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        // Both are started before either is waited for, so that they can overlap.
        const pid_t one = start({"set", a, first}, err_fd);
        const pid_t other = start({"set", b, second}, err_fd);
        ::close(err_fd);
        int status_one = 0, status_other = 0, done_this_round = 0;
        waitpid(one, &status_one, 0);
        waitpid(other, &status_other, 0);
        // Read after both children have ended, so that no write is still under way.
        const std::vector<uint8_t> bytes = read_image("a.bin");
        ASSERT_EQ(bytes.size(), 128u);
        std::ifstream in(path("err.txt"));
        const std::string errors((std::istreambuf_iterator<char>(in)), {});
        for (const auto& [status, address, value] :
             {std::tuple{status_one, 0x40, round & 0xFF}, std::tuple{status_other, 0x41, ~round & 0xFF}}) {
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 0) {
                ++done;
                ++done_this_round;
                // Both writers change the same image at different addresses. Had one read it
                // before the other wrote and written the whole back later, the other's byte would
                // have its old value here.
                EXPECT_EQ(bytes[size_t(address)], uint8_t(value)) << "an update said done and was lost";
            } else {
                ++refused;
                EXPECT_EQ(WEXITSTATUS(status), 2);
                EXPECT_NE(errors.find("in use by another ZELTIR"), std::string::npos) << errors;
            }
        }
        EXPECT_GE(done_this_round, 1) << "both writers were refused";
        EXPECT_EQ(cmos_tool::stored_checksum(bytes), cmos_tool::computed_checksum(bytes));
    }
    // Still two names for one file: the writes went into the file in place. Replacing a.bin by a
    // renamed copy would have cut the link to b.bin.
    EXPECT_EQ(fs::hard_link_count(a), 2u);
    std::printf("[ info ] %d writes done, %d refused\n", done, refused);
}

// Names are printed so that nothing of them acts on the terminal: control characters and
// bytes that are not UTF-8 in the shell's $'...' quoting, on one line.
TEST_F(CmosToolTest, HostileFileNamesReachTheTerminalQuoted)
{
    const std::string hostile = path("e\x1b]0;PWN\a\x1b[31mred\nx.bin");
    // The same name as above, now as a real file. It holds an escape sequence that sets a window
    // title, one for a colour, a bell and a line break.
    write_image("e\x1b]0;PWN\a\x1b[31mred\nx.bin", at_image());
    const std::string other = write_image("other.bin", at_image());
    const std::string quoted = store::printable_name(hostile);
    // Checks the expected text itself: if the quoting let an escape through, looking for the
    // quoted name would prove nothing.
    ASSERT_EQ(quoted.find('\x1b'), std::string::npos);
    struct Case {
        std::vector<std::string> args;
        bool on_out;  // the name is printed on standard output (else on standard error)
    };
    // Three of the four runs are refused: two name a file that does not exist, and new meets one
    // that does. show reads both files and prints the name as a heading.
    const Case cases[] = {
        {{"show", hostile, other}, true},
        {{"checksum", hostile, path("nofile\x1b[2J")}, false},
        {{"dump", other, path("\x1b[2J")}, false},
        {{"new", hostile}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        run(c.args);
        // Both streams are searched for control characters, with the newline allowed as the end of
        // a line. The cast matters: where char is signed, the bytes from 80h up are negative and
        // would count as below 20h.
        for (const std::string* text : {&out(), &err()})
            for (char ch : *text)
                EXPECT_FALSE((uint8_t(ch) < 0x20 && ch != '\n') || ch == 0x7F)
                    << "a raw control byte: " << *text;
        if (c.on_out) {
            EXPECT_NE(out().find(quoted + ":\n"), std::string::npos) << out();
        }
        // One line for a refusal even though the name contains a line break, which a raw print
        // would turn into two.
        EXPECT_EQ(std::count(err().begin(), err().end(), '\n'), c.on_out ? 0 : 1) << err();
    }
    run({"checksum", hostile, path("nofile\x1b[2J")});
    EXPECT_NE(err().find(store::printable_name(path("nofile\x1b[2J"))), std::string::npos) << err();
}

// new writes the whole image at once: a kill at any moment leaves no file or the whole one.
TEST_F(CmosToolTest, NewOfALargerImageIsWholeWheneverItIsKilled)
{
    const std::string file = path("new.bin");
    // A fixed seed gives the same row of delays in each run of the test, though the moment a kill
    // lands at still depends on the scheduler.
    std::srand(1717);
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child makes and removes the file without end and leaves only by the kill, so it
            // never returns into the test framework it was forked from.
            for (;;) {
                ::unlink(file.c_str());
                cmos_tool::ToolOutput out, err;
                cmos_tool::run_cmos_tool({"new", "--size", "512", file}, out, err);
            }
        }
        ::usleep(useconds_t(200 + std::rand() % 3000));
        ::kill(child, SIGKILL);
        // Waited for before the file is looked at: once the child is reaped it can no longer write
        // or remove anything.
        waitpid(child, nullptr, 0);
        std::error_code ec;
        if (fs::exists(file, ec)) {
            // After a kill the file may be missing, which is accepted, but one that is there must
            // have all 512 bytes; an empty or partly written file fails.
            EXPECT_EQ(fs::file_size(file), 512u) << "round " << round;
        }
    }
}

TEST_F(CmosToolTest, OutputThatCannotBeWrittenIsRefusedWithTheReason)
{
    std::string file = write_image("a.nvr", at_image());
    // The order of the redirections counts: standard error is first sent to where the output is
    // read, and only then does standard output go to /dev/full, where writes fail for lack of
    // space. The other way round the message would go there too.
    ShellRun shell = run_shell(std::string(ZELTIR_CMOS_BINARY) + " show '" + file + "' 2>&1 >/dev/full");
    EXPECT_EQ(shell.status, 2);
    EXPECT_EQ(shell.output, "zeltir-cmos: cannot write to standard output: No space left on device\n");
}

}  // namespace
