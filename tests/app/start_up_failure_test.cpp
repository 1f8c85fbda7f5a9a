#include "app/start_up.h"

#include <cstdlib>
#include <string>

#include "app_fixture.h"

namespace {

class StartUpFailureTest : public AppTest {
protected:
    // The screen's characters in video memory order, so that a wrapped line reads on.
    std::string screen_text(int cells)
    {
        std::string s;
        for (int i = 0; i < cells; ++i) s += char(machine().peek8(0xB800, uint16_t(i * 2)));
        return s;
    }
};

TEST_F(StartUpFailureTest, ANarrowScreenIsNamedAndTheSecondLineFollowsTheWrappedFirst)
{
    unsetenv("ADAPTER");
    start_machine();
    RegisterBlock regs{};
    regs.ax = 0x0001;  // 40-column text mode, as DOS may leave a colour adapter
    call_interrupt(0x10, &regs, &regs);
    try {
        start_up();
        FAIL() << "start-up went on without its window";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, STARTUP_FAILURE_EXIT_CODE);
    }
    const std::string text = screen_text(160);
    EXPECT_EQ(text.substr(0, 80),
              "ZELTIR: the hex dump window does not fit a screen of 40 columns and 25 rows.    ");
    EXPECT_EQ(text.substr(80, 44), "That is the screen the display set-up found.");
}

}  // namespace
