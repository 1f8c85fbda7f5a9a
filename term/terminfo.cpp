#include "term/terminfo.h"

#include <curses.h>

#include <cstdlib>

#include "store/printable_name.h"

// From <term.h>, which cannot be included here: it declares a global `struct term` that clashes
// with our namespace.
extern "C" int setupterm(const char* term_name, int fd, int* result);

namespace term {
namespace {

std::string without_padding(const char* s) {
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p + 2;
            while (*end && *end != '>') ++end;
            if (*end == '>') {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

const char* raw_string(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return nullptr;
    return s;
}

}  // namespace

bool load_terminfo(const char* term_name, int fd, std::string& error) {
    // The launcher's check and the front-end ask for the same entry: it is read once. What
    // decides which entry the name finds is part of the key.
    static std::string loaded;
    std::string key = std::string(term_name) + '\n' + std::to_string(fd);
    for (const char* variable : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) {
        const char* value = std::getenv(variable);
        key += '\n';
        if (value) key += value;
    }
    if (key == loaded) return true;
    loaded.clear();
    int result = 0;
    if (setupterm(const_cast<char*>(term_name), fd, &result) == OK) {
        loaded = std::move(key);
        return true;
    }
    if (result == 0)
        error = "no terminfo entry for the terminal " + store::quoted_name(term_name) + " (TERM)";
    else if (result == 1)
        error = "the terminal " + store::quoted_name(term_name) + " is a hard-copy terminal";
    else error = "the terminfo database cannot be found";
    return false;
}

std::string terminfo_string(const char* name) {
    const char* s = raw_string(name);
    return s ? without_padding(s) : std::string();
}

std::string terminfo_string(const char* name, int parameter) {
    const char* s = raw_string(name);
    if (!s) return {};
    const char* applied = tiparm(s, parameter);
    return applied ? without_padding(applied) : std::string();
}

bool terminfo_flag(const char* name) {
    return tigetflag(const_cast<char*>(name)) > 0;
}

int terminfo_number(const char* name) {
    const int n = tigetnum(const_cast<char*>(name));
    return n >= 0 ? n : -1;
}

}  // namespace term
