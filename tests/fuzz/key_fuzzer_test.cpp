// The fuzzer's own promises: a seed names one walk, a recorded walk replays, and a failure is
// caught and cut down to a few keys that still show it.
#include <gtest/gtest.h>

#include "fuzz/key_fuzzer.h"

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
    std::vector<uint8_t> cmos(64, 0);
    cmos[0x0A] = 0x26, cmos[0x0B] = 0x02, cmos[0x0D] = 0x80, cmos[0x10] = 0x40, cmos[0x2F] = 0x01;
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
