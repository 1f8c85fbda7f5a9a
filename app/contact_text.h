// Where the who-and-why screen and the enquiry letter send the reader: the project's own
// contact texts, kept together so that they change in one place.
#pragma once

// The two address lines of the who-and-why screen; at most 41 characters each, since they
// start at column 1 of the 42-column interior.
constexpr int CONTACT_LINE_MAX = 41;
extern const char* const CONTACT_SCREEN_LINES[2];

// The enquiry letter's address block, one text per line without its line feed, ended by a
// null pointer: the first line begins with "To: ", every further line with two blanks.
extern const char* const CONTACT_LETTER_LINES[];
