#pragma once
// zeltir-cmos: the CMOS images that zeltir runs on (battery files and emulators' images of 64,
// 128, 256 or 512 bytes) from the shell, in ZELTIR's own words. The words come from the
// program's decoding tables and describe operations, which read the program's cmos_image: the
// first 64 bytes of an image are put there before they are called. Files are read and written
// through the battery file's rules (store/battery_file.h): its lock, its atomic replacement and its
// refusals.
//
//   zeltir-cmos show [--json] FILE...    zeltir-cmos set FILE NAME=VALUE...
//   zeltir-cmos dump [--xxd] FILE...     zeltir-cmos diff A B
//   zeltir-cmos checksum [--fix] FILE... zeltir-cmos new [--size 64|128|256|512] FILE
//   zeltir-cmos help [COMMAND]
//
// The commands that only read take "-" for standard input and pipes (a process substitution's
// /dev/fd/N) as FILE; "new -" writes the image to standard output.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmos_tool/tool_output.h"
#include "store/nvram_layout.h"

namespace cmos_tool {

// Exit codes: the answer yes (or done), the answer no (a checksum that does not match, images
// that differ), and a refusal (usage, a file that cannot be used, a setting that is not known).
constexpr int TOOL_YES = 0;
constexpr int TOOL_NO = 1;
constexpr int TOOL_REFUSED = 2;

// The whole command line less the program name. Results go to `out`, every refusal to `err`
// as one line "zeltir-cmos: ...".
int run_cmos_tool(const std::vector<std::string>& args, ToolOutput& out, ToolOutput& err);

std::string cmos_tool_usage();
// A command's own help (help COMMAND, COMMAND --help); "" for a name that is no command.
std::string cmos_tool_command_help(std::string_view command);
// "ZELTIR 1.1" and the build's version line.
std::string cmos_tool_version();

// The images of the machine's own CMOS and its dumps do not hold every byte: `unknown` names
// those (store/nvram_layout.h), which are said to be unknown and never compared.
//
// show: the data view's lines, the misc view's lines, then the checksum line.
std::string describe_image(const std::vector<uint8_t>& bytes, store::UnknownBytes unknown = 0);
// show --json: the same as one JSON object on one line.
std::string describe_image_json(const std::vector<uint8_t>& bytes, const std::string& file,
                                store::UnknownBytes unknown = 0);
// dump: every byte in the hex dump panel's layout, the checksum bytes bracketed when they do
// not match the sum.
std::string dump_image(const std::vector<uint8_t>& bytes, store::UnknownBytes unknown = 0);
// dump --xxd: xxd's layout (offset, hex in pairs of bytes, the ASCII column), which xxd -r
// turns back into the image.
std::string dump_image_xxd(const std::vector<uint8_t>& bytes);
// diff: one line per differing address; empty when the images are equal.
std::string diff_images(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                        store::UnknownBytes unknown_a = 0, store::UnknownBytes unknown_b = 0);

// The sum of 10h-2Dh and the word stored at 2Eh (high) and 2Fh (low).
uint16_t computed_checksum(const std::vector<uint8_t>& bytes);
uint16_t stored_checksum(const std::vector<uint8_t>& bytes);

// set: applies one NAME=VALUE to `bytes`. Returns "" when done, else the reason for the refusal
// (naming what is accepted), `bytes` then unchanged. `named_checksum` is set when the
// assignment named byte 2Eh or 2Fh itself.
std::string apply_setting(std::vector<uint8_t>& bytes, std::string_view assignment, bool& named_checksum);

// The commands and the options of each (besides -q, --quiet, -h and --help, which all take),
// for the help and the shell's completion.
struct ToolCommand {
    const char* name;
    std::vector<std::string_view> options;
};
std::span<const ToolCommand> cmos_tool_commands();
// The sizes of image that new makes.
inline constexpr size_t NEW_IMAGE_SIZES[] = {64, 128, 256, 512};

// The named settings of set, in the usage's order; "byte:" last, for byte:HH.
std::vector<std::string> setting_names();
// The words a setting takes; none for a setting that takes a number, or a name that is none.
std::vector<std::string> setting_words(std::string_view name);
// set's settings, one line each: the name and what it takes.
std::string settings_help();

// The words that may stand where the last of `words` (the command line after the program name,
// up to the cursor) is being typed, each beginning with it; ":file" among them when a file name
// fits there too.
std::vector<std::string> complete_words(const std::vector<std::string>& words);

}  // namespace cmos_tool
