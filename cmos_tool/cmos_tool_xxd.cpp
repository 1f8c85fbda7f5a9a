// zeltir-cmos dump --xxd: the image in xxd's own layout, so that the dump goes back through
// xxd -r (or into any tool that reads xxd's dumps) byte for byte.
#include <algorithm>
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
    // Digits by table, not by a formatted print per byte: this is the whole of a call's own work.
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve((bytes.size() + XXD_BYTES_PER_LINE - 1) / XXD_BYTES_PER_LINE * (10 + XXD_HEX_WIDTH + 2 + 17));
    for (size_t offset = 0; offset < bytes.size(); offset += XXD_BYTES_PER_LINE) {
        char line[10 + XXD_HEX_WIDTH + 2 + XXD_BYTES_PER_LINE + 1];
        size_t size = 0;
        for (int shift = 28; shift >= 0; shift -= 4) line[size++] = HEX[(offset >> shift) & 0xF];
        line[size++] = ':';
        line[size++] = ' ';
        const size_t hex_start = size;
        const size_t count = std::min(XXD_BYTES_PER_LINE, bytes.size() - offset);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t byte = bytes[offset + i];
            if (i > 0 && i % 2 == 0) line[size++] = ' ';
            line[size++] = HEX[byte >> 4];
            line[size++] = HEX[byte & 0xF];
        }
        while (size < hex_start + XXD_HEX_WIDTH) line[size++] = ' ';
        line[size++] = ' ';
        line[size++] = ' ';
        for (size_t i = 0; i < count; ++i) {
            const uint8_t byte = bytes[offset + i];
            line[size++] = byte >= 0x20 && byte < 0x7F ? char(byte) : '.';
        }
        line[size++] = '\n';
        out.append(line, size);
    }
    return out;
}

}  // namespace cmos_tool
