#pragma once
// The shared terminal model as the terminal tests use it: whatever it does not know fails the
// test.
#include <gtest/gtest.h>

#include <string>

#include "support/terminal_model.h"

namespace term::testing_support {

using VtCell = TerminalCell;

class VtModel : public TerminalModel {
public:
    VtModel(int rows, int cols)
        : TerminalModel(rows, cols, {[](const std::string& what) { ADD_FAILURE() << what; }}) {}
};

}  // namespace term::testing_support
