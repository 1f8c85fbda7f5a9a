// Ready-made input fields on edit_line. Screen placement: the field starts at the screen
// cursor (screen_row, screen_col) and is drawn in screen_attr. Window placement: it starts at
// the current window's cursor and is drawn in the window's win_attr; screen_attr is restored
// afterwards. Members that return an int key return last_edit_key.
//
// The family is the library's interface; ZELTIR itself prompts only with window_edit_text.
#pragma once
#include <cstdint>

inline constexpr char DECIMAL_CHARACTERS[] = "0123456789+-.";
inline constexpr char HEX_CHARACTERS[] = "0123456789ABCDEFabcdef";

// Start from an empty text; return the buffer (room for max_length + 1 characters).
char* input_text(char* text, int max_length);
char* input_hidden_text(char* text, int max_length);
char* window_input_text(char* text, int max_length);
char* window_input_hidden_text(char* text, int max_length);

// Start from an empty text of their own (max_length at most 19); return it read as a number:
// signed decimal, or unsigned 16-bit hexadecimal.
int input_number(int max_length);
int window_input_number(int max_length);
int window_input_hex(int max_length);

// Start from the buffer's text; return the key that ended the edit.
int edit_text(char* text, int max_length);
int window_edit_text(char* text, int max_length);

// Start from the variable in decimal, edited in the shared decimal text buffer (max_length at
// most 27); the variable receives the edited text read as a signed decimal. Return the key.
int edit_number(int* value, int max_length);
int window_edit_number(int* value, int max_length);
// Start from the variable as four hexadecimal digits (max_length at most 9); the variable
// receives the edited text read as hexadecimal. Return the key.
int window_edit_hex(uint16_t* value, int max_length);
