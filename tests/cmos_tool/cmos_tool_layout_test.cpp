// zeltir-cmos --layout: layout files in nvramtool's format read, each checksum's state told
// (a vendor's second one too), what lies past the image said so, and nothing ever written.
#include "cmos_tool_fixture.h"
#include "cmos_tool_json.h"

namespace {

// Two checksums: the AT's, and a second over 40h-4Fh stored at 50h-51h.
constexpr const char* TWO_CHECKSUMS =
    "# a vendor's second checksum\n"
    "entries\n"
    "0 112 r 0 clock\n"
    "132 4 e 1 diskette_a   # the high nibble\n"
    "168 16 h 0 base_memory\n"
    "1024 8 h 0 past_128_bytes\n"
    "enumerations\n"
    "1 0 None\n"
    "1 4 1.44M 3.5 inch\n"
    "checksums\n"
    "checksum 128 367 368\n"
    "checksum 512 639 640\n";

// A bit number is a byte's address times 8 plus the bit within it: 132 is bit 4 of 10h, 168 is bit
// 0 of 15h, and 1024 is 80h, the first byte past a 128-byte image. A checksum's last bit is
// inclusive, so 128 to 367 covers 10h-2Dh, and 368 puts the stored sum at 2Eh.
TEST_F(CmosToolTest, ShowWithALayoutTellsEachEntryAndEveryChecksum)
{
    std::string layout = write_text("two.layout", TWO_CHECKSUMS);
    std::vector<uint8_t> bytes = at_image(128);
    unsigned sum = 0;
    for (int i = 0x40; i <= 0x4F; ++i) sum += bytes[size_t(i)];
    // High byte first, as at 2Eh-2Fh. Sixteen bytes add up to at most 0FF0h, so two bytes hold the
    // sum; the low byte below wraps without a carry and still differs.
    bytes[0x50] = uint8_t(sum >> 8);
    bytes[0x51] = uint8_t(sum + 1);  // off by one
    std::string file = write_image("vendor.bin", bytes);
    ASSERT_EQ(run({"show", "--layout", layout, file}), 0) << err();
    char second[96];
    std::snprintf(second, sizeof second, "checksum of 40h-4Fh at 50h-51h - stored %.4Xh, computed %.4Xh, does not match\n",
                  (bytes[0x50] << 8 | bytes[0x51]), sum & 0xFFFF);
    // The whole output is compared, so the clock entry of type r must give no line. A mismatch is
    // told but show still ends with 0. base_memory is read low byte first: 80h at 15h and 02h at
    // 16h give 0x280.
    EXPECT_EQ(out(), std::string("diskette_a = 1.44M 3.5 inch\n"
                                 "base_memory = 0x280\n"
                                 "past_128_bytes = (not in this image of 128 bytes)\n"
                                 "checksum of 10h-2Dh at 2Eh-2Fh - stored 0214h, computed 0214h, OK\n") +
                         second);
    EXPECT_EQ(read_image("vendor.bin"), bytes) << "never written nor resized";

    std::string small = write_image("at.bin", at_image(64));
    ASSERT_EQ(run({"show", "--json", "--layout", layout, small}), 0) << err();
    JsonValue image = JsonReader(out()).document();
    // The r entry is left out here too, so index 0 is diskette_a and index 2 the entry at 80h.
    // ASSERT, because the lines below index the array.
    ASSERT_EQ(image["entries"].array.size(), 3u);
    EXPECT_EQ(image["entries"].array[0]["value"].number, 4);
    EXPECT_EQ(image["entries"].array[0]["text"].string, "1.44M 3.5 inch");
    EXPECT_EQ(image["entries"].array[2]["value"].kind, JsonValue::Kind::null);
    ASSERT_EQ(image["checksums"].array.size(), 2u);
    EXPECT_TRUE(image["checksums"].array[0]["ok"].boolean);
    // The second checksum needs 40h-4Fh and this image ends at 3Fh, so the verdict is null rather
    // than false.
    EXPECT_EQ(image["checksums"].array[1]["ok"].kind, JsonValue::Kind::null) << "past a 64-byte image";
    EXPECT_EQ(read_image("at.bin").size(), 64u);
}

TEST_F(CmosToolTest, DumpAndDiffWithALayoutNameItsEntries)
{
    std::string layout = write_text("two.layout", TWO_CHECKSUMS);
    std::string a = write_image("a.bin", at_image(128));
    ASSERT_EQ(run({"dump", "--layout", layout, a}), 0) << err();
    EXPECT_NE(out().find("10h      bits 132-135  diskette_a = 1.44M 3.5 inch\n"
                         "15h-16h  bits 168-183  base_memory = 0x280\n"),
              std::string::npos)
        << out();
    std::vector<uint8_t> changed = at_image(128);
    // 10h goes from 42h to 02h: drive A's high nibble falls from 4 to 0, which the layout calls
    // None, and the low nibble stays. The checksum is left as it was, and diff compares the images
    // all the same.
    changed[0x10] = 0x02;
    std::string b = write_image("b.bin", changed);
    EXPECT_EQ(run({"diff", "--layout", layout, a, b}), 1);
    EXPECT_NE(out().find("diskette_a: 1.44M 3.5 inch -> None\n"), std::string::npos) << out();
}

TEST_F(CmosToolTest, ALayoutThatIsNotOneIsRefusedWithItsLine)
{
    // An entry may name an enumeration whose values come further down, as in TWO_CHECKSUMS, so a
    // missing one cannot be told when the entry is read. On alignment: "4 8" covers bits 4-11
    // across two bytes, "0 12" ends on bit 11, and 360 is the first bit of byte 2Dh where a last
    // bit has to be 367.
    struct Case {
        const char* text;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"0 8 h 0 a\n", ":1: a line before the first section"},
        {"entries\n0 8 h a\n", ":2: an entry is START-BIT LENGTH TYPE ENUMERATION-ID NAME"},
        {"entries\n0 8 x 0 a\n", ":2: the type x is none of e, h, s and r"},
        {"entries\n4 8 h 0 a\n", ":2: the entry a spans bytes and does not start on one"},
        {"entries\n0 12 s 0 a\n", ":2: the text a does not start and end on a byte"},
        {"entries\n0 72 h 0 a\n", "the number a has more than 64 bits"},
        {"entries\n0 4 e 7 a\n", "the entry a names the enumeration 7, which has no values"},
        {"enumerations\n1 x None\n", ":2: an enumeration is ID VALUE TEXT"},
        {"checksums\nchecksum 128 360 368\n", ":2: a checksum's bits start and end on bytes"},
        {"checksums\nsum 128 367 368\n", ":2: a checksum is: checksum FIRST-BIT LAST-BIT LOCATION-BIT"},
    };
    // clang-format on
    std::string file = write_image("at.bin", at_image(128));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string layout = write_text("bad.layout", c.text);
        EXPECT_EQ(run({"show", "--layout", layout, file}), 2);
        EXPECT_NE(err().find(c.message), std::string::npos) << err();
        EXPECT_EQ(out(), "");
    }
    EXPECT_EQ(run({"show", "--layout", path("missing.layout"), file}), 2);
    EXPECT_NE(err().find("cannot read the layout"), std::string::npos) << err();
    EXPECT_EQ(run({"set", "--layout", path("bad.layout"), file, "fpu=no"}), 2) << "layouts are read only";
}

