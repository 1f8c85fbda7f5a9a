#include "bios_test_fixture.h"
#include "pc/devices/printer.h"

#include <fstream>
#include <iterator>

namespace bios_test {
namespace {

TEST_F(BiosTest, PrinterOnTheFirstPortOnly) {
    config_.printer.kind = pc::PrinterConfig::Kind::file;
    config_.printer.file = root_ / "printer.txt";
    boot();
    EXPECT_EQ(call(0x11, 0).ax >> 14, 1);
    EXPECT_EQ(call(0x17, 0x0200, 0, 0, 0).ah(), 0x90);
    EXPECT_EQ(call(0x17, 0x0200, 0, 0, 1).ah(), 0x02);  // no adapter: nothing answers
    EXPECT_EQ(call(0x17, 0x0200, 0, 0, 2).ah(), 0x02);
    EXPECT_EQ(call(0x17, 0x0100, 0, 0, 0).ah(), 0x90);
    EXPECT_EQ(call(0x17, 0x0041, 0, 0, 0).ah(), 0x90);
    EXPECT_EQ(call(0x17, 0x0042, 0, 0, 1).ah(), 0x00);
    m().printer().flush();
    std::ifstream in(config_.printer.file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "A");
}

TEST_F(BiosTest, NoPrinterNoParallelPort) {
    boot();
    EXPECT_EQ(call(0x11, 0).ax >> 14, 0);
    for (uint16_t port = 0; port < 3; ++port) EXPECT_EQ(call(0x17, 0x0200, 0, 0, port).ah(), 0x02);
    EXPECT_EQ(call(0x17, 0x0041, 0, 0, 0).ah(), 0x00);
}

TEST_F(BiosTest, FailedPrinterIsNotReady) {
    config_.printer.kind = pc::PrinterConfig::Kind::file;
    config_.printer.file = root_ / "missing" / "printer.txt";  // no such directory
    boot();
    pc::Registers r = call(0x17, 0x0041, 0, 0, 0);
    EXPECT_NE(r.ah(), 0x90);
    EXPECT_TRUE(r.ah() & 0x01);  // timed out
    EXPECT_NE(call(0x17, 0x0200, 0, 0, 0).ah(), 0x90);
}

}  // namespace
}  // namespace bios_test
