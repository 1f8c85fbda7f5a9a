// zeltir-cmos --complete WORD...: what the shell's completion offers, from the tool's own
// tables (the commands and their options, set's settings and their words, new's sizes and
// machines), so that the completion script keeps no copy of them.
#include <string>

#include "cmos_tool/cmos_tool.h"

namespace cmos_tool {

namespace {

constexpr std::string_view COMMON_OPTIONS[] = {"-q", "--quiet", "-h", "--help"};
// Asks the script for the file names that begin with the word.
constexpr std::string_view FILE_NAMES = ":file";

void offer(std::vector<std::string>& out, std::string_view word, std::string_view typed) {
    if (word.starts_with(typed)) out.emplace_back(word);
}

const ToolCommand* find_command(std::string_view name) {
    for (const ToolCommand& command : cmos_tool_commands())
        if (name == command.name) return &command;
    return nullptr;
}

bool takes_option(const ToolCommand& command, std::string_view option) {
    for (std::string_view o : command.options)
        if (o == option) return true;
    return false;
}

void offer_sizes(std::vector<std::string>& out, const std::string& before, std::string_view typed) {
    for (size_t size : NEW_IMAGE_SIZES) offer(out, before + std::to_string(size), typed);
}

// new's options that take a value, and the words of those that take words.
constexpr std::string_view VALUE_OPTIONS[] = {"--size", "--for", "--memory", "--disk-c", "--disk-d", "--boot",
                                              "--layout"};

bool takes_value(std::string_view option) {
    for (std::string_view o : VALUE_OPTIONS)
        if (o == option) return true;
    return false;
}

void offer_values(std::vector<std::string>& out, std::string_view option, const std::string& before,
                  std::string_view typed) {
    if (option == "--size") offer_sizes(out, before, typed);
    if (option == "--for")
        for (std::string_view machine : {"bochs", "qemu"}) offer(out, before + std::string(machine), typed);
    if (option == "--boot")
        for (const std::string& word : setting_words("boot")) offer(out, before + word, typed);
    if (option == "--layout" && before.empty()) out.emplace_back(FILE_NAMES);
}

// NAME= for each setting (byte: for byte:HH), or NAME=WORD once the name is there.
void offer_settings(std::vector<std::string>& out, std::string_view typed) {
    size_t equals = typed.find('=');
    if (equals == std::string_view::npos) {
        for (const std::string& name : setting_names())
            offer(out, name.ends_with(':') ? name : name + "=", typed);
        return;
    }
    std::string name(typed.substr(0, equals));
    for (const std::string& word : setting_words(name)) offer(out, name + "=" + word, typed);
}

}  // namespace

std::vector<std::string> complete_words(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    if (words.empty()) return out;
    const std::string& typed = words.back();
    if (words.size() == 1) {
        if (typed.starts_with('-')) {
            for (std::string_view option : {"-h", "--help", "--version"}) offer(out, option, typed);
            return out;
        }
        for (const ToolCommand& command : cmos_tool_commands()) offer(out, command.name, typed);
        offer(out, "help", typed);
        return out;
    }
    if (words[0] == "help") {
        if (words.size() == 2)
            for (const ToolCommand& command : cmos_tool_commands()) offer(out, command.name, typed);
        return out;
    }
    const ToolCommand* command = find_command(words[0]);
    if (!command) return out;

    // What stands before the word: options (and --size's value), the end of the options, and
    // the operands, as the command line's parser reads them.
    bool options_end = false;
    size_t operands = 0;
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        const std::string& word = words[i];
        if (options_end || word.size() < 2 || word[0] != '-') {
            ++operands;
        } else if (word == "--") {
            options_end = true;
        } else if (takes_value(word) && takes_option(*command, word)) {
            if (i + 2 == words.size()) {
                offer_values(out, word, "", typed);
                return out;
            }
            ++i;
        }
    }
    if (!options_end && typed.starts_with('-')) {
        const size_t equals = typed.find('=');
        const std::string option = typed.substr(0, equals);
        if (equals != std::string::npos && takes_value(option) && takes_option(*command, option)) {
            offer_values(out, option, option + "=", typed);
            return out;
        }
        for (std::string_view option : command->options) offer(out, option, typed);
        for (std::string_view option : COMMON_OPTIONS) offer(out, option, typed);
        return out;
    }
    std::string_view name = command->name;
    if (name == "set" && operands >= 1) {
        offer_settings(out, typed);
        return out;
    }
    if ((name == "diff" && operands >= 2) || (name == "new" && operands >= 1)) return out;
    out.emplace_back(FILE_NAMES);
    return out;
}

}  // namespace cmos_tool
