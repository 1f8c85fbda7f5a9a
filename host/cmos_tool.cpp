/*
 * Runs the zeltir-cmos commands on CMOS images. run_cmos_tool answers completion, help and version
 * requests first; otherwise parse turns the words into a Command, and run carries it out and
 * returns the exit status. Commands work on a copy of an image's bytes, and a changed copy goes
 * back through write_image while the battery file object that was opened for writing is still
 * alive. Whatever cannot be done is thrown as a Refusal, caught for each file where a command
 * takes several and otherwise in run_cmos_tool. The checksum and describe functions share one
 * global image, so commands must not run at the same time in one process.
 */
#include "host/cmos_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>

#include "app/cmos_image.h"
#include "pc/battery_file.h"
#include "pc/machine.h"
#include "pc/time_source.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The command line after parse, which sets a flag only for a command that has it, so run need not
// check for misplaced options. The name itself is not checked until run.
struct Command {
    std::string name;
    bool json = false;
    bool fix = false;
    bool xxd = false;
    bool quiet = false;
    size_t size = 64;
    // In the order given; for `set` the first is the FILE and the rest are assignments.
    std::vector<std::string> operands;
};

// Thrown to give up on a file or on the whole command. The message has no program name and no
// newline, as the place that catches it adds both.
struct Refusal {
    std::string message;
};

// Opens an image through the battery file's rules. Reading takes no lock, so a file that a
// running ZELTIR holds can be looked into; writing takes the lock, which refuses such a file. A
// missing file is refused either way (only `new` makes files): the battery file would create one.
std::unique_ptr<pc::BatteryFile> open_image(const std::string& file, bool writing = false) {
    if (file.empty()) throw Refusal{"a file name is empty"};
    try {
        std::error_code ec;
        // symlink_status does not follow a link, so a link to nothing counts as there and goes on
        // to the writing open. A path with nothing at it goes to the reading open, which refuses
        // it instead of creating a file.
        if (!writing || !fs::exists(fs::symlink_status(file, ec)))
            return std::make_unique<pc::BatteryFile>(file, 0, true);
        return std::make_unique<pc::BatteryFile>(file, 0);
    } catch (const pc::StartupError& e) {
        // The launcher's way round a lock file that cannot be made is no way for a write here.
        std::string message = e.what();
        // Cuts the hint off the end of the message and puts one that fits this tool in its place;
        // other messages pass unchanged.
        if (message.ends_with(pc::LOCK_REFUSAL_HINT)) {
            message.resize(message.size() - pc::LOCK_REFUSAL_HINT.size());
            message += " (writing needs the lock file beside the image: its folder must be writable)";
        }
        throw Refusal{message};
    }
}

