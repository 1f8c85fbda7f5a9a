#include <unistd.h>

#include <cstring>

#include "cmos_tool/cmos_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    cmos_tool::ToolOutput out(STDOUT_FILENO);
    cmos_tool::ToolOutput err(STDERR_FILENO, &out, true);
    int result = cmos_tool::run_cmos_tool(args, out, err);
    if (out.flush()) return result;
    // What was asked for did not reach its reader (a full disk, a closed pipe): a script must
    // learn why, not only that.
    const int error = out.error();
    err << "zeltir-cmos: cannot write to standard output"
        << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return cmos_tool::TOOL_REFUSED;
}
