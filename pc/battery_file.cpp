#include "pc/battery_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "pc/machine.h"
#include "pc/time_source.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

std::string error_text(int error) {
    return std::strerror(error);
}

uint8_t bcd(int value) {
    return uint8_t(((value / 10 % 10) << 4) | (value % 10));
}

// Write all of `bytes` to `fd`.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

void fsync_directory(const fs::path& directory) {
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A new file next to `path`, holding `bytes`, flushed to the disk and locked by the caller's
// descriptor (returned). Throws BatteryError.
int write_locked_temporary(const fs::path& path, const std::vector<uint8_t>& bytes, mode_t mode, std::string& temp_name) {
    std::string pattern = path.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw BatteryError("cannot write the battery file " + quoted(path) + ": " + error_text(errno));
    temp_name = name.data();
    auto fail = [&](const std::string& what) {
        int error = errno;
        ::close(fd);
        ::unlink(temp_name.c_str());
        throw BatteryError("cannot write the battery file " + quoted(path) + ": " + what + error_text(error));
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) fail("");
    if (!write_all(fd, bytes)) fail("");
    if (::fsync(fd) != 0) fail("");
    ::fchmod(fd, mode);
    return fd;
}

}  // namespace

fs::path BatteryFile::default_path() {
    fs::path base;
    // XDG: only an absolute $XDG_DATA_HOME counts.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) {
            if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
        }
        if (!home || !home[0]) throw StartupError("cannot find the home directory for the battery file");
        base = fs::path(home) / ".local" / "share";
    }
    return base / "zeltir" / "cmos.bin";
}

std::vector<uint8_t> BatteryFile::default_cmos(int64_t local_ns) {
    std::vector<uint8_t> c(64, 0);
    LocalTime t = split_time(local_ns);
    c[0x00] = bcd(t.second);
    c[0x02] = bcd(t.minute);
    c[0x04] = bcd(t.hour);
    c[0x06] = uint8_t(t.day_of_week + 1);  // 1 = Sunday
    c[0x07] = bcd(t.day);
    c[0x08] = bcd(t.month);
    c[0x09] = bcd(t.year % 100);
    c[0x0A] = 0x26;  // 32.768 kHz time base, 1024 Hz rate
    c[0x0B] = 0x02;  // 24 hours, BCD
    c[0x0C] = 0x00;
    c[0x0D] = 0x80;  // battery good
    c[0x0E] = 0x00;  // diagnostics: all well
    c[0x10] = 0x42;  // A: 1.44M, B: 1.2M
    c[0x12] = 0xF0;  // drive C: type 15 = see the extended type at 19h; no drive D:
    c[0x14] = 0x43;  // two diskette drives, EGA/VGA, coprocessor, diskette drive present
    c[0x15] = 0x80;  // base memory 640 KiB (0280h)
    c[0x16] = 0x02;
    c[0x17] = 0x00;  // extended memory 3072 KiB (0C00h)
    c[0x18] = 0x0C;
    c[0x19] = 17;    // drive C: type 17
    c[0x1A] = 0;
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += c[i];
    c[0x2E] = uint8_t(sum >> 8);
    c[0x2F] = uint8_t(sum);
    c[0x30] = 0x00;  // extended memory found by POST: the same
    c[0x31] = 0x0C;
    c[0x32] = bcd(t.year / 100);  // century
    c[0x33] = 0x80;  // 640K base memory installed
    return c;
}

