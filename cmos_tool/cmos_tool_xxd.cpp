// zeltir-cmos dump --xxd: the image in xxd's own layout, so that the dump goes back through
// xxd -r (or into any tool that reads xxd's dumps) byte for byte.
#include <cstdio>
#include <string>

#include "cmos_tool/cmos_tool.h"

namespace cmos_tool {

namespace {

constexpr size_t XXD_BYTES_PER_LINE = 16;
// Eight groups of two bytes with a blank between them: where a short last line's hex stops,
// blanks stand in so that its text column starts where the full lines' does.
constexpr size_t XXD_HEX_WIDTH = XXD_BYTES_PER_LINE * 2 + XXD_BYTES_PER_LINE / 2 - 1;

}  // namespace

std::string dump_image_xxd(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (size_t offset = 0; offset < bytes.size(); offset += XXD_BYTES_PER_LINE) {
        char label[24];
        std::snprintf(label, sizeof label, "%08zx: ", offset);
        std::string hex, ascii;
        for (size_t i = 0; i < XXD_BYTES_PER_LINE && offset + i < bytes.size(); ++i) {
            uint8_t byte = bytes[offset + i];
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            if (i > 0 && i % 2 == 0) hex += ' ';
            hex += digits;
            ascii += byte >= 0x20 && byte < 0x7F ? char(byte) : '.';
        }
        hex.resize(XXD_HEX_WIDTH, ' ');
        out += label + hex + "  " + ascii + "\n";
    }
    return out;
}

}  // namespace cmos_tool
