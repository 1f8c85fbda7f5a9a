// Everything data entry keeps from call to call, in one record with the values it has at load
// written beside each field. A restart in the same process puts it back as a whole, with the
// text and number routines' buffers (text_state.h), so a field added here can never keep a
// value from the run before. line_editor.h and choice_fields.h declare the names the layers
// above use for its fields.
#pragma once

inline constexpr int NUMBER_ENTRY_SIZE = 20;
inline constexpr int HEX_ENTRY_SIZE = 10;

struct EntryState {
    // The KeyCode of the last key the line editor read.
    int last_edit_key = 0;
    // While set, the choice and spin fields only draw their value.
    int fields_display_only = 0;
    // The buffers of the fields that edit one of their own: those that return a number, and
    // window_edit_hex.
    char number_entry[NUMBER_ENTRY_SIZE] = {};
    char hex_entry[HEX_ENTRY_SIZE] = {};

    bool operator==(const EntryState&) const = default;
};

extern EntryState entry_state;

// This record and the text routines' back to their values at load, as for a program started
// afresh.
void reset_entry_state();
