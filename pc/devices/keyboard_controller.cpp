#include "pc/devices/keyboard_controller.h"

#include "pc/port_bus.h"

namespace pc {

void KeyboardController::attach(PortBus& ports) {
    ports.map(
        PORT_DATA, [this] { return read_data(); }, [this](uint8_t v) { write_data(v); });
    ports.map(
        PORT_STATUS, [this] { return read_status(); }, [this](uint8_t v) { write_command(v); });
}

void KeyboardController::write_data(uint8_t value) {
    sent_.push_back(value);
    switch (expect_) {
        case Expect::typematic:
            // Bit 7 must be 0; a keyboard takes the low seven bits.
            typematic_ = value & 0x7F;
            expect_ = Expect::command;
            answer(ACK);
            return;
        case Expect::leds:
            leds_ = value & 0x07;
            expect_ = Expect::command;
            answer(ACK);
            return;
        case Expect::command: break;
    }
    switch (value) {
        case 0xF3:
            answer(ACK);
            expect_ = Expect::typematic;
            break;
        case 0xED:
            answer(ACK);
            expect_ = Expect::leds;
            break;
        case 0xEE: answer(ECHO); break;
        case 0xF4: answer(ACK); break;
        case 0xF5:
            typematic_ = DEFAULT_TYPEMATIC;
            answer(ACK);
            break;
        case 0xF6:
            typematic_ = DEFAULT_TYPEMATIC;
            answer(ACK);
            break;
        case 0xFF:
            typematic_ = DEFAULT_TYPEMATIC;
            leds_ = 0;
            answer(ACK);
            answer(SELF_TEST_PASSED);
            break;
        default: answer(RESEND); break;
    }
}

uint8_t KeyboardController::read_data() {
    if (!output_.empty()) {
        last_read_ = output_.front();
        output_.pop_front();
    }
    return last_read_;
}

uint8_t KeyboardController::read_status() const {
    // System flag (POST passed) and keyboard not inhibited; the input buffer is always free.
    return uint8_t(0x14 | (output_.empty() ? 0 : STATUS_OUTPUT_FULL));
}

void KeyboardController::write_command(uint8_t) {
    // The controller's own commands (A20, self-test, ...) have no effect on this PC.
}

}  // namespace pc
