#include "pc/devices/keyboard_controller.h"

#include <gtest/gtest.h>

#include "pc/port_bus.h"

namespace pc {
namespace {

struct KeyboardControllerTest : ::testing::Test {
    KeyboardController kbc;
    PortBus ports;
    void SetUp() override { kbc.attach(ports); }
    std::vector<uint8_t> answers() {
        std::vector<uint8_t> out;
        while (ports.in8(0x64) & KeyboardController::STATUS_OUTPUT_FULL) out.push_back(ports.in8(0x60));
        return out;
    }
};

TEST_F(KeyboardControllerTest, SetTypematicExchange) {
    EXPECT_EQ(ports.in8(0x64) & 0x03, 0);
    ports.out8(0x60, 0xF3);
    EXPECT_EQ(ports.in8(0x64) & 0x03, 0x01);
    EXPECT_EQ(ports.in8(0x60), 0xFA);
    EXPECT_EQ(ports.in8(0x64) & 0x01, 0);
    EXPECT_EQ(ports.in8(0x60), 0xFA);  // nothing new: the last byte again
    ports.out8(0x60, 0x00);
    EXPECT_EQ(answers(), std::vector<uint8_t>{0xFA});
    EXPECT_EQ(kbc.typematic(), 0x00);
    EXPECT_EQ(kbc.sent(), (std::vector<uint8_t>{0xF3, 0x00}));
    // The value is taken only right after F3h: F3h as a value is not a command.
    ports.out8(0x60, 0xF3);
    ports.out8(0x60, 0xF3);
    EXPECT_EQ(answers(), (std::vector<uint8_t>{0xFA, 0xFA}));
    EXPECT_EQ(kbc.typematic(), 0x73);
}

TEST_F(KeyboardControllerTest, CommandsAndTheirAnswers) {
    struct Case {
        std::vector<uint8_t> sent;
        std::vector<uint8_t> answers;
    };
    // clang-format off
    const Case cases[] = {
        {{0xEE}, {0xEE}},
        {{0xF4}, {0xFA}},
        {{0xFF}, {0xFA, 0xAA}},
        {{0xED, 0x07}, {0xFA, 0xFA}},
        {{0x12}, {0xFE}},
        {{0xF3, 0x20, 0xEE}, {0xFA, 0xFA, 0xEE}},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (uint8_t byte : c.sent) ports.out8(0x60, byte);
        EXPECT_EQ(answers(), c.answers) << "first byte " << int(c.sent[0]);
    }
    EXPECT_EQ(kbc.leds(), 0x07);
    EXPECT_EQ(kbc.typematic(), 0x20);
    ports.out8(0x60, 0xFF);  // reset restores the default rate
    answers();
    EXPECT_EQ(kbc.typematic(), KeyboardController::DEFAULT_TYPEMATIC);
}

}  // namespace
}  // namespace pc
