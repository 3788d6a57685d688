/*
 * Polls the escape key in OnUpdate and, unless the key is disabled, raises a global event with a
 * handled flag that starts false. A block travels from the static BlockBackButton to the
 * registered instance's request set, which writes the flag that OnUpdate reads. OnCreate must have
 * registered an instance before a block can be filed, while listeners can come and go without one.
 */
#include "framework/screens/back_button_handler.h"

#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/text/format.h"

namespace {

struct State {
    platform::Ref<BackButtonHandler> instance;
};
State& St() { return platform::ResettingState<State>(); }

// Listeners subscribe before the handler exists and outlive it.
BackButtonHandler::DOnDeviceBackButtonPressed g_onDeviceBackButtonPressed;

}  // namespace

BackButtonHandler* BackButtonHandler::_pInstance() { return St().instance.get(); }

void BackButtonHandler::_pInstance(BackButtonHandler* instance) { St().instance = instance; }

BackButtonHandler::DOnDeviceBackButtonPressed& BackButtonHandler::_pOnDeviceBackButtonPressed() {
    return g_onDeviceBackButtonPressed;
}

void BackButtonHandler::BlockBackButton(bool wantBlocked, platform::Object* source) {
    BackButtonHandler* instance = _pInstance();
    if (!instance) {
        platform::Log::Warning(std::string(LOG_TAG) + "BlockBackButton: No handler");
        return;
    }
    platform::Log::Info(platform::Format("{0}BlockBackButton: {1}, {2}", LOG_TAG, wantBlocked,
                                         BooleanStateRequests::SourceText(source)));
    // The source alone identifies a request, so blocking twice from one source still takes a
    // single withdrawal.
    instance->_backButtonDisableRequests->RequestState(wantBlocked, source, BooleanStateRequests::DEFAULT_PRIORITY,
                                                       true);
}

void BackButtonHandler::OnCreate() {
    if (BackButtonHandler* existing = _pInstance(); existing && existing != this) {
        platform::Log::Warning(std::string(LOG_TAG) + "Instance already exists");
        platform::Destroy(this);
        return;
    }
    _pInstance(this);
    _backButtonDisableRequests.emplace([this](bool disabled) { _isBackButtonDisabled = disabled; },
                                       [this] { return _isBackButtonDisabled; }, false);
}

void BackButtonHandler::OnUpdate() {
    // A duplicate leaves OnCreate before its request set is built, so it raises nothing if it is
    // updated before it is destroyed.
    if (_isBackButtonDisabled || !_backButtonDisableRequests) return;
    if (!platform::Input::GetKeyDown(platform::KeyCode::Escape)) return;
    bool isHandled = false;
    g_onDeviceBackButtonPressed.Raise(isHandled);
}

void BackButtonHandler::OnDestroy() {
    // A duplicate's destruction must not unregister the first handler.
    if (_pInstance() == this) _pInstance(nullptr);
}
