#include "pc/port_bus.h"

namespace pc {

void PortBus::map(uint16_t port, Reader reader, Writer writer) {
    bytes_[port] = ByteHandlers{std::move(reader), std::move(writer)};
}

void PortBus::map_word(uint16_t port, WordReader reader, WordWriter writer) {
    words_[port] = WordHandlers{std::move(reader), std::move(writer)};
}

uint8_t PortBus::in8(uint16_t port) const {
    auto it = bytes_.find(port);
    if (it == bytes_.end() || !it->second.read) return 0xFF;
    return it->second.read();
}

void PortBus::out8(uint16_t port, uint8_t value) const {
    auto it = bytes_.find(port);
    if (it == bytes_.end() || !it->second.write) return;
    it->second.write(value);
}

uint16_t PortBus::in16(uint16_t port) const {
    auto it = words_.find(port);
    if (it != words_.end() && it->second.read) return it->second.read();
    uint8_t low = in8(port);
    return uint16_t(low | (in8(uint16_t(port + 1)) << 8));
}

void PortBus::out16(uint16_t port, uint16_t value) const {
    auto it = words_.find(port);
    if (it != words_.end() && it->second.write) {
        it->second.write(value);
        return;
    }
    out8(port, uint8_t(value));
    out8(uint16_t(port + 1), uint8_t(value >> 8));
}

}  // namespace pc
