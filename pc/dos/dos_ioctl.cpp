// INT 21h 440Dh: the generic IOCTL for block devices (category 08h, disk drives).
//
//   40h set device parameters   accepted (nothing about the drives can be changed)
//   41h write track             write-protect error 13h: no medium here can be written raw
//   42h format and verify track write-protect error 13h, likewise
//   60h get device parameters   the drive's parameter block (below)
//   61h read track              zeroed sectors, for a drive that is ready
//   62h verify track            succeeds for a drive that is ready
// A diskette drive without a diskette answers the medium requests with 15h (not ready); a
// drive that does not exist gives 0Fh (invalid drive); another category or minor code 01h.
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/memory.h"

namespace pc {

namespace {

constexpr uint16_t ERROR_SECTOR_NOT_FOUND = 0x1B;

// The device parameter block as DOS returns it for minor code 60h.
void write_device_parameters(FirmwareSide& machine, uint16_t segment, uint16_t offset,
                             const DiskGeometry& g) {
    Memory& memory = machine.memory();
    uint32_t block = Memory::linear(segment, offset);
    auto put8 = [&](uint32_t at, uint8_t v) { memory.write8(block + at, v); };
    auto put16 = [&](uint32_t at, uint16_t v) { memory.write16(block + at, v); };
    auto put32 = [&](uint32_t at, uint32_t v) {
        put16(at, uint16_t(v));
        put16(at + 2, uint16_t(v >> 16));
    };
    const bool fixed = g.kind == DiskKind::fixed;
    // Bit 0: not removable; bit 1: the drive reports a diskette change (all but 360K drives).
    uint16_t attributes = fixed ? 0x0001 : (g.kind == DiskKind::d360 ? 0x0000 : 0x0002);
    Bpb bpb = make_bpb(g);
    put8(0x01, device_type(g.kind));
    put16(0x02, attributes);
    put16(0x04, g.cylinders);
    put8(0x06, 0);  // media type: the drive's own (highest) density
    put16(0x07, bpb.bytes_per_sector);
    put8(0x09, bpb.sectors_per_cluster);
    put16(0x0A, bpb.reserved_sectors);
    put8(0x0C, bpb.fats);
    put16(0x0D, bpb.root_entries);
    put16(0x0F, bpb.total_sectors);
    put8(0x11, bpb.media);
    put16(0x12, bpb.sectors_per_fat);
    put16(0x14, bpb.sectors_per_track);
    put16(0x16, bpb.heads);
    put32(0x18, bpb.hidden_sectors);
    put32(0x1C, bpb.large_total_sectors);
}

// Minor code 61h: special functions, head, cylinder, first sector, sector count, buffer.
uint16_t read_track(FirmwareSide& machine, uint16_t segment, uint16_t offset, const DiskGeometry& g) {
    Memory& memory = machine.memory();
    uint32_t block = Memory::linear(segment, offset);
    uint16_t head = memory.read16(block + 0x01);
    uint16_t cylinder = memory.read16(block + 0x03);
    uint16_t first = memory.read16(block + 0x05);  // from 0
    uint16_t count = memory.read16(block + 0x07);
    uint16_t buffer_offset = memory.read16(block + 0x09);
    uint16_t buffer_segment = memory.read16(block + 0x0B);
    if (head >= g.heads || cylinder >= g.cylinders || uint32_t(first) + count > g.sectors)
        return ERROR_SECTOR_NOT_FOUND;
    fill_pc(machine, buffer_segment, buffer_offset, 0, size_t(count) * 512);
    return 0;
}

}  // namespace

void dos_block_ioctl(DosState& dos, Registers& regs) {
    const int drive = regs.bl() == 0 ? dos.current_drive : regs.bl() - 1;
    std::optional<DiskGeometry> geometry = dos.drives.geometry(drive);
    if (!geometry) return dos_fail(regs, Dos::ERROR_INVALID_DRIVE);
    if (regs.ch() != 0x08) return dos_fail(regs, Dos::ERROR_INVALID_FUNCTION);
    const bool ready = dos.drives.ready(drive);
    Memory& memory = dos.machine.memory();
    const uint8_t special = memory.read8(Memory::linear(regs.ds, regs.dx));
    switch (regs.cl()) {
        case 0x40: break;
        case 0x41:
        case 0x42: return dos_fail(regs, ready ? Dos::ERROR_WRITE_PROTECT : Dos::ERROR_NOT_READY);
        case 0x60:
            // Bit 0 asks for the BPB of the medium in the drive, which needs one.
            if ((special & 0x01) && !ready) return dos_fail(regs, Dos::ERROR_NOT_READY);
            write_device_parameters(dos.machine, regs.ds, regs.dx, *geometry);
            break;
        case 0x61:
            if (!ready) return dos_fail(regs, Dos::ERROR_NOT_READY);
            if (uint16_t error = read_track(dos.machine, regs.ds, regs.dx, *geometry))
                return dos_fail(regs, error);
            break;
        case 0x62:
            if (!ready) return dos_fail(regs, Dos::ERROR_NOT_READY);
            break;
        default: return dos_fail(regs, Dos::ERROR_INVALID_FUNCTION);
    }
    dos_succeed(regs);
}

}  // namespace pc
