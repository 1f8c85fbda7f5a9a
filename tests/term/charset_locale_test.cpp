// ZELTIR itself on a terminal whose locale is not UTF-8, with NO_COLOR set, in tmux under an
// xterm's name, and behind a serial line: the bytes it sends to a pseudo-terminal, read with the
// small terminal model, and what tmux shows of them. All wait for the first screen: the
// backdrop and the framed note at the bottom.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/unknown_sequences_fail.h"

namespace term {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::TerminalCell;
using testing_support::TerminalModel;
using testing_support::unknown_sequences_fail;

constexpr const char* FIRST_SCREEN_TEXT = "save original CMOS data";

// Variables set for ZELTIR on top of ours; a null value unsets one.
using Env = std::vector<std::pair<const char*, const char*>>;

void apply(const Env& env) {
    for (const auto& [name, value] : env) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
}

class CharsetOnATerminal : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zeltir-charset-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        cmos_ = (dir_ / "cmos.bin").string();
    }
    // The ZELTIR that tmux's kill-server hangs up takes its lock file away as it exits, which
    // may be while the directory is being removed: try again until that exit is over.
    void TearDown() override {
        std::error_code error;
        for (int tries = 0; tries < 100; ++tries) {
            if (fs::remove_all(dir_, error) != static_cast<std::uintmax_t>(-1) && !error) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "cannot remove " << dir_ << ": " << error.message();
    }

    // What ZELTIR sends to an 80x25 pseudo-terminal until its first screen stands and the line
    // has been quiet for a while, then after each of `keys` until it is quiet again.
    std::string first_screen(const Env& env, const std::vector<std::string>& keys = {}) {
        int master = -1;
        winsize ws{25, 80, 0, 0};
        const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        // No pseudo-terminal (no /dev/pts): a pid of -1 must never reach kill(), which would
        // signal every process this user may.
        if (pid < 0) {
            ADD_FAILURE() << "forkpty: " << std::strerror(errno);
            return {};
        }
        if (pid == 0) {
            apply(env);
            unsetenv("COLORTERM");
            if (chdir(dir_.c_str()) != 0) _exit(126);
            execl(ZELTIR_BINARY, ZELTIR_BINARY, "--cmos", cmos_.c_str(), "--no-printer",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string out;
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        for (bool complete = false; Clock::now() < deadline;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, complete ? 300 : 100) <= 0) {
                if (complete) break;
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, size_t(n));
            complete = out.find(FIRST_SCREEN_TEXT) != std::string::npos;
        }
        for (const std::string& key : keys) {
            if (write(master, key.data(), key.size()) != ssize_t(key.size())) break;
            for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 300) > 0;) {
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) break;
                out.append(buffer, size_t(n));
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(master);
        EXPECT_NE(out.find(FIRST_SCREEN_TEXT), std::string::npos) << "no first screen";
        return out;
    }

    fs::path dir_;
    std::string cmos_;
};

// The note's frame as the line-drawing set draws it: corners, lines and the sides.
void expect_line_drawn_note(const TerminalModel& vt) {
    struct Place {
        int row, col;
        const char* glyph;
    };
    for (const Place& p :
         {Place{19, 12, "l"}, Place{19, 13, "q"}, Place{19, 68, "k"}, Place{20, 12, "x"}, Place{24, 12, "m"},
          Place{24, 67, "q"}, Place{24, 68, "j"}, Place{1, 0, "a"}, Place{18, 79, "a"}, Place{20, 69, "a"}}) {
        EXPECT_EQ(vt.at(p.row, p.col).glyph, p.glyph) << p.row << "," << p.col;
        EXPECT_TRUE(vt.at(p.row, p.col).acs) << p.row << "," << p.col;
    }
    EXPECT_EQ(vt.at(21, 22).glyph, "U");
    EXPECT_FALSE(vt.at(21, 22).acs);
}

TEST_F(CharsetOnATerminal, WithoutUtf8FramesAndBackdropAreLineDrawingAndNoByteStrays) {
    const std::string bytes =
        first_screen({{"TERM", "screen"}, {"LANG", "C"}, {"LC_ALL", "C"}, {"NO_COLOR", nullptr}});
    TerminalModel vt(25, 80, unknown_sequences_fail());
    vt.feed(bytes);
    expect_line_drawn_note(vt);
    EXPECT_EQ(vt.high_bytes_outside_acs, 0);
    EXPECT_GT(vt.colour_sgr, 0);
}

