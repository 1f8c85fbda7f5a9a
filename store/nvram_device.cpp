/*
 * Reads and changes the machine's own CMOS through the Linux nvram driver, and fills in the clock
 * and alarm bytes, which that driver does not give, from the RTC device. The system calls go
 * through a replaceable table of functions, except the RTC's, which sit behind two of its entries.
 * A device object opens its descriptor on construction and closes it on destruction. Failures
 * become an NvramError carrying a message and the errno value; only a clock or alarm that cannot
 * be read is tolerated, and its bytes then stay marked unknown.
 */
#include "store/nvram_device.h"

#include <fcntl.h>
#include <linux/nvram.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "store/cmos_registers.h"
#include "store/printable_name.h"

namespace store {

// The set keeps the addresses ascending and free of duplicates, so 2Fh and 0Eh come out as "0Eh,
// 2Fh"; an empty set gives an empty text.
std::string address_list(const std::set<uint8_t>& addresses) {
    std::string text;
    for (uint8_t address : addresses) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%.2Xh", address);
        text += (text.empty() ? "" : ", ") + std::string(hex);
    }
    return text;
}

namespace {

constexpr const char* RTC_DEVICE = "/dev/rtc0";

// The nvram driver's character device (misc 10, minor 144, its number in the kernel's list of
// devices), under any name; also a name in /dev that is not there (no driver made it), which
// must not become a file of its own.
constexpr unsigned NVRAM_MAJOR = 10, NVRAM_MINOR = 144;

// stat follows symbolic links, so a link to the device counts too. A missing "/dev/nvram" gives
// ENOENT and is still taken for the device, while a missing "dump.bin" is not.
bool system_is_device(const char* path) {
    struct stat st {};
    if (::stat(path, &st) == 0)
        return S_ISCHR(st.st_mode) && major(st.st_rdev) == NVRAM_MAJOR && minor(st.st_rdev) == NVRAM_MINOR;
    return errno == ENOENT && std::strncmp(path, "/dev/", 5) == 0;
}

int system_open(const char* path, int flags) {
    return ::open(path, flags | O_CLOEXEC);
}

int system_set_checksum(int fd) {
    return ::ioctl(fd, NVRAM_SETCKS);
}

// struct rtc_time has the first nine fields of struct tm, in its order.
int read_rtc(unsigned long request, std::tm& out) {
    const int fd = ::open(RTC_DEVICE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct rtc_time t {};
    // errno is saved before the close, which could overwrite it.
    const int error = ::ioctl(fd, request, &t) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0) return error;
    // The caller's struct is touched only on success; fields the RTC does not supply become zero.
    out = std::tm{};
    out.tm_sec = t.tm_sec;
    out.tm_min = t.tm_min;
    out.tm_hour = t.tm_hour;
    out.tm_mday = t.tm_mday;
    out.tm_mon = t.tm_mon;
    out.tm_year = t.tm_year;
    out.tm_wday = t.tm_wday;
    return 0;
}

int system_read_clock(std::tm& time) {
    return read_rtc(RTC_RD_TIME, time);
}

int system_read_alarm(std::tm& alarm) {
    return read_rtc(RTC_ALM_READ, alarm);
}

// The entries are matched by position, so their order must follow the members of NvramCalls.
const NvramCalls SYSTEM_CALLS{system_is_device,    system_open, ::pread,           ::pwrite,
                              system_set_checksum, ::close,     system_read_clock, system_read_alarm};
const NvramCalls* calls_in_use = &SYSTEM_CALLS;

// Two packed decimal digits: 59 gives 5 << 4 | 9 = 59h. Hundreds are dropped.
uint8_t bcd(int value) {
    if (value < 0) return 0xFF;  // "any": an alarm field that matches every value
    return uint8_t(((value / 10 % 10) << 4) | (value % 10));
}

}  // namespace

const NvramCalls& nvram_calls() {
    return *calls_in_use;
}

// Null brings the system's own calls back. Only the pointer is kept, so the table must outlive its
// use, and a swap while a device is open sends that device's later calls, its close included, to
// the new table.
void use_nvram_calls(const NvramCalls* calls) {
    calls_in_use = calls ? calls : &SYSTEM_CALLS;
}

bool is_nvram_device(const std::string& path) {
    return nvram_calls().is_device(path.c_str());
}

std::string nvram_refusal(const std::string& path, const char* doing, int error) {
    const std::string name = quoted_name(path);
    switch (error) {
        case EIO:
            return "cannot " + std::string(doing) + " " + name +
                   ": the CMOS checksum is wrong, and the nvram driver refuses every read and write "
                   "until it is set (zeltir-cmos checksum --fix " +
                   printable_name(path) + ")";
        case ENOENT:
            return "cannot open " + name +
                   ": there is no such device (is the nvram driver loaded? modprobe nvram)";
        case ENODEV:
        case ENXIO:
            return "cannot open " + name + ": no driver answers it (modprobe nvram loads the nvram driver)";
        case EACCES:
        case EPERM:
            return "cannot " + std::string(doing) + " " + name +
                   ": permission denied (the machine's CMOS is root's to read and write)";
        case EROFS: return "cannot " + std::string(doing) + " " + name + ": it is on a read-only file system";
        case EBUSY: return "cannot open " + name + ": another program holds it";
        default: return "cannot " + std::string(doing) + " " + name + ": " + std::strerror(error);
    }
}

