#include "app/contact_text.h"

const char* const CONTACT_SCREEN_LINES[2] = {
    "ZELTIR project, 1 Example Street,",
    "Example Town 00000",
};

// clang-format off
const char* const CONTACT_LETTER_LINES[] = {
    "To: ZELTIR project",
    "  1 Example Street",
    "  Example Town 00000",
    nullptr,
};
// clang-format on
