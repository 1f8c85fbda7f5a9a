// A start-up that cannot open the hex dump window says why before it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

using scenario::Scenario;
using scenario::ScenarioOptions;

namespace {

std::string trimmed_row(const scenario::Report& r, int row)
{
    std::string text = r.row_text(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST(StartUpFailure, AnAdapterWithoutARowCountNamesTheScreenItFound)
{
    // These BIOSes keep no row count in the data area, which the ADAPTER override trusts:
    // the screen is taken as one row.
    struct Case {
        const char* adapter;
        const char* display;
    };
    const Case cases[] = {{"4", "mda"}, {"5", "hercules"}, {"4", "cga"}, {"5", "cga"}};
    for (const Case& c : cases) {
        ScenarioOptions o;
        o.env = {{"ADAPTER", c.adapter}};
        o.machine_args = {"--display", c.display};
        Scenario s(o);
        SCOPED_TRACE(std::string("ADAPTER=") + c.adapter + " on " + c.display);
        ASSERT_TRUE(s.exited());
        EXPECT_EQ(s.exit_code(), 1);
        EXPECT_EQ(trimmed_row(s.now(), 0),
                  "ZELTIR: the hex dump window does not fit a screen of 80 columns and 1 row.");
        EXPECT_EQ(
            trimmed_row(s.now(), 1),
            std::string("That is the screen the display set-up found, with ADAPTER=") + c.adapter + ".");
        for (int row = 2; row < s.now().rows; ++row)
            EXPECT_EQ(trimmed_row(s.now(), row), "") << "row " << row;
    }
}

}  // namespace
