// CON: character output (INT 21h 02h, handles 1 and 2) through the BIOS teletype, and line
// input from the keyboard on handle 0.
#include "dos_test_fixture.h"
#include "support/scripted_frontend.h"

namespace {

using dos_test::DosTest;

class DosConsole : public DosTest {
protected:
    // The characters of screen row `row`, trailing blanks dropped.
    std::string row_text(int row) {
        pc::VideoView view = m().video_view();
        std::string text;
        for (int col = 0; col < view.cols; ++col)
            text.push_back(char(view.cells[size_t(row * view.cols + col)] & 0xFF));
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    void home() {
        pc::Registers r;
        r.ax = 0x0200;  // cursor to 0,0
        m().interrupt(0x10, r);
        r.ax = 0x0600, r.bx = 0x0700, r.cx = 0, r.dx = 0x184F;  // clear the screen
        m().interrupt(0x10, r);
    }
};

TEST_F(DosConsole, OutputGoesThroughTheTeletype) {
    boot();
    home();
    for (char c : std::string("ab\tc\r\n")) {
        pc::Registers r = dos(0x0200, 0, 0, uint8_t(c));
        EXPECT_EQ(r.al(), c == '\t' ? ' ' : c);
    }
    EXPECT_EQ(row_text(0), "ab      c") << "a tab goes on to the next multiple of eight";
    EXPECT_EQ(write(1, "out\tx"), 5);
    EXPECT_EQ(write(2, "!"), 1);
    EXPECT_EQ(row_text(1), "out     x!");
    EXPECT_EQ(m().video_view().cursor_row, 1);

    m().take_tones();
    dos(0x0200, 0, 0, 0x07);
    EXPECT_FALSE(m().take_tones().empty()) << "07h rings the bell";
    EXPECT_EQ(row_text(1), "out     x!");
}

TEST_F(DosConsole, LineInputIsEchoedAndEndsWithEnter) {
    boot();
    home();
    test_support::ScriptedFrontend frontend;
    m().set_frontend(&frontend);
    frontend.queue_text("dirx");
    frontend.queue_key(test_support::key_word_for('\b'));
    frontend.queue_text("\r");
    // The line comes in pieces as large as asked for, CR LF at its end.
    EXPECT_EQ(read(0, 2), "di");
    EXPECT_EQ(read(0, 10), "r\r\n");
    EXPECT_EQ(row_text(0), "dir");
    EXPECT_EQ(m().video_view().cursor_row, 1);
    m().set_frontend(nullptr);
}

}  // namespace
