#pragma once
// A start-up job that creates screens from templates, one a frame, in one registration
// batch of the screen facade, then shows the first one marked to show at once.
// ScreenDownloader is the hook for loaders of downloaded screens; it does nothing yet.

#include <vector>

#include "framework/screens/screen_base.h"
#include "framework/startup/initialisation_object.h"

struct ScreenLoaderInfo {
    platform::Ref<ScreenBase<>> screenBase;  // the template
    bool immediatelyShowOnLoad = false;

    ScreenLoaderInfo() = default;
    explicit ScreenLoaderInfo(ScreenBase<>* screen) : screenBase(screen) {}

    static void Describe(platform::TypeBuilder<ScreenLoaderInfo>& t) {
        t.Field("screenBase", &ScreenLoaderInfo::screenBase)
            .Field("immediatelyShowOnLoad", &ScreenLoaderInfo::immediatelyShowOnLoad);
    }
};

class ScreenLoader : public InitialisationObject {
public:
    static constexpr const char* LOG_TAG = "[ScreenLoader] ";

    bool initialiseGameSceneAfterScreenLoad = true;
    bool dontDestroyOnLoad = true;
    bool emulateLowMemInEditor = false;
    std::vector<ScreenLoaderInfo> screensToLoad;
    bool showScreens = true;

    bool _pIsLoading() const { return _isLoading; }

    void OnCreate() override;
    void OnUpdate() override;
    void startInitialising() override;

    static void Describe(platform::TypeBuilder<ScreenLoader>& t) {
        InitialisationObject::Describe(t);
        t.Field("initialiseGameSceneAfterScreenLoad", &ScreenLoader::initialiseGameSceneAfterScreenLoad)
            .Field("dontDestroyOnLoad", &ScreenLoader::dontDestroyOnLoad)
            .Field("emulateLowMemInEditor", &ScreenLoader::emulateLowMemInEditor)
            .Field("screensToLoad", &ScreenLoader::screensToLoad)
            .Field("showScreens", &ScreenLoader::showScreens);
    }

private:
    void FinishLoading();

    int _currentScreenLoad = 0;
    int _numScreensToLoad = 0;
    bool _isLoading = false;
    bool _isBatchOpen = false;
    bool _warnedNoFacade = false;
};

class ScreenDownloader : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[ScreenDownloader] ";

    static void Describe(platform::TypeBuilder<ScreenDownloader>& t) { t.Field("_loader", &ScreenDownloader::_loader); }

private:
    platform::Ref<ScreenLoader> _loader;
};
