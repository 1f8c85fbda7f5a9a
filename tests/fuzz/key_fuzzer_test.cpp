// The fuzzer's own promises: a seed names one walk, a recorded walk replays, and a failure is
// caught and cut down to a few keys that still show it.
#include <gtest/gtest.h>

#include "fuzz/key_fuzzer.h"
#include "support/battery_image.h"

using fuzz::Config;
using fuzz::Step;

namespace {

Step key(const char* name) {
    return Step{Step::Kind::key, scenario::key_word_for(name), 0};
}
Step lapse(int ms) {
    return Step{Step::Kind::advance, 0, ms};
}

}  // namespace

TEST(KeyFuzzer, ASeedNamesOneWalkAndItsRecordReplaysTheSame) {
    fuzz::Walker first(42), second(42);
    fuzz::Outcome a = first.walk(400), b = second.walk(400);
    ASSERT_FALSE(a.failed) << a.check << ": " << a.detail;
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(first.stats().screens, second.stats().screens);

    Config config;
    std::vector<Step> steps;
    ASSERT_TRUE(fuzz::from_text(fuzz::to_text(first.config(), a.steps), config, steps));
    EXPECT_EQ(steps, a.steps);
    EXPECT_EQ(config.summary(), first.config().summary());
    fuzz::Stats replayed;
    EXPECT_FALSE(fuzz::replay(config, steps, &replayed).failed);
    EXPECT_EQ(replayed.screens, first.stats().screens);
}

// Keys typed ahead while "Done" shows are read later, where the screen no longer tells: the
// walks that steer clear of the end must never quit or reboot all the same.
TEST(KeyFuzzer, AWalkThatAvoidsTheEndNeitherQuitsNorReboots) {
    for (uint64_t seed : {3u, 5u, 8u}) {
        Config config = fuzz::config_for_seed(seed);
        config.avoid_ending = true;
        config.time = "1994-03-17T12:00:00";
        fuzz::Walker walker(config);
        fuzz::Outcome o = walker.walk(1500);
        ASSERT_FALSE(o.failed) << seed << ": " << o.check << ": " << o.detail;
        EXPECT_EQ(walker.stats().quits, 0u) << seed;
        EXPECT_EQ(walker.stats().reboots, 0u) << seed;
        EXPECT_EQ(walker.stats().screens.count("File menu"), 1u) << seed << ": the walk never came near Quit";
    }
}

TEST(KeyFuzzer, RecordsThatAreNoStepsAreRefused) {
    Config config;
    std::vector<Step> steps;
    EXPECT_FALSE(fuzz::from_text("key 1C0D\n", config, steps));     // no seed
    EXPECT_FALSE(fuzz::from_text("seed 1\nkey\n", config, steps));  // no key word
    EXPECT_FALSE(fuzz::from_text("seed 1\npress Enter\n", config, steps));
}

// A battery whose stored checksum is wrong: "Restore original CMOS" writes it back as found,
// stamped with the time, so the battery file is rewritten with the wrong checksum, which the
// battery check must see. Of the walk there to stay only the keys that matter: one to end the
// welcome, the way to the CMOS I/O menu and its 'r'.
TEST(KeyFuzzer, CatchesABadBatteryWriteAndShrinksToTheKeysThatMakeIt) {
    Config config = fuzz::config_for_seed(7);
    config.display = "vga";
    config.c_files.clear();
    config.program_args.clear();
    config.avoid_ending = true;
    std::vector<uint8_t> cmos = blank_battery();
    cmos[0x10] = 0x40, cmos[0x2F] = 0x01;
    config.battery = cmos;

    std::vector<Step> steps = {lapse(3000),  key("Right"), key("Left"),  key("Down"),  key("Esc"),
                               lapse(700),   key("Right"), key("Right"), key("Right"), key("Left"),
                               key("Right"), key("u"),     lapse(700),   key("Left"),  key("Right"),
                               key("r"),     lapse(700),   key("Esc")};
    fuzz::Outcome o = fuzz::replay(config, steps);
    ASSERT_TRUE(o.failed) << o.screen;
    EXPECT_EQ(o.check, "battery");
    EXPECT_NE(o.detail.find("checksum"), std::string::npos) << o.detail;

    std::vector<Step> few = fuzz::shrink(config, o);
    EXPECT_EQ(fuzz::describe(few), "Left Down Right Right Right r");
    fuzz::Outcome again = fuzz::replay(config, few);
    EXPECT_TRUE(again.failed);
    EXPECT_EQ(again.check, "battery");
}

// A failure of the sanitizer build's campaign, cut down to its 42 steps: the data file and the
// original written to the chip in turn (Write file to CMOS, Restore original CMOS), each with
// the year stamped in its own register B's format while the chip counts in the other's, walked
// the century the chip took itself to be in by fifty years at a time, until near 1594 its count
// in nanoseconds overflowed. The walk must pass, and the chip read back the date Restore
// stamped last, Thursday 17 March 1994, in its format.
TEST(KeyFuzzer, TheYearWrittenInTurnsInTwoFormatsKeepsTheChipsArithmetic) {
    const Config config = fuzz::config_for_seed(171878680479779u);
    // clang-format off
    const std::vector<Step> steps = {
        lapse(700), key("Esc"), lapse(700), key("Esc"), lapse(700), key("w"), lapse(700), key("Enter"),
        lapse(700), key("Right"), key("Right"), key("Right"), key("Enter"), key("Esc"), key("Enter"),
        lapse(700), key("Enter"), key("Right"), key("Right"), key("Right"), key("r"), lapse(700),
        key("Esc"), lapse(700), key("Enter"), key("PgDn"), lapse(700), key("Right"), key("Right"),
        key("Right"), key("r"), key("Esc"), lapse(700), key("Enter"), key("PgUp"), lapse(700),
        lapse(700), key("Right"), key("Right"), key("Right"), key("r"), lapse(700)};
    // clang-format on
    fuzz::Session session(config);
    for (const Step& s : steps) {
        const auto failure = session.step(s);
        ASSERT_FALSE(failure) << failure->first << ": " << failure->second;
    }
    const scenario::Report& r = *session.screen();
    const bool binary = r.cmos[0x0B] & 0x04;
    EXPECT_EQ(r.cmos[0x07], binary ? 17 : 0x17) << r.golden_text();
    EXPECT_EQ(r.cmos[0x08], binary ? 3 : 0x03);
    EXPECT_EQ(r.cmos[0x09], binary ? 94 : 0x94);
}
