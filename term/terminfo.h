#pragma once
// The current terminal's terminfo entry, read through ncurses' terminfo level (setupterm).
// Kept apart because <term.h> defines hundreds of macros that must not leak into our code.
#include <string>

namespace term {

// Loads the entry of `term_name` for output on `fd`; false (and a message) when there is none.
bool load_terminfo(const char* term_name, int fd, std::string& error);

// A string capability without its padding ("$<5>"); empty when the terminal lacks it.
std::string terminfo_string(const char* name);
// A string capability with one integer parameter applied; empty when the terminal lacks it.
std::string terminfo_string(const char* name, int parameter);
bool terminfo_flag(const char* name);
// -1 when the terminal lacks it.
int terminfo_number(const char* name);

}  // namespace term
