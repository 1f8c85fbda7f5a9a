#include "term/key_queue.h"

namespace term {

bool KeyQueue::offer(uint16_t key, const TypeKey& type) {
    drain(type);
    if (keys_.empty() && type(key)) return true;
    if (keys_.size() >= capacity_) return false;
    keys_.push_back(key);
    return true;
}

size_t KeyQueue::drain(const TypeKey& type) {
    size_t typed = 0;
    while (!keys_.empty() && type(keys_.front())) {
        keys_.pop_front();
        ++typed;
    }
    return typed;
}

size_t KeyQueue::drop() {
    const size_t dropped = keys_.size();
    keys_.clear();
    return dropped;
}

}  // namespace term
