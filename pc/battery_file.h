#pragma once
// The battery file: the RTC chip's bytes, raw, in CMOS address order, no header; 64, 128, 256
// or 512 bytes (emulators keep 512 for some machines: the chip gets the first 256, the rest is
// kept as it was). It is held locked (an exclusive flock) for the lifetime of the PC, so a
// second PC on the same file is refused, and it is replaced atomically (a temporary file in the same
// directory, fsync, rename, fsync of the directory), so a crash never leaves a torn file.
// The temporary file is locked before it is renamed into place, so the lock never lapses.
//
// Every refusal (a file of another size, one that cannot be read, one in use) is a
// StartupError with a message naming the file; the file is left untouched.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace pc {

// A write of the battery file failed; the old file is intact.
struct BatteryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class BatteryFile {
public:
    // Open and lock `path`; empty = default_path(), whose directory is created. A missing file
    // is created with default_cmos(creation_local_ns). Throws StartupError.
    BatteryFile(std::filesystem::path path, int64_t creation_local_ns);
    ~BatteryFile();
    BatteryFile(const BatteryFile&) = delete;
    BatteryFile& operator=(const BatteryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The bytes read at open (or written since).
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // Replace the file's contents atomically. Throws BatteryError (file untouched).
    void write(const std::vector<uint8_t>& bytes);

    // $XDG_DATA_HOME/zeltir/cmos.bin, else ~/.local/share/zeltir/cmos.bin.
    static std::filesystem::path default_path();

    // The CMOS of a typical 386 AT, 64 bytes: 1.44M A:, 1.2M B:, fixed disk type 17 through the
    // extended type byte, 640K base and 3 MiB extended memory, VGA, coprocessor, A=26h B=02h
    // D=80h, a valid checksum, and the clock bytes and century of `local_ns` in BCD.
    static std::vector<uint8_t> default_cmos(int64_t local_ns);

    static bool valid_size(uintmax_t size) { return size == 64 || size == 128 || size == 256 || size == 512; }

private:
    std::filesystem::path path_;
    int fd_ = -1;  // open on the current file, holding the lock
    std::vector<uint8_t> bytes_;
};

}  // namespace pc
