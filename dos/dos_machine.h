// The real machine behind the program's one door, for the DOS build: the program side made of
// the processor's own instructions (machine_primitives.asm, routine_entry.asm).
#pragma once
#include <cstdint>

#include "pc/program_side.h"

// The one machine there is; dos_main attaches it.
pc::ProgramSide& dos_machine();

// The program's data segment (DS = SS = ES), as the start-up set it.
extern "C" uint16_t program_data_segment;

// What the program hooked must be given back however it ends: at DOS function 4Ch, and when
// Ctrl+Break or Ctrl+C ends it.
void give_back_vectors();
// Ends the program as Quit does: vectors and screen given back, exit code 0.
[[noreturn]] void end_program_now();
// Ctrl+Break, Ctrl+C and DOS's critical errors to the program side's own handlers.
void take_breaks_and_critical_errors();
// Set by the Ctrl+Break and Ctrl+C handlers; the next call through the door ends the program.
extern "C" volatile uint8_t break_requested;
