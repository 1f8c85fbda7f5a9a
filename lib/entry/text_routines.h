// Routines for NUL-terminated single-byte texts (the PC's code page); bytes are unsigned.
// Results that are texts are the first argument unless said otherwise; "none" is nullptr.
// append_text and directory_part are part of the library's interface; ZELTIR itself does not call
// them.
#pragma once

#include "lib/entry/text_state.h"

int text_length(const char* text);
char* copy_text(char* destination, const char* source);
char* append_text(char* destination, const char* source);
// The first position holding the low 8 bits of `character`; the terminator takes part, so 0
// finds the end of the text. nullptr when absent.
char* find_char(const char* text, int character);
// The first position where `pattern` occurs, letters A-Z matching in either case; an empty
// pattern gives the start of the text. nullptr when absent.
char* find_text_nocase(const char* text, const char* pattern);
char* upper_case_text(char* text);              // a-z to A-Z in place
char* skip_blanks(const char* text);            // the first character that is neither blank nor tab
char* trim_right(char* text);                   // trailing blanks and tabs cut in place
char* trim_text(char* text);                    // both ends cut, the rest moved to the start
char* prepend_char(char* text, int character);  // needs room for one more character
// `count` copies of `character` and a terminator; count 0 leaves the buffer untouched.
char* fill_text(char* buffer, int character, int count);
// The path up to and including its last backslash, in the directory buffer ("" without one).
char* directory_part(const char* path);

inline constexpr char (&directory_buffer)[DIRECTORY_BUFFER_SIZE] = text_state.directory_buffer;
