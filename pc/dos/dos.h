#pragma once
// The PC's DOS: the INT 21h services the program uses, INT 25h/26h absolute disk access,
// INT 20h, drives mapped to host directories, DOS names resolved only inside them, and the
// character devices (CON, AUX, PRN, NUL ...).
//
// boot() (after the BIOS POST) writes the program segment prefix and puts native routines at
// 0070:xxxx into the vectors 20h, 21h, 25h and 26h.
#include <cstdint>
#include <memory>
#include <string_view>

#include "pc/registers.h"

namespace pc {

class FirmwareSide;
struct DosState;

class Dos {
public:
    explicit Dos(FirmwareSide& machine);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Install the vectors, write the PSP, open the standard handles, select C:.
    void boot();

    // Close every open file, leaving the standard handles, and finish the printer job (exit,
    // reset).
    void flush();

    // The command tail in the PSP at 80h (at most 126 characters; DOS keeps the blank that
    // separates it from the program name, so pass " /?" for "ZELTIR /?"). Kept across resets.
    void set_command_tail(std::string_view tail);

    // The services, as the vectors call them.
    void int20(Registers& regs);
    void int21(Registers& regs);
    void int25(Registers& regs);
    void int26(Registers& regs);

    // DOS error codes (AX after a failed call, carry set).
    static constexpr uint16_t ERROR_INVALID_FUNCTION = 0x01;
    static constexpr uint16_t ERROR_FILE_NOT_FOUND = 0x02;
    static constexpr uint16_t ERROR_PATH_NOT_FOUND = 0x03;
    static constexpr uint16_t ERROR_TOO_MANY_OPEN_FILES = 0x04;
    static constexpr uint16_t ERROR_ACCESS_DENIED = 0x05;
    static constexpr uint16_t ERROR_INVALID_HANDLE = 0x06;
    static constexpr uint16_t ERROR_INSUFFICIENT_MEMORY = 0x08;
    static constexpr uint16_t ERROR_INVALID_BLOCK = 0x09;
    static constexpr uint16_t ERROR_INVALID_ACCESS = 0x0C;
    static constexpr uint16_t ERROR_INVALID_DRIVE = 0x0F;
    static constexpr uint16_t ERROR_WRITE_PROTECT = 0x13;
    static constexpr uint16_t ERROR_UNKNOWN_UNIT = 0x14;
    static constexpr uint16_t ERROR_NOT_READY = 0x15;
    static constexpr uint16_t ERROR_WRITE_FAULT = 0x1D;
    static constexpr uint16_t ERROR_FILE_EXISTS = 0x50;

    static constexpr int MAX_HANDLES = 20;
    static constexpr int LOGICAL_DRIVES = 5;  // A: to E: (LASTDRIVE)

private:
    void write_psp();
    [[noreturn]] void exit(uint8_t code);

    FirmwareSide& machine_;
    std::unique_ptr<DosState> state_;
};

}  // namespace pc
