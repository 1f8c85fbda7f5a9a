#include "store/nvram_nvmem.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/printable_name.h"

namespace store {

namespace {

constexpr long SYSFS_MAGIC = 0x62656572;

[[noreturn]] void fail(const std::string& path, const char* doing, int error) {
    throw NvramError("cannot " + std::string(doing) + " " + quoted_name(path) + ": " + std::strerror(error),
                     error);
}

class Fd {
public:
    Fd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {
        if (fd_ < 0) fail(path, (flags & O_ACCMODE) == O_RDONLY ? "read" : "write", errno);
    }
    ~Fd() { ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool is_nvmem_file(const std::string& path) {
    struct statfs fs {};
    return std::filesystem::path(path).filename() == "nvmem" && ::statfs(path.c_str(), &fs) == 0 &&
           long(fs.f_type) == SYSFS_MAGIC;
}

std::vector<uint8_t> read_nvmem(const std::string& path) {
    Fd fd(path, O_RDONLY);
    std::vector<uint8_t> bytes(NVMEM_SIZE);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pread(fd.get(), bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(path, "read", errno);
        if (n == 0) break;
        done += size_t(n);
    }
    if (done != NVMEM_SIZE)
        throw NvramError(
            quoted_name(path) + " holds " + std::to_string(done) + " bytes, not the 242 of 0Eh-FFh", EIO);
    return bytes;
}

std::vector<uint8_t> write_nvmem_changes(const std::string& path, const std::vector<uint8_t>& held,
                                         const std::vector<uint8_t>& wanted) {
    Fd fd(path, O_WRONLY);
    std::vector<uint8_t> written;
    for (size_t offset = 0; offset < NVMEM_SIZE; ++offset) {
        if (held[offset] == wanted[offset]) continue;
        if (::pwrite(fd.get(), &wanted[offset], 1, off_t(offset)) != 1) {
            const int error = errno;
            for (uint8_t address : written) {
                const size_t back = address - NVRAM_FIRST_ADDRESS;
                (void)!::pwrite(fd.get(), &held[back], 1, off_t(back));
            }
            fail(path, "write", error);
        }
        written.push_back(uint8_t(offset + NVRAM_FIRST_ADDRESS));
    }
    return written;
}

}  // namespace store
