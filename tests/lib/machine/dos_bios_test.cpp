/*
 * Runs the library's DOS, BIOS and memory calls against an emulated PC and checks them from both
 * sides: the result and `dos_error` the caller sees, and what arrived in PC memory, in the
 * registers or in the host directory behind drive C. The calls take no machine argument, so a test
 * that needs the PC creates its TestPc first and keeps it alive throughout. `dos_error` is shared
 * by all calls and survives successful ones, which is why tests set it to a known value before a
 * call whose error they check. File data passes through a transfer buffer of 64 KiB in PC memory,
 * which DOS hands out at the first call that needs it.
 */
#include "lib/machine/dos_bios.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "lib/machine/keyboard.h"
#include "pc/devices/fpu.h"
#include "tests/lib/machine/test_pc.h"

TEST(DosFiles, MissingFileAndEndOfFile)
{
    TestPc pc;
    EXPECT_EQ(file_open("NOSUCH.DAT", 0), -1);
    // DOS error 2 is "file not found".
    EXPECT_EQ(dos_error, 2);

    uint8_t data[64];
    for (int i = 0; i < 64; ++i) data[i] = uint8_t(i * 3);
    const int out = file_create("CMOS.DAT", 0);
    ASSERT_GE(out, 0);
    EXPECT_EQ(file_write(out, 64, data), 64);
    EXPECT_NE(file_close(out), -1);

    // The file is read back through the host, so a fault shared by file_write and file_read could
    // not hide itself.
    std::ifstream host(pc.dir / "c" / "CMOS.DAT", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(host)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(std::memcmp(bytes.data(), data, 64), 0);

    // A value no call here would set: it must survive the open, the full read and the read at the
    // end of the file. The lower-case name finds the same file, as DOS names ignore case.
    dos_error = 0x1234;
    const int in = file_open("cmos.dat", 0);
    ASSERT_GE(in, 0);
    uint8_t back[100] = {};
    EXPECT_EQ(file_read(in, 100, back), 64);
    EXPECT_EQ(std::memcmp(back, data, 64), 0);
    EXPECT_EQ(file_read(in, 100, back), 0);  // the end of the file is no failure
    EXPECT_EQ(dos_error, 0x1234);
    EXPECT_NE(file_close(in), -1);

    // The handle is closed already, so DOS answers 6, invalid handle. The read after it returns 0
    // just as at the end of a file; only `dos_error` tells the two apart.
    EXPECT_EQ(file_close(in), -1);
    EXPECT_EQ(dos_error, 6);
    EXPECT_EQ(file_read(in, 1, back), 0);
    dos_error = 0;
    EXPECT_EQ(file_write(in, 1, back), 0);  // a failure is a count of 0, not the error code
    EXPECT_EQ(dos_error, 6);
    EXPECT_EQ(file_create_new("CMOS.DAT", 0), -1);
    // 50h is "file exists": unlike file_create, file_create_new does not replace a file.
    EXPECT_EQ(dos_error, 0x50);
}

// The transfer buffer is a block that DOS gives when it is first needed, wherever DOS has
// room: here after a block that something else holds already.
TEST(DosFiles, TheTransferBufferIsWhereDosHasRoom)
{
    TestPc pc;
    pc::Registers taken;
    taken.ax = 0x4800;
    taken.bx = 0x0123;
    pc.machine->interrupt(0x21, taken);
    ASSERT_FALSE(taken.carry());
    // Blocks follow one another without a gap here, so the next one DOS gives starts 123h
    // paragraphs after the first.
    const uint16_t buffer = uint16_t(taken.ax + 0x0123);

    const int out = file_create("PLACED.DAT", 0);
    ASSERT_GE(out, 0);
    EXPECT_EQ(file_write(out, 3, "XYZ"), 3);
    EXPECT_EQ(file_close(out), 0);
    // The bytes stay in the buffer after the write, which shows where it lies.
    EXPECT_EQ(pc.memory().peek8(buffer, 0), 'X');
    EXPECT_EQ(pc.memory().peek8(buffer, 2), 'Z');
    // The 123h paragraphs, 1230h bytes, of the other block must be untouched by the transfer.
    for (uint16_t i = 0; i < 0x0123 * 16; ++i) ASSERT_EQ(pc.memory().peek8(taken.ax, i), 0) << i;

    // The next call uses the same block: DOS is asked once.
    pc::Registers next;
    // One more paragraph shows how far memory has been given out: it lies 1000h paragraphs, 64
    // KiB, past the buffer's start, so create, write and close together took a single block.
    next.ax = 0x4800;
    next.bx = 1;
    pc.machine->interrupt(0x21, next);
    EXPECT_EQ(next.ax, buffer + 0x1000);
}

// Where DOS has no 64 KiB left, every call that needs the buffer fails with DOS's answer.
TEST(DosFiles, NoRoomForTheTransferBufferFailsTheCallsThatNeedIt)
{
    TestPc pc;
    pc::Registers taken;
    taken.ax = 0x4800;
    // This leaves FFFh paragraphs free, one fewer than the 1000h the buffer needs.
    taken.bx = pc::MEMORY_TOP_SEGMENT - pc::FREE_MEMORY_SEGMENT - 0x0FFF;
    pc.machine->interrupt(0x21, taken);
    ASSERT_FALSE(taken.carry());
    uint8_t data[4] = {1, 2, 3, 4};
    dos_error = 0;
    EXPECT_EQ(file_create("NOROOM.DAT", 0), -1);
    // Error 8 is "insufficient memory". The buffer is sought before DOS sees the request, so no
    // file appears on the host either.
    EXPECT_EQ(dos_error, 8);
    EXPECT_FALSE(std::filesystem::exists(pc.dir / "c" / "NOROOM.DAT"));
    dos_error = 0;
    EXPECT_EQ(file_open("NOROOM.DAT", 0), -1);
    EXPECT_EQ(dos_error, 8);
    dos_error = 0;
    // Handles 1 and 0 are standard output and input, open from the start, so the failure cannot
    // come from a bad handle.
    EXPECT_EQ(file_write(1, 4, data), 0);
    EXPECT_EQ(dos_error, 8);
    dos_error = 0;
    EXPECT_EQ(file_read(0, 4, data), 0);
    EXPECT_EQ(dos_error, 8);
    // Each call reports the failure in its own way: "not ready" is 0 here, while the ioctl gives
    // -1.
    EXPECT_EQ(drive_ready(2), 0);
    EXPECT_EQ(ioctl_get_device_params(2, data), -1);
}

TEST(DosFiles, CountsThatCannotGoToDosAreRefusedBeforeAnythingIsCopied)
{
    TestPc pc;
    uint8_t data[100];
    for (int i = 0; i < 100; ++i) data[i] = uint8_t(i);
    const int out = file_create("COUNTS.DAT", 0);
    ASSERT_GE(out, 0);
    // DOS takes the count in the 16-bit CX: -1 would turn into FFFFh and 10000h into 0, and a DOS
    // write of 0 bytes sets the file's length. Both are refused with 57h, invalid parameter.
    for (int count : {-1, 0x10000}) {
        dos_error = 0;
        EXPECT_EQ(file_write(out, count, data), 0) << count;
        EXPECT_EQ(dos_error, 0x57) << count;
    }
    EXPECT_EQ(file_write(out, 100, data), 100);
    EXPECT_NE(file_close(out), -1);
    EXPECT_EQ(std::filesystem::file_size(pc.dir / "c" / "COUNTS.DAT"), 100u) << "nothing more written";

    // `beyond` lies right behind the buffer to catch an overrun. The file has 100 bytes, so a read
    // that let FFFFh through would put 84 of them there.
    struct {
        uint8_t buffer[16];
        uint8_t beyond[100];
    } into{};
    const int in = file_open("COUNTS.DAT", 0);
    ASSERT_GE(in, 0);
    for (int count : {-1, 0x10000}) {
        dos_error = 0;
        EXPECT_EQ(file_read(in, count, into.buffer), 0) << count;
        EXPECT_EQ(dos_error, 0x57) << count;
    }
    for (uint8_t b : into.beyond) EXPECT_EQ(b, 0);
    // Byte 15 of the file has the value 15, so this read began at the start and the refused ones
    // did not move the file position.
    EXPECT_EQ(file_read(in, 16, into.buffer), 16) << "the refusals read nothing";
    EXPECT_EQ(into.buffer[15], 15);
    EXPECT_NE(file_close(in), -1);
}

TEST(DosDrives, CurrentDriveAndReadiness)
{
    TestPc pc;
    // Drives count from 0, so 2 is C.
    EXPECT_EQ(current_drive(), 2);
    EXPECT_EQ(drive_ready(2), 1);
    dos_error = 0;
    EXPECT_EQ(drive_ready(0), 0);  // no diskette
    EXPECT_EQ(dos_error, 0x8002);  // the absolute read's own code: not ready, time-out
    EXPECT_EQ(psp_segment(), pc::PSP_SEGMENT);
    // The result is the number of drives, not the drive chosen: with C present it is at least 3.
    EXPECT_GE(select_drive(2), 3);
}

TEST(DosDrives, GenericIoctl)
{
    TestPc pc;
    uint8_t block[64] = {};
    EXPECT_EQ(ioctl_get_device_params(2, block), 0);
    EXPECT_EQ(block[1], 5);  // fixed disk
    // Bytes 4 and 5 of the parameter block are the number of cylinders, low byte first.
    EXPECT_GT(block[4] | block[5] << 8, 0);
    dos_error = 0;
    uint8_t other[64] = {};
    EXPECT_EQ(ioctl_get_device_params(20, other), -1);
    EXPECT_NE(dos_error, 0);
}

TEST(DosDrives, ATrackLayoutLargerThanTheTransferBufferIsRefused)
{
    TestPc pc;
    // The layout starts at byte 38 with a sector count, then 4 bytes a sector: FFFFh sectors need
    // 40 + 262140 = 262180 bytes, less than the 327680 here. With two sectors the block is 48
    // bytes long.
    std::vector<uint8_t> block(0x50000, 0);  // room for the largest layout a count can ask for
    block[38] = 2;                           // two sectors: a layout DOS can take
    EXPECT_EQ(ioctl_set_device_params(2, block.data()), 0);
    block[38] = 0xFF;  // FFFFh sectors
    block[39] = 0xFF;
    block[1000] = 0x5A;
    // The transfer buffer is the first block DOS gives in this test, so it starts at this segment.
    // Clearing the byte where the 5Ah marker would land makes any copy visible.
    pc.memory().poke8(pc::FREE_MEMORY_SEGMENT, 1000, 0);
    dos_error = 0;
    EXPECT_EQ(ioctl_set_device_params(2, block.data()), -1);
    EXPECT_EQ(dos_error, 0x57);
    EXPECT_EQ(pc.memory().peek8(pc::FREE_MEMORY_SEGMENT, 1000), 0) << "nothing copied";
}

TEST(DosServices, DateTimeStamp)
{
    TestPc pc({}, at_time(1994, 3, 17, 14, 25, 31));
    uint16_t time = 0, date = 0;
    dos_file_stamp(&time, &date);
    // The date packs year - 1980, month and day as 14 << 9 | 3 << 5 | 17 = 1C71h. The time is 14
    // << 11 | 25 << 5 | 15 = 732Fh, as seconds are stored halved and 31 becomes 15.
    EXPECT_EQ(date, 0x1C71);
    EXPECT_EQ(time, 0x732F);
}

TEST(DosServices, CallInterrupt)
{
    TestPc pc({}, at_time(1994, 3, 17, 14, 25, 31));
    RegisterBlock r = {};
    r.ax = 0x2A00;
    const int flags = call_interrupt(0x21, &r, &r);  // in and out may be one block
    // Bit 0 of the flags is carry, the sign of a failed DOS call.
    EXPECT_EQ(flags & 1, 0);
    EXPECT_EQ(r.cx, 1994);
    // DOS returns the month in DH and the day in DL: 03h and 11h, the 17th of March.
    EXPECT_EQ(r.dx, 0x0311);

    // A failing call reports carry; its buffer lies in PC memory.
    copy_to_far("MISSING.DAT", 0x2000, 0x0100, 12);
    RegisterBlock in = {};
    in.ax = 0x3D00;
    in.ds = 0x2000;
    in.dx = 0x0100;
    RegisterBlock out = {};
    EXPECT_EQ(call_interrupt(0x21, &in, &out) & 1, 1);
    EXPECT_EQ(out.ax, 2);
    // The segment registers come back too, and with separate blocks the input block stays as it
    // was.
    EXPECT_EQ(out.ds, 0x2000);
    EXPECT_EQ(in.ax, 0x3D00);
}

TEST(Printer, NotAskedWithoutAParallelPort)
{
    TestPc pc;
    int asked = 0;
    pc.hook_interrupt(0x17, [&](pc::Registers& r, pc::FarAddress) {
        ++asked;
        r.set_ah(0x90);
    });
    // The top two bits of the equipment word at 40:10 count the parallel ports; the mask makes
    // them 0. The hook would report a ready printer, so the 0 below can only come from that count.
    pc.memory().poke16(0x40, 0x10, pc.memory().peek16(0x40, 0x10) & 0x3FFF);
    EXPECT_EQ(printer_ready(), 0);
    EXPECT_EQ(asked, 0);
}

TEST(Printer, ReadyOnAnyOfTheThreePorts)
{
    const struct {
        int ready_port;
        uint8_t status;
        int expected;
    } cases[] = {
        {1, 0x90, 1}, {2, 0x90, 1}, {0, 0x10, 0}, {0, 0x98, 0}, {0, 0xD0, 0},
    };
    for (const auto& c : cases) {
        TestPc pc;
        std::vector<int> asked;
        pc.hook_interrupt(0x17, [&](pc::Registers& r, pc::FarAddress) {
            asked.push_back(r.dx);
            r.set_ah(r.dx == c.ready_port ? c.status : 0x30);
        });
        // One port in the equipment list: all three are asked all the same.
        pc.memory().poke16(0x40, 0x10, uint16_t((pc.memory().peek16(0x40, 0x10) & 0x3FFF) | 0x4000));
        EXPECT_EQ(printer_ready(), c.expected) << c.ready_port << " " << int(c.status);
        if (c.expected == 0) {
            EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
        }
    }
}

TEST(StuffKeys, BecomesTheWholeBuffer)
{
    TestPc pc;
    pc.machine->type_key(0x1E61);
    stuff_keys("\r");
    // The BIOS keeps the head at 40:1A and the tail at 40:1C of a ring that starts at offset 1Eh.
    // One word makes the tail 20h, so the key typed before has been dropped.
    EXPECT_EQ(pc.memory().peek16(0x40, 0x1A), 0x1E);
    EXPECT_EQ(pc.memory().peek16(0x40, 0x1C), 0x20);
    EXPECT_EQ(wait_any_key(), 0x0F0D);
    EXPECT_EQ(poll_key(), 0);

    stuff_keys("0123456789ABCDEFGH");  // more than the buffer holds: the first fifteen
    // The ring has 16 words, but a full one would look empty with head equal to tail, so 15 fit:
    // 1Eh + 15 * 2 = 3Ch.
    EXPECT_EQ(pc.memory().peek16(0x40, 0x1C), 0x3C);
    for (const char* p = "0123456789ABCDE"; *p; ++p) EXPECT_EQ(read_key(), KeyCode(*p));
    EXPECT_EQ(poll_key(), 0);

    stuff_keys("");
    EXPECT_EQ(peek_key(), 0);
    // Interrupts must be on afterwards, or the timer and the keyboard would no longer be served.
    EXPECT_TRUE(pc.machine->interrupt_flag());
}

TEST(Coprocessor, EachKind)
{
    const struct {
        pc::FpuKind kind;
        int result;
    } cases[] = {
        {pc::FpuKind::none, 0},
        {pc::FpuKind::i8087, 87},
        {pc::FpuKind::i80287, 287},
        {pc::FpuKind::i80387, 387},
    };
    for (const auto& c : cases) {
        // The coprocessor is part of the configuration, so each kind needs a PC of its own.
        TestPc pc([&](pc::MachineConfig& config) { config.fpu = c.kind; });
        EXPECT_EQ(detect_coprocessor(), c.result);
    }
}

TEST(MemoryBlocks, MoveFillSwap)
{
    uint8_t up[20], down[20];
    for (int i = 0; i < 20; ++i) up[i] = down[i] = uint8_t(i);
    // Source and destination overlap; copying upwards from the first byte would give 10, 11, 10,
    // 11, 10. The result is the destination pointer.
    EXPECT_EQ(mem_move(up + 12, up + 10, 5), up + 12);  // copied from the last byte
    const uint8_t shifted_up[] = {10, 11, 12, 13, 14};
    EXPECT_EQ(std::memcmp(up + 12, shifted_up, 5), 0);
    EXPECT_EQ(up[11], 11);
    EXPECT_EQ(up[17], 17);
    // Here the destination is the lower one, and copying from the last byte would give 16, 15, 16,
    // 15, 16.
    mem_move(down + 10, down + 12, 5);  // copied from the first byte
    const uint8_t shifted_down[] = {12, 13, 14, 15, 16};
    EXPECT_EQ(std::memcmp(down + 10, shifted_down, 5), 0);
    EXPECT_EQ(down[15], 15);

    uint8_t buffer[6] = {1, 2, 3, 4, 5, 6};
    // Only the low byte of the fill value counts: 1ABh fills with ABh.
    EXPECT_EQ(mem_fill(buffer + 1, 0x1AB, 3), buffer + 1);
    const uint8_t filled[] = {1, 0xAB, 0xAB, 0xAB, 5, 6};
    EXPECT_EQ(std::memcmp(buffer, filled, 6), 0);

    uint8_t a[3] = {1, 2, 3}, b[3] = {7, 8, 9};
    mem_swap(a, b, 0);
    EXPECT_EQ(a[0], 1);
    mem_swap(a, b, 2);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 8);
    EXPECT_EQ(a[2], 3);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[2], 9);
}

