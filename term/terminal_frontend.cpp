#include "term/terminal_frontend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "pc/devices/timer.h"
#include "pc/time_source.h"
#include "store/printable_name.h"
#include "term/terminfo.h"

namespace term {

namespace {

constexpr uint16_t CTRL_C = 0x2E03;  // the BIOS key word: scan code 2Eh, character 03h

// ---- what the signal handlers share with the rest ---------------------------------------
// Plain globals: a handler may touch nothing else. Only one terminal is taken over at a time.

volatile sig_atomic_t g_terminate_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_stop_asked = 0;
int g_wake_pipe[2] = {-1, -1};
// The terminal opened a second time for our output, non-blocking: a terminal that does not
// read must never hold a write (or the restore at exit) beyond a signal. Its own open file, so
// that the shell's descriptor keeps its blocking mode. Opened at each take-over, kept to the
// end (the restore at exit and after a crash writes to it).
int g_write_fd = -1;
// A paste the program refused is over once the terminal has delivered nothing for this long; a
// terminal writes a paste as fast as it is read, a hand types slower.
constexpr int PASTE_QUIET_MS = 50;
// How long the restore tries a terminal that does not read once the run is to end.
constexpr int64_t RESTORE_PATIENCE_NS = 50'000'000;

// The crash handler's restore: prepared at take-over, written with one write().
int g_restore_fd = -1;
char g_restore_bytes[512];
size_t g_restore_size = 0;
int g_termios_fd = -1;
struct termios g_saved_termios;
bool g_have_saved_termios = false;

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int NOTICE_SIGNALS[] = {SIGWINCH, SIGCONT, SIGTSTP};
// Every other signal whose default action ends the process, real-time signals included.
constexpr int TERMINATE_SIGNALS[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE,
                                     SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                                     SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};
struct sigaction g_previous[NSIG];
bool g_installed[NSIG];
bool g_handlers_installed = false;

bool is_one_of(int signo, const int* begin, const int* end) {
    return std::find(begin, end, signo) != end;
}

bool terminates(int signo) {
    return is_one_of(signo, std::begin(TERMINATE_SIGNALS), std::end(TERMINATE_SIGNALS)) ||
           (signo >= SIGRTMIN && signo <= SIGRTMAX);
}

void wake() {
    if (g_wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(g_wake_pipe[1], &byte, 1);
    }
}

void on_terminate(int signo) {
    const int saved_errno = errno;
    g_terminate_signal = signo;
    wake();
    errno = saved_errno;
}

// A handler has left something for handle_signals.
bool signal_noted() {
    return g_terminate_signal || g_resized || g_continued || g_stop_asked;
}

void on_notice(int signo) {
    const int saved_errno = errno;
    if (signo == SIGWINCH) g_resized = 1;
    if (signo == SIGCONT) g_continued = 1;
    if (signo == SIGTSTP) g_stop_asked = 1;
    wake();
    errno = saved_errno;
}

void on_crash(int signo) {
    if (g_restore_fd >= 0 && g_restore_size > 0) {
        [[maybe_unused]] ssize_t n = write(g_restore_fd, g_restore_bytes, g_restore_size);
    }
    if (g_have_saved_termios) tcsetattr(g_termios_fd, TCSANOW, &g_saved_termios);
    signal(signo, SIG_DFL);
    raise(signo);  // delivered when the handler returns, with the default action
}

// At exit, a terminal that nobody gave back is given back here: the launcher may end the
// process on a path that never reaches restore().
void restore_at_exit() {
    if (g_restore_fd >= 0 && g_restore_size > 0) {
        [[maybe_unused]] ssize_t n = write(g_restore_fd, g_restore_bytes, g_restore_size);
    }
    if (g_have_saved_termios) tcsetattr(g_termios_fd, TCSANOW, &g_saved_termios);
    g_restore_size = 0;
    g_have_saved_termios = false;
}

void install_handlers() {
    if (g_handlers_installed) return;
    for (int signo = 1; signo < NSIG; ++signo) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        if (is_one_of(signo, std::begin(CRASH_SIGNALS), std::end(CRASH_SIGNALS))) {
            action.sa_handler = on_crash;
        } else if (is_one_of(signo, std::begin(NOTICE_SIGNALS), std::end(NOTICE_SIGNALS))) {
            action.sa_handler = on_notice;
            action.sa_flags = SA_RESTART;
        } else if (terminates(signo)) {
            // No SA_RESTART: a write to a terminal that does not read, a wait for a child,
            // must end with EINTR so that the run ends now, not when the world goes on.
            action.sa_handler = on_terminate;
        } else {
            continue;
        }
        g_installed[signo] = false;
        if (sigaction(signo, nullptr, &g_previous[signo]) != 0) continue;
        // Ignored by whoever started us (nohup): that was their wish.
        if (g_previous[signo].sa_handler == SIG_IGN && !(g_previous[signo].sa_flags & SA_SIGINFO)) continue;
        g_installed[signo] = sigaction(signo, &action, nullptr) == 0;
    }
    g_handlers_installed = true;
}

void remove_handlers() {
    if (!g_handlers_installed) return;
    for (int signo = 1; signo < NSIG; ++signo)
        if (g_installed[signo]) sigaction(signo, &g_previous[signo], nullptr);
    g_handlers_installed = false;
}

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::string or_default(std::string s, const char* fallback) {
    return s.empty() ? std::string(fallback) : s;
}

void make_raw(struct termios& t) {
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// The terminfo key strings we know what to do with.
struct TerminfoKey {
    const char* name;
    uint16_t key_word;  // 0: swallowed
};
// clang-format off
constexpr TerminfoKey TERMINFO_KEYS[] = {
    {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00},
    {"khome", 0x4700}, {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},
    {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kcbt", 0x0F00},  {"kbs", 0x0E08},
    {"kent", 0x1C0D},  {"kf1", 0x3B00},   {"kf2", 0x3C00},   {"kf3", 0x3D00},
    {"kf4", 0x3E00},   {"kf5", 0x3F00},   {"kf6", 0x4000},   {"kf7", 0x4100},
    {"kf8", 0x4200},   {"kf9", 0x4300},   {"kf10", 0x4400},  {"kf11", 0},
    {"kf12", 0},       {"kb2", 0},
};
// clang-format on

}  // namespace

bool locale_is_utf8() {
    setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

std::string terminal_problem(int in_fd, int out_fd) {
    if (!isatty(in_fd) || !isatty(out_fd))
        return "no terminal (standard input and output must be a terminal)";
    const char* term_name = std::getenv("TERM");
    if (term_name == nullptr || *term_name == '\0') return "no terminal type (TERM is not set)";
    if (std::strcmp(term_name, "dumb") == 0) return "the terminal type \"dumb\" cannot show a full screen";
    std::string error;
    if (!load_terminfo(term_name, out_fd, error)) return error;
    if (terminfo_string("cup").empty())
        return "the terminal " + store::quoted_name(term_name) + " cannot place its cursor";
    return {};
}

std::unique_ptr<TerminalFrontend> TerminalFrontend::open(int in_fd, int out_fd) {
    if (const std::string problem = terminal_problem(in_fd, out_fd); !problem.empty())
        throw pc::StartupError(problem);

    TerminalCaps caps;
    const bool rgb = terminfo_flag("RGB") || terminfo_flag("Tc") || terminfo_number("RGB") > 0 ||
                     !terminfo_string("RGB").empty();
    caps.depth = detect_colour_depth(std::getenv("COLORTERM"), rgb, terminfo_number("colors"));
    // NO_COLOR asks for no colour at all: the monochrome looks in the terminal's own colours.
    if (const char* no_colour = std::getenv("NO_COLOR"); no_colour && *no_colour)
        caps.depth = ColourDepth::none;
    caps.no_colour_video = std::max(terminfo_number("ncv"), 0);
    caps.utf8 = locale_is_utf8();
    if (!caps.utf8) {
        caps.acs_pairs = terminfo_string("acsc");
        caps.enter_acs = terminfo_string("smacs");
        caps.leave_acs = terminfo_string("rmacs");
    }
    caps.clear = or_default(terminfo_string("clear"), "\x1b[H\x1b[2J");
    caps.left_one = terminfo_string("cub1");
    caps.down_one = terminfo_string("cud1");
    caps.column_address = !terminfo_string("hpa").empty();
    caps.row_address = !terminfo_string("vpa").empty();
    caps.hide_cursor = terminfo_string("civis");
    caps.show_cursor = terminfo_string("cnorm");
    if (caps.hide_cursor.empty()) caps.show_cursor.clear();  // a cursor we cannot hide stays as it is
    // The PC's cursor blinks: blinking block (1) and blinking underline (3).
    caps.block_cursor = terminfo_string("Ss", 1);
    caps.underline_cursor = terminfo_string("Ss", 3);
    if (caps.underline_cursor.empty()) caps.block_cursor.clear();
    // The writer sends REP itself as ECMA-48 has it (CSI n b after the glyph), which is the form
    // terminfo entries give; an entry without it, or with another form, gets no REP.
    const std::string rep = terminfo_string("rep");
    caps.repeat = rep.find("\x1b[") != std::string::npos && !rep.empty() && rep.back() == 'b';
    // Inside tmux or screen the multiplexer reads our bytes, whatever TERM names (a TERM of
    // xterm-256color is a common setting there): tmux before 2.6 takes no REP at all, nor has
    // screen's own entry one, and rows would come out short.
    for (const char* multiplexer : {"TMUX", "STY"})
        if (const char* v = std::getenv(multiplexer); v && *v) caps.repeat = false;

    std::unique_ptr<TerminalFrontend> frontend(new TerminalFrontend(in_fd, out_fd, caps));
    for (const TerminfoKey& key : TERMINFO_KEYS) {
        const std::string bytes = terminfo_string(key.name);
        if (!bytes.empty()) frontend->decoder_.add_sequence(bytes, key.key_word);
    }
    frontend->decoder_.set_escape_delay_ns(escape_delay_ns(std::getenv("ESCDELAY")));

    const std::string smcup = terminfo_string("smcup"), rmcup = terminfo_string("rmcup");
    const std::string smkx = terminfo_string("smkx"), rmkx = terminfo_string("rmkx");
    frontend->enter_screen_ = smcup;
    // enacs designates the line-drawing set where smacs only selects it (screen's SO).
    const std::string enacs = caps.enter_acs.empty() ? std::string() : terminfo_string("enacs");
    frontend->enter_ = smkx + enacs + or_default(terminfo_string("rmam"), "\x1b[?7l") + caps.clear;
    std::string& leave = frontend->leave_;
    leave = caps.leave_acs + or_default(terminfo_string("sgr0"), "\x1b[0m");
    leave += rmkx;
    leave += or_default(terminfo_string("smam"), "\x1b[?7h");
    if (!caps.block_cursor.empty()) leave += or_default(terminfo_string("Se"), "\x1b[0 q");
    leave += caps.show_cursor;
    // Without an alternate screen, at least leave no PC screen behind.
    leave += rmcup.empty() ? caps.clear : rmcup;

    frontend->take_over();
    return frontend;
}

TerminalFrontend::TerminalFrontend(int in_fd, int out_fd, TerminalCaps caps)
    : in_fd_(in_fd), out_fd_(out_fd), writer_(std::move(caps)) {}

TerminalFrontend::~TerminalFrontend() {
    restore();
}

void TerminalFrontend::take_over() {
    struct termios saved;
    if (tcgetattr(in_fd_, &saved) != 0) throw pc::StartupError("cannot read the terminal's settings");
    struct termios raw = saved;
    make_raw(raw);
    if (tcsetattr(in_fd_, TCSANOW, &raw) != 0) throw pc::StartupError("cannot set the terminal to raw mode");

    if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        tcsetattr(in_fd_, TCSANOW, &saved);
        throw pc::StartupError("cannot create a pipe for signals");
    }
    // The terminal of this take-over (a test may take over several in turn).
    if (g_write_fd >= 0) ::close(g_write_fd);
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", out_fd_);
    g_write_fd = ::open(self, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    g_saved_termios = saved;
    g_termios_fd = in_fd_;
    g_have_saved_termios = true;
    g_restore_fd = g_write_fd >= 0 ? g_write_fd : out_fd_;
    g_restore_size = std::min(leave_.size(), sizeof g_restore_bytes);
    std::memcpy(g_restore_bytes, leave_.data(), g_restore_size);
    g_terminate_signal = 0;
    g_resized = 0;
    g_continued = 0;
    g_stop_asked = 0;
    install_handlers();
    static const bool at_exit_registered = std::atexit(restore_at_exit) == 0;
    (void)at_exit_registered;
    active_ = true;

    write_all(enter_screen_ + enter_);
    query_size();
    writer_.invalidate();
}

void TerminalFrontend::machine_replaced() {
    writer_.invalidate();
}

void TerminalFrontend::restore() {
    if (!active_) return;
    active_ = false;
    write_all(leave_);
    // TCSANOW: a drain would wait for a terminal that may never read again.
    if (g_have_saved_termios) tcsetattr(g_termios_fd, TCSANOW, &g_saved_termios);
    g_have_saved_termios = false;
    g_restore_fd = -1;
    g_restore_size = 0;
    remove_handlers();
}

void TerminalFrontend::write_all(const std::string& bytes, bool end_on_signal) {
    const int fd = g_write_fd >= 0 ? g_write_fd : out_fd_;
    int64_t give_up_ns = -1;
    size_t done = 0;
    while (done < bytes.size()) {
        // A terminal that does not read holds us only until the run is to end.
        if (g_terminate_signal) {
            if (end_on_signal) throw Terminated{int(g_terminate_signal)};
            const int64_t now = monotonic_ns();
            if (give_up_ns < 0) give_up_ns = now + RESTORE_PATIENCE_NS;
            if (now >= give_up_ns) return;
        }
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            bytes_written_ += uint64_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Woken by room in the terminal or by a signal; the signal's flag stays for later.
            pollfd p[2] = {{fd, POLLOUT, 0}, {g_wake_pipe[0], POLLIN, 0}};
            const int timeout_ms =
                give_up_ns < 0 ? -1 : int(std::max<int64_t>(1, (give_up_ns - monotonic_ns()) / 1'000'000));
            if (::poll(p, 2, timeout_ms) > 0 && (p[1].revents & POLLIN)) {
                char drain[64];
                while (read(g_wake_pipe[0], drain, sizeof drain) > 0) {}
            }
        } else {
            return;  // the terminal is gone; the hang-up arrives as input end or SIGHUP
        }
    }
}

void TerminalFrontend::query_size() {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        cols_ = ws.ws_col;
        return;
    }
    // Some pseudo-terminals report no size: trust the terminfo entry, else assume the PC's.
    rows_ = terminfo_number("lines") > 0 ? terminfo_number("lines") : 25;
    cols_ = terminfo_number("cols") > 0 ? terminfo_number("cols") : 80;
}

void TerminalFrontend::refresh(const pc::VideoView& view, bool bell) {
    const std::string& out = writer_.update(view, rows_, cols_);
    if (bell) write_all(out + '\a', true);
    else if (!out.empty()) write_all(out, true);
}

void TerminalFrontend::handle_signals(const pc::VideoView* view) {
    char drain[64];
    while (read(g_wake_pipe[0], drain, sizeof drain) > 0) {}
    if (g_terminate_signal) throw Terminated{int(g_terminate_signal)};
    if (g_stop_asked) {
        // Asked to stop (kill -TSTP; the raw terminal sends no Ctrl+Z): the shell gets its
        // terminal back while we are stopped, and SIGCONT takes it again below.
        g_stop_asked = 0;
        write_all(leave_);
        tcsetattr(in_fd_, TCSANOW, &g_saved_termios);
        struct sigaction ours {
        }, stop{};
        stop.sa_handler = SIG_DFL;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGTSTP, &stop, &ours);
        raise(SIGTSTP);
        sigaction(SIGTSTP, &ours, nullptr);
        g_continued = 1;
    }
    bool repaint = false;
    if (g_continued) {
        // Back from a stop: whoever had the terminal meanwhile may have changed its modes.
        g_continued = 0;
        struct termios raw = g_saved_termios;
        make_raw(raw);
        tcsetattr(in_fd_, TCSANOW, &raw);
        write_all(enter_screen_ + enter_, true);
        repaint = true;
    }
    if (g_resized) {
        g_resized = 0;
        repaint = true;
    }
    if (repaint) {
        query_size();
        writer_.invalidate();
        if (view) refresh(*view, false);
    }
}

