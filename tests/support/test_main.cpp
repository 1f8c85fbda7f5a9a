// The main of every test binary: the environment the tests rely on, whatever the shell that
// runs them holds, then GoogleTest. A fresh system may have no locale at all, a user's shell
// may say NO_COLOR or run inside tmux: none of it may reach a test that did not ask for it.
#include <gtest/gtest.h>
#include <signal.h>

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

// A shell without job control starts a background job with SIGINT and SIGQUIT ignored, and the
// program keeps a signal that it finds ignored ignored (as nohup asks): every signal at its
// default and none blocked, so that the tests that send them see what a user's terminal gives.
void set_test_signals()
{
    for (int signo = 1; signo < NSIG; ++signo)
        if (signo != SIGKILL && signo != SIGSTOP) signal(signo, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    set_test_environment();
    set_test_signals();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
