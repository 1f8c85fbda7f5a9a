#include "lib/entry/text_routines.h"

#include <cstdint>

constinit TextState text_state;

namespace {

// The machine layer's overlapping move, kept here so that these routines need nothing above
// them: forward when the source lies above the destination, backward otherwise.
void move_bytes(char* destination, const char* source, int count)
{
    if (destination == source)
        return;
    if (source > destination) {
        for (int i = 0; i < count; ++i)
            destination[i] = source[i];
    } else {
        for (int i = count - 1; i >= 0; --i)
            destination[i] = source[i];
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

int text_length(const char* text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

char* copy_text(char* destination, const char* source)
{
    move_bytes(destination, source, text_length(source) + 1);
    return destination;
}

char* append_text(char* destination, const char* source)
{
    copy_text(destination + text_length(destination), source);
    return destination;
}

char* find_char(const char* text, int character)
{
    const char wanted = char(character & 0xFF);
    for (const char* p = text;; ++p) {
        if (*p == wanted)
            return const_cast<char*>(p);
        if (*p == 0)
            return nullptr;
    }
}

char* find_text_nocase(const char* text, const char* pattern)
{
    const int text_len = text_length(text);
    const int pattern_len = text_length(pattern);
    for (int start = 0; start + pattern_len <= text_len; ++start) {
        int i = 0;
        while (i < pattern_len && fold(text[start + i]) == fold(pattern[i]))
            ++i;
        if (i == pattern_len)
            return const_cast<char*>(text + start);
    }
    return nullptr;
}

char* upper_case_text(char* text)
{
    for (char* p = text; *p != 0; ++p)
        *p = fold(*p);
    return text;
}

char* skip_blanks(const char* text)
{
    while (is_blank(*text))
        ++text;
    return const_cast<char*>(text);
}

char* trim_right(char* text)
{
    int n = text_length(text);
    while (n > 0 && is_blank(text[n - 1]))
        --n;
    text[n] = 0;
    return text;
}

char* trim_text(char* text)
{
    char* rest = trim_right(skip_blanks(text));
    move_bytes(text, rest, text_length(rest) + 1);
    return text;
}

char* prepend_char(char* text, int character)
{
    move_bytes(text + 1, text, text_length(text) + 1);
    text[0] = char(character);
    return text;
}

char* fill_text(char* buffer, int character, int count)
{
    if (count <= 0)
        return buffer;
    for (int i = 0; i < count; ++i)
        buffer[i] = char(character);
    buffer[count] = 0;
    return buffer;
}

char* directory_part(const char* path)
{
    int end = 0;  // one past the last backslash
    for (int i = 0; path[i] != 0; ++i) {
        if (path[i] == '\\')
            end = i + 1;
    }
    // A path longer than the buffer keeps only what fits: cut, never overflowed.
    if (end > DIRECTORY_BUFFER_SIZE - 1)
        end = DIRECTORY_BUFFER_SIZE - 1;
    move_bytes(directory_buffer, path, end);
    directory_buffer[end] = 0;
    return directory_buffer;
}
