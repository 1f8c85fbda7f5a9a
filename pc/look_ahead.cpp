#include "pc/look_ahead.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace pc {

namespace {

bool write_all(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Copies that had answered but not yet ended: reaped at the next look, so that no look waits
// for one to end (each wait would cost the host a wake).
std::vector<pid_t> g_unreaped;
// In the copy: the pipe its answer goes to.
int g_answer_fd = -1;

void reap(int options) {
    std::erase_if(g_unreaped, [options](pid_t pid) {
        int status = 0;
        pid_t got;
        while ((got = ::waitpid(pid, &status, options)) < 0 && errno == EINTR) {}
        return got != 0;
    });
}

// The answer: its count, then that many numbers, in one write. Read until it is whole (not
// until the copy ends), or the time is up.
bool read_answer(int fd, int timeout_ms, std::vector<uint8_t>& bytes) {
    const int64_t end = monotonic_ms() + timeout_ms;
    for (;;) {
        if (bytes.size() >= sizeof(uint32_t)) {
            uint32_t count = 0;
            std::memcpy(&count, bytes.data(), sizeof count);
            if (bytes.size() >= sizeof count + size_t(count) * sizeof(uint32_t)) return true;
        }
        // What has come is taken even when the time is up: a host stopped while the copy
        // worked comes back to an answer waiting.
        const int64_t left = end - monotonic_ms();
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, left > 0 ? int(left) : 0);
        if (ready < 0 && errno != EINTR) return false;
        if (ready == 0 && left <= 0) return false;
        if (ready <= 0) continue;
        uint8_t chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

}  // namespace

std::optional<std::vector<uint32_t>> run_in_copy(const std::function<std::vector<uint32_t>()>& probe,
                                                 int timeout_ms) {
    Copy copy = go_on_in_copy(timeout_ms);
    if (!copy.in_copy) return std::move(copy.answer);
    std::vector<uint32_t> answer;
    try {
        answer = probe();
    } catch (...) {
        ::_exit(1);
    }
    answer_from_copy(std::move(answer));
}

Copy go_on_in_copy(int timeout_ms) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    // The copy starts with every signal held: a handler of this process (the terminal's
    // restore, a wake pipe's byte) must never run in it. A fault still ends it at once.
    sigset_t all, saved;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &saved);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only the answer's pipe and the standard three stay open: the copy must hold no
        // lock of this process's (the battery file's), nor keep any other file alive.
        ::close(fds[0]);
        if (fds[1] > 3) ::close_range(3, unsigned(fds[1]) - 1, 0);
        ::close_range(unsigned(fds[1]) + 1, ~0u, 0);
        g_answer_fd = fds[1];
        g_unreaped.clear();  // this process's copies are not the copy's to wait for
        return Copy{true, std::nullopt};
    }
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return {};
    }
    reap(WNOHANG);
    std::vector<uint8_t> bytes;
    const bool answered = read_answer(fds[0], timeout_ms, bytes);
    ::close(fds[0]);
    if (!answered) ::kill(child, SIGKILL);
    g_unreaped.push_back(child);
    reap(WNOHANG);
    if (!answered) return {};
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), sizeof count);
    if (bytes.size() != sizeof count + size_t(count) * sizeof(uint32_t)) return {};
    std::vector<uint32_t> numbers(count);
    if (count > 0) std::memcpy(numbers.data(), bytes.data() + sizeof count, size_t(count) * sizeof(uint32_t));
    return Copy{false, std::move(numbers)};
}

void answer_from_copy(std::vector<uint32_t> numbers) {
    numbers.insert(numbers.begin(), uint32_t(numbers.size()));
    const bool written = write_all(g_answer_fd, numbers.data(), numbers.size() * sizeof(uint32_t));
    ::_exit(written ? 0 : 1);
}

void end_copies() {
    reap(0);
}

}  // namespace pc
