/*
 * Keeps a pair of matching server and device times and derives the current time from it. Init, the
 * sync timer and a resume from pause lead through GetInternetTime to the TimeRequest routine,
 * which hands a usable answer to TakeServerTime; GetNow then reads the cached pair. The sync timer
 * and the resume only raise a flag, which OnUpdate acts on once the first request has completed.
 * The instance lives in state that an engine reset renews, while the server override outlasts
 * resets.
 */
#include "framework/time/internet_time.h"

#include <memory>
#include <utility>

#include "platform/app/device_clock.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/http.h"
#include "platform/text/format.h"
#include "platform/time/time.h"

using platform::DateTime;

namespace {

struct State {
    platform::Ref<InternetTime> instance;
};

State& St() { return platform::ResettingState<State>(); }

// Chosen once per process by the runner; engine resets keep it.
std::optional<std::string>& UrlOverride() {
    static std::optional<std::string> url;
    return url;
}

void Info(const std::string& text) { platform::Log::Info(std::string(InternetTime::LOG_TAG) + text); }
void Warn(const std::string& text) { platform::Log::Warning(std::string(InternetTime::LOG_TAG) + text); }

void WarnNoInstance() { Warn("No InternetTime instance"); }

}  // namespace

// ---- clocks -------------------------------------------------------------------------

bool InternetTime::_pHasInternetTime() {
    const InternetTime* instance = _pInstance();
    // True in exactly the cases where GetNow(false) has a time to give. With _useDeviceTime on,
    // that does not mean a server has answered.
    return instance && (instance->_hasValidCachedTimeData || instance->_useDeviceTime);
}

DateTime InternetTime::_pInternetNow() {
    const InternetTime* instance = _pInstance();
    if (!instance) {
        WarnNoInstance();
        return DateTime::MinValue();
    }
    return instance->GetNow(false);
}

DateTime InternetTime::_pInternetToday() { return _pInternetNow().Date(); }

DateTime InternetTime::_pDeviceNow() { return platform::DeviceClock::Now(); }

DateTime InternetTime::_pDeviceToday() { return _pDeviceNow().Date(); }

DateTime InternetTime::_pFallbackNow() {
    const InternetTime* instance = _pInstance();
    if (!instance) {
        WarnNoInstance();
        return _pDeviceNow();
    }
    return instance->GetNow(true);
}

DateTime InternetTime::_pFallbackToday() { return _pFallbackNow().Date(); }

InternetTime* InternetTime::_pInstance() { return St().instance.get(); }

void InternetTime::OverrideTimeServerUrl(std::optional<std::string> url) { UrlOverride() = std::move(url); }

// An override holding an empty string still counts as set, so it hides the authored address and
// TimeRequest sends nothing.
std::string InternetTime::_pTimeServerUrl() const { return UrlOverride() ? *UrlOverride() : _timeServerUrl; }

DateTime InternetTime::GetNow(bool fallback) const {
    if (_useDeviceTime) return _pDeviceNow();
    // With server time 12:00:00 cached at device time 11:50:00, a device clock at 11:55:00 gives
    // 12:05:00.
    if (_hasValidCachedTimeData) return _cachedServerTime + (_pDeviceNow() - _cachedDeviceTime);
    if (fallback) return _pDeviceNow();
    platform::Log::Error(std::string(LOG_TAG) + "GetNow: No valid time data");
    return DateTime::MinValue();
}

// ---- requests -----------------------------------------------------------------------

void InternetTime::Init(std::function<void()> onComplete) {
    // The flag is set before the callback, so the callback already sees an initialised clock. It
    // is set after a failed request too; otherwise OnUpdate would never try again.
    GetInternetTime([this, onComplete = std::move(onComplete)] {
        _isInitialised = true;
        if (onComplete) onComplete();
    });
}

void InternetTime::GetInternetTime(std::function<void()> onComplete) {
    StartRoutine(TimeRequest(std::move(onComplete)));
}

void InternetTime::ScheduleServerTimeSync() { _serverTimeSyncTimer = _serverTimeSyncPeriodSecs; }

void InternetTime::OnServerTimeSyncComplete() { _serverTimeSyncTimer = _serverTimeSyncPeriodSecs; }

platform::Routine InternetTime::TimeRequest(std::function<void()> onComplete) {
    const std::string url = _pTimeServerUrl();
    if (url.empty()) {
        // Switched off: nothing to wait for, and no periodic sync to schedule.
        Info("GetInternetTime: No time server: the device clock stands in");
        if (onComplete) onComplete();
        co_return;
    }
    Info("GetInternetTime: " + url);
    // Taken before sending, so that the midpoint computed in TakeServerTime spans the whole round
    // trip.
    const DateTime requestTime = _pDeviceNow();
    std::shared_ptr<platform::HttpRequest> request = platform::HttpRequest::Get(url);
    if (_requestTimeoutSecs > 0) request->SetTimeout(_requestTimeoutSecs);
    request->Send();
    // A plain frame loop, not WaitUntil: GCC 12 destroys a co_await temporary's lambda
    // twice, and a captured shared_ptr then frees the request under our feet.
    while (!request->IsDone()) co_await platform::NextFrame{};

    std::string why;
    // Errors are checked first, because an error answer can carry a Date header as well and must
    // not reach the cache.
    if (request->IsNetworkError() || request->IsHttpError()) {
        why = request->Error();
    } else if (std::optional<std::string> date = request->ResponseHeader("date")) {
        Info("GetInternetTime: Date from header: " + *date);
        TakeServerTime(*date, requestTime, why);
    } else {
        why = "The answer has no Date header";
    }
    if (!why.empty()) Warn("GetInternetTime: Error: " + why);
    request->Dispose();
    // The timer restarts after a failure too, so the next try comes one period later, 300 s by
    // default. The callback runs last and finds the cache and the timer up to date.
    OnServerTimeSyncComplete();
    if (onComplete) onComplete();
}

