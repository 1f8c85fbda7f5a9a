#pragma once
// The launcher: builds the PC from the machine options, powers it on, shows it in the
// terminal (or hands it to the scenario harness) and runs ZELTIR on it.
//
// Exit codes: the program's own; 2 for a refusal before the program starts (bad options, a
// battery file that cannot be used, no usable terminal), with one line on stderr and nothing
// written; 128 + signal for a signal that ends the process; 70 for an internal error; 74 when
// the run ended but the battery file could not be written (a reset then does not restart the
// PC). When the program itself ends with a code other than 0, the text its screen showed goes
// to standard error once the terminal is back, so that what it said before it failed is seen;
// not after a signal, whose end waits on nothing (standard error may be the terminal that
// reads nothing).
//
// A machine reset builds the PC again in the same process, from the same options, carrying on
// the PC's clock, the chip's time and the battery file's lock; the program starts again from
// its entry, every layer from its values at load. The terminal stays taken and showing the PC
// throughout.
#include <string>
#include <vector>

namespace host {

// The program's entry, as the launcher calls it (ZELTIR's own in the real binary).
using ProgramEntry = int (*)(int argc, char** argv);

int run_launcher(int argc, char** argv, ProgramEntry entry);

// "ZELTIR 1.1" and the build's version line.
std::string version_text();
// The launcher's usage, for --help and -h.
std::string usage_text();

}  // namespace host
