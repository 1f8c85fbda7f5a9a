// The bench's fewest bytes for a change of the screen are a floor: for the changes ZELTIR
// makes on a real pseudo-terminal (its first screen, the main screen, pull-downs opened, moved
// between and closed, the clock switched off, a repaint), never more than what ZELTIR sent for
// it, nor than what ncurses sends to make the same change.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/minimal_stream.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One change as ZELTIR made it: the terminal before and after, and the bytes between.
struct Change {
    std::string what;
    TerminalModel before, after;
    std::string bytes;
    bool repaint;  // from whatever the terminal showed (a clear first): weighed from a blank one
};

// ZELTIR in an 80x25 pseudo-terminal as a user of xterm-256color starts it (the environment the
// tests' main sets), each key's answer read until the line is quiet.
class ZeltirOnAPty {
public:
    explicit ZeltirOnAPty(const fs::path& dir) : model_(bench_terminal(25, 80)) {
        winsize ws{25, 80, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            execl(ZELTIR_BINARY, ZELTIR_BINARY, "--cmos", (dir / "cmos.bin").c_str(), "--no-printer",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ZeltirOnAPty() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // What comes until the line has been quiet for `quiet_ms`, at most 15 s: the bytes of each
    // burst a change of its own (a write of the clock's apart from a key's answer), a burst
    // ending where the line is quiet for a while (one write may come in several reads).
    std::vector<Change> answer(const std::string& what, const std::string& keys, bool repaint = false,
                               int quiet_ms = 400) {
        constexpr int BURST_GAP_MS = 30;
        std::vector<Change> changes;
        if (!keys.empty() && write(master_, keys.data(), keys.size()) != ssize_t(keys.size())) return changes;
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        std::string burst;
        auto end_burst = [&] {
            if (burst.empty()) return;
            Change change{what, model_, model_, burst, repaint && changes.empty()};
            model_.feed(burst);
            change.after = model_;
            if (change.repaint) change.before = bench_terminal(25, 80);
            changes.push_back(std::move(change));
            burst.clear();
        };
        while (Clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            const int wait = !burst.empty() ? BURST_GAP_MS : changes.empty() ? 2000 : quiet_ms;
            if (poll(&p, 1, wait) <= 0) {
                if (burst.empty()) break;
                end_burst();
                continue;
            }
            char buffer[16384];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            burst.append(buffer, size_t(n));
        }
        end_burst();
        return changes;
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    TerminalModel model_;
};

// What ncurses sends to bring its terminal from `before` to `after`: both screens drawn on a
// screen of its own (newterm, xterm-256color, 80x25, output to a file), the bytes of the second
// update. `start` is the terminal as ncurses left it after drawing `before`.
struct CursesChange {
    std::string bytes;
    TerminalModel start, end;
};

// SGR "38;5;N" or "48;5;N" as N; an empty one (the terminal's own colour) as -1.
int colour_of(const std::string& sgr) {
    if (sgr.empty()) return -1;
    EXPECT_EQ(sgr.compare(2, 3, ";5;"), 0) << sgr;
    return std::atoi(sgr.c_str() + 5);
}

void draw(const TerminalModel& screen) {
    for (int r = 0; r < screen.rows(); ++r)
        for (int c = 0; c < screen.cols(); ++c) {
            const TerminalCell& cell = screen.at(r, c);
            wchar_t glyph[2] = {L' ', 0};
            std::mbstate_t state{};
            std::mbrtowc(glyph, cell.glyph.data(), cell.glyph.size(), &state);
            const Rendition& look = cell.rendition;
            int pair = alloc_pair(colour_of(look.fg), colour_of(look.bg));
            const attr_t attributes = (look.bold ? A_BOLD : 0) | (look.underline ? A_UNDERLINE : 0) |
                                      (look.reverse ? A_REVERSE : 0);
            cchar_t shown;
            setcchar(&shown, glyph, attributes, 0, &pair);
            mvwadd_wch(stdscr, r, c, &shown);  // ERR in the last cell, which is written all the same
        }
    wnoutrefresh(stdscr);
    doupdate();
}

std::string file_bytes(FILE* file, long from) {
    fflush(file);
    std::string bytes;
    struct stat st {};
    fstat(fileno(file), &st);
    bytes.resize(size_t(st.st_size - from));
    if (pread(fileno(file), bytes.data(), bytes.size(), from) != ssize_t(bytes.size())) bytes.clear();
    return bytes;
}

CursesChange curses_change(const TerminalModel& before, const TerminalModel& after) {
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    SCREEN* screen = newterm("xterm-256color", out, in);
    set_term(screen);
    start_color();
    use_default_colors();
    leaveok(stdscr, TRUE);  // no cursor to put back at the end: the floor counts none either
    draw(before);
    CursesChange change{file_bytes(out, 0), bench_terminal(25, 80), bench_terminal(25, 80)};
    change.start.feed(change.bytes);
    const long drawn = long(change.bytes.size());
    draw(after);
    change.bytes = file_bytes(out, drawn);
    change.end = change.start;
    change.end.feed(change.bytes);
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    std::setlocale(LC_ALL, locale.c_str());
    return change;
}

// Where the two screens first differ to the eye ("" where they do not): a blank shows only its
// background (its foreground where reversed) and its underline.
std::string first_difference(const TerminalModel& a, const TerminalModel& b) {
    for (size_t i = 0; i < a.cells().size(); ++i) {
        const TerminalCell &x = a.cells()[i], &y = b.cells()[i];
        const Rendition &p = x.rendition, &q = y.rendition;
        const bool same = x.glyph == " " && y.glyph == " "
                              ? p.reverse == q.reverse && p.underline == q.underline &&
                                    (p.reverse ? p.fg == q.fg : p.bg == q.bg)
                              : x.glyph == y.glyph && p == q;
        if (!same)
            return "row " + std::to_string(i / size_t(a.cols())) + ", column " +
                   std::to_string(i % size_t(a.cols())) + ": \"" + x.glyph + "\" " + p.fg + "/" + p.bg +
                   " against \"" + y.glyph + "\" " + q.fg + "/" + q.bg;
    }
    return "";
}

class MinimalStreamFloor : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zeltir-minimal-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The changes of a short session: the first screen, the main screen, the File pull-down,
    // the CMOS I/O pull-down and its clock switched off, a lone Esc back to File, the View
    // pull-down and back, a repaint.
    std::vector<Change> session() {
        ZeltirOnAPty zeltir(dir_);
        std::vector<Change> changes;
        auto add = [&](std::vector<Change> more) {
            EXPECT_FALSE(more.empty()) << "no answer";
            for (Change& change : more) changes.push_back(std::move(change));
        };
        add(zeltir.answer("first screen", "", true));
        add(zeltir.answer("main screen", "\r"));
        add(zeltir.answer("File pull-down", "\x1b[B"));
        add(zeltir.answer("CMOS I/O pull-down", "\x1b[C\x1b[C\x1b[C"));
        add(zeltir.answer("clock off", "c", false, 1300));
        add(zeltir.answer("Esc to File", "\x1b"));
        add(zeltir.answer("View pull-down", "\x1b[C"));
        add(zeltir.answer("File pull-down again", "\x1b[D"));
        kill(zeltir.pid(), SIGWINCH);
        add(zeltir.answer("repaint", "", true));
        return changes;
    }

    fs::path dir_;
};

TEST_F(MinimalStreamFloor, IsNeverAboveWhatZeltirOrNcursesSendsForTheSameChange) {
    for (const Change& change : session()) {
        SCOPED_TRACE(change.what);
        const size_t floor = MinimalStream::bytes(change.before, change.after);
        EXPECT_LE(floor, change.bytes.size()) << "ZELTIR sent fewer";

        const CursesChange curses = curses_change(change.before, change.after);
        ASSERT_EQ(first_difference(curses.start, change.before), "") << "ncurses drew another screen";
        ASSERT_EQ(first_difference(curses.end, change.after), "") << "ncurses drew another screen";
        EXPECT_LE(MinimalStream::bytes(curses.start, curses.end), curses.bytes.size())
            << "ncurses sent fewer";
    }
}

}  // namespace
}  // namespace bench
