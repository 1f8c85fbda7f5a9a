#pragma once
// The menu tests' PC is the window tests' one (menus are windows), with keys to type.
#include "../window/window_test_pc.h"
#include "support/key_words.h"

class MenuTestPc : public WindowTestPc {
protected:
    void type(uint16_t key_word) { frontend_.queue_key(key_word); }
};
