/*
 * Turns a layout file into checked tables of bit ranges and uses them to print, list or compare
 * the settings in CMOS images. read_layout does the parsing and refuses malformed lines by
 * throwing, so the output functions rely on its guarantees about alignment and length instead of
 * testing them again. Each output function passes its non-reserved entries through value_of, and
 * its checksums, where it prints them, through checksum_state. Both of those test a range against
 * the image before reading, because one layout may be applied to images of several sizes. The only
 * data shared between the functions is the Layout and the image bytes, both passed in as
 * constants.
 */
#include "cmos_tool/cmos_layout.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cmos_tool/tool_output.h"
#include "store/printable_name.h"

namespace cmos_tool {

namespace {

enum class Section { none, entries, enumerations, checksums };

// Everything from the first # is dropped. Without a # the find gives npos and substr keeps the
// whole line. A blank or comment-only line yields an empty vector, which read_layout skips.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

// The end test makes the whole field count: "12x" parses as 12 but stops early and is refused.
// With the unsigned types used here a minus sign is refused too, as is a value too large for the
// type.
template <typename T>
bool number(const std::string& text, T& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return error == std::errc() && end == text.data() + text.size();
}

// The text of an enumeration's value, or nullptr.
const LayoutEnumeration* enumeration(const Layout& layout, unsigned id, uint64_t value) {
    // The first match wins, so a repeated ID and value in the layout keeps its earlier text.
    for (const LayoutEnumeration& e : layout.enumerations)
        if (e.id == id && e.value == value) return &e;
    return nullptr;
}

// The sum is made in 64 bits so that a large start cannot wrap round and pass. In an image of 128
// bytes (1024 bits), 8 bits from 1016 fit exactly and 8 from 1017 do not.
bool holds_bits(const std::vector<uint8_t>& bytes, unsigned first, unsigned count) {
    return uint64_t(first) + count <= uint64_t(bytes.size()) * 8;
}

// Bit i of the image is bit i % 8 of byte i / 8.
uint64_t bits_at(const std::vector<uint8_t>& bytes, unsigned start, unsigned length) {
    uint64_t value = 0;
    // The byte at the lower address gives the lower bits. With byte 1 holding 0Ch, start 10 and
    // length 2 read its bits 2 and 3, both set, and give 3. The length must not exceed 64, the
    // width of the result; read_layout ensures that for the types e and h.
    for (unsigned i = 0; i < length; ++i)
        if (bytes[(start + i) / 8] >> ((start + i) % 8) & 1) value |= uint64_t(1) << i;
    return value;
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// When present is false, text holds the reason instead of a value. For a text entry number stays 0
// and only text counts.
struct Value {
    bool present = false;
    bool known = true;  // an enumeration's value has a text
    uint64_t number = 0;
    std::string text;
};

// Callers skip entries of type r first: read_layout sets no limit of 64 bits on those, and bits_at
// needs one.
Value value_of(const Layout& layout, const LayoutEntry& entry, const std::vector<uint8_t>& bytes) {
    Value v;
    if (!holds_bits(bytes, entry.start, entry.length)) {
        v.text = "not in this image of " + std::to_string(bytes.size()) + " bytes";
        return v;
    }
    v.present = true;
    // Dividing by 8 loses nothing here, since read_layout takes a text only if it starts and ends
    // on a byte. A zero byte ends the text early; without one it fills the whole entry.
    if (entry.type == 's') {
        for (unsigned i = 0; i < entry.length / 8; ++i) {
            const uint8_t c = bytes[entry.start / 8 + i];
            if (c == 0) break;
            v.text += c >= 0x20 && c < 0x7F ? char(c) : '?';  // nothing that acts on a terminal
        }
        return v;
    }
    v.number = bits_at(bytes, entry.start, entry.length);
    if (entry.type == 'e') {
        const LayoutEnumeration* e = enumeration(layout, entry.enumeration, v.number);
        // A number that the enumeration does not list is still shown, in hex, and value_words adds
        // the note that it has no text.
        v.known = e != nullptr;
        v.text = e ? e->text : hex(v.number);
    } else {
        v.text = hex(v.number);
    }
    return v;
}

std::string value_words(const Value& v) {
    if (!v.present) return "(" + v.text + ")";
    return v.known ? v.text : v.text + " (no text for this value)";
}

// Takes bit numbers, the last one included, and gives byte addresses: bits 392 to 1007 become
// 31h-7Dh, while bits 112 to 115 lie in one byte and become 0Eh.
std::string where(unsigned first_bit, unsigned last_bit) {
    char text[32];
    if (first_bit / 8 == last_bit / 8) std::snprintf(text, sizeof text, "%.2Xh", first_bit / 8);
    else std::snprintf(text, sizeof text, "%.2Xh-%.2Xh", first_bit / 8, last_bit / 8);
    return text;
}

struct ChecksumState {
    bool present = false;
    uint16_t stored = 0, computed = 0;
};

ChecksumState checksum_state(const LayoutChecksum& c, const std::vector<uint8_t>& bytes) {
    ChecksumState s;
    // Both the summed range and the two stored bytes must lie in the image; if either does not,
    // neither is read and present stays false.
    if (!holds_bits(bytes, c.first, c.last - c.first + 1) || !holds_bits(bytes, c.location, 16)) return s;
    s.present = true;
    // Both end bytes belong to the sum, and the cast keeps it modulo 65536.
    for (unsigned address = c.first / 8; address <= c.last / 8; ++address)
        s.computed = uint16_t(s.computed + bytes[address]);
    // High byte first, the reverse of the order in bits_at: 12h followed by 34h is 1234h.
    s.stored = uint16_t(bytes[c.location / 8] << 8 | bytes[c.location / 8 + 1]);
    return s;
}

std::string checksum_line(const LayoutChecksum& c, const std::vector<uint8_t>& bytes) {
    const ChecksumState s = checksum_state(c, bytes);
    std::string line = "checksum of " + where(c.first, c.last) + " at " + where(c.location, c.location + 15);
    if (!s.present) return line + " - not in this image of " + std::to_string(bytes.size()) + " bytes";
    char text[64];
    std::snprintf(text, sizeof text, " - stored %.4Xh, computed %.4Xh, %s", s.stored, s.computed,
                  s.stored == s.computed ? "OK" : "does not match");
    return line + text;
}

}  // namespace

Layout read_layout(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw LayoutError("cannot read the layout " + store::quoted_name(file));
    Layout layout;
    layout.file = file;
    Section section = Section::none;
    int line_number = 0;
    // Holds line_number by reference, so it reports the line being read at the time of the call.
    // It always throws, and the code after each check depends on that.
    const auto fail = [&](const std::string& what) {
        throw LayoutError(store::quoted_name(file) + ":" + std::to_string(line_number) + ": " + what);
    };
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines are skipped, so that messages give the line's place in the
        // file.
        ++line_number;
        const std::vector<std::string> f = fields_of(line);
        if (f.empty()) continue;
        // Only a word alone on its line opens a section. A section may be opened again later, and
        // its lines are then added to the earlier ones.
        if (f.size() == 1 && (f[0] == "entries" || f[0] == "enumerations" || f[0] == "checksums")) {
            section = f[0] == "entries" ? Section::entries : f[0] == "enumerations" ? Section::enumerations : Section::checksums;
            continue;
        }
        if (section == Section::entries) {
            LayoutEntry e;
            // The count is tested first because the later tests index into f.
            if (f.size() != 5 || !number(f[0], e.start) || !number(f[1], e.length) || f[2].size() != 1 ||
                !number(f[3], e.enumeration))
                fail("an entry is START-BIT LENGTH TYPE ENUMERATION-ID NAME");
            e.type = f[2][0];
            e.name = f[4];
            if (e.type != 'e' && e.type != 'h' && e.type != 's' && e.type != 'r')
                fail("the type " + store::printable_name(f[2]) + " is none of e, h, s and r");
            if (e.length == 0) fail("the entry " + e.name + " has no bits");
            if ((e.type == 'e' || e.type == 'h') && e.length > 64) fail("the number " + e.name + " has more than 64 bits");
            // As nvramtool has it: an entry of more than one byte starts on one.
            if (e.start % 8 + e.length > 8 && e.start % 8 != 0)
                fail("the entry " + e.name + " spans bytes and does not start on one");
            if (e.type == 's' && (e.start % 8 != 0 || e.length % 8 != 0))
                fail("the text " + e.name + " does not start and end on a byte");
            // This is the limit of the largest image, 4096 bits. An entry past the end of a
            // smaller image is accepted here and reported by value_of.
            if (uint64_t(e.start) + e.length > 512 * 8) fail("the entry " + e.name + " lies past 512 bytes");
            layout.entries.push_back(e);
        } else if (section == Section::enumerations) {
            LayoutEnumeration e;
            if (f.size() < 3 || !number(f[0], e.id) || !number(f[1], e.value)) fail("an enumeration is ID VALUE TEXT");
            // The text is the rest of the line after the two numbers, blanks inside it kept.
            const std::string rest = line.substr(0, line.find('#'));
            size_t at = 0;
            // Each turn skips blanks and then one number. For "4 1  Last Good" at goes to 1, then
            // to 3, and the search after the loop finds the text at 5. The three fields required
            // above mean there is text to find.
            for (int field = 0; field < 2; ++field) {
                at = rest.find_first_not_of(" \t", at);
                at = rest.find_first_of(" \t", at);
            }
            at = rest.find_first_not_of(" \t", at);
            // Trimming \r as well keeps the line ends of a CRLF file out of the text.
            e.text = rest.substr(at, rest.find_last_not_of(" \t\r") + 1 - at);
            layout.enumerations.push_back(e);
        } else if (section == Section::checksums) {
            LayoutChecksum c;
            if (f.size() != 4 || f[0] != "checksum" || !number(f[1], c.first) || !number(f[2], c.last) ||
                !number(f[3], c.location))
                fail("a checksum is: checksum FIRST-BIT LAST-BIT LOCATION-BIT");
            // The last bit is inclusive, hence the remainder of 7: 392 1007 984 passes, while 392
            // 1008 984 does not.
            if (c.first % 8 != 0 || c.last % 8 != 7 || c.location % 8 != 0 || c.last < c.first)
                fail("a checksum's bits start and end on bytes, its range first");
            layout.checksums.push_back(c);
        } else {
            fail("a line before the first section (entries, enumerations or checksums)");
        }
    }
    // Done after the whole file is read, because the enumerations may follow the entries that name
    // them. No single line is at fault by then, so the message names only the file.
    for (const LayoutEntry& e : layout.entries) {
        if (e.type != 'e') continue;
        bool found = false;
        for (const LayoutEnumeration& n : layout.enumerations) found = found || n.id == e.enumeration;
        if (!found)
            throw LayoutError(store::quoted_name(file) + ": the entry " + e.name + " names the enumeration " +
                              std::to_string(e.enumeration) + ", which has no values");
    }
    return layout;
}

std::string describe_with_layout(const Layout& layout, const std::vector<uint8_t>& bytes) {
    std::string out;
    for (const LayoutEntry& e : layout.entries)
        if (e.type != 'r') out += e.name + " = " + value_words(value_of(layout, e, bytes)) + "\n";
    for (const LayoutChecksum& c : layout.checksums) out += checksum_line(c, bytes) + "\n";
    return out;
}

std::string describe_with_layout_json(const Layout& layout, const std::vector<uint8_t>& bytes,
                                      const std::string& file) {
    std::string entries;
    for (const LayoutEntry& e : layout.entries) {
        if (e.type == 'r') continue;
        const Value v = value_of(layout, e, bytes);
        if (!entries.empty()) entries += ", ";
        entries += "{\"name\": " + json_quoted(e.name) + ", \"start_bit\": " + std::to_string(e.start) +
                   ", \"length\": " + std::to_string(e.length) + ", \"type\": \"" + e.type + "\", \"value\": ";
        // The value is null for an entry outside the image, a string for a text and otherwise a
        // plain decimal number. The text field beside it carries the same words as the plain
        // output, including the reason for a null.
        if (!v.present) entries += "null";
        else if (e.type == 's') entries += json_quoted(v.text);
        else entries += std::to_string(v.number);
        entries += ", \"text\": " + json_quoted(value_words(v)) + "}";
    }
    std::string checksums;
    for (const LayoutChecksum& c : layout.checksums) {
        const ChecksumState s = checksum_state(c, bytes);
        if (!checksums.empty()) checksums += ", ";
        checksums += "{\"first_bit\": " + std::to_string(c.first) + ", \"last_bit\": " + std::to_string(c.last) +
                     ", \"location_bit\": " + std::to_string(c.location);
        if (s.present)
            checksums += ", \"stored\": " + std::to_string(s.stored) + ", \"computed\": " + std::to_string(s.computed) +
                         ", \"ok\": " + (s.stored == s.computed ? "true" : "false");
        else checksums += ", \"stored\": null, \"computed\": null, \"ok\": null";
        checksums += "}";
    }
    return "{\"file\": " + json_quoted(file) + ", \"size\": " + std::to_string(bytes.size()) +
           ", \"layout\": " + json_quoted(layout.file) + ", \"entries\": [" + entries + "], \"checksums\": [" +
           checksums + "]}\n";
}

std::string layout_legend(const Layout& layout, const std::vector<uint8_t>& bytes) {
    std::string out = "Layout " + store::printable_name(layout.file) + ":\n";
    for (const LayoutEntry& e : layout.entries) {
        if (e.type == 'r') continue;
        char place[48];
        // An entry's length is at least 1, so the last bit, start + length - 1, is never before
        // the first. The string from where() lives until the call ends, long enough for its
        // c_str().
        std::snprintf(place, sizeof place, "%-8s bits %u-%u", where(e.start, e.start + e.length - 1).c_str(),
                      e.start, e.start + e.length - 1);
        out += std::string(place) + "  " + e.name + " = " + value_words(value_of(layout, e, bytes)) + "\n";
    }
    for (const LayoutChecksum& c : layout.checksums) out += checksum_line(c, bytes) + "\n";
    return out;
}

std::string diff_with_layout(const Layout& layout, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::string out;
    for (const LayoutEntry& e : layout.entries) {
        if (e.type == 'r') continue;
        const Value va = value_of(layout, e, a);
        const Value vb = value_of(layout, e, b);
        // Numbers and texts are both compared because a text entry leaves number at 0, so only its
        // text can show a difference.
        if (va.present == vb.present && va.number == vb.number && va.text == vb.text) continue;
        out += e.name + ": " + value_words(va) + " -> " + value_words(vb) + "\n";
    }
    return out;
}

}  // namespace cmos_tool
