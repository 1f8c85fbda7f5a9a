#pragma once
// DOS file names: parsing a name as DOS does (drive, separators, "." and "..", 8.3 components,
// device names) and finding it on the host inside a drive's directory.
//
// Parsing is purely textual, as in DOS: ".." at the root stays at the root, so no name can
// climb out of its drive. Finding walks the host directories one component at a time with
// openat(O_NOFOLLOW), so a symbolic link is never followed, whatever it points at.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// An owned file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

enum class DosDevice { none, con, aux, prn, lpt2, lpt3, nul, clock };

// What a name means once parsed.
struct DosPath {
    int drive = 0;                  // 0 = A:
    std::vector<std::string> dirs;  // directories from the drive's root, 8.3, upper case
    std::string file;               // the last component, 8.3, upper case ("" = a directory)
    DosDevice device = DosDevice::none;
};

// How the name is used: DOS reports a bad last component as "file not found" when opening and
// as "path not found" when creating.
enum class NameUse { open, create };

// Parse a DOS name. Returns 0, or the DOS error: 2 (file not found) or 3 (path not found).
// The drive is not checked here: out.drive is 0..25 and the caller decides whether it exists.
uint16_t parse_dos_name(std::string_view name, int current_drive, NameUse use, DosPath& out);

// One component as DOS stores it: base cut to 8, extension cut to 3, upper case, "BASE.EXT"
// or "BASE". Returns false for a component DOS refuses (empty base, a character DOS does not
// allow, a second dot).
bool canonical_component(std::string_view component, std::string& out);

// The device a last component names ("PRN", "nul.txt", "CON:"), or DosDevice::none.
DosDevice device_name(std::string_view component);

// The host side of a parsed name inside a drive's directory.
struct HostEntry {
    UniqueFd dir;      // the directory that holds (or would hold) the entry
    std::string name;  // the host entry's name, or the upper-case name to create (UTF-8)
    bool exists = false;
    bool is_directory = false;
    bool is_regular = false;
    bool read_only = false;   // no owner write permission: the DOS read-only attribute
    bool is_symlink = false;  // never followed
};

// Walk `path.dirs` from `root_fd` and look up `path.file`. A host entry matches a DOS
// component when its name, turned to upper case, is that component (host "cmos.dat" is
// CMOS.DAT); an entry spelled exactly in upper case wins over other spellings. Host names are
// the UTF-8 of the DOS names' code page 437 (DOS "MÜLL.DAT", code 9Ah, is host "MÜLL.DAT"). Returns 0, or 3
// when a directory on the way is missing, is not a directory or is a symbolic link.
uint16_t find_host_entry(int root_fd, const DosPath& path, HostEntry& out);

}  // namespace pc