// no-color.org: set and not empty, no colour at all; the looks are reverse and bold.
TEST_F(CharsetOnATerminal, NoColorSendsNoColour) {
    struct Case {
        Env env;
        bool colour;
    };
    // clang-format off
    const Case cases[] = {
        {{{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}, {"NO_COLOR", "1"}}, false},
        {{{"TERM", "screen"}, {"LANG", "C"}, {"LC_ALL", "C"}, {"NO_COLOR", "1"}}, false},
        {{{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}, {"NO_COLOR", ""}}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.env[0].second) + " NO_COLOR=" + c.env[3].second);
        TerminalModel vt(25, 80, unknown_sequences_fail());
        vt.feed(first_screen(c.env));
        EXPECT_EQ(vt.colour_sgr > 0, c.colour);
        bool reverse = false;
        for (int r = 0; r < 25; ++r) {
            for (int col = 0; col < 80; ++col) reverse = reverse || vt.at(r, col).rendition.reverse;
        }
        EXPECT_EQ(reverse, !c.colour);
        EXPECT_EQ(vt.at(1, 0).glyph, std::string(c.env[1].second) == "C" ? "a" : "▒");
    }
}

// tmux as the terminal, at 80x25, with a server of its own.
class Tmux {
public:
    Tmux() : socket_("zeltir-charset-" + std::to_string(getpid())) {}
    ~Tmux() { run({"kill-server"}); }

    static bool available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

    // tmux -L <ours> args..., its standard output.
    std::string run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            unsetenv("TMUX");  // a tmux around the tests is not ours
            execvp("tmux", argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        close(out[0]);
        waitpid(pid, nullptr, 0);
        return text;
    }

