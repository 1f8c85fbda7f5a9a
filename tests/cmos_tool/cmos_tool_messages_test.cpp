// Every message of zeltir-cmos that names something from outside (an argument, a setting's
// value, a file's name, the device's path), each reached with a control byte in that input:
// nothing of it may reach the terminal raw, on standard output or standard error.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "cmos_tool_fixture.h"
#include "store/printable_name.h"
#include "support/nvram_stand_in.h"
#include "support/terminal_safe_text.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> with_bad_checksum(size_t size = 64)
{
    std::vector<uint8_t> bytes = at_image(size);
    bytes[0x2F] ^= 0xFF;
    return bytes;
}

// The checksum of a driver whose sum is one more than ours (checksum_skew 1).
std::vector<uint8_t> with_checksum_plus_one()
{
    std::vector<uint8_t> bytes = at_image(128);
    const unsigned stored = (unsigned(bytes[0x2E]) << 8 | bytes[0x2F]) + 1;
    bytes[0x2E] = uint8_t(stored >> 8);
    bytes[0x2F] = uint8_t(stored);
    return bytes;
}

struct Case {
    std::vector<std::string> args;
    std::string message;  // a part of the message, to know that the case reached it
};

class CmosToolMessagesTest : public CmosToolTest {
protected:
    void expect_safe(const Case& c)
    {
        std::string shown;
        // Appended: GCC 12 at -O3 warns (-Wrestrict) on " " + std::string.
        for (const std::string& arg : c.args) shown.append(" ").append(store::printable_name(arg));
        SCOPED_TRACE(shown);
        run(c.args);
        EXPECT_NE((out() + err()).find(c.message), std::string::npos) << out() << err();
        EXPECT_TRUE(safe_on_a_terminal(out()));
        EXPECT_TRUE(safe_on_a_terminal(err()));
    }
};

TEST_F(CmosToolMessagesTest, NoMessageLetsAControlByteOfItsInputReachTheTerminal)
{
    const std::string good = write_image("good.bin", at_image());
    const std::string bad_sum = write_image("bad\x1bsum.bin", with_bad_checksum());
    const std::string fix_me = write_image("fix\x9bme.bin", with_bad_checksum());
    const std::string small = write_image("small\r.bin", std::vector<uint8_t>(63, 0));
    const std::string dump = write_image("dump\x7f.bin", std::vector<uint8_t>(114, 0));
    const std::string exists = write_image("exists\x1b[2J.bin", at_image());
    const std::string read_only = write_image("ro\x1b.bin", at_image());
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string no_lock = write_image("lock\x1b.bin", at_image());
    fs::create_directory(path(".lock\x1b.bin.lock"));
    const std::string held = write_image("held\a.bin", at_image());
    store::BatteryFile holder(held, 0);

    // clang-format off
    const Case cases[] = {
        {{"sh\x1bow", "-j", good}, "unknown command"},
        {{"help", "sh\aow"}, "unknown command"},
        {{"show", "-\x1bj", good}, "unknown option"},
        {{"new", "--size", "6\x1b" "4", path("new.bin")}, "an image has 64, 128, 256 or 512"},
        {{"set", good, "disk-c=\x1b[2J"}, "disk-c takes a type"},
        {{"set", good, "byte:10=\x1b"}, "a byte takes a value"},
        {{"set", good, "byte:\x1b=10"}, "names no byte"},
        {{"set", good, "fp\x1bu=no"}, "unknown setting"},
        {{"set", good, "\x1b[2J"}, "is not NAME=VALUE"},
        {{"show", path("missing\x1b.bin")}, "No such file or directory"},
        {{"diff", good, path("gone\x9b.bin")}, "No such file or directory"},
        {{"new", path("dir\x1b/x.bin")}, "does not exist"},
        {{"new", exists}, "exists already"},
        {{"show", small}, "has 63 bytes"},
        {{"show", good, bad_sum}, "sum.bin':\n"},
        {{"show", "--json", bad_sum}, "\"file\""},
        {{"checksum", bad_sum}, "does not match"},
        {{"checksum", "--fix", fix_me}, "fixed"},
        {{"set", held, "fpu=no"}, "in use by another ZELTIR"},
        {{"set", read_only, "fpu=no"}, "no write permission"},
        {{"set", no_lock, "fpu=no"}, ".lock"},
        {{"set", dump, "byte:02=00"}, "is a dump of /dev/nvram"},
        {{"show", "/dev/nvram\x1b[2J"}, "there is no such device"},
    };
    // clang-format on
    for (const Case& c : cases) expect_safe(c);
}

// The machine's own CMOS, on the stand-in of its driver at a path with a control byte in it.
TEST_F(CmosToolMessagesTest, NoMessageOfTheDeviceLetsAControlByteOfItsPathReachTheTerminal)
{
    const std::string name = path("nv\x1b]0;x\aram");
    struct DeviceCase {
        std::vector<uint8_t> bytes;
        int open_error = 0;
        int set_checksum_error = 0;
        int checksum_skew = 0;
        Case c;
    };
    // clang-format off
    const DeviceCase cases[] = {
        {with_bad_checksum(128), 0, 0, 0, {{"show", name}, "the CMOS checksum is wrong"}},
        {with_bad_checksum(128), 0, 0, 0, {{"checksum", name}, "reads nothing until it is set"}},
        {with_bad_checksum(128), 0, 0, 0, {{"checksum", "--fix", name}, "fixed: the nvram driver stored"}},
        {with_bad_checksum(128), 0, EPERM, 0, {{"checksum", "--fix", name}, "sets it for root only"}},
        {at_image(128), EACCES, 0, 0, {{"show", name}, "permission denied"}},
        {at_image(128), 0, 0, 0, {{"set", name, "byte:02=00"}, "not the clock's"}},
        {at_image(128), 0, 0, 0, {{"set", name, "byte:2E=00"}, "sets the checksum bytes 2Eh-2Fh itself"}},
        {with_checksum_plus_one(), 0, 0, 1, {{"set", name, "fpu=no"}, "where ours is"}},
    };
    // clang-format on
    for (const DeviceCase& d : cases) {
        NvramStandIn device(name, d.bytes);
        device.open_error = d.open_error;
        device.set_checksum_error = d.set_checksum_error;
        device.checksum_skew = d.checksum_skew;
        expect_safe(d.c);
    }
}

}  // namespace
