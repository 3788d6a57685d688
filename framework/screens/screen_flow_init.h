#pragma once
// A start-up job that shows the first screen of the main flow. Every such job can be
// switched off for a while (a level being loaded shows its own screens): while any
// DisableAll request stands, the jobs finish without showing anything.

#include <string>

#include "framework/startup/initialisation_object.h"

class ScreenFlowInit : public InitialisationObject {
public:
    static constexpr const char* LOG_TAG = "[ScreenFlowInit] ";

    void startInitialising() override;

    static void DisableAll(platform::Object* requester);
    static void ReenableAll(platform::Object* requester);
    static bool _pIsDisableAll();

    static void Describe(platform::TypeBuilder<ScreenFlowInit>& t) {
        InitialisationObject::Describe(t);
        t.Field("_screenName", &ScreenFlowInit::_screenName).Field("_doClearHistory", &ScreenFlowInit::_doClearHistory);
    }

private:
    std::string _screenName;
    bool _doClearHistory = false;
};
