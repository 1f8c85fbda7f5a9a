#include "pc/dos/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "pc/cp437.h"

namespace pc {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string upper_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Characters DOS refuses in a name component ("." is handled by the caller).
bool allowed_in_name(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
    constexpr std::string_view refused = "\"*+,/:;<=>?[\\]|";
    return refused.find(ch) == std::string_view::npos;
}

struct DeviceEntry {
    std::string_view name;
    DosDevice device;
};

constexpr std::array<DeviceEntry, 12> DEVICES{{
    {"CON", DosDevice::con},
    {"AUX", DosDevice::aux},
    {"COM1", DosDevice::aux},
    {"COM2", DosDevice::aux},
    {"COM3", DosDevice::aux},
    {"COM4", DosDevice::aux},
    {"PRN", DosDevice::prn},
    {"LPT1", DosDevice::prn},
    {"LPT2", DosDevice::lpt2},
    {"LPT3", DosDevice::lpt3},
    {"NUL", DosDevice::nul},
    {"CLOCK$", DosDevice::clock},
}};

// A host name as DOS spells it. Host names are UTF-8 and DOS names code page 437, so that a
// name reads the same in a shell as in the program; a host name that is not UTF-8 (or holds a
// character the code page lacks) is taken byte for byte.
std::string dos_spelling(std::string_view host) {
    std::string dos;
    if (!utf8_text_to_cp437(host, dos)) dos = std::string(host);
    return dos;
}

// The host entry in `dir_fd` that stands for the DOS component `component`: exact upper-case
// spelling first, else the first other spelling in byte order, so the choice is stable.
bool find_match(int dir_fd, const std::string& component, std::string& out) {
    int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string dos = dos_spelling(name);
        if (dos.size() != component.size() || upper_text(dos) != component) continue;
        if (dos == component) {
            out = std::string(name);
            found = true;
            break;
        }
        if (!found || name < out) out = std::string(name);
        found = true;
    }
    ::closedir(dir);
    return found;
}

}  // namespace

bool canonical_component(std::string_view component, std::string& out) {
    size_t dot = component.find('.');
    std::string_view base = component.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string_view::npos) return false;
    for (char c : component)
        if (c != '.' && !allowed_in_name(c)) return false;
    out = upper_text(base.substr(0, 8));
    if (!ext.empty()) {
        out += '.';  // appended: a literal plus a temporary trips GCC 12's -Wrestrict at -O3
        out += upper_text(ext.substr(0, 3));
    }
    return true;
}

DosDevice device_name(std::string_view component) {
    if (!component.empty() && component.back() == ':') component.remove_suffix(1);
    std::string base = upper_text(component.substr(0, component.find('.')));
    for (const DeviceEntry& entry : DEVICES)
        if (base == entry.name) return entry.device;
    return DosDevice::none;
}

uint16_t parse_dos_name(std::string_view name, int current_drive, NameUse use, DosPath& out) {
    constexpr uint16_t FILE_NOT_FOUND = 2, PATH_NOT_FOUND = 3;
    const uint16_t bad_last = use == NameUse::open ? FILE_NOT_FOUND : PATH_NOT_FOUND;
    out = DosPath{};
    out.drive = current_drive;
    if (name.empty()) return bad_last;

    if (name.size() >= 2 && name[1] == ':') {
        char letter = upper(name[0]);
        if (letter < 'A' || letter > 'Z') return PATH_NOT_FOUND;
        out.drive = letter - 'A';
        name.remove_prefix(2);
    }
    // Every drive's current directory is its root, so a relative name starts there too.
    if (!name.empty() && is_separator(name.front())) name.remove_prefix(1);

    for (;;) {
        size_t end = 0;
        while (end < name.size() && !is_separator(name[end])) ++end;
        std::string_view part = name.substr(0, end);
        bool last = end == name.size();
        if (last) {
            // Nothing after the last separator (or "C:" alone): a directory, not a file.
            if (part.empty() || part == "." || part == "..") return PATH_NOT_FOUND;
            if (DosDevice device = device_name(part); device != DosDevice::none) {
                out.device = device;
                if (part.back() == ':') part.remove_suffix(1);
                out.file = upper_text(part.substr(0, part.find('.')));
                return 0;
            }
            if (!canonical_component(part, out.file)) return bad_last;
            return 0;
        }
        name.remove_prefix(end + 1);
        if (part.empty()) return PATH_NOT_FOUND;  // "A\\B"
        if (part == ".") continue;
        if (part == "..") {
            if (!out.dirs.empty()) out.dirs.pop_back();  // at the root ".." stays there
            continue;
        }
        std::string dir;
        if (device_name(part) != DosDevice::none || !canonical_component(part, dir)) return PATH_NOT_FOUND;
        out.dirs.push_back(std::move(dir));
    }
}

uint16_t find_host_entry(int root_fd, const DosPath& path, HostEntry& out) {
    constexpr uint16_t PATH_NOT_FOUND = 3;
    out = HostEntry{};
    UniqueFd dir(::fcntl(root_fd, F_DUPFD_CLOEXEC, 0));
    if (!dir) return PATH_NOT_FOUND;
    for (const std::string& component : path.dirs) {
        std::string host;
        if (!find_match(dir.get(), component, host)) return PATH_NOT_FOUND;
        UniqueFd next(::openat(dir.get(), host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return PATH_NOT_FOUND;  // missing, a file, or a symbolic link
        dir = std::move(next);
    }
    out.name = cp437_text_to_utf8(path.file);
    if (path.device == DosDevice::none && find_match(dir.get(), path.file, out.name)) {
        struct stat st {};
        if (::fstatat(dir.get(), out.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            out.exists = true;
            out.is_directory = S_ISDIR(st.st_mode);
            out.is_regular = S_ISREG(st.st_mode);
            out.read_only = !(st.st_mode & S_IWUSR);
            out.is_symlink = S_ISLNK(st.st_mode);
        } else {
            out.name = cp437_text_to_utf8(path.file);
        }
    }
    out.dir = std::move(dir);
    return 0;
}

}  // namespace pc
