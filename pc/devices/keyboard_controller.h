#pragma once
// The keyboard as the program reaches it through the keyboard controller: port 60h (data) and
// 64h (status: bit 0 output buffer full, bit 1 input buffer full, always 0 here, bit 2 system
// flag, bit 4 keyboard not inhibited).
//
// Bytes written to 60h go to the keyboard, which answers in the output buffer (read from 60h):
//   F3h set typematic rate/delay: FAh, and the next byte is the typematic value: FAh
//   EDh set LEDs: FAh, and the next byte is the LED mask: FAh
//   EEh echo: EEh          F4h enable: FAh          F5h disable: FAh
//   F6h set defaults: FAh (typematic back to 2Bh)   FFh reset: FAh then AAh
//   anything else: FEh (resend)
// The keys themselves reach the BIOS buffer directly (Machine::type_key), not through here.
#include <cstdint>
#include <deque>
#include <vector>

namespace pc {

class PortBus;

class KeyboardController {
public:
    static constexpr uint16_t PORT_DATA = 0x60, PORT_STATUS = 0x64;
    static constexpr uint8_t ACK = 0xFA, RESEND = 0xFE, ECHO = 0xEE, SELF_TEST_PASSED = 0xAA;
    static constexpr uint8_t STATUS_OUTPUT_FULL = 0x01, STATUS_INPUT_FULL = 0x02;
    static constexpr uint8_t DEFAULT_TYPEMATIC = 0x2B;  // 10.9 per second, 500 ms

    KeyboardController() = default;
    void attach(PortBus& ports);

    void write_data(uint8_t value);
    uint8_t read_data();  // the next answer; with none waiting, the last byte again
    uint8_t read_status() const;
    void write_command(uint8_t value);  // 64h: controller commands, accepted and ignored

    // What the program has sent to the keyboard, every byte in order.
    const std::vector<uint8_t>& sent() const { return sent_; }
    void clear_sent() { sent_.clear(); }
    uint8_t typematic() const { return typematic_; }
    uint8_t leds() const { return leds_; }

private:
    enum class Expect { command, typematic, leds };
    void answer(uint8_t byte) { output_.push_back(byte); }

    Expect expect_ = Expect::command;
    std::deque<uint8_t> output_;
    uint8_t last_read_ = 0;
    std::vector<uint8_t> sent_;
    uint8_t typematic_ = DEFAULT_TYPEMATIC;
    uint8_t leds_ = 0;
};

}  // namespace pc