// The layouts we ship read the emulators' own images.
TEST_F(CmosToolTest, TheShippedLayoutsReadTheEmulatorsImages)
{
    const std::string layouts = std::string(ZELTIR_TESTS_DIR) + "/../layouts/";
    const std::string fixtures = std::string(ZELTIR_TESTS_DIR) + "/cmos_tool/fixtures/";
    ASSERT_EQ(run({"show", "--layout", layouts + "qemu-seabios.layout", fixtures + "qemu-4g-smp4-boot-ad.bin"}), 0)
        << err();
    // 0xbf00 units of 64K are BF000000h bytes, which with the first 16M make 3 GB; the 0x4000
    // units above 4G, checked below, add 1 GB. That is the 4 GB of the fixture's name.
    EXPECT_NE(out().find("memory_above_16m_64k = 0xbf00\n"), std::string::npos) << out();
    EXPECT_NE(out().find("boot_first = Floppy\nboot_second = CD-ROM\n"), std::string::npos) << out();
    EXPECT_NE(out().find("memory_above_4g_64k = 0x4000\ncpus_less_one = 0x3\n"), std::string::npos) << out();
    EXPECT_EQ(out().find("checksum of"), std::string::npos) << "QEMU keeps none";
    ASSERT_EQ(run({"show", "--layout", layouts + "bochs.layout", fixtures + "bochs-64m-disks-seabios.bin"}), 0)
        << err();
    EXPECT_NE(out().find("disk_d_cylinders = 0x7d0\n"), std::string::npos) << out();
    EXPECT_NE(out().find("checksum of 10h-2Dh at 2Eh-2Fh - stored 0ADAh, computed 0ADAh, OK\n"), std::string::npos)
        << out();
}

}  // namespace
