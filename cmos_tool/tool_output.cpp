#include "cmos_tool/tool_output.h"

#include <unistd.h>

#include <cerrno>

namespace cmos_tool {

namespace {

// What gathers before it goes out: a pipe's worth.
constexpr size_t GATHER = 64 * 1024;

}  // namespace

void ToolOutput::write(const char* bytes, size_t count) {
    if (discard_) return;
    if (before_ && fd_ >= 0) before_->flush();
    text_.append(bytes, count);
    if (fd_ >= 0 && (at_once_ || text_.size() >= GATHER)) flush();
}

bool ToolOutput::flush() {
    if (fd_ < 0 || text_.empty()) return good_;
    size_t done = 0;
    while (done < text_.size() && good_) {
        const ssize_t n = ::write(fd_, text_.data() + done, text_.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else {
            good_ = false;
            error_ = n < 0 ? errno : 0;
        }
    }
    text_.clear();
    return good_;
}

bool ToolOutput::terminal() const {
    return fd_ >= 0 && ::isatty(fd_);
}

}  // namespace cmos_tool
