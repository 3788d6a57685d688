/*
 * Runs named countdowns and carries them across app closes. AddEventTimer and AddToEventTime fill
 * one shared list, OnUpdate counts every entry down, and the queries read it by id. On app close
 * the running timers are written as one text; on app open, and when the controller is created,
 * that text is read back, less the time the app was closed, and then deleted. The list belongs to
 * the run rather than the component, so it outlives a destroyed controller until the engine
 * resets. Times are whole nanoseconds inside and float seconds outside.
 */
#include "framework/time/timed_event_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/savedata/save_data_facade.h"
#include "framework/startup/app_open_close_events.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/time/time.h"

using Nanoseconds = TimedEventController::Nanoseconds;
using QuarroEngine::SaveData::SaveDataFacade;

namespace {

constexpr Nanoseconds kPerSecond = 1'000'000'000;
// About 292 years either way: far beyond any timer, and far from overflowing a sum.
constexpr Nanoseconds kLimit = std::numeric_limits<Nanoseconds>::max() / 2;

// What one run knows; an engine reset starts a new run. Timers keep their insertion
// order, which is the order they are saved in.
struct State {
    // Each id appears once: AddEventTimer removes an old entry first, and LoadEventTimers leaves
    // out repeats. Find relies on this when it stops at the first match.
    std::vector<std::pair<std::string, Nanoseconds>> eventTimers;
    std::shared_ptr<QuarroEngine::SaveData::SaveDataGroup> saveDataGroup;
};

State& St() { return platform::ResettingState<State>(); }

Nanoseconds Clamp(double nanoseconds) {
    // std::clamp would pass NaN through, and casting NaN to an integer is undefined.
    if (std::isnan(nanoseconds)) return 0;
    return static_cast<Nanoseconds>(std::clamp(nanoseconds, -static_cast<double>(kLimit), static_cast<double>(kLimit)));
}

// A float at the decimal value its seven significant digits show (0.1f is 0.1, not
// 0.100000001490116), as a decimal number made from it would be.
Nanoseconds FromSeconds(float seconds) {
    // Infinity becomes the limit, so an infinite maximum works as no practical cap; NaN fails both
    // comparisons and becomes 0. Zero is handled separately below because it has no logarithm.
    if (!std::isfinite(seconds)) return seconds > 0 ? kLimit : seconds < 0 ? -kLimit : 0;
    const double value = seconds;
    if (value == 0) return 0;
    // The exponent places the first significant digit, and the scale moves seven digits in front
    // of the point. For 0.1f the exponent is -1 and the scale 10^7: 1000000.0149 rounds to
    // 1000000, which gives 0.1 and so 100,000,000 ns.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const double scale = std::pow(10.0, 6 - exponent);
    return Clamp(std::round(std::round(value * scale) / scale * 1e9));
}

float ToSeconds(Nanoseconds value) { return static_cast<float>(static_cast<double>(value) / 1e9); }

Nanoseconds Add(Nanoseconds a, Nanoseconds b) { return std::clamp(a + b, -kLimit, kLimit); }

// "12.5", "-3", "0.016666667": the shortest exact text.
std::string ToText(Nanoseconds value) {
    std::string text = value < 0 ? "-" : "";
    const std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    text += std::to_string(magnitude / kPerSecond);
    std::uint64_t fraction = magnitude % kPerSecond;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Leading zeros of the fraction are lost in to_string and must come back: 16,666,667 ns is
        // "016666667" after the point, not "16666667". Trailing zeros are then trimmed, so
        // 500000000 becomes "5"; the loop ends because the fraction is not zero.
        digits.insert(0, 9 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

// [-]digits[.digits], white space around; places beyond the ninth are dropped.
bool TryParse(std::string_view text, Nanoseconds& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // One side of the point may be missing, so "5." and ".5" are read, while "" and "." are
    // refused.
    if (whole.empty() && fraction.empty()) return false;
    if (whole.size() > 9) return false;  // beyond any timer
    Nanoseconds value = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // At most nine digits get this far, so the product stays below 10^18.
    value *= kPerSecond;
    Nanoseconds place = kPerSecond / 10;
    for (char c : fraction) {
        if (c < '0' || c > '9') return false;
        value += (c - '0') * place;
        // After nine places this reaches 0, so further digits add nothing, though they must still
        // be digits.
        place /= 10;
    }
    out = negative ? -value : value;
    return true;
}

// The pointer leads into the vector: adding or removing a timer makes it invalid.
std::pair<std::string, Nanoseconds>* Find(std::string_view id) {
    for (auto& timer : St().eventTimers) {
        if (timer.first == id) return &timer;
    }
    return nullptr;
}

void Error(const std::string& text) {
    platform::Log::Error(std::string(TimedEventController::DEBUG_LOG_PREFIX) + text);
}

}  // namespace

std::shared_ptr<QuarroEngine::SaveData::SaveDataGroup>& TimedEventController::SaveDataGroup() {
    State& s = St();
    // The group is looked up on first use and kept with the run's state, so a reset looks it up
    // afresh.
    if (!s.saveDataGroup) s.saveDataGroup = SaveDataFacade::FindOrCreateSaveDataGroup(SAVE_DATA_GROUP_ID);
    return s.saveDataGroup;
}

// ---- queries ------------------------------------------------------------------------

bool TimedEventController::IsTimedEventActive(std::string_view eventId) {
    const auto* timer = Find(eventId);
    return timer && timer->second > 0;
}

bool TimedEventController::HasEventId(std::string_view eventId) { return Find(eventId) != nullptr; }

bool TimedEventController::IsTimedEventExpired(std::string_view eventId) {
    const auto* timer = Find(eventId);
    // An unknown id counts as expired, which makes this the exact opposite of IsTimedEventActive.
    // HasEventId tells an expired timer from an absent one.
    return !timer || timer->second <= 0;
}

float TimedEventController::GetTimedEventNormalised(std::string_view eventId, float maxTime) {
    const auto* timer = Find(eventId);
    if (!timer) return 0.0f;
    if (maxTime == 0.0f) {
        Error("GetTimedEventNormalised: maxTime is 0 for '" + std::string(eventId) + "'");
        return 0.0f;
    }
    // The result is not clamped: 30 s left of 120 gives 0.25, an overrun timer gives a negative
    // value, and more time than maxTime gives a value above 1.
    return ToSeconds(timer->second) / maxTime;
}

bool TimedEventController::TryGetEventTime(std::string_view eventId, float& remainingTime) {
    const auto* timer = Find(eventId);
    remainingTime = timer ? ToSeconds(timer->second) : 0.0f;
    return timer != nullptr;
}

// ---- changes ------------------------------------------------------------------------

void TimedEventController::AddEventTimer(std::string_view eventId, float time) {
    if (eventId.find_first_of("|~") != std::string_view::npos) {
        // Saved as one text with these as separators: such an id would garble every timer.
        Error("AddEventTimer: The id '" + std::string(eventId) + "' holds '|' or '~', which cannot be saved");
        return;
    }
    // Removing first keeps the id unique. A timer added again moves to the end of the order.
    RemoveEventTimer(eventId);
    St().eventTimers.emplace_back(std::string(eventId), FromSeconds(time));
}

void TimedEventController::RemoveEventTimer(std::string_view eventId) {
    auto& timers = St().eventTimers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const auto& t) { return t.first == eventId; }),
                 timers.end());
    SaveEventTimers();
}

