#include <cerrno>
#include <cstring>
#include <iostream>

#include "cmos_tool/cmos_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int result = cmos_tool::run_cmos_tool(args, std::cout, std::cerr);
    errno = 0;
    std::cout.flush();
    if (std::cout) return result;
    // What was asked for did not reach its reader (a full disk, a closed pipe): a script must
    // learn why, not only that.
    const int error = errno;
    std::cerr << "zeltir-cmos: cannot write to standard output"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return cmos_tool::TOOL_REFUSED;
}
