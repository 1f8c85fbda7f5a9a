#pragma once
// The terminal model's options for a test: every sequence the model does not know fails the
// test, so that a front-end sending something no terminal in the list understands is caught.
#include <gtest/gtest.h>

#include <string>

#include "support/terminal_model.h"

namespace term::testing_support {

inline TerminalOptions unknown_sequences_fail()
{
    return {[](const std::string& what) { ADD_FAILURE() << what; }};
}

}  // namespace term::testing_support
