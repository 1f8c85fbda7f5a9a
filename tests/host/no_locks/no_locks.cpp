// Preloaded into a program under test (LD_PRELOAD): a file system that gives no locks at all,
// as NFS without its lock daemon, where every flock fails with ENOLCK.
#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}