bool TerminalFrontend::deliver(const std::vector<uint16_t>& keys, pc::Machine& machine) {
    const KeyQueue::TypeKey type = [&machine](uint16_t key) { return machine.type_key(key); };
    bool lost = false;
    for (uint16_t key : keys) {
        // Behind a notice the PC's screen cannot be seen, nor its Quit found: Ctrl+C there
        // ends ZELTIR as an interrupt would (elsewhere it is the PC's key).
        if (key == CTRL_C && writer_.showing_notice()) throw Terminated{SIGINT};
        if (cutting_paste_) continue;
        if (!waiting_keys_.offer(key, type)) lost = true;
    }
    if (lost) write_all("\a", true);  // even the keys waiting beyond the BIOS buffer are too many
    return !keys.empty() && !cutting_paste_;
}

size_t TerminalFrontend::type_waiting_keys(pc::Machine& machine) {
    return waiting_keys_.drain([&machine](uint16_t key) { return machine.type_key(key); });
}

// The program refused a key while keys of its paste still wait: they go, and so does what the
// terminal still delivers of the paste, so that a paste of keys nobody takes holds the program
// only for those already in the BIOS buffer.
void TerminalFrontend::cut_paste() {
    if (waiting_keys_.drop() > 0) cutting_paste_ = true;
}

