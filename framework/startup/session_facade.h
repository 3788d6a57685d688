#pragma once
// Decides at every app-opened event whether a new play session begins or the previous one
// resumes: a close longer than _appClosedLengthMaxSecs (600 s by default) ends the session.
// Keeps whether the current session began at the last open ("INS") and how long the app
// has been open during it, up to the last close ("SLN"), in the save data.
//
// As a start-up job it finishes once the first app-open has been handled, so the jobs
// that depend on it start after the session decision. One instance; it survives scene
// loads and refuses duplicates.

#include <optional>

#include "framework/savedata/save_data_value.h"
#include "framework/startup/initialisation_object.h"
#include "platform/core/event.h"

class SessionFacade : public InitialisationObject {
public:
    static constexpr const char* LOG_TAG = "[SessionFacade] ";
    static constexpr const char* SAVE_DATA_GROUP_ID = "SSFC";
    static constexpr const char* IS_NEW_SESSION_KEY = "INS";
    static constexpr const char* SESSION_LENGTH_KEY = "SLN";
    static constexpr float APP_CLOSED_LENGTH_MAX_DEFAULT = 600.0f;

    static SessionFacade* _pInstance();
    // The app-open has been handled, an instance exists and the session began at it.
    static bool _pHasAlreadyBegunNewSession();
    // The app-open has been handled, an instance exists and the session resumed at it.
    static bool _pHasAlreadyResumedOldSession();
    // The saved session length in seconds; during _OnEndSession, the ended session's.
    static float _pEndSessionLength();

    inline static platform::Event<> _OnBeginSession;
    inline static platform::Event<> _OnEndSession;
    inline static platform::Event<> _OnResumeSession;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    void startInitialising() override;
    InitialisationState updateInitialisation() override;

    static void Describe(platform::TypeBuilder<SessionFacade>& t) {
        t.Base<InitialisationObject>().Field("_appClosedLengthMaxSecs", &SessionFacade::_appClosedLengthMaxSecs);
    }

private:
    void OnAppOpened();
    void OnAppClosed();
    void BeginSession();
    void EndSession();
    void ResumeSession();

    float _appClosedLengthMaxSecs = APP_CLOSED_LENGTH_MAX_DEFAULT;
    std::optional<QuarroEngine::SaveData::SaveDataValue<bool>> _isNewSession;
    std::optional<QuarroEngine::SaveData::SaveDataValue<float>> _sessionLength;
    // This facade has handled the current open (the event and the first-start catch-up
    // must not both handle one open).
    bool _hasHandledOpen = false;
    bool _isInstance = false;
};
