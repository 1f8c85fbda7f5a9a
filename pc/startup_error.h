#pragma once
#include <stdexcept>

namespace pc {

// A clear message for the user: bad options, a refused battery file, a missing drive
// directory. The launcher prints it on one line and exits with code 2.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace pc
