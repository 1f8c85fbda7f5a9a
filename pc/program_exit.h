#pragma once
// How a run of the program on the PC ends, thrown out of the program side to the launcher.

namespace pc {

// Thrown by INT 21h function 4Ch: the program has ended with this exit code.
struct ProgramExit {
    int code;
};

// Thrown by a far jump to F000:FFF0: the machine resets. The launcher runs POST and the
// program again, the battery file keeping the CMOS.
struct MachineReset {};

}  // namespace pc
