#pragma once
// The scenario harness's front-end: instead of a terminal, a test process on the other end of
// an inherited socket. Whenever the PC sleeps, and when the program exits or resets, it sends
// a report of everything a test looks at, then (while the program runs) waits for a command.
//
// Reports (one line each, ending with "end"):
//   report wait | report exit CODE | report reset
//   video MODE ROWS COLS MONOCHROME TEXTMODE
//   cursor ROW COL START END VISIBLE
//   row HHHH...            one per screen row, four hex digits per cell (attribute, character)
//   tones F:D F:D ...      Hz:ms of the tones sounded since the previous report
//   cmos HH...             the RTC chip's bytes
//   kbd HH...              every byte written to the keyboard data port since power-on
//   time NS                the PC's clock
//   end
// Commands (one line each):
//   key HHHH               type this BIOS key word; the program runs on until it next sleeps
//   paste HHHH HHHH ...    type these key words as a terminal's paste: what the BIOS buffer has
//                          no room for waits and goes in as the program empties the buffer (a
//                          key the program refuses ends the paste); the program runs on until
//                          it sleeps with nothing of the paste left to type
//   advance MS             let MS milliseconds of PC time pass, then report again
//   quit                   end the run (so does the end of the stream)
#include <cstdint>
#include <optional>
#include <string>

#include "pc/machine.h"
#include "term/error_signals.h"
#include "term/key_queue.h"

namespace host {

// The test ended the run (a quit command or the end of the stream).
struct HarnessClosed {};

class HarnessFrontend : public pc::Frontend {
public:
    explicit HarnessFrontend(int fd) : fd_(fd) {}

    void sleep(pc::Machine& machine, int64_t deadline_ns) override;
    void keys_wanted(pc::Machine& machine) override;

    // The last word of a run: the program has ended with `code`, or the machine resets.
    void report_exit(pc::Machine& machine, int code);
    void report_reset(pc::Machine& machine);

private:
    void report(pc::Machine& machine, const std::string& header);
    std::string read_command();
    void write_all(const std::string& text);
    size_t type_waiting_keys(pc::Machine& machine);

    int fd_;
    std::string input_;
    std::optional<int64_t> budget_end_ns_;  // while an "advance" is under way
    term::KeyQueue waiting_keys_;           // a paste's keys the BIOS buffer had no room for yet
    term::ErrorSignalEar ear_;
};

}  // namespace host
