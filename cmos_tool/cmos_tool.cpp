#include "cmos_tool/cmos_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/cmos_bytes.h"
#include "build_version.h"
#include "cmos_tool/cmos_layout.h"
#include "cmos_tool/cmos_tool_emulator.h"
#include "store/battery_file.h"
#include "store/calendar.h"
#include "store/nvram_device.h"
#include "store/nvram_layout.h"
#include "store/nvram_nvmem.h"
#include "store/printable_name.h"

namespace cmos_tool {

namespace fs = std::filesystem;

namespace {

struct Command {
    std::string name;
    bool json = false;
    bool fix = false;
    bool xxd = false;
    bool quiet = false;
    size_t size = 64;
    bool size_given = false;
    // new --for and the options that only it takes.
    EmulatorImageOptions emulator;
    bool for_emulator = false;
    std::vector<std::string> emulator_only;  // those options as given, for the refusal without --for
    std::string layout;  // --layout FILE of show, dump and diff
    std::vector<std::string> operands;
};

// new's options that take a value and shape the image of an emulator.
constexpr std::string_view EMULATOR_OPTIONS[] = {"--for", "--memory", "--disk-c", "--disk-d", "--boot"};

struct Refusal {
    std::string message;
};

Refusal unknown_command(const std::string& name) {
    return Refusal{"unknown command " + store::quoted_name(name) +
                   "; the commands are show, dump, checksum, set, diff, new and help"};
}

// Opens an image through the battery file's rules. Reading takes no lock, so a file that a
// running ZELTIR holds can be looked into; writing takes the lock, which refuses such a file. A
// missing file is refused either way (only `new` makes files): the battery file would create one.
std::unique_ptr<store::BatteryFile> open_image(const std::string& file, bool writing = false) {
    if (file.empty()) throw Refusal{"a file name is empty"};
    try {
        std::error_code ec;
        if (!writing || !fs::exists(fs::symlink_status(file, ec)))
            return std::make_unique<store::BatteryFile>(file, 0, true, store::BatteryLocks{}, 64,
                                                        store::FileRole::image);
        return std::make_unique<store::BatteryFile>(file, 0, false, store::BatteryLocks{}, 64,
                                                    store::FileRole::image);
    } catch (const store::OpenError& e) {
        // The launcher's way round a lock file that cannot be made is no way for a write here.
        std::string message = e.what();
        if (message.ends_with(store::LOCK_REFUSAL_HINT)) {
            message.resize(message.size() - store::LOCK_REFUSAL_HINT.size());
            message += message.ends_with(std::strerror(ENOLCK))
                           ? " (writing needs a file system that gives locks; reading does not)"
                           : " (writing needs the lock file beside the image: its folder must be writable)";
        }
        throw Refusal{message};
    }
}

// Standard input ("-") and pipes (a FIFO, a process substitution's /dev/fd/N) come as streams:
// read once, to their end, and never written.
bool is_stream(const std::string& file) {
    struct stat st {};
    return file == "-" || (::stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// One byte more than the largest image tells a longer stream from an image without reading all
// of it.
constexpr size_t LARGEST_IMAGE = 512;

std::vector<uint8_t> read_stream(const std::string& file) {
    const bool standard_input = file == "-";
    const std::string name = standard_input ? "standard input" : store::quoted_name(file);
    // An image is bytes, not something to type: waiting for them at a terminal helps no one.
    if (standard_input && ::isatty(STDIN_FILENO))
        throw Refusal{"standard input is a terminal; pipe an image into it or name a FILE"};
    int fd = standard_input ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Refusal{"cannot read " + name + ": " + std::strerror(errno)};
    std::vector<uint8_t> bytes(LARGEST_IMAGE + 1);
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += size_t(n);
    }
    if (!standard_input) ::close(fd);
    if (error != 0) throw Refusal{"cannot read " + name + ": " + std::strerror(error)};
    if (done > LARGEST_IMAGE)
        throw Refusal{name + " has more than " + std::to_string(LARGEST_IMAGE) +
                      " bytes; a CMOS image has 64, 128, 256 or 512"};
    if (!store::BatteryFile::valid_size(done) && !store::BatteryFile::dump_size(done))
        throw Refusal{name + " has " + std::to_string(done) +
                      " bytes; a CMOS image has 64, 128, 256 or 512, a dump of /dev/nvram 114, one of the nvmem "
                      "file 242"};
    bytes.resize(done);
    return bytes;
}

// What the commands that only read take: a file by the battery file's rules, or a stream.
std::vector<uint8_t> read_image(const std::string& file) {
    return is_stream(file) ? read_stream(file) : open_image(file)->bytes();
}

// An image as the commands see it: the chip's bytes by address, and what it does not hold.
struct Loaded {
    std::vector<uint8_t> bytes;
    store::UnknownBytes unknown = 0;
    bool nvmem = false;  // the nvmem file or a dump of it: 0Eh-FFh
};

// The chip image of a dump: 114 bytes of /dev/nvram, 242 of the nvmem file.
std::vector<uint8_t> chip_from_dump(const std::vector<uint8_t>& bytes) {
    return bytes.size() == store::NVMEM_SIZE ? store::chip_from_nvmem(bytes) : store::chip_from_nvram(bytes);
}

// The machine's own CMOS, or a file: a dump of the device in its 114 bytes is read with its
// bytes at their addresses. A command that will write the file takes no stream.
Loaded load(const std::string& file, bool streams = true) {
    if (store::is_nvram_device(file)) {
        try {
            store::NvramDevice device(file, false);
            Loaded image;
            image.bytes = store::read_machine_cmos(device, image.unknown);
            return image;
        } catch (const store::NvramError& e) {
            throw Refusal{e.what()};
        }
    }
    if (store::is_nvmem_file(file)) {
        try {
            return Loaded{store::chip_from_nvmem(store::read_nvmem(file)), store::NVRAM_UNKNOWN, true};
        } catch (const store::NvramError& e) {
            throw Refusal{e.what()};
        }
    }
    std::vector<uint8_t> bytes = streams ? read_image(file) : open_image(file)->bytes();
    if (store::BatteryFile::dump_size(bytes.size()))
        return Loaded{chip_from_dump(bytes), store::NVRAM_UNKNOWN, bytes.size() == store::NVMEM_SIZE};
    return Loaded{bytes, 0};
}

// A file keeps its own layout: a dump of the device gets its 114 bytes back.
void write_image(store::BatteryFile& image, std::vector<uint8_t> bytes) {
    if (image.bytes().size() == store::NVRAM_SIZE && bytes.size() == store::NVRAM_CHIP_SIZE)
        bytes = store::nvram_from_chip(bytes);
    if (image.bytes().size() == store::NVMEM_SIZE && bytes.size() == store::NVMEM_CHIP_SIZE)
        bytes = store::nvmem_from_chip(bytes);
    if (bytes == image.bytes()) return;
    try {
        image.write(bytes);
    } catch (const store::BatteryError& e) {
        throw Refusal{e.what()};
    }
}

void repair_checksum(std::vector<uint8_t>& bytes) {
    uint16_t sum = computed_checksum(bytes);
    bytes[CMOS_CHECKSUM_HIGH] = uint8_t(sum >> 8);
    bytes[CMOS_CHECKSUM_LOW] = uint8_t(sum);
}

std::string hex_word(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%.4Xh", value);
    return text;
}

// byte:HH=VV for an address below 0Eh, which the device and its dumps do not hold.
bool names_clock_byte(std::string_view assignment) {
    if (assignment.size() < 5) return false;
    for (size_t i = 0; i < 5; ++i)
        if (std::tolower(uint8_t(assignment[i])) != "byte:"[i]) return false;
    unsigned address = 0;
    const char* first = assignment.data() + 5;
    const char* last = assignment.data() + assignment.size();
    auto [end, error] = std::from_chars(first, last, address, 16);
    return error == std::errc() && end != first && end != last && *end == '=' &&
           address < store::NVRAM_FIRST_ADDRESS;
}

// checksum on the device: its driver reads nothing while the checksum is wrong, and sets it
// itself. Returns whether it matched.
bool device_checksum(const std::string& file, bool fix, ToolOutput& out) {
    try {
        store::NvramDevice device(file, fix);
        try {
            std::vector<uint8_t> chip = store::chip_from_nvram(device.read());
            if (stored_checksum(chip) == computed_checksum(chip)) return true;
            // A driver that reads a wrong checksum (not the x86 one) is told as a file's.
            out << store::printable_name(file) << ": stored " << hex_word(stored_checksum(chip))
                << ", computed " << hex_word(computed_checksum(chip)) << ", does not match\n";
            if (!fix) return false;
        } catch (const store::NvramError& e) {
            if (e.error != EIO) throw;
            if (!fix) {
                out << store::printable_name(file)
                    << ": the CMOS checksum is wrong (the nvram driver reads nothing until it is set)\n";
                return false;
            }
        }
        device.set_checksum();
        std::vector<uint8_t> chip = store::chip_from_nvram(device.read());
        out << store::printable_name(file) << ": the CMOS checksum was wrong, fixed: the nvram driver stored "
            << hex_word(stored_checksum(chip)) << "\n";
        return true;
    } catch (const store::NvramError& e) {
        throw Refusal{e.what()};
    }
}

// set on the device: only the bytes that change are written, each by itself (the driver sets
// the checksum after each), then read back: the driver's checksum must be ours.
void device_set(const std::string& file, const std::vector<std::string>& assignments) {
    try {
        store::NvramDevice device(file, true);
        const std::vector<uint8_t> held = device.read();
        std::vector<uint8_t> chip = store::chip_from_nvram(held);
        bool named_checksum = false;
        for (const std::string& assignment : assignments)
            if (std::string why = apply_setting(chip, assignment, named_checksum); !why.empty())
                throw Refusal{why + "; nothing written"};
        if (named_checksum)
            throw Refusal{store::quoted_name(file) +
                          ": the nvram driver sets the checksum bytes 2Eh-2Fh itself; nothing written"};
        for (const std::string& assignment : assignments)
            if (names_clock_byte(assignment))
                throw Refusal{store::quoted_name(file) +
                              " holds the bytes of 0Eh-7Fh, not the clock's; nothing written"};
        const uint16_t ours = computed_checksum(chip);
        std::vector<uint8_t> wanted = store::nvram_from_chip(chip);
        // Left to the driver: a write of them would be overwritten at once.
        wanted[CMOS_CHECKSUM_HIGH - store::NVRAM_FIRST_ADDRESS] =
            held[CMOS_CHECKSUM_HIGH - store::NVRAM_FIRST_ADDRESS];
        wanted[CMOS_CHECKSUM_LOW - store::NVRAM_FIRST_ADDRESS] =
            held[CMOS_CHECKSUM_LOW - store::NVRAM_FIRST_ADDRESS];
        const std::vector<uint8_t> written = device.write_changes(held, wanted);
        std::vector<uint8_t> now;
        try {
            now = store::chip_from_nvram(device.read());
        } catch (const store::NvramError& e) {
            throw Refusal{std::string(e.what()) + " after writing " +
                          store::address_list({written.begin(), written.end()})};
        }
        if (stored_checksum(now) != ours)
            throw Refusal{store::quoted_name(file) + ": the nvram driver stored the checksum " +
                          hex_word(stored_checksum(now)) + " where ours is " + hex_word(ours)};
        for (size_t address = store::NVRAM_FIRST_ADDRESS; address < store::NVRAM_CHIP_SIZE; ++address) {
            if (address == CMOS_CHECKSUM_HIGH || address == CMOS_CHECKSUM_LOW ||
                now[address] == chip[address])
                continue;
            char line[96];
            std::snprintf(line, sizeof line, ": %.2Xh reads %.2X after %.2X was written", unsigned(address),
                          now[address], chip[address]);
            throw Refusal{store::quoted_name(file) + line};
        }
    } catch (const store::NvramError& e) {
        throw Refusal{std::string(e.what()) + "; nothing written"};
    }
}

// set and checksum --fix on the nvmem file: the changed bytes written in place, the AT's checksum
// computed here (the file keeps none), 00h-0Dh never reached; then read back.
void nvmem_write(const std::string& file, const std::vector<std::string>& assignments, bool fix_only,
                 ToolOutput& out) {
    try {
        const std::vector<uint8_t> held = store::read_nvmem(file);
        std::vector<uint8_t> chip = store::chip_from_nvmem(held);
        bool named_checksum = false;
        for (const std::string& assignment : assignments)
            if (std::string why = apply_setting(chip, assignment, named_checksum); !why.empty())
                throw Refusal{why + "; nothing written"};
        for (const std::string& assignment : assignments)
            if (names_clock_byte(assignment))
                throw Refusal{store::quoted_name(file) +
                              " holds the bytes of 0Eh-FFh, not the clock's; nothing written"};
        const uint16_t stored = stored_checksum(chip), sum = computed_checksum(chip);
        if (fix_only && stored == sum) return;
        if (!named_checksum) repair_checksum(chip);
        const std::vector<uint8_t> wanted = store::nvmem_from_chip(chip);
        const std::vector<uint8_t> written = store::write_nvmem_changes(file, held, wanted);
        const std::vector<uint8_t> now = store::read_nvmem(file);
        for (size_t offset = 0; offset < store::NVMEM_SIZE; ++offset) {
            if (now[offset] == wanted[offset]) continue;
            char line[96];
            std::snprintf(line, sizeof line, ": %.2Xh reads %.2X after %.2X was written",
                          unsigned(offset + store::NVRAM_FIRST_ADDRESS), now[offset], wanted[offset]);
            throw Refusal{store::quoted_name(file) + line};
        }
        if (fix_only)
            out << store::printable_name(file) << ": stored " << hex_word(stored) << ", computed "
                << hex_word(sum) << ", fixed\n";
        (void)written;
    } catch (const store::NvramError& e) {
        throw Refusal{std::string(e.what()) + "; nothing written"};
    }
}

std::optional<size_t> image_size(std::string_view text) {
    for (size_t size : NEW_IMAGE_SIZES)
        if (text == std::to_string(size)) return size;
    return std::nullopt;
}

// COMMAND [options] operands; options anywhere before "--".
Command parse(const std::vector<std::string>& args) {
    Command c;
    c.name = args[0];
    // Its options are the command's: an unknown command has none to tell.
    const std::span<const ToolCommand> commands = cmos_tool_commands();
    if (std::none_of(commands.begin(), commands.end(),
                     [&](const ToolCommand& k) { return c.name == k.name; }))
        throw unknown_command(c.name);
    bool options_end = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            c.operands.push_back(arg);
            continue;
        }
        std::string option = arg;
        std::optional<std::string> value;
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            option = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (option == "--") {
            options_end = true;
        } else if (option == "--json" && c.name == "show" && !value) {
            c.json = true;
        } else if (option == "--fix" && c.name == "checksum" && !value) {
            c.fix = true;
        } else if (option == "--xxd" && c.name == "dump" && !value) {
            c.xxd = true;
        } else if ((option == "-q" || option == "--quiet") && !value) {
            c.quiet = true;
        } else if (c.name == "new" &&
                   std::find(std::begin(EMULATOR_OPTIONS), std::end(EMULATOR_OPTIONS), option) !=
                       std::end(EMULATOR_OPTIONS)) {
            if (!value) {
                if (i + 1 == args.size()) throw Refusal{option + " needs a value (see zeltir-cmos help new)"};
                value = args[++i];
            }
            if (option == "--for") {
                c.emulator.machine = *value;
                c.for_emulator = true;
            } else {
                c.emulator_only.push_back(option);
                (option == "--memory"   ? c.emulator.memory
                 : option == "--disk-c" ? c.emulator.disk_c
                 : option == "--disk-d" ? c.emulator.disk_d
                                        : c.emulator.boot) = *value;
            }
        } else if (option == "--layout" && (c.name == "show" || c.name == "dump" || c.name == "diff")) {
            if (!value) {
                if (i + 1 == args.size()) throw Refusal{"--layout needs a FILE: a layout file in nvramtool's format"};
                value = args[++i];
            }
            c.layout = *value;
        } else if (option == "--size" && c.name == "new") {
            if (!value) {
                if (i + 1 == args.size()) throw Refusal{"--size needs a value: 64, 128, 256 or 512"};
                value = args[++i];
            }
            std::optional<size_t> size = image_size(*value);
            if (!size)
                throw Refusal{"--size " + store::printable_name(*value) +
                              " is refused; an image has 64, 128, 256 or 512 bytes"};
            c.size = *size;
            c.size_given = true;
        } else {
            throw Refusal{"unknown option " + store::printable_name(option) + " for " +
                          store::printable_name(c.name) + " (see zeltir-cmos --help)"};
        }
    }
    if (!c.emulator_only.empty() && !c.for_emulator)
        throw Refusal{c.emulator_only[0] + " shapes the image of an emulator: it needs --for bochs or --for qemu"};
    // An emulator's image has room for its bytes past the AT's unless asked otherwise.
    c.emulator.size = c.size_given || !c.for_emulator ? c.size : 128;
    return c;
}

// new --for: the image, or the refusal.
std::vector<uint8_t> new_emulator_image(const Command& c) {
    std::string why;
    std::vector<uint8_t> bytes = emulator_image(c.emulator, store::host_local_now_ns(), why);
    if (!why.empty()) throw Refusal{why};
    return bytes;
}

void need_files(const Command& c, size_t least, size_t most, const char* what) {
    if (c.operands.size() < least || c.operands.size() > most)
        throw Refusal{c.name + " takes " + what + " (see zeltir-cmos help " + c.name + ")"};
    // Standard input is read once: a second "-" would find it at its end.
    if (std::count(c.operands.begin(), c.operands.end(), "-") > 1)
        throw Refusal{"standard input (-) can be read once; " + c.name + " takes it as one FILE only"};
}

// A command that writes its FILE cannot write standard input back.
void need_writable(const std::string& file, const std::string& command) {
    if (file == "-") throw Refusal{command + " writes its FILE, and standard input (-) cannot be written"};
}

// Several files: each one's block starts with its name.
void each_file(const Command& c, ToolOutput& out, ToolOutput& err, int& result,
               const std::function<std::string(const std::string&, const Loaded&)>& show) {
    bool headed = c.operands.size() > 1 && !c.json;
    bool shown = false;
    for (const std::string& file : c.operands) {
        try {
            const Loaded image = load(file);
            if (headed) out << (shown ? "\n" : "") << store::printable_name(file) << ":\n";
            out << show(file, image);
            shown = true;
        } catch (const Refusal& r) {
            out.flush();
            err << "zeltir-cmos: " << r.message << "\n";
            result = TOOL_REFUSED;
        }
    }
}

// new -: the fresh image on standard output, for a pipe or a redirection.
int write_new_image(const Command& c, ToolOutput& out) {
    if (c.quiet) throw Refusal{"new - writes the image to standard output, which -q leaves empty"};
    if (out.terminal())
        throw Refusal{
            "new - writes the image's bytes, and standard output is a terminal; "
            "redirect it to a file or a pipe"};
    std::vector<uint8_t> bytes;
    if (c.for_emulator) {
        bytes = new_emulator_image(c);
    } else {
        bytes = store::BatteryFile::default_cmos(store::host_local_now_ns());
        bytes.resize(c.size, 0);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return TOOL_YES;
}

// The nvmem file of a chip of 128 bytes reads FFh above 7Fh: those bytes are none of the chip's.
std::string unbacked_note(const Loaded& image) {
    return image.nvmem && store::upper_half_unbacked(image.bytes)
               ? "Not backed - 80h-FFh read FFh: the chip has 128 bytes\n"
               : "";
}

// --layout FILE, read before any image.
std::optional<Layout> layout_of(const Command& c) {
    if (c.layout.empty()) return std::nullopt;
    try {
        return read_layout(c.layout);
    } catch (const LayoutError& e) {
        throw Refusal{e.what()};
    }
}

// show FILE...: each image decoded, as text or JSON, by the layout where one is given.
int run_show(const Command& c, const std::optional<Layout>& layout, ToolOutput& out, ToolOutput& err) {
    int result = TOOL_YES;
    need_files(c, 1, SIZE_MAX, "one or more FILEs");
    each_file(c, out, err, result, [&](const std::string& file, const Loaded& image) {
        if (layout)
            return c.json ? describe_with_layout_json(*layout, image.bytes, file)
                          : describe_with_layout(*layout, image.bytes);
        return c.json ? describe_image_json(image.bytes, file, image.unknown)
                      : describe_image(image.bytes, image.unknown) + unbacked_note(image);
    });
    return result;
}

// dump FILE...: each image in hexadecimal, or as xxd shows the file.
int run_dump(const Command& c, const std::optional<Layout>& layout, ToolOutput& out, ToolOutput& err) {
    int result = TOOL_YES;
    need_files(c, 1, SIZE_MAX, "one or more FILEs");
    each_file(c, out, err, result, [&](const std::string&, const Loaded& image) {
        // xxd's layout is of the file's own bytes, so that xxd -r gives the file back: a dump
        // of /dev/nvram (or the device) in its 114 bytes.
        if (c.xxd)
            return dump_image_xxd(image.nvmem     ? store::nvmem_from_chip(image.bytes)
                                  : image.unknown ? store::nvram_from_chip(image.bytes)
                                                  : image.bytes);
        return dump_image(image.bytes, image.unknown) + unbacked_note(image) +
               (layout ? layout_legend(*layout, image.bytes) : "");
    });
    return result;
}

// checksum [--fix] FILE...: each image's stored checksum against the computed one.
int run_checksum(const Command& c, ToolOutput& out, ToolOutput& err) {
    int result = TOOL_YES;
    need_files(c, 1, SIZE_MAX, "one or more FILEs");
    bool mismatch = false;
    for (const std::string& file : c.operands) {
        try {
            if (store::is_nvram_device(file)) {
                if (!device_checksum(file, c.fix, out)) mismatch = true;
                continue;
            }
            if (c.fix && store::is_nvmem_file(file)) {
                nvmem_write(file, {}, true, out);
                continue;
            }
            if (c.fix) need_writable(file, "checksum --fix");
            // Read first: only a file whose checksum needs writing takes the lock.
            std::vector<uint8_t> bytes = load(file, !c.fix).bytes;
            if (stored_checksum(bytes) == computed_checksum(bytes)) continue;
            std::unique_ptr<store::BatteryFile> image;
            if (c.fix) {
                image = open_image(file, true);
                bytes = image->bytes();
                if (store::BatteryFile::dump_size(bytes.size())) bytes = chip_from_dump(bytes);
                if (stored_checksum(bytes) == computed_checksum(bytes)) continue;
            }
            char line[80];
            std::snprintf(line, sizeof line, ": stored %.4Xh, computed %.4Xh, %s\n",
                          stored_checksum(bytes), computed_checksum(bytes),
                          c.fix ? "fixed" : "does not match");
            if (c.fix) {
                repair_checksum(bytes);
                write_image(*image, bytes);
            } else {
                mismatch = true;
            }
            out << store::printable_name(file) << line;
        } catch (const Refusal& r) {
            err << "zeltir-cmos: " << r.message << "\n";
            result = TOOL_REFUSED;
        }
    }
    return result != TOOL_YES ? result : mismatch ? TOOL_NO : TOOL_YES;
}

// set FILE NAME=VALUE...: the settings into one image, all of them or none.
int run_set(const Command& c, ToolOutput& out) {
    need_files(c, 2, SIZE_MAX, "a FILE and one or more NAME=VALUE");
    const std::vector<std::string> assignments(c.operands.begin() + 1, c.operands.end());
    if (store::is_nvram_device(c.operands[0])) {
        device_set(c.operands[0], assignments);
        return TOOL_YES;
    }
    if (store::is_nvmem_file(c.operands[0])) {
        nvmem_write(c.operands[0], assignments, false, out);
        return TOOL_YES;
    }
    need_writable(c.operands[0], "set");
    std::unique_ptr<store::BatteryFile> image = open_image(c.operands[0], true);
    std::vector<uint8_t> bytes = image->bytes();
    const bool dump = store::BatteryFile::dump_size(bytes.size());
    if (dump) bytes = chip_from_dump(bytes);
    bool named_checksum = false;
    // Every assignment is checked before anything is written.
    for (const std::string& assignment : assignments)
        if (std::string why = apply_setting(bytes, assignment, named_checksum); !why.empty())
            throw Refusal{why + "; nothing written"};
    for (const std::string& assignment : assignments)
        if (dump && names_clock_byte(assignment))
            throw Refusal{
                store::quoted_name(c.operands[0]) +
                (image->bytes().size() == store::NVMEM_SIZE
                     ? " is a dump of the nvmem file, which holds 0Eh-FFh: the clock's bytes are not in it; "
                     : " is a dump of /dev/nvram, which holds 0Eh-7Fh: the clock's bytes are not in it; ") +
                "nothing written"};
    // A checksum byte set by hand is what the user wants in the file.
    if (!named_checksum) repair_checksum(bytes);
    write_image(*image, bytes);
    return TOOL_YES;
}

// diff FILE FILE: the bytes and settings in which two images differ.
int run_diff(const Command& c, const std::optional<Layout>& layout, ToolOutput& out) {
    need_files(c, 2, 2, "two FILEs");
    const Loaded a = load(c.operands[0]);
    const Loaded b = load(c.operands[1]);
    std::string lines = diff_images(a.bytes, b.bytes, a.unknown, b.unknown);
    if (layout) lines += diff_with_layout(*layout, a.bytes, b.bytes);
    out << lines;
    // The bytes one image does not hold are told, but make no difference.
    bool differ = false;
    for (size_t address = 0; address < std::max(a.bytes.size(), b.bytes.size()); ++address)
        if (!store::is_unknown(a.unknown | b.unknown, address) &&
            (address >= a.bytes.size() || address >= b.bytes.size() ||
             a.bytes[address] != b.bytes[address]))
            differ = true;
    return differ ? TOOL_NO : TOOL_YES;
}

// new FILE: a fresh image, never over a file that is there.
int run_new(const Command& c, ToolOutput& out) {
    need_files(c, 1, 1, "one FILE");
    const std::string& file = c.operands[0];
    if (file.empty()) throw Refusal{"a file name is empty"};
    if (c.for_emulator) new_emulator_image(c);  // refused before anything is made
    if (file == "-") return write_new_image(c, out);
    // A link to nothing is left to the battery file, which refuses it.
    std::error_code ec;
    if (fs::exists(file, ec))
        throw Refusal{store::quoted_name(file) + " exists already; new makes a file that is not there"};
    try {
        // The battery file creates itself with the launcher's 386 AT, locked, never over a
        // file that appeared meanwhile, and whole: a larger image has zero bytes after the
        // first 64 from the start.
        store::BatteryFile image(file, store::host_local_now_ns(), false, {}, c.emulator.size, store::FileRole::image);
        if (c.for_emulator) image.write(new_emulator_image(c));
    } catch (const store::OpenError& e) {
        throw Refusal{e.what()};
    } catch (const store::BatteryError& e) {
        throw Refusal{e.what()};
    }
    return TOOL_YES;
}

int run(const Command& c, ToolOutput& out, ToolOutput& err) {
    const std::optional<Layout> layout = layout_of(c);
    if (c.name == "show") return run_show(c, layout, out, err);
    if (c.name == "dump") return run_dump(c, layout, out, err);
    if (c.name == "checksum") return run_checksum(c, out, err);
    if (c.name == "set") return run_set(c, out);
    if (c.name == "diff") return run_diff(c, layout, out);
    if (c.name == "new") return run_new(c, out);
    throw unknown_command(c.name);
}

// help [COMMAND]: the usage, or the command's own help.
int help(const std::vector<std::string>& args, ToolOutput& out) {
    if (args.size() > 2) throw Refusal{"help takes one COMMAND (see zeltir-cmos help)"};
    std::string text = args.size() == 1 ? cmos_tool_usage() : cmos_tool_command_help(args[1]);
    if (text.empty()) throw unknown_command(args[1]);
    out << text;
    return TOOL_YES;
}

}  // namespace

std::string cmos_tool_usage() {
    return "Usage: zeltir-cmos COMMAND [options] FILE...\n"
           "       zeltir-cmos help [COMMAND] | COMMAND --help\n"
           "       zeltir-cmos --help | -h | --version\n"
           "\n"
           "The CMOS images that zeltir opens with --cmos (battery files and emulators' images of\n"
           "64, 128, 256 or 512 bytes), in ZELTIR's own words. /dev/nvram is the machine's own\n"
           "CMOS (Linux's nvram driver, 0Eh-7Fh; the clock from /dev/rtc0), and a file of 114\n"
           "bytes a dump of it; so is the RTC's nvmem file in /sys (0Eh-FFh), and a file of 242\n"
           "bytes a dump of that. The bytes none holds are said to be unknown.\n"
           "\n"
           "  show [--json] [--layout L] FILE...\n"
           "                              the decoded settings, then the checksum state;\n"
           "                              --layout: by a layout file in nvramtool's format\n"
           "  dump [--xxd] [--layout L] FILE...\n"
           "                              every byte in hex; a checksum that does not match in [ ];\n"
           "                              --xxd: xxd's layout, which xxd -r turns back\n"
           "  checksum [--fix] FILE...    exit 0 when the stored checksum matches, 1 when not;\n"
           "                              a line for each file that does not match; --fix\n"
           "                              writes the computed one\n"
           "  set FILE NAME=VALUE...      change settings, then repair the checksum:\n"
           "      diskette-a, diskette-b  none, 360K, 1.2M, 720K, 1.44M\n"
           "      disk-c, disk-d          a fixed disk type, 0 (none) to 255\n"
           "      base-memory             256K, 512K, 640K\n"
           "      extended-memory         a size in K, 0 to 65535\n"
           "      video                   ega-vga, cga40, cga80, mda\n"
           "      fpu                     yes, no\n"
           "      boot                    up to three of floppy, disk, cdrom, network: disk,cdrom\n"
           "      cpus                    1 to 256, in an image of 128 bytes or more\n"
           "      memory                  the machine's memory as Bochs writes it: 64M, 4G\n"
           "      skip-floppy-check       yes, no\n"
           "      byte:HH=VV              any byte by its address HH, a value VV 00 to FF (hex)\n"
           "  diff [--layout L] A B       the bytes that differ (and the layout's entries);\n"
           "                              exit 0 when equal, 1 when not\n"
           "  new [--size 64|128|256|512] FILE\n"
           "                              a fresh image of a typical 386 AT; FILE - writes it\n"
           "                              to standard output\n"
           "  new --for bochs|qemu [--memory SIZE] [--disk-c C/H/S] [--disk-d C/H/S]\n"
           "      [--boot LIST] [--size N] FILE\n"
           "                              the image that emulator's BIOS leaves, which boots\n"
           "                              there the first time (128 bytes unless --size)\n"
           "  help [COMMAND]              this text, or the command's own\n"
           "\n"
           "show, dump, checksum (without --fix) and diff read a FILE of - from standard input,\n"
           "and a pipe like it: zeltir-cmos show <(ssh host cat cmos.bin).\n"
           "\n"
           "  -q, --quiet                 with any command: nothing on standard output, the exit\n"
           "                              status alone answers\n"
           "  -h, --help                  this text (after a COMMAND: the command's own)\n"
           "  --version                   the version\n"
           "\n"
           "Exit status: 0 yes or done, 1 no, 2 refused (one line on standard error for each\n"
           "refusal, and nothing written to that file; further files are still handled). A\n"
           "running zeltir's file can be read but is refused for writing.\n";
}

std::string cmos_tool_version() {
    const std::string date = ZELTIR_BUILD_DATE;
    return std::string("ZELTIR 1.1\n") + "zeltir-cmos " ZELTIR_BUILD_VERSION +
           (date.empty() ? "" : ", built " + date) + "\n";
}

int run_cmos_tool(const std::vector<std::string>& args, ToolOutput& out, ToolOutput& err) {
    // The shell's completion asks what may stand at the last word.
    if (!args.empty() && args[0] == "--complete") {
        for (const std::string& word : complete_words({args.begin() + 1, args.end()})) out << word << "\n";
        return TOOL_YES;
    }
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::string text = cmos_tool_command_help(args[0]);
            out << (text.empty() ? cmos_tool_usage() : text);
            return TOOL_YES;
        }
        if (arg == "--version") {
            out << cmos_tool_version();
            return TOOL_YES;
        }
    }
    if (args.empty()) {
        err << "zeltir-cmos: a command is missing (see zeltir-cmos --help)\n";
        return TOOL_REFUSED;
    }
    try {
        if (args[0] == "help") return help(args, out);
        Command c = parse(args);
        // -q: the exit status alone answers; refusals still go to standard error.
        ToolOutput discard = ToolOutput::discard();
        return run(c, c.quiet ? discard : out, err);
    } catch (const Refusal& r) {
        err << "zeltir-cmos: " << r.message << "\n";
        return TOOL_REFUSED;
    }
}

}  // namespace cmos_tool
