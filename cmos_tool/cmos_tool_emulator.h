#pragma once
// What zeltir-cmos says of the bytes in which Bochs, QEMU and SeaBIOS keep their settings
// (app/emulator_bytes.h): show's lines for an image of 128 bytes or more, the dump's legend,
// the diff's descriptions, and set's settings of them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cmos_tool {

// Whether an image is large enough for the emulators' bytes to be decoded.
bool holds_emulator_bytes(const std::vector<uint8_t>& bytes);

// show: the heading and one line per setting.
std::string describe_emulator_bytes(const std::vector<uint8_t>& bytes);
// The memory line's words: "4096M (640K base, 15M extended, 3056M above 16M, 1G above 4G)".
std::string emulator_memory_text(const std::vector<uint8_t>& bytes);
// The boot order's words: "floppy, disk, CD-ROM", "none".
std::string boot_order_text(const std::vector<uint8_t>& bytes);

// dump: the named bytes with their values, after the rows.
std::string emulator_legend(const std::vector<uint8_t>& bytes);
// diff: " (Bochs, QEMU/SeaBIOS: century)" after the AT's description, or "" for a byte no
// emulator names.
std::string emulator_description(size_t address);

// set: whether `name` is one of these settings, and applying it ("" when done, else the
// refusal naming what is accepted).
bool is_emulator_setting(std::string_view name);
std::string apply_emulator_setting(std::vector<uint8_t>& bytes, std::string_view name, std::string_view value);
// Their names, their words for the completion and their lines of set's help.
std::vector<std::string> emulator_setting_names();
std::vector<std::string> emulator_setting_words(std::string_view name);
std::string emulator_settings_help();

// A size as memory= and --memory take it: 64M, 4G, 65536K, or a number of megabytes. Returns
// the K, 0 when the text is none.
uint32_t parse_memory_size(std::string_view text);
// A boot list "floppy,disk,cdrom" (up to three): the codes, or none when refused.
bool parse_boot_list(std::string_view text, std::vector<int>& codes);

}  // namespace cmos_tool

namespace cmos_tool {

// new --for bochs|qemu: what that machine's BIOS leaves in its CMOS.
struct EmulatorImageOptions {
    std::string machine;  // "bochs" or "qemu"
    std::string memory;   // "" for the machine's own default (Bochs 32M, QEMU 128M)
    std::string disk_c;   // C/H/S, "" for none
    std::string disk_d;
    std::string boot;     // a boot list, "" for the machine's own default
    size_t size = 128;
};
// The image, or a refusal in `why` (the image then empty). `local_ns` gives the clock bytes.
std::vector<uint8_t> emulator_image(const EmulatorImageOptions& options, int64_t local_ns, std::string& why);

}  // namespace cmos_tool
