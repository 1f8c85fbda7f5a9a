#include "term/cp437.h"

#include <array>

namespace term {
namespace {

constexpr char32_t LOW_GLYPHS[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

constexpr char32_t HIGH_GLYPHS[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

constexpr char32_t to_unicode(uint8_t code) {
    if (code < 0x20) return LOW_GLYPHS[code];
    if (code == 0x7F) return U'⌂';
    if (code >= 0x80) return HIGH_GLYPHS[code - 0x80];
    return char32_t(code);
}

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

int unicode_to_cp437(char32_t ch) {
    if (ch < 0x80) return int(ch);
    for (int code = 0x80; code < 0x100; ++code) {
        if (HIGH_GLYPHS[code - 0x80] == ch) return code;
    }
    return -1;
}

}  // namespace term
