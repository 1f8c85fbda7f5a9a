#pragma once
// The PC's parallel printer: what DOS handle 4 / PRN and BIOS INT 17h write to.
//
// Behind it is one of (MachineConfig::printer):
//   file:    appended to, created on the first byte (default PRINTER.TXT in C:'s directory);
//            a regular file, a FIFO or a character device, opened without blocking: a FIFO
//            that nobody reads is a printer that is not ready;
//   command: a spooler run without a shell (in a process group of its own), started on the
//            first byte and fed on its stdin, closed (and waited for) at flush();
//   none:    no printer: not ready, and nothing is written.
//
// The PC never blocks on the printer. Bytes it cannot take at once wait in the port; while
// they do, the port answers busy, and a writer that must see them delivered (a full port, the
// end of a job) waits as the PC waits for a key: the clock ticks, the front-end shows the
// screen, takes keys and signals. A job that makes no progress for PRINTER_TIMEOUT_NS of PC
// time (bytes not taken, a spooler that does not end, one that stopped itself) has failed:
// the spooler is killed and the port answers time-out.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pc {

struct MachineConfig;
class TimeSource;
class EventWait;

class Printer {
public:
    // The printer named in the configuration (a default file lies in drive C:'s directory);
    // its time-outs run on the PC's time, and its waits are the machine's.
    Printer(const MachineConfig& config, TimeSource& time, EventWait& wait);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // True when a printer is attached (file or command) and it has not failed.
    bool ready() const;
    // True once the file could not be opened, the command could not be started or fed, or a
    // job was not taken in time.
    bool failed() const { return failed_; }

    // The INT 17h status byte: 90h (not busy, selected) when ready, 10h (busy) while bytes
    // wait in the port, 08h (I/O error) once the printer has failed, 01h (time-out: nothing
    // answers) when there is none or a FIFO printer has no reader.
    uint8_t status();

    // Send bytes to the printer. They go as far as the file or command takes them at once, the
    // rest waits in the port; a port holding more than PORT_BYTES waits until it holds no more.
    // False when they could not be delivered (no printer, a FIFO without a reader, the file
    // cannot be opened, the command cannot be started, has stopped reading or took too long).
    // A failure lasts: the printer stays not ready (a FIFO without a reader is only not ready).
    bool write(const uint8_t* data, size_t size);
    // Finish the current job: every byte delivered, the file closed, the command's stdin
    // closed and the command waited for. The next byte opens the file or starts the command
    // again. False when the job was not taken in full: the printer had failed, the file could
    // not be closed, the command ended with a failure status or by a signal, or it did not
    // finish in time; that failure lasts as a failed write's does.
    bool flush();

    // INT 17h status bits.
    static constexpr uint8_t STATUS_TIMEOUT = 0x01;
    static constexpr uint8_t STATUS_IO_ERROR = 0x08;
    static constexpr uint8_t STATUS_SELECTED = 0x10;
    static constexpr uint8_t STATUS_OUT_OF_PAPER = 0x20;
    static constexpr uint8_t STATUS_ACK = 0x40;
    static constexpr uint8_t STATUS_NOT_BUSY = 0x80;

    // How long (PC time) a job may go without progress before it has failed.
    static constexpr int64_t PRINTER_TIMEOUT_NS = 10'000'000'000;
    // What the port holds before a writer waits for it to empty.
    static constexpr size_t PORT_BYTES = 4096;

private:
    enum class Opened { yes, not_ready, failed };
    Opened open();
    // Hand on what the port holds; false when the file or command refused it for good.
    bool pump();
    // True once the command has ended (its status judged), false while it runs.
    bool command_ended();
    // Wait as the PC waits until `done` says so; false when the job made no progress in time.
    template <typename Done>
    bool wait_until(Done done);
    // The job is given up: its bytes dropped, the file closed, the command killed.
    void fail();
    void close();
    void abandon_command();

    const MachineConfig& config_;
    TimeSource& time_;
    EventWait& wait_;
    std::filesystem::path path_;
    int fd_ = -1;  // the file, or the command's stdin; non-blocking
    int child_pid_ = -1;
    bool command_failed_ = false;  // the command ended with a failure status or by a signal
    std::string port_;             // bytes not yet taken
    int64_t progress_ns_ = 0;      // PC time of the job's last progress
    bool failed_ = false;
};

}  // namespace pc