// Standard input ("-") and pipes (a FIFO, a process substitution's /dev/fd/N) come as streams:
// read once, to their end, and never written.
bool is_stream(const std::string& file) {
    // stat follows links, so a /dev/fd/N that leads to a pipe is recognised. When it fails the
    // answer is no, and the battery file then reports what is wrong with the path.
    struct stat st {};
    return file == "-" || (::stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// One byte more than the largest image tells a longer stream from an image without reading all
// of it.
constexpr size_t LARGEST_IMAGE = 512;

// Returns exactly the bytes of one image, or throws a Refusal for a terminal, a read error or a
// length that no image has.
std::vector<uint8_t> read_stream(const std::string& file) {
    const bool standard_input = file == "-";
    const std::string name = standard_input ? "standard input" : "\"" + file + "\"";
    // An image is bytes, not something to type: waiting for them at a terminal helps no one.
    if (standard_input && ::isatty(STDIN_FILENO))
        throw Refusal{"standard input is a terminal; pipe an image into it or name a FILE"};
    int fd = standard_input ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Refusal{"cannot read " + name + ": " + std::strerror(errno)};
    // 513 bytes of room: filling all of them proves the stream too long, while 512 can still be an
    // image.
    std::vector<uint8_t> bytes(LARGEST_IMAGE + 1);
    size_t done = 0;
    int error = 0;
    // A pipe may hand over its data in pieces, say 10 bytes and then 54, so reading goes on until
    // the end, an error or a full buffer.
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the read before any data came; it is no error and the read is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        // Kept aside because the close below may change errno before the message is made.
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += size_t(n);
    }
    // Standard input was not opened here and stays open.
    if (!standard_input) ::close(fd);
    if (error != 0) throw Refusal{"cannot read " + name + ": " + std::strerror(error)};
    // Tested before valid_size because the real length is not known here: reading stopped at 513,
    // so the message can say no more than "more than".
    if (done > LARGEST_IMAGE)
        throw Refusal{name + " has more than " + std::to_string(LARGEST_IMAGE) +
                      " bytes; a CMOS image has 64, 128, 256 or 512"};
    if (!pc::BatteryFile::valid_size(done))
        throw Refusal{name + " has " + std::to_string(done) + " bytes; a CMOS image has 64, 128, 256 or 512"};
    bytes.resize(done);
    return bytes;
}

// What the commands that only read take: a file by the battery file's rules, or a stream.
std::vector<uint8_t> read_image(const std::string& file) {
    // The result is a vector of its own, so it outlives the battery file object, which is gone
    // when this line ends.
    return is_stream(file) ? read_stream(file) : open_image(file)->bytes();
}

void write_image(pc::BatteryFile& image, const std::vector<uint8_t>& bytes) {
    // An image that did not change is not written, so setting a value that is already there leaves
    // the file alone.
    if (bytes == image.bytes()) return;
    try {
        image.write(bytes);
    } catch (const pc::BatteryError& e) {
        throw Refusal{e.what()};
    }
}

// Call it after the last change to the bytes, or the stored sum is out of date again. A sum of
// 1234h is stored as 12h in the high byte and 34h in the low one.
void repair_checksum(std::vector<uint8_t>& bytes) {
    uint16_t sum = computed_checksum(bytes);
    bytes[CMOS_CHECKSUM_HIGH] = uint8_t(sum >> 8);
    bytes[CMOS_CHECKSUM_LOW] = uint8_t(sum);
}

// Compared as text, so "064" or "64 " is refused although it reads as a number.
std::optional<size_t> image_size(std::string_view text) {
    for (size_t size : NEW_IMAGE_SIZES)
        if (text == std::to_string(size)) return size;
    return std::nullopt;
}

// COMMAND [options] operands; options anywhere before "--".
Command parse(const std::vector<std::string>& args) {
    // args must not be empty; run_cmos_tool checks that before the call.
    Command c;
    c.name = args[0];
    bool options_end = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than 2 characters and so counts as an operand, meaning standard
        // input. After "--" a file named "-x" can be given too.
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            c.operands.push_back(arg);
            continue;
        }
        std::string option = arg;
        std::optional<std::string> value;
        // Only long options are split: "--size=128" becomes "--size" and "128", while "-q=1" stays
        // whole and is refused as unknown. A flag given a value, such as "--json=1", matches no
        // branch below and is refused as well.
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
        } else if (option == "--size" && c.name == "new") {
            if (!value) {
                if (i + 1 == args.size()) throw Refusal{"--size needs a value: 64, 128, 256 or 512"};
                // Takes the next word whatever it looks like and steps over it, so that it does
                // not become an operand.
                value = args[++i];
            }
            std::optional<size_t> size = image_size(*value);
            if (!size)
                throw Refusal{"--size " + *value + " is refused; an image has 64, 128, 256 or 512 bytes"};
            c.size = *size;
        } else {
            throw Refusal{"unknown option " + option + " for " + c.name + " (see zeltir-cmos --help)"};
        }
    }
    return c;
}

