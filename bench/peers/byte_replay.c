/* The latency floor: a program that answers each key with the bytes ZELTIR answered the same
 * key with. Its terminal in raw mode; for every read of a key, it writes the answer the bench
 * put in the shared file named by its argument (a 4-byte length, then the bytes) before it
 * sent the key. So its answer costs a read and a write, as an echo's does, of ZELTIR's size. */
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#define REPLAY_ROOM (1 << 16)

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    const unsigned char* shared = mmap(NULL, REPLAY_ROOM, PROT_READ, MAP_SHARED, fd, 0);
    if (shared == MAP_FAILED) return 1;
    struct termios raw;
    if (tcgetattr(0, &raw) != 0) return 1;
    cfmakeraw(&raw);
    if (tcsetattr(0, TCSANOW, &raw) != 0) return 1;
    char key[256];
    for (;;) {
        if (read(0, key, sizeof key) <= 0) return 0;
        uint32_t size;
        memcpy(&size, shared, sizeof size);
        if (size > REPLAY_ROOM - sizeof size) return 1;
        if (write(1, shared + sizeof size, size) != (ssize_t)size) return 1;
    }
}
