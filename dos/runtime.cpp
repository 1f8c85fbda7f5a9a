// The small C runtime that the program's link needs on DOS, and nothing more: the heap, the
// byte and text routines the compiler and the program call, bounded formatting, the
// environment, and the ending of the program. Declared here with C linkage rather than
// through a C library's headers, since there is no C library behind them.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <new>

#include "dos/dos_machine.h"

struct _IO_FILE;

extern "C" {
void* malloc(size_t size);
void free(void* block);
void* memcpy(void* to, const void* from, size_t count);
void* memmove(void* to, const void* from, size_t count);
void* memset(void* to, int value, size_t count);
int memcmp(const void* a, const void* b, size_t count);
size_t strlen(const char* text);
int vsnprintf(char* out, size_t size, const char* format, va_list args);
int snprintf(char* out, size_t size, const char* format, ...);
char* getenv(const char* name);
[[noreturn]] void abort();
int fputs(const char* text, _IO_FILE* stream);
extern _IO_FILE* stderr;
void __cxa_pure_virtual();
// From the linker script: the heap between the static data and the stack.
extern char heap_start[], heap_end[];
}

// ---- the heap ---------------------------------------------------------------------------
// First fit over one list of blocks in address order, each with a header of its size and
// whether it is free; neighbours that are both free merge when a block is freed.
namespace {

struct BlockHeader {
    uint16_t size;  // bytes of the block, header included
    uint16_t used;
};
constexpr uint16_t ALIGNMENT = 4;

bool heap_ready = false;

BlockHeader* first_block() {
    return reinterpret_cast<BlockHeader*>(heap_start);
}
BlockHeader* next_block(BlockHeader* b) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(b) + b->size);
}
bool in_heap(BlockHeader* b) {
    return reinterpret_cast<char*>(b) < heap_end;
}

void make_heap() {
    BlockHeader* all = first_block();
    all->size = uint16_t(heap_end - heap_start);
    all->used = 0;
    heap_ready = true;
}

}  // namespace

void* malloc(size_t size) {
    if (!heap_ready) make_heap();
    if (size == 0) size = 1;
    if (size > 0xFF00) return nullptr;
    const uint16_t wanted = uint16_t((size + sizeof(BlockHeader) + ALIGNMENT - 1) & ~(ALIGNMENT - 1));
    for (BlockHeader* b = first_block(); in_heap(b); b = next_block(b)) {
        if (b->used || b->size < wanted) continue;
        if (b->size - wanted >= uint16_t(sizeof(BlockHeader) + ALIGNMENT)) {
            BlockHeader* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(b) + wanted);
            rest->size = uint16_t(b->size - wanted);
            rest->used = 0;
            b->size = wanted;
        }
        b->used = 1;
        return b + 1;
    }
    return nullptr;
}

void free(void* block) {
    if (block == nullptr) return;
    static_cast<BlockHeader*>(block)[-1].used = 0;
    for (BlockHeader* b = first_block(); in_heap(b); b = next_block(b)) {
        if (b->used) continue;
        BlockHeader* n = next_block(b);
        while (in_heap(n) && !n->used) {
            b->size = uint16_t(b->size + n->size);
            n = next_block(b);
        }
    }
}

void* operator new(size_t size) {
    void* block = malloc(size);
    if (block == nullptr) abort();
    return block;
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* block) noexcept {
    free(block);
}
void operator delete[](void* block) noexcept {
    free(block);
}
void operator delete(void* block, size_t) noexcept {
    free(block);
}
void operator delete[](void* block, size_t) noexcept {
    free(block);
}

// ---- bytes and texts --------------------------------------------------------------------

void* memcpy(void* to, const void* from, size_t count) {
    char* t = static_cast<char*>(to);
    const char* f = static_cast<const char*>(from);
    while (count-- > 0) *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    char* t = static_cast<char*>(to);
    const char* f = static_cast<const char*>(from);
    if (t < f) {
        while (count-- > 0) *t++ = *f++;
    } else {
        while (count-- > 0) t[count] = f[count];
    }
    return to;
}

