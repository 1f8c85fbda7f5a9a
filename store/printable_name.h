#pragma once
// A file name (or any text from the user) as it may be printed on a terminal: a name of
// printable characters in valid UTF-8 stands as it is; any other (control characters, bytes
// that are not UTF-8) is given in the shell's $'...' quoting, with \e, \n, \xHH and the like,
// so that nothing of it acts on the terminal and the text can be pasted back into a shell.
#include <string>
#include <string_view>

namespace store {

std::string printable_name(std::string_view name);
// The same in double quotes where it stands as it is: "NAME" or $'...'.
std::string quoted_name(std::string_view name);

}  // namespace store
