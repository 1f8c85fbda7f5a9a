#include "lib/machine/machine_state.h"

constinit MachineState machine_state;

void reset_machine_state() { machine_state = MachineState{}; }
