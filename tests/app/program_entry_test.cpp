#include "app/program_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int ask(std::vector<std::string> args)
{
    std::vector<char*> argv;
    std::string name = "ZELTIR.EXE";
    argv.push_back(name.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return asks_for_help(int(args.size() + 1), argv.data());
}

TEST(CommandLine, OnlyTheFirstArgumentAsksForHelp)
{
    struct Case {
        std::vector<std::string> args;
        int help;
    };
    // clang-format off
    const Case cases[] = {
        {{"/?"}, 1},          {{"HELP"}, 1},   {{"-Help"}, 1},      {{"gethelp"}, 1},
        {{"?x", "y"}, 1},     {{"hElP!"}, 1},  {{"hlp"}, 0},        {{"x", "help"}, 0},
        {{"x", "/?"}, 0},     {{}, 0},         {{""}, 0},           {{"hel"}, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string shown;
        for (auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(ask(c.args), c.help) << shown;
    }
}

}  // namespace