NvramDevice::NvramDevice(std::string path, bool writing) : path_(std::move(path)) {
    fd_ = nvram_calls().open(path_.c_str(), writing ? O_RDWR : O_RDONLY);
    // When this throws, the destructor does not run, and there is no descriptor to close.
    if (fd_ < 0) fail(writing ? "open for writing" : "open", errno);
}

NvramDevice::~NvramDevice() {
    if (fd_ >= 0) nvram_calls().close(fd_);
}

// Never returns; the callers rely on that. They pass errno as an argument, so it is read before
// building the message can change it.
void NvramDevice::fail(const char* doing, int error) const {
    throw NvramError(nvram_refusal(path_, doing, error), error);
}

std::vector<uint8_t> NvramDevice::read() {
    std::vector<uint8_t> bytes(NVRAM_SIZE);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = nvram_calls().pread(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read", errno);
        // End of file must stop the loop here: with no progress it would ask for the same bytes
        // for ever.
        if (n == 0)
            throw NvramError("cannot read " + quoted_name(path_) + ": it ends after " + std::to_string(done) +
                                 " bytes; the nvram driver gives 114",
                             EIO);
        done += size_t(n);
    }
    return bytes;
}

void NvramDevice::write_byte(uint8_t address, uint8_t value) {
    if (address < NVRAM_FIRST_ADDRESS || address >= NVRAM_CHIP_SIZE)
        throw NvramError(quoted_name(path_) + " holds the bytes of 0Eh-7Fh only", EINVAL);
    for (;;) {
        // The device's offset 0 is the first address it holds, 0Eh, so address 10h is written at
        // offset 2.
        const ssize_t n = nvram_calls().pwrite(fd_, &value, 1, off_t(address - NVRAM_FIRST_ADDRESS));
        if (n == 1) return;
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so EIO stands in for it.
        fail("write", n < 0 ? errno : EIO);
    }
}

// Both vectors must hold at least NVRAM_SIZE bytes in the device's layout, without the clock
// registers. Equal bytes are skipped, and the addresses written are returned in ascending order.
// The checksum is not set here.
std::vector<uint8_t> NvramDevice::write_changes(const std::vector<uint8_t>& held,
                                                const std::vector<uint8_t>& wanted) {
    std::vector<uint8_t> written;
    for (size_t offset = 0; offset < NVRAM_SIZE; ++offset) {
        if (held[offset] == wanted[offset]) continue;
        const auto address = uint8_t(NVRAM_FIRST_ADDRESS + offset);
        try {
            write_byte(address, wanted[offset]);
        } catch (const NvramError&) {
            // Puts the old values back in the bytes already changed. A failure here is swallowed,
            // so that the remaining bytes are still tried and the caller gets the first error.
            for (uint8_t back : written) {
                try {
                    write_byte(back, held[back - NVRAM_FIRST_ADDRESS]);
                } catch (const NvramError&) {}
            }
            throw;
        }
        written.push_back(address);
    }
    return written;
}

void NvramDevice::set_checksum() {
    if (nvram_calls().set_checksum(fd_) != 0) {
        // Saved at once, since building the messages could change errno.
        const int error = errno;
        if (error == EPERM || error == EACCES)
            throw NvramError("cannot set the checksum of " + quoted_name(path_) +
                                 ": permission denied (the nvram driver sets it for root only)",
                             error);
        fail("set the checksum of", error);
    }
}

std::vector<uint8_t> read_machine_cmos(NvramDevice& device, UnknownBytes& unknown) {
    std::vector<uint8_t> chip = chip_from_nvram(device.read());
    // Starts from the full set of unknown bytes; each successful read below clears the bits of
    // what it filled in. If the device read above throws, the caller's value is unchanged.
    unknown = NVRAM_UNKNOWN;
    std::tm t{};
    if (nvram_calls().read_clock(t) == 0) {
        chip[cmos::SECONDS] = bcd(t.tm_sec);
        chip[cmos::MINUTES] = bcd(t.tm_min);
        chip[cmos::HOURS] = bcd(t.tm_hour);
        chip[cmos::DAY_OF_WEEK] = uint8_t(t.tm_wday + 1);  // 1 = Sunday
        chip[cmos::DAY] = bcd(t.tm_mday);
        // tm_mon counts from 0 and the chip from 1.
        chip[cmos::MONTH] = bcd(t.tm_mon + 1);
        // tm_year counts from 1900, so 2024 is 124 and is stored as 24h.
        chip[cmos::YEAR] = bcd(t.tm_year % 100);
        // Bit n stands for address n: bits 0, 2 and 4 make 0015h, bits 6 to 9 make 03C0h, together
        // 03D5h.
        unknown &= UnknownBytes(~0x03D5);  // 00h, 02h, 04h, 06h-09h
    }
    std::tm alarm{};
    if (nvram_calls().read_alarm(alarm) == 0) {
        // A negative alarm field becomes FFh through bcd, the chip's "any value".
        chip[cmos::SECONDS_ALARM] = bcd(alarm.tm_sec);
        chip[cmos::MINUTES_ALARM] = bcd(alarm.tm_min);
        chip[cmos::HOURS_ALARM] = bcd(alarm.tm_hour);
        unknown &= UnknownBytes(~0x002A);  // 01h, 03h, 05h
    }
    return chip;
}

}  // namespace store
