#include "store/battery_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "store/calendar.h"
#include "store/cmos_registers.h"
#include "store/printable_name.h"

namespace store {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return quoted_name(path.string());
}

std::string error_text(int error) {
    return std::strerror(error);
}

uint8_t bcd(int value) {
    return uint8_t(((value / 10 % 10) << 4) | (value % 10));
}

// Write all of `bytes` to `fd` from its start.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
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

// ".NAME" + suffix beside `path`, within the longest name a directory entry may have.
fs::path sibling(const fs::path& path, const std::string& suffix) {
    const std::string name = path.filename().string();
    // Built by appending: GCC 12 at -O3 warns (-Wrestrict) on "." + std::string.
    std::string sibling(1, '.');
    sibling.append(name).append(suffix);
    if (sibling.size() > NAME_MAX) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a: the cut names stay apart
        for (char c : name) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        char tail[24];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
        sibling.resize(1 + (NAME_MAX - 1 - std::strlen(tail) - suffix.size()));  // "." and the cut name
        sibling.append(tail).append(suffix);
    }
    return path.parent_path() / sibling;
}

// 0, or the errno of a refused exclusive flock (EWOULDBLOCK: someone holds it).
int lock_exclusively(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Why a lock was refused. A file system that gives no locks at all (NFS without its lock
// daemon) still lets the file be opened read-only.
std::string lock_refusal(const std::string& named, int error) {
    if (error == EWOULDBLOCK) return named + " is in use by another ZELTIR";
    std::string message = "cannot lock " + named + ": " + error_text(error);
    if (error == ENOLCK) message += LOCK_REFUSAL_HINT;
    return message;
}

bool usable_size(uintmax_t size) {
    return BatteryFile::valid_size(size) || BatteryFile::dump_size(size);
}

// A directory, a device, a FIFO or a file of another size is no battery file.
void refuse_unusable(const std::string& named, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) throw OpenError("cannot read " + named + ": it is a directory");
    if (!S_ISREG(st.st_mode)) throw OpenError("cannot read " + named + ": it is not a regular file");
    if (!usable_size(uintmax_t(st.st_size)))
        throw OpenError(
            named + " has " + std::to_string(st.st_size) +
            " bytes; a CMOS image has 64, 128, 256 or 512 (or 114, a dump of /dev/nvram, or 242, of the nvmem file)");
}

std::string mode_text(const struct stat& st) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(st.st_mode & 07777));
    return text;
}

