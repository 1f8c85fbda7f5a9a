#include "term/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "pc/time_source.h"
#include "support/test_pc.h"
#include "support/unknown_sequences_fail.h"

namespace term {
namespace {

// TERM and COLORTERM set for one test (and TMUX and STY unset, or TMUX as given), put back
// afterwards.
class Environment {
public:
    Environment(const char* term, const char* colorterm, const char* tmux = nullptr) {
        for (const char* name : {"TERM", "COLORTERM", "TMUX", "STY"}) save(name);
        set("TERM", term);
        set("COLORTERM", colorterm);
        set("TMUX", tmux);
        set("STY", nullptr);
    }
    ~Environment() {
        for (auto& [name, value] : saved_) set(name.c_str(), value ? value->c_str() : nullptr);
    }

private:
    void save(const char* name) {
        const char* v = std::getenv(name);
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    static void set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A pseudo-terminal whose screen side is read by a thread of its own, so that the front-end's
// writes never block on a full buffer.
class Pty {
public:
    Pty(int rows = 25, int cols = 80) {
        winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = uint16_t(cols);
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
        reader_ = std::thread([this] {
            char buffer[4096];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 10) <= 0) continue;
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n <= 0) continue;
                std::lock_guard lock(mutex_);
                output_.append(buffer, size_t(n));
            }
        });
    }
    ~Pty() {
        stop_ = true;
        reader_.join();
        close(slave_);
        close(master_);
    }
    int slave() const { return slave_; }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // As much of `bytes` as the terminal takes within a moment; how much that was.
    size_t type_some(std::string_view bytes) {
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        pollfd p{master_, POLLOUT, 0};
        if (::poll(&p, 1, 10) <= 0) return 0;
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        return n > 0 ? size_t(n) : 0;
    }
    // The bytes typed that the other side has not read yet.
    int unread() const {
        int n = 0;
        ioctl(slave_, FIONREAD, &n);
        return n;
    }
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = uint16_t(cols);
        ioctl(master_, TIOCSWINSZ, &ws);
    }
    // What the front-end wrote since the last call: whatever arrives until the line has been
    // quiet for a while (longer when nothing came yet, for a loaded machine).
    std::string take() {
        size_t seen = 0;
        for (int quiet = 0, waited = 0; waited < 2000; waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard lock(mutex_);
            quiet = output_.size() == seen ? quiet + 1 : 0;
            seen = output_.size();
            if (quiet >= (seen ? 3 : 10)) break;
        }
        std::lock_guard lock(mutex_);
        return std::exchange(output_, std::string());
    }

private:
    int master_ = -1, slave_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string output_;
};

class TerminalFrontendTest : public ::testing::Test {
protected:
    // A fresh PC for each call (the one before goes), with no front-end until the test gives it
    // one; on the host's clock unless `virtual_time`.
    pc::Machine* machine(bool virtual_time, pc::DisplayKind display = pc::DisplayKind::vga) {
        pc_.config.display = display;
        if (!virtual_time) {
            pc_.config.time.kind = pc::TimeConfig::Kind::real;
            pc_.config.time.start_local_seconds.reset();
        }
        pc::Machine* m = &pc_.build();
        m->power_on();
        return m;
    }

    static uint16_t read_key(pc::Machine& m) {
        pc::Registers regs;
        regs.ax = 0x0100;
        m.interrupt(0x16, regs);
        if (regs.zero()) return 0;
        regs.ax = 0x0000;
        m.interrupt(0x16, regs);
        return regs.ax;
    }

    // A tone as the program sounds one: `divisor` on counter 2, `units` of its busy loop.
    static void sound(pc::Machine& m, uint16_t divisor, uint32_t units = 20) {
        m.out8(0x43, 0xB6);
        m.out8(0x42, uint8_t(divisor));
        m.out8(0x42, uint8_t(divisor >> 8));
        const uint8_t saved = m.in8(0x61);
        m.out8(0x61, uint8_t(saved | 3));
        m.cpu_loop(2801 * units);
        m.out8(0x61, saved);
    }
    // The error tones of a menu that does not take a key.
    static void refuse(pc::Machine& m) {
        sound(m, 1'331'000 / 2000, 2);
        sound(m, 1'331'000 / 500, 2);
    }

    test_support::TestPc pc_{"term"};
};

