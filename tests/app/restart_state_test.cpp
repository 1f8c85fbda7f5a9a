// A restart in the same process begins as a program loaded afresh: after a session that went
// through every layer, the reset that zeltir_main starts with leaves each layer's record as it
// is at load.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/decoding_state.h"
#include "app/program_entry.h"
#include "lib/entry/entry_state.h"
#include "lib/entry/text_state.h"
#include "lib/machine/machine_state.h"
#include "lib/menu/menu_state.h"
#include "lib/window/window_state.h"
#include "support/key_words.h"
#include "support/test_pc.h"

namespace {

constexpr int64_t MS = 1'000'000;

struct SessionOver {};

// Which records differ from the ones a program loaded afresh has, by name.
std::string changed_records()
{
    std::string changed;
    auto check = [&changed](bool same, const char* name) {
        if (!same) changed += std::string(changed.empty() ? "" : " ") + name;
    };
    check(machine_state == MachineState{}, "machine_state");
    check(window_state == WindowState{}, "window_state");
    check(entry_state == EntryState{}, "entry_state");
    check(text_state == TextState{}, "text_state");
    check(menu_state == MenuState{}, "menu_state");
    check(decoding_state == DecodingState{}, "decoding_state");
    check(app_state == AppState{}, "app_state");
    return changed;
}

}  // namespace

TEST(RestartState, EveryLayerIsAsAtLoadAfterTheResetThatStartsTheProgram)
{
    reset_program_state();
    ASSERT_EQ(changed_records(), "");

    test_support::TestPc pc("restart");
    pc.config.time.start_local_seconds = test_support::TEST_START;
    pc.boot();
    pc.attach();
    // Past the welcome; the File pull-down; Read CMOS file with the default name, which is not
    // there: the error box, dismissed; the CMOS data view, closed; the setup form, left.
    test_support::ScriptedFrontend& keys = pc.frontend;
    keys.queue_pause(3000 * MS);
    keys.queue_key(test_support::key_word_for(' '));
    keys.queue_key(test_support::key_word_for('r'));
    keys.queue_key(K_ENTER);
    keys.queue_key(test_support::key_word_for(' '));
    keys.queue_pause(1000 * MS);
    keys.queue_key(K_RIGHT);
    keys.queue_key(test_support::key_word_for('c'));
    keys.queue_key(K_ESC);
    keys.queue_key(K_RIGHT);
    keys.queue_key(test_support::key_word_for('c'));
    keys.queue_key(K_ESC);
    keys.set_on_sleep([&keys](pc::Machine&) {
        if (keys.empty()) throw SessionOver{};
    });
    char name[] = "ZELTIR";
    char* argv[] = {name, nullptr};
    EXPECT_THROW(zeltir_main(1, argv), SessionOver);
    // The session reached every layer.
    EXPECT_EQ(changed_records(),
              "machine_state window_state entry_state text_state menu_state decoding_state app_state");

    reset_program_state();
    EXPECT_EQ(changed_records(), "");
}
