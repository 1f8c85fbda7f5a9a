#include "pc/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437Text, UpperHalfTurnsToUtf8AndBack) {
    std::string all;
    for (int code = 0x20; code < 0x100; ++code) all += char(code);
    std::string back;
    ASSERT_TRUE(pc::utf8_text_to_cp437(pc::cp437_text_to_utf8(all), back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(pc::cp437_text_to_utf8("\x9A\xE1\xFF"), "Üß\u00A0");
}

TEST(Cp437Text, WhatIsNoCodePage437IsRefused) {
    // clang-format off
    const char* cases[] = {
        "\xC3",          // cut short
        "\xFC",          // no UTF-8 lead byte
        "\xC0\x80",      // an overlong NUL
        "\xE2\x82\xAC",  // the euro sign: not in the code page
        "\xF0\x9F\x98\x80",
        "\xE2\x98\xBA",  // ☺ is the glyph of 01h, not a character of a name
    };
    // clang-format on
    for (const char* text : cases) {
        std::string out;
        EXPECT_FALSE(pc::utf8_text_to_cp437(text, out)) << text;
    }
}

}  // namespace
