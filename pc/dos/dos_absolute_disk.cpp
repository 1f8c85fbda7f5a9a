// INT 25h and 26h: absolute disk read and write by logical sector.
//
// The drives are host directories, so there are no sectors to read: a ready drive gives
// zeroed 512-byte sectors. Errors come as INT 25h gives them, AL the device driver's code and
// AH the BIOS disk status:
//   8002h  a diskette drive without a diskette (drive not ready, BIOS time-out)
//   0101h  a drive that does not exist (unknown unit; the BIOS was never asked)
//   0408h  sectors beyond the end of the disk (sector not found)
//   0300h  INT 26h on any drive: the disks cannot be written sector by sector (write protect)
// CX = FFFFh takes the DOS 4 request packet at DS:BX (dword sector, word count, far buffer).
#include <algorithm>

#include "pc/dos/dos_state.h"
#include "pc/memory.h"

namespace pc {

namespace {

constexpr uint16_t UNKNOWN_UNIT = 0x0101;
constexpr uint16_t NOT_READY = 0x8002;
constexpr uint16_t SECTOR_NOT_FOUND = 0x0408;
constexpr uint16_t WRITE_PROTECT = 0x0300;
constexpr uint32_t SECTOR_SIZE = 512;

struct DiskRequest {
    uint32_t first = 0;
    uint32_t count = 0;
    FarAddress buffer;
};

DiskRequest request_of(FirmwareSide& machine, const Registers& regs) {
    if (regs.cx != 0xFFFF) return {regs.dx, regs.cx, {regs.ds, regs.bx}};
    Memory& memory = machine.memory();
    uint32_t packet = Memory::linear(regs.ds, regs.bx);
    DiskRequest r;
    r.first = memory.read16(packet) | (uint32_t(memory.read16(packet + 2)) << 16);
    r.count = memory.read16(packet + 4);
    r.buffer = {memory.read16(packet + 8), memory.read16(packet + 6)};
    return r;
}

// 0 when the drive can take the request, else the INT 25h error word.
uint16_t check(DosState& dos, const Registers& regs, const DiskRequest& r) {
    const int drive = regs.al();
    if (!dos.drives.exists(drive)) return UNKNOWN_UNIT;
    if (!dos.drives.ready(drive)) return NOT_READY;
    uint32_t total = dos.drives.total_sectors(drive);
    if (total != 0 && uint64_t(r.first) + r.count > total) return SECTOR_NOT_FOUND;
    return 0;
}

}  // namespace

void dos_absolute_read(DosState& dos, Registers& regs) {
    DiskRequest r = request_of(dos.machine, regs);
    if (uint16_t error = check(dos, regs, r)) return dos_fail(regs, error);
    // Never past the end of the first MiB: a huge count must not wrap round onto the vectors.
    uint32_t start = r.buffer.linear() & (Memory::SIZE - 1);
    uint64_t size = std::min<uint64_t>(uint64_t(r.count) * SECTOR_SIZE, Memory::SIZE - start);
    fill_pc(dos.machine, r.buffer.segment, r.buffer.offset, 0, size_t(size));
    regs.ax = 0;
    dos_succeed(regs);
}

void dos_absolute_write(DosState& dos, Registers& regs) {
    DiskRequest r = request_of(dos.machine, regs);
    if (uint16_t error = check(dos, regs, r)) return dos_fail(regs, error);
    dos_fail(regs, WRITE_PROTECT);
}

}  // namespace pc
