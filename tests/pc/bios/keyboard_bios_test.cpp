#include <deque>

#include "bios_test_fixture.h"
#include "support/scripted_frontend.h"

namespace bios_test {
namespace {

struct KeyboardBiosTest : BiosTest {
    KeyboardBiosTest() { boot(); }
    pc::Registers check(uint8_t function = 0x01) { return call(0x16, uint16_t(function << 8)); }
    uint16_t read(uint8_t function = 0x00) { return call(0x16, uint16_t(function << 8)).ax; }
};

TEST_F(KeyboardBiosTest, KeysComeOutInTheOrderTyped) {
    EXPECT_TRUE(check().zero());
    ASSERT_TRUE(m().type_key(0x1E61));  // a
    ASSERT_TRUE(m().type_key(0x3B00));  // F1
    pc::Registers r = check();
    EXPECT_FALSE(r.zero());
    EXPECT_EQ(r.ax, 0x1E61);
    EXPECT_EQ(check().ax, 0x1E61);  // still there
    EXPECT_EQ(read(), 0x1E61);
    EXPECT_EQ(read(0x10), 0x3B00);
    EXPECT_TRUE(check(0x11).zero());
}

TEST_F(KeyboardBiosTest, BufferHoldsFifteenKeysAndWraps) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (uint16_t k = 1; k <= 15; ++k) ASSERT_TRUE(m().type_key(uint16_t(round * 0x100 + k)));
        EXPECT_FALSE(m().type_key(0x9999));
        for (uint16_t k = 1; k <= 15; ++k) ASSERT_EQ(read(), uint16_t(round * 0x100 + k));
        EXPECT_TRUE(check().zero());
        // Leave the pointers mid-buffer for the next round.
        m().type_key(0x1111);
        read();
    }
}

TEST_F(KeyboardBiosTest, TypedKeysFollowTheBuffersStartAndEndWords) {
    // A ring of four slots at 0040:0030h: three keys, then full; INT 16h 05h stores the same way.
    pc::Memory& memory = m().memory();
    memory.poke16(0x40, pc::bda::KEYBOARD_START, 0x30);
    memory.poke16(0x40, pc::bda::KEYBOARD_END, 0x38);
    memory.poke16(0x40, pc::bda::KEYBOARD_HEAD, 0x30);
    memory.poke16(0x40, pc::bda::KEYBOARD_TAIL, 0x30);
    for (uint16_t k = 1; k <= 3; ++k) ASSERT_TRUE(m().type_key(k));
    EXPECT_FALSE(m().type_key(0x9999));
    EXPECT_EQ(call(0x16, 0x0500, 0, 0x4444).al(), 1) << "full for INT 16h too";
    for (uint16_t k = 1; k <= 3; ++k) ASSERT_EQ(read(), k);
    EXPECT_EQ(memory.peek16(0x40, pc::bda::KEYBOARD_HEAD), 0x36);
    EXPECT_TRUE(m().type_key(0x0004));
    EXPECT_TRUE(m().type_key(0x0005));  // wraps to the start word
    EXPECT_EQ(memory.peek16(0x40, pc::bda::KEYBOARD_TAIL), 0x32);

    // A tail outside the ring is no buffer to type into.
    memory.poke16(0x40, pc::bda::KEYBOARD_TAIL, 0x1E);
    EXPECT_FALSE(m().type_key(0x0006));
}

TEST_F(KeyboardBiosTest, ReadWaitsForTheFrontEndToTypeAKey) {
    test_support::ScriptedFrontend frontend;
    m().set_frontend(&frontend);
    frontend.queue_pause(2 * store::NS_PER_SECOND);
    frontend.queue_key(0x1C0D);
    const uint32_t before = ticks();
    EXPECT_EQ(read(), 0x1C0D);
    // Ticks went on while the service waited: about 2 s worth of them.
    EXPECT_GE(ticks() - before, 36u);
    EXPECT_LE(ticks() - before, 38u);
    m().set_frontend(nullptr);
}

TEST_F(KeyboardBiosTest, RepeatedEmptyChecksLetThePcSleep) {
    test_support::ScriptedFrontend frontend;
    m().set_frontend(&frontend);
    check();
    EXPECT_EQ(frontend.sleeps(), 0u);
    check();
    EXPECT_EQ(frontend.sleeps(), 1u);
    m().type_key(0x1E61);
    check();
    check();  // a waiting key is no idle check
    EXPECT_EQ(frontend.sleeps(), 1u);
    m().set_frontend(nullptr);
}

// A keyboard that holds keys typed ahead of a full buffer and hands them over when asked.
struct HoldingFrontend : pc::Frontend {
    std::deque<uint16_t> held;
    int asked = 0;
    void sleep(pc::Machine& machine, int64_t deadline_ns) override { machine.time().advance_to(deadline_ns); }
    void keys_wanted(pc::Machine& machine) override {
        ++asked;
        while (!held.empty() && machine.type_key(held.front())) held.pop_front();
    }
};

// Emptying the buffer (check, read, until none waits) takes what the front-end still holds too,
// and a check that finds a key asks for nothing.
TEST_F(KeyboardBiosTest, AnEmptyBufferTakesTheKeysTheFrontEndHolds) {
    HoldingFrontend frontend;
    m().set_frontend(&frontend);
    for (uint16_t k = 1; k <= 15; ++k) ASSERT_TRUE(m().type_key(k));
    for (uint16_t k = 16; k <= 40; ++k) frontend.held.push_back(k);
    uint16_t expected = 1;
    while (!check().zero()) ASSERT_EQ(read(), expected++);
    EXPECT_EQ(expected, 41);
    EXPECT_TRUE(frontend.held.empty());
    EXPECT_EQ(frontend.asked, 3) << "once at each empty buffer: after 15, after 30, after 40";

    frontend.held = {0x1C0D};
    EXPECT_EQ(read(), 0x1C0D) << "a read of an empty buffer takes it without a sleep";
    EXPECT_EQ(frontend.asked, 4);
    m().set_frontend(nullptr);
}

TEST_F(KeyboardBiosTest, GreyKeysArePlainForTheOldServices) {
    m().type_key(0x48E0);  // grey Up
    m().type_key(0x48E0);
    m().type_key(0x00E0);  // character E0h typed with Alt and the keypad
    EXPECT_EQ(check().ax, 0x4800);
    EXPECT_EQ(check(0x11).ax, 0x48E0);
    EXPECT_EQ(read(), 0x4800);
    EXPECT_EQ(read(0x10), 0x48E0);
    EXPECT_EQ(read(), 0x00E0);
}

TEST_F(KeyboardBiosTest, ShiftFlagsAndStoredKeys) {
    m().memory().poke8(pc::bda::SEGMENT, pc::bda::KEYBOARD_FLAGS, 0x23);
    EXPECT_EQ(call(0x16, 0x0200).al(), 0x23);
    EXPECT_EQ(call(0x16, 0x0500, 0, 0x2C7A).al(), 0);
    EXPECT_EQ(read(), 0x2C7A);
    for (int i = 0; i < 15; ++i) call(0x16, 0x0500, 0, 0x0101);
    EXPECT_EQ(call(0x16, 0x0500, 0, 0x0202).al(), 1);  // full
}

}  // namespace
}  // namespace bios_test
