/*
 * Decides one yes-or-no answer per run and caches it in an optional, where empty means undecided.
 * OnCreate, the start-up step and _pIsFirstLaunch all go through CheckSetFirstLaunchValue, so
 * whichever comes first decides and the others reuse its answer.
 */
#include "framework/startup/first_launch_checker.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/preference_store.h"

using QuarroEngine::SaveData::SaveDataFacade;
using QuarroEngine::SaveData::SaveDataValue;

namespace {

// What one run knows; an engine reset starts a new run.
struct State {
    platform::Ref<FirstLaunchChecker> instance;
    std::optional<bool> isFirstLaunch;
    std::optional<SaveDataValue<bool>> hasDoneFirstLaunch;
};

State& St() { return platform::ResettingState<State>(); }

SaveDataValue<bool>& HasDoneFirstLaunch() {
    State& s = St();
    if (!s.hasDoneFirstLaunch) {
        s.hasDoneFirstLaunch.emplace(FirstLaunchChecker::HAS_DONE_FIRST_LAUNCH_KEY, SaveDataFacade::GetBool,
                                     SaveDataFacade::SetBool, false, FirstLaunchChecker::SAVE_DATA_GROUP_ID);
    }
    return *s.hasDoneFirstLaunch;
}

}  // namespace

FirstLaunchChecker* FirstLaunchChecker::_pInstance() { return St().instance.get(); }

void FirstLaunchChecker::SetFirstLaunchValue() {
    platform::Log::Info(std::string(LOG_TAG) + "SetFirstLaunchValue");
    FirstLaunchChecker* instance = _pInstance();
    // With nothing saved and no alternative key found this is false, so the run is a first launch
    // and HDFL is saved; the next run reads HDFL as true and is not.
    const bool launchedBefore = HasDoneFirstLaunch()._pValue() ||
                                (instance && !instance->_altCheckPlayerPrefsKey.empty() &&
                                 platform::PreferenceStore::Instance().HasKey(instance->_altCheckPlayerPrefsKey));
    St().isFirstLaunch = !launchedBefore;
    // When only the alternative key matched, HDFL stays unsaved, so later runs depend on that key
    // again.
    if (!launchedBefore) HasDoneFirstLaunch()._pValue(true);
    platform::Log::Info(std::string(LOG_TAG) +
                        "SetFirstLaunchValue: _isFirstLaunch=" + (launchedBefore ? "False" : "True"));
}

void FirstLaunchChecker::CheckSetFirstLaunchValue() {
    if (!St().isFirstLaunch) SetFirstLaunchValue();
}

bool FirstLaunchChecker::_pIsFirstLaunch() {
    // The call still decides after this error, and the answer holds for the run even if an
    // instance appears later.
    if (!_pInstance()) {
        platform::Log::Error(std::string(LOG_TAG) +
                             "Missing singleton instance.  Please ensure placement in Main scene.");
    }
    CheckSetFirstLaunchValue();
    return *St().isFirstLaunch;
}

void FirstLaunchChecker::OnCreate() {
    State& s = St();
    if (s.instance && s.instance.get() != this) {
        platform::Log::Error(std::string(LOG_TAG) + "Instance already exists");
        platform::Destroy(this);
        return;
    }
    // Must precede the check below, which reads the alternative key through _pInstance.
    s.instance = this;
    _isInstance = true;
    platform::DontDestroyOnLoad(&sceneObject());
    CheckSetFirstLaunchValue();
}

void FirstLaunchChecker::OnDestroy() {
    // A refused duplicate was not marked in OnCreate, so it leaves without saving.
    if (!_isInstance) return;
    _isInstance = false;
    State& s = St();
    if (s.instance.get() == this) s.instance = nullptr;
    SaveDataFacade::Save();
}

void FirstLaunchChecker::OnStartInitialising() {
    _initState = InitialisationState::INITIALISING;
    CheckSetFirstLaunchValue();
    // The work is done within this one call, so OnUpdateInitialising has FINISHED to report from
    // the start.
    _initState = InitialisationState::FINISHED;
}
