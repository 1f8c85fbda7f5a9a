#include <iostream>

#include "host/cmos_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int result = host::run_cmos_tool(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? result : host::TOOL_REFUSED;
}
