#include "term/colour_map.h"

#include <gtest/gtest.h>

namespace term {
namespace {

TEST(ColourMap, DepthFromEnvironmentAndTerminfo) {
    EXPECT_EQ(detect_colour_depth("truecolor", false, 8), ColourDepth::truecolor);
    EXPECT_EQ(detect_colour_depth("24bit", false, 256), ColourDepth::truecolor);
    EXPECT_EQ(detect_colour_depth(nullptr, true, 256), ColourDepth::truecolor);
    EXPECT_EQ(detect_colour_depth("yes", false, 256), ColourDepth::xterm256);
    EXPECT_EQ(detect_colour_depth(nullptr, false, 16), ColourDepth::ansi16);
    EXPECT_EQ(detect_colour_depth(nullptr, false, 8), ColourDepth::ansi8);
    EXPECT_EQ(detect_colour_depth(nullptr, false, -1), ColourDepth::none);
}

TEST(ColourMap, TrueColourIsTheVgaPaletteExactly) {
    const Rendition r = rendition_for(look_for_attribute(0x61, false), ColourDepth::truecolor);
    EXPECT_EQ(r.fg, "38;2;0;0;170");   // blue
    EXPECT_EQ(r.bg, "48;2;170;85;0");  // brown, not dark yellow
    const Rendition w = rendition_for(look_for_attribute(0x8F, false), ColourDepth::truecolor);
    EXPECT_EQ(w.fg, "38;2;255;255;255");
    EXPECT_EQ(w.bg, "48;2;85;85;85");  // bit 7: bright background
    EXPECT_FALSE(w.bold);
}

TEST(ColourMap, NearestOf256Colours) {
    // A PC colour as a foreground on black, in the 256-colour palette.
    auto xterm256 = [](int pc_colour) {
        return rendition_for(look_for_attribute(uint8_t(pc_colour), false), ColourDepth::xterm256).fg;
    };
    EXPECT_EQ(xterm256(0), "38;5;16");    // 000000
    EXPECT_EQ(xterm256(1), "38;5;19");    // 0000AA -> 0000AF
    EXPECT_EQ(xterm256(6), "38;5;130");   // AA5500 -> AF5F00
    EXPECT_EQ(xterm256(7), "38;5;248");   // AAAAAA -> grey A8A8A8
    EXPECT_EQ(xterm256(8), "38;5;240");   // 555555 -> grey 585858
    EXPECT_EQ(xterm256(15), "38;5;231");  // FFFFFF
    EXPECT_EQ(rendition_for(look_for_attribute(0x61, false), ColourDepth::xterm256).bg, "48;5;130");
}

TEST(ColourMap, AnsiColoursSwapRedAndBlue) {
    EXPECT_EQ(ansi_colour(1), 4);  // blue
    EXPECT_EQ(ansi_colour(4), 1);  // red
    EXPECT_EQ(ansi_colour(6), 3);  // brown is ANSI yellow
    EXPECT_EQ(ansi_colour(2), 2);
    EXPECT_EQ(ansi_colour(12), 9);  // light red
    EXPECT_EQ(ansi_colour(9), 12);  // light blue
    const Rendition r16 = rendition_for(look_for_attribute(0x1C, false), ColourDepth::ansi16);
    EXPECT_EQ(r16.fg, "91");
    EXPECT_EQ(r16.bg, "44");
    EXPECT_FALSE(r16.bold);
    const Rendition bright_bg = rendition_for(look_for_attribute(0xC0, false), ColourDepth::ansi16);
    EXPECT_EQ(bright_bg.bg, "101");
}

TEST(ColourMap, EightColoursShowBrightForegroundsBold) {
    const Rendition r = rendition_for(look_for_attribute(0x1C, false), ColourDepth::ansi8);
    EXPECT_EQ(r.fg, "31");
    EXPECT_EQ(r.bg, "44");
    EXPECT_TRUE(r.bold);
    EXPECT_EQ(rendition_for(look_for_attribute(0xC0, false), ColourDepth::ansi8).bg, "41");
}

TEST(ColourMap, MonochromeAttributes) {
    struct Case {
        uint8_t attr;
        CellLook look;
    };
    // clang-format off
    const Case cases[] = {
        {0x07, {7, 0, false}},  {0x0F, {15, 0, false}}, {0x01, {7, 0, true}},  {0x09, {15, 0, true}},
        {0x70, {0, 7, false}},  {0xF0, {0, 7, false}},  {0x78, {0, 7, false}}, {0x00, {0, 0, false}},
        {0x08, {0, 0, false}},  {0x80, {0, 0, false}},  {0x88, {0, 0, false}}, {0x17, {7, 0, false}},
        {0x02, {7, 0, false}},  {0x0A, {15, 0, false}}, {0x11, {7, 0, false}}, {0x81, {7, 0, true}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(look_for_attribute(c.attr, true), c.look) << std::hex << int(c.attr);
}

TEST(ColourMap, ColourlessTerminalsUseReverseAndBold) {
    struct Case {
        uint8_t attr;
        bool monochrome, reverse, bold, underline;
    };
    // clang-format off
    const Case cases[] = {
        {0x07, false, false, false, false}, {0x0F, false, false, true, false},
        {0x70, false, true, false, false},  {0x1F, false, false, true, false},
        {0x6F, false, true, true, false},   {0x16, false, false, false, false},
        {0x47, false, true, false, false},  {0x79, false, true, true, false},
        {0x70, true, true, false, false},   {0x0F, true, false, true, false},
        {0x01, true, false, false, true},   {0x07, true, false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Rendition r = rendition_for(look_for_attribute(c.attr, c.monochrome), ColourDepth::none);
        EXPECT_EQ(r, (Rendition{"", "", c.bold, c.underline, c.reverse})) << std::hex << int(c.attr);
    }
}

// What the colour scheme tells apart by colour alone stays apart without colours: the field
// being edited from the window's other fields, the highlight bar from its menu, and a hotkey
// letter from the rest of its item, on the menu bar and in a pull-down.
TEST(ColourMap, ColourlessTerminalsKeepTheSchemesCellsApart) {
    struct Pair {
        const char* what;
        uint8_t a, b;
    };
    const Pair pairs[] = {
        {"field being edited, other fields", 0x16, 0x6F}, {"highlight bar, pull-down", 0x17, 0x71},
        {"pull-down hotkey, its item", 0x79, 0x71},       {"menu bar hotkey, its item", 0x69, 0x61},
        {"menu bar selection, the bar", 0x16, 0x61},      {"emphasis, window text", 0x60, 0x6F},
    };
    for (const Pair& p : pairs) {
        EXPECT_NE(rendition_for(look_for_attribute(p.a, false), ColourDepth::none),
                  rendition_for(look_for_attribute(p.b, false), ColourDepth::none))
            << p.what;
    }
}

TEST(ColourMap, SgrChangesOnlyWhatDiffers) {
    const Rendition a = rendition_for(look_for_attribute(0x17, false), ColourDepth::ansi16);
    const Rendition b = rendition_for(look_for_attribute(0x1F, false), ColourDepth::ansi16);
    EXPECT_EQ(sgr_change(std::nullopt, a), "\x1b[0;37;44m");
    EXPECT_EQ(sgr_change(a, a), "");
    EXPECT_EQ(sgr_change(a, b), "\x1b[97m");
    const Rendition u = rendition_for(look_for_attribute(0x09, true), ColourDepth::ansi8);
    const Rendition n = rendition_for(look_for_attribute(0x07, true), ColourDepth::ansi8);
    EXPECT_EQ(sgr_change(n, u), "\x1b[1;4m");
    EXPECT_EQ(sgr_change(u, n), "\x1b[22;24m");
}

// ncv: what the terminal cannot show with colours is left out, and only where there are colours;
// an underline, the whole look of its cell, is kept and the colours go instead.
TEST(ColourMap, AttributesTheTerminalForbidsWithColourAreLeftOut) {
    const CellLook underlined = look_for_attribute(0x01, true);
    const CellLook bright = look_for_attribute(0x0F, false);
    constexpr int LINUX_NCV = 18;  // underline and dim
    const Rendition on_linux = rendition_for(underlined, ColourDepth::ansi8, LINUX_NCV);
    EXPECT_TRUE(on_linux.underline);
    EXPECT_EQ(on_linux.fg, "");
    EXPECT_EQ(on_linux.bg, "");
    EXPECT_TRUE(rendition_for(look_for_attribute(0x09, true), ColourDepth::ansi8, LINUX_NCV).bold);
    EXPECT_EQ(rendition_for(look_for_attribute(0x07, true), ColourDepth::ansi8, LINUX_NCV).fg, "37");
    EXPECT_TRUE(rendition_for(underlined, ColourDepth::ansi8).underline);
    EXPECT_TRUE(rendition_for(underlined, ColourDepth::none, LINUX_NCV).underline);
    EXPECT_TRUE(rendition_for(bright, ColourDepth::ansi8, LINUX_NCV).bold);
    EXPECT_FALSE(rendition_for(bright, ColourDepth::ansi8, NCV_BOLD).bold);
}

}  // namespace
}  // namespace term
