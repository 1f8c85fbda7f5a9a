#include "store/printable_name.h"

#include <cstdint>
#include <cstdio>

namespace store {

namespace {

// The length of the UTF-8 sequence of a printable character at `at`, 0 for a control
// character (C0, DEL, C1) or bytes that are no valid UTF-8.
size_t printable_length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
    const uint8_t lead = byte(at);
    if (lead < 0x20 || lead == 0x7F) return 0;
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates, beyond U+10FFFF, and the C1 controls.
    static constexpr uint32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < LEAST[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    if (code >= 0x80 && code <= 0x9F) return 0;
    return length;
}

}  // namespace

std::string printable_name(std::string_view name) {
    bool plain = true;
    for (size_t i = 0; i < name.size() && plain;) {
        const size_t length = printable_length(name, i);
        plain = length > 0;
        i += length;
    }
    if (plain) return std::string(name);

    std::string quoted = "$'";
    for (size_t i = 0; i < name.size();) {
        if (const size_t length = printable_length(name, i)) {
            const char c = name[i];
            if (c == '\'' || c == '\\') quoted += '\\';
            quoted.append(name.substr(i, length));
            i += length;
            continue;
        }
        const uint8_t b = uint8_t(name[i++]);
        switch (b) {
            case 0x07: quoted += "\\a"; break;
            case 0x08: quoted += "\\b"; break;
            case 0x09: quoted += "\\t"; break;
            case 0x0A: quoted += "\\n"; break;
            case 0x0B: quoted += "\\v"; break;
            case 0x0C: quoted += "\\f"; break;
            case 0x0D: quoted += "\\r"; break;
            case 0x1B: quoted += "\\e"; break;
            default: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", b);
                quoted += hex;
            }
        }
    }
    quoted += '\'';
    return quoted;
}

std::string quoted_name(std::string_view name) {
    std::string text = printable_name(name);
    if (text.size() != name.size()) return text;  // in the shell's $'...' already
    text.insert(text.begin(), '"');
    text += '"';
    return text;
}

}  // namespace store
