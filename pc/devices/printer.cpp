#include "pc/devices/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "pc/event_wait.h"
#include "pc/machine_config.h"
#include "pc/time_source.h"

extern char** environ;

namespace pc {

namespace {

// With a virtual clock the PC's time does not wait for the world: each tick of a printer wait
// gives the host this long to take the bytes or end the command.
constexpr int HOST_WAIT_PER_TICK_MS = 10;

bool names_a_fifo(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

Printer::Printer(const MachineConfig& config, TimeSource& time, EventWait& wait)
    : config_(config), time_(time), wait_(wait) {
    const PrinterConfig& printer = config_.printer;
    if (printer.kind == PrinterConfig::Kind::file) {
        if (!printer.file.empty()) {
            path_ = printer.file;
        } else {
            const auto& c_drive = config_.drives[2];
            // Without a working directory DOS refuses to start; the path is then never used.
            std::error_code ec;
            path_ = (c_drive ? *c_drive : std::filesystem::current_path(ec)) / "PRINTER.TXT";
        }
    }
}

Printer::~Printer() {
    // A job still under way when the PC goes (a signal ended the run) is given up.
    close();
}

bool Printer::ready() const {
    return config_.printer.kind != PrinterConfig::Kind::none && !failed_;
}

uint8_t Printer::status() {
    const PrinterConfig::Kind kind = config_.printer.kind;
    if (kind == PrinterConfig::Kind::none) return STATUS_TIMEOUT;
    if (failed_) return STATUS_IO_ERROR;
    // A FIFO is ready only while someone reads it.
    if (kind == PrinterConfig::Kind::file && fd_ < 0 && names_a_fifo(path_)) {
        const Opened opened = open();
        if (opened == Opened::not_ready) return STATUS_TIMEOUT;
        if (opened == Opened::failed) {
            fail();
            return STATUS_IO_ERROR;
        }
        progress_ns_ = time_.now_ns();
    }
    if (!port_.empty()) {
        if (!pump()) {
            fail();
            return STATUS_IO_ERROR;
        }
        if (!port_.empty()) return STATUS_SELECTED;  // busy
    }
    return STATUS_NOT_BUSY | STATUS_SELECTED;
}

bool Printer::write(const uint8_t* data, size_t size) {
    if (!ready()) return false;
    if (size == 0) return true;
    if (fd_ < 0) {
        const Opened opened = open();
        if (opened == Opened::not_ready) return false;
        if (opened == Opened::failed) {
            fail();
            return false;
        }
    }
    if (port_.empty()) progress_ns_ = time_.now_ns();
    port_.append(reinterpret_cast<const char*>(data), size);
    bool refused = !pump();
    if (!refused && port_.size() > PORT_BYTES) {
        const bool in_time = wait_until([&] {
            refused = !pump();
            return refused || port_.size() <= PORT_BYTES;
        });
        refused = refused || !in_time;
    }
    if (refused) {
        fail();
        return false;
    }
    return true;
}

bool Printer::flush() {
    if (fd_ < 0 && child_pid_ <= 0) return !failed_;
    progress_ns_ = time_.now_ns();
    bool refused = false;
    bool ok = wait_until([&] {
        refused = !pump();
        return refused || port_.empty();
    });
    ok = ok && !refused;
    if (ok) {
        if (::close(fd_) != 0 && errno != EINTR) ok = false;
        fd_ = -1;
        // The end of the job: a spooler says only now whether it took the bytes.
        if (child_pid_ > 0) {
            command_failed_ = false;
            ok = wait_until([&] { return command_ended(); }) && !command_failed_ && ok;
        }
    }
    if (!ok) fail();
    return !failed_;
}

Printer::Opened Printer::open() {
    const PrinterConfig& config = config_.printer;
    if (config.kind == PrinterConfig::Kind::file) {
        // Non-blocking: a FIFO without a reader must not hold the PC in open().
        const int fd =
            ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) return errno == ENXIO && names_a_fifo(path_) ? Opened::not_ready : Opened::failed;
        // Only what takes a stream of bytes is a printer: no socket, block device or directory.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
            ::close(fd);
            return Opened::failed;
        }
        fd_ = fd;
        return Opened::yes;
    }
    if (config.command.empty()) return Opened::failed;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Opened::failed;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The spooler's own output would land on the PC's screen, the terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A process group of its own, so that a job given up ends with everything it started;
    // no signal blocked, whatever the PC had blocked at the moment.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    std::vector<char*> argv;
    for (const std::string& arg : config.command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (error != 0) {
        ::close(fds[1]);
        return Opened::failed;
    }
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    child_pid_ = pid;
    fd_ = fds[1];
    return Opened::yes;
}

bool Printer::pump() {
    if (port_.empty()) return true;
    if (fd_ < 0) return false;
    // A spooler that has stopped reading must not kill the PC with SIGPIPE: block it for the
    // write and take the pending signal away again.
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    bool ok = true;
    size_t taken = 0;
    while (taken < port_.size()) {
        const ssize_t n = ::write(fd_, port_.data() + taken, port_.size() - taken);
        if (n > 0) {
            taken += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // busy: the rest waits
        if (n < 0 && errno == EPIPE) {
            timespec no_wait{};
            sigtimedwait(&pipe_signal, nullptr, &no_wait);
        }
        ok = false;
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (taken > 0) {
        port_.erase(0, taken);
        progress_ns_ = time_.now_ns();
    }
    return ok;
}

bool Printer::command_ended() {
    if (child_pid_ <= 0) return true;
    int status = 0;
    const pid_t waited = ::waitpid(child_pid_, &status, WNOHANG);
    if (waited == 0 || (waited < 0 && errno == EINTR)) return false;  // still running (or stopped)
    // With SIGCHLD ignored by whoever started us the child is reaped unseen (ECHILD): no status
    // to judge by, and no sign of a failure either.
    if (waited == child_pid_ && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) command_failed_ = true;
    child_pid_ = -1;
    return true;
}

template <typename Done>
bool Printer::wait_until(Done done) {
    TimeSource& time = time_;
    // The wait runs with interrupts on, as the BIOS's printer loop does: the clock ticks on.
    struct InterruptsOn {
        EventWait& wait;
        bool was_on;
        ~InterruptsOn() {
            if (!was_on) wait.set_interrupt_flag(false);
        }
    } interrupts{wait_, wait_.interrupt_flag()};
    if (!interrupts.was_on) wait_.set_interrupt_flag(true);
    for (;;) {
        if (done()) return true;
        if (time.now_ns() - progress_ns_ >= PRINTER_TIMEOUT_NS) return false;
        if (time.is_virtual()) {
            for (int ms = 0; ms < HOST_WAIT_PER_TICK_MS; ++ms) {
                if (fd_ >= 0 && !port_.empty()) {
                    pollfd p{fd_, POLLOUT, 0};
                    ::poll(&p, 1, 1);
                } else {
                    ::usleep(1000);
                }
                if (done()) return true;
            }
        }
        wait_.sleep_until_next_event();
    }
}

void Printer::fail() {
    failed_ = true;
    close();
}

void Printer::abandon_command() {
    if (child_pid_ <= 0) return;
    // SIGKILL ends a spooler that stopped itself too; its group goes with it.
    ::kill(-child_pid_, SIGKILL);
    ::kill(child_pid_, SIGKILL);
    while (::waitpid(child_pid_, nullptr, 0) < 0 && errno == EINTR) {}
    child_pid_ = -1;
}

void Printer::close() {
    port_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    abandon_command();
}

}  // namespace pc
