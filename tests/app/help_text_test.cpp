// The fixed texts of the Info screens: what each must keep to fit where it is printed and to
// read as the letter's layout expects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/contact_text.h"
#include "app/help_text.h"

namespace {

TEST(HelpText, EveryLineFitsThePagerAndLine27ClosesTheWarning)
{
    for (int i = 0; i < HELP_LINE_COUNT; ++i)
        EXPECT_LE(std::strlen(HELP_TEXT[i]), size_t(HELP_LINE_MAX)) << "line " << i;
    const std::string line_27 = HELP_TEXT[27];
    EXPECT_EQ(line_27.rfind("you are doing (", 0), 0u) << line_27;
    EXPECT_EQ(line_27.substr(line_27.size() - 2), ").");
}

TEST(HelpText, MenuNamesStandBetweenArrowheads)
{
    struct Case {
        int line;
        const char* name;
    };
    const Case cases[] = {{29, "File"}, {38, "Info"}, {42, "View"}, {50, "Setup"}, {56, "CMOS I/O"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(HELP_TEXT[c.line]).rfind(std::string("\x10") + c.name + "\x11 ", 0), 0u)
            << "line " << c.line;
}

TEST(ContactText, FitsTheScreenAndHasTheLetterLayout)
{
    for (const char* line : CONTACT_SCREEN_LINES)
        EXPECT_LE(std::strlen(line), size_t(CONTACT_LINE_MAX)) << line;
    ASSERT_NE(CONTACT_LETTER_LINES[0], nullptr);
    EXPECT_EQ(std::string(CONTACT_LETTER_LINES[0]).rfind("To: ", 0), 0u);
    for (int i = 1; CONTACT_LETTER_LINES[i] != nullptr; ++i) {
        const std::string line = CONTACT_LETTER_LINES[i];
        EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "the letter adds the line feeds";
    }
}

}  // namespace
