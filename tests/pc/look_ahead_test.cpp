#include "pc/look_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

namespace pc {
namespace {

// The copy's numbers come back, and nothing else of what it did: its writes stay in the copy.
TEST(LookAhead, OnlyTheCopysAnswerComesBack) {
    int changed_in_copy = 0;
    const auto answer = run_in_copy(
        [&] {
            changed_in_copy = 7;
            return std::vector<uint32_t>{3, 0x8000'0001u, 17};
        },
        2000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (std::vector<uint32_t>{3, 0x8000'0001u, 17}));
    EXPECT_EQ(changed_in_copy, 0);
    EXPECT_EQ(run_in_copy([] { return std::vector<uint32_t>{}; }, 2000), std::vector<uint32_t>{});
}

// A copy may go on from the call itself, as a forked child does, and answers from wherever it
// has got to; here only its answer arrives.
TEST(LookAhead, ACopyGoesOnFromTheCallAndAnswersWhereItStands) {
    int changed_in_copy = 0;
    const Copy copy = go_on_in_copy(2000);
    if (copy.in_copy) {
        changed_in_copy = 5;
        answer_from_copy({uint32_t(changed_in_copy), 9});
    }
    ASSERT_TRUE(copy.answer);
    EXPECT_EQ(*copy.answer, (std::vector<uint32_t>{5, 9}));
    EXPECT_EQ(changed_in_copy, 0);
    end_copies();
}

// A copy that fails, or never answers (it is killed when the time is up), gives no answer.
TEST(LookAhead, ACopyThatFailsOrNeverAnswersGivesNone) {
    struct Case {
        const char* what;
        std::function<std::vector<uint32_t>()> probe;
    };
    const Case cases[] = {
        {"throws", []() -> std::vector<uint32_t> { throw std::runtime_error("no"); }},
        {"never answers",
         []() -> std::vector<uint32_t> {
             for (;;) ::pause();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(run_in_copy(c.probe, 100));
    }
    end_copies();
}

}  // namespace
}  // namespace pc
