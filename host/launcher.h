#pragma once
// The launcher: builds the PC from the machine options, powers it on, shows it in the
// terminal (or hands it to the scenario harness) and runs ZELTIR on it.
//
// Exit codes: the program's own; 2 for a refusal before the program starts (bad options, a
// battery file that cannot be used, no usable terminal), with one line on stderr and nothing
// written; 128 + signal for SIGTERM/SIGHUP; 70 for an internal error; 74 when the run ended
// but the battery file could not be written (a reset then does not restart the PC). A machine reset
// re-executes the launcher, so that the PC and the program start again from scratch.
#include <string>
#include <vector>

namespace host {

// The program's entry, as the launcher calls it (ZELTIR's own in the real binary).
using ProgramEntry = int (*)(int argc, char** argv);

int run_launcher(int argc, char** argv, ProgramEntry entry);

// "ZELTIR 1.1" and the build's version line.
std::string version_text();

// Why this process cannot show a full-screen terminal (empty when it can): standard input
// and output must be terminals and TERM must name one, known to terminfo, that can place
// its cursor. Asked before the PC is built, so that a refusal writes nothing at all.
std::string terminal_problem();

}  // namespace host
