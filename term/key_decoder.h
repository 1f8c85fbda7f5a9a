#pragma once
// Terminal input to BIOS key words (scan code x 256 + character), as the keyboard interrupt
// would put them in the BIOS keyboard buffer for a US keyboard.
//
// Understood: printable ASCII and control characters (DEL and ^H are Backspace), UTF-8
// characters that code page 437 has (typed as Alt+keypad would, scan code 0), Alt as an Esc
// prefix or as the meta bit, the CSI and SS3 sequences of xterm-like terminals with their
// modifier parameters, the linux console and rxvt forms, and any extra strings the current
// terminal's terminfo entry declares. Unknown sequences are swallowed whole rather than typed
// as stray characters.
//
// A lone Esc cannot be told from the start of a sequence until a little time passes: bytes
// that may still become a sequence wait until the Esc delay (`ESC_DELAY_NS` unless set, the
// user's ESCDELAY as curses programs take it) after they arrived. A byte after the Esc that
// cannot continue a sequence ends the wait at once. Time is the caller's (any monotonic clock
// in nanoseconds), so tests need no real waiting.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace term {

inline constexpr int64_t ESC_DELAY_NS = 30'000'000;

// The Esc delay that ESCDELAY asks for: milliseconds, as in curses, from 0 up to 10 s; unset,
// empty or not a number: ESC_DELAY_NS.
int64_t escape_delay_ns(const char* escdelay);

class KeyDecoder {
public:
    KeyDecoder();

    // A sequence of the current terminal (a terminfo key string) and the key word it stands for.
    // Declared sequences take precedence over the built-in forms.
    void add_sequence(std::string_view bytes, uint16_t key_word);

    // Bytes read from the terminal at `now_ns`; returns the keys they complete, valid until the
    // next call (one list for every call: a key costs no allocation).
    const std::vector<uint16_t>& feed(std::string_view bytes, int64_t now_ns);

    // The keys whose wait is over at `now_ns` (a lone Esc, an Alt+ that never completed); valid
    // until the next call.
    const std::vector<uint16_t>& expire(int64_t now_ns);

    // When `expire` will next have something to do, or -1 when nothing waits.
    int64_t deadline_ns() const;

    bool pending() const { return !buffer_.empty(); }

    void set_escape_delay_ns(int64_t delay_ns) { escape_delay_ns_ = delay_ns; }

private:
    enum class Match { key, ignored, incomplete, none };
    void decode(std::vector<uint16_t>& keys, bool final);
    Match match_declared(std::string_view in, size_t& length, uint16_t& key) const;
    Match match_escape(std::string_view in, size_t& length, uint16_t& key) const;
    Match match_utf8(std::string_view in, size_t& length, uint16_t& key) const;

    struct Declared {
        std::string bytes;
        uint16_t key;
    };
    std::vector<Declared> declared_;
    std::string buffer_;
    std::vector<uint16_t> keys_;  // what feed and expire return
    int64_t buffer_since_ns_ = 0;
    int64_t escape_delay_ns_ = ESC_DELAY_NS;
};

// The key word of an ASCII character typed on its own (0 for none): letters and digits with
// their scan codes, control characters as Ctrl+key, DEL as Backspace.
uint16_t ascii_key(uint8_t ch);

// The key word of Alt with an ASCII character: Alt+letter and Alt+digit as the BIOS gives them
// (scan code, character 0); the plain key where the BIOS has no Alt form.
uint16_t alt_key(uint8_t ch);

}  // namespace term
