#pragma once
// The data-entry tests run on the window tests' PC: keys typed as scripts of BIOS key words,
// and the tones heard.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../window/window_test_pc.h"
#include "lib/entry/line_editor.h"
#include "support/key_words.h"

// A key script: texts are typed a character at a time, key words as they stand.
struct Keys {
    std::vector<uint16_t> words;
    Keys() = default;
    Keys(std::initializer_list<Keys> parts)
    {
        for (const Keys& part : parts) words.insert(words.end(), part.words.begin(), part.words.end());
    }
    Keys(const char* text)
    {
        for (const char* p = text; *p != '\0'; ++p) words.push_back(test_support::key_word_for(*p));
    }
    Keys(uint16_t word) : words{word} {}
};

class EntryTestPc : public WindowTestPc {
protected:
    void SetUp() override
    {
        reset_entry_state();
        WindowTestPc::SetUp();
    }
    void type(const Keys& keys)
    {
        for (uint16_t word : keys.words) frontend_.queue_key(word);
    }
    // The refusal tone as the PC reports it.
    static std::pair<uint32_t, uint32_t> refusal_tone() { return {uint32_t(reported_hz(1400) + 0.5), 3}; }
    // What the display shows at the moment: the hardware cursor and its scan lines.
    pc::VideoView view() { return machine_->video_view(); }
};