TEST_F(TerminalFrontendTest, RefusesWhatIsNoTerminal) {
    Environment env("xterm-256color", nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_THROW(TerminalFrontend::open(fds[0], fds[1]), pc::StartupError);
    close(fds[0]);
    close(fds[1]);

    Pty pty;
    for (const char* term : {static_cast<const char*>(nullptr), "", "dumb", "no-such-terminal-zz"}) {
        Environment bad(term, nullptr);
        try {
            TerminalFrontend::open(pty.slave(), pty.slave());
            ADD_FAILURE() << "opened with TERM=" << (term ? term : "(unset)");
        } catch (const pc::StartupError& e) {
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    EXPECT_EQ(pty.take(), "");  // nothing was written to a terminal it refused
}

TEST_F(TerminalFrontendTest, TakesOverAndGivesBackTheTerminal) {
    Environment env("xterm-256color", nullptr);
    Pty pty;
    termios before;
    tcgetattr(pty.slave(), &before);
    {
        auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
        EXPECT_EQ(frontend->colour_depth(), ColourDepth::xterm256);
        const std::string enter = pty.take();
        EXPECT_NE(enter.find("\x1b[?1049h"), std::string::npos);  // alternate screen
        EXPECT_NE(enter.find("\x1b[?7l"), std::string::npos);     // autowrap off
        termios raw;
        tcgetattr(pty.slave(), &raw);
        EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG));

        frontend->restore();
        const std::string leave = pty.take();
        EXPECT_NE(leave.find("\x1b[?1049l"), std::string::npos);
        EXPECT_NE(leave.find("\x1b[?25h"), std::string::npos);
        EXPECT_NE(leave.find("\x1b[?7h"), std::string::npos);
        EXPECT_NE(leave.find("\x1b[2 q"), std::string::npos);  // the terminal's own cursor shape
        frontend->restore();                                   // again: nothing more
        EXPECT_EQ(pty.take(), "");
        EXPECT_EQ(frontend->bytes_written(), enter.size() + leave.size());
    }
    termios after;
    tcgetattr(pty.slave(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// A reset builds the PC again on the same front-end: the terminal stays raw on the old PC's
// screen, and the new PC's screen is painted whole, even where its cells look the same.
TEST_F(TerminalFrontendTest, AReplacedMachineIsPaintedWholeOnATerminalThatStaysTaken) {
    Environment env("xterm-256color", "truecolor");
    Pty pty;
    pc::Machine* first = machine(true);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    first->poke16(0xB800, 0, 0x1F5A);
    frontend->sleep(*first, first->time().now_ns() + 5'000'000);
    pty.take();

    pc::Machine* second = machine(true);  // the first one goes
    second->poke16(0xB800, 0, 0x1F5A);
    frontend->machine_replaced();
    termios now;
    tcgetattr(pty.slave(), &now);
    EXPECT_FALSE(now.c_lflag & (ECHO | ICANON | ISIG));
    frontend->sleep(*second, second->time().now_ns() + 5'000'000);
    const std::string screen = pty.take();
    EXPECT_EQ(screen.find("\x1b[?1049h"), std::string::npos);  // on the alternate screen still
    EXPECT_NE(screen.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(screen.find("\x1b[0;38;2;255;255;255;48;2;0;0;170mZ"), std::string::npos);
    frontend->restore();
}

TEST_F(TerminalFrontendTest, SleepPaintsTheScreenOnceAndTypesKeys) {
    Environment env("xterm-256color", "truecolor");
    Pty pty;
    auto m = machine(false);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    pty.take();
    m->poke16(0xB800, 0, 0x1F5A);  // 'Z' bright white on blue at the top left

    auto t0 = std::chrono::steady_clock::now();
    frontend->sleep(*m, m->time().now_ns() + 40'000'000);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(35));
    const std::string screen = pty.take();
    EXPECT_NE(screen.find("\x1b[0;38;2;255;255;255;48;2;0;0;170mZ"), std::string::npos);

    // Nothing changed: nothing written.
    const uint64_t before = frontend->bytes_written();
    frontend->sleep(*m, m->time().now_ns() + 5'000'000);
    EXPECT_EQ(frontend->bytes_written(), before);

    // Keys end the wait at once.
    pty.type("a\x1b[A\x1bOP\x1b[15~\x7f");
    t0 = std::chrono::steady_clock::now();
    frontend->sleep(*m, m->time().now_ns() + 5 * store::NS_PER_SECOND);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    for (uint16_t expected : {0x1E61, 0x4800, 0x3B00, 0x3F00, 0x0E08}) EXPECT_EQ(read_key(*m), expected);
    EXPECT_EQ(read_key(*m), 0);

    // A lone Esc comes through after the short wait, not at the deadline.
    pty.type("\x1b");
    t0 = std::chrono::steady_clock::now();
    while (read_key(*m) == 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(3))
        frontend->sleep(*m, m->time().now_ns() + 5 * store::NS_PER_SECOND);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));

    frontend->restore();
}

TEST_F(TerminalFrontendTest, APasteBeyondTheBiosBufferArrivesWholeAndInOrder) {
    Environment env("xterm-256color", nullptr);
    Pty pty;
    auto m = machine(false);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    pty.take();
    // A 26-letter name, then 40 PgDn, in one delivery.
    std::string pasted = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 40; ++i) pasted += "\x1b[6~";
    pty.type(pasted);
    frontend->sleep(*m, m->time().now_ns() + store::NS_PER_SECOND);
    std::vector<uint16_t> typed;
    int in_buffer = 0;
    while (uint16_t key = read_key(*m)) typed.push_back(key), ++in_buffer;
    EXPECT_EQ(in_buffer, 15) << "the BIOS buffer holds 15";
    // Each sleep of the program that has read them brings in the next ones.
    for (int round = 0; round < 10 && typed.size() < 66; ++round) {
        frontend->sleep(*m, m->time().now_ns() + store::NS_PER_SECOND);
        while (uint16_t key = read_key(*m)) typed.push_back(key);
    }
    ASSERT_EQ(typed.size(), 66u);
    EXPECT_EQ(typed[0], 0x1E61);                                                  // a
    EXPECT_EQ(typed[25], 0x2C7A);                                                 // z
    for (size_t i = 26; i < typed.size(); ++i) EXPECT_EQ(typed[i], 0x5100) << i;  // PgDn
    EXPECT_EQ(pty.take().find('\a'), std::string::npos) << "no key lost, no bell";
    frontend->restore();
}

// A program that empties the keyboard buffer (check, read, until none waits) empties what
// waits of a paste in the front-end as well: a key typed before a flush never counts after it.
// Read as they come, the keys of the paste arrive whole, with no sleep between.
TEST_F(TerminalFrontendTest, EmptyingTheBufferTakesWhatWaitsInTheFrontEnd) {
    Environment env("xterm-256color", nullptr);
    Pty pty;
    auto m = machine(false);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    m->set_frontend(frontend.get());
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    pty.take();
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";

    pty.type(letters);
    frontend->sleep(*m, m->time().now_ns() + store::NS_PER_SECOND);
    std::string typed;
    while (uint16_t key = read_key(*m)) typed += char(key);
    EXPECT_EQ(typed, letters);

    pty.type(letters);
    frontend->sleep(*m, m->time().now_ns() + store::NS_PER_SECOND);
    EXPECT_EQ(read_key(*m), 0x1E61);
    while (read_key(*m) != 0) {}  // the flush
    frontend->sleep(*m, m->time().now_ns() + 100'000'000);
    EXPECT_EQ(read_key(*m), 0) << "a key of the paste came after the flush";
    m->set_frontend(nullptr);
    frontend->restore();
}

// A paste of keys that the program refuses, each with its error tones, ends at the first of
// them: a megabyte of bytes that are no UTF-8 (Alt+A each) is read to its end while the
// program refuses a few, and the key typed after it is the next the program reads.
TEST_F(TerminalFrontendTest, APasteEndsAtTheFirstKeyTheProgramRefuses) {
    Environment env("xterm-256color", nullptr);
    Pty pty;
    auto m = machine(false);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    m->set_frontend(frontend.get());
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    pty.take();

    constexpr size_t FLOOD = 1 << 20;
    std::atomic<size_t> written{0};
    std::atomic<bool> done{false};
    std::thread typist([&] {
        const std::string chunk(4096, '\xE1');
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (written < FLOOD && std::chrono::steady_clock::now() < give_up && !done)
            written += pty.type_some(std::string_view(chunk).substr(0, FLOOD - written));
        if (written < FLOOD) return;
        // All of it read; the front-end drops what is left of it once the terminal is quiet.
        while (pty.unread() > 0 && std::chrono::steady_clock::now() < give_up && !done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        pty.type("q");
    });
    size_t refused = 0;
    uint16_t key = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
        key = read_key(*m);
        if (key == 0x1071) break;
        if (key == 0) continue;
        EXPECT_EQ(key, 0x1E00) << "Alt+A";
        refuse(*m);
        ++refused;
    }
    done = true;
    typist.join();
    EXPECT_EQ(written, FLOOD) << "the flood was not read to its end";
    EXPECT_EQ(key, 0x1071) << "the key after the flood";
    EXPECT_LT(refused, 1000u);
    m->set_frontend(nullptr);
    frontend->restore();
}

TEST_F(TerminalFrontendTest, ErrorTonesRingTheBellOnce) {
    Environment env("xterm-256color", nullptr);
    Pty pty;
    auto m = machine(false);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    pty.take();

    sound(*m, 1'331'000 / 2000);  // the program's own divisors, 10 % low
    sound(*m, 1'331'000 / 500);
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    EXPECT_EQ(pty.take(), "\a");

    sound(*m, 1'331'000 / 5000);  // "Done": no bell
    sound(*m, 1'331'000 / 1400);  // a refused character: no bell
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    EXPECT_EQ(pty.take(), "");
    frontend->restore();
}

TEST_F(TerminalFrontendTest, ResizeShowsANoticeUntilTheTerminalIsBigEnough) {
    Environment env("xterm-256color", nullptr);
    Pty pty;
    auto m = machine(false);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    m->poke16(0xB800, 0, 0x0758);  // 'X'
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    pty.take();

    pty.resize(20, 70);
    raise(SIGWINCH);  // the pty is not our controlling terminal: tell ourselves
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    const std::string notice = pty.take();
    EXPECT_NE(notice.find("ZELTIR needs a terminal of at least 80x25; this one is 70x20."),
              std::string::npos);
    EXPECT_NE(notice.find("Ctrl+C"), std::string::npos) << "the way out";
    EXPECT_EQ(notice.find('X'), std::string::npos);
    // Other keys still reach the PC behind the notice.
    pty.type("a");
    frontend->sleep(*m, m->time().now_ns() + 200'000'000);
    EXPECT_EQ(read_key(*m) & 0xFF, 'a');

    pty.resize(25, 80);
    raise(SIGWINCH);
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    const std::string repaint = pty.take();
    EXPECT_NE(repaint.find("X"), std::string::npos);
    EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);

    // Behind the notice Ctrl+C ends ZELTIR as SIGINT does; on the PC's screen it is a key.
    pty.resize(20, 70);
    raise(SIGWINCH);
    frontend->sleep(*m, m->time().now_ns() + 1'000'000);
    pty.take();
    pty.type("\x03");
    try {
        frontend->sleep(*m, m->time().now_ns() + 2'000'000'000);
        ADD_FAILURE() << "Ctrl+C behind the notice did not end the run";
    } catch (const Terminated& t) {
        EXPECT_EQ(t.signo, SIGINT);
    }
    frontend->restore();
}

TEST_F(TerminalFrontendTest, TerminatingSignalsAndHangUpThrow) {
    Environment env("xterm-256color", nullptr);
    auto m = machine(false);
    for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM,
                      SIGXCPU, SIGXFSZ, SIGRTMIN + 3}) {
        Pty pty;
        auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
        raise(signo);
        try {
            frontend->sleep(*m, m->time().now_ns() + store::NS_PER_SECOND);
            ADD_FAILURE() << "no Terminated for " << signo;
        } catch (const Terminated& t) {
            EXPECT_EQ(t.signo, signo);
        }
        frontend->restore();
        struct sigaction now;
        sigaction(signo, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);  // our handler is gone again
    }
}

