// The main of every test binary: the environment the tests rely on, whatever the shell that
// runs them holds, then GoogleTest. A fresh system may have no locale at all, a user's shell
// may say NO_COLOR or run inside tmux: none of it may reach a test that did not ask for it.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void set_test_environment()
{
    // The locale: UTF-8 (C.UTF-8 is built into the C library), with no category of its own.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC",
                             "LC_TIME", "LANGUAGE"})
        unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
    // The terminal: a plain xterm with colours, not inside tmux or screen, the default Esc delay.
    setenv("TERM", "xterm-256color", 1);
    for (const char* name : {"NO_COLOR", "COLORTERM", "TMUX", "STY", "ESCDELAY", "ADAPTER", "MONITOR"})
        unsetenv(name);
    // Only the harness and the launcher set these for a child.
    unsetenv("ZELTIR_HARNESS_FD");
    // Host times in one zone, so that a local time means the same in every run.
    setenv("TZ", "UTC", 1);
}

}  // namespace

int main(int argc, char** argv)
{
    set_test_environment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
