// Pictures of ZELTIR's screens for the README, made by the program itself: each picture runs
// the real binary on the scenario harness (virtual time, scripted keys, the default battery) and
// writes the PC's screen as an SVG in the VGA palette, one <text> run per attribute span.
//
// Every character of a run is placed at its own cell (a <tspan> with its own x), so that every
// renderer draws the terminal's grid whatever its font's advance: textLength, which would
// stretch a run instead, and lists of x positions are ignored by some renderers (librsvg). Each
// row is clipped to its cells, so that a font taller than the cell cannot ink the rows beside
// it. Blanks are their background only.
//
//   docs/make-pictures        # builds this tool and writes docs/screens/<name>.svg
//   screen_pictures --with-cells DIR   # also <name>.txt: the screen's cells, as golden screens
//
// Runs on virtual time from a fixed moment, so a clean checkout makes the same files again.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "term/colour_map.h"

namespace {

using scenario::Report;
using scenario::Scenario;

constexpr int CELL_W = 9;  // the VGA's 9x16 character cell
constexpr int CELL_H = 16;
constexpr int BASELINE = 13;
// At 16 px DejaVu Sans Mono's line-drawing glyphs are a little wider (9.6 px) and taller than
// the cell: clipped to their row, they meet their neighbours on every side.
constexpr int FONT_SIZE = 16;

std::string hex(term::Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

std::string escaped(const std::string& utf8) {
    if (utf8 == "&") return "&amp;";
    if (utf8 == "<") return "&lt;";
    if (utf8 == ">") return "&gt;";
    return utf8;
}

std::string svg_of(const Report& r) {
    std::string out;
    const int w = r.cols * CELL_W, h = r.rows * CELL_H;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
           "\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', monospace\" font-size=\"" +
           std::to_string(FONT_SIZE) + "\">\n<defs>\n";
    for (int row = 0; row < r.rows; ++row) {
        out += "<clipPath id=\"row" + std::to_string(row) + "\"><rect x=\"0\" y=\"" +
               std::to_string(row * CELL_H) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
               std::to_string(CELL_H) + "\"/></clipPath>\n";
    }
    out += "</defs>\n";
    for (int row = 0; row < r.rows; ++row) {
        out += "<g clip-path=\"url(#row" + std::to_string(row) + ")\">\n";
        int col = 0;
        while (col < r.cols) {
            const uint8_t attr = r.attr_at(row, col);
            int end = col;
            std::string glyphs;
            while (end < r.cols && r.attr_at(row, end) == attr) {
                const uint8_t ch = r.char_at(row, end);
                if (ch != 0 && ch != ' ') {
                    glyphs += "<tspan x=\"" + std::to_string(end * CELL_W) + "\">" +
                              escaped(scenario::cp437_to_utf8(ch)) + "</tspan>";
                }
                ++end;
            }
            const term::CellLook look = term::look_for_attribute(attr, r.monochrome);
            const int x = col * CELL_W, y = row * CELL_H, span = (end - col) * CELL_W;
            out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                   std::to_string(span) + "\" height=\"" + std::to_string(CELL_H) + "\" fill=\"" +
                   hex(term::VGA_PALETTE[look.bg]) + "\"/>\n";
            if (look.underline) {  // the underline runs under the blanks as well
                out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + CELL_H - 2) +
                       "\" width=\"" + std::to_string(span) + "\" height=\"1\" fill=\"" +
                       hex(term::VGA_PALETTE[look.fg]) + "\"/>\n";
            }
            if (!glyphs.empty()) {
                out += "<text y=\"" + std::to_string(y + BASELINE) + "\" fill=\"" +
                       hex(term::VGA_PALETTE[look.fg]) + "\">" + glyphs + "</text>\n";
            }
            col = end;
        }
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}

struct Picture {
    const char* name;
    std::function<void(Scenario&)> steps;
};

// Keys after the welcome wait; every picture starts from the main screen.
// clang-format off
const std::vector<Picture> PICTURES = {
    {"main_screen", [](Scenario&) {}},
    {"pull_down", [](Scenario& s) { s.key("Right"); s.key("Right"); s.key("Right"); s.key("Enter"); }},
    {"cmos_data_view", [](Scenario& s) { s.key("Right"); s.key("Enter"); s.key("c"); }},
    {"setup_form", [](Scenario& s) { s.key("Right"); s.key("Right"); s.key("Enter"); s.key("c"); }},
    {"byte_editor", [](Scenario& s) {
         s.key("Right"); s.key("Right"); s.key("Enter"); s.key("e");
         s.key("Down"); s.key("Right"); s.key("Right");
     }},
};
// clang-format on

}  // namespace

int main(int argc, char** argv) {
    const bool with_cells = argc == 3 && std::string(argv[1]) == "--with-cells";
    if (argc != 2 && !with_cells) {
        std::cerr << "usage: screen_pictures [--with-cells] DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    std::filesystem::create_directories(dir);
    for (const Picture& p : PICTURES) {
        Scenario s;
        s.advance_ms(3000);  // the welcome wait
        p.steps(s);
        s.advance_ms(1000);  // a tick for the clock, which a key's report may precede
        const std::filesystem::path svg = dir / (std::string(p.name) + ".svg");
        std::ofstream(svg, std::ios::binary) << svg_of(s.now());
        if (with_cells)
            std::ofstream(dir / (std::string(p.name) + ".txt"), std::ios::binary) << s.now().golden_text();
        std::cout << svg.string() << "\n";
    }
    return 0;
}
