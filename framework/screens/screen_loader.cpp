/*
 * Creates screens from templates over several frames and registers them with the screen facade as
 * one batch. startInitialising only arms the job; OnUpdate opens the batch, loads one entry per
 * call and, after the last, calls FinishLoading, which closes the batch, shows the chosen screen
 * and reports the job finished.
 */
#include "framework/screens/screen_loader.h"

#include "framework/screens/screen_facade.h"
#include "framework/startup/facades.h"
#include "platform/core/log.h"

void ScreenLoader::OnCreate() {
    if (dontDestroyOnLoad) platform::DontDestroyOnLoad(&sceneObject());
    InitialisationObject::OnCreate();
}

void ScreenLoader::startInitialising() {
    _currentState = InitialisationState::INITIALISING;
    _currentScreenLoad = 0;
    _numScreensToLoad = static_cast<int>(screensToLoad.size());
    _isLoading = true;
}

void ScreenLoader::OnUpdate() {
    if (!_isLoading) return;
    ScreenFacade* facade = Facades<ScreenFacade>::Instance();
    if (!facade) {
        // Waits: the facade may still be on its way in.
        if (!_warnedNoFacade) platform::Log::Error(std::string(LOG_TAG) + "Screen Facade not found!");
        _warnedNoFacade = true;
        return;
    }
    // _isBatchOpen keeps Begin and End paired; an empty list still opens the batch here and closes
    // it in the same update.
    if (_currentScreenLoad == 0 && !_isBatchOpen) {
        facade->BeginRegisteringScreens();
        _isBatchOpen = true;
    }
    if (_currentScreenLoad < _numScreensToLoad) {
        const ScreenLoaderInfo& info = screensToLoad[static_cast<std::size_t>(_currentScreenLoad)];
        if (info.screenBase) facade->LoadScreenPrefab(info.screenBase.get());
        // A null template is skipped but still uses up its frame. With three entries, the third
        // update loads the last one and also finishes.
        ++_currentScreenLoad;
    }
    if (_currentScreenLoad >= _numScreensToLoad) FinishLoading();
}

void ScreenLoader::FinishLoading() {
    ScreenFacade* facade = Facades<ScreenFacade>::Instance();
    if (_isBatchOpen && facade) facade->EndRegisteringScreens();
    _isBatchOpen = false;
    ScreenBase<>* first = nullptr;
    for (const ScreenLoaderInfo& info : screensToLoad) {
        if (!info.screenBase || !facade) continue;
        // The template itself is never shown: its copy is looked up by the name the two share.
        ScreenBase<>* created = facade->FindScreen(info.screenBase->_pScreenName());
        if (created && info.immediatelyShowOnLoad && !first) first = created;
    }
    if (first) facade->ShowScreen(first, false, true);
    _isLoading = false;
    _currentState = InitialisationState::FINISHED;
}
