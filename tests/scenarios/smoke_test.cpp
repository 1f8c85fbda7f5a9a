#include <gtest/gtest.h>

#include "support/harness.h"

using scenario::Scenario;

TEST(Smoke, ProgramStartsAndShowsItsScreen)
{
    Scenario s;
    EXPECT_FALSE(s.exited());
    EXPECT_EQ(s.now().rows, 25);
    EXPECT_EQ(s.now().cols, 80);
    ASSERT_EQ(s.now().cells.size(), 25u * 80u);
    EXPECT_GE(s.now().cmos.size(), 64u);
}

TEST(HarnessKeys, NamesGiveBiosKeyWords)
{
    struct Case {
        const char* name;
        uint16_t word;
        // clang-format off
    } cases[] = {
        {"Enter", 0x1C0D}, {"Esc", 0x011B},    {"ShiftTab", 0x0F00}, {"F1", 0x3B00},
        {"F10", 0x4400},   {"Alt+F", 0x2100},  {"Ctrl+C", 0x2E03},   {"a", 0x1E61},
        {"A", 0x1E41},     {"?", 0x353F},      {"Space", 0x3920},    {"Alt+0", 0x8100},
        {"PgDn", 0x5100},  {"Shift+F1", 0x5400},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(scenario::key_word_for(c.name), c.word) << c.name;
    EXPECT_THROW(scenario::key_word_for("F11x"), std::invalid_argument);
    EXPECT_THROW(scenario::key_word_for(""), std::invalid_argument);
}

TEST(HarnessScreen, GoldenTextMapsCp437AndLettersAttributes)
{
    scenario::Report r;
    r.rows = 2, r.cols = 3;
    r.cells = {0x70C9, 0x70CD, 0x1FBB, 0x0741, 0x0742, 0x70B3};
    r.cursor_row = 1, r.cursor_col = 2, r.cursor_visible = false;
    EXPECT_EQ(r.golden_text(),
              "╔═╗\nAB│\n-- attributes\naab\ncca\n"
              "a 70\nb 1F\nc 07\n-- cursor 1 2 shape 06 07 hidden\n");
}
