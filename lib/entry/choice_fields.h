// Fields driven by Tab (forward) and Shift+Tab (back); any other key ends the field and is
// returned to the caller.
#pragma once

#include <cstdint>

#include "lib/entry/entry_state.h"

// While set, both fields only draw their current value and return 0 without reading a key.
inline constexpr int& fields_display_only = entry_state.fields_display_only;

// A choice list: modifiable texts of one width, ended by a null pointer.
// The first entry is the current choice: leaving the field exchanges the shown entry's text with
// the first one's, so the list remembers the choice. scratch holds the width plus one.
int choice_field(char* scratch, int row, int column, int attribute, int highlight,
                 char* const* list);

// Steps *value by step through minimum..maximum (both included), wrapping to the opposite bound.
// The value is a 16-bit number: a step past 32767 comes out negative, below the range.
int spin_field(int row, int column, int attribute, int highlight, int16_t* value, int16_t minimum,
               int16_t maximum, int16_t step = 1);