// May this process write the file? Not without any write bit, even as root, as an editor
// treats such a file; not on a read-only file system.
bool writable(const fs::path& path, const struct stat& st) {
    if ((st.st_mode & 0222) == 0) return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A new file for `bytes` in `path`'s directory, flushed to the disk: unnamed where the file
// system allows (nothing of it is left if the process dies), else named `temp`. Returns the
// descriptor, or -1 with errno.
int write_new_file(const fs::path& path, const fs::path& temp, const std::vector<uint8_t>& bytes,
                   bool& named) {
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    named = false;
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        named = true;
        ::unlink(temp.c_str());  // a leftover of ours: the lock says nobody else writes it
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) return -1;
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        if (named) ::unlink(temp.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

// Give the new file a name: `temp`, then (when `replacing`) renamed over `path`, else linked
// as `path` (failing with EEXIST when it is there already). Returns 0 or an errno.
int publish(int fd, bool named, const fs::path& temp, const fs::path& path, bool replacing) {
    if (!named) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        ::unlink(temp.c_str());
        if (::linkat(AT_FDCWD, self, AT_FDCWD, (replacing ? temp : path).c_str(), AT_SYMLINK_FOLLOW) != 0)
            return errno;
        if (!replacing) return 0;
    } else if (!replacing) {
        int linked = ::link(temp.c_str(), path.c_str());
        int error = errno;
        ::unlink(temp.c_str());
        return linked == 0 ? 0 : error;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

// All of `bytes` from the file's current position: 0, or the error that stopped the read.
int read_whole(int fd, std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += size_t(n);
    }
    return 0;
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
        if (!home || !home[0]) throw OpenError("cannot find the home directory for the battery file");
        base = fs::path(home) / ".local" / "share";
    }
    return base / "zeltir" / "cmos.bin";
}

fs::path BatteryFile::lock_path(const fs::path& path) {
    return sibling(path, ".lock");
}

fs::path BatteryFile::temporary_path(const fs::path& path) {
    return sibling(path, ".new");
}

std::vector<uint8_t> BatteryFile::default_cmos(int64_t local_ns) {
    std::vector<uint8_t> c(64, 0);
    auto word = [&c](uint8_t at, unsigned value) {
        c[at] = uint8_t(value);
        c[at + 1u] = uint8_t(value >> 8);
    };
    LocalTime t = split_time(local_ns);
    c[cmos::SECONDS] = bcd(t.second);
    c[cmos::MINUTES] = bcd(t.minute);
    c[cmos::HOURS] = bcd(t.hour);
    c[cmos::DAY_OF_WEEK] = uint8_t(t.day_of_week + 1);  // 1 = Sunday
    c[cmos::DAY] = bcd(t.day);
    c[cmos::MONTH] = bcd(t.month);
    c[cmos::YEAR] = bcd(t.year % 100);
    c[cmos::STATUS_A] = cmos::A_AT_RATE;
    c[cmos::STATUS_B] = cmos::B_24_HOUR;  // BCD
    c[cmos::STATUS_C] = 0x00;
    c[cmos::STATUS_D] = cmos::D_VALID;
    c[cmos::DIAGNOSTIC_STATUS] = 0x00;  // all well
    c[cmos::DISKETTE_TYPES] = 0x42;     // A: 1.44M, B: 1.2M
    // Drive C: type 17, through the extended type byte; no drive D:.
    c[cmos::FIXED_DISK_TYPES] = uint8_t(cmos::EXTENDED_TYPE_NIBBLE << 4);
    c[cmos::EXTENDED_TYPE_C] = 17;
    c[cmos::EXTENDED_TYPE_D] = 0;
    c[cmos::EQUIPMENT] = 0x43;  // two diskette drives, EGA/VGA, coprocessor, diskette drive present
    word(cmos::BASE_MEMORY, 640);
    word(cmos::EXTENDED_MEMORY, 3072);
    const uint16_t sum = cmos::checksum([&c](uint8_t address) { return c[address]; });
    c[cmos::CHECKSUM_HIGH] = uint8_t(sum >> 8);
    c[cmos::CHECKSUM_LOW] = uint8_t(sum);
    word(cmos::USABLE_EXTENDED_MEMORY, 3072);  // what POST found: the same
    c[cmos::CENTURY] = bcd(t.year / 100);
    c[cmos::INFO_FLAGS] = cmos::INFO_640K_BASE;
    return c;
}

std::vector<uint8_t> BatteryFile::chip_bytes(const std::vector<uint8_t>& image, int64_t local_ns) {
    if (!dump_size(image.size()))
        return {image.begin(), image.begin() + std::min<size_t>(image.size(), 256)};
    std::vector<uint8_t> chip = default_cmos(local_ns);
    chip.resize(NVRAM_DUMP_FIRST_ADDRESS);
    chip.insert(chip.end(), image.begin(), image.end());
    return chip;
}

std::vector<uint8_t> BatteryFile::image_bytes(const std::vector<uint8_t>& chip,
                                              const std::vector<uint8_t>& image) {
    if (dump_size(image.size()) && chip.size() == NVRAM_DUMP_FIRST_ADDRESS + image.size())
        return {chip.begin() + NVRAM_DUMP_FIRST_ADDRESS, chip.end()};
    std::vector<uint8_t> bytes = chip;
    if (image.size() > bytes.size())
        bytes.insert(bytes.end(), image.begin() + std::ptrdiff_t(bytes.size()), image.end());
    return bytes;
}

std::string BatteryFile::message_name() const {
    return (role_ == FileRole::image ? "the image " : "the battery file ") + quoted(path_);
}

BatteryFile::Identity BatteryFile::identity_of(const struct stat& st) {
    return Identity{st.st_dev, st.st_ino, st.st_size,
                    int64_t(st.st_mtim.tv_sec) * NS_PER_SECOND + st.st_mtim.tv_nsec};
}

bool BatteryFile::owns(int dir_fd, const std::string& name) const {
    struct stat entry {
    }, dir{};
    const bool exists = ::fstatat(dir_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
    if (::fstat(dir_fd, &dir) != 0) return false;
    for (const fs::path& own : {path_, lock_path(path_)}) {
        struct stat st {
        }, own_dir{};
        if (exists && ::lstat(own.c_str(), &st) == 0 && st.st_dev == entry.st_dev &&
            st.st_ino == entry.st_ino)
            return true;
        const fs::path parent = own.has_parent_path() ? own.parent_path() : fs::path(".");
        if (own.filename() == name && ::stat(parent.c_str(), &own_dir) == 0 && own_dir.st_dev == dir.st_dev &&
            own_dir.st_ino == dir.st_ino)
            return true;
    }
    return false;
}

BatteryFile::BatteryFile(fs::path name, std::vector<uint8_t> bytes, std::string read_only_reason)
    : path_(std::move(name)), bytes_(std::move(bytes)), read_only_reason_(std::move(read_only_reason)) {}

BatteryFile::BatteryFile(fs::path path, int64_t creation_local_ns, bool read_only, BatteryLocks held,
                         size_t new_size, FileRole role)
    : role_(role) {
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

    struct stat st {};
    if (!default_location) {
        // Said before anything else, as the user will look for it: a lock file or a file that
        // cannot be made there is only its consequence.
        const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
        if (::stat(dir.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            throw OpenError(message_name() + " cannot be opened: the directory " + quoted(dir) +
                            " does not exist");
        if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            throw OpenError(message_name() + " cannot be opened: " + quoted(dir) + " is not a directory");
    }
    if (read_only) {
        read_only_reason_ = "it was opened with --read-only";
    } else if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !writable(path, st)) {
        read_only_reason_ = (st.st_mode & 0222) == 0
                                ? "it has no write permission (mode " + mode_text(st) + ")"
                                : "it has no write permission for this user";
    }
    if (!this->read_only()) {
        // What will be refused anyway is refused before a lock file is made.
        if (::stat(path.c_str(), &st) == 0) refuse_unusable(message_name(), st);
        if (default_location) {
            std::error_code ec;
            fs::create_directories(path.parent_path(), ec);
            if (ec)
                throw OpenError("cannot create the directory " + quoted(path.parent_path()) +
                                " for the battery file: " + ec.message());
        }
        take_lock(held.lock_file);
        held.lock_file = -1;
        // A PC killed between naming its new file and renaming it leaves that name behind.
        ::unlink(temporary_path(path).c_str());
    }

    if (held.lock_file >= 0) ::close(held.lock_file);  // a read-only file takes no lock
    // Kept until the file it locks is the one opened, so that it is never let go in between.
    int held_file_lock = this->read_only() ? -1 : std::exchange(held.battery_file, -1);
    if (held.battery_file >= 0) ::close(held.battery_file);
    try {
        open_or_create(creation_local_ns, new_size, held_file_lock);
    } catch (...) {
        if (held_file_lock >= 0) ::close(held_file_lock);
        set_file_lock(-1);
        release_lock();
        throw;
    }
    if (held_file_lock >= 0) ::close(held_file_lock);  // it locked a file no longer there
}

BatteryLocks BatteryFile::hand_over_locks() {
    handed_over_ = true;
    return BatteryLocks{std::exchange(lock_fd_, -1), std::exchange(file_lock_fd_, -1)};
}

// The file is not there: it is made with the default CMOS, locked and published whole, never
// over a file that appeared meanwhile. False when another program was first.
bool BatteryFile::create_default(int64_t creation_local_ns, size_t new_size) {
    const fs::path& path = path_;
    // A link to nothing: creating the file would replace the link by a file of its own.
    std::error_code ec;
    if (fs::is_symlink(path, ec))
        throw OpenError("cannot read " + message_name() + ": it is a link to " +
                           quoted(fs::read_symlink(path, ec)) + ", which does not exist");
    bool named = false;
    const fs::path temp = temporary_path(path);
    std::vector<uint8_t> bytes = default_cmos(creation_local_ns);
    if (valid_size(new_size)) bytes.resize(new_size, 0);
    int new_fd = write_new_file(path, temp, bytes, named);
    if (new_fd < 0) throw OpenError("cannot create " + message_name() + ": " + error_text(errno));
    ::fchmod(new_fd, 0644);
    lock_exclusively(new_fd);  // nobody else has it yet
    struct stat st {};
    int error = publish(new_fd, named, temp, path, false);
    if (error == 0 && ::fstat(new_fd, &st) != 0) error = errno;
    if (error == 0) set_file_lock(new_fd);
    else ::close(new_fd);
    if (error == EEXIST) return false;
    if (error != 0) throw OpenError("cannot create " + message_name() + ": " + error_text(error));
    fsync_directory(path.parent_path());
    identity_ = identity_of(st);
    bytes_ = std::move(bytes);
    return true;
}

void BatteryFile::open_or_create(int64_t creation_local_ns, size_t new_size, int& held_file_lock) {
    const fs::path& path = path_;
    struct stat st {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Non-blocking, so that a FIFO is refused below instead of waiting for a writer.
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT || this->read_only())
                throw OpenError("cannot read " + message_name() + ": " + error_text(errno));
            if (create_default(creation_local_ns, new_size)) return;
            continue;  // another program was first: read theirs
        }
        int error = ::fstat(fd, &st) == 0 ? 0 : errno;
        // The lock that the PC a reset replaced held on this very file is ours already.
        struct stat held {};
        const bool held_already = error == 0 && held_file_lock >= 0 && ::fstat(held_file_lock, &held) == 0 &&
                                  held.st_dev == st.st_dev && held.st_ino == st.st_ino &&
                                  ::flock(held_file_lock, LOCK_EX | LOCK_NB) == 0;
        if (error == 0 && S_ISREG(st.st_mode) && !this->read_only() && !held_already) {
            // Writers exclude each other by the file itself, so that two hard links of one
            // file (two lock files) never write it at once. Read under the lock, so that no
            // write of another lands between the read and the lock.
            if (int lock_error = lock_exclusively(fd); lock_error != 0) {
                ::close(fd);
                throw OpenError(lock_refusal(message_name(), lock_error));
            }
            struct stat now {};
            if (::stat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
                ::close(fd);  // replaced before we had it: lock the file there now
                continue;
            }
            if (::fstat(fd, &st) != 0) error = errno;
        }
        const bool usable = usable_size(uintmax_t(st.st_size));
        if (error == 0 && S_ISREG(st.st_mode) && usable) {
            std::vector<uint8_t> bytes(size_t(st.st_size));
            error = read_whole(fd, bytes);
            bytes_ = std::move(bytes);
        }
        const bool locked = error == 0 && !this->read_only() && S_ISREG(st.st_mode) && usable;
        if (locked && held_already) {
            set_file_lock(std::exchange(held_file_lock, -1));
            ::close(fd);
        } else if (locked) {
            set_file_lock(fd);
        } else {
            ::close(fd);
        }
        if (error != 0) throw OpenError("cannot read " + message_name() + ": " + error_text(error));
        refuse_unusable(message_name(), st);
        identity_ = identity_of(st);
        return;
    }
    throw OpenError("cannot open " + message_name() + ": it keeps being replaced");
}

BatteryFile::~BatteryFile() {
    release_lock();
    set_file_lock(-1);
}

void BatteryFile::set_file_lock(int fd) {
    if (file_lock_fd_ >= 0) ::close(file_lock_fd_);
    file_lock_fd_ = fd;
}

void BatteryFile::release_lock() {
    // Removed while still held: a PC that opened it meanwhile finds it gone once it has the
    // lock, and takes a new one (take_lock).
    if (lock_fd_ < 0) return;
    ::unlink(lock_path(path_).c_str());
    ::close(lock_fd_);
    lock_fd_ = -1;
}

void BatteryFile::take_lock(int held_lock) {
    const fs::path lock = lock_path(path_);
    if (held_lock >= 0) {
        // The lock of the PC this one replaced: kept when it is still this path's lock
        // file (the flock belongs to the open file, so it is ours already).
        struct stat held {
        }, now{};
        if (::fstat(held_lock, &held) == 0 && S_ISREG(held.st_mode) && ::stat(lock.c_str(), &now) == 0 &&
            held.st_ino == now.st_ino && held.st_dev == now.st_dev &&
            ::flock(held_lock, LOCK_EX | LOCK_NB) == 0) {
            ::fcntl(held_lock, F_SETFD, FD_CLOEXEC);
            lock_fd_ = held_lock;
            return;
        }
        ::close(held_lock);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Non-blocking: a FIFO in the lock file's place must be refused, not waited on.
        int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            // Only a directory this user may not write leaves --read-only as a way in.
            const bool denied = error == EACCES || error == EPERM || error == EROFS;
            throw OpenError("cannot lock " + message_name() + ": cannot create " + quoted(lock) + ": " +
                            error_text(error) + (denied ? std::string(LOCK_REFUSAL_HINT) : std::string()));
        }
        struct stat held {
        }, now{};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            throw OpenError("cannot lock " + message_name() + ": its lock file " + quoted(lock) +
                            " is not a regular file");
        }
        if (int error = lock_exclusively(fd); error != 0) {
            ::close(fd);
            throw OpenError(lock_refusal(message_name(), error));
        }
        // Someone removed the lock file between our open and our lock: lock the one there now.
        if (::stat(lock.c_str(), &now) == 0 && held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
            lock_fd_ = fd;
            return;
        }
        ::close(fd);
    }
    throw OpenError("cannot lock " + message_name() + ": its lock file keeps being replaced");
}

