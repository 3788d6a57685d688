#pragma once
// Tells whether this run is the application's first on the device. The answer is decided
// once per run: not the first when "HDFL" is saved as true, or when the preference-store
// key _altCheckPlayerPrefsKey (authored, may be empty) exists, as it does for players of
// builds older than this check. A first launch saves "HDFL" = true.
//
// Place one in the main scene; it survives scene loads, refuses duplicates and can run
// as a start-up target through an InitialisationProxy.

#include <optional>
#include <string>

#include "framework/savedata/save_data_value.h"
#include "framework/startup/initialisation_proxy.h"
#include "platform/scene/scene_object.h"

class FirstLaunchChecker : public platform::Component, public InitialisationProxy::ITarget {
public:
    static constexpr const char* LOG_TAG = "[FirstLaunchChecker] ";
    static constexpr const char* SAVE_DATA_GROUP_ID = "FLC";
    static constexpr const char* HAS_DONE_FIRST_LAUNCH_KEY = "HDFL";

    // Logs an error when no instance exists (the alternative key is then not checked).
    static bool _pIsFirstLaunch();
    // Decides, unless this run has decided already.
    static void CheckSetFirstLaunchValue();
    static FirstLaunchChecker* _pInstance();

    void OnCreate() override;
    void OnDestroy() override;

    // ---- InitialisationProxy::ITarget
    InitialisationState _pInitialisationState() const override { return _initState; }
    void _pInitialisationState(InitialisationState state) override { _initState = state; }
    void OnStartInitialising() override;
    InitialisationState OnUpdateInitialising() override { return _initState; }

    static void Describe(platform::TypeBuilder<FirstLaunchChecker>& t) {
        t.Field("_altCheckPlayerPrefsKey", &FirstLaunchChecker::_altCheckPlayerPrefsKey);
    }

private:
    static void SetFirstLaunchValue();

    std::string _altCheckPlayerPrefsKey;
    InitialisationState _initState = InitialisationState::WAITING_TO_START;
    bool _isInstance = false;
};
