#include "lib/window/window_key.h"

#include "lib/machine/screen_driver.h"
#include "window_test_pc.h"

namespace {

using WindowKeyTest = WindowTestPc;

TEST_F(WindowKeyTest, WaitsWithTheCursorAtTheWindowCursorAndPutsTheScreenCursorBack)
{
    WindowRecord* w = open_window(5, 10, 10, 40, 0x1F, 0x1F, 0x08, WF_FRAME);
    ASSERT_NE(w, nullptr);
    set_window_cursor(2, 3);
    set_cursor(20, 70);

    int seen_row = -1, seen_col = -1;
    frontend_.set_on_sleep([&](pc::Machine& m) {
        pc::VideoView view = m.video_view();
        seen_row = view.cursor_row;
        seen_col = view.cursor_col;
    });
    frontend_.queue_key(0x1E61);
    EXPECT_EQ(get_window_key(), 'a');
    EXPECT_EQ(seen_row, 5 + 1 + 2);
    EXPECT_EQ(seen_col, 10 + 1 + 3);
    EXPECT_EQ(screen_row, 20);
    EXPECT_EQ(screen_col, 70);
    close_window(w);
}

}  // namespace
