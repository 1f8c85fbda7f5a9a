// The launcher with a small program of its own in place of ZELTIR, so that the launcher's exit,
// reset and failure paths can be driven directly. The first program argument picks what the
// program does:
//   exit N     ends through INT 21h 4Ch with code N
//   return N   returns N from its entry
//   throw      throws an exception the launcher does not know
//   throw-after N
//              reads the BIOS tick count until N ticks have passed, then throws as "throw"
//   args       writes its argv, one per line, to ARGS.TXT in the working directory, exits 0
//   reset      counts its starts in CMOS byte 40h; the first two wait for a key and reset the
//              machine through F000:FFF0, the third exits with 40 + the count
//   clock      first start: sets the clock chip's hours to 17 (BCD), waits for a key, resets;
//              second start: exits with the hours the chip shows
//   write N    writes 5Ah to CMOS byte 40h, then exits with code N
//   unsaved DIR exit|reset
//              writes CMOS byte 40h, takes the directory DIR (the battery file's) out of the
//              way by renaming it to DIR.moved, then exits with 0 or resets
//   print      writes 5Ah to CMOS byte 40h, then a letter to the printer (DOS handle 4) and
//              ends the job (DOS commit); exits 0 when the printer took it, 1 when not
//   repaint    writes 5Ah to CMOS byte 40h, then changes every cell of the screen at each
//              tick, for ever
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "host/launcher.h"
#include "lib/machine/machine_link.h"
#include "pc/machine.h"

namespace {

constexpr uint8_t PROBE_CMOS_ADDRESS = 0x40;

[[noreturn]] void dos_exit(pc::ProgramSide& m, int code) {
    pc::Registers r;
    r.ax = uint16_t(0x4C00 | (code & 0xFF));
    m.interrupt(0x21, r);
    std::abort();  // 4Ch does not return
}

uint8_t read_cmos(pc::ProgramSide& m, uint8_t address) {
    m.out8(0x70, address);
    return m.in8(0x71);
}

void write_cmos(pc::ProgramSide& m, uint8_t address, uint8_t value) {
    m.out8(0x70, address);
    m.out8(0x71, value);
}

int probe_main(int argc, char** argv) {
    pc::ProgramSide& m = attached_machine();
    std::string mode = argc > 1 ? argv[1] : "";
    int n = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "exit") dos_exit(m, n);
    if (mode == "return") return n;
    if (mode == "throw") throw std::runtime_error("probe failure");
    if (mode == "throw-after") {
        const auto ticks = [&m] { return uint32_t(m.peek16(0x40, 0x6E)) << 16 | m.peek16(0x40, 0x6C); };
        const uint32_t start = ticks();
        while (ticks() - start < uint32_t(n)) {}
        throw std::runtime_error("probe failure");
    }
    if (mode == "args") {
        std::ofstream out("ARGS.TXT");
        for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
        out.close();
        dos_exit(m, 0);
    }
    if (mode == "reset") {
        uint8_t count = read_cmos(m, PROBE_CMOS_ADDRESS);
        write_cmos(m, PROBE_CMOS_ADDRESS, uint8_t(count + 1));
        if (count >= 2) dos_exit(m, 40 + count);
        pc::Registers r;
        r.ax = 0x0000;  // wait for a key
        m.interrupt(0x16, r);
        m.far_jump(pc::RESET_ENTRY);
    }
    // As "reset", but the third start reads keys until a 'q' before it ends, so that a test can
    // type through both restarts and still know when the terminal is given back.
    if (mode == "reset-until-q") {
        uint8_t count = read_cmos(m, PROBE_CMOS_ADDRESS);
        write_cmos(m, PROBE_CMOS_ADDRESS, uint8_t(count + 1));
        pc::Registers r;
        do {
            r.ax = 0x0000;
            m.interrupt(0x16, r);
        } while (count >= 2 && r.al() != 'q');
        if (count >= 2) dos_exit(m, 40 + count);
        m.far_jump(pc::RESET_ENTRY);
    }
    // The day-of-week counter set before a reset, read after it: the exit code.
    if (mode == "weekday") {
        if (read_cmos(m, PROBE_CMOS_ADDRESS) != 0) dos_exit(m, read_cmos(m, 0x06));
        write_cmos(m, PROBE_CMOS_ADDRESS, 1);
        write_cmos(m, 0x06, 3);
        m.far_jump(pc::RESET_ENTRY);
    }
    if (mode == "clock") {
        uint8_t count = read_cmos(m, PROBE_CMOS_ADDRESS);
        write_cmos(m, PROBE_CMOS_ADDRESS, uint8_t(count + 1));
        if (count > 0) {
            uint8_t hours = read_cmos(m, 0x04);
            dos_exit(m, (hours >> 4) * 10 + (hours & 15));
        }
        write_cmos(m, 0x04, 0x17);
        pc::Registers r;
        r.ax = 0x0000;
        m.interrupt(0x16, r);
        m.far_jump(pc::RESET_ENTRY);
    }
    if (mode == "write") {
        write_cmos(m, PROBE_CMOS_ADDRESS, 0x5A);
        dos_exit(m, n);
    }
    if (mode == "unsaved" && argc > 3) {
        write_cmos(m, PROBE_CMOS_ADDRESS, 0x5A);
        std::string dir = argv[2];
        if (std::rename(dir.c_str(), (dir + ".moved").c_str()) != 0) dos_exit(m, 98);
        if (std::string(argv[3]) == "reset") m.far_jump(pc::RESET_ENTRY);
        dos_exit(m, 0);
    }
    if (mode == "print") {
        write_cmos(m, PROBE_CMOS_ADDRESS, 0x5A);
        const std::string letter = "\tDear Sirs,\n";
        for (size_t i = 0; i < letter.size(); ++i)
            m.poke8(pc::FREE_MEMORY_SEGMENT, uint16_t(i), uint8_t(letter[i]));
        pc::Registers r;
        r.ax = 0x4000;
        r.bx = 4;
        r.cx = uint16_t(letter.size());
        r.ds = pc::FREE_MEMORY_SEGMENT;
        r.dx = 0;
        bool failed = m.interrupt(0x21, r) & pc::Registers::CARRY;
        r = pc::Registers{};
        r.ax = 0x6800;
        r.bx = 4;
        failed = (m.interrupt(0x21, r) & pc::Registers::CARRY) || failed;
        dos_exit(m, failed ? 1 : 0);
    }
    if (mode == "repaint") {
        write_cmos(m, PROBE_CMOS_ADDRESS, 0x5A);
        for (uint16_t round = 0;; ++round) {
            for (uint16_t cell = 0; cell < 80 * 25; ++cell)
                m.poke16(0xB800, uint16_t(2 * cell), uint16_t(0x0700 | ('A' + (cell + round) % 26)));
            for (int check = 0; check < 2; ++check) {
                pc::Registers r;
                r.ax = 0x0100;  // two empty keyboard checks: the PC sleeps, the screen is drawn
                m.interrupt(0x16, r);
            }
        }
    }
    dos_exit(m, 99);
}

}  // namespace

int main(int argc, char** argv) {
    return host::run_launcher(argc, argv, probe_main);
}
