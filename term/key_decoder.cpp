#include "term/key_decoder.h"

#include <array>

#include "term/cp437.h"

namespace term {
namespace {

constexpr uint8_t ESC = 0x1B;

// Scan codes of the letters a-z on a US keyboard.
constexpr uint8_t LETTER_SCAN[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr uint8_t scan_of_printable(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return LETTER_SCAN[ch - 'a'];
    if (ch >= 'A' && ch <= 'Z') return LETTER_SCAN[ch - 'A'];
    if (ch >= '1' && ch <= '9') return uint8_t(0x02 + (ch - '1'));
    switch (ch) {
        case '0':
        case ')': return 0x0B;
        case '!': return 0x02;
        case '@': return 0x03;
        case '#': return 0x04;
        case '$': return 0x05;
        case '%': return 0x06;
        case '^': return 0x07;
        case '&': return 0x08;
        case '*': return 0x09;
        case '(': return 0x0A;
        case '-':
        case '_': return 0x0C;
        case '=':
        case '+': return 0x0D;
        case '[':
        case '{': return 0x1A;
        case ']':
        case '}': return 0x1B;
        case ';':
        case ':': return 0x27;
        case '\'':
        case '"': return 0x28;
        case '`':
        case '~': return 0x29;
        case '\\':
        case '|': return 0x2B;
        case ',':
        case '<': return 0x33;
        case '.':
        case '>': return 0x34;
        case '/':
        case '?': return 0x35;
        case ' ': return 0x39;
    }
    return 0;
}

constexpr uint16_t word(uint8_t scan, uint8_t ch) {
    return uint16_t(scan << 8 | ch);
}

constexpr std::array<uint16_t, 128> make_ascii_keys() {
    std::array<uint16_t, 128> keys{};
    for (int ch = 0x20; ch < 0x7F; ++ch) keys[ch] = word(scan_of_printable(uint8_t(ch)), uint8_t(ch));
    for (int ch = 1; ch <= 26; ++ch) keys[ch] = word(LETTER_SCAN[ch - 1], uint8_t(ch));
    keys[0x00] = 0x0300;  // Ctrl+2 (Ctrl+@, Ctrl+Space)
    keys[0x08] = 0x0E08;  // ^H: Backspace
    keys[0x09] = 0x0F09;  // Tab
    keys[0x0D] = 0x1C0D;  // Enter
    keys[0x1B] = 0x011B;  // Esc
    keys[0x1C] = 0x2B1C;  // Ctrl+backslash
    keys[0x1D] = 0x1B1D;  // Ctrl+]
    keys[0x1E] = 0x071E;  // Ctrl+6
    keys[0x1F] = 0x0C1F;  // Ctrl+-
    keys[0x7F] = 0x0E08;  // DEL: Backspace
    return keys;
}

constexpr std::array<uint16_t, 128> ASCII_KEYS = make_ascii_keys();

// The keys that come as sequences, and what the modifiers make of them.
enum class Special { up, down, left, right, home, end, pgup, pgdn, ins, del, shift_tab, f1 };

constexpr int SHIFT = 1, ALT = 2, CTRL = 4;

uint16_t special_key(Special key, int function_number, int mods) {
    if (key == Special::f1) {
        const int n = function_number - 1;  // 0 = F1
        if (n < 0 || n > 9) return 0;       // F11 and F12 exist only for the extended services
        if (mods & ALT) return uint16_t(0x6800 + n * 0x100);
        if (mods & CTRL) return uint16_t(0x5E00 + n * 0x100);
        if (mods & SHIFT) return uint16_t(0x5400 + n * 0x100);
        return uint16_t(0x3B00 + n * 0x100);
    }
    const bool ctrl = mods & CTRL;
    switch (key) {
        case Special::up: return 0x4800;
        case Special::down: return 0x5000;
        case Special::left: return ctrl ? 0x7300 : 0x4B00;
        case Special::right: return ctrl ? 0x7400 : 0x4D00;
        case Special::home: return ctrl ? 0x7700 : 0x4700;
        case Special::end: return ctrl ? 0x7500 : 0x4F00;
        case Special::pgup: return ctrl ? 0x8400 : 0x4900;
        case Special::pgdn: return ctrl ? 0x7600 : 0x5100;
        case Special::ins: return 0x5200;
        case Special::del: return 0x5300;
        case Special::shift_tab: return 0x0F00;
        case Special::f1: break;
    }
    return 0;
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4); Meta (8) counts as Alt.
int modifier_bits(int parameter) {
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    return (bits & 7) | ((bits & 8) ? ALT : 0);
}

// "\e[n~" and its rxvt "\e[n^" / "\e[n$" forms.
uint16_t tilde_key(int n, int mods) {
    switch (n) {
        case 1:
        case 7: return special_key(Special::home, 0, mods);
        case 2: return special_key(Special::ins, 0, mods);
        case 3: return special_key(Special::del, 0, mods);
        case 4:
        case 8: return special_key(Special::end, 0, mods);
        case 5: return special_key(Special::pgup, 0, mods);
        case 6: return special_key(Special::pgdn, 0, mods);
    }
    if (n >= 11 && n <= 15) return special_key(Special::f1, n - 10, mods);
    if (n >= 17 && n <= 21) return special_key(Special::f1, n - 11, mods);
    return 0;
}

uint16_t letter_final_key(char final, int mods) {
    switch (final) {
        case 'A': return special_key(Special::up, 0, mods);
        case 'B': return special_key(Special::down, 0, mods);
        case 'C': return special_key(Special::right, 0, mods);
        case 'D': return special_key(Special::left, 0, mods);
        case 'H': return special_key(Special::home, 0, mods);
        case 'F': return special_key(Special::end, 0, mods);
        case 'P': return special_key(Special::f1, 1, mods);
        case 'Q': return special_key(Special::f1, 2, mods);
        case 'R': return special_key(Special::f1, 3, mods);
        case 'S': return special_key(Special::f1, 4, mods);
    }
    return 0;
}

// Parameters "a;b;..." (sub-parameters after ':' ignored); missing ones are 1.
void parse_parameters(std::string_view params, int& first, int& second) {
    first = second = 1;
    int index = 0, value = -1;
    auto store = [&] {
        if (value >= 0) {
            if (index == 0) first = value;
            if (index == 1) second = value;
        }
    };
    bool in_subparameter = false;
    for (char c : params) {
        if (c == ';') {
            store();
            ++index;
            value = -1;
            in_subparameter = false;
        } else if (c == ':') {
            in_subparameter = true;
        } else if (c >= '0' && c <= '9' && !in_subparameter) {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 100000) value = 100000;
        }
    }
    store();
}

uint16_t csi_key(std::string_view params, std::string_view intermediates, char final) {
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) return 0;  // private: reports
    if (!intermediates.empty()) return 0;
    int first, second;
    parse_parameters(params, first, second);
    switch (final) {
        case '~': return tilde_key(first, modifier_bits(second));
        case '^': return tilde_key(first, CTRL);
        case '$': return tilde_key(first, SHIFT);
        case 'Z': return special_key(Special::shift_tab, 0, 0);
        case 'a': return special_key(Special::up, 0, SHIFT);  // rxvt Shift+arrows
        case 'b': return special_key(Special::down, 0, SHIFT);
        case 'c': return special_key(Special::right, 0, SHIFT);
        case 'd': return special_key(Special::left, 0, SHIFT);
    }
    return letter_final_key(final, modifier_bits(second));
}

uint16_t ss3_key(char final, int mods) {
    if (uint16_t key = letter_final_key(final, mods)) return key;
    // The keypad in application mode: digits with their keypad scan codes, as with NumLock on.
    static constexpr uint8_t KEYPAD_DIGIT_SCAN[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                      0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (final >= 'p' && final <= 'y') return word(KEYPAD_DIGIT_SCAN[final - 'p'], uint8_t('0' + final - 'p'));
    switch (final) {
        case 'M': return 0x1C0D;                             // keypad Enter
        case 'j': return 0x372A;                             // keypad *
        case 'k': return 0x4E2B;                             // keypad +
        case 'l': return 0x332C;                             // keypad ,
        case 'm': return 0x4A2D;                             // keypad -
        case 'n': return 0x532E;                             // keypad .
        case 'o': return 0x352F;                             // keypad /
        case 'X': return 0x0D3D;                             // keypad =
        case 'a': return special_key(Special::up, 0, CTRL);  // rxvt Ctrl+arrows
        case 'b': return special_key(Special::down, 0, CTRL);
        case 'c': return special_key(Special::right, 0, CTRL);
        case 'd': return special_key(Special::left, 0, CTRL);
    }
    return 0;
}

}  // namespace

uint16_t ascii_key(uint8_t ch) {
    return ch < 0x80 ? ASCII_KEYS[ch] : 0;
}

uint16_t alt_key(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return word(LETTER_SCAN[ch - 'a'], 0);
    if (ch >= 'A' && ch <= 'Z') return word(LETTER_SCAN[ch - 'A'], 0);
    if (ch >= '1' && ch <= '9') return uint16_t(0x7800 + (ch - '1') * 0x100);
    if (ch == '0') return 0x8100;
    if (ch == '-') return 0x8200;
    if (ch == '=') return 0x8300;
    return ascii_key(ch);
}

int64_t escape_delay_ns(const char* escdelay) {
    if (escdelay == nullptr || *escdelay == '\0') return ESC_DELAY_NS;
    int64_t ms = 0;
    for (const char* p = escdelay; *p; ++p) {
        if (*p < '0' || *p > '9') return ESC_DELAY_NS;
        ms = ms * 10 + (*p - '0');
        if (ms > 10'000) ms = 10'000;
    }
    return ms * 1'000'000;
}

KeyDecoder::KeyDecoder() = default;

void KeyDecoder::add_sequence(std::string_view bytes, uint16_t key_word) {
    if (bytes.empty()) return;
    for (Declared& d : declared_) {
        if (d.bytes == bytes) {
            d.key = key_word;
            return;
        }
    }
    declared_.push_back(Declared{std::string(bytes), key_word});
}

const std::vector<uint16_t>& KeyDecoder::feed(std::string_view bytes, int64_t now_ns) {
    keys_.clear();
    if (!buffer_.empty() && now_ns >= deadline_ns()) decode(keys_, true);
    buffer_.append(bytes);
    buffer_since_ns_ = now_ns;
    decode(keys_, false);
    return keys_;
}

const std::vector<uint16_t>& KeyDecoder::expire(int64_t now_ns) {
    keys_.clear();
    if (!buffer_.empty() && now_ns >= deadline_ns()) decode(keys_, true);
    return keys_;
}

int64_t KeyDecoder::deadline_ns() const {
    return buffer_.empty() ? -1 : buffer_since_ns_ + escape_delay_ns_;
}

KeyDecoder::Match KeyDecoder::match_declared(std::string_view in, size_t& length, uint16_t& key) const {
    bool could_grow = false;
    size_t best = 0;
    for (const Declared& d : declared_) {
        if (in.size() >= d.bytes.size()) {
            if (in.substr(0, d.bytes.size()) == d.bytes && d.bytes.size() > best) {
                best = d.bytes.size();
                key = d.key;
            }
        } else if (std::string_view(d.bytes).substr(0, in.size()) == in) {
            could_grow = true;
        }
    }
    if (could_grow) return Match::incomplete;
    if (best == 0) return Match::none;
    length = best;
    return key ? Match::key : Match::ignored;
}

// `in` starts with Esc.
KeyDecoder::Match KeyDecoder::match_escape(std::string_view in, size_t& length, uint16_t& key) const {
    if (in.size() < 2) return Match::incomplete;
    const uint8_t c = uint8_t(in[1]);
    if (c == ESC) {  // Esc typed twice: the first stands alone
        length = 1;
        key = ascii_key(ESC);
        return Match::key;
    }
    if (c == '[') {
        if (in.size() < 3) return Match::incomplete;
        if (in[2] == '[') {  // linux console F1-F5: "\e[[A" ... "\e[[E"
            if (in.size() < 4) return Match::incomplete;
            length = 4;
            key = (in[3] >= 'A' && in[3] <= 'E') ? special_key(Special::f1, in[3] - 'A' + 1, 0) : 0;
            return key ? Match::key : Match::ignored;
        }
        size_t i = 2;
        while (i < in.size() && uint8_t(in[i]) >= 0x30 && uint8_t(in[i]) <= 0x3F) ++i;
        const std::string_view params = in.substr(2, i - 2);
        // rxvt ends its Shift forms with '$', which is otherwise an intermediate byte.
        if (i < in.size() && in[i] == '$') {
            length = i + 1;
            key = csi_key(params, {}, '$');
            return key ? Match::key : Match::ignored;
        }
        const size_t intermediates_start = i;
        while (i < in.size() && uint8_t(in[i]) >= 0x20 && uint8_t(in[i]) <= 0x2F) ++i;
        if (i >= in.size()) return Match::incomplete;
        const uint8_t final = uint8_t(in[i]);
        if (final < 0x40 || final > 0x7E) {  // broken off: drop what came so far
            length = i;
            return Match::ignored;
        }
        length = i + 1;
        key = csi_key(params, in.substr(intermediates_start, i - intermediates_start), char(final));
        return key ? Match::key : Match::ignored;
    }
    if (c == 'O') {
        if (in.size() < 3) return Match::incomplete;
        size_t i = 2;
        int mods = 0;
        if (in[i] >= '1' && in[i] <= '9') {  // old xterm: "\eO5P"
            mods = modifier_bits(in[i] - '0');
            ++i;
            if (in.size() < 4) return Match::incomplete;
        }
        length = i + 1;
        key = ss3_key(in[i], mods);
        return key ? Match::key : Match::ignored;
    }
    if (c >= 0x80) {  // Alt with a non-ASCII character: the BIOS has no Alt form, so the character
        size_t utf8_length = 0;
        const Match m = match_utf8(in.substr(1), utf8_length, key);
        if (m == Match::incomplete) return m;
        length = 1 + utf8_length;
        return m;
    }
    length = 2;
    key = alt_key(c);
    return key ? Match::key : Match::ignored;
}

// `in` starts with a byte of 80h or above.
KeyDecoder::Match KeyDecoder::match_utf8(std::string_view in, size_t& length, uint16_t& key) const {
    const uint8_t lead = uint8_t(in[0]);
    size_t size = 0;
    char32_t ch = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        ch = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        ch = lead & 0x07;
    }
    bool valid = size > 0;
    for (size_t i = 1; valid && i < size; ++i) {
        if (i >= in.size()) return Match::incomplete;
        const uint8_t b = uint8_t(in[i]);
        if ((b & 0xC0) != 0x80) valid = false;
        ch = (ch << 6) | (b & 0x3F);
    }
    if (!valid) {  // not UTF-8: the meta bit, Alt with the character of the low seven bits
        length = 1;
        key = alt_key(lead & 0x7F);
        return key ? Match::key : Match::ignored;
    }
    length = size;
    const int code = unicode_to_cp437(ch);
    key = code >= 0x80 ? word(0, uint8_t(code)) : 0;
    return key ? Match::key : Match::ignored;
}

void KeyDecoder::decode(std::vector<uint16_t>& keys, bool final) {
    size_t pos = 0;
    while (pos < buffer_.size()) {
        const std::string_view in = std::string_view(buffer_).substr(pos);
        size_t length = 0;
        uint16_t key = 0;
        Match m = match_declared(in, length, key);
        if (m == Match::incomplete && final) m = Match::none;
        if (m == Match::none) {
            const uint8_t b = uint8_t(in[0]);
            if (b == ESC) {
                m = match_escape(in, length, key);
            } else if (b >= 0x80) {
                m = match_utf8(in, length, key);
            } else {
                length = 1;
                key = ascii_key(b);
                m = Match::key;
            }
        }
        if (m == Match::incomplete) {
            if (!final) break;
            // Nothing more came: an Esc on its own, an Alt with the next byte, or the start
            // of a sequence that broke off and is dropped.
            if (uint8_t(in[0]) == ESC) {
                if (in.size() == 1) {
                    key = ascii_key(ESC);
                    length = 1;
                } else if (uint8_t(in[1]) < 0x80 && in.size() == 2) {
                    key = alt_key(uint8_t(in[1]));
                    length = 2;
                } else {
                    key = 0;
                    length = in.size();
                }
            } else {
                // A UTF-8 character that never completed: its lead byte had the meta bit.
                key = alt_key(uint8_t(in[0]) & 0x7F);
                length = 1;
            }
            m = key ? Match::key : Match::ignored;
        }
        if (m == Match::key) keys.push_back(key);
        pos += length;
    }
    buffer_.erase(0, pos);
}

}  // namespace term