TEST(MemoryBlocks, FarCopies)
{
    TestPc pc;
    for (int i = 0; i < 8; ++i) pc.memory().poke8(0x3000, uint16_t(i), uint8_t(0x40 + i));
    far_copy_bytes(0x3000, 0, 0x3100, 0x10, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pc.memory().peek8(0x3100, uint16_t(0x10 + i)), 0x40 + i);
    far_copy_words(0x3000, 0, 0x3200, 0, 3);
    // Three words are six bytes, offsets 0 to 5; offset 6 must stay untouched.
    EXPECT_EQ(pc.memory().peek8(0x3200, 5), 0x45);
    EXPECT_EQ(pc.memory().peek8(0x3200, 6), 0);
    // Forward, first byte first: onto an overlapping higher address the first byte repeats.
    far_copy_bytes(0x3000, 0, 0x3000, 1, 4);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(pc.memory().peek8(0x3000, uint16_t(i)), 0x40);
    EXPECT_EQ(pc.memory().peek8(0x3000, 5), 0x45);
}

TEST(MemoryBlocks, FarCopiesWrapWithinTheSegmentAndAtTheEndOfTheFirstMiB)
{
    TestPc pc;
    pc::Memory& memory = pc.memory();
    const uint8_t pattern[] = {0xA1, 0xB2, 0xC3, 0xD4};
    memory.poke8(0x3000, 0xFFFE, 0xA1);
    memory.poke8(0x3000, 0xFFFF, 0xB2);
    memory.poke8(0x3000, 0x0000, 0xC3);
    memory.poke8(0x3000, 0x0001, 0xD4);
    memory.poke8(0x4000, 0x0000, 0xEE);  // where a move that left the segment would read

    // The source runs past offset FFFFh and goes on at offset 0 of its segment.
    far_copy_bytes(0x3000, 0xFFFE, 0x3100, 0, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(memory.peek8(0x3100, uint16_t(i)), pattern[i]) << i;

    // So does the destination, counted in words.
    far_copy_words(0x3100, 0, 0x3200, 0xFFFF, 2);
    // The first word is split by the end of the segment: its low byte goes to offset FFFFh, its
    // high byte to offset 0.
    EXPECT_EQ(memory.peek8(0x3200, 0xFFFF), 0xA1);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(memory.peek8(0x3200, uint16_t(i - 1)), pattern[i]) << i;

    // FFFF:0010 is 0000:0000, for reading and for writing.
    far_copy_bytes(0xFFFF, 0x0010, 0x3300, 0, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(memory.peek8(0x3300, uint16_t(i)), memory.peek8(0, uint16_t(i))) << i;
    // FFFF:00F0 is 1000E0h, which becomes 000E0h with 20 address bits, and E0h is 38h * 4.
    copy_to_far(pattern, 0xFFFF, 0x00F0, 4);  // vector 38h, which nothing uses
    for (int i = 0; i < 4; ++i) EXPECT_EQ(memory.peek8(0, uint16_t(0xE0 + i)), pattern[i]) << i;
}

// A block beyond one string move's count goes on where the last piece ended.
TEST(MemoryBlocks, FarCopiesLongerThanOneStringMove)
{
    TestPc pc;
    pc::Memory& memory = pc.memory();
    // Each 4 KiB gets a different mark that is never 0, so a piece left out or copied to the wrong
    // place shows. The counter is 32 bits wide because a 16-bit one would never reach 10000h.
    for (uint32_t i = 0; i < 0x10000; i += 0x1000) memory.poke16(0x3000, uint16_t(i), uint16_t(i | 1));
    memory.poke16(0x3000, 0xFFFE, 0xBEEF);
    // 8000h words are 10000h bytes, one more than a 16-bit byte count can express.
    far_copy_words(0x3000, 0, 0x5000, 0, 0x8000);
    for (uint32_t i = 0; i < 0x10000; i += 0x1000) EXPECT_EQ(memory.peek16(0x5000, uint16_t(i)), i | 1) << i;
    EXPECT_EQ(memory.peek16(0x5000, 0xFFFE), 0xBEEF);
    EXPECT_EQ(memory.read8(0x60000), 0) << "nothing beyond the destination's segment";
}

TEST(MachineAccess, PeeksPokesPortsAndJumps)
{
    TestPc pc;
    poke_word(0x40, 0x72, 0x1234);
    EXPECT_EQ(peek_word(0x40, 0x72), 0x1234);
    // Words are stored low byte first, so offset 73h holds the high byte 12h, and clearing offset
    // 72h leaves 1200h.
    EXPECT_EQ(peek_byte(0x40, 0x73), 0x12);
    poke_byte(0x40, 0x72, 0x00);
    EXPECT_EQ(peek_word(0x40, 0x72), 0x1200);

    // With interrupts off, no handler can select another CMOS address between the write to 70h and
    // the read from 71h.
    disable_interrupts();
    out_byte(0x70, 0x0A);
    EXPECT_EQ(in_byte(0x71), 0x26);
    enable_interrupts();
    EXPECT_TRUE(pc.machine->interrupt_flag());

    // Jumping to the reset entry and ending the program both leave by a C++ exception, so code
    // after such a call is not reached and objects on the way are destroyed.
    EXPECT_THROW(far_jump(0xF000, 0xFFF0), pc::MachineReset);
    try {
        dos_exit(3);
        FAIL() << "returned from DOS exit";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
    int called = 0;
    const pc::FarAddress routine = pc.machine->install_routine([&](pc::Registers&) { ++called; });
    far_call(routine.segment, routine.offset);
    EXPECT_EQ(called, 1);
}
