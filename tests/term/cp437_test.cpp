#include "term/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace term {
namespace {

TEST(Cp437, GlyphsOfTheCharacterGenerator) {
    struct Case {
        uint8_t code;
        const char* utf8;
    };
    const Case cases[] = {
        {0x01, "☺"}, {0x02, "☻"}, {0x0F, "☼"}, {0x1F, "▼"}, {0x41, "A"}, {0x7F, "⌂"},
        {0x80, "Ç"}, {0x9E, "₧"}, {0xB1, "▒"}, {0xB3, "│"}, {0xC9, "╔"}, {0xCD, "═"},
        {0xDB, "█"}, {0xDF, "▀"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF8, "°"}, {0xFE, "■"},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437_glyph(c.code), c.utf8) << std::hex << int(c.code);
}

TEST(Cp437, NulAndFFAreShownAsPlainSpaces) {
    EXPECT_EQ(cp437_glyph(0x00), " ");
    EXPECT_EQ(cp437_glyph(0xFF), " ");
    EXPECT_EQ(cp437_to_unicode(0xFF), U'\u00A0');
}

TEST(Cp437, EveryCodeHasItsOwnCharacter) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) seen.insert(cp437_to_unicode(uint8_t(code)));
    EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437, TypedCharactersMapBack) {
    EXPECT_EQ(unicode_to_cp437(U'a'), 'a');
    EXPECT_EQ(unicode_to_cp437(U'é'), 0x82);
    EXPECT_EQ(unicode_to_cp437(U'ß'), 0xE1);
    EXPECT_EQ(unicode_to_cp437(U'\u00A0'), 0xFF);
    EXPECT_EQ(unicode_to_cp437(U'€'), -1);
    EXPECT_EQ(unicode_to_cp437(U'☺'), -1);  // not Ctrl+A
    for (int code = 0x80; code < 0x100; ++code) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(code))), code);
}

}  // namespace
}  // namespace term
