// zeltir --cmos /dev/nvram: the PC's chip from the machine's own CMOS, and --write-cmos passing
// the program's writes through, on the stand-in of the nvram driver.
#include "host/own_cmos.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "pc/devices/rtc.h"
#include "pc/machine.h"
#include "store/battery_file.h"
#include "support/cmos_checksum.h"
#include "support/nvram_stand_in.h"
#include "support/terminal_safe_text.h"
#include "support/test_pc.h"

namespace {

using test_support::TestPc;

// The 386 AT of the battery file as the device's 114 bytes.
std::vector<uint8_t> at_nvram() {
    // The device holds the chip without its first 14 bytes, the clock registers 00h to 0Dh, so
    // CMOS address A is byte A - 0Eh here and 128 - 14 = 114 bytes remain.
    std::vector<uint8_t> chip =
        store::BatteryFile::default_cmos(test_support::TEST_START * store::NS_PER_SECOND);
    chip.resize(128, 0);
    return std::vector<uint8_t>(chip.begin() + 0x0E, chip.end());
}

class OwnCmosTest : public ::testing::Test {
protected:
    // `device` needs the directory of `pc_`, which works because members are built in the order
    // they are declared; keep `pc_` first. The config has to name the device before boot() opens
    // it.
    OwnCmosTest() : device((pc_.dir() / "nvram").string(), at_nvram()) {
        pc_.config.battery_file = device.path;
    }

    // The PC on the device, powered on, the launcher's hook in place.
    pc::Machine& boot(bool writing) {
        // The order matters: open() works on the config the PC is then built from, and attach()
        // needs the finished machine. As the hook comes after the power-on, what POST writes to
        // the CMOS is not passed through.
        own = host::OwnCmos::open(pc_.config, writing);
        pc::Machine& machine = pc_.boot();
        own->attach(machine);
        return machine;
    }

    std::string told(pc::Machine& machine) {
        // Only what tell() prints is captured, so an empty string means that tell() itself had
        // nothing to say.
        testing::internal::CaptureStderr();
        own->tell(machine);
        return testing::internal::GetCapturedStderr();
    }

