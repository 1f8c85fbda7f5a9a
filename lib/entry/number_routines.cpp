#include "lib/entry/number_routines.h"

#include <cstdio>

#include "lib/entry/text_routines.h"

namespace {

// Reads decimal digits from `p` into a 16-bit accumulator (modulo 2^16).
uint16_t read_decimal(const char* p)
{
    uint16_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = uint16_t(value * 10 + (*p - '0'));
        ++p;
    }
    return value;
}

const char* skip_controls_and_blanks(const char* p)
{
    while (static_cast<unsigned char>(*p) >= 1 && static_cast<unsigned char>(*p) <= 32)
        ++p;
    return p;
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

uint32_t read_hex(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    uint32_t value = 0;
    for (int d; (d = hex_digit_value(*p)) >= 0; ++p)
        value = value * 16 + uint32_t(d);
    return value;
}

// Lowest digit first by repeated division, then reversed in place.
char* write_digits(uint32_t value, uint32_t base, char* buffer)
{
    int n = 0;
    do {
        buffer[n++] = HEX_DIGITS[value % base];
        value /= base;
    } while (value != 0);
    buffer[n] = 0;
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const char t = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = t;
    }
    return buffer;
}

char* write_fixed_hex(uint32_t value, int digits, char* buffer)
{
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = HEX_DIGITS[value & 0xF];
        value >>= 4;
    }
    buffer[digits] = 0;
    return buffer;
}

}  // namespace

int text_to_int(const char* text)
{
    const char* p = skip_controls_and_blanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint16_t value = read_decimal(p);
    if (negative)
        value = uint16_t(0u - value);
    return int16_t(value);
}

int text_to_unsigned(const char* text) { return read_decimal(skip_controls_and_blanks(text)); }

int hex_text_to_int(const char* text) { return int(uint16_t(read_hex(text))); }

uint32_t hex_text_to_long(const char* text) { return read_hex(text); }

char* ulong_to_text(uint32_t value) { return write_digits(value, 10, decimal_text_buffer); }

char* long_to_text(int32_t value)
{
    // The magnitude as unsigned, so that the smallest value has one too.
    const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    write_digits(magnitude, 10, decimal_text_buffer);
    if (value < 0)
        prepend_char(decimal_text_buffer, '-');
    return decimal_text_buffer;
}

char* int_to_text(int value) { return long_to_text(int16_t(value)); }

char* uint_to_text(int value) { return ulong_to_text(uint16_t(value)); }

char* ulong_to_hex_text(uint32_t value) { return write_digits(value, 16, hex_text_buffer); }

char* uint_to_hex_text(int value) { return ulong_to_hex_text(uint16_t(value)); }

char* byte_to_hex2(int value, char* buffer) { return write_fixed_hex(uint8_t(value), 2, buffer); }

char* word_to_hex4(int value, char* buffer) { return write_fixed_hex(uint16_t(value), 4, buffer); }

char* long_to_hex8(uint32_t value, char* buffer) { return write_fixed_hex(value, 8, buffer); }

char* dos_date_to_text(int date)
{
    const unsigned packed = uint16_t(date);
    std::snprintf(date_text_buffer, sizeof date_text_buffer, "%2.2d/%2.2d/%2.2d",
                  int(packed & 0x1F), int((packed >> 5) & 0x0F), int(packed >> 9) + 80);
    return date_text_buffer;
}
