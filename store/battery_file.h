#pragma once
// The battery file: the RTC chip's bytes, raw, in CMOS address order, no header; 64, 128, 256
// or 512 bytes (emulators keep 512 for some machines: the chip gets the first 256, the rest is
// kept as it was).
//
// One path has one owner: a PC that may write the file holds an exclusive flock on a lock file
// beside it (".NAME.lock", a regular file and nothing else), taken before the battery file is
// opened and removed by its owner at the end while still held (a reset hands it to the PC built
// again instead), so a second PC on the same path is refused whatever happened to
// the file itself. One file has one writer: the owner also holds an exclusive flock on the
// battery file itself, taken before it reads it and moved to each new file before that is
// renamed into place, so two names of one file (hard links, each with its own lock file)
// exclude each other; a reset hands that one over too. Before each
// write the owner checks that the file on disk is still the one it read or wrote last (device,
// inode, size, modification time); when another program has replaced, changed or removed it,
// it is left alone and the write fails.
//
// A write replaces the file atomically: the new bytes go to an unnamed file in the same
// directory (a temporary ".NAME.new" where the file system has no unnamed files), which takes
// the old file's owner, group and mode, is flushed to the disk and renamed into place. A file
// with more than one hard link, or whose owner or group this process cannot give a new file,
// is written in place instead (write, fsync), as careful editors do, so that the links and the
// owner stay. A kill between naming the temporary and renaming it leaves ".NAME.new" behind
// (a whole copy of the new bytes); the next owner removes it.
//
// A file without any write permission bit, or one this user may not write, opens read-only
// (root included); so does every file when asked. A read-only battery file is never written
// and takes no lock.
//
// A dump of Linux's /dev/nvram (114 bytes, the chip's bytes from 0Eh on) is an image too: it is
// read and written in its own layout, and a PC runs it on a 128-byte chip (chip_bytes).
//
// Every refusal (a file of another size, one that cannot be read, one in use) is an OpenError
// with a message naming the file; the file is left untouched.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Ends the refusal of a lock file that cannot be made: the launcher's way round it.
inline constexpr std::string_view LOCK_REFUSAL_HINT = " (--read-only opens it without saving)";

// What the messages call the file: the PC's battery file, or an image that zeltir-cmos reads
// and writes.
enum class FileRole { battery_file, image };

// The file cannot be opened as an image: the message says why, naming it, for the user.
struct OpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A write of the battery file failed; the file on disk is as it was.
struct BatteryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The locks a PC holds on its battery file, as open descriptors: the flock on the lock file
// beside it (one path, one owner) and the one on the file itself (one file, one writer). A reset
// hands both from the PC it replaces to the one built again, so that neither is let go between
// the two (-1: none; the lock is taken afresh).
struct BatteryLocks {
    int lock_file = -1;
    int battery_file = -1;
};

