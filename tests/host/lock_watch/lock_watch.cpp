// Preloaded into a launcher under test (LD_PRELOAD): after every close() of the process it asks,
// from an open file of its own, whether the flock on the battery file (the one the launcher got
// with --cmos) and the one on its lock file could be taken at that moment. A flock is let go
// only when the last descriptor of its open file is closed, so no moment a lock is free passes
// unseen, and the answer does not hang on how processes are scheduled. Once both were held, the
// first moment either is free is written to the file LOCK_WATCH_LOG names, with the CMOS byte
// 40h the battery file holds then (the launcher probe counts its starts there), and the watch
// ends:
//   after start 1: the battery file
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using CloseFunction = int (*)(int);

CloseFunction real_close() {
    static const auto function = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
    return function;
}

char battery[4096], lock_file[4096 + 16];
bool armed = false, finished = false, watching = false;

// The battery file from the launcher's command line, and ".NAME.lock" beside it.
bool find_names() {
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    static char line[65536];
    ssize_t n = read(fd, line, sizeof line - 1);
    real_close()(fd);
    if (n <= 0) return false;
    line[n] = '\0';
    for (const char* arg = line; arg < line + n; arg += std::strlen(arg) + 1) {
        if (std::strcmp(arg, "--cmos") != 0) continue;
        const char* name = arg + std::strlen(arg) + 1;
        if (name >= line + n || std::strlen(name) >= sizeof battery) return false;
        std::strcpy(battery, name);
        const char* slash = std::strrchr(name, '/');
        const int dir = slash ? int(slash - name + 1) : 0;
        std::snprintf(lock_file, sizeof lock_file, "%.*s.%s.lock", dir, name, name + dir);
        return true;
    }
    return false;
}

// Whether someone holds the flock on `path`; a lock file that is not there is held by nobody.
bool held(const char* path, int* byte_40h) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    unsigned char byte = 0;
    if (byte_40h && pread(fd, &byte, 1, 0x40) == 1) *byte_40h = byte;
    real_close()(fd);  // lets go of the lock this took, if it got it
    return taken;
}

void note(const char* what, int start) {
    const char* log = std::getenv("LOCK_WATCH_LOG");
    if (!log) return;
    int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char text[128];
    const int length = std::snprintf(text, sizeof text, "after start %d: %s\n", start, what);
    if (write(fd, text, size_t(length)) < 0) {}
    real_close()(fd);
}

void watch() {
    static const bool named = find_names();
    if (!named || finished || watching) return;
    watching = true;
    int start = -1;
    const bool file_held = held(battery, &start), lock_held = held(lock_file, nullptr);
    if (file_held && lock_held) {
        armed = true;
    } else if (armed) {
        finished = true;
        note(file_held ? "the lock file" : "the battery file", start);
    }
    watching = false;
}

}  // namespace

extern "C" int close(int fd) {
    const int result = real_close()(fd);
    const int error = errno;
    watch();
    errno = error;
    return result;
}
