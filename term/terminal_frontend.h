#pragma once
// The PC shown in a real terminal: its screen drawn there whenever the PC sleeps, the terminal's
// keys typed into the PC's keyboard buffer.
//
// Opening takes over the terminal (raw mode, no echo, alternate screen, keypad mode, autowrap
// off) and installs signal handlers; restore() gives it back as it was. Every signal whose
// default ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1 ...)
// only sets a flag (and interrupts the system call it came in, no SA_RESTART): the sleep, or
// a write to a terminal that does not read, throws Terminated so that the launcher can flush
// the battery file, restore the terminal (without waiting for a terminal that does not read)
// and exit 128 + signo. A crash (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS) writes a prepared restore string and dies of the signal as
// it would have. A signal ignored when the terminal is taken over stays ignored.
//
// A machine reset builds the PC again in the same process, on the same front-end: the terminal
// stays raw and showing the PC throughout, so there is no moment in which a key would echo or
// a Ctrl-C end ZELTIR unrestored.
//
// ncurses serves for the terminfo entry only (setupterm: capabilities, key strings). Output is
// our own ScreenWriter, not curses' screen: the exact 24-bit VGA colours need no colour-pair
// bookkeeping, only the cells that changed are sent, and each update is one write() we can
// count. Keys are our own KeyDecoder over raw input, with the terminfo key strings added and a
// wait of ESCDELAY milliseconds (30 unless set) for a lone Esc; what the BIOS buffer's 15 keys
// cannot take waits in a KeyQueue and goes in as the program empties the buffer. A paste ends
// at the first of its keys that the program refuses (its error tones): what waits of it is
// dropped, and so is what the terminal goes on delivering of it until the terminal has been
// quiet for a moment. NO_COLOR (set, not empty) sends no colour at all; the locale's LC_CTYPE
// decides between UTF-8 and the terminal's alternate character set with ASCII look-alikes.
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "term/error_signals.h"
#include "term/key_decoder.h"
#include "term/key_queue.h"
#include "term/screen_writer.h"

namespace term {

// Thrown by TerminalFrontend::sleep when a terminating signal arrived, or the terminal hung up
// (SIGHUP then).
struct Terminated {
    int signo;
};

// Why `in_fd` / `out_fd` cannot show a full screen, in one line (empty when they can): they
// must be terminals and TERM must name one, known to terminfo, that can place its cursor.
std::string terminal_problem(int in_fd = 0, int out_fd = 1);

// Whether the locale's character set is UTF-8 (LC_ALL, LC_CTYPE, LANG, as setlocale reads them).
bool locale_is_utf8();

class TerminalFrontend : public pc::Frontend {
public:
    // The terminal on `in_fd` / `out_fd` (standard input and output by default), described by
    // the TERM variable and its terminfo entry. Throws pc::StartupError with the one line of
    // terminal_problem() when it cannot be used.
    static std::unique_ptr<TerminalFrontend> open(int in_fd = 0, int out_fd = 1);

    ~TerminalFrontend() override;
    TerminalFrontend(const TerminalFrontend&) = delete;
    TerminalFrontend& operator=(const TerminalFrontend&) = delete;

    void sleep(pc::Machine& machine, int64_t deadline_ns) override;
    void keys_wanted(pc::Machine& machine) override;

    // Gives the terminal back: colours reset, cursor visible and of the terminal's own shape,
    // keypad and autowrap as before, alternate screen left, the saved line settings. Signal
    // handlers are removed. Safe to call more than once; the destructor calls it.
    void restore();

    // The PC was built again after a reset: the terminal still shows the old one's screen, so
    // the next update paints the new one's whole.
    void machine_replaced();

    // Every byte written to the terminal since open.
    uint64_t bytes_written() const { return bytes_written_; }
    ColourDepth colour_depth() const { return writer_.caps().depth; }

private:
    TerminalFrontend(int in_fd, int out_fd, TerminalCaps caps);
    void take_over();
    // All of `bytes`, waiting for a terminal that is slow to read. Once a terminating signal
    // is pending: `end_on_signal` throws Terminated at once (the sleep's writes), otherwise
    // the rest is given up within a moment (the take-over and the restore).
    void write_all(const std::string& bytes, bool end_on_signal = false);
    void query_size();
    void refresh(const pc::VideoView& view, bool bell);
    void handle_signals(const pc::VideoView* view);
    bool deliver(const std::vector<uint16_t>& keys, pc::Machine& machine);
    size_t type_waiting_keys(pc::Machine& machine);
    void cut_paste();
    void end_cut();

    int in_fd_, out_fd_;
    ScreenWriter writer_;
    KeyDecoder decoder_;
    KeyQueue waiting_keys_;                     // what the BIOS buffer had no room for yet
    ErrorSignalEar ear_;                        // hears the error tones: the bell, pastes
    bool cutting_paste_ = false;                // the rest of a refused paste is dropped
    std::string enter_screen_, enter_, leave_;  // enter_screen_: the alternate screen
    int rows_ = 25, cols_ = 80;
    bool active_ = false;
    uint64_t bytes_written_ = 0;
};

}  // namespace term
