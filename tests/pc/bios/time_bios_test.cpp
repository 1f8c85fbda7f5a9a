#include "bios_test_fixture.h"
#include "pc/devices/rtc.h"
#include "pc/devices/timer.h"
#include "pc/time_source.h"

namespace bios_test {
namespace {

TEST_F(BiosTest, TicksCrossMidnightAndRaiseTheFlagOnce) {
    config_.time.start_local_seconds = store::compose_time(1994, 3, 17, 23, 59, 58);
    boot();
    EXPECT_EQ(ticks(), pc::tick_count_of_day(m().time().now_ns()));
    EXPECT_GT(ticks(), pc::TICKS_PER_DAY - 40);
    m().time().advance_by(4 * store::NS_PER_SECOND);
    pc::Registers r = call(0x1A, 0x0000);  // the due ticks come first
    const uint32_t count = (uint32_t(r.cx) << 16) | r.dx;
    // Two seconds into the day; the BIOS day is 2.7 ticks shorter than 24 hours of ticks, so
    // the new day's count starts that much ahead.
    EXPECT_GE(count, 36u);
    EXPECT_LE(count, 40u);
    EXPECT_EQ(r.al(), 1);
    EXPECT_EQ(bda8(pc::bda::MIDNIGHT), 0);  // read and cleared
    EXPECT_EQ(call(0x1A, 0x0000).al(), 0);
}

TEST_F(BiosTest, MidnightFlagIsSetNotCounted) {
    boot();
    pc::Memory& memory = m().memory();
    memory.poke8(pc::bda::SEGMENT, pc::bda::MIDNIGHT, 1);
    memory.poke16(pc::bda::SEGMENT, pc::bda::TICKS, 0x00AF);
    memory.poke16(pc::bda::SEGMENT, pc::bda::TICKS + 2, 0x0018);
    pc::Registers regs;
    m().bios().int08(regs);
    EXPECT_EQ(ticks(), 0u);
    EXPECT_EQ(bda8(pc::bda::MIDNIGHT), 1);
}

TEST_F(BiosTest, TimerTickCallsTheUserHook) {
    boot();
    int calls = 0;
    m().set_vector(0x1C, m().install_routine([&](pc::Registers& regs) {
        ++calls;
        regs.ax = 0xDEAD;  // the tick handler's registers are its own
    }));
    const uint32_t before = ticks();
    pc::Registers regs;
    m().bios().int08(regs);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ticks(), before + 1);
    EXPECT_NE(regs.ax, 0xDEAD);
    m().time().advance_by(store::NS_PER_SECOND);
    call(0x11, 0);
    EXPECT_GE(calls, 18);
}

TEST_F(BiosTest, ClockServicesGoThroughTheChip) {
    boot();  // 17 March 1994, 12:00:00
    pc::Registers r = call(0x1A, 0x0200);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.cx, 0x1200);
    EXPECT_EQ(r.dh(), 0x00);
    r = call(0x1A, 0x0400);
    EXPECT_EQ(r.cx, 0x1994);
    EXPECT_EQ(r.dx, 0x0317);

    call(0x1A, 0x0300, 0, 0x2359, 0x4500);  // 23:59:45
    call(0x1A, 0x0500, 0, 0x2001, 0x1231);  // 31 December 2001
    EXPECT_EQ(call(0x1A, 0x0200).cx, 0x2359);
    EXPECT_EQ(call(0x1A, 0x0400).cx, 0x2001);
    const auto cmos = m().cmos_bytes();
    EXPECT_EQ(cmos[0x04], 0x23);
    EXPECT_EQ(cmos[0x08], 0x12);
    EXPECT_EQ(cmos[0x32], 0x20);
    EXPECT_EQ(cmos[0x0B] & store::cmos::B_SET, 0);  // running again
}

}  // namespace
}  // namespace bios_test
