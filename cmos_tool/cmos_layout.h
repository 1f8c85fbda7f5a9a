#pragma once
// Layout files: what each bit of a CMOS image means, in the format of coreboot's cmos.layout
// that nvramtool reads. Three sections, each opened by a line of its name; # begins a comment:
//
//   entries        START-BIT LENGTH TYPE ENUMERATION-ID NAME   (TYPE e enumeration, h number,
//                                                               s text, r reserved)
//   enumerations   ID VALUE TEXT
//   checksums      checksum FIRST-BIT LAST-BIT LOCATION-BIT    (a 16-bit sum of the bytes,
//                                                               stored high byte first)
//
// More than one checksum line is taken (a vendor's second checksum). Layouts are only read here:
// an image is never written nor resized through one, and what lies past its end is said so.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cmos_tool {

struct LayoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct LayoutEntry {
    unsigned start = 0, length = 0;
    char type = 'r';
    unsigned enumeration = 0;
    std::string name;
};

struct LayoutEnumeration {
    unsigned id = 0;
    uint64_t value = 0;
    std::string text;
};

struct LayoutChecksum {
    unsigned first = 0, last = 0, location = 0;  // bits
};

struct Layout {
    std::string file;
    std::vector<LayoutEntry> entries;
    std::vector<LayoutEnumeration> enumerations;
    std::vector<LayoutChecksum> checksums;
};

// Throws LayoutError "FILE:LINE: what is wrong" (or the reason it cannot be read).
Layout read_layout(const std::string& file);

// show --layout: "NAME = VALUE" for each entry that is not reserved, in nvramtool's words, then
// a line per checksum with its state.
std::string describe_with_layout(const Layout& layout, const std::vector<uint8_t>& bytes);
std::string describe_with_layout_json(const Layout& layout, const std::vector<uint8_t>& bytes,
                                      const std::string& file);
// dump --layout: the entries' places and values, after the rows.
std::string layout_legend(const Layout& layout, const std::vector<uint8_t>& bytes);
// diff --layout: "NAME: A-VALUE -> B-VALUE" for each entry that differs.
std::string diff_with_layout(const Layout& layout, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace cmos_tool
