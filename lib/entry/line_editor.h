// The single-line text editor that every input field of the library is built on.
#pragma once

#include "lib/entry/entry_state.h"

// The KeyCode of the last key the editor read; after edit_line, the key that ended the edit.
inline constexpr int& last_edit_key = entry_state.last_edit_key;

// Edits `text` (room for max_length + 1 characters) in a field of max_length cells at the
// absolute screen position (row, column), drawn in screen_attr. Every call starts in overwrite
// mode. echo clear: typed characters are not shown. keep_text clear: the buffer is emptied
// first. allowed == nullptr: every character may be typed; otherwise only those in it.
// Enter, Esc, Up, Down, PgUp and PgDn end the edit. Returns text.
char* edit_line(char* text, int max_length, int echo, int row, int column, int keep_text,
                const char* allowed);
