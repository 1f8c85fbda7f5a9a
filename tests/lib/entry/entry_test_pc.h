#pragma once
// The data-entry tests run on the window tests' PC: keys typed as scripts of BIOS key words,
// and the tones heard.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../window/window_test_pc.h"

// BIOS key words (scan code << 8 | character) of the keys the tests type.
inline constexpr uint16_t K_ENTER = 0x1C0D, K_ESC = 0x011B, K_TAB = 0x0F09, K_SHIFT_TAB = 0x0F00,
                          K_BACKSPACE = 0x0E08, K_HOME = 0x4700, K_END = 0x4F00, K_LEFT = 0x4B00,
                          K_RIGHT = 0x4D00, K_UP = 0x4800, K_DOWN = 0x5000, K_PGUP = 0x4900,
                          K_PGDN = 0x5100, K_INS = 0x5200, K_DEL = 0x5300, K_F1 = 0x3B00;

// A key script: texts are typed a character at a time, key words as they stand.
struct Keys {
    std::vector<uint16_t> words;
    Keys() = default;
    Keys(std::initializer_list<Keys> parts)
    {
        for (const Keys& part : parts)
            words.insert(words.end(), part.words.begin(), part.words.end());
    }
    Keys(const char* text)
    {
        for (const char* p = text; *p != '\0'; ++p)
            words.push_back(pc::key_word_for(*p));
    }
    Keys(uint16_t word) : words{word} {}
};

class EntryTestPc : public WindowTestPc {
protected:
    void type(const Keys& keys)
    {
        for (uint16_t word : keys.words)
            frontend_.queue_key(word);
    }
    std::vector<std::pair<uint32_t, uint32_t>> tones()
    {
        std::vector<std::pair<uint32_t, uint32_t>> result;
        for (const pc::Tone& tone : machine_->take_tones())
            result.emplace_back(tone.frequency_hz, tone.duration_ms);
        return result;
    }
    // The refusal tone as the PC reports it.
    static std::pair<uint32_t, uint32_t> refusal_tone() { return {uint32_t(reported_hz(1400) + 0.5), 3}; }
    // What the display shows at the moment: the hardware cursor and its scan lines.
    pc::VideoView view() { return machine_->video_view(); }
};
