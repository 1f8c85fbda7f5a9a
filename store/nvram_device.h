#pragma once
// The machine's own CMOS: Linux's nvram driver (/dev/nvram, the bytes of 0Eh-7Fh in the layout
// of store/nvram_layout.h) and the clock of the RTC driver (/dev/rtc0).
//
// On x86 the nvram driver refuses every read and write with EIO while the stored checksum
// (2Eh-2Fh, the sum of 10h-2Dh) is wrong, as it is on a machine whose firmware keeps none;
// its NVRAM_SETCKS ioctl (root only) sets it, and after every write the driver computes it
// itself. The device is opened at once, for writing only when asked, so that a refusal (no
// driver, no permission) comes before anything is read or written.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/nvram_layout.h"

namespace store {

// Addresses as the messages name them: "10h, 12h, 31h".
std::string address_list(const std::set<uint8_t>& addresses);

// A refusal of the device or of the clock, in words for the user (without a program prefix).
struct NvramError : std::runtime_error {
    NvramError(const std::string& message, int error) : std::runtime_error(message), error(error) {}
    int error;  // the errno the driver answered
};

// The system calls behind the devices. Tests put a stand-in here: a regular file with the
// device's layout whose calls answer as the driver does.
struct NvramCalls {
    // Whether `path` is the device (the nvram driver's character device 10/144, or a missing
    // name in /dev) rather than a file.
    bool (*is_device)(const char* path);
    int (*open)(const char* path, int flags);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
    int (*set_checksum)(int fd);  // the driver's NVRAM_SETCKS; -1 with errno
    int (*close)(int fd);
    // The RTC driver's time (RTC_RD_TIME) and alarm (RTC_ALM_READ): 0, or an errno. A field of
    // the alarm below 0 is "any".
    int (*read_clock)(std::tm& time);
    int (*read_alarm)(std::tm& alarm);
};

// The calls in use: the system's unless a test gave others (nullptr gives the system's back).
const NvramCalls& nvram_calls();
void use_nvram_calls(const NvramCalls* calls);

bool is_nvram_device(const std::string& path);

class NvramDevice {
public:
    NvramDevice(std::string path, bool writing);
    ~NvramDevice();
    NvramDevice(const NvramDevice&) = delete;
    NvramDevice& operator=(const NvramDevice&) = delete;

    const std::string& path() const { return path_; }

    // The 114 bytes of 0Eh-7Fh.
    std::vector<uint8_t> read();
    // One byte at its CMOS address (0Eh-7Fh); the driver then sets the checksum.
    void write_byte(uint8_t address, uint8_t value);
    // The bytes of `wanted` (114, the device's layout) that differ from `held`, one write each,
    // in address order. Returns their addresses. When one fails, those already written are put
    // back as they were before the error is thrown, so nothing is left half-written.
    std::vector<uint8_t> write_changes(const std::vector<uint8_t>& held, const std::vector<uint8_t>& wanted);
    // The driver's NVRAM_SETCKS: the stored checksum becomes the sum.
    void set_checksum();

private:
    [[noreturn]] void fail(const char* doing, int error) const;
    std::string path_;
    int fd_ = -1;
};

// What the device's refusal `error` means, for `doing` ("read", "write", "open" ...).
std::string nvram_refusal(const std::string& path, const char* doing, int error);

// The machine's CMOS as a 128-byte chip image: 0Eh-7Fh from the device, the clock and the alarm
// from the RTC driver where it answers (in BCD and 24 hours, as register B 02h gives them).
// `unknown` receives what neither holds: always the status registers 0Ah-0Dh.
std::vector<uint8_t> read_machine_cmos(NvramDevice& device, UnknownBytes& unknown);

}  // namespace store