void* memset(void* to, int value, size_t count) {
    char* t = static_cast<char*>(to);
    while (count-- > 0) *t++ = char(value);
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

size_t strlen(const char* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// ---- bounded formatting -------------------------------------------------------------------
// The conversions d, i, u, x, X, o, c, s, p and %, with the flags - 0 + blank #, a width and a
// precision (either given as *), and the lengths h, hh, l and z. Output beyond `size` - 1 is
// cut; the result is the length the whole text would have.
namespace {

struct Output {
    char* out;
    size_t size;
    size_t length;
    void put(char c) {
        if (length + 1 < size) out[length] = c;
        ++length;
    }
    void repeat(char c, int count) {
        for (int i = 0; i < count; ++i) put(c);
    }
};

// A conversion's flags, width and precision, as the format gives them.
struct Spec {
    bool left = false, zero = false, plus = false, blank = false, alternate = false;
    int width = 0;
    int precision = -1;  // none given
};

// The flags, width, precision and length of the conversion at `f`, just past its %; `f` is
// left on the conversion character.
Spec read_spec(const char*& f, va_list& args) {
    Spec spec;
    for (;; ++f) {
        if (*f == '-') spec.left = true;
        else if (*f == '0') spec.zero = true;
        else if (*f == '+') spec.plus = true;
        else if (*f == ' ') spec.blank = true;
        else if (*f == '#') spec.alternate = true;
        else break;
    }
    if (*f == '*') {
        spec.width = va_arg(args, int);
        if (spec.width < 0) {
            spec.left = true;
            spec.width = -spec.width;
        }
        ++f;
    } else {
        while (*f >= '0' && *f <= '9') spec.width = spec.width * 10 + (*f++ - '0');
    }
    if (*f == '.') {
        ++f;
        spec.precision = 0;
        if (*f == '*') {
            spec.precision = va_arg(args, int);
            ++f;
        } else {
            while (*f >= '0' && *f <= '9') spec.precision = spec.precision * 10 + (*f++ - '0');
        }
    }
    while (*f == 'h' || *f == 'l' || *f == 'z') ++f;  // int, long and size_t are all 32 bits here
    return spec;
}

// `length` characters of `text`, padded with blanks to the width.
void put_padded(Output& o, const Spec& spec, const char* text, int length) {
    const int pad = spec.width > length ? spec.width - length : 0;
    if (!spec.left) o.repeat(' ', pad);
    for (int i = 0; i < length; ++i) o.put(text[i]);
    if (spec.left) o.repeat(' ', pad);
}

// A number: its sign and prefix, the precision's leading zeros and the digits (kept least
// significant first), padded to the width with blanks or, by the 0 flag without a precision,
// with zeros after the sign.
void put_number(Output& o, const Spec& spec, char sign, const char* prefix, const char* digits, int count) {
    const bool zero = spec.zero && spec.precision < 0;
    const int prefix_length = int(strlen(prefix)) + (sign != 0);
    const int zeros = spec.precision > count ? spec.precision - count : 0;
    const int body = prefix_length + zeros + count;
    int pad = spec.width > body ? spec.width - body : 0;
    if (!spec.left && !zero) o.repeat(' ', pad);
    if (sign != 0) o.put(sign);
    for (const char* p = prefix; *p != 0; ++p) o.put(*p);
    if (!spec.left && zero) o.repeat('0', pad);
    o.repeat('0', zeros);
    while (count > 0) o.put(digits[--count]);
    if (spec.left) o.repeat(' ', pad);
}

}  // namespace

int vsnprintf(char* out, size_t size, const char* format, va_list args) {
    Output o{out, size, 0};
    for (const char* f = format; *f != 0; ++f) {
        if (*f != '%') {
            o.put(*f);
            continue;
        }
        ++f;
        const Spec spec = read_spec(f, args);
        const char conversion = *f;
        if (conversion == 0) break;

        char digits[16];
        int count = 0;
        char sign = 0;
        const char* prefix = "";
        switch (conversion) {
            case 'c':
                digits[0] = char(va_arg(args, int));
                put_padded(o, spec, digits, 1);
                continue;
            case 's': {
                const char* text = va_arg(args, const char*);
                if (text == nullptr) text = "(null)";
                int text_length = 0;
                while (text[text_length] != 0 && (spec.precision < 0 || text_length < spec.precision))
                    ++text_length;
                put_padded(o, spec, text, text_length);
                continue;
            }
            case '%': o.put('%'); continue;
            default: {
                unsigned base = 10;
                bool upper = false, is_signed = false;
                if (conversion == 'd' || conversion == 'i') is_signed = true;
                else if (conversion == 'x' || conversion == 'p') base = 16;
                else if (conversion == 'X') base = 16, upper = true;
                else if (conversion == 'o') base = 8;
                else if (conversion != 'u') continue;
                uint32_t value;
                if (is_signed) {
                    const int32_t v = va_arg(args, int32_t);
                    value = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
                    sign = v < 0 ? '-' : spec.plus ? '+' : spec.blank ? ' ' : 0;
                } else {
                    value =
                        conversion == 'p' ? uint32_t(uintptr_t(va_arg(args, void*))) : va_arg(args, uint32_t);
                }
                if (spec.alternate && base == 16 && value != 0) prefix = upper ? "0X" : "0x";
                if (conversion == 'p') prefix = "0x";
                while (value != 0) {
                    const unsigned d = value % base;
                    digits[count++] = char(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
                    value /= base;
                }
                if (spec.precision < 0 && count == 0) digits[count++] = '0';
                if (spec.alternate && base == 8 && (count == 0 || digits[count - 1] != '0'))
                    digits[count++] = '0';
                break;
            }
        }
        put_number(o, spec, sign, prefix, digits, count);
    }
    if (size > 0) out[o.length < size ? o.length : size - 1] = 0;
    return int(o.length);
}

int snprintf(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}

// ---- the environment ------------------------------------------------------------------------
// DOS's environment block, copied into the program's data at start-up: NAME=value texts, one
// after the other, an empty one at the end.
namespace {
char environment[1024];
}

void copy_environment(uint16_t segment) {
    pc::ProgramSide& m = dos_machine();
    size_t at = 0;
    if (segment != 0) {
        for (; at + 2 < sizeof environment; ++at) {
            environment[at] = char(m.peek8(segment, uint16_t(at)));
            if (at > 0 && environment[at] == 0 && environment[at - 1] == 0) break;
        }
    }
    environment[at] = 0;
    environment[at + 1] = 0;
}

char* getenv(const char* name) {
    const size_t n = strlen(name);
    for (char* entry = environment; *entry != 0; entry += strlen(entry) + 1) {
        if (memcmp(entry, name, n) == 0 && entry[n] == '=') return entry + n + 1;
    }
    return nullptr;
}

// ---- the end ------------------------------------------------------------------------------

namespace {
char standard_error;
}
_IO_FILE* stderr = reinterpret_cast<_IO_FILE*>(&standard_error);

int fputs(const char* text, _IO_FILE*) {
    pc::Registers r;
    r.ax = 0x4000;
    r.bx = 2;
    r.cx = uint16_t(strlen(text));
    r.ds = program_data_segment;
    r.dx = uint16_t(uintptr_t(text));
    dos_machine().interrupt(0x21, r);
    return 0;
}

void abort() {
    give_back_vectors();
    pc::Registers r;
    r.ax = 0x4C03;
    dos_machine().interrupt(0x21, r);
    for (;;) {}
}

void __cxa_pure_virtual() {
    abort();
}

namespace std {
void __throw_bad_function_call() {
    abort();
}
}  // namespace std
