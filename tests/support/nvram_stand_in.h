// A stand-in for Linux's nvram driver where no /dev/nvram is at hand: a regular file with the
// device's layout (114 bytes, offset 0 = CMOS address 0Eh) whose calls answer as the x86 driver
// does: EIO for every read and write while the stored checksum is wrong, the checksum set after
// each write and by NVRAM_SETCKS. The clock answers 17 March 1994, 12:34:56; the alarm does not.
//
//   NvramStandIn device(path("nvram"), bytes);   // bytes: 114, or a chip image of 128
//   device.open_error = EACCES;                   // the next opens fail so
//   run({"show", device.path});  device.writes    // the offsets written, one call each
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/nvram_device.h"
#include "support/cmos_checksum.h"

class NvramStandIn {
public:
    NvramStandIn(std::string file, std::vector<uint8_t> bytes) : path(std::move(file))
    {
        if (bytes.size() > 114) bytes = std::vector<uint8_t>(bytes.begin() + 0x0E, bytes.begin() + 0x80);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        active = this;
        store::use_nvram_calls(&CALLS);
    }
    ~NvramStandIn()
    {
        store::use_nvram_calls(nullptr);
        active = nullptr;
    }

    std::vector<uint8_t> bytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::string path;
    int open_error = 0;          // errno of every open, 0: opens
    int write_error = 0;         // errno of every write, 0: writes
    int set_checksum_error = 0;  // errno of NVRAM_SETCKS, 0: sets it
    int checksum_skew = 0;       // added to the sum: a driver whose checksum is not ours
    std::vector<int> writes;     // the offsets of the writes, in order

private:
    static unsigned sum(int fd)
    {
        uint8_t b[114];
        ::pread(fd, b, sizeof b, 0);
        return cmos_checksum(b, 0x0E);
    }
    static bool checksum_ok(int fd)
    {
        uint8_t c[2];
        ::pread(fd, c, 2, 0x2E - 0x0E);
        return unsigned(c[0] << 8 | c[1]) == ((sum(fd) + unsigned(active->checksum_skew)) & 0xFFFF);
    }
    static void store_checksum(int fd, unsigned value)
    {
        uint8_t c[2] = {uint8_t(value >> 8), uint8_t(value)};
        ::pwrite(fd, c, 2, 0x2E - 0x0E);
    }

    static bool is_device(const char* file) { return active && active->path == file; }
    static int open(const char* file, int flags)
    {
        if (active->open_error != 0) {
            errno = active->open_error;
            return -1;
        }
        return ::open(file, flags | O_CLOEXEC);
    }
    static ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
    {
        if (!checksum_ok(fd)) return errno = EIO, -1;
        return ::pread(fd, buffer, count, offset);
    }
    static ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
    {
        if (!checksum_ok(fd)) return errno = EIO, -1;
        if (active->write_error != 0) return errno = active->write_error, -1;
        ssize_t n = ::pwrite(fd, buffer, count, offset);
        if (n < 0) return n;
        active->writes.push_back(int(offset));
        store_checksum(fd, (sum(fd) + unsigned(active->checksum_skew)) & 0xFFFF);
        return n;
    }
    static int set_checksum(int fd)
    {
        if (active->set_checksum_error != 0) return errno = active->set_checksum_error, -1;
        store_checksum(fd, (sum(fd) + unsigned(active->checksum_skew)) & 0xFFFF);
        return 0;
    }
    static int read_clock(std::tm& time)
    {
        time = std::tm{};
        time.tm_sec = 56, time.tm_min = 34, time.tm_hour = 12;
        time.tm_mday = 17, time.tm_mon = 2, time.tm_year = 94, time.tm_wday = 4;
        return 0;
    }
    static int read_alarm(std::tm&) { return EINVAL; }

    static constexpr store::NvramCalls CALLS{is_device,    open,    pread,      pwrite,
                                             set_checksum, ::close, read_clock, read_alarm};
    static inline NvramStandIn* active = nullptr;
};
