// zeltir-cmos help COMMAND and COMMAND --help: each command's synopsis, what it does, its
// options and its exit status. The settings of set come from set's own table.
#include <string>

#include "cmos_tool/cmos_tool.h"

namespace cmos_tool {

namespace {

// clang-format off
const ToolCommand COMMANDS[] = {
    {"show", {"--json", "--layout"}},
    {"dump", {"--xxd", "--layout"}},
    {"checksum", {"--fix"}},
    {"set", {}},
    {"diff", {"--layout"}},
    {"new", {"--size", "--for", "--memory", "--disk-c", "--disk-d", "--boot"}},
};
// clang-format on

constexpr const char* QUIET_OPTION =
    "  -q, --quiet       print nothing on standard output (refusals still go to\n"
    "                    standard error): the exit status alone answers\n";

constexpr const char* STREAMS =
    "A FILE of - is standard input; a pipe, as a process substitution's /dev/fd/N, is read\n"
    "like it: zeltir-cmos show <(ssh host cat cmos.bin).\n";

std::string show_help() {
    return std::string(
               "Usage: zeltir-cmos show [--json] [--layout LAYOUT] [-q] FILE...\n"
               "\n"
               "The decoded settings, one per line, as ZELTIR's CMOS data view and misc data view\n"
               "word them: diskette and fixed-disk drives, memory, video adapter, coprocessor, time\n"
               "and date (the image's clock bytes), the diagnostic byte, the alarm and register B;\n"
               "then the stored and the computed checksum and whether they match. With several\n"
               "files each block starts with the file's name.\n"
               "\n"
               "  --json            one JSON object per file, each on a line of its own, with the\n"
               "                    raw values beside the words (man zeltir-cmos has the keys)\n"
               "  --layout LAYOUT   the image by a layout file in nvramtool's format (coreboot's\n"
               "                    cmos.layout): NAME = VALUE for each entry, then each\n"
               "                    checksum's state; the image is never resized\n") +
           QUIET_OPTION + "\n" + STREAMS +
           "\n"
           "Exit status: 0 shown, 2 when a FILE is refused (the others are still shown).\n";
}

std::string dump_help() {
    return std::string(
               "Usage: zeltir-cmos dump [--xxd] [--layout LAYOUT] [-q] FILE...\n"
               "\n"
               "Every byte in hex, 16 to a line after the line's first address, as the hex dump\n"
               "panel lays them out. When the stored checksum does not match, bytes 2Eh and 2Fh\n"
               "stand in brackets and a last line gives both values.\n"
               "\n"
               "  --xxd             xxd's layout instead, with the ASCII column: xxd -r turns it\n"
               "                    back into the image, byte for byte\n"
               "  --layout LAYOUT   after the rows, each entry of a layout file in nvramtool's\n"
               "                    format with its bits and value, and each checksum's state\n") +
           QUIET_OPTION + "\n" + STREAMS +
           "\n"
           "Exit status: 0 dumped, 2 when a FILE is refused (the others are still dumped).\n";
}

std::string checksum_help() {
    return std::string(
               "Usage: zeltir-cmos checksum [--fix] [-q] FILE...\n"
               "\n"
               "Whether each file's stored checksum (2Eh high, 2Fh low) is the sum of bytes 10h to\n"
               "2Dh; a line \"FILE: stored XXXXh, computed YYYYh, does not match\" for each file that\n"
               "does not match.\n"
               "\n"
               "  --fix             write the computed checksum into the files that need it, with\n"
               "                    a line ending in \"fixed\" for each; only those take the lock\n") +
           QUIET_OPTION + "\n" +
           "Without --fix, a FILE of - is standard input, and a pipe is read like it.\n"
           "\n"
           "Exit status: 0 every checksum matches (or is fixed), 1 one does not match, 2 when a\n"
           "FILE is refused.\n";
}

std::string set_help() {
    return "Usage: zeltir-cmos set FILE NAME=VALUE...\n"
           "\n"
           "Change settings, then repair the checksum (unless byte 2Eh or 2Fh is named itself).\n"
           "Every assignment is checked first: an unknown name or a value out of range is\n"
           "refused with what is accepted, and nothing is written. The setup form's settings are\n"
           "stored as its Enter stores them. Names and words are taken in any letter case.\n"
           "\n" +
           settings_help() +
           "\n"
           "FILE is written by the battery file's rules: a file that a running zeltir holds, one\n"
           "without write permission, and one in a folder where its lock file .NAME.lock cannot\n"
           "be made are refused; the file is replaced atomically.\n"
           "\n"
           "Exit status: 0 written, 2 refused (nothing written).\n";
}

std::string diff_help() {
    return std::string(
               "Usage: zeltir-cmos diff [--layout LAYOUT] [-q] A B\n"
               "\n"
               "The bytes that differ, one per line: the address, the value in A, the value in B\n"
               "and the byte editor's description of the address (\"Beyond the AT's 64 bytes\" from\n"
               "40h on). Images of two sizes are compared as far as both go, and a last line names\n"
               "the rest.\n"
               "\n"
               "  --layout LAYOUT   then NAME: A-VALUE -> B-VALUE for each entry of a layout file\n"
               "                    in nvramtool's format that differs\n") +
           QUIET_OPTION + "\n" +
           "A or B may be - for standard input, and a pipe is read like it:\n"
           "zeltir-cmos diff saved.bin <(ssh host cat cmos.bin).\n"
           "\n"
           "Exit status: 0 the images are equal, 1 they differ, 2 refused.\n";
}

std::string new_help() {
    return "Usage: zeltir-cmos new [--size 64|128|256|512] FILE\n"
           "       zeltir-cmos new --for bochs|qemu [--memory SIZE] [--disk-c C/H/S]\n"
           "           [--disk-d C/H/S] [--boot LIST] [--size N] FILE\n"
           "\n"
           "A fresh image of the typical 386 AT that zeltir creates for a missing battery file\n"
           "(1.44M A:, 1.2M B:, fixed disk type 17, 640K base and 3072K extended memory, VGA,\n"
           "coprocessor, a valid checksum, the clock of now); bytes from 40h on are zero. An\n"
           "existing file is never replaced. A FILE of - writes the image to standard output\n"
           "(not to a terminal): zeltir-cmos new - | xxd.\n"
           "\n"
           "  --size N          the image's size in bytes (default 64; 128 with --for)\n"
           "\n"
           "  --for bochs|qemu  the image that emulator's BIOS leaves, so that it boots\n"
           "                    there the first time: one 1.44M drive A:, hard disks as type\n"
           "                    47 with their geometry, the memory bytes by that emulator's\n"
           "                    rules and caps, the boot order; Bochs keeps a checksum, QEMU\n"
           "                    none\n"
           "  --memory SIZE     the machine's memory: 64M, 4G (Bochs 32M, QEMU 128M)\n"
           "  --disk-c C/H/S    a hard disk C: (type 47), up to 65535/16/63: 1024/16/63\n"
           "  --disk-d C/H/S    a hard disk D:, likewise\n"
           "  --boot LIST       up to three of floppy, disk, cdrom, network, in order\n"
           "                    (Bochs floppy,disk; QEMU disk,floppy,cdrom)\n"
           "\n"
           "Exit status: 0 made, 2 refused.\n";
}

}  // namespace

std::span<const ToolCommand> cmos_tool_commands() {
    return COMMANDS;
}

std::string cmos_tool_command_help(std::string_view command) {
    if (command == "show") return show_help();
    if (command == "dump") return dump_help();
    if (command == "checksum") return checksum_help();
    if (command == "set") return set_help();
    if (command == "diff") return diff_help();
    if (command == "new") return new_help();
    return {};
}

}  // namespace cmos_tool
