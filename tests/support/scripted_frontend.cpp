#include "support/scripted_frontend.h"

#include <string>

#include "pc/time_source.h"

namespace test_support {

namespace {

// Scan codes of the US keyboard's main block for ASCII 20h-7Eh (shifted characters share the
// key of their unshifted one).
constexpr uint8_t SCAN_PRINTABLE[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0-7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A-G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P-W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a-g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p-w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

}  // namespace

uint16_t key_word_for(char c)
{
    uint8_t ch = uint8_t(c);
    uint8_t scan = 0;
    switch (ch) {
        case 0x0D: scan = 0x1C; break;  // Enter
        case 0x1B: scan = 0x01; break;  // Esc
        case 0x09: scan = 0x0F; break;  // Tab
        case 0x08: scan = 0x0E; break;  // Backspace
        default:
            if (ch >= 0x20 && ch <= 0x7E) scan = SCAN_PRINTABLE[ch - 0x20];
            break;
    }
    return uint16_t((scan << 8) | ch);
}

ScriptedFrontend::ScriptedFrontend(int64_t max_idle_ns) : max_idle_ns_(max_idle_ns) {}

void ScriptedFrontend::queue_key(uint16_t key_word)
{
    queue_.push_back(Item{true, key_word, 0});
}

void ScriptedFrontend::queue_text(std::string_view text)
{
    for (char c : text) queue_key(key_word_for(c));
}

void ScriptedFrontend::queue_pause(int64_t ns)
{
    queue_.push_back(Item{false, 0, ns});
}

void ScriptedFrontend::wait_until(pc::Machine& machine, int64_t ns, bool idle)
{
    pc::TimeSource& time = machine.time();
    int64_t before = time.now_ns();
    if (ns > before) time.sleep_until(ns);
    int64_t waited = time.now_ns() - before;
    if (idle && waited > 0) idle_ns_ += waited;
}

void ScriptedFrontend::sleep(pc::Machine& machine, int64_t deadline_ns)
{
    ++sleeps_;
    if (on_sleep_) on_sleep_(machine);

    while (!queue_.empty() && !queue_.front().is_key) {
        // A pause runs over as many sleeps as it takes; the clock only ever goes to the
        // deadline, so every tick on the way is delivered.
        Item& pause = queue_.front();
        int64_t now = machine.time().now_ns();
        if (pause_end_ns_ < 0) pause_end_ns_ = now + pause.pause_ns;
        if (pause_end_ns_ > deadline_ns) {
            wait_until(machine, deadline_ns, false);
            return;
        }
        wait_until(machine, pause_end_ns_, false);
        pause_end_ns_ = -1;
        queue_.pop_front();
    }

    if (!queue_.empty()) {
        if (machine.type_key(queue_.front().key_word)) {
            queue_.pop_front();
            idle_ns_ = 0;
            return;
        }
        // The buffer is full: the program is not reading; let time go on.
    }

    // Nothing typed for too long: either nothing is left to type, or the program never reads
    // the keys it has been given.
    if (idle_ns_ >= max_idle_ns_)
        throw IdleTimeout("the PC has waited " + std::to_string(idle_ns_ / store::NS_PER_SECOND) +
                          " s of PC time " +
                          (queue_.empty() ? "with no key left to type" : "without reading the keys typed"));
    wait_until(machine, deadline_ns, true);
}

}  // namespace test_support
