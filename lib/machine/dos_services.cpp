// DOS services (INT 21h, INT 25h) and the general interrupt call.
#include <cstdlib>
#include <cstring>

#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"

namespace {

// The transfer buffer: where the program's data for a DOS call that takes a buffer lies, in
// conventional memory. A block of 64 KiB that DOS gives on first use, from the memory the
// program does not hold already; a program loaded high or beside resident programs finds it
// wherever DOS has room.
constexpr uint16_t BUFFER_PARAGRAPHS = 0x1000;
constexpr uint32_t BUFFER_SIZE = uint32_t(BUFFER_PARAGRAPHS) * 16;
constexpr uint16_t BUFFER_OFFSET = 0;
constexpr uint16_t ERROR_INSUFFICIENT_MEMORY = 0x08;

// Whether the transfer buffer is there, asked for now if not; dos_error says why not.
bool have_buffer()
{
    if (transfer_segment != 0)
        return true;
    pc::Registers r;
    r.ax = 0x4800;
    r.bx = BUFFER_PARAGRAPHS;
    attached_machine().interrupt(0x21, r);
    if (r.carry()) {
        dos_error = r.ax != 0 ? r.ax : ERROR_INSUFFICIENT_MEMORY;
        return false;
    }
    transfer_segment = r.ax;
    return true;
}

// The program's bytes into the transfer buffer and back; the whole buffer is one copy more
// than a string move's count.
void to_buffer(const void* bytes, int count)
{
    copy_to_far(bytes, transfer_segment, BUFFER_OFFSET, count);
}

void from_buffer(void* bytes, int count)
{
    uint8_t* to = static_cast<uint8_t*>(bytes);
    for (int done = 0; done < count;) {
        const int n = count - done < 0xFFFF ? count - done : 0xFFFF;
        attached_machine().far_read(transfer_segment, uint16_t(BUFFER_OFFSET + done), to + done,
                                    uint16_t(n));
        done += n;
    }
}

// The registers point DS:DX at the transfer buffer.
void point_at_buffer(pc::Registers& r)
{
    r.ds = transfer_segment;
    r.dx = BUFFER_OFFSET;
}

// A DOS name into the transfer buffer, terminator included (a name longer than the buffer
// is cut there, so DOS still finds its end).
void put_name(const char* name)
{
    size_t n = std::strlen(name);
    if (n > BUFFER_SIZE - 1)
        n = BUFFER_SIZE - 1;
    to_buffer(name, int(n));
    attached_machine().poke8(transfer_segment, uint16_t(BUFFER_OFFSET + n), 0);
}

// A byte count or parameter block that cannot be passed to DOS (a negative count, or more than
// CX or the transfer buffer holds) is refused before anything is copied, with this code.
constexpr uint16_t ERROR_INVALID_PARAMETER = 0x57;
constexpr int LARGEST_COUNT = 0xFFFF;

// Whether `count` can go to DOS in CX; a count that cannot is refused with dos_error set.
bool passable_count(int count)
{
    if (count >= 0 && count <= LARGEST_COUNT)
        return true;
    dos_error = ERROR_INVALID_PARAMETER;
    return false;
}

// INT `number`; on carry the error code (AX) goes to dos_error and the result is false.
bool dos_call(pc::Registers& r, int number = 0x21)
{
    attached_machine().interrupt(uint8_t(number), r);
    if (r.carry()) {
        dos_error = r.ax;
        return false;
    }
    return true;
}

int open_with(int function, const char* name, pc::Registers r)
{
    if (!have_buffer())
        return -1;
    put_name(name);
    r.set_ah(uint8_t(function));
    point_at_buffer(r);
    return dos_call(r) ? r.ax : -1;
}

// The parameter block of each generic IOCTL request, as DOS lays it out. The device
// parameters are the fixed part (special functions, device type, attributes, cylinders,
// media type, 31-byte BIOS parameter block); setting them also passes the track layout that
// follows (a sector count and that many number/size pairs).
constexpr int DEVICE_PARAMS_SIZE = 38;
constexpr int TRACK_IO_SIZE = 13;     // special, head, cylinder, first sector, count, far address
constexpr int TRACK_FORMAT_SIZE = 7;  // special, head, cylinder, track count

// The size of the request's parameter block, or -1 when it does not fit the transfer buffer.
int block_size(int minor, const uint8_t* block)
{
    switch (minor) {
    case 0x40: {
        const int sectors = block[DEVICE_PARAMS_SIZE] | (block[DEVICE_PARAMS_SIZE + 1] << 8);
        const int size = DEVICE_PARAMS_SIZE + 2 + 4 * sectors;
        return size <= int(BUFFER_SIZE) ? size : -1;
    }
    case 0x60:
        return DEVICE_PARAMS_SIZE;
    case 0x41:
    case 0x61:
        return TRACK_IO_SIZE;
    default:
        return TRACK_FORMAT_SIZE;
    }
}

int generic_ioctl(int minor, int drive, void* block)
{
    uint8_t* bytes = static_cast<uint8_t*>(block);
    const int size = block_size(minor, bytes);
    if (size < 0) {
        dos_error = ERROR_INVALID_PARAMETER;
        return -1;
    }
    if (!have_buffer())
        return -1;
    to_buffer(bytes, size);
    pc::Registers r;
    r.ax = 0x440D;
    r.set_bl(uint8_t(drive + 1));
    r.cx = uint16_t(0x0800 | minor);
    point_at_buffer(r);
    const bool ok = dos_call(r);
    from_buffer(bytes, size);
    return ok ? 0 : -1;
}

}  // namespace

