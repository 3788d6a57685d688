#include "framework/startup/run_from_main.h"

#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

// A reset engine is a new run that has not been through the main scene yet.
bool RunFromMain::_didRunFromMain = [] {
    platform::Engine::resetting().Add([] { _didRunFromMain = false; });
    return false;
}();

void RunFromMain::OnCreate() { _didRunFromMain = true; }

bool RunFromMain::_pDidRunFromMain() {
    if (!_didRunFromMain) platform::Log::Warning(std::string(LOG_TAG) + "Did not run from Main");
    return _didRunFromMain;
}
