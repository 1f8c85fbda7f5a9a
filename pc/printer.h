#pragma once
// The PC's parallel printer: what DOS handle 4 / PRN and BIOS INT 17h write to.
//
// Behind it is one of (MachineConfig::printer):
//   file:    appended to, created on the first byte (default PRINTER.TXT in C:'s directory);
//   command: a spooler run without a shell, started on the first byte and fed on its stdin,
//            closed (and waited for) at flush();
//   none:    no printer: not ready, and nothing is written.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace pc {

class Machine;

class Printer {
public:
    explicit Printer(Machine& machine);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // True when a printer is attached (file or command) and it has not failed.
    bool ready() const;
    // True once the file could not be opened or the command could not be started or fed.
    bool failed() const { return failed_; }

    // The INT 17h status byte: 90h (not busy, selected) when ready, 08h (I/O error) once the
    // printer has failed, 01h (time-out: nothing answers) when there is none.
    uint8_t status() const;

    // True while a printer command runs for the current job (flush() waits for it).
    bool command_running() const { return child_pid_ > 0; }

    // Where a file printer writes (empty for the others).
    const std::filesystem::path& file_path() const { return path_; }

    // Send bytes to the printer; they reach the file or the command at once. Returns false
    // when they could not be delivered (no printer, the file cannot be opened, the command
    // cannot be started or has stopped reading). A failure lasts: the printer stays not ready.
    bool write(const uint8_t* data, size_t size);
    // Finish the current job: the file is flushed, the command's stdin closed and the
    // command waited for. The next byte opens the file or starts the command again.
    // False when the job was not taken in full: the printer had failed, the file could not be
    // closed, or the command ended with a failure status or by a signal; that failure lasts
    // as a failed write's does.
    bool flush();

    // INT 17h status bits.
    static constexpr uint8_t STATUS_TIMEOUT = 0x01;
    static constexpr uint8_t STATUS_IO_ERROR = 0x08;
    static constexpr uint8_t STATUS_SELECTED = 0x10;
    static constexpr uint8_t STATUS_OUT_OF_PAPER = 0x20;
    static constexpr uint8_t STATUS_ACK = 0x40;
    static constexpr uint8_t STATUS_NOT_BUSY = 0x80;

private:
    bool open();
    bool send(const uint8_t* data, size_t size);
    bool close();

    Machine& machine_;
    std::filesystem::path path_;
    int fd_ = -1;  // the file, or the command's stdin
    int child_pid_ = -1;
    bool failed_ = false;
};

}  // namespace pc
