#pragma once
// The program's error signals, heard in the tones the PC logs: the terminal's bell rings for a
// key that a menu does not take, and a paste ends at a key that the program refuses. The
// program's divisor constant makes every tone sound about 10 % low, so the match is loose.
//   - a key that a menu or a list does not take: about 2000 Hz, then about 500 Hz;
//   - a character that an input field refuses: about 1400 Hz.
#include <cstddef>
#include <vector>

#include "pc/devices/tone.h"

namespace term {

struct ErrorSignals {
    bool menu_refusal = false;  // a key that a menu or a list did not take
    bool refused_key = false;   // that, or a character that an input field refused
};

// Hears each tone of the PC's log once and in order, whether it looks at the log as the PC
// keeps it or at what was just taken out of it; the menus' pair may straddle two looks.
class ErrorSignalEar {
public:
    // The signals among the tones logged since the last look (Timer::tones(), not taken).
    ErrorSignals listen(const std::vector<pc::Tone>& log);
    // The log as it was just taken (Machine::take_tones): the signals among all its tones,
    // those heard at earlier looks included. The next look starts at the new log's beginning.
    ErrorSignals listen_taken(const std::vector<pc::Tone>& taken);

private:
    ErrorSignals hear(const std::vector<pc::Tone>& tones);

    size_t heard_ = 0;           // tones of the current log already heard
    ErrorSignals in_log_;        // what they held
    bool high_pending_ = false;  // the last tone heard was the first of the menus' pair
};

}  // namespace term