// Nothing is cached until both checks have passed, so a rejected header leaves the earlier pair
// intact. The two cached times must change together, since GetNow adds their difference.
bool InternetTime::TakeServerTime(const std::string& header, DateTime requestTime, std::string& why) {
    DateTime utc;
    if (!platform::TryParseHttpDate(header, utc)) {
        why = "The Date header '" + header + "' is not of the form 'ddd, dd MMM yyyy HH:mm:ss GMT'";
        return false;
    }
    if (utc.Year() < EARLIEST_SERVER_YEAR || utc.Year() > LATEST_SERVER_YEAR) {
        why = "The Date header '" + header + "' is not a plausible time: the server's clock is wrong";
        return false;
    }
    // The server read its clock somewhere during the round trip; the middle is the best guess.
    _cachedDeviceTime = requestTime + (_pDeviceNow() - requestTime) / 2.0;
    // The parsed time is marked as UTC so that ToLocalTime shifts it; callers then get local time
    // from the server just as from the device clock. For a request sent at 10:00:00 and answered
    // at 10:00:02, it is paired with device time 10:00:01.
    _cachedServerTime = utc.WithKind(platform::DateTimeKind::Utc).ToLocalTime();
    _hasValidCachedTimeData = true;
    return true;
}

// ---- component ----------------------------------------------------------------------

void InternetTime::OnCreate() {
    St().instance = this;
    platform::DontDestroyOnLoad(&sceneObject());
    if (_initType == EInitializeType::AWAKE) Init();
}

void InternetTime::OnStart() {
    if (_initType == EInitializeType::START) Init();
}

void InternetTime::OnUpdate() {
    if (!_isInitialised) return;
    // The timer fires once and then rests at or below zero until a completed request restarts it.
    // A period of 0 therefore means no periodic sync.
    if (_serverTimeSyncTimer > 0) {
        _serverTimeSyncTimer -= platform::Time::unscaledDeltaTime();
        if (_serverTimeSyncTimer <= 0) _wantServerTimeSync = true;
    }
    if (_wantServerTimeSync) {
        GetInternetTime();
        _wantServerTimeSync = false;
    }
}

void InternetTime::OnApplicationPause(bool paused) {
    if (paused) {
        _wasPaused = true;
    } else if (_wasPaused && _isInitialised) {
        _wantServerTimeSync = true;
    }
}

void InternetTime::OnDestroy() {
    State& s = St();
    // A newer instance may have taken the slot in OnCreate; only the current holder may empty it.
    if (s.instance.get() == this) s.instance = nullptr;
}

void InternetTime::OnStartInitialising() {
    _initStartTime = platform::Time::realtimeSinceStartup();
    // Set before Init, so that a completion that runs at once is not overwritten by INITIALISING.
    // The other init types start their request elsewhere, and start-up does not wait for it.
    _initState = InitialisationState::INITIALISING;
    if (_initType == EInitializeType::INIT_FACADE) {
        Init([this] { _initState = InitialisationState::FINISHED; });
    } else {
        _initState = InitialisationState::FINISHED;
    }
}

InitialisationState InternetTime::OnUpdateInitialising() {
    // The timeout ends only the waiting. The request goes on, and a late answer still fills the
    // cache; a timeout of 0 or less waits for the request however long it takes.
    if (_initState != InitialisationState::FINISHED && _initWaitTimeout > 0 &&
        platform::Time::realtimeSinceStartup() - _initStartTime > _initWaitTimeout) {
        Warn("Initialization timed out after " + platform::Format("{0}", _initWaitTimeout) + " seconds");
        _initState = InitialisationState::FINISHED;
    }
    return _initState;
}

void InternetTime::Describe(platform::TypeBuilder<InternetTime>& t) {
    t.Field("_initType", &InternetTime::_initType)
        .Field("_useDeviceTime", &InternetTime::_useDeviceTime)
        .Field("_serverTimeSyncPeriodSecs", &InternetTime::_serverTimeSyncPeriodSecs)
        .Field("_initWaitTimeout", &InternetTime::_initWaitTimeout)
        .Field("_timeServerUrl", &InternetTime::_timeServerUrl)
        .Field("_requestTimeoutSecs", &InternetTime::_requestTimeoutSecs);
}