TEST_F(TerminalFrontendTest, VirtualTimeMovesToTheDeadlineWithoutWaiting) {
    Environment env("xterm-256color", nullptr);
    Pty pty;
    auto m = machine(true);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    const int64_t deadline = m->time().now_ns() + 10 * store::NS_PER_SECOND;
    const auto t0 = std::chrono::steady_clock::now();
    frontend->sleep(*m, deadline);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(m->time().now_ns(), deadline);
    frontend->restore();
}

// A crash, or an exit that never gave the terminal back, leaves it usable all the same.
TEST_F(TerminalFrontendTest, CrashOrForgottenRestoreStillRestoresTheTerminal) {
    Environment env("xterm-256color", nullptr);
    for (const bool crash : {true, false}) {
        // No reader thread here: a child forked while another thread holds the allocator's
        // lock can hang in its exit handlers. The little the child writes fits the pty's buffer.
        int master = -1, slave = -1;
        winsize ws{25, 80, 0, 0};
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto frontend = TerminalFrontend::open(slave, slave);
            if (crash) raise(SIGSEGV);
            std::exit(3);  // the front-end is never destroyed
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (crash) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
        }
        std::string out;
        char buffer[4096];
        for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 100) > 0;) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, size_t(n));
        }
        EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << crash;
        termios after;
        tcgetattr(slave, &after);
        EXPECT_TRUE(after.c_lflag & ECHO) << crash;
        close(slave);
        close(master);
    }
}

