#pragma once
// The I/O port space. Devices map byte handlers on the ports they decode. A word access is
// two byte accesses, low port first, unless a device registers a word handler for that port.
// Nothing answers on an unmapped port: it reads FFh and writes go nowhere.
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace pc {

class PortBus {
public:
    using Reader = std::function<uint8_t()>;
    using Writer = std::function<void(uint8_t)>;
    using WordReader = std::function<uint16_t()>;
    using WordWriter = std::function<void(uint16_t)>;

    // A null reader or writer leaves that direction unmapped (reads FFh / writes ignored).
    void map(uint16_t port, Reader reader, Writer writer);
    void map_word(uint16_t port, WordReader reader, WordWriter writer);

    uint8_t in8(uint16_t port) const;
    void out8(uint16_t port, uint8_t value) const;
    uint16_t in16(uint16_t port) const;
    void out16(uint16_t port, uint16_t value) const;

private:
    struct ByteHandlers {
        Reader read;
        Writer write;
    };
    struct WordHandlers {
        WordReader read;
        WordWriter write;
    };
    std::unordered_map<uint16_t, ByteHandlers> bytes_;
    std::unordered_map<uint16_t, WordHandlers> words_;
};

}  // namespace pc
