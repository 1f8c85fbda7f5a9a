#include "pc/cp437.h"

namespace pc {

std::string cp437_text_to_utf8(std::string_view text) {
    std::string out;
    for (char byte : text) {
        auto code = static_cast<uint8_t>(byte);
        if (code < 0x80) {
            out += byte;
            continue;
        }
        const char32_t ch = CP437_HIGH_GLYPHS[code - 0x80];
        if (ch < 0x800) {
            out += char(0xC0 | (ch >> 6));
        } else {
            out += char(0xE0 | (ch >> 12));
            out += char(0x80 | ((ch >> 6) & 0x3F));
        }
        out += char(0x80 | (ch & 0x3F));
    }
    return out;
}

bool utf8_text_to_cp437(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        // Code page 437 has nothing beyond the Basic Multilingual Plane: two or three bytes.
        const size_t size = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        if (size == 0 || i + size > text.size()) return false;
        char32_t ch = lead & (size == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < size; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            ch = (ch << 6) | (next & 0x3F);
        }
        if (ch < (size == 2 ? 0x80u : 0x800u)) return false;  // an overlong form
        const int code = unicode_to_cp437(ch);
        if (code < 0x80) return false;
        out += char(code);
        i += size;
    }
    return true;
}

}  // namespace pc
