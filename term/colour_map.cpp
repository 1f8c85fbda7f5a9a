#include "term/colour_map.h"

#include <cstring>

namespace term {

ColourDepth detect_colour_depth(const char* colorterm, bool rgb_flag, int colours) {
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return ColourDepth::truecolor;
    if (rgb_flag) return ColourDepth::truecolor;
    if (colours >= 256) return ColourDepth::xterm256;
    if (colours >= 16) return ColourDepth::ansi16;
    if (colours >= 8) return ColourDepth::ansi8;
    return ColourDepth::none;
}

CellLook look_for_attribute(uint8_t attribute, bool monochrome) {
    if (!monochrome) return CellLook{uint8_t(attribute & 0x0F), uint8_t(attribute >> 4), false};

    const int fg = attribute & 0x07;
    const int bg = (attribute >> 4) & 0x07;
    const bool bright = attribute & 0x08;
    if (fg == 0 && bg == 0) return CellLook{0, 0, false};  // 00h 08h 80h 88h: invisible
    // Background 111 over foreground 000 is reverse video (70h, F0h). The intensity bit cannot
    // brighten a black foreground, so 78h and F8h are reverse as well, as on the adapters.
    if (fg == 0 && bg == 7) return CellLook{0, 7, false};
    const uint8_t grey = bright ? 15 : 7;
    // Foreground 001 over background 000 is the underline (01h, 09h bright).
    if (fg == 1 && bg == 0) return CellLook{grey, 0, true};
    return CellLook{grey, 0, false};
}

int ansi_colour(int pc_colour) {
    return (pc_colour & 0x0A) | ((pc_colour & 1) << 2) | ((pc_colour >> 2) & 1);
}

namespace {

constexpr uint8_t CUBE[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// The entry of the xterm 256-colour palette nearest to `rgb` (least squared distance in RGB),
// among the fixed entries 16-255: entries 0-15 are whatever the terminal's theme makes them.
constexpr int nearest_entry(Rgb rgb) {
    auto distance = [&](int r, int g, int b) {
        const int dr = r - rgb.r, dg = g - rgb.g, db = b - rgb.b;
        return dr * dr + dg * dg + db * db;
    };
    int best = 16, best_distance = 1 << 30;
    for (int i = 16; i < 256; ++i) {
        int r, g, b;
        if (i < 232) {
            const int n = i - 16;
            r = CUBE[n / 36];
            g = CUBE[(n / 6) % 6];
            b = CUBE[n % 6];
        } else {
            r = g = b = 8 + 10 * (i - 232);
        }
        const int d = distance(r, g, b);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// The search runs over 240 entries: for the PC's 16 colours it is done by the compiler.
constexpr std::array<uint8_t, 16> VGA_XTERM256 = [] {
    std::array<uint8_t, 16> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(nearest_entry(VGA_PALETTE[i]));
    return table;
}();

// Relative brightness of a PC colour, for the colourless rendition.
int brightness(int pc_colour) {
    const Rgb& c = VGA_PALETTE[pc_colour];
    return 30 * c.r + 59 * c.g + 11 * c.b;
}

std::string colour_parameter(int pc_colour, bool foreground, ColourDepth depth) {
    const char* lead = foreground ? "38" : "48";
    switch (depth) {
        case ColourDepth::truecolor: {
            const Rgb& c = VGA_PALETTE[pc_colour];
            return std::string(lead) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
                   std::to_string(c.b);
        }
        case ColourDepth::xterm256:
            return std::string(lead) + ";5;" + std::to_string(VGA_XTERM256[size_t(pc_colour)]);
        case ColourDepth::ansi16: {
            const int ansi = ansi_colour(pc_colour);
            const int base = ansi < 8 ? (foreground ? 30 : 40) : (foreground ? 90 - 8 : 100 - 8);
            return std::to_string(base + ansi);
        }
        case ColourDepth::ansi8: return std::to_string((foreground ? 30 : 40) + (ansi_colour(pc_colour) & 7));
        case ColourDepth::none: break;
    }
    return {};
}

void add(std::string& out, const std::string& parameter) {
    if (!out.empty()) out += ';';
    out += parameter;
}

}  // namespace

Rendition rendition_for(const CellLook& look, ColourDepth depth, int no_colour_video) {
    Rendition r;
    r.underline = look.underline;
    if (depth == ColourDepth::none) {
        // The terminal has two sides, its own background and, reversed, its own foreground. A
        // colour scheme tells its cells apart by the background: the field being edited and
        // the highlight bar are blue in brown and grey windows. So black and blue backgrounds
        // go on the normal side and every brighter one on the reverse side, as the monochrome
        // scheme's normal cell stands in its reverse window; and a bright foreground is bold
        // on either side, as a hotkey letter is in its item.
        r.reverse = brightness(look.bg) > brightness(1);
        r.bold = look.fg >= 8;
        return r;
    }
    // An underline is an MDA cell's whole look (grey on black): where the terminal cannot show
    // it with colour, the cell goes without colour, in the terminal's own.
    if (look.underline && (no_colour_video & NCV_UNDERLINE)) return rendition_for(look, ColourDepth::none, 0);
    r.fg = colour_parameter(look.fg, true, depth);
    r.bg = colour_parameter(look.bg, false, depth);
    if (depth == ColourDepth::ansi8) r.bold = look.fg >= 8;
    if (no_colour_video & NCV_UNDERLINE) r.underline = false;
    if (no_colour_video & NCV_BOLD) r.bold = false;
    return r;
}

std::string sgr_change(const std::optional<Rendition>& from, const Rendition& to) {
    std::string params;
    if (!from) {
        params = "0";
        if (to.bold) add(params, "1");
        if (to.underline) add(params, "4");
        if (to.reverse) add(params, "7");
        if (!to.fg.empty()) add(params, to.fg);
        if (!to.bg.empty()) add(params, to.bg);
    } else {
        if (from->bold != to.bold) add(params, to.bold ? "1" : "22");
        if (from->underline != to.underline) add(params, to.underline ? "4" : "24");
        if (from->reverse != to.reverse) add(params, to.reverse ? "7" : "27");
        if (from->fg != to.fg) add(params, to.fg.empty() ? "39" : to.fg);
        if (from->bg != to.bg) add(params, to.bg.empty() ? "49" : to.bg);
        if (params.empty()) return {};
    }
    return "\x1b[" + params + "m";
}

}  // namespace term
