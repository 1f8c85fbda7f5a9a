// Small wrappers around the DOS and BIOS services and the raw machine accesses the program
// needs. A wrapper that can fail returns -1 (handles, status) or 0 (counts, yes/no) and keeps
// the DOS error code in dos_error; success leaves dos_error as it was.
//
// Buffers passed to DOS go through the PC's transfer buffer: the wrappers copy the program's
// data in before the call and out after it.
#pragma once
#include <cstdint>

#include "lib/machine/machine_state.h"

inline constexpr uint16_t& dos_error = machine_state.dos_error;

// Twelve registers in this order (24 bytes).
struct RegisterBlock {
    uint16_t ax, bx, cx, dx, di, si, bp, sp, cs, ds, es, ss;
};

// Loads AX, BX, CX, DX, SI, DI, BP, DS and ES from *in, issues interrupt `number`, stores all
// twelve registers as they are afterwards into *out (which may be in) and returns the flags
// (bit 0 carry). Not re-entrant.
int call_interrupt(int number, const RegisterBlock* in, RegisterBlock* out);

// DOS files (drive numbers count from 0 = A:). file_create_new, select_drive and set_psp are
// part of the library's interface; ZELTIR itself does not call them.
int file_create(const char* name, int attributes);      // handle or -1
int file_create_new(const char* name, int attributes);  // fails if the file exists
int file_open(const char* name, int access_mode);       // handle or -1
int file_close(int handle);                             // -1 on failure
int file_read(int handle, int count, void* buffer);     // bytes read, 0 on failure or at the end
int file_write(int handle, int count, const void* buffer);  // bytes written, 0 on failure
int current_drive();
int select_drive(int drive);  // the number of logical drives
int drive_ready(int drive);   // 1 when one sector could be read, else 0
int psp_segment();
void set_psp(int segment);
// Ends the program with `code` (DOS function 4Ch); does not return.
[[noreturn]] void dos_exit(int code);

// Generic IOCTL for block devices (440Dh, disk category). `block` is the parameter block as
// DOS defines it for the request; it is copied to and from the PC. 0, or -1 with dos_error.
// The transfer address inside a read/write/format track block is a far address in PC memory.
// All but ioctl_get_device_params are part of the library's interface; ZELTIR itself does not call
// them.
int ioctl_get_device_params(int drive, void* block);
int ioctl_set_device_params(int drive, void* block);
int ioctl_read_track(int drive, void* block);
int ioctl_write_track(int drive, void* block);
int ioctl_format_track(int drive, void* block);
int ioctl_verify_track(int drive, void* block);

// The DOS date and time in their FAT forms: time into *time_out, date into *date_out.
void dos_file_stamp(uint16_t* time_out, uint16_t* date_out);
// 1 when a printer on LPT1-3 reports ready (status 90h), else 0.
int printer_ready();
// Makes the characters of `text` (at most 15) the whole contents of the BIOS keyboard buffer.
void stuff_keys(const char* text);
// 0 (none), 87, 287 or 387.
int detect_coprocessor();

// Machine access. poke_byte, in_word and far_call are part of the library's interface; ZELTIR
// itself does not call them.
void enable_interrupts();
void disable_interrupts();
int peek_byte(int segment, int offset);
int peek_word(int segment, int offset);
void poke_byte(int segment, int offset, int value);
void poke_word(int segment, int offset, int value);
int in_byte(int port);
int in_word(int port);
void out_byte(int port, int value);
void out_word(int port, int value);
[[noreturn]] void far_jump(int segment, int offset);
void far_call(int segment, int offset);

// Memory blocks. far_copy_bytes and far_copy_words are part of the library's interface; ZELTIR
// itself does not call them.
void far_copy_bytes(int source_segment, int source_offset, int destination_segment,
                    int destination_offset, int count);  // forward, first byte first
void far_copy_words(int source_segment, int source_offset, int destination_segment,
                    int destination_offset, int count);  // count in 16-bit words
void copy_to_far(const void* source, int destination_segment, int destination_offset, int count);
void* mem_move(void* destination, const void* source, int count);  // overlapping areas too
void* mem_fill(void* destination, int value, int count);
void mem_swap(void* a, void* b, int count);
