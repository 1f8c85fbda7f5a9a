#include "term/cp437.h"

#include <array>

#include "pc/cp437.h"

namespace term {
namespace {

constexpr char32_t to_unicode(uint8_t code) { return pc::cp437_to_unicode(code); }

struct Utf8 {
    char bytes[4] = {};
    uint8_t size = 0;
};

constexpr Utf8 encode(char32_t ch) {
    Utf8 out;
    if (ch < 0x80) {
        out.bytes[0] = char(ch);
        out.size = 1;
    } else if (ch < 0x800) {
        out.bytes[0] = char(0xC0 | (ch >> 6));
        out.bytes[1] = char(0x80 | (ch & 0x3F));
        out.size = 2;
    } else {
        out.bytes[0] = char(0xE0 | (ch >> 12));
        out.bytes[1] = char(0x80 | ((ch >> 6) & 0x3F));
        out.bytes[2] = char(0x80 | (ch & 0x3F));
        out.size = 3;
    }
    return out;
}

constexpr std::array<Utf8, 256> make_glyphs() {
    std::array<Utf8, 256> glyphs{};
    for (int code = 0; code < 256; ++code) {
        char32_t ch = (code == 0xFF) ? U' ' : to_unicode(uint8_t(code));
        glyphs[code] = encode(ch);
    }
    return glyphs;
}

constexpr std::array<Utf8, 256> GLYPHS = make_glyphs();

}  // namespace

char32_t cp437_to_unicode(uint8_t code) { return to_unicode(code); }

std::string_view cp437_glyph(uint8_t code) {
    const Utf8& g = GLYPHS[code];
    return std::string_view(g.bytes, g.size);
}

int unicode_to_cp437(char32_t ch) { return pc::unicode_to_cp437(ch); }

}  // namespace term