// The floor applies even to a timer already below it: with a minTime of 2, both 10 s reduced by 15
// and 1 s reduced by 0 end at 2 s. An unknown id is ignored.
void TimedEventController::ReduceEventTime(std::string_view eventId, float timeToReduce, float minTime) {
    if (auto* timer = Find(eventId))
        timer->second = std::max(Add(timer->second, -FromSeconds(timeToReduce)), FromSeconds(minTime));
}

void TimedEventController::AddToEventTime(std::string_view eventId, float timeToAdd, float maxTime) {
    auto* timer = Find(eventId);
    if (timer && timer->second > 0) {
        // With 30 s left, 60 added and a maximum of 80, the timer stands at 80 s. An expired timer
        // takes the other branch and starts afresh, so its overrun is not held against the new
        // time.
        timer->second = std::min(Add(timer->second, FromSeconds(timeToAdd)), FromSeconds(maxTime));
    } else {
        AddEventTimer(eventId, timeToAdd);
    }
}

// ---- saving -------------------------------------------------------------------------

std::string TimedEventController::_pSavedForm() {
    std::string text;
    for (const auto& [id, remaining] : St().eventTimers) {
        // Expired timers are not written, so after the next load HasEventId no longer knows them.
        // The rest read like "a|12.5~b|3", with the last separator taken off below.
        if (remaining <= 0) continue;
        text += id + "|" + ToText(remaining) + "~";
    }
    if (!text.empty()) text.pop_back();
    return text;
}