// The Linux console shows an underline as a colour of its own (its ncv says so): there the
// monochrome underline goes without colour, and with it where the terminal can show both.
TEST_F(TerminalFrontendTest, UnderlineWithColourOnlyWhereTheTerminalShowsBoth) {
    for (const auto& [term_name, colour] : {std::pair{"linux", false}, std::pair{"xterm-256color", true}}) {
        SCOPED_TRACE(term_name);
        Environment env(term_name, nullptr);
        Pty pty;
        auto m = machine(false, pc::DisplayKind::mda);
        auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
        testing_support::TerminalModel vt(25, 80, testing_support::unknown_sequences_fail());
        vt.feed(pty.take());
        m->poke16(0xB000, 0, 0x0155);  // 'U' underlined
        frontend->sleep(*m, m->time().now_ns() + 1'000'000);
        vt.feed(pty.take());
        EXPECT_EQ(vt.at(0, 0).glyph, "U");
        EXPECT_EQ(vt.at(0, 0).rendition.fg.empty(), !colour);
        EXPECT_TRUE(vt.at(0, 0).rendition.underline);
        frontend->restore();
    }
}

// A row of one glyph goes out as the glyph and REP where the terminal has it; inside tmux,
// whose TERM may still name xterm, the multiplexer would drop the repeats.
TEST_F(TerminalFrontendTest, RepeatsRunsExceptInsideAMultiplexer) {
    for (const auto& [tmux, repeats] : {std::pair<const char*, bool>{nullptr, true},
                                        std::pair<const char*, bool>{"/tmp/tmux-0/default,1,0", false}}) {
        SCOPED_TRACE(tmux ? tmux : "(no TMUX)");
        Environment env("xterm-256color", nullptr, tmux);
        Pty pty;
        auto m = machine(false);
        auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
        testing_support::TerminalModel vt(25, 80, testing_support::unknown_sequences_fail());
        vt.feed(pty.take());
        for (int column = 0; column < 80; ++column) m->poke16(0xB800, uint16_t(2 * column), 0x1F41);
        frontend->sleep(*m, m->time().now_ns() + 1'000'000);
        const std::string out = pty.take();
        EXPECT_EQ(out.find("A\x1b[79b") != std::string::npos, repeats) << out;
        vt.feed(out);
        EXPECT_EQ(vt.at(0, 79).glyph, "A");
        frontend->restore();
    }
}