    // The screen's lines; with `escapes`, tmux's own escapes for renditions and the character set.
    std::vector<std::string> capture(bool escapes = false) const {
        std::vector<std::string> args{"capture-pane", "-p", "-t", "zeltir"};
        if (escapes) args.push_back("-e");
        const std::string text = run(args);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // The screen once row `row` holds `text` (and tmux has had a moment for the rest of that
    // write); what it holds after 15 s otherwise.
    std::vector<std::string> capture_when(size_t row, const std::string& text) const {
        std::vector<std::string> lines;
        for (const auto deadline = Clock::now() + std::chrono::seconds(15); Clock::now() < deadline;) {
            lines = capture();
            if (lines.size() > row && lines[row].find(text) != std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return capture();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return lines;
    }

private:
    std::string socket_;
};

// `count` times `piece`.
std::string times(int count, const std::string& piece) {
    std::string out;
    for (int k = 0; k < count; ++k) out += piece;
    return out;
}

TEST_F(CharsetOnATerminal, InTmuxWithoutUtf8TheMainScreenShowsLineDrawing) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    tmux.run({"new-session", "-d",     "-s",        "zeltir",      "-x",       "80",
              "-y",          "25",     "-c",        dir_.string(), "env",      "-u",
              "NO_COLOR",    "-u",     "COLORTERM", "LANG=C",      "LC_ALL=C", "TERM=screen",
              ZELTIR_BINARY, "--cmos", cmos_,       "--no-printer"});
    const std::vector<std::string> lines = tmux.capture_when(22, FIRST_SCREEN_TEXT);
    ASSERT_GE(lines.size(), 25u);
    EXPECT_EQ(lines[1], std::string(80, 'a'));
    EXPECT_EQ(lines[19], std::string(12, 'a') + "l" + std::string(55, 'q') + "k" + std::string(11, 'a'));
    EXPECT_EQ(lines[21], std::string(12, 'a') + "x         Use arrow keys to navigate through menus.     x" +
                             std::string(11, 'a'));
    EXPECT_EQ(lines[24], std::string(12, 'a') + "m" + std::string(55, 'q') + "j" + std::string(11, 'a'));

    // tmux took those letters as line drawing (SO), and the note's text as text (SI).
    const std::vector<std::string> escaped = tmux.capture(true);
    ASSERT_GE(escaped.size(), 25u);
    EXPECT_NE(escaped[1].find("\x0e"
                              "aaaa"),
              std::string::npos);
    EXPECT_NE(escaped[21].find("\x0f"), std::string::npos);
    EXPECT_LT(escaped[21].find("\x0f"), escaped[21].find("Use arrow keys"));
    for (const std::string& line : lines) {
        for (const char ch : line) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << line;
    }
}

// tmux with TERM=xterm-256color and no TMUX in the environment (ssh from a tmux pane, su -,
// env -i): tmux reads the bytes, and it repeats no UTF-8 glyph. Every cell of the backdrop and
// the frames shows, on the first screen and on the main screen.
TEST_F(CharsetOnATerminal, InTmuxUnderAnXtermNameEveryCellShows) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    // clang-format off
    tmux.run({"new-session", "-d", "-s", "zeltir", "-x", "80", "-y", "25", "-c", dir_.string(),
              "env", "-u", "TMUX", "-u", "NO_COLOR", "-u", "COLORTERM", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
              "TERM=xterm-256color", ZELTIR_BINARY, "--cmos", cmos_, "--no-printer"});
    // clang-format on
    const std::string shade = "▒";
    std::vector<std::string> lines = tmux.capture_when(22, FIRST_SCREEN_TEXT);
    ASSERT_GE(lines.size(), 25u);
    for (int row = 1; row < 19; ++row) EXPECT_EQ(lines[size_t(row)], times(80, shade)) << row;
    EXPECT_EQ(lines[19], times(12, shade) + "╒" + times(55, "═") + "╕" + times(11, shade));
    EXPECT_EQ(lines[21], times(12, shade) + "│         Use arrow keys to navigate through menus.     │" +
                             times(11, shade));
    EXPECT_EQ(lines[24], times(12, shade) + "╘" + times(55, "═") + "╛" + times(11, shade));

    tmux.run({"send-keys", "-t", "zeltir", "Enter"});
    lines = tmux.capture_when(19, "CMOS hex dump");
    ASSERT_GE(lines.size(), 25u);
    for (int row = 2; row < 19; ++row) EXPECT_EQ(lines[size_t(row)], times(80, shade)) << row;
    EXPECT_EQ(lines[19], times(12, shade) + "╒" + times(15, "═") + "╡CMOS hex dump (original)╞" +
                             times(14, "═") + "╕" + times(11, shade));
    EXPECT_EQ(lines[24], times(12, shade) + "╘" + times(55, "═") + "╛" + times(11, shade));
}

// A serial console seen through an emulator (QEMU's -nographic): ZELTIR turns its own
// terminal's output processing off, but the far end of the line still turns every LF into
// CR LF. No LF goes out but after a CR, and what the line delivers shows what ZELTIR sent: the
// first screen, the main screen, a pull-down and the byte editor with its cursor going down.
using OnASerialLine = CharsetOnATerminal;

TEST_F(OnASerialLine, WhatALineThatTurnsLfIntoCrLfDeliversShowsTheSame) {
    for (const char* term_name : {"vt100", "xterm-256color"}) {
        SCOPED_TRACE(term_name);
        const std::string bytes = first_screen(
            {{"TERM", term_name}, {"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}, {"NO_COLOR", nullptr}},
            {"\r", "s", "e", "\x1bOB", "\x1bOB", "\x1bOC", "\x1bOB"});
        for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "a bare LF at " << at;
        TerminalModel sent(25, 80, unknown_sequences_fail());
        TerminalModel delivered(25, 80, unknown_sequences_fail());
        sent.feed(bytes);
        delivered.feed(testing_support::through_onlcr(bytes));
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                ASSERT_EQ(delivered.at(r, c).glyph, sent.at(r, c).glyph) << r << "," << c;
                ASSERT_TRUE(delivered.at(r, c) == sent.at(r, c)) << "the rendition at " << r << "," << c;
            }
        EXPECT_EQ(delivered.row(), sent.row());
        EXPECT_EQ(delivered.col(), sent.col());
        EXPECT_NE(sent.at(3, 17).glyph, "▒") << "no pull-down";
    }
}

}  // namespace
}  // namespace term