// Both bounds are inclusive, and SIZE_MAX stands for no upper limit. `what` completes the sentence
// "NAME takes ...".
void need_files(const Command& c, size_t least, size_t most, const char* what) {
    if (c.operands.size() < least || c.operands.size() > most)
        throw Refusal{c.name + " takes " + what + " (see zeltir-cmos help " + c.name + ")"};
    // Standard input is read once: a second "-" would find it at its end.
    if (std::count(c.operands.begin(), c.operands.end(), "-") > 1)
        throw Refusal{"standard input (-) can be read once; " + c.name + " takes it as one FILE only"};
}

// A command that writes its FILE cannot write standard input back.
void need_writable(const std::string& file, const std::string& command) {
    // Looks for "-" alone; any other path is left for open_image to judge.
    if (file == "-") throw Refusal{command + " writes its FILE, and standard input (-) cannot be written"};
}

// Several files: each one's block starts with its name.
void each_file(const Command& c, std::ostream& out, std::ostream& err, int& result,
               const std::function<std::string(const std::string&, const std::vector<uint8_t>&)>& show) {
    // JSON output gets no headings, which would break it; each object names its file itself.
    bool headed = c.operands.size() > 1 && !c.json;
    // Puts the blank line between blocks: it stays false until a file was shown, so a refused
    // first file leaves no empty line at the top.
    bool shown = false;
    for (const std::string& file : c.operands) {
        try {
            // Read before the heading is printed, so a refused file leaves no heading without a
            // block.
            std::vector<uint8_t> bytes = read_image(file);
            if (headed) out << (shown ? "\n" : "") << file << ":\n";
            out << show(file, bytes);
            shown = true;
        } catch (const Refusal& r) {
            // Where both streams end in the same place, this puts the refusal after the blocks
            // that came before it.
            out.flush();
            err << "zeltir-cmos: " << r.message << "\n";
            // Later files are still shown, and their success does not take the refusal back.
            result = TOOL_REFUSED;
        }
    }
}

Refusal unknown_command(const std::string& name) {
    return Refusal{"unknown command \"" + name +
                   "\"; the commands are show, dump, checksum, set, diff and new"};
}

// new -: the fresh image on standard output, for a pipe or a redirection.
int write_new_image(const Command& c, std::ostream& out) {
    if (c.quiet) throw Refusal{"new - writes the image to standard output, which -q leaves empty"};
    // The descriptor says something about std::cout alone; for another stream from the caller the
    // terminal does not matter.
    if (&out == &std::cout && ::isatty(STDOUT_FILENO))
        throw Refusal{
            "new - writes the image's bytes, and standard output is a terminal; "
            "redirect it to a file or a pipe"};
    std::vector<uint8_t> bytes = pc::BatteryFile::default_cmos(pc::host_local_now_ns());
    // The bytes beyond the default image are zero, as in a file that `new` creates.
    bytes.resize(c.size, 0);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return TOOL_YES;
}

