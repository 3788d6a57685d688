/*
 * Folds waveform timings into the alternating millisecond list that navigator.vibrate takes, and
 * plays such a list. The conversion is plain C++ that builds on each platform; playing reaches the
 * browser only under Emscripten and returns false elsewhere.
 */
#include "platform/app/browser_vibration.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace platform::BrowserVibration {

std::vector<std::int64_t> ToWebPattern(const std::vector<std::int64_t>& timings,
                                       const std::vector<std::int32_t>& amplitudes) {
    // Amplitudes count only when there is one for each timing; with any other number of them the
    // index decides, and odd entries are on.
    const bool byAmplitude = amplitudes.size() == timings.size() && !amplitudes.empty();
    std::vector<std::int64_t> out;  // starts with an on segment
    bool anyOn = false;
    for (std::size_t i = 0; i < timings.size(); ++i) {
        const std::int64_t ms = std::max<std::int64_t>(timings[i], 0);
        const bool on = byAmplitude ? amplitudes[i] != 0 : i % 2 == 1;
        // Dropping empty segments lets their neighbours merge: {0, 100, 0, 50} becomes {150}, and
        // {0, 100, 50, 200} becomes {100, 50, 200}. Negative times were raised to 0 above.
        if (ms == 0) continue;
        anyOn = anyOn || on;
        // Even indices of the browser's pattern are on, odd ones off.
        const bool lastIsOn = !out.empty() && out.size() % 2 == 1;
        if (out.empty() && !on) out.push_back(0);
        if (!out.empty() && lastIsOn == on) out.back() += ms;
        else out.push_back(ms);
    }
    if (!anyOn) return {};
    if (out.size() % 2 == 0) out.pop_back();  // a trailing pause does nothing
    return out;
}

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(int, evolve_navigator_vibrate, (const double* pattern, int count), {
    if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return 0;
    var list = [];
    for (var i = 0; i < count; ++i) list.push(HEAPF64[(pattern >> 3) + i]);
    try { return navigator.vibrate(list) ? 1 : 0; } catch (e) { return 0; }
});
// clang-format on

bool Vibrate(const std::vector<std::int64_t>& webPattern) {
    if (webPattern.empty()) return false;
    // The script side reads the list through HEAPF64, so the integers are copied to doubles first.
    std::vector<double> pattern(webPattern.begin(), webPattern.end());
    return evolve_navigator_vibrate(pattern.data(), static_cast<int>(pattern.size())) != 0;
}
#else
bool Vibrate(const std::vector<std::int64_t>&) { return false; }
#endif

}  // namespace platform::BrowserVibration