void TimedEventController::SaveEventTimers() {
    if (St().eventTimers.empty()) return;
    const std::string text = _pSavedForm();
    if (!text.empty()) SaveDataGroup()->SetString(SAVE_DATA_KEY, text);
}

void TimedEventController::LoadEventTimers() {
    auto& group = SaveDataGroup();
    if (!group->HasKey(SAVE_DATA_KEY)) return;
    const std::string text = group->GetString(SAVE_DATA_KEY, std::string()).value_or(std::string());
    // The factor 100 turns ticks into nanoseconds, and multiplying as double lets Clamp limit a
    // huge span instead of overflowing. The closed time must be known before this runs: without it
    // nothing is deducted, and the text is deleted all the same.
    const Nanoseconds closed =
        AppOpenCloseEvents::_pHasAppClosedTime()
            ? Clamp(static_cast<double>(AppOpenCloseEvents::_pAppClosedTimeSpan().Ticks()) * 100.0)
            : 0;
    std::vector<std::pair<std::string, Nanoseconds>> timers;
    bool damaged = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        // The last piece has no '~' after it, so its end is the text's length and start then
        // passes that length, which ends the loop. In "a|5~b|3", start goes 0, 4, 8.
        const std::size_t end = std::min(text.find('~', start), text.size());
        const std::string_view piece = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        const std::size_t bar = piece.find('|');
        Nanoseconds remaining = 0;
        const std::string id(piece.substr(0, bar));
        // The test for a missing bar must come first: npos + 1 wraps to 0, and the whole piece
        // would be parsed as a number.
        const bool readable = bar != std::string_view::npos && TryParse(piece.substr(bar + 1), remaining);
        const bool repeated = std::any_of(timers.begin(), timers.end(), [&](const auto& t) { return t.first == id; });
        if (!readable || repeated) {
            Error(
                "LoadEventTimers: " + std::string(repeated ? "A second timer for the same id" : "An unreadable timer") +
                " '" + std::string(piece) + "' is left out");
            damaged = true;
            continue;
        }
        // A timer that ran out while the app was closed is kept with its negative rest: 20 s left
        // and 60 s closed give -40 s, which reads as expired.
        timers.emplace_back(id, Add(remaining, -closed));
    }
    // The loaded list replaces the one in memory instead of being merged with it, so no id can
    // appear twice.
    St().eventTimers = std::move(timers);
    if (damaged) {
        Error(std::string("LoadEventTimers: The saved timers are damaged; they are kept under \"") +
              DAMAGED_SAVE_DATA_KEY + "\"");
        // The raw text is copied before the key is deleted, and the one Save below covers both
        // changes.
        group->SetString(DAMAGED_SAVE_DATA_KEY, text);
    }
    // With the key gone, a second load before the next save returns early. That keeps OnCreate and
    // a following app-open event from both deducting the same closed time.
    group->DeleteKey(SAVE_DATA_KEY);
    group->Save();
}

// ---- component ----------------------------------------------------------------------

void TimedEventController::OnCreate() {
    LoadEventTimers();
    _saveToken = AppOpenCloseEvents::_pOnAppClose().Add([] { SaveEventTimers(); });
    _loadToken = AppOpenCloseEvents::_pOnAppOpen().Add([] { LoadEventTimers(); });
}

void TimedEventController::OnUpdate() {
    auto& timers = St().eventTimers;
    if (timers.empty()) return;
    const Nanoseconds elapsed = FromSeconds(platform::Time::deltaTime());
    // Timers go on below zero instead of being removed. A frame of 1/60 s takes off 16,666,670 ns,
    // its seven-digit value.
    for (auto& timer : timers) timer.second = Add(timer.second, -elapsed);
}

void TimedEventController::OnDestroy() {
    // Both handlers are static calls that would go on running after the controller is gone, and a
    // later controller would add a second pair.
    AppOpenCloseEvents::_pOnAppClose().Remove(_saveToken);
    AppOpenCloseEvents::_pOnAppOpen().Remove(_loadToken);
}