BatteryFile::BatteryFile(fs::path path, int64_t creation_local_ns) {
    bool default_location = path.empty();
    if (default_location) path = default_path();
    // A link is followed once, so that the replacement goes where the link points and the
    // link stays.
    std::error_code link_ec;
    if (fs::is_symlink(path, link_ec)) {
        fs::path target = fs::canonical(path, link_ec);
        if (!link_ec) path = target;
    }
    path_ = path;

    for (int attempt = 0; attempt < 100; ++attempt) {
        // Non-blocking, so that a FIFO is refused below instead of waiting for a writer.
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) throw StartupError("cannot read the battery file " + quoted(path) + ": " + error_text(errno));
            // A link to nothing: creating the file would replace the link by a file of its own.
            std::error_code ec;
            if (fs::is_symlink(path, ec))
                throw StartupError("cannot read the battery file " + quoted(path) + ": it is a link to " +
                                   quoted(fs::read_symlink(path, ec)) + ", which does not exist");
            // First use: create it, already locked, without replacing one that another PC has
            // created in the meantime.
            if (default_location) {
                std::error_code ec;
                fs::create_directories(path.parent_path(), ec);
                if (ec) throw StartupError("cannot create the directory " + quoted(path.parent_path()) + " for the battery file: " + ec.message());
            }
            std::vector<uint8_t> bytes = default_cmos(creation_local_ns);
            std::string temp;
            int temp_fd;
            try {
                temp_fd = write_locked_temporary(path, bytes, 0644, temp);
            } catch (const BatteryError& e) {
                throw StartupError(std::string(e.what()));
            }
            int linked = ::link(temp.c_str(), path.c_str());
            int link_error = errno;
            ::unlink(temp.c_str());
            if (linked != 0) {
                ::close(temp_fd);
                if (link_error == EEXIST) continue;  // someone else was first: open theirs
                throw StartupError("cannot create the battery file " + quoted(path) + ": " + error_text(link_error));
            }
            fsync_directory(path.parent_path());
            fd_ = temp_fd;
            bytes_ = std::move(bytes);
            return;
        }
        struct stat st{};
        if (::fstat(fd, &st) != 0) {
            int error = errno;
            ::close(fd);
            throw StartupError("cannot read the battery file " + quoted(path) + ": " + error_text(error));
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw StartupError("cannot read the battery file " + quoted(path) + ": it is a directory");
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            throw StartupError("cannot read the battery file " + quoted(path) + ": it is not a regular file");
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                throw StartupError("the battery file " + quoted(path) + " is in use by another ZELTIR");
            throw StartupError("cannot lock the battery file " + quoted(path) + ": " + error_text(error));
        }
        // The file may have been replaced between the open and the lock: take the new one.
        struct stat now{};
        if (::stat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
            ::close(fd);
            continue;
        }
        if (!valid_size(uintmax_t(st.st_size))) {
            ::close(fd);
            throw StartupError("the battery file " + quoted(path) + " has " + std::to_string(st.st_size) +
                               " bytes; a CMOS image has 64, 128, 256 or 512");
        }
        std::vector<uint8_t> bytes(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                int error = n < 0 ? errno : EIO;
                ::close(fd);
                throw StartupError("cannot read the battery file " + quoted(path) + ": " + error_text(error));
            }
            done += size_t(n);
        }
        fd_ = fd;
        bytes_ = std::move(bytes);
        return;
    }
    throw StartupError("cannot open the battery file " + quoted(path) + ": it keeps being replaced");
}

BatteryFile::~BatteryFile() {
    if (fd_ >= 0) ::close(fd_);
}

void BatteryFile::write(const std::vector<uint8_t>& bytes) {
    if (!valid_size(bytes.size()))
        throw BatteryError("refusing to write " + std::to_string(bytes.size()) + " bytes to the battery file " + quoted(path_));
    // The new file takes the old one's permissions.
    mode_t mode = 0644;
    struct stat st{};
    if (::fstat(fd_, &st) == 0) mode = st.st_mode & 07777;
    std::string temp;
    int fd = write_locked_temporary(path_, bytes, mode, temp);
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw BatteryError("cannot write the battery file " + quoted(path_) + ": " + error_text(error));
    }
    fsync_directory(path_.parent_path());
    // The new file is locked already; the old one, now unlinked, can go.
    ::close(fd_);
    fd_ = fd;
    bytes_ = bytes;
}

}  // namespace pc
