// What zeltir-cmos prints of an image: the views' words, the panel's dump, the byte editor's
// descriptions. Each operation puts the image's first 64 bytes into cmos_image and lets the
// program's own operations read them.
#include "cmos_tool/cmos_tool.h"
#include "cmos_tool/cmos_tool_emulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/cmos_bytes.h"
#include "app/emulator_bytes.h"
#include "app/field_decoding.h"
#include "app/field_texts.h"
#include "lib/entry/number_routines.h"

namespace cmos_tool {

namespace {

// The labels that the drive lines' describe operations put before their values.
constexpr size_t DRIVE_LABEL_LENGTH = 25;

// Replaces whatever image cmos_image held. The vector must have at least CMOS_IMAGE_SIZE bytes; a
// longer image's tail is left out, so code that needs it must read the vector.
void load_image(const std::vector<uint8_t>& bytes) {
    std::copy_n(bytes.begin(), CMOS_IMAGE_SIZE, cmos_image.bytes);
}

// Text beyond DECODED_TEXT_SIZE - 1 characters is cut without notice. The arguments go through C
// varargs: pass numbers and C strings, not std::string.
template <typename... Args>
std::string format(const char* format, Args... args) {
    char text[DECODED_TEXT_SIZE];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string hex_word(unsigned value) {
    return format("%.4Xh", value);
}

// The clock bytes are BCD to the program, as the date and the alarm are.
std::string clock_time_text() {
    // The precision pads with zeros, so an hours byte of 09h prints as "09". It reads cmos_image
    // and needs load_image first.
    return format("%.2d:%.2d:%.2d", bcd_to_int(cmos_image.bytes[CMOS_HOURS]),
                  bcd_to_int(cmos_image.bytes[CMOS_MINUTES]), bcd_to_int(cmos_image.bytes[CMOS_SECONDS]));
}

bool any_unknown(store::UnknownBytes unknown, std::initializer_list<int> addresses) {
    for (int address : addresses)
        if (store::is_unknown(unknown, size_t(address))) return true;
    return false;
}

bool clock_unknown(store::UnknownBytes unknown) {
    return any_unknown(unknown, {CMOS_HOURS, CMOS_MINUTES, CMOS_SECONDS});
}
bool date_unknown(store::UnknownBytes unknown) {
    return any_unknown(unknown, {CMOS_DAY_OF_MONTH, CMOS_MONTH, CMOS_YEAR});
}
bool alarm_unknown(store::UnknownBytes unknown) {
    return any_unknown(unknown, {CMOS_ALARM_HOURS, CMOS_ALARM_MINUTES, CMOS_ALARM_SECONDS});
}

constexpr const char* UNKNOWN_WORD = "unknown";

std::string alarm_line() {
    return format(ALARM_TIME_FORMAT, bcd_to_int(cmos_image.bytes[CMOS_ALARM_HOURS]),
                  bcd_to_int(cmos_image.bytes[CMOS_ALARM_MINUTES]),
                  bcd_to_int(cmos_image.bytes[CMOS_ALARM_SECONDS]));
}

// With a mask of several bits, one of them set is enough to choose the `set` words.
const char* flag_words(const FlagLine& line, int value) {
    return (value & line.mask) != 0 ? line.set : line.clear;
}

// computed_checksum loads bytes into cmos_image again, so after this call the global holds this
// image.
std::string checksum_line(const std::vector<uint8_t>& bytes) {
    uint16_t stored = stored_checksum(bytes);
    uint16_t computed = computed_checksum(bytes);
    return "CMOS checksum - stored " + hex_word(stored) + ", computed " + hex_word(computed) +
           (stored == computed ? ", OK" : ", does not match");
}

// ---- JSON ----------------------------------------------------------------------------------

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is none (a file name
// may hold any bytes).
size_t utf8_length(std::string_view text) {
    // Past the end it yields 0, which lies below each continuation range, so a sequence cut short
    // by the end of the text fails the tests below without a check of its own.
    const auto byte = [&](size_t i) { return i < text.size() ? (unsigned char)text[i] : 0; };
    const unsigned char lead = byte(0);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0h and C1h could only start overlong forms and F5h and up would pass U+10FFFF, so neither
    // is a lead. The narrowed second byte shuts out overlong forms after E0h and F0h, surrogates
    // after EDh and values above U+10FFFF after F4h: ED A0 80, which would be U+D800, returns 0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += format("\\u%.4x", c);
        } else if (c < 0x80) {
            out += char(c);
        } else if (const size_t length = utf8_length(text.substr(i)); length > 0) {
            // The sequence is copied whole and the loop's own ++i counts for one of its bytes: for
            // C3 A9 the length is 2 and i moves on by 1 here.
            out += text.substr(i, length);
            i += length - 1;
        } else {
            // Just this byte is given up and the scan resumes at the next one: E2 82 followed by
            // "A" gives two replacements and then the A.
            out += "\\ufffd";  // JSON is UTF-8: a byte that is not stands as the replacement
        }
    }
    return out + "\"";
}

// Members of one object, written as they are added.
class JsonObject {
public:
    JsonObject& number(const char* key, long value) { return raw(key, std::to_string(value)); }
    JsonObject& boolean(const char* key, bool value) { return raw(key, value ? "true" : "false"); }
    JsonObject& text(const char* key, std::string_view value) { return raw(key, json_string(value)); }
    JsonObject& object(const char* key, const JsonObject& value) { return raw(key, value.str()); }
    JsonObject& null(const char* key) { return raw(key, "null"); }
    JsonObject& numbers(const char* key, const int* values, int count) {
        std::string list;
        for (int i = 0; i < count; ++i) list += (i == 0 ? "" : ", ") + std::to_string(values[i]);
        return raw(key, "[" + list + "]");
    }
    std::string str() const { return "{" + members_ + "}"; }

private:
    // The value must already be JSON, as it is inserted unchanged. Keys are not compared, so
    // adding one twice writes it twice. Returning *this is what lets the calls be chained.
    JsonObject& raw(const char* key, const std::string& value) {
        if (!members_.empty()) members_ += ", ";
        members_ += json_string(key) + ": " + value;
        return *this;
    }
    // The members without their braces; while it is empty, no comma is due.
    std::string members_;
};

// The array is taken by reference so that its length is deduced and each line is visited. "raw"
// keeps the whole byte, including bits that no line describes.
template <size_t N>
JsonObject flags_object(const FlagLine (&lines)[N], int value) {
    JsonObject flags;
    flags.number("raw", value);
    for (const FlagLine& line : lines)
        flags.object(
            line.name,
            JsonObject().boolean("set", (value & line.mask) != 0).text("text", flag_words(line, value)));
    return flags;
}

// decoded_text is shared by the describe operations, so copy it right after the one whose words
// are wanted, before the next call replaces them.
std::string value_words() {
    return std::string(decoded_text);
}

// Skips the label that the drive texts carry. The min keeps a text shorter than the label from
// being read past its terminator; it gives an empty string.
std::string drive_words() {
    size_t length = std::strlen(decoded_text);
    return std::string(decoded_text + std::min(length, DRIVE_LABEL_LENGTH));
}

// Low byte first: 80h at the address and 02h after it give 0280h, which is 640. The address must
// not be the image's last byte.
unsigned image_word(int address) {
    return cmos_image.bytes[address] | cmos_image.bytes[address + 1] << 8;
}

// The emulators' settings as show --json gives them, the raw values beside the words.
JsonObject emulator_object(const std::vector<uint8_t>& bytes) {
    const uint8_t* b = bytes.data();
    EmulatorMemory memory;
    read_emulator_memory(b, &memory);
    int devices[EMU_BOOT_DEVICES];
    const int count = read_boot_order(b, devices);
    return JsonObject()
        .object("memory", JsonObject()
                              .number("kilobytes", long(memory.total))
                              .number("base_kilobytes", long(memory.base))
                              .number("extended_kilobytes", long(memory.extended))
                              .number("above_16m_kilobytes", long(memory.above_16m))
                              .number("above_4g_kilobytes", long(memory.above_4g))
                              .number("above_16m_units", memory.above_16m_units)
                              .number("above_4g_units", long(memory.above_4g_units))
                              .text("text", emulator_memory_text(bytes)))
        .object("boot_order", JsonObject().numbers("codes", devices, count).text("text", boot_order_text(bytes)))
        .number("cpus", b[EMU_CPUS_LESS_ONE] + 1)
        .number("century", bcd_to_int(b[EMU_CENTURY]))
        .boolean("skip_floppy_check", (b[EMU_BOOT_THIRD] & EMU_SKIP_FLOPPY_CHECK) != 0)
        .number("translation", b[EMU_TRANSLATION])
        .number("translation_high", b[EMU_TRANSLATION_HIGH])
        .boolean("boot_a_first", (b[EMU_BOOT_FLAGS_BOCHS] & EMU_BOOT_A_FIRST) != 0)
        .boolean("fast_boot", (b[EMU_FAST_BOOT] & EMU_FAST_BOOT_BIT) != 0);
}

}  // namespace

std::string json_quoted(std::string_view text) {
    return json_string(text);
}

// checksum_differs is called for the sum it leaves in checksum_sum; its answer is not needed here.
// As a side effect cmos_image now holds these bytes, which matters to a caller that was working on
// another image.
uint16_t computed_checksum(const std::vector<uint8_t>& bytes) {
    load_image(bytes);
    checksum_differs();
    return checksum_sum;
}

// High byte first, unlike the memory sizes in image_word: 12h and 34h give 1234h. It reads the
// vector and leaves cmos_image alone.
uint16_t stored_checksum(const std::vector<uint8_t>& bytes) {
    return uint16_t(bytes[CMOS_CHECKSUM_HIGH] << 8 | bytes[CMOS_CHECKSUM_LOW]);
}

std::string describe_image(const std::vector<uint8_t>& bytes, store::UnknownBytes unknown) {
    load_image(bytes);
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\n"; };
    auto labelled = [&](const char* label) { line(label + value_words()); };

    describe_diskette_drive('A');
    line(value_words());
    describe_diskette_drive('B');
    line(value_words());
    describe_fixed_disk('C');
    line(value_words());
    describe_fixed_disk('D');
    line(value_words());
    describe_memory_size('B');
    labelled(BASE_MEMORY_LABEL);
    describe_memory_size('E');
    labelled(EXTENDED_MEMORY_LABEL);
    describe_memory_size('U');
    labelled(USABLE_EXTENDED_MEMORY_LABEL);
    describe_video_adapter();
    labelled(VIDEO_ADAPTER_LABEL);
    describe_coprocessor();
    labelled(COPROCESSOR_LABEL);
    // Where the view runs the PC's clock, the image's own clock bytes.
    line(std::string(TIME_LABEL) + " " + (clock_unknown(unknown) ? UNKNOWN_WORD : clock_time_text()));
    describe_cmos_date();
    if (date_unknown(unknown)) line(std::string(DATE_LABEL) + UNKNOWN_WORD);
    else labelled(DATE_LABEL);

    // The screen's headings stand one column in; a line of the shell starts at its text.
    line(DIAGNOSTICS_HEADING + std::strspn(DIAGNOSTICS_HEADING, " "));
    int diagnostics = cmos_image.bytes[CMOS_DIAGNOSTIC_STATUS];
    for (const FlagLine& flag : DIAGNOSTIC_LINES)
        line(std::string(flag.label) + flag_words(flag, diagnostics));
    line(ALARM_HEADING);
    line(alarm_unknown(unknown) ? "Alarm time is unknown" : alarm_line());
    int status_b = cmos_image.bytes[CMOS_STATUS_B];
    for (const FlagLine& flag : STATUS_B_LINES)
        line(std::string(flag.label) +
             (store::is_unknown(unknown, CMOS_STATUS_B) ? UNKNOWN_WORD : flag_words(flag, status_b)));

    if (holds_emulator_bytes(bytes)) out += describe_emulator_bytes(bytes);

    if (unknown != 0) line("Unknown bytes - " + store::unknown_ranges(unknown) + ", not in this image");
    line(checksum_line(bytes));
    return out;
}

std::string describe_image_json(const std::vector<uint8_t>& bytes, const std::string& file,
                                store::UnknownBytes unknown) {
    load_image(bytes);
    JsonObject image;
    image.text("file", file).number("size", long(bytes.size()));
    if (unknown != 0) image.text("unknown", store::unknown_ranges(unknown));

    int code = describe_diskette_drive('A');
    image.object("diskette_a", JsonObject().number("code", code).text("text", drive_words()));
    code = describe_diskette_drive('B');
    image.object("diskette_b", JsonObject().number("code", code).text("text", drive_words()));
    int type = describe_fixed_disk('C');
    image.object("disk_c", JsonObject().number("type", type).text("text", drive_words()));
    type = describe_fixed_disk('D');
    image.object("disk_d", JsonObject().number("type", type).text("text", drive_words()));

    describe_memory_size('B');
    image.object("base_memory",
                 JsonObject().number("kilobytes", image_word(CMOS_BASE_MEMORY)).text("text", value_words()));
    describe_memory_size('E');
    image.object(
        "extended_memory",
        JsonObject().number("kilobytes", image_word(CMOS_EXTENDED_MEMORY)).text("text", value_words()));
    describe_memory_size('U');
    image.object("usable_extended_memory", JsonObject()
                                               .number("kilobytes", image_word(CMOS_USABLE_EXTENDED_MEMORY))
                                               .text("text", value_words()));
    code = describe_video_adapter();
    image.object("video", JsonObject().number("code", code).text("text", value_words()));
    int installed = describe_coprocessor();
    image.object("coprocessor",
                 JsonObject().boolean("installed", installed != 0).text("text", value_words()));

    const uint8_t* b = cmos_image.bytes;
    if (clock_unknown(unknown)) image.null("time");
    else
        image.object("time", JsonObject()
                                 .number("hours", bcd_to_int(b[CMOS_HOURS]))
                                 .number("minutes", bcd_to_int(b[CMOS_MINUTES]))
                                 .number("seconds", bcd_to_int(b[CMOS_SECONDS]))
                                 .text("text", clock_time_text()));
    describe_cmos_date();
    if (date_unknown(unknown)) image.null("date");
    else
        image.object("date", JsonObject()
                                 .number("day", bcd_to_int(b[CMOS_DAY_OF_MONTH]))
                                 .number("month", bcd_to_int(b[CMOS_MONTH]))
                                 // The full year: the century byte's and the year byte's digits.
                                 .number("year", bcd_to_int(b[CMOS_CENTURY]) * 100 + bcd_to_int(b[CMOS_YEAR]))
                                 .text("text", value_words()));
    if (alarm_unknown(unknown)) image.null("alarm");
    else
        image.object("alarm", JsonObject()
                                  .number("hours", bcd_to_int(b[CMOS_ALARM_HOURS]))
                                  .number("minutes", bcd_to_int(b[CMOS_ALARM_MINUTES]))
                                  .number("seconds", bcd_to_int(b[CMOS_ALARM_SECONDS]))
                                  .text("text", format("%.2d:%.2d:%.2d", bcd_to_int(b[CMOS_ALARM_HOURS]),
                                                       bcd_to_int(b[CMOS_ALARM_MINUTES]),
                                                       bcd_to_int(b[CMOS_ALARM_SECONDS]))));
    image.object("diagnostics", flags_object(DIAGNOSTIC_LINES, b[CMOS_DIAGNOSTIC_STATUS]));
    if (store::is_unknown(unknown, CMOS_STATUS_B)) image.null("register_b");
    else image.object("register_b", flags_object(STATUS_B_LINES, b[CMOS_STATUS_B]));
    if (holds_emulator_bytes(bytes)) image.object("emulator", emulator_object(bytes));

    uint16_t stored = stored_checksum(bytes);
    uint16_t computed = computed_checksum(bytes);
    image.object(
        "checksum",
        JsonObject().number("stored", stored).number("computed", computed).boolean("ok", stored == computed));
    return image.str() + "\n";
}

std::string dump_image(const std::vector<uint8_t>& bytes, store::UnknownBytes unknown) {
    bool marked = stored_checksum(bytes) != computed_checksum(bytes);
    // The panel's labels have two digits; an image of more than 256 bytes needs three.
    int label_digits = bytes.size() > 256 ? 3 : 2;
    std::string out;
    for (size_t row = 0; row * DUMP_BYTES_PER_ROW < bytes.size(); ++row) {
        // The panel's interior, less the blank column before the label.
        std::string line(size_t(DUMP_FIRST_BYTE_COLUMN + DUMP_BYTE_STEP * DUMP_BYTES_PER_ROW), ' ');
        std::string label = format("%.*X:", label_digits, unsigned(row * DUMP_BYTES_PER_ROW));
        line.replace(0, label.size(), label);
        size_t first = size_t(DUMP_FIRST_BYTE_COLUMN - DUMP_LABEL_COLUMN) + label.size() - 3;
        for (int i = 0; i < DUMP_BYTES_PER_ROW; ++i) {
            size_t address = row * DUMP_BYTES_PER_ROW + size_t(i);
            char digits[3];
            size_t column = first + size_t(DUMP_BYTE_STEP * i);
            if (column + 3 > line.size()) line.resize(column + 3, ' ');
            line.replace(column, 2,
                         store::is_unknown(unknown, address) ? "??" : byte_to_hex2(bytes[address], digits));
            // The two checksum bytes stand between brackets in the blanks around them.
            if (marked && address == CMOS_CHECKSUM_HIGH) line[column - 1] = '[';
            if (marked && address == CMOS_CHECKSUM_LOW) line[column + 2] = ']';
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    if (holds_emulator_bytes(bytes)) out += emulator_legend(bytes);
    if (unknown != 0) out += "?? " + store::unknown_ranges(unknown) + " unknown, not in this image\n";
    if (marked)
        out += "[2Eh-2Fh] checksum " + hex_word(stored_checksum(bytes)) + " does not match the sum " +
               hex_word(computed_checksum(bytes)) + "\n";
    return out;
}

std::string diff_images(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                        store::UnknownBytes unknown_a, store::UnknownBytes unknown_b) {
    std::string out;
    const store::UnknownBytes unknown = unknown_a | unknown_b;
    size_t common = std::min(a.size(), b.size());
    int digits = std::max(a.size(), b.size()) > 256 ? 3 : 2;
    for (size_t address = 0; address < common; ++address) {
        if (a[address] == b[address] || store::is_unknown(unknown, address)) continue;
        const char* description =
            address < size_t(CMOS_IMAGE_SIZE) ? CMOS_BYTE_DESCRIPTIONS[address] : "Beyond the AT's 64 bytes";
        out += format("%.*Xh  %.2X  %.2X  %s", digits, unsigned(address), a[address], b[address], description) +
               emulator_description(address) + "\n";
    }
    if (unknown != 0) {
        const char* where = unknown_a == 0 ? "B" : unknown_b == 0 ? "A" : "A or B";
        out += store::unknown_ranges(unknown) + "  unknown in " + where + ", not compared\n";
    }
    // The longer image's tail has no counterpart to compare with.
    if (a.size() != b.size())
        out += format("%.*Xh-%.*Xh  only in %s (%zu bytes)\n", digits, unsigned(common), digits,
                      unsigned(std::max(a.size(), b.size()) - 1), a.size() > b.size() ? "A" : "B",
                      std::max(a.size(), b.size()) - common);
    return out;
}

}  // namespace cmos_tool
