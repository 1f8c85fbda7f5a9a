#pragma once
// What a program prints, checked for bytes that would act on a terminal by the tests themselves
// rather than by the quoting under test: a line ends with \n; besides, no C0 control, no DEL,
// no C1 control (U+0080-U+009F in UTF-8) and no byte outside valid UTF-8, which a terminal of
// another character set may take for a C1 control (9Bh is CSI there).
//
//   EXPECT_TRUE(safe_on_a_terminal(err));
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

inline testing::AssertionResult safe_on_a_terminal(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = uint8_t(text[i]);
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        bool safe = length > 0 && i + length <= text.size();
        for (size_t k = 1; safe && k < length; ++k) safe = (uint8_t(text[i + k]) & 0xC0) == 0x80;
        if (safe && length == 1) safe = lead == '\n' || (lead >= 0x20 && lead != 0x7F);
        if (safe && length == 2) safe = ((lead & 0x1F) << 6 | (uint8_t(text[i + 1]) & 0x3F)) >= 0xA0;
        if (!safe) {
            std::string shown;
            for (char c : text) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(uint8_t(c)));
                shown += (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F) ? std::string(1, c) : std::string(hex);
            }
            return testing::AssertionFailure() << "a byte that acts on a terminal at " << i << ": " << shown;
        }
        i += length;
    }
    return testing::AssertionSuccess();
}
