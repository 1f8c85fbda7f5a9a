#include "term/key_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace term {
namespace {

// A BIOS buffer of `room` keys.
struct Buffer {
    size_t room;
    std::vector<uint16_t> keys;
    KeyQueue::TypeKey typer() {
        return [this](uint16_t key) {
            if (keys.size() >= room) return false;
            keys.push_back(key);
            return true;
        };
    }
};

TEST(KeyQueue, KeysWaitInOrderBehindAFullBufferAndLaterOnesQueueBehindThem) {
    Buffer bios{2, {}};
    KeyQueue queue(3);
    for (uint16_t key : {1, 2, 3, 4, 5}) EXPECT_TRUE(queue.offer(key, bios.typer()));
    EXPECT_EQ(bios.keys, (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_FALSE(queue.offer(6, bios.typer())) << "the queue is full: the key is lost";
    bios.keys.clear();  // the program reads both
    // A key that arrives now goes behind the waiting ones, never before them.
    EXPECT_TRUE(queue.offer(7, bios.typer()));
    EXPECT_EQ(bios.keys, (std::vector<uint16_t>{3, 4}));
    bios.keys.clear();
    EXPECT_EQ(queue.drain(bios.typer()), 2u);
    EXPECT_EQ(bios.keys, (std::vector<uint16_t>{5, 7}));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.drain(bios.typer()), 0u);

    // The program refused a key: what waits behind it goes, and the next key is typed as usual.
    for (uint16_t key : {8, 9, 10}) queue.offer(key, bios.typer());
    EXPECT_EQ(queue.drop(), 3u);
    EXPECT_TRUE(queue.empty());
    bios.keys.clear();
    EXPECT_TRUE(queue.offer(11, bios.typer()));
    EXPECT_EQ(bios.keys, (std::vector<uint16_t>{11}));
}

TEST(KeyQueue, HoldsAFewThousandKeys) {
    Buffer bios{15, {}};
    KeyQueue queue;
    size_t kept = 0;
    for (size_t i = 0; i < KeyQueue::CAPACITY + 100; ++i) kept += queue.offer(uint16_t(i), bios.typer());
    EXPECT_EQ(kept, KeyQueue::CAPACITY + 15);
    EXPECT_GE(KeyQueue::CAPACITY, 2000u);
}

}  // namespace
}  // namespace term
