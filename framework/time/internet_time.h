#pragma once
// A clock the player cannot move by changing the device's clock. A web server's `Date`
// response header gives the server time; it is kept together with the device time at
// which it was valid (the midpoint of the request's round trip), and internet now is that
// server time plus the device time elapsed since. Re-synchronised every
// _serverTimeSyncPeriodSecs, after a resume from pause, and on request.
//
// Callers that must work offline read the fall-back clock: internet time when a server
// time is known, else the device clock. App open/close tracking and timed events do.
//
// One component, surviving scene loads. It starts itself when created (AWAKE) or at its
// first frame (START), or runs as a start-up target behind an InitialisationProxy
// (INIT_FACADE), where it finishes when the first answer arrives or _initWaitTimeout
// seconds have passed, whichever is first: start-up never fails for want of a network.
//
// The time server is the authored _timeServerUrl (DEFAULT_TIME_SERVER_URL unless a scene
// says otherwise); the runner can replace it for the process, and an empty address
// switches requests off. Bad answers (an HTTP error, no `Date` header, one that does not
// parse or names an implausible year) are warnings: the last good server time is kept.
// Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "framework/startup/initialisation_proxy.h"
#include "framework/startup/initialisation_state.h"
#include "platform/scene/scene_object.h"
#include "platform/text/date_time.h"
#include "platform/time/routine.h"

class InternetTime : public platform::Component, public InitialisationProxy::ITarget {
public:
    static constexpr const char* LOG_TAG = "[InternetTime] ";
    // Any server that answers a GET with a `Date` header serves.
    static constexpr const char* DEFAULT_TIME_SERVER_URL = "https://example.com/";
    // Server times outside these years are a broken or hostile server (a captive portal
    // sending 1970, say), never the real time: believing one would move every saved time.
    static constexpr int EARLIEST_SERVER_YEAR = 2020;
    static constexpr int LATEST_SERVER_YEAR = 2199;

    // ---- clocks
    // Without an instance: false.
    static bool _pHasInternetTime();
    // GetNow(false) of the instance; without one, a warning and MinValue().
    static platform::DateTime _pInternetNow();
    static platform::DateTime _pInternetToday();
    // The device clock's local now (platform::DeviceClock, which tests move).
    static platform::DateTime _pDeviceNow();
    static platform::DateTime _pDeviceToday();
    // GetNow(true) of the instance; without one, the warning "No InternetTime instance" and the device clock.
    static platform::DateTime _pFallbackNow();
    static platform::DateTime _pFallbackToday();

    static InternetTime* _pInstance();

    // Replaces every instance's authored time server for this process (the runner's
    // --time-server); "" switches requests off, nullopt returns to the authored address.
    static void OverrideTimeServerUrl(std::optional<std::string> url);
    // The address requests go to: the override when set, else _timeServerUrl.
    std::string _pTimeServerUrl() const;

    // ---- operations
    // Starts the first request; onComplete (may be empty) runs when it has completed,
    // successfully or not.
    void Init(std::function<void()> onComplete = {});
    // Starts a request; onComplete (may be empty) runs when it has completed.
    void GetInternetTime(std::function<void()> onComplete = {});
    // A sync starts at the next frame.
    void RequestServerTimeSync() { _wantServerTimeSync = true; }
    // Both restart the sync timer at _serverTimeSyncPeriodSecs.
    void ScheduleServerTimeSync();
    void OnServerTimeSyncComplete();
    // Device now when _useDeviceTime; else the cached server time moved on by the device
    // time since; else device now when `fallback`, or an error and MinValue() when not.
    platform::DateTime GetNow(bool fallback) const;

    // ---- readings
    bool _pIsInitialised() const { return _isInitialised; }
    bool _pHasValidCachedTimeData() const { return _hasValidCachedTimeData; }
    platform::DateTime _pCachedDeviceTime() const { return _cachedDeviceTime; }
    platform::DateTime _pCachedServerTime() const { return _cachedServerTime; }
    float _pServerTimeSyncTimer() const { return _serverTimeSyncTimer; }
    bool _pUseDeviceTime() const { return _useDeviceTime; }
    void _pUseDeviceTime(bool value) { _useDeviceTime = value; }

    // ---- component
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    // ---- InitialisationProxy::ITarget
    InitialisationState _pInitialisationState() const override { return _initState; }
    void _pInitialisationState(InitialisationState state) override { _initState = state; }
    void OnStartInitialising() override;
    InitialisationState OnUpdateInitialising() override;

    static void Describe(platform::TypeBuilder<InternetTime>& t);

private:
    platform::Routine TimeRequest(std::function<void()> onComplete);
    // Reads the answer's `Date` header into the cache; false (with the reason) when it cannot be used.
    bool TakeServerTime(const std::string& header, platform::DateTime requestTime, std::string& why);

    EInitializeType _initType = EInitializeType::AWAKE;
    bool _useDeviceTime = false;
    float _serverTimeSyncPeriodSecs = 300.0f;
    float _initWaitTimeout = 5.0f;
    std::string _timeServerUrl = DEFAULT_TIME_SERVER_URL;
    // One request may take this long, connection included; then it fails like any other.
    float _requestTimeoutSecs = 10.0f;

    bool _isInitialised = false;
    float _serverTimeSyncTimer = 0.0f;
    bool _wantServerTimeSync = false;
    bool _hasValidCachedTimeData = false;
    platform::DateTime _cachedDeviceTime;
    platform::DateTime _cachedServerTime;
    bool _wasPaused = false;
    InitialisationState _initState = InitialisationState::WAITING_TO_START;
    double _initStartTime = 0.0;
};
