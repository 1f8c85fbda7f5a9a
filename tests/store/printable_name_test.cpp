// Names as they are printed on a terminal: plain ones as they are, any other in the shell's
// $'...' quoting that a user can paste back.
#include "store/printable_name.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// What bash makes of `quoted` as one word.
std::string through_bash(const std::string& quoted) {
    const std::string script = "printf %s " + quoted;
    char path[] = "/tmp/zeltir-name-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "(no script file)";
    const bool written = ::write(fd, script.data(), script.size()) == ssize_t(script.size());
    ::close(fd);
    std::string out;
    if (written) {
        FILE* p = popen(("LC_ALL=C bash " + std::string(path)).c_str(), "r");
        char buffer[256];
        for (size_t n; p && (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        if (p) pclose(p);
    }
    ::unlink(path);
    return out;
}

TEST(PrintableName, ControlCharactersAndBytesThatAreNotUtf8AreQuotedForTheShell) {
    struct Case {
        const char* name;
        std::string text, printed;
    };
    // clang-format off
    const Case cases[] = {
        {"a plain name stands as it is", "cmos.bin", "cmos.bin"},
        {"UTF-8 letters and blanks stand as they are", "M\xC3\x9CLL \xE2\x82\xAC.bin", "M\xC3\x9CLL \xE2\x82\xAC.bin"},
        {"escape sequences, a bell and a line end are quoted",
         "e\x1b]0;PWN\a\x1b[31mred\nx.bin", "$'e\\e]0;PWN\\a\\e[31mred\\nx.bin'"},
        {"a quote and a backslash within the quoting are escaped", "it's\\\t", "$'it\\'s\\\\\\t'"},
        {"a byte that is not UTF-8", "caf\xE9.bin", "$'caf\\xE9.bin'"},
        {"a C1 control in UTF-8", "a\xC2\x9B" "2J", "$'a\\xC2\\x9B2J'"},
        {"DEL", "a\x7F", "$'a\\x7F'"},
        {"a surrogate in UTF-8 form", "\xED\xA0\x80", "$'\\xED\\xA0\\x80'"},
        {"an overlong slash", "\xC0\xAF", "$'\\xC0\\xAF'"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string printed = store::printable_name(c.text);
        EXPECT_EQ(printed, c.printed);
        if (printed != c.text) {
            EXPECT_EQ(through_bash(printed), c.text) << "not pasteable";
        }
        EXPECT_EQ(store::quoted_name(c.text), printed == c.text ? "\"" + c.text + "\"" : printed);
    }
}

}  // namespace
