#pragma once
#include <cstdint>

namespace pc {

// A tone the speaker sounded: frequency from the PIT counter 2 divisor, duration in PC time.
struct Tone {
    uint32_t frequency_hz;
    uint32_t duration_ms;
};

}  // namespace pc
