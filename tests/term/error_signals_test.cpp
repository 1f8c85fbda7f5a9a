#include "term/error_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/test_pc.h"

namespace term {
namespace {

// What the PC logs for a tone the program asks for at `hz`.
pc::Tone tone(int hz, uint32_t ms) {
    return pc::Tone{uint32_t(std::lround(test_support::reported_hz(hz))), ms};
}

TEST(ErrorSignalEar, HearsTheMenusPairAndARefusedCharacterAndNothingElse) {
    struct Case {
        const char* name;
        std::vector<pc::Tone> tones;
        bool menu_refusal, refused_key;
    };
    // clang-format off
    const Case cases[] = {
        {"a menu's refusal", {tone(2000, 2), tone(500, 2)}, true, true},
        {"a refused character", {tone(1400, 3)}, false, true},
        {"Done and the setup form's Enter", {tone(5000, 10), tone(4000, 4)}, false, false},
        {"the error box", {tone(500, 50)}, false, false},
        {"the pair's halves apart", {tone(2000, 2), tone(5000, 10), tone(500, 2)}, false, false},
        {"a window opening", {tone(60, 1), tone(360, 1), tone(660, 1), tone(960, 1), tone(1260, 1),
                              tone(1560, 1), tone(1860, 1), tone(2160, 1), tone(2460, 1)}, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorSignalEar ear;
        const ErrorSignals heard = ear.listen_taken(c.tones);
        EXPECT_EQ(heard.menu_refusal, c.menu_refusal);
        EXPECT_EQ(heard.refused_key, c.refused_key);
    }
}

// Looks at the log as it grows hear each tone once; taking the log tells what all of it held,
// and the next look starts on the new log.
TEST(ErrorSignalEar, HearsEachToneOnceAcrossLooksAndTakings) {
    ErrorSignalEar ear;
    std::vector<pc::Tone> log = {tone(5000, 10)};
    EXPECT_FALSE(ear.listen(log).refused_key);
    log.push_back(tone(2000, 2));
    EXPECT_FALSE(ear.listen(log).refused_key);
    log.push_back(tone(500, 2));  // the pair straddles two looks
    EXPECT_TRUE(ear.listen(log).menu_refusal);
    EXPECT_FALSE(ear.listen(log).refused_key) << "heard already";
    log.push_back(tone(4000, 4));
    const ErrorSignals whole = ear.listen_taken(log);
    EXPECT_TRUE(whole.menu_refusal) << "the bell rings for what the looks heard";

    log = {tone(1400, 3)};
    EXPECT_TRUE(ear.listen(log).refused_key) << "a new log from its start";
    EXPECT_FALSE(ear.listen_taken(log).menu_refusal);
    EXPECT_FALSE(ear.listen_taken({}).refused_key);
}

}  // namespace
}  // namespace term
