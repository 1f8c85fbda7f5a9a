#include "lib/machine/keyboard.h"

#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"
#include "lib/machine/screen_driver.h"
#include "lib/machine/timing.h"

namespace {

constexpr int KEYBOARD_PORT = 0x60;
constexpr uint8_t SET_TYPEMATIC = 0xF3;
constexpr uint8_t ACKNOWLEDGE = 0xFA;
constexpr int ACKNOWLEDGE_READS = 4096;
constexpr uint32_t CURSOR_HALF_PERIOD = 3;  // ticks

KeyCode to_key_code(uint16_t key_word)
{
    const uint8_t character = uint8_t(key_word);
    return character != 0 ? KeyCode(character) : KeyCode(256 + (key_word >> 8));
}

uint16_t bios_read_key()
{
    pc::Registers r;
    r.ax = 0x0000;
    return issue_interrupt(0x16, r).ax;
}

// The waiting key word, left in the buffer; false when there is none.
bool bios_key_waiting(uint16_t* key_word)
{
    pc::Registers r;
    r.ax = 0x0100;
    r = issue_interrupt(0x16, r);
    if (r.zero())
        return false;
    *key_word = r.ax;
    return true;
}

uint32_t ticks_between(uint32_t start, uint32_t now)
{
    return now >= start ? now - start : now + TICKS_PER_DAY - start;
}

void wait_ticks_or_key(uint32_t ticks)
{
    const uint32_t start = read_ticks();
    while (peek_key() == 0 && ticks_between(start, read_ticks()) < ticks) {}
}

// put_cell draws plainly or by exclusive-or; in the planar EGA/VGA modes the graphics
// controller's data-rotate register (03h) carries the same function.
void set_drawing_mode(uint8_t mode)
{
    drawing_mode = mode;
    if (video_mode > 8)
        out_word(0x3CE, (mode << 8) | 0x03);
}

}  // namespace

KeyCode read_key() { return to_key_code(bios_read_key()); }

KeyCode poll_key()
{
    uint16_t key_word;
    if (!bios_key_waiting(&key_word))
        return 0;
    return to_key_code(bios_read_key());
}

KeyCode peek_key()
{
    uint16_t key_word;
    return bios_key_waiting(&key_word) ? to_key_code(key_word) : KeyCode(0);
}

int wait_any_key()
{
    uint16_t key_word;
    while (!bios_key_waiting(&key_word)) {}
    return bios_read_key();
}

void flush_keys()
{
    uint16_t key_word;
    while (bios_key_waiting(&key_word))
        bios_read_key();
}

KeyCode get_key()
{
    if (video_mode < 4 || video_mode == 7) {
        set_cursor(screen_row, screen_col);
        return read_key();
    }
    // No hardware cursor in a graphics mode: blink a software one, always drawn an even
    // number of times so that nothing of it stays behind.
    const uint8_t previous_mode = drawing_mode;
    set_drawing_mode(DRAW_XOR);
    for (;;) {
        wait_ticks_or_key(CURSOR_HALF_PERIOD);
        put_cell(screen_row, screen_col, 0x07, cursor_char);
        wait_ticks_or_key(CURSOR_HALF_PERIOD);
        put_cell(screen_row, screen_col, 0x07, cursor_char);
        if (peek_key() != 0)
            break;
    }
    set_drawing_mode(previous_mode);
    return read_key();
}

KeyCode wait_key_or_timeout(int seconds)
{
    const uint32_t start = read_ticks();
    for (;;) {
        const KeyCode key = poll_key();
        if (key != 0)
            return key;
        const uint32_t now = read_ticks();
        int32_t elapsed = int32_t(now - start);
        if (now < start)
            elapsed += int32_t(TICKS_PER_DAY);
        const int32_t elapsed_seconds = elapsed * 10 / 182;
        if (seconds != 0 && elapsed_seconds >= seconds)
            return 0;
    }
}

int set_typematic(int delay, int rate)
{
    const uint8_t value = uint8_t((((delay & 3) << 5) | (~rate & 0x1F)) & 0x7F);
    out_byte(KEYBOARD_PORT, SET_TYPEMATIC);
    int reads = 0;
    while (in_byte(KEYBOARD_PORT) != ACKNOWLEDGE) {
        if (++reads >= ACKNOWLEDGE_READS)
            return -1;
    }
    out_byte(KEYBOARD_PORT, value);
    return 0;
}
