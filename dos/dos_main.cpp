// Where the start-up hands over: the machine attached, the environment copied, then the
// program as on any other machine.
#include "app/program_entry.h"
#include "dos/dos_machine.h"
#include "lib/machine/machine_link.h"

void copy_environment(uint16_t segment);

extern "C" int dos_main() {
    pc::ProgramSide& machine = dos_machine();
    pc::Registers r;
    r.ax = 0x6200;
    machine.interrupt(0x21, r);
    copy_environment(machine.peek16(r.bx, 0x2C));
    attach_machine(&machine);
    take_breaks_and_critical_errors();
    char name[] = "ZELTIR";
    char* argv[] = {name, nullptr};
    return zeltir_main(1, argv);
}
