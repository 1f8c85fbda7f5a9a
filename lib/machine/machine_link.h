// The one link between LUVOS and the PC it runs on.
//
// The launcher (and every test) builds a pc::Machine and attaches it before the first library
// call; from then on the library reaches ports, memory, interrupts and the coprocessor only
// through this machine's program side.
#pragma once

namespace pc {
class Machine;
}

// Makes `machine` the PC that every library operation talks to (nullptr detaches). Resets the
// library's per-machine bookkeeping (the clock's installed handler address).
void attach_machine(pc::Machine* machine);

// The attached PC; only lib/machine's own files use it.
pc::Machine& attached_machine();
