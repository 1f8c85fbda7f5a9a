#pragma once
// The menu tests' PC is the window tests' one (menus are windows), with keys to type.
#include "../window/window_test_pc.h"
#include "lib/entry/line_editor.h"
#include "lib/menu/menu_state.h"
#include "support/key_words.h"

class MenuTestPc : public WindowTestPc {
protected:
    void SetUp() override
    {
        reset_menu_state();
        reset_entry_state();
        WindowTestPc::SetUp();
    }
    void type(uint16_t key_word) { frontend_.queue_key(key_word); }
};
