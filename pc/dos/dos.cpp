#include "pc/dos/dos.h"

#include <algorithm>

#include "pc/bios/bios.h"
#include "pc/dos/dos_state.h"
#include "pc/memory.h"
#include "pc/program_exit.h"
#include "pc/devices/printer.h"

namespace pc {

namespace {

// Where the native DOS entry points lie.
constexpr FarAddress INT20_ENTRY{0x0070, 0x0100};
constexpr FarAddress INT21_ENTRY{0x0070, 0x0110};
constexpr FarAddress INT25_ENTRY{0x0070, 0x0120};
constexpr FarAddress INT26_ENTRY{0x0070, 0x0130};

}  // namespace

Dos::Dos(FirmwareSide& machine)
    : machine_(machine), state_(std::make_unique<DosState>(machine, machine.config(), MAX_HANDLES)) {}

Dos::~Dos() = default;

void Dos::boot() {
    DosState& dos = *state_;
    flush();
    dos.current_drive = 2;
    dos.psp = PSP_SEGMENT;
    dos.last_time_tick.reset();
    dos.console_line.clear();
    dos.blocks.clear();
    // DOS learns the diskette drives from the BIOS at boot, as the CMOS says.
    std::vector<uint8_t> cmos = machine_.cmos_bytes();
    dos.drives.set_diskette_types(cmos.size() > 0x10 ? cmos[0x10] : 0);
    // DOS knows its disks by what INT 13h answers: a large disk's translated geometry.
    const auto addressed = [this](int index) -> std::optional<DiskType> {
        const std::optional<DiskType>& disk = machine_.bios().fixed_disk(index);
        if (!disk) return std::nullopt;
        return translated_geometry(*disk);
    };
    dos.drives.set_fixed_disks(addressed(0), addressed(1));

    machine_.install_native(INT20_ENTRY, [this](Registers& regs) { int20(regs); });
    machine_.install_native(INT21_ENTRY, [this](Registers& regs) { int21(regs); });
    machine_.install_native(INT25_ENTRY, [this](Registers& regs) { int25(regs); });
    machine_.install_native(INT26_ENTRY, [this](Registers& regs) { int26(regs); });
    machine_.set_vector(0x20, INT20_ENTRY);
    machine_.set_vector(0x21, INT21_ENTRY);
    machine_.set_vector(0x25, INT25_ENTRY);
    machine_.set_vector(0x26, INT26_ENTRY);
    write_psp();
}

void Dos::set_command_tail(std::string_view tail) {
    state_->command_tail = std::string(tail.substr(0, 126));
    write_psp();
}

void Dos::write_psp() {
    Memory& memory = machine_.memory();
    const uint32_t psp = uint32_t(PSP_SEGMENT) << 4;
    for (uint32_t i = 0; i < 0x100; ++i) memory.write8(psp + i, 0);
    memory.write8(psp + 0x00, 0xCD);  // INT 20h
    memory.write8(psp + 0x01, 0x20);
    memory.write16(psp + 0x02, MEMORY_TOP_SEGMENT);  // what the program may take
    // The terminate, Ctrl-Break and critical-error addresses as they were at start.
    for (uint32_t i = 0; i < 12; ++i) memory.write8(psp + 0x0A + i, memory.read8(0x22 * 4 + i));
    memory.write16(psp + 0x16, PSP_SEGMENT);  // its own parent: the first process
    constexpr uint8_t standard_files[5] = {0x01, 0x01, 0x01, 0x00, 0x02};
    for (uint32_t i = 0; i < uint32_t(MAX_HANDLES); ++i)
        memory.write8(psp + 0x18 + i, i < 5 ? standard_files[i] : 0xFF);
    memory.write16(psp + 0x2C, 0);  // no environment
    memory.write16(psp + 0x32, MAX_HANDLES);
    memory.write16(psp + 0x34, 0x0018);
    memory.write16(psp + 0x36, PSP_SEGMENT);
    memory.write8(psp + 0x50, 0xCD);  // INT 21h, RETF
    memory.write8(psp + 0x51, 0x21);
    memory.write8(psp + 0x52, 0xCB);
    for (uint32_t fcb : {0x5Cu, 0x6Cu})
        for (uint32_t i = 1; i <= 11; ++i) memory.write8(psp + fcb + i, ' ');
    const std::string& tail = state_->command_tail;
    memory.write8(psp + 0x80, uint8_t(tail.size()));
    for (size_t i = 0; i < tail.size(); ++i) memory.write8(psp + 0x81 + uint32_t(i), uint8_t(tail[i]));
    memory.write8(psp + 0x81 + uint32_t(tail.size()), 0x0D);
}

void Dos::flush() {
    reset_handles(*state_);
    machine_.printer().flush();
}

void Dos::exit(uint8_t code) {
    flush();
    throw ProgramExit{code};
}

void Dos::int20(Registers&) {
    exit(0);
}

void Dos::int21(Registers& regs) {
    DosState& dos = *state_;
    switch (regs.ah()) {
        case 0x02:  // character output
            console_put(dos, regs.dl());
            regs.set_al(regs.dl() == '\t' ? ' ' : regs.dl());
            break;
        case 0x0E:  // select drive
            if (dos.drives.exists(regs.dl())) dos.current_drive = regs.dl();
            regs.set_al(LOGICAL_DRIVES);
            break;
        case 0x19:  // current drive
            regs.set_al(uint8_t(dos.current_drive));
            break;
        case 0x25:  // set interrupt vector
            machine_.set_vector(regs.al(), FarAddress{regs.ds, regs.dx});
            break;
        case 0x2A: dos_get_date(dos, regs); break;
        case 0x2C: dos_get_time(dos, regs); break;
        case 0x35:  // get interrupt vector
            regs.bx = machine_.vector(regs.al()).offset;
            regs.es = machine_.vector(regs.al()).segment;
            break;
        case 0x3C: dos_create(dos, regs, false); break;
        case 0x3D: dos_open(dos, regs); break;
        case 0x3E: dos_close(dos, regs); break;
        case 0x3F: dos_read(dos, regs); break;
        case 0x40: dos_write(dos, regs); break;
        case 0x42: dos_seek(dos, regs); break;
        case 0x44:
            if (regs.al() == 0x0D) dos_block_ioctl(dos, regs);
            else dos_fail(regs, ERROR_INVALID_FUNCTION);
            break;
        case 0x48: dos_allocate(dos, regs); break;
        case 0x49: dos_free(dos, regs); break;
        case 0x4A: dos_resize(dos, regs); break;
        case 0x4C: exit(regs.al());
        case 0x50:  // set PSP
            dos.psp = regs.bx;
            break;
        case 0x5B: dos_create(dos, regs, true); break;
        case 0x62:  // get PSP
            regs.bx = dos.psp;
            break;
        case 0x68: dos_commit(dos, regs); break;
        default: dos_fail(regs, ERROR_INVALID_FUNCTION); break;
    }
}

void Dos::int25(Registers& regs) {
    dos_absolute_read(*state_, regs);
}

void Dos::int26(Registers& regs) {
    dos_absolute_write(*state_, regs);
}

// ---- helpers shared by the services -----------------------------------------------------

void copy_to_pc(FirmwareSide& machine, uint16_t segment, uint16_t offset, const uint8_t* data, size_t size) {
    Memory& memory = machine.memory();
    uint32_t at = Memory::linear(segment, offset);
    for (size_t i = 0; i < size; ++i) memory.write8(at + uint32_t(i), data[i]);
}

void copy_from_pc(FirmwareSide& machine, uint16_t segment, uint16_t offset, uint8_t* data, size_t size) {
    Memory& memory = machine.memory();
    uint32_t at = Memory::linear(segment, offset);
    for (size_t i = 0; i < size; ++i) data[i] = memory.read8(at + uint32_t(i));
}

void fill_pc(FirmwareSide& machine, uint16_t segment, uint16_t offset, uint8_t value, size_t size) {
    Memory& memory = machine.memory();
    uint32_t at = Memory::linear(segment, offset);
    for (size_t i = 0; i < size; ++i) memory.write8(at + uint32_t(i), value);
}

bool read_asciiz(FirmwareSide& machine, uint16_t segment, uint16_t offset, size_t limit, std::string& out) {
    Memory& memory = machine.memory();
    uint32_t at = Memory::linear(segment, offset);
    out.clear();
    for (size_t i = 0; i < limit; ++i) {
        uint8_t c = memory.read8(at + uint32_t(i));
        if (c == 0) return true;
        out.push_back(char(c));
    }
    return false;
}

}  // namespace pc
