// CON: the console device behind handles 0-2 and INT 21h 02h.
#include "pc/dos/dos_state.h"
#include "pc/memory.h"

namespace pc {

namespace {

constexpr uint32_t BDA_CURSOR_POSITIONS = 0x450;  // one word per page: column, row
constexpr uint32_t BDA_ACTIVE_PAGE = 0x462;
constexpr size_t LINE_LIMIT = 127;  // DOS's buffered input holds 128 bytes with the CR

void teletype(FirmwareSide& machine, uint8_t ch) {
    Registers regs;
    regs.ax = uint16_t(0x0E00 | ch);
    regs.bx = uint16_t((machine.memory().read8(BDA_ACTIVE_PAGE) << 8) | 0x07);
    machine.interrupt(0x10, regs);
}

uint8_t cursor_column(FirmwareSide& machine) {
    uint8_t page = machine.memory().read8(BDA_ACTIVE_PAGE) & 7;
    return machine.memory().read8(BDA_CURSOR_POSITIONS + page * 2u);
}

// Echo of a typed character: controls as ^X, as DOS shows them.
void echo(DosState& dos, uint8_t ch) {
    if (ch < 0x20 && ch != '\t') {
        teletype(dos.machine, '^');
        teletype(dos.machine, uint8_t(ch + 0x40));
    } else {
        console_put(dos, ch);
    }
}

void read_line(DosState& dos) {
    std::string& line = dos.console_line;
    for (;;) {
        Registers regs;
        regs.ax = 0x0000;  // wait for a key
        dos.machine.interrupt(0x16, regs);
        uint8_t ch = regs.al();
        if (ch == 0x00 || ch == 0xE0) continue;  // extended keys have no character
        if (ch == '\r') {
            teletype(dos.machine, '\r');
            teletype(dos.machine, '\n');
            line += "\r\n";
            return;
        }
        if (ch == 0x08) {
            if (!line.empty()) {
                bool control = uint8_t(line.back()) < 0x20 && line.back() != '\t';
                line.pop_back();
                for (int i = control ? 2 : 1; i > 0; --i) {
                    teletype(dos.machine, 0x08);
                    teletype(dos.machine, ' ');
                    teletype(dos.machine, 0x08);
                }
            }
            continue;
        }
        if (line.size() >= LINE_LIMIT) {
            teletype(dos.machine, 0x07);  // the line is full: DOS beeps
            continue;
        }
        line.push_back(char(ch));
        echo(dos, ch);
    }
}

}  // namespace

void console_put(DosState& dos, uint8_t ch) {
    if (ch != '\t') {
        teletype(dos.machine, ch);
        return;
    }
    do teletype(dos.machine, ' ');
    while (cursor_column(dos.machine) % 8 != 0);
}

size_t console_read(DosState& dos, uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (dos.console_line.empty()) read_line(dos);
    size_t n = std::min(size, dos.console_line.size());
    std::copy_n(dos.console_line.begin(), n, data);
    dos.console_line.erase(0, n);
    return n;
}

}  // namespace pc