// Each branch checks its operands, does the work and returns the exit status. Refusals pass
// through to run_cmos_tool, except those that show, dump and checksum report file by file.
int run(const Command& c, std::ostream& out, std::ostream& err) {
    int result = TOOL_YES;
    if (c.name == "show") {
        need_files(c, 1, SIZE_MAX, "one or more FILEs");
        each_file(c, out, err, result, [&](const std::string& file, const std::vector<uint8_t>& bytes) {
            return c.json ? describe_image_json(bytes, file) : describe_image(bytes);
        });
        return result;
    }
    if (c.name == "dump") {
        need_files(c, 1, SIZE_MAX, "one or more FILEs");
        each_file(c, out, err, result, [&](const std::string&, const std::vector<uint8_t>& bytes) {
            return c.xxd ? dump_image_xxd(bytes) : dump_image(bytes);
        });
        return result;
    }
    if (c.name == "checksum") {
        need_files(c, 1, SIZE_MAX, "one or more FILEs");
        // Kept apart from result, so that a mismatch in one file and a refusal in another can both
        // be remembered and ranked at the end.
        bool mismatch = false;
        for (const std::string& file : c.operands) {
            try {
                // Inside the try, so a "-" among several files is refused alone and the others are
                // still handled.
                if (c.fix) need_writable(file, "checksum --fix");
                // Read first: only a file whose checksum needs writing takes the lock.
                std::vector<uint8_t> bytes = c.fix ? open_image(file)->bytes() : read_image(file);
                // A file that matches prints nothing.
                if (stored_checksum(bytes) == computed_checksum(bytes)) continue;
                // Declared outside the `if` below so that the file stays locked until the repaired
                // bytes are written.
                std::unique_ptr<pc::BatteryFile> image;
                if (c.fix) {
                    image = open_image(file, true);
                    // Read again under the lock: the file may have changed since the first
                    // reading, and writing the older bytes would undo that. It may even match by
                    // now, hence the second test.
                    bytes = image->bytes();
                    if (stored_checksum(bytes) == computed_checksum(bytes)) continue;
                }
                char line[80];
                // Made before the repair, after which stored and computed would print the same.
                std::snprintf(line, sizeof line, ": stored %.4Xh, computed %.4Xh, %s\n",
                              stored_checksum(bytes), computed_checksum(bytes),
                              c.fix ? "fixed" : "does not match");
                if (c.fix) {
                    repair_checksum(bytes);
                    // Comes before the output line, so a failed write throws and "fixed" is not
                    // printed for it.
                    write_image(*image, bytes);
                } else {
                    mismatch = true;
                }
                out << file << line;
            } catch (const Refusal& r) {
                err << "zeltir-cmos: " << r.message << "\n";
                result = TOOL_REFUSED;
            }
        }
        // A refusal outranks a mismatch: with one of each the status is TOOL_REFUSED, so TOOL_NO
        // tells that each file could be checked.
        return result != TOOL_YES ? result : mismatch ? TOOL_NO : TOOL_YES;
    }
    if (c.name == "set") {
        need_files(c, 2, SIZE_MAX, "a FILE and one or more NAME=VALUE");
        need_writable(c.operands[0], "set");
        // Locked from before the reading until after the write, so no second reading is needed as
        // in checksum --fix.
        std::unique_ptr<pc::BatteryFile> image = open_image(c.operands[0], true);
        std::vector<uint8_t> bytes = image->bytes();
        // One assignment to a checksum byte switches the repair off for the whole command: with
        // "byte:2E=12 fpu=yes" the sum is not brought up to date for the fpu change either.
        bool named_checksum = false;
        // Every assignment is checked before anything is written.
        for (size_t i = 1; i < c.operands.size(); ++i)
            if (std::string why = apply_setting(bytes, c.operands[i], named_checksum); !why.empty())
                throw Refusal{why + "; nothing written"};
        // A checksum byte set by hand is what the user wants in the file.
        if (!named_checksum) repair_checksum(bytes);
        write_image(*image, bytes);
        return TOOL_YES;
    }
    if (c.name == "diff") {
        need_files(c, 2, 2, "two FILEs");
        std::vector<uint8_t> a = read_image(c.operands[0]);
        std::vector<uint8_t> b = read_image(c.operands[1]);
        // Empty for equal images, which decides the exit status below.
        std::string lines = diff_images(a, b);
        out << lines;
        return lines.empty() ? TOOL_YES : TOOL_NO;
    }
    if (c.name == "new") {
        need_files(c, 1, 1, "one FILE");
        const std::string& file = c.operands[0];
        if (file.empty()) throw Refusal{"a file name is empty"};
        if (file == "-") return write_new_image(c, out);
        // A link to nothing is left to the battery file, which refuses it.
        std::error_code ec;
        // exists follows links, so a link to nothing counts as absent here and gets as far as the
        // battery file.
        if (fs::exists(file, ec))
            throw Refusal{"\"" + file + "\" exists already; new makes a file that is not there"};
        try {
            // The battery file creates itself with the launcher's 386 AT, locked, never over a
            // file that appeared meanwhile; a larger image adds zero bytes to it.
            pc::BatteryFile image(file, pc::host_local_now_ns());
            std::vector<uint8_t> bytes = image.bytes();
            // Zeros are added at the end; when this changes nothing, write_image has nothing to
            // write.
            bytes.resize(c.size, 0);
            write_image(image, bytes);
        } catch (const pc::StartupError& e) {
            // Covers the creation of the file; a failed write already comes out of write_image as
            // a Refusal.
            throw Refusal{e.what()};
        }
        return TOOL_YES;
    }
    // Reached when no name above matched, since each branch returns.
    throw unknown_command(c.name);
}