void TerminalFrontend::end_cut() {
    cutting_paste_ = false;
    // What is left of a sequence belonged to the paste.
    (void)decoder_.expire(std::numeric_limits<int64_t>::max());
}

void TerminalFrontend::keys_wanted(pc::Machine& machine) {
    if (ear_.listen(machine.timer().tones()).refused_key) cut_paste();
    type_waiting_keys(machine);
}

void TerminalFrontend::sleep(pc::Machine& machine, int64_t deadline_ns) {
    // Only with a signal noted: a wake pipe left with a byte in it wakes the poll below, which
    // drains it, so an idle wake needs no read of its own.
    if (signal_noted()) handle_signals(nullptr);
    const pc::VideoView& view = machine.video_view();
    const ErrorSignals heard = ear_.listen_taken(machine.take_tones());
    if (heard.refused_key) cut_paste();
    refresh(view, heard.menu_refusal);

    // The program has read keys since: what waits beyond the BIOS buffer goes in now.
    if (type_waiting_keys(machine) > 0) return;

    pc::TimeSource& time = machine.time();
    for (;;) {
        if (deliver(decoder_.expire(monotonic_ns()), machine)) return;

        int timeout_ms = 0;
        if (!time.is_virtual()) {
            const int64_t now = time.now_ns();
            if (now >= deadline_ns) return;
            int64_t wait_ns = deadline_ns - now;
            const int64_t key_deadline = decoder_.deadline_ns();
            if (key_deadline >= 0)
                wait_ns = std::min(wait_ns, std::max<int64_t>(0, key_deadline - monotonic_ns()));
            // Rounded up, so that we never wake just before the deadline and spin.
            timeout_ms = int(std::min<int64_t>((wait_ns + 999'999) / 1'000'000, 1'000'000));
            if (cutting_paste_) timeout_ms = std::min(timeout_ms, PASTE_QUIET_MS);
        }

        pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout_ms);
        if (ready < 0 && errno != EINTR) throw Terminated{SIGHUP};
        // Quiet for a moment (a virtual clock has no moments: nothing waiting is quiet): the
        // refused paste is over, and what comes now is typed after it.
        if (ready == 0 && cutting_paste_ && (time.is_virtual() || timeout_ms >= PASTE_QUIET_MS)) end_cut();
        if (ready > 0 && (fds[1].revents & POLLIN)) handle_signals(&view);
        if (signal_noted()) handle_signals(&view);
        if (ready > 0 && (fds[0].revents & POLLNVAL)) throw Terminated{SIGHUP};  // input closed under us
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char bytes[4096];
            const ssize_t n = read(in_fd_, bytes, sizeof bytes);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) throw Terminated{SIGHUP};
            if (n > 0 && deliver(decoder_.feed(std::string_view(bytes, size_t(n)), monotonic_ns()), machine))
                return;
        }
        if (time.is_virtual()) {
            // A virtual clock does not wait for the world: it moves to the deadline at once.
            time.advance_to(deadline_ns);
            return;
        }
    }
}

}  // namespace term
