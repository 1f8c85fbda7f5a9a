// zeltir-cmos on the bytes that Bochs, QEMU and SeaBIOS keep past the AT's: show's lines and
// keys, the dump's legend, the diff's names, and set's boot, cpus, memory and
// skip-floppy-check, on the bytes those machines were measured to write.
#include <map>

#include "cmos_tool_fixture.h"
#include "cmos_tool_json.h"

namespace {

// QEMU 7.2 with SeaBIOS, -m 4G -smp 4 -boot order=ad, as a guest reads it through 70h/71h.
std::vector<uint8_t> qemu_4g_image()
{
    std::vector<uint8_t> bytes = at_image(128);
    std::fill(bytes.begin() + 64, bytes.end(), 0);
    bytes[0x17] = bytes[0x30] = 0xFF;
    bytes[0x18] = bytes[0x31] = 0xFF;
    bytes[0x34] = 0x00;
    bytes[0x35] = 0xBF;
    bytes[0x37] = 0x20;
    bytes[0x38] = 0x00;
    bytes[0x3D] = 0x31;
    bytes[0x5B] = 0x00;
    bytes[0x5C] = 0x40;
    bytes[0x5D] = 0x00;
    bytes[0x5F] = 0x03;
    bytes[0x2E] = bytes[0x2F] = 0x00;  // QEMU keeps no checksum
    return bytes;
}

std::string tail_lines(const std::string& text, size_t count)
{
    size_t at = text.size();
    for (size_t found = 0; at > 0 && found <= count; --at)
        if (text[at - 1] == '\n' && ++found > count) break;
    return text.substr(at);
}

TEST_F(CmosToolTest, ShowDecodesTheEmulatorsBytesOfALargerImageOnly)
{
    std::string file = write_image("qemu.bin", qemu_4g_image());
    ASSERT_EQ(run({"show", file}), 0) << err();
    EXPECT_EQ(tail_lines(out(), 8),
              "Bochs and QEMU/SeaBIOS bytes:\n"
              "Memory                 - 4096M (640K base, 15M extended, 3056M above 16M, 1G above 4G)\n"
              "Boot order             - floppy, CD-ROM\n"
              "CPUs                   - 4\n"
              "Century (37h)          - 20\n"
              "Floppy signature check - made\n"
              "Disk translation       - 39h 00h, 3Ah 00h\n"
              "CMOS checksum - stored 0000h, computed 0406h, does not match\n");

    ASSERT_EQ(run({"show", "--json", file}), 0) << err();
    JsonValue emulator = JsonReader(out()).document()["emulator"];
    EXPECT_EQ(emulator["memory"]["kilobytes"].number, 4 * 1024 * 1024);
    EXPECT_EQ(emulator["memory"]["above_16m_units"].number, 0xBF00);
    EXPECT_EQ(emulator["memory"]["above_4g_kilobytes"].number, 1024 * 1024);
    ASSERT_EQ(emulator["boot_order"]["codes"].array.size(), 2u);
    EXPECT_EQ(emulator["boot_order"]["codes"].array[1].number, 3);
    EXPECT_EQ(emulator["boot_order"]["text"].string, "floppy, CD-ROM");
    EXPECT_EQ(emulator["cpus"].number, 4);
    EXPECT_EQ(emulator["century"].number, 20);
    EXPECT_FALSE(emulator["skip_floppy_check"].boolean);

    // The AT's 64 bytes are the AT's alone.
    std::string small = write_image("at.bin", at_image(64));
    ASSERT_EQ(run({"show", small}), 0) << err();
    EXPECT_EQ(out().find("Bochs"), std::string::npos) << out();
    ASSERT_EQ(run({"show", "--json", small}), 0) << err();
    EXPECT_EQ(JsonReader(out()).document().object.count("emulator"), 0u);
}

TEST_F(CmosToolTest, MemoryBelow16MIsTheExtendedWordAndTheBootOrderMayBeEmpty)
{
    std::vector<uint8_t> bytes = at_image(128);
    std::fill(bytes.begin() + 64, bytes.end(), 0);
    bytes[0x3D] = 0x00;
    bytes[0x38] = 0x01;
    std::string file = write_image("at128.bin", bytes);
    ASSERT_EQ(run({"show", file}), 0) << err();
    EXPECT_NE(out().find("Memory                 - 4M (640K base, 3M extended)\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Boot order             - none\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Floppy signature check - skipped\n"), std::string::npos) << out();
    EXPECT_NE(out().find("CPUs                   - 1\n"), std::string::npos) << out();
}

TEST_F(CmosToolTest, DumpAndDiffNameTheEmulatorsBytes)
{
    std::vector<uint8_t> a = qemu_4g_image();
    std::string first = write_image("a.bin", a);
    ASSERT_EQ(run({"dump", first}), 0) << err();
    EXPECT_NE(out().find("Bochs and QEMU/SeaBIOS bytes:\n"
                         "2Dh      00       Bochs: bit 5 boots A: before C:\n"
                         "34h-35h  BF00h    Bochs, QEMU/SeaBIOS: memory above 16M in 64K\n"),
              std::string::npos)
        << out();
    EXPECT_NE(out().find("5Bh-5Dh  004000h  Bochs, QEMU/SeaBIOS: memory above 4G in 64K\n"
                         "5Fh      03       QEMU/SeaBIOS: processors less one\n"),
              std::string::npos)
        << out();

    std::vector<uint8_t> b = a;
    b[0x3D] = 0x32;
    b[0x5F] = 0x01;
    b[0x60] = 0x01;
    std::string second = write_image("b.bin", b);
    EXPECT_EQ(run({"diff", first, second}), 1);
    EXPECT_EQ(out(),
              "3Dh  31  32  Reserved (Bochs, QEMU/SeaBIOS: first and second boot device)\n"
              "5Fh  03  01  Beyond the AT's 64 bytes (QEMU/SeaBIOS: processors less one)\n"
              "60h  00  01  Beyond the AT's 64 bytes\n");
}

TEST_F(CmosToolTest, SetWritesTheEmulatorsBytesAndOnlyThose)
{
    struct Case {
        const char* what;
        std::vector<std::string> assignments;
        std::map<int, uint8_t> changed;  // besides the checksum
    };
    // clang-format off
    const Case cases[] = {
        {"two boot devices, A: first", {"boot=floppy,disk"}, {{0x3D, 0x21}, {0x2D, 0x20}}},
        {"three, the third in 38h's high nibble", {"boot=cdrom,disk,floppy"}, {{0x3D, 0x23}, {0x38, 0x10}}},
        {"network", {"boot=network"}, {{0x3D, 0x04}}},
        {"the floppy check keeps the third device", {"boot=disk,cdrom,floppy", "skip-floppy-check=yes"},
         {{0x3D, 0x32}, {0x38, 0x11}}},
        {"cpus", {"cpus=4"}, {{0x5F, 0x03}}},
        {"64M as Bochs writes it", {"memory=64M"},
         {{0x17, 0x00}, {0x18, 0xFC}, {0x30, 0x00}, {0x31, 0xFC}, {0x35, 0x03}}},
        {"4G: 3G below, capped at BF00h", {"memory=4G"},
         {{0x17, 0x00}, {0x18, 0xFC}, {0x30, 0x00}, {0x31, 0xFC}, {0x35, 0xBF}, {0x5C, 0x40}}},
        {"a bare number is M", {"memory=16"}, {{0x18, 0x3C}, {0x31, 0x3C}}},
        {"K", {"memory=2048K"}, {{0x18, 0x04}, {0x31, 0x04}}},
    };
    // clang-format on
    std::vector<uint8_t> before = at_image(128);
    std::fill(before.begin() + 64, before.end(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = write_image("image.bin", before);
        std::vector<std::string> args = {"set", file};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        ASSERT_EQ(run(args), 0) << err();
        std::vector<uint8_t> after = read_image("image.bin");
        ASSERT_EQ(after.size(), before.size());
        for (size_t address = 0; address < after.size(); ++address) {
            if (address == 0x2E || address == 0x2F) continue;
            auto it = c.changed.find(int(address));
            EXPECT_EQ(after[address], it == c.changed.end() ? before[address] : it->second) << std::hex << address;
        }
        EXPECT_EQ(run({"checksum", file}), 0);
    }
}

TEST_F(CmosToolTest, SetRefusesWhatA64ByteImageCannotHold)
{
    std::vector<uint8_t> bytes = at_image(64);
    std::string file = write_image("at.bin", bytes);
    EXPECT_EQ(run({"set", file, "cpus=2"}), 2);
    EXPECT_NE(err().find("cpus= writes byte 5Fh, which an image of 64 bytes does not have"), std::string::npos)
        << err();
    EXPECT_EQ(run({"set", file, "memory=4G"}), 2);
    EXPECT_NE(err().find("needs bytes 5Bh-5Dh for the memory above 4G"), std::string::npos) << err();
    EXPECT_EQ(read_image("at.bin"), bytes);
    // 3G fits below 4G, in 34h-35h.
    EXPECT_EQ(run({"set", file, "memory=3G", "boot=disk"}), 0) << err();
    std::vector<uint8_t> after = read_image("at.bin");
    EXPECT_EQ(after[0x34] | after[0x35] << 8, 0xBF00);
    EXPECT_EQ(after[0x3D], 0x02);
}

}  // namespace

namespace {

std::vector<uint8_t> fixture(const std::string& name)
{
    std::ifstream in(std::string(ZELTIR_TESTS_DIR) + "/cmos_tool/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The images the emulators themselves made, started with known memory, processors and boot
// order (tests/cmos_tool/fixtures/README).
TEST_F(CmosToolTest, ShowJsonOfTheEmulatorsOwnImagesGivesWhatTheyWereStartedWith)
{
    struct Case {
        const char* file;
        double kilobytes;
        std::vector<int> boot;
        int cpus;
        const char* memory_text;
    };
    // clang-format off
    const Case cases[] = {
        {"qemu-4g-smp4-boot-ad.bin", 4 * 1024 * 1024, {1, 3}, 4,
         "4096M (640K base, 15M extended, 3056M above 16M, 1G above 4G)"},
        {"qemu-64m-smp2-boot-cda-disks.bin", 64 * 1024, {2, 3, 1}, 2, "64M (640K base, 15M extended, 48M above 16M)"},
        {"bochs-256m-bochsbios.bin", 256 * 1024, {1, 2}, 1, "256M (640K base, 15M extended, 240M above 16M)"},
        {"bochs-64m-disks-seabios.bin", 64 * 1024, {2, 1}, 1, "64M (640K base, 15M extended, 48M above 16M)"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes = fixture(c.file);
        ASSERT_EQ(bytes.size(), 128u);
        std::string file = write_image(c.file, bytes);
        ASSERT_EQ(run({"show", "--json", file}), 0) << err();
        JsonValue emulator = JsonReader(out()).document()["emulator"];
        EXPECT_EQ(emulator["memory"]["kilobytes"].number, c.kilobytes);
        EXPECT_EQ(emulator["memory"]["text"].string, c.memory_text);
        std::vector<int> boot;
        for (const JsonValue& code : emulator["boot_order"]["codes"].array) boot.push_back(int(code.number));
        EXPECT_EQ(boot, c.boot);
        EXPECT_EQ(emulator["cpus"].number, c.cpus);
        EXPECT_EQ(emulator["century"].number, 20);
    }
}

// new --for gives the bytes the emulator's BIOS leaves, as measured: the same as its own image
// of the same machine but for the clock (and QEMU's processor count, which new does not set).
TEST_F(CmosToolTest, NewForMakesTheEmulatorsOwnImage)
{
    struct Case {
        const char* fixture;
        std::vector<std::string> options;
    };
    // clang-format off
    const Case cases[] = {
        {"qemu-4g-smp4-boot-ad.bin", {"--for", "qemu", "--memory", "4G", "--boot", "floppy,cdrom"}},
        {"qemu-64m-smp2-boot-cda-disks.bin", {"--for=qemu", "--memory=64M", "--disk-c=20/16/63",
                                              "--disk-d=2000/16/63", "--boot=disk,cdrom,floppy"}},
        {"bochs-256m-bochsbios.bin", {"--for", "bochs", "--memory", "256M"}},
        {"bochs-64m-disks-seabios.bin", {"--for", "bochs", "--memory", "64", "--disk-c", "20/16/63",
                                         "--disk-d", "2000/16/63", "--boot", "disk,floppy"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<uint8_t> measured = fixture(c.fixture);
        ASSERT_EQ(measured.size(), 128u);
        std::string name = std::string("new-") + c.fixture;
        std::vector<std::string> args = {"new"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path(name));
        ASSERT_EQ(run(args), 0) << err();
        std::vector<uint8_t> made = read_image(name);
        ASSERT_EQ(made.size(), 128u);
        for (size_t address = 0x0A; address < 128; ++address) {
            if (address == 0x5F) continue;
            EXPECT_EQ(made[address], measured[address]) << std::hex << address;
        }
    }
}

TEST_F(CmosToolTest, NewForRefusesWhatNoEmulatorTakes)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {{"new", "--for", "86box"}, "--for 86box is refused; it takes bochs or qemu"},
        {{"new", "--memory", "64M"}, "--memory shapes the image of an emulator: it needs --for bochs or --for qemu"},
        {{"new", "--for", "bochs", "--disk-c", "1024/17/63"}, "--disk-c 1024/17/63 is refused; it takes CYLINDERS/HEADS/SECTORS"},
        {{"new", "--for", "bochs", "--disk-d", "1024/16"}, "--disk-d 1024/16 is refused"},
        {{"new", "--for", "qemu", "--boot", "disk,usb"}, "--boot disk,usb is refused"},
        {{"new", "--for", "qemu", "--memory", "0M"}, "--memory 0M is refused"},
        {{"new", "--for", "qemu", "--memory", "8G", "--size", "64"}, "needs bytes 5Bh-5Dh"},
        {{"new", "--for"}, "--for needs a value"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (args.back() != "--for") args.push_back(path("refused.bin"));
        SCOPED_TRACE(args[1]);
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(err().find(c.message), std::string::npos) << err();
        EXPECT_FALSE(std::filesystem::exists(path("refused.bin")));
    }
    // QEMU keeps no checksum; Bochs does.
    ASSERT_EQ(run({"new", "--for", "qemu", path("qemu.bin")}), 0) << err();
    EXPECT_EQ(read_image("qemu.bin")[0x2E] | read_image("qemu.bin")[0x2F], 0);
    ASSERT_EQ(run({"new", "--for", "bochs", "--size", "256", path("bochs.bin")}), 0) << err();
    EXPECT_EQ(read_image("bochs.bin").size(), 256u);
    EXPECT_EQ(run({"checksum", path("bochs.bin")}), 0);
}

}  // namespace
