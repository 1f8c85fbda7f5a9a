#include "pc/printer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "pc/machine.h"

extern char** environ;

namespace pc {

Printer::Printer(Machine& machine) : machine_(machine) {
    const PrinterConfig& config = machine_.config().printer;
    if (config.kind == PrinterConfig::Kind::file) {
        if (!config.file.empty()) {
            path_ = config.file;
        } else {
            const auto& c_drive = machine_.config().drives[2];
            // Without a working directory DOS refuses to start; the path is then never used.
            std::error_code ec;
            path_ = (c_drive ? *c_drive : std::filesystem::current_path(ec)) / "PRINTER.TXT";
        }
    }
}

Printer::~Printer() {
    close();
}

bool Printer::ready() const {
    return machine_.config().printer.kind != PrinterConfig::Kind::none && !failed_;
}

uint8_t Printer::status() const {
    if (machine_.config().printer.kind == PrinterConfig::Kind::none) return STATUS_TIMEOUT;
    if (failed_) return STATUS_IO_ERROR;
    return STATUS_NOT_BUSY | STATUS_SELECTED;
}

bool Printer::write(const uint8_t* data, size_t size) {
    if (!ready()) return false;
    if (size == 0) return true;
    if ((fd_ < 0 && !open()) || !send(data, size)) {
        failed_ = true;
        close();
        return false;
    }
    return true;
}

bool Printer::flush() {
    if (!close()) failed_ = true;
    return !failed_;
}

bool Printer::open() {
    const PrinterConfig& config = machine_.config().printer;
    if (config.kind == PrinterConfig::Kind::file) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        return fd_ >= 0;
    }
    if (config.command.empty()) return false;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The spooler's own output would land on the PC's screen, the terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : config.command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (error != 0) {
        ::close(fds[1]);
        return false;
    }
    child_pid_ = pid;
    fd_ = fds[1];
    return true;
}

bool Printer::send(const uint8_t* data, size_t size) {
    // A spooler that has stopped reading must not kill the PC with SIGPIPE: block it for the
    // write and take the pending signal away again.
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    bool ok = true;
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (errno == EPIPE) {
                timespec no_wait{};
                sigtimedwait(&pipe_signal, nullptr, &no_wait);
            }
            ok = false;
            break;
        }
        data += n;
        size -= size_t(n);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

bool Printer::close() {
    bool ok = true;
    if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) ok = false;
    fd_ = -1;
    if (child_pid_ > 0) {
        // A spooler that exits at once may still have been handed every byte by the pipe;
        // only its exit status tells whether it took the job.
        int status = 0;
        pid_t waited;
        while ((waited = ::waitpid(child_pid_, &status, 0)) < 0 && errno == EINTR) {}
        // With SIGCHLD ignored by whoever started us the child is reaped unseen (ECHILD):
        // no status to judge by, and no sign of a failure either.
        if (waited == child_pid_ && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) ok = false;
    }
    child_pid_ = -1;
    return ok;
}

}  // namespace pc
