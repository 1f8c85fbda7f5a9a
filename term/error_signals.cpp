/*
 * Sorts logged tones into frequency bands to find the error signals. Both public looks go through
 * hear, which moves a position along the log and keeps a half-heard pair for the next call.
 */
#include "term/error_signals.h"

namespace term {

namespace {

bool between(const pc::Tone& tone, uint32_t low_hz, uint32_t high_hz) {
    return tone.frequency_hz >= low_hz && tone.frequency_hz <= high_hz;
}

}  // namespace

ErrorSignals ErrorSignalEar::hear(const std::vector<pc::Tone>& tones) {
    // A log that someone else took since is heard from its beginning.
    if (heard_ > tones.size()) heard_ = 0;
    ErrorSignals heard;
    for (; heard_ < tones.size(); ++heard_) {
        const pc::Tone& tone = tones[heard_];
        const bool high = between(tone, 1600, 2200);  // 2000 Hz asked, about 1794 sounded
        const bool low = between(tone, 400, 560);     // 500 Hz asked, about 448
        // Tested before high_pending_ is updated, so the low tone must come directly after the
        // high one: 1794 then 448 Hz counts, 1794, 1256, 448 does not.
        if (high_pending_ && low) heard.menu_refusal = true;
        if (between(tone, 1150, 1360)) heard.refused_key = true;  // 1400 Hz asked, about 1256
        high_pending_ = high;
    }
    heard.refused_key = heard.refused_key || heard.menu_refusal;
    in_log_.menu_refusal = in_log_.menu_refusal || heard.menu_refusal;
    in_log_.refused_key = in_log_.refused_key || heard.refused_key;
    return heard;
}

ErrorSignals ErrorSignalEar::listen(const std::vector<pc::Tone>& log) {
    return hear(log);
}

ErrorSignals ErrorSignalEar::listen_taken(const std::vector<pc::Tone>& taken) {
    hear(taken);
    const ErrorSignals whole = in_log_;
    // high_pending_ is kept, so a pair whose low tone opens the new log still counts.
    heard_ = 0;
    in_log_ = {};
    return whole;
}

}  // namespace term