class BatteryFile {
public:
    // Open `path`; empty = default_path(), whose directory is created. A missing file is
    // created with default_cmos(creation_local_ns) (not when read-only). Throws OpenError.
    // `held`: the locks that the PC a reset replaced handed over (hand_over_locks); each is
    // kept when it is still on this path's lock file or battery file, else closed.
    // `new_size`: the size of a file created here (64, 128, 256 or 512), zeros after the
    // first 64 bytes, written in one step.
    // `role`: what the messages call it.
    BatteryFile(std::filesystem::path path, int64_t creation_local_ns, bool read_only = false,
                BatteryLocks held = {}, size_t new_size = 64, FileRole role = FileRole::battery_file);
    // Bytes that come from elsewhere (the machine's own CMOS, read by the launcher): never
    // written, no file touched; `name` is what messages call it.
    BatteryFile(std::filesystem::path name, std::vector<uint8_t> bytes, std::string read_only_reason);
    ~BatteryFile();
    BatteryFile(const BatteryFile&) = delete;
    BatteryFile& operator=(const BatteryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The bytes read at open (or written since).
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // Why nothing is written ("" when the file is writable): "it was opened with --read-only"
    // or "it has no write permission (mode 0444)" or "... for this user".
    const std::string& read_only_reason() const { return read_only_reason_; }
    bool read_only() const { return !read_only_reason_.empty(); }

    // Replace the file's contents. Throws BatteryError (file untouched), and always when
    // read-only.
    void write(const std::vector<uint8_t>& bytes);

    // Whether the entry `name` of the directory `dir_fd` is this PC's battery file or its lock
    // file: the same file on disk, or, where none is there, the same name in the same
    // directory. DOS refuses to write them, so that only the PC changes what it owns.
    bool owns(int dir_fd, const std::string& name) const;

    // For the PC built again on this file after a reset: the descriptors of both locks, left
    // open and the lock file in place, so the path has an owner and the file a writer all the
    // while (-1 for a lock not held). The BatteryFile no longer holds them, and writes no more.
    BatteryLocks hand_over_locks();

    // $XDG_DATA_HOME/zeltir/cmos.bin, else ~/.local/share/zeltir/cmos.bin.
    static std::filesystem::path default_path();

    // The CMOS of a typical 386 AT, 64 bytes: 1.44M A:, 1.2M B:, fixed disk type 17 through the
    // extended type byte, 640K base and 3 MiB extended memory, VGA, coprocessor, A=26h B=02h
    // D=80h, a valid checksum, and the clock bytes and century of `local_ns` in BCD.
    static std::vector<uint8_t> default_cmos(int64_t local_ns);

    // The sizes of a chip's image; a file may also be a dump of /dev/nvram.
    static bool valid_size(uintmax_t size) { return size == 64 || size == 128 || size == 256 || size == 512; }
    static constexpr uintmax_t NVRAM_DUMP_SIZE = 114;
    // A dump of the kernel's nvmem file of the RTC (0Eh-FFh).
    static constexpr uintmax_t NVMEM_DUMP_SIZE = 242;
    static bool dump_size(uintmax_t size) { return size == NVRAM_DUMP_SIZE || size == NVMEM_DUMP_SIZE; }
    static constexpr size_t NVRAM_DUMP_FIRST_ADDRESS = 0x0E;

    // The chip's bytes of a file's `image`: its first 256. Of a dump (of /dev/nvram or of the
    // nvmem file), a chip of 128 or 256 bytes whose 00h-0Dh, which the dump lacks, are those of
    // default_cmos(local_ns): the PC's clock and a fresh chip's registers (A 26h, B 02h, C 00h,
    // D 80h).
    static std::vector<uint8_t> chip_bytes(const std::vector<uint8_t>& image, int64_t local_ns);
    // The file's bytes for `chip` in the layout of the file's `image`: a dump takes 0Eh and up, a
    // 512-byte image keeps its upper half.
    static std::vector<uint8_t> image_bytes(const std::vector<uint8_t>& chip,
                                            const std::vector<uint8_t>& image);

    // The lock file and the temporary beside `path`: ".NAME.lock" and ".NAME.new", with NAME
    // shortened (and a hash of the whole name added) where that would not fit a file name.
    static std::filesystem::path lock_path(const std::filesystem::path& path);
    static std::filesystem::path temporary_path(const std::filesystem::path& path);

private:
    // The file on disk as this PC last saw it.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t mtime_ns = 0;
        bool operator==(const Identity&) const = default;
    };
    static Identity identity_of(const struct stat& st);
    // "the battery file \"NAME\"", or the image's, for the messages.
    std::string message_name() const;

    void take_lock(int held_lock);
    void release_lock();
    void open_or_create(int64_t creation_local_ns, size_t new_size, int& held_file_lock);
    bool create_default(int64_t creation_local_ns, size_t new_size);
    void set_file_lock(int fd);
    void create(std::vector<uint8_t> bytes);
    void replace(const std::vector<uint8_t>& bytes, const struct stat& old);
    void write_in_place(const std::vector<uint8_t>& bytes, const struct stat& old);

    std::filesystem::path path_;
    int lock_fd_ = -1;       // holding the lock on lock_path(path_); -1 when read-only
    int file_lock_fd_ = -1;  // holding the lock on the file itself (its device and inode)
    std::vector<uint8_t> bytes_;
    Identity identity_;
    std::string read_only_reason_;
    FileRole role_ = FileRole::battery_file;
    bool handed_over_ = false;
};

}  // namespace store
