/* The latency peer: its terminal in raw mode, every byte read written straight back. */
#include <termios.h>
#include <unistd.h>

int main(void) {
    struct termios raw;
    if (tcgetattr(0, &raw) != 0) return 1;
    cfmakeraw(&raw);
    if (tcsetattr(0, TCSANOW, &raw) != 0) return 1;
    char bytes[256];
    for (;;) {
        ssize_t n = read(0, bytes, sizeof bytes);
        if (n <= 0) return 0;
        if (write(1, bytes, (size_t)n) != n) return 1;
    }
}
