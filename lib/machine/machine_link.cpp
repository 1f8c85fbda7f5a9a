#include "lib/machine/machine_link.h"

#include <cstdio>
#include <cstdlib>

#include "lib/machine/machine_state.h"
#include "pc/program_side.h"

namespace {
pc::ProgramSide* linked_machine = nullptr;
}

void attach_machine(pc::ProgramSide* machine)
{
    linked_machine = machine;
    // The clock's handler routine is installed once per machine; a new machine needs a new one.
    machine_state.clock_routine_installed = false;
}

pc::ProgramSide& attached_machine()
{
    if (linked_machine == nullptr) {
        // A library call before the launcher attached the PC: a wiring fault, not a state the
        // program can recover from.
        std::fputs("LUVOS: no machine attached\n", stderr);
        std::abort();
    }
    return *linked_machine;
}
