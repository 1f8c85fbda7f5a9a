/*
 * Feeds command tails to a simulated PC and checks how read_command_line cuts them into argv. The
 * split helper sets the tail, runs the routine and returns the arguments after the program name,
 * so each case states just the tail and the words expected from it.
 */
#include "lib/machine/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "tests/lib/machine/test_pc.h"

namespace {

std::vector<std::string> split(TestPc& pc, const std::string& tail)
{
    pc.machine->dos().set_command_tail(tail);
    CommandLine line;
    read_command_line(&line, "ZELTIR");
    std::vector<std::string> args;
    // Copied into strings because line is gone once this function returns.
    for (int i = 1; i < line.argc; ++i) args.emplace_back(line.argv[i]);
    EXPECT_STREQ(line.argv[0], "ZELTIR");
    // A null pointer must follow the last argument, as C start-up code promises main.
    EXPECT_EQ(line.argv[line.argc], nullptr);
    return args;
}

TEST(CommandLine, SplitsTheTailAsADosCStartUpDoes)
{
    TestPc pc;
    struct Case {
        const char* name;
        std::string tail;
        std::vector<std::string> args;
    };
    // clang-format off
    const Case cases[] = {
        {"an empty tail gives no arguments", "", {}},
        {"blanks separate, however many", "  x   help ", {"x", "help"}},
        {"a tab separates as a blank does", " a\tb", {"a", "b"}},
        {"quotes group blanks into one argument", " \"x help\" y", {"x help", "y"}},
        {"quotes inside a word are dropped", " ab\"c d\"e", {"abc de"}},
        {"a lone pair of quotes is an empty argument", " \"\" help", {"", "help"}},
        {"an unclosed quote runs to the end", " \"a b", {"a b"}},
        {"the carriage return ends the tail", " a\rb", {"a"}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(split(pc, c.tail), c.args) << c.name;
}

TEST(CommandLine, AFullTailSplitsToTheEnd)
{
    TestPc pc;
    std::string tail;
    // 62 pairs of letter and blank make 124 characters, and the closing two-letter word brings the
    // tail to 126.
    for (int i = 0; i < 62; ++i) tail += "a ";
    tail += "bc";
    ASSERT_EQ(tail.size(), 126u);  // the most DOS leaves before the carriage return
    std::vector<std::string> want(62, "a");
    want.push_back("bc");
    EXPECT_EQ(split(pc, tail), want);
}

}  // namespace
