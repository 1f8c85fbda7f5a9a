#pragma once
// What zeltir-cmos writes: gathered and handed to a file descriptor whenever much has gathered
// and when the command is done, or kept for the caller to read (the tests). Errors go out at
// once, after what the results have gathered, so that the two keep their order on a terminal.
// No C++ streams: setting up their locale was most of a call's own work, and most of its memory.
#include <cstddef>
#include <string>
#include <string_view>

namespace cmos_tool {

class ToolOutput {
public:
    // Kept in text(); or written to `fd`; `before` is flushed ahead of every write of this one.
    ToolOutput() = default;
    explicit ToolOutput(int fd, ToolOutput* before = nullptr, bool at_once = false)
        : fd_(fd), before_(before), at_once_(at_once) {}
    // Takes everything and keeps nothing (-q).
    static ToolOutput discard() {
        ToolOutput none;
        none.discard_ = true;
        return none;
    }
    ~ToolOutput() { flush(); }
    ToolOutput(const ToolOutput&) = delete;
    ToolOutput& operator=(const ToolOutput&) = delete;
    ToolOutput(ToolOutput&&) = default;

    ToolOutput& operator<<(std::string_view text) {
        write(text.data(), text.size());
        return *this;
    }
    void write(const char* bytes, size_t count);
    // Hands what has gathered to the descriptor; false (errno set) when it could not take it all.
    bool flush();
    // The errno of the write that failed (0 when none failed, or one failed without an errno).
    int error() const { return error_; }
    // Whether it writes to a terminal.
    bool terminal() const;
    const std::string& text() const { return text_; }

private:
    int fd_ = -1;
    ToolOutput* before_ = nullptr;
    bool at_once_ = false, discard_ = false, good_ = true;
    int error_ = 0;
    std::string text_;
};

// A text as a JSON string, the bytes that are not UTF-8 as the replacement character (made by
// the JSON writer of cmos_tool_words.cpp).
std::string json_quoted(std::string_view text);

}  // namespace cmos_tool
