// The handle functions of INT 21h: create, open, close, read, write, seek.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "pc/devices/printer.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/time_source.h"
#include "store/battery_file.h"

namespace pc {

namespace {

constexpr size_t NAME_LIMIT = 128;                 // DOS takes names of at most 128 bytes with the NUL
constexpr uint32_t LARGEST_POSITION = 0xFFFFFFFF;  // a FAT file holds up to 4 GiB - 1

OpenFile* handle_entry(DosState& dos, uint16_t handle) {
    return handle < dos.handles.size() ? dos.handles[handle].get() : nullptr;
}

int free_handle(DosState& dos) {
    for (size_t i = 0; i < dos.handles.size(); ++i)
        if (!dos.handles[i]) return int(i);
    return -1;
}

uint16_t install(DosState& dos, Registers& regs, int slot, std::unique_ptr<OpenFile> file) {
    dos.handles[size_t(slot)] = std::move(file);
    regs.ax = uint16_t(slot);
    dos_succeed(regs);
    return 0;
}

std::unique_ptr<OpenFile> device_file(DosDevice device, uint8_t access) {
    auto file = std::make_unique<OpenFile>();
    file->device = device;
    file->access = access;
    return file;
}

uint16_t error_from_errno(int error, NameUse use, bool must_be_new) {
    switch (error) {
        case ENOENT: return use == NameUse::open ? Dos::ERROR_FILE_NOT_FOUND : Dos::ERROR_PATH_NOT_FOUND;
        case ENOTDIR: return Dos::ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return Dos::ERROR_TOO_MANY_OPEN_FILES;
        case EEXIST: return must_be_new ? Dos::ERROR_FILE_EXISTS : Dos::ERROR_ACCESS_DENIED;
        default: return Dos::ERROR_ACCESS_DENIED;  // permissions, read-only media, links
    }
}

// The name at DS:DX, parsed and looked up on its drive. Returns 0 or the DOS error.
uint16_t resolve(DosState& dos, const Registers& regs, NameUse use, DosPath& path, HostEntry& entry) {
    std::string name;
    if (!read_asciiz(dos.machine, regs.ds, regs.dx, NAME_LIMIT, name)) return Dos::ERROR_PATH_NOT_FOUND;
    if (uint16_t error = parse_dos_name(name, dos.current_drive, use, path)) return error;
    if (!dos.drives.exists(path.drive)) return Dos::ERROR_PATH_NOT_FOUND;
    if (path.device != DosDevice::none && path.dirs.empty()) return 0;  // no disk needed
    if (!dos.drives.ready(path.drive)) return Dos::ERROR_NOT_READY;
    return find_host_entry(dos.drives.root_fd(path.drive), path, entry);
}

// Open a host entry found by resolve(); only regular files, never through a link, never
// blocking on a FIFO.
int open_regular(const HostEntry& entry, int flags, mode_t mode, int& error) {
    int fd = ::openat(entry.dir.get(), entry.name.c_str(),
                      flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = EACCES;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The PC's battery file and its lock file are the PC's for the whole run: a program may read
// them, never write them behind the chip's back.
bool machine_owns(DosState& dos, const HostEntry& entry) {
    return dos.machine.battery().owns(entry.dir.get(), entry.name);
}

uint16_t printer_write(DosState& dos, const uint8_t* data, size_t size) {
    Printer& printer = dos.machine.printer();
    if (printer.write(data, size)) return 0;
    // No printer, or a FIFO that nobody reads: not ready; a printer that failed: a write fault.
    return printer.failed() ? Dos::ERROR_WRITE_FAULT : Dos::ERROR_NOT_READY;
}

}  // namespace

void reset_handles(DosState& dos) {
    close_all_files(dos);
    dos.handles[0] = device_file(DosDevice::con, 2);
    dos.handles[1] = device_file(DosDevice::con, 2);
    dos.handles[2] = device_file(DosDevice::con, 2);
    dos.handles[3] = device_file(DosDevice::aux, 2);
    dos.handles[4] = device_file(DosDevice::prn, 2);
}

void close_all_files(DosState& dos) {
    for (auto& file : dos.handles) file.reset();
}

void dos_create(DosState& dos, Registers& regs, bool must_be_new) {
    const uint16_t attributes = regs.cx;
    // A volume label or a directory cannot be made by creating a file.
    if (attributes & 0x18) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
    int slot = free_handle(dos);
    if (slot < 0) return dos_fail(regs, Dos::ERROR_TOO_MANY_OPEN_FILES);
    DosPath path;
    HostEntry entry;
    if (uint16_t error = resolve(dos, regs, NameUse::create, path, entry)) return dos_fail(regs, error);
    if (path.device != DosDevice::none) {
        if (must_be_new) return dos_fail(regs, Dos::ERROR_FILE_EXISTS);
        install(dos, regs, slot, device_file(path.device, 2));
        return;
    }
    if (machine_owns(dos, entry)) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
    const bool read_only = attributes & 0x01;
    int fd = -1, error = 0;
    if (entry.exists) {
        if (must_be_new) return dos_fail(regs, Dos::ERROR_FILE_EXISTS);
        if (!entry.is_regular || entry.read_only) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
        fd = open_regular(entry, O_RDWR, 0, error);
        if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
        }
        if (fd >= 0 && read_only) {
            struct stat st {};
            if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & 07555);
        }
    } else {
        // The creating handle may write even when the file is made read-only.
        fd = open_regular(entry, O_RDWR | O_CREAT | O_EXCL, read_only ? 0444 : 0666, error);
    }
    if (fd < 0) return dos_fail(regs, error_from_errno(error, NameUse::create, must_be_new));
    auto file = std::make_unique<OpenFile>();
    file->fd.reset(fd);
    file->access = 2;
    install(dos, regs, slot, std::move(file));
}

void dos_open(DosState& dos, Registers& regs) {
    const uint8_t access = regs.al() & 0x07;  // the sharing and inheritance bits are ignored
    if (access > 2) return dos_fail(regs, Dos::ERROR_INVALID_ACCESS);
    int slot = free_handle(dos);
    if (slot < 0) return dos_fail(regs, Dos::ERROR_TOO_MANY_OPEN_FILES);
    DosPath path;
    HostEntry entry;
    if (uint16_t error = resolve(dos, regs, NameUse::open, path, entry)) return dos_fail(regs, error);
    if (path.device != DosDevice::none) {
        install(dos, regs, slot, device_file(path.device, access));
        return;
    }
    if (!entry.exists) return dos_fail(regs, Dos::ERROR_FILE_NOT_FOUND);
    if (!entry.is_regular) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
    // The read-only attribute holds for every user, root too, as it does under DOS.
    if (access != 0 && entry.read_only) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
    if (access != 0 && machine_owns(dos, entry)) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
    constexpr int modes[3] = {O_RDONLY, O_WRONLY, O_RDWR};
    int error = 0;
    int fd = open_regular(entry, modes[access], 0, error);
    if (fd < 0) return dos_fail(regs, error_from_errno(error, NameUse::open, false));
    auto file = std::make_unique<OpenFile>();
    file->fd.reset(fd);
    file->access = access;
    install(dos, regs, slot, std::move(file));
}

void dos_close(DosState& dos, Registers& regs) {
    if (!handle_entry(dos, regs.bx)) return dos_fail(regs, Dos::ERROR_INVALID_HANDLE);
    dos.handles[regs.bx].reset();
    dos_succeed(regs);
}

void dos_read(DosState& dos, Registers& regs) {
    OpenFile* file = handle_entry(dos, regs.bx);
    if (!file) return dos_fail(regs, Dos::ERROR_INVALID_HANDLE);
    if (file->access == 1) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
    std::vector<uint8_t> buffer(regs.cx);
    size_t count = 0;
    switch (file->device) {
        case DosDevice::con: count = console_read(dos, buffer.data(), buffer.size()); break;
        case DosDevice::clock: {
            std::array<uint8_t, 6> record = clock_device_record(dos);
            count = std::min(buffer.size(), record.size());
            std::copy_n(record.begin(), count, buffer.begin());
            break;
        }
        case DosDevice::none: {
            ssize_t n = ::pread(file->fd.get(), buffer.data(), buffer.size(), off_t(file->position));
            if (n < 0) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
            count = size_t(n);
            file->position += uint32_t(count);
            break;
        }
        default: break;  // AUX, NUL and the printers give end of file at once
    }
    copy_to_pc(dos.machine, regs.ds, regs.dx, buffer.data(), count);
    regs.ax = uint16_t(count);
    dos_succeed(regs);
}

void dos_write(DosState& dos, Registers& regs) {
    OpenFile* file = handle_entry(dos, regs.bx);
    if (!file) return dos_fail(regs, Dos::ERROR_INVALID_HANDLE);
    if (file->access == 0) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
    std::vector<uint8_t> buffer(regs.cx);
    copy_from_pc(dos.machine, regs.ds, regs.dx, buffer.data(), buffer.size());
    size_t count = buffer.size();
    switch (file->device) {
        case DosDevice::con:
            for (uint8_t ch : buffer) console_put(dos, ch);
            break;
        case DosDevice::prn:
            if (count > 0)
                if (uint16_t error = printer_write(dos, buffer.data(), count)) return dos_fail(regs, error);
            break;
        case DosDevice::lpt2:
        case DosDevice::lpt3:
            // No printer stands behind the second and third parallel ports.
            if (count > 0) return dos_fail(regs, Dos::ERROR_NOT_READY);
            break;
        case DosDevice::none: {
            if (count == 0) {
                // A write of no bytes sets the file's length to the position.
                if (::ftruncate(file->fd.get(), off_t(file->position)) != 0)
                    return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
                break;
            }
            count = std::min<size_t>(count, LARGEST_POSITION - file->position);
            size_t done = 0;
            int error = 0;
            while (done < count) {
                ssize_t n = ::pwrite(file->fd.get(), buffer.data() + done, count - done,
                                     off_t(file->position) + off_t(done));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) error = errno;
                if (n <= 0) break;
                done += size_t(n);
            }
            // A full disk gives a short count, not an error, as DOS does.
            if (done == 0 && error != 0 && error != ENOSPC && error != EFBIG)
                return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
            count = done;
            file->position += uint32_t(done);
            break;
        }
        default: break;  // AUX, NUL and CLOCK$ take everything (the clock is not set)
    }
    regs.ax = uint16_t(count);
    dos_succeed(regs);
}

