// zeltir-cmos on the emulators' bytes: the words of app/emulator_bytes.h's table, and set's
// settings of them.
#include "cmos_tool/cmos_tool_emulator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

#include "app/cmos_bytes.h"
#include "app/emulator_bytes.h"
#include "store/printable_name.h"

namespace cmos_tool {

namespace {

// Puts the emulators' CMOS bytes into words, and reads words typed by a user back into those
// bytes. The describing functions decode an image they are handed; describe_emulator_bytes indexes
// fixed offsets, so the caller checks the size first, while emulator_legend checks it entry by
// entry. For writing, SETTINGS gives the names, the accepted values and the completion words, and
// apply_emulator_setting finds the row and branches on its name. Refusals come back as text and an
// empty string means the bytes were stored. No state is kept between calls.
constexpr const char* HEADING = "Bochs and QEMU/SeaBIOS bytes:";

// Text past 119 characters is cut without an error, a closing line break with it, so long table
// texts need a larger buffer. The arguments pass through C varargs: hand over c_str(), not a
// std::string, and a type that fits the conversion.
template <typename... Args>
std::string format(const char* format, Args... args) {
    char text[120];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string size_text(uint32_t kilobytes, bool gigabytes = true) {
    char text[24];
    format_size(text, sizeof text, kilobytes, gigabytes ? 1 : 0);
    return text;
}

// The sizes are compared first, so std::equal cannot run past the end of b. The casts to uint8_t
// matter because std::tolower is undefined for a negative char.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

// The words of set's boot list and the codes they stand for.
struct BootWord {
    const char* word;
    int code;
};
constexpr BootWord BOOT_WORDS[] = {
    {"floppy", EMU_BOOT_FLOPPY}, {"disk", EMU_BOOT_DISK}, {"cdrom", EMU_BOOT_CDROM}, {"network", EMU_BOOT_NETWORK}};

constexpr uint32_t LARGEST_MEMORY = 1024u * 1024 * 1024;  // 1024G in K: 5Bh-5Dh hold it
constexpr unsigned MOST_CPUS = 256;

// The accepted text serves both the refusal and the help line. The words only feed the shell's
// completion and check nothing: boot's values are parsed from BOOT_WORDS and yes or no in
// apply_emulator_setting, so a new word has to be added in both places.
struct EmulatorSetting {
    const char* name;
    const char* accepted;
    std::vector<std::string> words;
};

const EmulatorSetting SETTINGS[] = {
    {"boot", "up to three, in order: floppy,disk,cdrom (network too)",
     {"floppy", "disk", "cdrom", "network"}},
    {"cpus", "a number of processors from 1 to 256", {}},
    {"memory", "a size, 1M to 1024G: 64M, 4G, 65536K; a bare number is M", {}},
    {"skip-floppy-check", "yes or no", {"yes", "no"}},
};

const EmulatorSetting* find_setting(std::string_view name) {
    for (const EmulatorSetting& setting : SETTINGS)
        if (same_text(name, setting.name)) return &setting;
    return nullptr;
}

// Takes digits alone: from_chars skips no blanks, and an unsigned target takes no sign. Anything
// left after the digits, as in "64x", or a number too large for unsigned gives nullopt.
std::optional<unsigned> decimal(std::string_view text) {
    unsigned value = 0;
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The entry's lowest address holds the least significant byte, so the loop runs from the last byte
// down: 00h then 0Ch prints as "0C00h". The caller must have checked that the entry lies within
// the image.
std::string value_hex(const std::vector<uint8_t>& bytes, const EmulatorByte& entry) {
    uint32_t value = 0;
    for (int i = entry.length - 1; i >= 0; --i) value = value << 8 | bytes[size_t(entry.first + i)];
    const std::string digits = format("%.*X", entry.length * 2, unsigned(value));
    return entry.length == 1 ? digits : digits + "h";
}

}  // namespace

bool holds_emulator_bytes(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= size_t(EMU_IMAGE_SIZE);
}

std::string emulator_memory_text(const std::vector<uint8_t>& bytes) {
    EmulatorMemory memory;
    read_emulator_memory(bytes.data(), &memory);
    // The total is formatted without the G unit and the parts with it, so the total can read 4096M
    // while a part reads 1G.
    std::string text = size_text(memory.total, false) + " (" + size_text(memory.base) + " base, " +
                       size_text(memory.extended) + " extended";
    if (memory.above_16m != 0) text += ", " + size_text(memory.above_16m) + " above 16M";
    if (memory.above_4g != 0) text += ", " + size_text(memory.above_4g) + " above 4G";
    return text + ")";
}

std::string boot_order_text(const std::vector<uint8_t>& bytes) {
    int devices[EMU_BOOT_DEVICES];
    const int count = read_boot_order(bytes.data(), devices);
    if (count == 0) return "none";
    std::string text;
    for (int i = 0; i < count; ++i) {
        // A code without a word is still shown, as "code N", so an odd byte in an image is not
        // hidden.
        const char* word = boot_device_text(devices[i]);
        text += (i == 0 ? "" : ", ") + (word ? std::string(word) : format("code %d", devices[i]));
    }
    return text;
}

std::string describe_emulator_bytes(const std::vector<uint8_t>& bytes) {
    const uint8_t* b = bytes.data();
    std::string out = std::string(HEADING) + "\n";
    out += "Memory                 - " + emulator_memory_text(bytes) + "\n";
    out += "Boot order             - " + boot_order_text(bytes) + "\n";
    // The byte holds the count less one, so 0 reads as 1 processor and FFh as 256.
    out += format("CPUs                   - %d\n", b[EMU_CPUS_LESS_ONE] + 1);
    out += format("Century (37h)          - %.2d\n", bcd_to_int(b[EMU_CENTURY]));
    out += std::string("Floppy signature check - ") +
           ((b[EMU_BOOT_THIRD] & EMU_SKIP_FLOPPY_CHECK) ? "skipped" : "made") + "\n";
    out += format("Disk translation       - 39h %.2Xh, 3Ah %.2Xh\n", b[EMU_TRANSLATION], b[EMU_TRANSLATION_HIGH]);
    return out;
}

std::string emulator_legend(const std::vector<uint8_t>& bytes) {
    std::string out = std::string(HEADING) + "\n";
    for (const EmulatorByte& entry : EMULATOR_BYTES) {
        // An entry reaching past the image's end is skipped, which keeps value_hex within bounds.
        // The loop goes on, since a later entry may still fit.
        if (size_t(entry.first + entry.length) > bytes.size()) continue;
        const std::string where = entry.length == 1
                                      ? format("%.2Xh", unsigned(entry.first))
                                      : format("%.2Xh-%.2Xh", unsigned(entry.first),
                                               unsigned(entry.first + entry.length - 1));
        out += format("%-8s %-8s %s: %s\n", where.c_str(), value_hex(bytes, entry).c_str(), entry.users,
                      entry.text);
    }
    return out;
}

std::string emulator_description(size_t address) {
    const EmulatorByte* entry = emulator_byte(int(address));
    if (!entry) return {};
    return std::string(" (") + entry->users + ": " + entry->text + ")";
}

// Without a suffix the unit stays M: "64" and "64M" both give 65536, and "65536K" gives the same.
uint32_t parse_memory_size(std::string_view text) {
    uint32_t unit = 1024;  // M, as QEMU's -m and Bochs's megs: take it
    if (!text.empty()) {
        const char last = char(std::toupper(uint8_t(text.back())));
        if (last == 'K' || last == 'M' || last == 'G') {
            unit = last == 'K' ? 1 : last == 'M' ? 1024 : 1024 * 1024;
            text.remove_suffix(1);
        }
    }
    std::optional<unsigned> number = decimal(text);
    // The product is taken in 64 bits because it can pass 32 bits before the limit is checked:
    // 5000G is 5242880000K. "1023K" is refused as less than 1M, while "1024G" is exactly the limit
    // and passes.
    if (!number || *number == 0 || uint64_t(*number) * unit > LARGEST_MEMORY || uint64_t(*number) * unit < 1024)
        return 0;
    return *number * unit;
}

// Go by the return value: after a refusal, codes still holds the words read before the refused
// one.
bool parse_boot_list(std::string_view text, std::vector<int>& codes) {
    codes.clear();
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        int code = -1;
        for (const BootWord& w : BOOT_WORDS)
            if (same_text(word, w.word)) code = w.code;
        // An empty word matches nothing, so an empty text, "floppy," and "floppy,,disk" are
        // refused here, as is a device named twice or one too many.
        if (code < 0 || std::count(codes.begin(), codes.end(), code) != 0 || codes.size() == EMU_BOOT_DEVICES)
            return false;
        codes.push_back(code);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

bool is_emulator_setting(std::string_view name) {
    return find_setting(name) != nullptr;
}

// Call it only when is_emulator_setting(name) is true, as apply_setting does, since the row found
// is used without a null check.
std::string apply_emulator_setting(std::vector<uint8_t>& bytes, std::string_view name, std::string_view value) {
    const EmulatorSetting& setting = *find_setting(name);
    const std::string refused =
        std::string(setting.name) + "=" + std::string(value) + " is refused; " + setting.name + " takes " + setting.accepted;
    const std::string_view which = setting.name;
    if (which == "boot") {
        std::vector<int> codes;
        if (!parse_boot_list(value, codes)) return refused;
        store_boot_order(bytes.data(), codes.data(), int(codes.size()));
    } else if (which == "cpus") {
        std::optional<unsigned> count = decimal(value);
        // The range is checked before the cast to a byte: 256 is stored as FFh, whereas 0 less one
        // would wrap to FFh too.
        if (!count || *count < 1 || *count > MOST_CPUS) return refused;
        if (!holds_emulator_bytes(bytes))
            return std::string("cpus= writes byte 5Fh, which an image of ") + std::to_string(bytes.size()) +
                   " bytes does not have; it needs 128 or more";
        bytes[EMU_CPUS_LESS_ONE] = uint8_t(*count - 1);
    } else if (which == "memory") {
        const uint32_t kilobytes = parse_memory_size(value);
        if (kilobytes == 0) return refused;
        // Files are for Bochs (QEMU keeps none): its caps.
        if (store_emulator_memory(bytes.data(), int(bytes.size()), kilobytes, EMU_BOCHS) != 0)
            return "memory=" + std::string(value) + " needs bytes 5Bh-5Dh for the memory above 4G, which an image of " +
                   std::to_string(bytes.size()) + " bytes does not have";
    } else {
        // This last branch takes any row not named above, so a new row in SETTINGS needs its own
        // branch before it. Only the flag's bit changes; the byte's other bits stay.
        const bool yes = same_text(value, "yes");
        if (!yes && !same_text(value, "no")) return refused;
        bytes[EMU_BOOT_THIRD] = uint8_t(yes ? bytes[EMU_BOOT_THIRD] | EMU_SKIP_FLOPPY_CHECK
                                            : bytes[EMU_BOOT_THIRD] & ~EMU_SKIP_FLOPPY_CHECK);
    }
    return {};
}

std::vector<std::string> emulator_setting_names() {
    std::vector<std::string> names;
    for (const EmulatorSetting& setting : SETTINGS) names.emplace_back(setting.name);
    return names;
}

std::vector<std::string> emulator_setting_words(std::string_view name) {
    const EmulatorSetting* setting = find_setting(name);
    return setting ? setting->words : std::vector<std::string>{};
}

std::string emulator_settings_help() {
    std::string text;
    for (const EmulatorSetting& setting : SETTINGS) text += format("  %-17s %s\n", setting.name, setting.accepted);
    return text;
}

}  // namespace cmos_tool
