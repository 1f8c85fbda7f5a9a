// What the text and number routines keep from call to call: the shared buffers their writers
// return, in one record. It is put back as a whole with the rest of data entry
// (reset_entry_state), so a buffer added here starts every run as it does at load.
#pragma once

inline constexpr int NUMBER_TEXT_SIZE = 28;
inline constexpr int DATE_TEXT_SIZE = 12;
inline constexpr int DIRECTORY_BUFFER_SIZE = 256;

struct TextState {
    char decimal_text_buffer[NUMBER_TEXT_SIZE] = {};
    char hex_text_buffer[NUMBER_TEXT_SIZE] = {};
    char date_text_buffer[DATE_TEXT_SIZE] = {};
    char directory_buffer[DIRECTORY_BUFFER_SIZE] = {};

    bool operator==(const TextState&) const = default;
};

extern TextState text_state;
