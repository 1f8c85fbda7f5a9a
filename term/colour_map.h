#pragma once
// PC text attributes to terminal colours.
//
// A colour attribute holds the foreground in bits 0-3 and the background in bits 4-6; bit 7 is
// blink or a bright background, as the adapter is set. We always show bit 7 as a bright
// background (colours 8-15 behind the text): terminals blink badly or not at all, and shown this
// way no attribute loses information. ZELTIR itself never sets bit 7.
//
// Monochrome attributes (MDA, Hercules, mode 7) have no colours, only looks: invisible,
// normal, bright, underline, reverse. We show them in the PC's greys.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace term {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The VGA's default text palette, indexed by the PC's colour number.
inline constexpr std::array<Rgb, 16> VGA_PALETTE{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// How many colours the terminal can show, best first from the bottom.
//   none: no colours at all (bold, underline and reverse only)
//   ansi8: the eight ANSI colours; bright foregrounds are shown bold
//   ansi16: the eight ANSI colours and their bright variants
//   xterm256: the 256-colour palette (we use its fixed part, 16-255)
//   truecolor: 24-bit colours, the VGA palette exactly
enum class ColourDepth { none, ansi8, ansi16, xterm256, truecolor };

// The depth from what the environment and terminfo say: COLORTERM "truecolor" or "24bit", or
// the RGB or Tc flag, mean 24-bit; otherwise the terminfo colour count decides.
ColourDepth detect_colour_depth(const char* colorterm, bool rgb_flag, int colours);

// What a cell looks like on the PC's screen: palette colours and whether it is underlined.
// The monochrome looks use the greys: normal 7 on 0, bright 15 on 0, reverse 0 on 7,
// invisible 0 on 0.
struct CellLook {
    uint8_t fg = 7, bg = 0;
    bool underline = false;
    bool operator==(const CellLook&) const = default;
};

CellLook look_for_attribute(uint8_t attribute, bool monochrome);

// The ANSI colour number of a PC colour number: the red and blue bits are swapped, the bright
// bit stays (PC 1 blue is ANSI 4, PC 6 brown is ANSI 3 yellow, PC 12 light red is ANSI 9).
int ansi_colour(int pc_colour);

// The terminal's rendition for one look: SGR parameters for the two colours (empty when the
// depth has no colours) and the flags.
struct Rendition {
    std::string fg, bg;
    bool bold = false, underline = false, reverse = false;
    bool operator==(const Rendition&) const = default;
};

// `no_colour_video` is terminfo's ncv: the video attributes the terminal cannot show together
// with colours (the Linux console shows an underline as a colour of its own). Those are left
// out wherever the depth has colours.
inline constexpr int NCV_UNDERLINE = 2, NCV_BOLD = 32;
Rendition rendition_for(const CellLook& look, ColourDepth depth, int no_colour_video = 0);

// The escape sequence that takes the terminal from `from` (nothing: unknown) to `to`, with
// only the parameters that change; empty when nothing changes.
std::string sgr_change(const std::optional<Rendition>& from, const Rendition& to);

}  // namespace term
