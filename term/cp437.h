#pragma once
// Code page 437, the character set of the PC's text modes, as the terminal shows it.
#include <cstdint>
#include <string_view>

namespace term {


// The UTF-8 bytes that show `code` on the terminal. 00h and FFh are a plain space, so that a
// blank cell is one byte and copying from the terminal gives ordinary spaces.
std::string_view cp437_glyph(uint8_t code);

// The code page 437 code of a character typed on the terminal, or -1 when it has none.
// ASCII maps to itself. The glyphs of the control codes (☺, ▲ ...) are not typed as those
// codes: a pasted ☺ must not arrive as Ctrl+A.
int unicode_to_cp437(char32_t ch);

// How `code` shows on a terminal whose locale is not UTF-8. `acs` lists the characters of the
// terminal's alternate character set that draw it, by their VT100 names in terminfo's acsc
// ('q' a horizontal line, 'a' the checkerboard ...), best first, empty where that set has
// nothing like it; `ascii` is the nearest ASCII look-alike, for the rest and for a terminal
// without those characters. Printable ASCII is itself; 00h and FFh are spaces.
struct Cp437Ascii {
    const char* acs;
    char ascii;
};
Cp437Ascii cp437_ascii(uint8_t code);

}  // namespace term