    TestPc pc_{"own-cmos"};
    NvramStandIn device;
    std::unique_ptr<host::OwnCmos> own;
};

TEST_F(OwnCmosTest, TheChipStartsFromTheDevicesBytesAndNoFileIsMade) {
    pc::Machine& machine = boot(false);
    std::vector<uint8_t> chip = machine.cmos_bytes();
    ASSERT_EQ(chip.size(), 128u);
    // Device byte 2 is CMOS address 10h, so the comparison covers 10h to 7Fh; 0Eh and 0Fh are left
    // out of it.
    const std::vector<uint8_t> held = at_nvram();
    EXPECT_EQ(std::vector<uint8_t>(chip.begin() + 0x10, chip.end()),
              std::vector<uint8_t>(held.begin() + 2, held.end()));
    // Registers 0Ah and 0Bh lie below 0Eh, so the device cannot supply them and the chip has to
    // have its own: 26h is the usual 32.768 kHz time base with the 1024 Hz rate, 02h is 24-hour
    // mode with BCD digits.
    EXPECT_EQ(chip[0x0A], 0x26);
    EXPECT_EQ(chip[0x0B], 0x02);
    EXPECT_TRUE(machine.battery().read_only());
    EXPECT_EQ(std::filesystem::file_size(device.path), 114u);
}

TEST_F(OwnCmosTest, WithoutWritingTheProgramsChangesStayInTheChipAndTheExitSaysSo) {
    pc::Machine& machine = boot(false);
    EXPECT_EQ(told(machine), "") << "nothing changed";
    // Port 70h selects the CMOS address and port 71h writes the byte there.
    machine.out8(0x70, 0x10);
    machine.out8(0x71, 0x33);
    // Even an explicit flush, which would save an ordinary battery file, must leave the device
    // alone.
    machine.flush_battery();
    EXPECT_TRUE(device.writes.empty());
    EXPECT_EQ(device.bytes(), at_nvram());
    EXPECT_EQ(told(machine),
              "zeltir: \"" + device.path +
                  "\" was not written (--write-cmos writes through to it); the CMOS changes of this "
                  "run stayed in the PC's chip\n");
}

TEST_F(OwnCmosTest, WritingPassesEachChangedByteOfTheProgramThroughAndNeverTheClock) {
    pc::Machine& machine = boot(true);
    EXPECT_TRUE(device.writes.empty()) << "POST's own writes stay in the chip";
    EXPECT_EQ(told(machine), "zeltir: nothing was written to \"" + device.path + "\"\n");

    // Addresses 00h and 0Bh belong to the clock and have no byte in the device. The second 33h at
    // 10h changes nothing, so five writes by the program leave two for the device.
    for (const auto& [address, value] :
         {std::pair{0x00, 0x59}, {0x0B, 0x06}, {0x10, 0x33}, {0x10, 0x33}, {0x40, 0x7E}}) {
        machine.out8(0x70, uint8_t(address));
        machine.out8(0x71, uint8_t(value));
    }
    EXPECT_EQ(device.writes, (std::vector<int>{0x10 - 0x0E, 0x40 - 0x0E}))
        << "a value already held is not written";
    std::vector<uint8_t> expected = at_nvram();
    expected[0x10 - 0x0E] = 0x33;
    expected[0x40 - 0x0E] = 0x7E;
    // The 0Eh tells the helpers at which CMOS address the array starts. The AT checksum covers 10h
    // to 2Dh, so the change at 10h moves it while the one at 40h does not.
    store_cmos_checksum(expected, 0x0E);
    const uint16_t sum = cmos_checksum(expected.data(), 0x0E);
    EXPECT_EQ(device.bytes(), expected) << "the driver set the checksum";

    // The program's own checksum equals the driver's: no write.
    machine.out8(0x70, 0x2F);
    // 2Fh takes the low byte of the sum. The driver has stored that value already, so a program
    // that keeps its own checksum causes no third write.
    machine.out8(0x71, uint8_t(sum));
    EXPECT_EQ(device.writes.size(), 2u);
    EXPECT_EQ(told(machine), "zeltir: wrote \"" + device.path +
                                 "\" at 10h, 40h (the nvram driver set the checksum 2Eh-2Fh after each)\n");
}

TEST_F(OwnCmosTest, AWriteTheDeviceRefusesEndsTheRunNamingWhatWasWrittenBefore) {
    pc::Machine& machine = boot(true);
    machine.out8(0x70, 0x10);
    machine.out8(0x71, 0x33);
    // EIO is what the Linux nvram driver answers when the CMOS checksum does not hold, which is
    // why the message below speaks of the checksum.
    device.write_error = EIO;
    machine.out8(0x70, 0x11);
    try {
        // The exception comes out of the port write itself, so the program cannot run on past a
        // byte that was not stored. The message lists 10h because that write had already reached
        // the device.
        machine.out8(0x71, 0x01);
        FAIL() << "the write went through";
    } catch (const store::BatteryError& e) {
        EXPECT_NE(std::string(e.what()).find("the CMOS checksum is wrong"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("(writing 11h; written before: 10h)"), std::string::npos)
            << e.what();
    }
}

TEST_F(OwnCmosTest, ADeviceThatRefusesIsRefusedAtStartAndAFileIsNoDevice) {
    device.open_error = EACCES;
    try {
        host::OwnCmos::open(pc_.config, true);
        FAIL() << "opened";
    } catch (const pc::StartupError& e) {
        EXPECT_NE(std::string(e.what()).find("permission denied"), std::string::npos) << e.what();
    }
    // A refused open must leave no chip contents behind in the config, or a later boot could start
    // from them.
    EXPECT_FALSE(pc_.config.chip_bytes);

    pc_.config.battery_file = pc_.dir() / "cmos.bin";
    // For a path that is no nvram device the result is a null pointer and not an exception, even
    // with writing asked for, so a caller has to check it before attach().
    EXPECT_EQ(host::OwnCmos::open(pc_.config, true), nullptr);
}

// The device's path in every line of the launcher that names it, with a control byte in it.
TEST(OwnCmosMessages, NoMessageLetsAControlByteOfTheDevicesPathReachTheTerminal) {
    TestPc pc("own-cmos");
    // The name contains ESC ]0;x BEL, the sequence by which a terminal sets its window title, so a
    // message printing the path raw would act on the terminal.
    NvramStandIn device((pc.dir() / "nv\x1b]0;x\aram").string(), at_nvram());
    pc.config.battery_file = device.path;
    const auto told = [](const host::OwnCmos& own, pc::Machine& machine) {
        testing::internal::CaptureStderr();
        own.tell(machine);
        return testing::internal::GetCapturedStderr();
    };
    // The round without writing comes first and leaves the device as it was, so 33h at 10h is
    // still a change in the second round.
    for (bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "writing" : "not writing");
        std::unique_ptr<host::OwnCmos> own = host::OwnCmos::open(pc.config, writing);
        pc::Machine& machine = pc.boot();
        own->attach(machine);
        if (writing) {
            const std::string nothing = told(*own, machine);
            EXPECT_NE(nothing.find("nothing was written"), std::string::npos) << nothing;
            EXPECT_TRUE(safe_on_a_terminal(nothing));
        }
        machine.out8(0x70, 0x10);
        machine.out8(0x71, 0x33);
        const std::string changed = told(*own, machine);
        EXPECT_NE(changed.find(writing ? "wrote" : "was not written"), std::string::npos) << changed;
        EXPECT_TRUE(safe_on_a_terminal(changed));
        if (writing) {
            device.write_error = EIO;
            machine.out8(0x70, 0x11);
            try {
                machine.out8(0x71, 0x01);
                ADD_FAILURE() << "the write went through";
            } catch (const store::BatteryError& e) {
                EXPECT_NE(std::string(e.what()).find("checksum --fix"), std::string::npos) << e.what();
                EXPECT_TRUE(safe_on_a_terminal(e.what()));
            }
            // The device has to accept writes again before the PC is shut down.
            device.write_error = 0;
        }
        // The PC ends while `own`, whose hook it carries, still exists; `own` goes only at the end
        // of the round.
        pc.shut_down();
    }
    // The driver's refusal at start, whose hint names the command that repairs it.
    std::vector<uint8_t> bad = at_nvram();
    // Flipping all bits of the checksum's low byte, index 21h of the device, makes it wrong
    // whatever the sum was.
    bad[0x2F - 0x0E] ^= 0xFF;
    NvramStandIn wrong(device.path, bad);
    try {
        host::OwnCmos::open(pc.config, false);
        ADD_FAILURE() << "opened";
    } catch (const pc::StartupError& e) {
        EXPECT_NE(std::string(e.what()).find("checksum --fix"), std::string::npos) << e.what();
        EXPECT_TRUE(safe_on_a_terminal(e.what()));
    }
}

}  // namespace