void BatteryFile::write(const std::vector<uint8_t>& bytes) {
    if (handed_over_) throw BatteryError(message_name() + " was handed over to the PC built again");
    if (read_only()) throw BatteryError(message_name() + " is read-only: " + read_only_reason_);
    if (!usable_size(bytes.size()))
        throw BatteryError("refusing to write " + std::to_string(bytes.size()) + " bytes to " +
                           message_name());
    struct stat old {};
    if (::stat(path_.c_str(), &old) != 0) {
        int error = errno;
        if (error == ENOENT)
            throw BatteryError(message_name() + " was removed by another program while this PC ran on it");
        throw BatteryError("cannot write " + message_name() + ": " + error_text(error));
    }
    if (identity_of(old) != identity_)
        throw BatteryError(
            message_name() +
            " was replaced or changed by another program while this PC ran on it; it is left as it is");
    if (old.st_nlink > 1) {
        write_in_place(bytes, old);
    } else {
        replace(bytes, old);
    }
    bytes_ = bytes;
}

void BatteryFile::replace(const std::vector<uint8_t>& bytes, const struct stat& old) {
    const fs::path temp = temporary_path(path_);
    bool named = false;
    int fd = write_new_file(path_, temp, bytes, named);
    if (fd < 0) {
        // A directory this process may not write in: the file itself still may be.
        if (errno == EACCES || errno == EPERM || errno == EROFS) return write_in_place(bytes, old);
        throw BatteryError("cannot write " + message_name() + ": " + error_text(errno));
    }
    // The new file is the old one's: same owner and group (where this process may give them),
    // then the mode, which a change of owner may have cut.
    struct stat st {};
    bool same_owner = ::fstat(fd, &st) == 0 && st.st_uid == old.st_uid && st.st_gid == old.st_gid;
    if (!same_owner) same_owner = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!same_owner || ::fchmod(fd, old.st_mode & 07777) != 0) {
        ::close(fd);
        if (named) ::unlink(temp.c_str());
        return write_in_place(bytes, old);
    }
    // Locked before it has the name, so that the file under the name is never unlocked.
    lock_exclusively(fd);
    int error = publish(fd, named, temp, path_, true);
    if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
    if (error == 0) set_file_lock(fd);
    else ::close(fd);
    if (error != 0) throw BatteryError("cannot write " + message_name() + ": " + error_text(error));
    fsync_directory(path_.parent_path());
    identity_ = identity_of(st);
}

void BatteryFile::write_in_place(const std::vector<uint8_t>& bytes, const struct stat& old) {
    auto fail = [&](int fd, int error) {
        if (fd >= 0) ::close(fd);
        throw BatteryError("cannot write " + message_name() + ": " + error_text(error));
    };
    int fd = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) fail(-1, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(fd, errno);
    if (st.st_dev != old.st_dev || st.st_ino != old.st_ino) {
        ::close(fd);
        throw BatteryError(message_name() +
                           " was replaced by another program while this PC ran on it; it is left as it is");
    }
    if (!write_all(fd, bytes)) fail(fd, errno);
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0 || ::fstat(fd, &st) != 0)
        fail(fd, errno);
    ::close(fd);
    identity_ = identity_of(st);
}

}  // namespace store
