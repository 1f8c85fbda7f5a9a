#include "term/cp437.h"

#include <array>

#include "pc/cp437.h"

namespace term {
namespace {

// The ASCII look-alikes of the glyphs above, in the same order: letters without their accents,
// Greek letters as the Latin ones they resemble, frames as + - | =, blocks as #.
constexpr char LOW_LOOKALIKES[] = " oo****o#o#o+dd*><|!PS_|^v><L-^v";
constexpr char DEL_LOOKALIKE = '^';
constexpr char HIGH_LOOKALIKES[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    ".:#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGnEoutOOOd8oen"
    "=+><||/~o..vn2# ";
static_assert(sizeof LOW_LOOKALIKES == 32 + 1 && sizeof HIGH_LOOKALIKES == 128 + 1);

// The glyphs the alternate character set draws as well. Single and double frames share its
// one set of lines; a terminal that lacks the checkerboard may still have the board or the block.
struct AcsChoice {
    uint8_t code;
    const char* acs;
};
// clang-format off
constexpr AcsChoice ACS_CHOICES[] = {
    {0x04, "`"},  {0x07, "~"},  {0x10, "+"},  {0x11, ","},  {0x18, "-"},  {0x19, "."},
    {0x1A, "+"},  {0x1B, ","},  {0x1E, "-"},  {0x1F, "."},  {0x9C, "}"},  {0xB0, "ah"},
    {0xB1, "ah"}, {0xB2, "a0"}, {0xB3, "x"},  {0xB4, "u"},  {0xB5, "u"},  {0xB6, "u"},
    {0xB7, "k"},  {0xB8, "k"},  {0xB9, "u"},  {0xBA, "x"},  {0xBB, "k"},  {0xBC, "j"},
    {0xBD, "j"},  {0xBE, "j"},  {0xBF, "k"},  {0xC0, "m"},  {0xC1, "v"},  {0xC2, "w"},
    {0xC3, "t"},  {0xC4, "q"},  {0xC5, "n"},  {0xC6, "t"},  {0xC7, "t"},  {0xC8, "m"},
    {0xC9, "l"},  {0xCA, "v"},  {0xCB, "w"},  {0xCC, "t"},  {0xCD, "q"},  {0xCE, "n"},
    {0xCF, "v"},  {0xD0, "v"},  {0xD1, "w"},  {0xD2, "w"},  {0xD3, "m"},  {0xD4, "m"},
    {0xD5, "l"},  {0xD6, "l"},  {0xD7, "n"},  {0xD8, "n"},  {0xD9, "j"},  {0xDA, "l"},
    {0xDB, "0a"}, {0xDC, "0"},  {0xDD, "0"},  {0xDE, "0"},  {0xDF, "0"},  {0xE3, "{"},
    {0xF1, "g"},  {0xF2, "z"},  {0xF3, "y"},  {0xF8, "f"},  {0xF9, "~"},  {0xFA, "~"},
};
// clang-format on

constexpr char32_t to_unicode(uint8_t code) {
    return pc::cp437_to_unicode(code);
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

std::string_view cp437_glyph(uint8_t code) {
    const Utf8& g = GLYPHS[code];
    return std::string_view(g.bytes, g.size);
}

int unicode_to_cp437(char32_t ch) {
    return pc::unicode_to_cp437(ch);
}

Cp437Ascii cp437_ascii(uint8_t code) {
    const char* acs = "";
    for (const AcsChoice& choice : ACS_CHOICES) {
        if (choice.code == code) acs = choice.acs;
    }
    char ascii = char(code);
    if (code < 0x20) ascii = LOW_LOOKALIKES[code];
    else if (code == 0x7F) ascii = DEL_LOOKALIKE;
    else if (code >= 0x80) ascii = HIGH_LOOKALIKES[code - 0x80];
    return Cp437Ascii{acs, ascii};
}

}  // namespace term
