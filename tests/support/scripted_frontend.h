#pragma once
// A front-end for the tests: types queued keys into the PC, one per sleep, and moves a virtual
// clock to the deadline when it has nothing to type (a real clock is slept on). It refuses to
// sleep for ever: once the PC has waited a day of PC time (by default) without a key being
// typed (pauses the test asked for aside) it throws IdleTimeout, so a stuck test fails instead
// of hanging.
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "pc/machine.h"

namespace test_support {

// The PC waited longer than the front-end's limit with nothing left to type.
struct IdleTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The BIOS key word (scan code * 256 + character) of an ASCII character on a US keyboard:
// letters, digits, punctuation, space, Enter (0Dh), Esc (1Bh), Tab (09h), Backspace (08h).
// Characters without a key of their own get scan code 0.
uint16_t key_word_for(char c);

class ScriptedFrontend : public pc::Frontend {
public:
    explicit ScriptedFrontend(int64_t max_idle_ns = 24 * 3600 * int64_t(1'000'000'000));

    void queue_key(uint16_t key_word);
    void queue_text(std::string_view text);  // key_word_for each character
    // Let `ns` of PC time pass before the next queued key is typed.
    void queue_pause(int64_t ns);
    bool empty() const { return queue_.empty(); }
    size_t pending() const { return queue_.size(); }

    // Called at the start of every sleep, before anything is typed: a test's look at the
    // machine while the program waits. It may queue keys.
    void set_on_sleep(std::function<void(pc::Machine&)> hook) { on_sleep_ = std::move(hook); }

    uint64_t sleeps() const { return sleeps_; }
    // PC time waited since the last key was typed, pauses aside.
    int64_t idle_ns() const { return idle_ns_; }

    void sleep(pc::Machine& machine, int64_t deadline_ns) override;

private:
    struct Item {
        bool is_key;
        uint16_t key_word;
        int64_t pause_ns;
    };
    void wait_until(pc::Machine& machine, int64_t ns, bool idle);

    std::deque<Item> queue_;
    int64_t pause_end_ns_ = -1;  // while a pause is running
    std::function<void(pc::Machine&)> on_sleep_;
    uint64_t sleeps_ = 0;
    int64_t idle_ns_ = 0;
    int64_t max_idle_ns_;
};

}  // namespace test_support
