#pragma once
// Vibration through the browser's navigator.vibrate, where the browser has it (Android's
// Chrome does; iOS Safari and desktops mostly do not). Its patterns are on, off, on, ...
// milliseconds with no strength, so Android-style waveforms are turned into that.

#include <cstdint>
#include <vector>

namespace platform::BrowserVibration {

// Android timings (off, on, off, on, ... milliseconds; with amplitudes, a segment of
// amplitude 0 is off and any other on) as the browser's on, off, on, ... pattern.
// Neighbouring segments of one kind merge; nothing is left for a pattern with no on time.
std::vector<std::int64_t> ToWebPattern(const std::vector<std::int64_t>& timings,
                                       const std::vector<std::int32_t>& amplitudes = {});

// Plays the pattern; false where the browser cannot vibrate (and outside a browser).
bool Vibrate(const std::vector<std::int64_t>& webPattern);

}  // namespace platform::BrowserVibration
