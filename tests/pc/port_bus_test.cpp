#include "pc/port_bus.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

TEST(PortBusTest, UnmappedPortsFloatHigh) {
    PortBus ports;
    EXPECT_EQ(ports.in8(0x300), 0xFF);
    EXPECT_EQ(ports.in16(0x300), 0xFFFF);
    ports.out16(0x300, 0x1234);  // goes nowhere
    ports.map(0x301, nullptr, [](uint8_t) {});
    EXPECT_EQ(ports.in8(0x301), 0xFF);  // write-only
}

TEST(PortBusTest, WordAccessIsTwoByteAccessesLowPortFirstUnlessAWordHandlerAnswers) {
    PortBus ports;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    uint8_t next = 0x10;
    for (uint16_t p : {0x3CE, 0x3CF})
        ports.map(
            p, [&next] { return next++; },
            [&writes, p](uint8_t v) {
                writes.push_back({p, v});
            });
    ports.out16(0x3CE, 0x1803);
    EXPECT_EQ(writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x3CE, 0x03}, {0x3CF, 0x18}}));
    EXPECT_EQ(ports.in16(0x3CE), 0x1110);  // low port read first

    uint16_t word = 0;
    ports.map_word(
        0x3CE, [] { return uint16_t(0xCAFE); }, [&word](uint16_t v) { word = v; });
    ports.out16(0x3CE, 0x0003);
    EXPECT_EQ(word, 0x0003);
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_EQ(ports.in16(0x3CE), 0xCAFE);
    EXPECT_EQ(ports.in8(0x3CE), 0x12);  // byte access still goes to the byte handler
}

}  // namespace
}  // namespace pc
