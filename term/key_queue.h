#pragma once
// Keys the terminal delivered beyond what the BIOS keyboard buffer holds (a paste, a burst of
// PgDn): they wait here in order and are typed in as the program empties the buffer, so a pasted
// name arrives whole. Bounded, so that input nobody reads cannot grow it without end: a key that
// finds it full is lost, as one that finds a PC's buffer full is. A paste ends at the first of its
// keys that the program refuses: the keys still waiting behind it are dropped, so that a paste of
// keys nobody takes holds the program for no more than the BIOS buffer's worth of them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace term {

class KeyQueue {
public:
    // A few screens of pasted text.
    static constexpr size_t CAPACITY = 4096;

    // `type` puts a key word into the BIOS buffer and says whether it fitted.
    using TypeKey = std::function<bool(uint16_t)>;

    explicit KeyQueue(size_t capacity = CAPACITY) : capacity_(capacity) {}

    // Types `key` once every key before it has gone in, else keeps it. False when it is lost.
    bool offer(uint16_t key, const TypeKey& type);
    // Types waiting keys, oldest first, until the buffer is full. Returns how many went in.
    size_t drain(const TypeKey& type);
    // Drops every waiting key (the rest of a paste the program refused). Returns how many.
    size_t drop();

    bool empty() const { return keys_.empty(); }
    size_t size() const { return keys_.size(); }

private:
    std::deque<uint16_t> keys_;
    size_t capacity_;
};

}  // namespace term
