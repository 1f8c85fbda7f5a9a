// Numbers to and from decimal and hexadecimal text. Arithmetic is modulo the result's width:
// no overflow is reported. A text without digits where the digits should begin reads as 0.
//
// The writers without a buffer argument return their text in a shared buffer of their own:
// each call overwrites the previous result.
//
// hex_text_to_long, ulong_to_text, uint_to_text, ulong_to_hex_text, uint_to_hex_text,
// word_to_hex4 and long_to_hex8 are part of the library's interface; ZELTIR itself does not call
// them.
#pragma once
#include <cstdint>

#include "lib/entry/text_state.h"

// the decimal writers; edited in place by the number fields
inline constexpr char (&decimal_text_buffer)[NUMBER_TEXT_SIZE] = text_state.decimal_text_buffer;
// ulong_to_hex_text, uint_to_hex_text
inline constexpr char (&hex_text_buffer)[NUMBER_TEXT_SIZE] = text_state.hex_text_buffer;
// dos_date_to_text
inline constexpr char (&date_text_buffer)[DATE_TEXT_SIZE] = text_state.date_text_buffer;

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Readers.
int text_to_int(const char* text);       // signed 16-bit: codes 1-32 skipped, one + or -, digits
int text_to_unsigned(const char* text);  // unsigned 16-bit (0-65535): no sign accepted
int hex_text_to_int(const char* text);   // unsigned 16-bit: white space, optional 0x, hex digits
uint32_t hex_text_to_long(const char* text);  // the same in 32 bits

// Writers into the shared buffers.
char* ulong_to_text(uint32_t value);
char* long_to_text(int32_t value);
char* int_to_text(int value);   // the value as signed 16-bit
char* uint_to_text(int value);  // the value as unsigned 16-bit
char* ulong_to_hex_text(uint32_t value);
char* uint_to_hex_text(int value);  // the value as unsigned 16-bit

// Fixed-width hexadecimal into the caller's buffer (3, 5 and 9 characters); return it.
char* byte_to_hex2(int value, char* buffer);
char* word_to_hex4(int value, char* buffer);
char* long_to_hex8(uint32_t value, char* buffer);

// A packed DOS file date as "dd/mm/yy" (the year since 1900, at least two digits: 2005 gives
// "105"), in the date text buffer.
char* dos_date_to_text(int date);
