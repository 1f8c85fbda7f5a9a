#pragma once
// The PC shown in a real terminal: its screen drawn there whenever the PC sleeps, the terminal's
// keys typed into the PC's keyboard buffer.
//
// Opening takes over the terminal (raw mode, no echo, alternate screen, keypad mode, autowrap
// off) and installs signal handlers; restore() gives it back as it was. SIGTERM, SIGHUP and
// SIGINT only set a flag: the next sleep() throws Terminated so that the launcher can flush the
// battery file, restore the terminal and exit 128 + signo. A crash (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) writes a prepared restore string and dies of the signal as it would have.
//
// ncurses serves for the terminfo entry only (setupterm: capabilities, key strings). Output is
// our own ScreenWriter, not curses' screen: the exact 24-bit VGA colours need no colour-pair
// bookkeeping, only the cells that changed are sent, and each update is one write() we can
// count. Keys are our own KeyDecoder over raw input, with the terminfo key strings added and a
// wait of ESCDELAY milliseconds (30 unless set) for a lone Esc.
#include <cstdint>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "term/key_decoder.h"
#include "term/screen_writer.h"

namespace term {

// Thrown by TerminalFrontend::sleep when a terminating signal arrived, or the terminal hung up
// (SIGHUP then).
struct Terminated {
    int signo;
};

class TerminalFrontend : public pc::Frontend {
public:
    // The terminal on `in_fd` / `out_fd` (standard input and output by default), described by
    // the TERM variable and its terminfo entry. Throws pc::StartupError with a one-line message
    // when they are not a terminal, TERM is unset, "dumb" or unknown, or the terminal cannot
    // place its cursor.
    static std::unique_ptr<TerminalFrontend> open(int in_fd = 0, int out_fd = 1);

    ~TerminalFrontend() override;
    TerminalFrontend(const TerminalFrontend&) = delete;
    TerminalFrontend& operator=(const TerminalFrontend&) = delete;

    void sleep(pc::Machine& machine, int64_t deadline_ns) override;

    // Gives the terminal back: colours reset, cursor visible and of the terminal's own shape,
    // keypad and autowrap as before, alternate screen left, the saved line settings. Signal
    // handlers are removed. Safe to call more than once; the destructor calls it.
    void restore();

    // Every byte written to the terminal since open.
    uint64_t bytes_written() const { return bytes_written_; }
    ColourDepth colour_depth() const { return writer_.caps().depth; }

private:
    TerminalFrontend(int in_fd, int out_fd, TerminalCaps caps);
    void take_over();
    void write_all(const std::string& bytes);
    void query_size();
    void refresh(const pc::VideoView& view, bool bell);
    void handle_signals(const pc::VideoView* view);
    bool deliver(const std::vector<uint16_t>& keys, pc::Machine& machine);
    bool error_tones(const std::vector<pc::Tone>& tones);

    int in_fd_, out_fd_;
    ScreenWriter writer_;
    KeyDecoder decoder_;
    std::string enter_, leave_;
    int rows_ = 25, cols_ = 80;
    bool active_ = false;
    bool high_tone_pending_ = false;  // the last tone taken was the first of the error tones
    uint64_t bytes_written_ = 0;
};

}  // namespace term