// help [COMMAND]: the usage, or the command's own help.
int help(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() > 2) throw Refusal{"help takes one COMMAND (see zeltir-cmos help)"};
    std::string text = args.size() == 1 ? cmos_tool_usage() : cmos_tool_command_help(args[1]);
    // The usage is never empty, so an empty text means that a COMMAND was given and is unknown,
    // and args[1] exists.
    if (text.empty()) throw unknown_command(args[1]);
    out << text;
    return TOOL_YES;
}

}  // namespace

// The values listed under `set` are written out by hand: a change to the SETTINGS table has to be
// repeated here.
std::string cmos_tool_usage() {
    return "Usage: zeltir-cmos COMMAND [options] FILE...\n"
           "       zeltir-cmos help [COMMAND] | COMMAND --help\n"
           "       zeltir-cmos --help | -h | --version\n"
           "\n"
           "The CMOS images that zeltir opens with --cmos (battery files and emulators' images of\n"
           "64, 128, 256 or 512 bytes), in ZELTIR's own words.\n"
           "\n"
           "  show [--json] FILE...       the decoded settings, then the checksum state\n"
           "  dump [--xxd] FILE...        every byte in hex; a checksum that does not match in [ ];\n"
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
           "      byte:HH=VV              any byte by its address HH, a value VV 00 to FF (hex)\n"
           "  diff A B                    the bytes that differ; exit 0 when equal, 1 when not\n"
           "  new [--size 64|128|256|512] FILE\n"
           "                              a fresh image of a typical 386 AT; FILE - writes it\n"
           "                              to standard output\n"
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
    // ZELTIR_BUILD_VERSION must expand to a string literal, as it is joined with its neighbours at
    // compile time. __DATE__ is the day on which this source was compiled.
    return std::string("ZELTIR 1.1\n") + "zeltir-cmos " ZELTIR_BUILD_VERSION ", built " __DATE__ "\n";
}

int run_cmos_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The shell's completion asks what may stand at the last word.
    if (!args.empty() && args[0] == "--complete") {
        // Completion is answered before any option is looked at, so a "--help" among the words
        // being completed is not obeyed.
        for (const std::string& word : complete_words({args.begin() + 1, args.end()})) out << word << "\n";
        return TOOL_YES;
    }
    // Help and version win from any place before "--", and the first of them decides; nothing else
    // on the line is checked or run. "show --help" gives the help of show, and a first word
    // without help of its own gives the usage.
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
        // Handled before parse, which would take "help" for a command that run does not know.
        if (args[0] == "help") return help(args, out);
        Command c = parse(args);
        // -q: the exit status alone answers; refusals still go to standard error.
        std::ostream discard(nullptr);
        // A stream without a buffer drops what is written to it, so the commands need no test for
        // -q. err is passed on as it is.
        return run(c, c.quiet ? discard : out, err);
    } catch (const Refusal& r) {
        err << "zeltir-cmos: " << r.message << "\n";
        return TOOL_REFUSED;
    }
}

}  // namespace host