int call_interrupt(int number, const RegisterBlock* in, RegisterBlock* out)
{
    // Every input is taken before anything is stored, so `out` may be `in`.
    pc::Registers r;
    r.ax = in->ax;
    r.bx = in->bx;
    r.cx = in->cx;
    r.dx = in->dx;
    r.si = in->si;
    r.di = in->di;
    r.bp = in->bp;
    r.ds = in->ds;
    r.es = in->es;
    const uint16_t flags = attached_machine().interrupt(uint8_t(number), r);
    *out = RegisterBlock{r.ax, r.bx, r.cx, r.dx, r.di, r.si, r.bp, r.sp, r.cs, r.ds, r.es, r.ss};
    return flags;
}

int file_create(const char* name, int attributes)
{
    pc::Registers r;
    r.cx = uint16_t(attributes);
    return open_with(0x3C, name, r);
}

int file_create_new(const char* name, int attributes)
{
    pc::Registers r;
    r.cx = uint16_t(attributes);
    return open_with(0x5B, name, r);
}

int file_open(const char* name, int access_mode)
{
    pc::Registers r;
    r.set_al(uint8_t(access_mode));
    return open_with(0x3D, name, r);
}

int file_close(int handle)
{
    pc::Registers r;
    r.ax = 0x3E00;
    r.bx = uint16_t(handle);
    return dos_call(r) ? 0 : -1;
}

int file_read(int handle, int count, void* buffer)
{
    if (!passable_count(count) || !have_buffer())
        return 0;
    pc::Registers r;
    r.ax = 0x3F00;
    r.bx = uint16_t(handle);
    r.cx = uint16_t(count);
    point_at_buffer(r);
    if (!dos_call(r))
        return 0;
    const int got = r.ax <= count ? r.ax : count;
    from_buffer(buffer, got);
    return got;
}

int file_write(int handle, int count, const void* buffer)
{
    if (!passable_count(count) || !have_buffer())
        return 0;
    const uint16_t n = uint16_t(count);
    to_buffer(buffer, n);
    pc::Registers r;
    r.ax = 0x4000;
    r.bx = uint16_t(handle);
    r.cx = n;
    point_at_buffer(r);
    return dos_call(r) ? r.ax : 0;
}

int current_drive()
{
    pc::Registers r;
    r.ax = 0x1900;
    return issue_interrupt(0x21, r).al();
}

int select_drive(int drive)
{
    pc::Registers r;
    r.ax = 0x0E00;
    r.set_dl(uint8_t(drive));
    return issue_interrupt(0x21, r).al();
}

int drive_ready(int drive)
{
    // One sector, logical sector 1, into the transfer buffer; the data is not looked at.
    // INT 25h leaves the caller's flags on the stack; the PC's call returns with them
    // already removed.
    if (!have_buffer())
        return 0;
    pc::Registers r;
    r.set_al(uint8_t(drive));
    r.cx = 1;
    r.dx = 1;
    r.ds = transfer_segment;
    r.bx = BUFFER_OFFSET;
    return dos_call(r, 0x25) ? 1 : 0;
}

int psp_segment()
{
    pc::Registers r;
    r.ax = 0x6200;
    return issue_interrupt(0x21, r).bx;
}

void set_psp(int segment)
{
    pc::Registers r;
    r.ax = 0x5000;
    r.bx = uint16_t(segment);
    issue_interrupt(0x21, r);
}

void dos_exit(int code)
{
    pc::Registers r;
    r.ax = uint16_t(0x4C00 | (code & 0xFF));
    issue_interrupt(0x21, r);
    std::abort();  // DOS does not come back from function 4Ch
}

int ioctl_get_device_params(int drive, void* block) { return generic_ioctl(0x60, drive, block); }
int ioctl_set_device_params(int drive, void* block) { return generic_ioctl(0x40, drive, block); }
int ioctl_read_track(int drive, void* block) { return generic_ioctl(0x61, drive, block); }
int ioctl_write_track(int drive, void* block) { return generic_ioctl(0x41, drive, block); }
int ioctl_format_track(int drive, void* block) { return generic_ioctl(0x42, drive, block); }
int ioctl_verify_track(int drive, void* block) { return generic_ioctl(0x62, drive, block); }

void dos_file_stamp(uint16_t* time_out, uint16_t* date_out)
{
    pc::Registers d;
    d.ax = 0x2A00;
    d = issue_interrupt(0x21, d);
    pc::Registers t;
    t.ax = 0x2C00;
    t = issue_interrupt(0x21, t);
    *date_out = uint16_t(((d.cx - 1980) * 16 + d.dh()) * 32 + d.dl());
    *time_out = uint16_t(t.cl() * 32 + t.ch() * 2048 + t.dh() / 2);
}
