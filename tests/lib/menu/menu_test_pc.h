#pragma once
// The menu tests' PC is the window tests' one (menus are windows), with keys to type and the
// tones heard as (frequency, duration) pairs.
#include <utility>
#include <vector>

#include "../window/window_test_pc.h"

class MenuTestPc : public WindowTestPc {
protected:
    void type(uint16_t key_word) { frontend_.queue_key(key_word); }
    std::vector<std::pair<uint32_t, uint32_t>> tones() {
        std::vector<std::pair<uint32_t, uint32_t>> result;
        for (const pc::Tone& tone : machine_->take_tones()) {
            result.emplace_back(tone.frequency_hz, tone.duration_ms);
        }
        return result;
    }
};

// BIOS key words of the keys the tests type.
inline constexpr uint16_t K_ENTER = 0x1C0D, K_ESC = 0x011B, K_UP = 0x4800, K_DOWN = 0x5000,
                          K_LEFT = 0x4B00, K_RIGHT = 0x4D00, K_HOME = 0x4700, K_END = 0x4F00,
                          K_CTRL_A = 0x1E01;
