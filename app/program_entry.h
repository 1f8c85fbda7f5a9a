// ZELTIR's program entry: the launcher calls it once the PC is attached.
#pragma once

// Runs start-up and the main loop. Ends the program through DOS function 4Ch with
// quit_program's exit code (or restarts the machine on a confirmed reboot); never returns.
// The host's argument vector is not looked at: the program reads its command line from the
// PSP's command tail, as it would under DOS.
int zeltir_main(int argc, char** argv);

// Every layer's record back to its values at load, as for a program loaded afresh: what
// zeltir_main does first, since a reset starts the program again in the same process.
void reset_program_state();

// 1 when the command line asks to start in the help pager: only the first argument counts, and
// it asks when it contains '?' or "help" in any letter case.
int asks_for_help(int argc, char** argv);

// When the command line asks for help: preselects the Info pull-down and puts one Enter into
// the BIOS keyboard buffer, so that the menu bar starts the help pager at once.
void apply_command_line(int argc, char** argv);
