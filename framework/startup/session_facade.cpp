/*
 * Decides at each app open whether the last session goes on or a new one starts, and adds up the
 * session's open time in saved data. AppOpenCloseEvents drives it: a long enough absence ends the
 * old session and begins another, while a shorter one resumes it. A single accepted instance holds
 * the subscriptions and the saved values.
 */
#include "framework/startup/session_facade.h"

#include <string>

#include "framework/startup/app_open_close_events.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

using QuarroEngine::SaveData::SaveDataFacade;

namespace {

platform::Ref<SessionFacade>& Instance() {
    static platform::Ref<SessionFacade> instance;
    static const bool hooked = [] {
        // The hook calls Instance() only when a reset happens, after both statics are built, so it
        // does not re-enter their initialisation.
        platform::Engine::resetting().Add([] { Instance() = nullptr; });
        return true;
    }();
    (void)hooked;
    return instance;
}

void Info(const std::string& text) { platform::Log::Info(std::string(SessionFacade::LOG_TAG) + text); }

}  // namespace

SessionFacade* SessionFacade::_pInstance() { return Instance().get(); }

bool SessionFacade::_pHasAlreadyBegunNewSession() {
    SessionFacade* instance = _pInstance();
    // Until the app open has been handled, this and the resumed query both answer false, so a
    // false here does not by itself mean a resumed session.
    return AppOpenCloseEvents::_pHasHandledAppOpen() && instance && instance->_isNewSession->_pValue();
}

bool SessionFacade::_pHasAlreadyResumedOldSession() {
    SessionFacade* instance = _pInstance();
    return AppOpenCloseEvents::_pHasHandledAppOpen() && instance && !instance->_isNewSession->_pValue();
}

float SessionFacade::_pEndSessionLength() {
    if (SessionFacade* instance = _pInstance()) return instance->_sessionLength->_pValue();
    return SaveDataFacade::GetFloat(SESSION_LENGTH_KEY, 0.0f);
}

void SessionFacade::OnCreate() {
    // A duplicate leaves before _isInstance is set, so its OnDestroy returns at once and does not
    // touch the first instance's registration.
    if (_pInstance() && _pInstance() != this) {
        platform::Log::Error(std::string(LOG_TAG) + "Singleton instance already exists");
        platform::Destroy(this);
        return;
    }
    InitialisationObject::OnCreate();
    Instance() = this;
    _isInstance = true;
    platform::DontDestroyOnLoad(&sceneObject());
    // Both values must be in place before the subscriptions below, because the handlers
    // dereference them unchecked.
    _isNewSession.emplace(IS_NEW_SESSION_KEY, SaveDataFacade::GetBool, SaveDataFacade::SetBool, true,
                          SAVE_DATA_GROUP_ID);
    _sessionLength.emplace(SESSION_LENGTH_KEY, SaveDataFacade::GetFloat, SaveDataFacade::SetFloat, 0.0f,
                           SAVE_DATA_GROUP_ID);
    AppOpenCloseEvents::_pOnAppOpen().Add(this, &SessionFacade::OnAppOpened);
    AppOpenCloseEvents::_pOnAppClose().Add(this, &SessionFacade::OnAppClosed);
}

void SessionFacade::OnStart() {
    // Created after the open was raised: catch up on it.
    if (_isInstance && AppOpenCloseEvents::_pHasHandledAppOpen() && !_hasHandledOpen) OnAppOpened();
}

void SessionFacade::OnDestroy() {
    if (!_isInstance) return;
    AppOpenCloseEvents::_pOnAppOpen().Remove(this, &SessionFacade::OnAppOpened);
    AppOpenCloseEvents::_pOnAppClose().Remove(this, &SessionFacade::OnAppClosed);
    InitialisationObject::OnDestroy();
    if (Instance().get() == this) Instance() = nullptr;
    _isInstance = false;
}

void SessionFacade::startInitialising() { _currentState = InitialisationState::INITIALISING; }

InitialisationState SessionFacade::updateInitialisation() {
    // Completion depends on the app open alone, so the start-up job waits for that event whatever
    // _currentState holds.
    return AppOpenCloseEvents::_pHasHandledAppOpen() ? InitialisationState::FINISHED : _currentState;
}

void SessionFacade::OnAppOpened() {
    Info("OnAppOpened");
    _hasHandledOpen = true;
    if (AppOpenCloseEvents::_pHasAppClosedTime()) {
        // The comparison is strict: with a limit of 300, an absence of 300 seconds resumes the
        // session and one of 301 replaces it.
        if (AppOpenCloseEvents::_pAppClosedTimeSpan().TotalSeconds() > _appClosedLengthMaxSecs) {
            // The end comes first because BeginSession zeroes the length; listeners to the end
            // event can still read the finished session's total.
            EndSession();
            BeginSession();
        } else {
            ResumeSession();
        }
    } else {
        Info("OnAppOpened: No app-closed time");
        BeginSession();
    }
}

void SessionFacade::OnAppClosed() {
    Info("OnAppClosed");
    _hasHandledOpen = false;
    // Adds to the stored total, which a resume leaves alone: open spans of 60 and 30 seconds in
    // one session give 90.
    _sessionLength->_pValue(_sessionLength->_pValue() +
                            static_cast<float>(AppOpenCloseEvents::_pAppOpenTimeSpan().TotalSeconds()));
}

void SessionFacade::BeginSession() {
    Info("BeginSession");
    // Both values are written before the event is raised, so listeners already see the new
    // session's state.
    _isNewSession->_pValue(true);
    _sessionLength->_pValue(0.0f);
    _OnBeginSession.Raise();
}

void SessionFacade::EndSession() {
    Info("EndSession");
    _OnEndSession.Raise();
}

void SessionFacade::ResumeSession() {
    Info("ResumeSession");
    _isNewSession->_pValue(false);
    _OnResumeSession.Raise();
}
