// zeltir-cmos set: the setup form's settings by name, stored by the form's own operations, and
// any byte by its address.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "app/cmos_bytes.h"
#include "app/setup_bytes.h"
#include "cmos_tool/cmos_tool.h"
#include "cmos_tool/cmos_tool_emulator.h"
#include "store/printable_name.h"

namespace cmos_tool {

namespace {

// Carries out one NAME=VALUE assignment on an image and lists the names, words and help lines that
// go with it. apply_setting tries byte:HH first, then the setup form's settings in SETTINGS, then
// the emulators' settings. A form setting is read into a code, and its store function works on the
// global cmos_image, so the image's AT part is copied there and back around the call. Errors come
// back as text, and an empty string means the assignment was stored. The checksum is not repaired
// here; the caller learns through named_checksum whether it was set by hand.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

// A value's words and the code it stands for.
struct Word {
    const char* text;
    int code;
};

constexpr std::array<Word, 5> DISKETTE_WORDS{
    {{"none", 0}, {"360K", 1}, {"1.2M", 2}, {"720K", 3}, {"1.44M", 4}}};
// These codes are what store_video_code is given, so the numbers must stay with their words; the
// order of the rows matters only for the completion.
constexpr std::array<Word, 4> VIDEO_WORDS{{{"ega-vga", 0}, {"cga40", 1}, {"cga80", 2}, {"mda", 3}}};
constexpr std::array<Word, 2> FPU_WORDS{{{"yes", 1}, {"no", 0}}};
// The code is the size in K itself, which lets base-memory compare numbers instead of words.
constexpr std::array<Word, 3> BASE_MEMORY_WORDS{{{"256K", 256}, {"512K", 512}, {"640K", 640}}};

// Letter case is ignored, so "1.44m" gives 4. No match gives nullopt and not 0, because 0 is a
// real code here, as for "none".
template <size_t N>
std::optional<int> word_code(const std::array<Word, N>& words, std::string_view value) {
    for (const Word& w : words)
        if (same_text(w.text, value)) return w.code;
    return std::nullopt;
}

// The whole text must be digits of the base: no sign, no blanks, and no 0x before hex, since
// from_chars stops at the x and leaves it over. The limit max is itself accepted.
std::optional<unsigned> number(std::string_view text, int base, unsigned max) {
    unsigned value = 0;
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

// "3072" or "3072K": a size in K within a word.
std::optional<unsigned> kilobytes(std::string_view text) {
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) text.remove_suffix(1);
    return number(text, 10, 0xFFFF);
}

// The named settings: how each reads its value, what it accepts (for the refusal), the form's
// operation that stores it into cmos_image, and its words for the shell's completion.
struct Setting {
    const char* name;
    const char* accepted;
    std::optional<int> (*read)(std::string_view value);
    void (*store)(int value);
    std::span<const Word> words;
};

// clang-format off
const Setting SETTINGS[] = {
    {"diskette-a", "none, 360K, 1.2M, 720K or 1.44M",
     [](std::string_view v) { return word_code(DISKETTE_WORDS, v); },
     [](int type) { store_diskette_type('A', type); }, DISKETTE_WORDS},
    {"diskette-b", "none, 360K, 1.2M, 720K or 1.44M",
     [](std::string_view v) { return word_code(DISKETTE_WORDS, v); },
     [](int type) { store_diskette_type('B', type); }, DISKETTE_WORDS},
    {"disk-c", "a type from 0 (none) to 255",
     [](std::string_view v) -> std::optional<int> { if (auto n = number(v, 10, 255)) return int(*n); return std::nullopt; },
     [](int type) { store_fixed_disk_type('C', type); }, {}},
    {"disk-d", "a type from 0 (none) to 255",
     [](std::string_view v) -> std::optional<int> { if (auto n = number(v, 10, 255)) return int(*n); return std::nullopt; },
     [](int type) { store_fixed_disk_type('D', type); }, {}},
    {"base-memory", "256K, 512K or 640K",
     [](std::string_view v) -> std::optional<int> {
         // Comparing the number and not the word takes "640" as well as "640K"; "300K" parses but
         // matches no row and is refused.
         if (auto k = kilobytes(v))
             for (const Word& w : BASE_MEMORY_WORDS)
                 if (unsigned(w.code) == *k) return w.code;
         return std::nullopt;
     },
     store_base_memory, BASE_MEMORY_WORDS},
    {"extended-memory", "a size in K from 0 to 65535",
     [](std::string_view v) -> std::optional<int> { if (auto k = kilobytes(v)) return int(*k); return std::nullopt; },
     store_extended_memory, {}},
    {"video", "ega-vga, cga40, cga80 or mda",
     [](std::string_view v) { return word_code(VIDEO_WORDS, v); },
     store_video_code, VIDEO_WORDS},
    {"fpu", "yes or no",
     [](std::string_view v) { return word_code(FPU_WORDS, v); },
     store_coprocessor, FPU_WORDS},
};
// clang-format on

constexpr const char* SETTING_NAMES =
    "diskette-a, diskette-b, disk-c, disk-d, base-memory, extended-memory, video, fpu, boot, cpus, "
    "memory, skip-floppy-check and byte:HH";

std::string quoted(std::string_view text) {
    return store::quoted_name(text);
}

// The last address of an image: 128 bytes give "7F", 512 give "1FF". The size must not be 0, or
// the subtraction wraps.
std::string hex_limit(size_t size) {
    char text[8];
    std::snprintf(text, sizeof text, "%zX", size - 1);
    return text;
}

}  // namespace

std::string apply_setting(std::vector<uint8_t>& bytes, std::string_view assignment, bool& named_checksum) {
    // The split is at the first equals sign, so any further one belongs to the value.
    size_t equals = assignment.find('=');
    if (equals == std::string_view::npos)
        return quoted(assignment) + " is not NAME=VALUE; the settings are " + SETTING_NAMES;
    std::string_view name = assignment.substr(0, equals);
    std::string_view value = assignment.substr(equals + 1);

    // A bare "byte:" has no address and falls through to the unknown setting refusal below.
    if (name.size() > 5 && same_text(name.substr(0, 5), "byte:")) {
        std::optional<unsigned> address = number(name.substr(5), 16, unsigned(bytes.size() - 1));
        if (!address)
            return quoted(name) + " names no byte of this image; byte:HH takes an address from 0 to " +
                   hex_limit(bytes.size()) + " in hex";
        std::optional<unsigned> byte = number(value, 16, 0xFF);
        if (!byte)
            return store::printable_name(assignment) +
                   " is refused; a byte takes a value from 00 to FF in hex";
        bytes[*address] = uint8_t(*byte);
        // The flag is only ever set, never cleared, so it can gather the answer over several
        // assignments. The caller has to start it as false.
        if (*address == CMOS_CHECKSUM_HIGH || *address == CMOS_CHECKSUM_LOW) named_checksum = true;
        return {};
    }

    for (const Setting& setting : SETTINGS) {
        if (!same_text(name, setting.name)) continue;
        std::optional<int> code = setting.read(value);
        if (!code)
            return store::printable_name(assignment) + " is refused; " + setting.name + " takes " +
                   setting.accepted;
        // The image must hold at least CMOS_IMAGE_SIZE bytes. Bytes beyond that are not copied and
        // so stay as they were, and whatever cmos_image held before is overwritten.
        std::copy_n(bytes.begin(), CMOS_IMAGE_SIZE, cmos_image.bytes);
        setting.store(*code);
        std::copy_n(cmos_image.bytes, CMOS_IMAGE_SIZE, bytes.begin());
        return {};
    }
    if (is_emulator_setting(name)) return apply_emulator_setting(bytes, name, value);
    return "unknown setting " + quoted(name) + "; the settings are " + SETTING_NAMES;
}

// "byte:" ends in its colon because an address must follow it; it belongs to no table and is added
// by hand.
std::vector<std::string> setting_names() {
    std::vector<std::string> names;
    for (const Setting& setting : SETTINGS) names.emplace_back(setting.name);
    for (const std::string& name : emulator_setting_names()) names.push_back(name);
    names.emplace_back("byte:");
    return names;
}

// A name found in neither table, or one that takes a number, gives an empty list.
std::vector<std::string> setting_words(std::string_view name) {
    std::vector<std::string> words;
    for (const Setting& setting : SETTINGS)
        if (same_text(name, setting.name))
            for (const Word& w : setting.words) words.emplace_back(w.text);
    for (const std::string& word : emulator_setting_words(name)) words.push_back(word);
    return words;
}

std::string settings_help() {
    std::string text;
    for (const Setting& setting : SETTINGS) {
        // A name and accepted text too long for 120 bytes would be cut and lose the line break,
        // running into the next line.
        char line[120];
        std::snprintf(line, sizeof line, "  %-17s %s\n", setting.name, setting.accepted);
        text += line;
    }
    text += emulator_settings_help();
    return text + "  byte:HH=VV        any byte by its address HH, a value VV from 00 to FF (hex)\n";
}

}  // namespace cmos_tool
