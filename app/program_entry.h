// ZELTIR's program entry: the launcher calls it once the PC is attached.
#pragma once

// Runs start-up and the main loop. Ends the program through DOS function 4Ch with
// quit_program's exit code (or restarts the machine on a confirmed reboot); never returns.
int zeltir_main(int argc, char** argv);
