#include "term/cp437.h"

#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace term {
namespace {

TEST(Cp437, GlyphsOfTheCharacterGenerator) {
    struct Case {
        uint8_t code;
        const char* utf8;
    };
    // clang-format off
    const Case cases[] = {
        {0x01, "☺"}, {0x02, "☻"}, {0x0F, "☼"}, {0x1F, "▼"}, {0x41, "A"}, {0x7F, "⌂"},
        {0x80, "Ç"}, {0x9E, "₧"}, {0xB1, "▒"}, {0xB3, "│"}, {0xC9, "╔"}, {0xCD, "═"},
        {0xDB, "█"}, {0xDF, "▀"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF8, "°"}, {0xFE, "■"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(cp437_glyph(c.code), c.utf8) << std::hex << int(c.code);
}

TEST(Cp437, NulAndFFAreShownAsPlainSpaces) {
    EXPECT_EQ(cp437_glyph(0x00), " ");
    EXPECT_EQ(cp437_glyph(0xFF), " ");
    EXPECT_EQ(pc::cp437_to_unicode(0xFF), U'\u00A0');
}

TEST(Cp437, EveryCodeHasItsOwnCharacter) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) seen.insert(pc::cp437_to_unicode(uint8_t(code)));
    EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437, TypedCharactersMapBack) {
    EXPECT_EQ(unicode_to_cp437(U'a'), 'a');
    EXPECT_EQ(unicode_to_cp437(U'é'), 0x82);
    EXPECT_EQ(unicode_to_cp437(U'ß'), 0xE1);
    EXPECT_EQ(unicode_to_cp437(U'\u00A0'), 0xFF);
    EXPECT_EQ(unicode_to_cp437(U'€'), -1);
    EXPECT_EQ(unicode_to_cp437(U'☺'), -1);  // not Ctrl+A
    for (int code = 0x80; code < 0x100; ++code)
        EXPECT_EQ(unicode_to_cp437(pc::cp437_to_unicode(uint8_t(code))), code);
}

// Without UTF-8: the alternate set's lines, shades and signs where it has them, else the
// nearest ASCII.
TEST(Cp437, LookAlikesAndLineDrawing) {
    struct Case {
        uint8_t code;
        const char* acs;
        char ascii;
    };
    // clang-format off
    const Case cases[] = {
        {0xDA, "l", '+'},  {0xC9, "l", '+'},  {0xBF, "k", '+'},  {0xBB, "k", '+'},  {0xC0, "m", '+'},
        {0xBC, "j", '+'},  {0xC3, "t", '+'},  {0xB9, "u", '+'},  {0xC2, "w", '+'},  {0xCA, "v", '+'},
        {0xC5, "n", '+'},  {0xD8, "n", '+'},  {0xC4, "q", '-'},  {0xCD, "q", '='},  {0xB3, "x", '|'},
        {0xBA, "x", '|'},  {0xB0, "ah", '.'}, {0xB1, "ah", ':'}, {0xB2, "a0", '#'}, {0xDB, "0a", '#'},
        {0xDF, "0", '#'},  {0x1A, "+", '>'},  {0x1B, ",", '<'},  {0x18, "-", '^'},  {0x19, ".", 'v'},
        {0x10, "+", '>'},  {0x1F, ".", 'v'},  {0x04, "`", '*'},  {0xF8, "f", 'o'},  {0xF1, "g", '+'},
        {0xF3, "y", '<'},  {0xF2, "z", '>'},  {0xE3, "{", 'n'},  {0x9C, "}", 'L'},  {0xFA, "~", '.'},
        {0x80, "", 'C'},   {0x82, "", 'e'},   {0x8E, "", 'A'},   {0x94, "", 'o'},   {0xA4, "", 'n'},
        {0xE1, "", 'B'},   {0xE0, "", 'a'},   {0xE4, "", 'E'},   {0xE6, "", 'u'},   {0xEC, "", '8'},
        {0xF0, "", '='},   {0xF6, "", '/'},   {0xFD, "", '2'},   {0xA8, "", '?'},   {0x01, "", 'o'},
        {0x7F, "", '^'},   {0x41, "", 'A'},   {0x00, "", ' '},   {0xFF, "", ' '},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Cp437Ascii shown = cp437_ascii(c.code);
        EXPECT_STREQ(shown.acs, c.acs) << std::hex << int(c.code);
        EXPECT_EQ(shown.ascii, c.ascii) << std::hex << int(c.code);
    }
}

// Every glyph has a printable ASCII look-alike; '?' is the inverted question mark's alone.
TEST(Cp437, EveryGlyphHasAPrintableLookAlike) {
    for (int code = 1; code < 256; ++code) {
        const char ascii = cp437_ascii(uint8_t(code)).ascii;
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << std::hex << code;
        if (code != '?' && code != 0xA8) {
            EXPECT_NE(ascii, '?') << std::hex << code;
        }
    }
}

}  // namespace
}  // namespace term
