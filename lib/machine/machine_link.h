// The one link between LUVOS and the PC it runs on.
//
// The launcher (and every test) builds a PC and attaches its program side (pc/program_side.h)
// before the first library call; from then on the library reaches ports, memory, interrupts
// and the coprocessor only through it.
#pragma once

namespace pc {
class ProgramSide;
}

// Makes `machine` the PC that every library operation talks to (nullptr detaches). Resets the
// library's per-machine bookkeeping (the clock's installed handler address).
void attach_machine(pc::ProgramSide* machine);

// The attached PC; only lib/machine's own files use it.
pc::ProgramSide& attached_machine();
