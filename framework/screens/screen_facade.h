#pragma once
// The one entry point of the screen system: the registry of every screen, the main flow
// and a fixed pool of further flows for pop-up overlays, the drawing order of screens
// and flows, the current screen and the dotted location of every visible screen, screen
// points to canvas points, and the device back key forwarded to the current screen.
//
// It lives on an object that survives scene loads and is reached as
// Facades<ScreenFacade>. The screens below it in the hierarchy register when it starts;
// others register through LoadScreenPrefab or RegisterScreen, in batches
// (BeginRegisteringScreens / EndRegisteringScreens) so that the order is refreshed once.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/screens/screen_base.h"
#include "framework/screens/screen_flow.h"
#include "framework/startup/job_counter.h"
#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {
class Camera;
class Canvas;
}  // namespace platform

namespace QuarroEngine {
template <class T>
class ObjectPool;
}

class ScreenFacade : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[ScreenFacade] ";
    using Action = std::function<void()>;

    ScreenFacade();
    ~ScreenFacade() override;

    // ---- events (class-wide)
    // Once per registration, after the screen's own OnRegisterScreen.
    static platform::Event<ScreenBase<>*>& _pOnRegisterScreen();
    static platform::Event<>& _pOnCurrentScreenChanged();
    static platform::Event<>& _pOnCurrentLocationChanged();
    // Orders flows: one showing nothing after every one that shows a screen, else by the
    // depth of their screens. Negative, 0 or positive.
    static int _sCompareScreenFlowDepth(const ScreenFlow* a, const ScreenFlow* b);

    // ---- properties
    platform::Camera* _pMainUICamera() const { return _uguiUICamera.get(); }
    ScreenBase<>* _pCurrentScreen() const { return _currentScreen.get(); }
    const std::string& _pCurrentLocation() const { return _currentLocation; }
    const std::string& _pPreviousLocation() const { return _previousLocation; }
    ScreenFlow* _pMainScreenFlow() const { return _mainScreenFlow; }
    bool _pMoreThanOneFlowActive() const { return _activeScreenFlows.size() > 1; }
    bool _pIsAnyScreenTweening() const;
    // Main flow first, then the open overlay flows, sorted by depth (the last is on top).
    const std::vector<ScreenFlow*>& _pActiveScreenFlows() const { return _activeScreenFlows; }
    const std::vector<platform::Ref<ScreenBase<>>>& _pScreens() const { return _screens; }
    int _pScreenFlowCountMax() const { return _screenFlowCountMax; }

    // ---- navigation of the main flow
    // An empty name does nothing; an unknown one logs an error.
    void ShowScreen(const std::string& screenName, bool doClearHistory = false, bool doAddCurrentScreenToHistory = true,
                    Action onComplete = {});
    void ShowScreen(ScreenBase<>* screen, bool doClearHistory = false, bool doAddCurrentScreenToHistory = true,
                    Action onComplete = {});
    void ShowPreviousScreen(Action onComplete = {});
    void ShowNoScreen(bool doClearHistory = false, bool doAddCurrentScreenToHistory = true, Action onComplete = {});
    // Shows `screen` in a new flow above the others; the flow goes back to the pool when
    // the screen ends it (EndFlow), after onFlowEnd.
    void ShowPopupOverlay(ScreenBase<>* screen, Action onShowComplete = {}, Action onFlowEnd = {});
    bool IsScreenOnTop(const ScreenBase<>* screen) const;

    // ---- finding screens
    // Each active flow's current screen, then its layers.
    void ForEachActiveScreen(const std::function<void(ScreenBase<>*)>& action) const;
    ScreenBase<>* FindActiveScreen(const std::function<bool(ScreenBase<>*)>& pred) const;
    template <class T>
    T* FindActiveScreenOfType() const {
        return dynamic_cast<T*>(FindActiveScreen([](ScreenBase<>* s) { return dynamic_cast<T*>(s) != nullptr; }));
    }
    ScreenBase<>* FindScreen(const std::string& screenName) const;
    template <class T>
    T* GetScreenInstance() const {
        auto it = _screenSingletons.find(std::type_index(typeid(T)));
        return it == _screenSingletons.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }

    // ---- registration
    // A copy of a screen template under the main (or secondary) canvas, registered and
    // inactive, named exactly as the template.
    ScreenBase<>* LoadScreenPrefab(ScreenBase<>* prefab);
    void RegisterScreen(ScreenBase<>* screen);
    void BeginRegisteringScreens();
    void EndRegisteringScreens();

    // ---- canvas points
    bool ScreenToCanvasWorldPoint(platform::Vector2 screenPoint, platform::Vector3& worldPoint) const;
    bool ScreenToCanvasWorldPoint(platform::Vector2 screenPoint, platform::Canvas* screenCanvas,
                                  platform::Vector3& worldPoint) const;

    // ---- developer overlay
    // One column per active flow with its screens and history.
    void DebugRender() const;
    // Whether the facades draw their overlay on the developer GUI (off by default).
    static bool _pIsDebugRenderEnabled();
    static void _pIsDebugRenderEnabled(bool enabled);

    void OnCreate() override;
    void OnStart() override;
    void OnGui() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<ScreenFacade>& t);

private:
    ScreenFlow* CreateScreenFlow();
    void DestroyScreenFlow(ScreenFlow* flow);
    void OnScreenChanged();
    void RefreshCurrentScreen();
    void RefreshLocation();
    void CheckRefreshScreenOrder();
    void OnEndScreenRegistrationJobs();
    void OnDeviceBackButtonPressed(bool& isHandled);
    void OnScreenDepthChanged(ScreenBase<>* screen);
    static void RefreshScreenOrder(const std::vector<platform::Ref<ScreenBase<>>>& screens);

    std::vector<platform::Ref<ScreenBase<>>> _screens;
    std::unordered_map<std::type_index, platform::Ref<ScreenBase<>>> _screenSingletons;
    platform::Ref<platform::Canvas> _uguiMainCanvas;
    platform::Ref<platform::Camera> _uguiUICamera;
    platform::Ref<platform::Canvas> _secondaryCanvas;
    std::unique_ptr<JobCounter> _screenRegistrationJobs;
    int _screenFlowCountMax = 4;
    // The pool hands the flows out; the facade owns them (they die with it).
    std::unique_ptr<QuarroEngine::ObjectPool<ScreenFlow*>> _screenFlowPool;
    std::vector<std::unique_ptr<ScreenFlow>> _ownedScreenFlows;
    ScreenFlow* _mainScreenFlow = nullptr;
    std::vector<ScreenFlow*> _activeScreenFlows;
    platform::Ref<ScreenBase<>> _currentScreen;
    std::string _currentLocationBuilder;
    std::string _currentLocation;
    std::string _previousLocation;
    platform::ListenerToken _depthChangedToken;
    bool _listensToBackButton = false;
};