void dos_seek(DosState& dos, Registers& regs) {
    OpenFile* file = handle_entry(dos, regs.bx);
    if (!file) return dos_fail(regs, Dos::ERROR_INVALID_HANDLE);
    const uint8_t origin = regs.al();
    if (origin > 2) return dos_fail(regs, Dos::ERROR_INVALID_FUNCTION);
    if (file->device == DosDevice::none) {
        const uint32_t offset = (uint32_t(regs.cx) << 16) | regs.dx;
        uint32_t base = 0;
        if (origin == 1) base = file->position;
        if (origin == 2) {
            struct stat st {};
            if (::fstat(file->fd.get(), &st) != 0) return dos_fail(regs, Dos::ERROR_ACCESS_DENIED);
            base = uint32_t(st.st_size);
        }
        // A position before the start wraps to a large one, as DOS allows; reads there give
        // nothing and writes stop at 4 GiB.
        file->position = base + offset;
    }
    regs.ax = uint16_t(file->position);
    regs.dx = uint16_t(file->position >> 16);
    dos_succeed(regs);
}

void dos_commit(DosState& dos, Registers& regs) {
    OpenFile* file = handle_entry(dos, regs.bx);
    if (!file) return dos_fail(regs, Dos::ERROR_INVALID_HANDLE);
    switch (file->device) {
        case DosDevice::prn:
            // The end of the job: a spooler says only now whether it took the bytes. It may
            // take its time over them: the PC waits as for a key, so the screen shows what the
            // program wrote before ("Printing...") and the clock runs, as on a real PC.
            if (!dos.machine.printer().flush()) return dos_fail(regs, Dos::ERROR_WRITE_FAULT);
            break;
        case DosDevice::none:
            if (::fsync(file->fd.get()) != 0) return dos_fail(regs, Dos::ERROR_WRITE_FAULT);
            break;
        default: break;  // the other devices hold nothing back
    }
    dos_succeed(regs);
}

}  // namespace pc
