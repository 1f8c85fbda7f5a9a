#pragma once
// What DOS keeps between calls, and the helpers its services share. Internal to pc/dos*.cpp.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/dos_drives.h"
#include "pc/dos/dos_names.h"
#include "pc/firmware_side.h"
#include "pc/registers.h"

namespace pc {

// One entry of the process's handle table: a host file or a character device.
struct OpenFile {
    DosDevice device = DosDevice::none;  // none: a host file
    UniqueFd fd;
    uint8_t access = 2;  // 0 read, 1 write, 2 read and write
    uint32_t position = 0;
};

// A block of memory that DOS gave the program (INT 21h 48h), in paragraphs.
struct MemoryBlock {
    uint16_t segment = 0;
    uint16_t paragraphs = 0;
};

struct DosState {
    // handle_count: the size of the handle table, Dos::MAX_HANDLES.
    DosState(FirmwareSide& m, const MachineConfig& config, int handle_count)
        : machine(m), drives(config), handles(size_t(handle_count)) {}

    FirmwareSide& machine;
    DosDrives drives;
    std::vector<std::unique_ptr<OpenFile>> handles;  // never resized
    int current_drive = 2;                           // C:
    uint16_t psp = PSP_SEGMENT;
    std::string command_tail;
    std::optional<uint32_t> last_time_tick;  // the tick count the last time read found
    std::string console_line;                // a typed line not yet read from CON
    std::vector<MemoryBlock> blocks;         // by segment, lowest first
};

// Results as DOS gives them: carry set and AX = error code, or carry clear.
inline void dos_fail(Registers& regs, uint16_t code) {
    regs.ax = code;
    regs.set_carry(true);
}
inline void dos_succeed(Registers& regs) {
    regs.set_carry(false);
}

// PC memory through the 1 MiB wrap, for buffers given as segment:offset.
void copy_to_pc(FirmwareSide& machine, uint16_t segment, uint16_t offset, const uint8_t* data, size_t size);
void copy_from_pc(FirmwareSide& machine, uint16_t segment, uint16_t offset, uint8_t* data, size_t size);
void fill_pc(FirmwareSide& machine, uint16_t segment, uint16_t offset, uint8_t value, size_t size);
// An ASCIIZ text at segment:offset: false when no NUL comes within `limit` bytes.
bool read_asciiz(FirmwareSide& machine, uint16_t segment, uint16_t offset, size_t limit, std::string& out);

// The console (CON): output through the BIOS teletype with tabs expanded to the next multiple
// of eight columns; input as a line typed through the BIOS keyboard, echoed, ended by Enter.
void console_put(DosState& dos, uint8_t ch);
size_t console_read(DosState& dos, uint8_t* data, size_t size);

// Date and time (INT 21h 2Ah and 2Ch) and the CLOCK$ device's record.
void dos_get_date(DosState& dos, Registers& regs);
void dos_get_time(DosState& dos, Registers& regs);
std::array<uint8_t, 6> clock_device_record(DosState& dos);

// The handle functions: 3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 5Bh.
void dos_create(DosState& dos, Registers& regs, bool must_be_new);
void dos_open(DosState& dos, Registers& regs);
void dos_close(DosState& dos, Registers& regs);
void dos_read(DosState& dos, Registers& regs);
void dos_write(DosState& dos, Registers& regs);
void dos_seek(DosState& dos, Registers& regs);
// 68h, commit: a host file to the disk, the printer's job to its file or spooler.
void dos_commit(DosState& dos, Registers& regs);
// The standard handles 0-4 (CON, CON, CON, AUX, PRN), everything else closed.
void reset_handles(DosState& dos);
void close_all_files(DosState& dos);

// The memory functions: 48h allocate, 49h free, 4Ah resize, over the free memory from
// FREE_MEMORY_SEGMENT up to the top of conventional memory.
void dos_allocate(DosState& dos, Registers& regs);
void dos_free(DosState& dos, Registers& regs);
void dos_resize(DosState& dos, Registers& regs);

// INT 21h 440Dh, the generic IOCTL for block devices.
void dos_block_ioctl(DosState& dos, Registers& regs);

// INT 25h / 26h.
void dos_absolute_read(DosState& dos, Registers& regs);
void dos_absolute_write(DosState& dos, Registers& regs);

}  // namespace pc