// A vt100 has no civis: while the PC hides its cursor, the terminal's waits in the corner.
TEST_F(TerminalFrontendTest, ACursorTheTerminalCannotHideWaitsInTheCorner) {
    Environment env("vt100", nullptr);
    Pty pty;
    auto m = machine(false);
    auto frontend = TerminalFrontend::open(pty.slave(), pty.slave());
    testing_support::TerminalModel vt(25, 80, testing_support::unknown_sequences_fail());
    auto video = [&](uint16_t ax, uint16_t cx, uint16_t dx) {
        pc::Registers regs;
        regs.ax = ax;
        regs.bx = 0;
        regs.cx = cx;
        regs.dx = dx;
        m->interrupt(0x10, regs);
        frontend->sleep(*m, m->time().now_ns() + 1'000'000);
        vt.feed(pty.take());
    };
    video(0x0200, 0, 0x0105);  // the cursor beside the clock's place
    video(0x0100, 0x2000, 0);  // hidden
    EXPECT_EQ(vt.row(), 24);
    EXPECT_EQ(vt.col(), 79);
    video(0x0100, 0x0607, 0);  // shown again, where the PC has it
    EXPECT_EQ(vt.row(), 1);
    EXPECT_EQ(vt.col(), 5);
    frontend->restore();
}

}  // namespace
}  // namespace term
