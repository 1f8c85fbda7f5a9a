#include "lib/machine/command_line.h"

#include "lib/machine/dos_bios.h"

namespace {

constexpr int TAIL_LENGTH = 0x80;  // PSP:80h, the count; the characters follow, ended by CR
constexpr int TAIL_TEXT = 0x81;
constexpr int TAIL_END = 0x0D;
constexpr int PROGRAM_NAME_MAX = 15;

bool separator(int ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

void read_command_line(CommandLine* line, const char* program_name)
{
    char tail[COMMAND_TAIL_MAX + 1];
    const int psp = psp_segment();
    int length = peek_byte(psp, TAIL_LENGTH);
    if (length > COMMAND_TAIL_MAX)
        length = COMMAND_TAIL_MAX;
    int n = 0;
    while (n < length) {
        const int ch = peek_byte(psp, TAIL_TEXT + n);
        if (ch == TAIL_END)
            break;
        tail[n++] = char(ch);
    }

    int used = 0;
    line->argc = 0;
    line->argv[line->argc++] = line->text;
    for (int i = 0; program_name[i] != 0 && i < PROGRAM_NAME_MAX; ++i)
        line->text[used++] = program_name[i];
    line->text[used++] = 0;

    // Each character of the tail yields at most one byte, and each argument one terminator,
    // so the text and the argument slots cannot run out.
    int i = 0;
    for (;;) {
        while (i < n && separator(uint8_t(tail[i])))
            ++i;
        if (i >= n || line->argc >= COMMAND_LINE_MAX_ARGS)
            break;
        line->argv[line->argc++] = line->text + used;
        bool quoted = false;
        for (; i < n; ++i) {
            const int ch = uint8_t(tail[i]);
            if (ch == '"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && separator(ch))
                break;
            line->text[used++] = char(ch);
        }
        line->text[used++] = 0;
    }
    line->argv[line->argc] = nullptr;
}
