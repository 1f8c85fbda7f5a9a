#pragma once
// Code page 437, the PC's own character set: what each code looks like in Unicode. The PC's
// character generator draws these glyphs, and DOS file names are spelled in these codes.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

inline constexpr char32_t CP437_LOW_GLYPHS[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

inline constexpr char32_t CP437_HIGH_GLYPHS[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// The glyph of `code`: the graphic glyphs for the control codes 01h-1Fh and 7Fh, ASCII, then
// the accented letters, box drawing, Greek and mathematical signs of 80h-FFh. 00h is a space.
constexpr char32_t cp437_to_unicode(uint8_t code) {
    if (code < 0x20) return CP437_LOW_GLYPHS[code];
    if (code == 0x7F) return U'⌂';
    if (code >= 0x80) return CP437_HIGH_GLYPHS[code - 0x80];
    return char32_t(code);
}

// The code of a character, or -1 when code page 437 has none. ASCII maps to itself; the
// glyphs of the control codes do not map back (a pasted ☺ is not Ctrl+A).
constexpr int unicode_to_cp437(char32_t ch) {
    if (ch < 0x80) return int(ch);
    for (int code = 0x80; code < 0x100; ++code)
        if (CP437_HIGH_GLYPHS[code - 0x80] == ch) return code;
    return -1;
}

// A text of code page 437 codes as UTF-8, each code of 80h-FFh by its glyph, ASCII as it is.
std::string cp437_text_to_utf8(std::string_view text);
// The other way; false when `text` is not UTF-8 or holds a character code page 437 lacks.
bool utf8_text_to_cp437(std::string_view text, std::string& out);

}  // namespace pc
