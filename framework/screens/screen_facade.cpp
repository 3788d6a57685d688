/*
 * Registers screens, copies them from prefabs, and shows them through one main ScreenFlow plus
 * pooled extra flows for popups. A flow whose screen changes calls OnScreenChanged, which sorts
 * the active flows by depth and derives the current screen and the location string from that
 * order, raising an event when either differs. Registration runs in nestable batches on a
 * JobCounter; the drawing order and the newcomer hook wait for the batch to end. Navigation needs
 * the pool and main flow that OnCreate builds.
 */
#include "framework/screens/screen_facade.h"

#include <algorithm>

#include "framework/pools/object_pool.h"
#include "framework/screens/back_button_handler.h"
#include "framework/startup/facades.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_geometry.h"

namespace {
// Class-wide events and scratch; a new run starts with no listeners.
struct FacadeStatics {
    platform::Event<ScreenBase<>*> onRegisterScreen;
    platform::Event<> onCurrentScreenChanged;
    platform::Event<> onCurrentLocationChanged;
    std::vector<platform::Ref<ScreenBase<>>> sortedScreens;  // scratch of RefreshScreenOrder

    // Declaring the deleted copy constructor suppresses the implicit default one, so it has to be
    // asked for.
    FacadeStatics() = default;
    FacadeStatics(const FacadeStatics&) = delete;
    // Assigning an event keeps its listeners: clear them for the new run.
    FacadeStatics& operator=(FacadeStatics&&) {
        onRegisterScreen.Clear();
        onCurrentScreenChanged.Clear();
        onCurrentLocationChanged.Clear();
        sortedScreens.clear();
        return *this;
    }
};
FacadeStatics& Statics() { return platform::ResettingState<FacadeStatics>(); }

// Left for the process: the runner sets it before anything runs.
bool g_debugRender = false;

constexpr int kDebugLeft = 25;
constexpr int kDebugTop = 25;
constexpr int kDebugColumnWidth = 180;
constexpr int kDebugLineHeight = 25;
}  // namespace

platform::Event<ScreenBase<>*>& ScreenFacade::_pOnRegisterScreen() { return Statics().onRegisterScreen; }
platform::Event<>& ScreenFacade::_pOnCurrentScreenChanged() { return Statics().onCurrentScreenChanged; }
platform::Event<>& ScreenFacade::_pOnCurrentLocationChanged() { return Statics().onCurrentLocationChanged; }

bool ScreenFacade::_pIsDebugRenderEnabled() { return g_debugRender; }
void ScreenFacade::_pIsDebugRenderEnabled(bool enabled) { g_debugRender = enabled; }

void ScreenFacade::Describe(platform::TypeBuilder<ScreenFacade>& t) {
    t.Field("_uguiMainCanvas", &ScreenFacade::_uguiMainCanvas)
        .Field("_uguiUICamera", &ScreenFacade::_uguiUICamera)
        .Field("_secondaryCanvas", &ScreenFacade::_secondaryCanvas)
        .Field("_screenFlowCountMax", &ScreenFacade::_screenFlowCountMax);
}

ScreenFacade::ScreenFacade() = default;

ScreenFacade::~ScreenFacade() = default;

// Orders flows by the depth of their current screen: depths 10 and 30 give -20, so the first goes
// lower. A null flow, or one without a screen, counts as above those that have one (1 - 0 = 1),
// which puts empty flows at the end of the list; two empty ones compare equal.
int ScreenFacade::_sCompareScreenFlowDepth(const ScreenFlow* a, const ScreenFlow* b) {
    const ScreenBase<>* sa = a ? a->_pCurrentScreen() : nullptr;
    const ScreenBase<>* sb = b ? b->_pCurrentScreen() : nullptr;
    if (!sa || !sb) return (sa ? 0 : 1) - (sb ? 0 : 1);
    return sa->_pDepth() - sb->_pDepth();
}

// ---- life ---------------------------------------------------------------------------

void ScreenFacade::OnCreate() {
    Facades<ScreenFacade>::Register(this);
    _depthChangedToken =
        ScreenBase<>::_pOnScreenDepthChanged().Add([this](ScreenBase<>*) { CheckRefreshScreenOrder(); });
    BackButtonHandler::_pOnDeviceBackButtonPressed().Add(this, &ScreenFacade::OnDeviceBackButtonPressed);
    _listensToBackButton = true;
    // The callback runs when the outermost registration batch closes, so OnStart can register many
    // screens and pay for one sort and one round of OnNewScreensRegistered.
    _screenRegistrationJobs = std::make_unique<JobCounter>([this] { OnEndScreenRegistrationJobs(); });
    _currentLocationBuilder.reserve(128);

    // Must come before the reserve calls: a negative count cast to size_t becomes a huge number
    // and reserve would throw.
    if (_screenFlowCountMax < 1) {
        platform::Log::Error(std::string(LOG_TAG) + "_screenFlowCountMax must be at least 1, got " +
                             std::to_string(_screenFlowCountMax) + ": using 1");
        _screenFlowCountMax = 1;
    }
    _ownedScreenFlows.reserve(static_cast<std::size_t>(_screenFlowCountMax));
    _screenFlowPool = std::make_unique<QuarroEngine::ObjectPool<ScreenFlow*>>(
        _screenFlowCountMax,
        [this] {
            // The facade keeps ownership and the pool deals in plain pointers, so a flow given
            // back to the pool stays alive until OnDestroy.
            _ownedScreenFlows.push_back(std::make_unique<ScreenFlow>());
            ScreenFlow* flow = _ownedScreenFlows.back().get();
            // Once and for good: Reset keeps this handler.
            flow->_pOnScreenChanged().Add(this, &ScreenFacade::OnScreenChanged);
            return flow;
        },
        [](ScreenFlow*) {});
    _activeScreenFlows.reserve(static_cast<std::size_t>(_screenFlowCountMax));
    // Needs the pool built above, as CreateScreenFlow returns null without one. The main flow
    // takes one of the pool's _screenFlowCountMax places.
    _mainScreenFlow = CreateScreenFlow();
    platform::DontDestroyOnLoad(&sceneObject());
}

void ScreenFacade::OnStart() {
    std::vector<ScreenBase<>*> found;
    sceneObject().GetComponentsInChildren<ScreenBase<>>(found, true);
    // This outer pair keeps the job count above zero while RegisterScreen opens and closes its own
    // jobs, so the end-of-batch work waits for the last screen found.
    BeginRegisteringScreens();
    for (ScreenBase<>* s : found) RegisterScreen(s);
    EndRegisteringScreens();
}

void ScreenFacade::OnDestroy() {
    // The event is class-wide and its lambda captures this facade; left in place, a later depth
    // change would call into a destroyed object.
    ScreenBase<>::_pOnScreenDepthChanged().Remove(_depthChangedToken);
    if (_listensToBackButton)
        BackButtonHandler::_pOnDeviceBackButtonPressed().Remove(this, &ScreenFacade::OnDeviceBackButtonPressed);
    _listensToBackButton = false;
    // Clears the registration if it is still this facade, so a different instance that has
    // registered meanwhile keeps its place.
    if (Facades<ScreenFacade>::Instance() == this) Facades<ScreenFacade>::Register(nullptr);
    // The plain pointers to the flows go first, in the active list, the main flow and the pool,
    // and the owning vector last, so none of them outlives what it points to.
    _activeScreenFlows.clear();
    _mainScreenFlow = nullptr;
    _screenFlowPool.reset();
    // The flows tell the screens they showed that they are gone.
    _ownedScreenFlows.clear();
}

void ScreenFacade::OnGui() {
    if (g_debugRender) DebugRender();
}

// ---- flows --------------------------------------------------------------------------

ScreenFlow* ScreenFacade::CreateScreenFlow() {
    if (!_screenFlowPool) return nullptr;
    ScreenFlow* flow = _screenFlowPool->Allocate();
    if (!flow) return nullptr;
    // A pooled flow may have served an earlier popup, so it is reset before it is handed out
    // again.
    flow->Reset();
    if (std::find(_activeScreenFlows.begin(), _activeScreenFlows.end(), flow) == _activeScreenFlows.end())
        _activeScreenFlows.push_back(flow);
    return flow;
}

void ScreenFacade::DestroyScreenFlow(ScreenFlow* flow) {
    // The main flow is refused because the navigation calls keep using it for the whole life of
    // the facade.
    if (!flow || flow == _mainScreenFlow) return;
    _activeScreenFlows.erase(std::remove(_activeScreenFlows.begin(), _activeScreenFlows.end(), flow),
                             _activeScreenFlows.end());
    // Reached even if the flow had already left the active list, so call this once for each
    // CreateScreenFlow.
    if (_screenFlowPool) _screenFlowPool->Free(flow);
}

// Asks the flows whether they are in a transition; a screen's own _pIsTweening state is not
// consulted.
bool ScreenFacade::_pIsAnyScreenTweening() const {
    for (const ScreenFlow* f : _activeScreenFlows)
        if (f->_pIsTransitioning()) return true;
    return false;
}

void ScreenFacade::OnScreenChanged() {
    // Insertion sort: stable, and no scratch memory for a handful of flows.
    auto& flows = _activeScreenFlows;
    // Deeper-numbered flows shift right until f fits. Depths 30, 10, 20 become 10, 30, 20 after
    // the first pass and 10, 20, 30 after the second. The sort has to precede both refreshes
    // below, which read the list as ordered.
    for (std::size_t i = 1; i < flows.size(); ++i) {
        ScreenFlow* f = flows[i];
        std::size_t j = i;
        for (; j > 0 && _sCompareScreenFlowDepth(flows[j - 1], f) > 0; --j) flows[j] = flows[j - 1];
        flows[j] = f;
    }
    RefreshCurrentScreen();
    RefreshLocation();
}

void ScreenFacade::RefreshCurrentScreen() {
    ScreenBase<>* current = nullptr;
    // Walks from the highest depth down and stops at the first screen that is not a layer. With no
    // such screen the current one becomes null, and that change is announced too.
    for (auto it = _activeScreenFlows.rbegin(); it != _activeScreenFlows.rend() && !current; ++it) {
        ScreenBase<>* s = (*it)->_pCurrentScreen();
        if (s && !s->_pIsLayer()) current = s;
    }
    if (current == _currentScreen.get()) return;
    // Stored before the event is raised, so listeners that ask for the current screen get the new
    // one.
    _currentScreen = current;
    _pOnCurrentScreenChanged().Raise();
}

// Joins the flows' screen names from lowest depth to highest: flows showing Home and Shop give
// "Home.Shop". An unchanged result raises nothing.
void ScreenFacade::RefreshLocation() {
    _currentLocationBuilder.clear();
    for (std::size_t i = 0; i < _activeScreenFlows.size(); ++i) {
        const ScreenBase<>* s = _activeScreenFlows[i]->_pCurrentScreen();
        if (!s) continue;
        // Testing the index is enough because flows without a screen sort last: if there is a name
        // at all, the first one is at index 0.
        if (i != 0) _currentLocationBuilder += '.';
        _currentLocationBuilder += s->_pScreenName();
    }
    if (_currentLocationBuilder == _currentLocation) return;
    // Swapping and assigning keep both buffers: a screen change need not allocate.
    _previousLocation.swap(_currentLocation);
    // With previous "Home", current "Home.Shop" and a new location "Map", the swap makes previous
    // "Home.Shop" and this line overwrites the leftover "Home" with "Map".
    _currentLocation.assign(_currentLocationBuilder);
    _pOnCurrentLocationChanged().Raise();
}

// ---- navigation ---------------------------------------------------------------------

void ScreenFacade::ShowScreen(const std::string& screenName, bool doClearHistory, bool doAddCurrentScreenToHistory,
                              Action onComplete) {
    // An empty name is ignored without a log, while an unknown name is logged. In both cases
    // onComplete is dropped without being called.
    if (screenName.empty()) return;
    ScreenBase<>* screen = FindScreen(screenName);
    if (!screen) {
        platform::Log::Error("ScreenFacade: Failed to find screen: " + screenName);
        return;
    }
    ShowScreen(screen, doClearHistory, doAddCurrentScreenToHistory, std::move(onComplete));
}

void ScreenFacade::ShowScreen(ScreenBase<>* screen, bool doClearHistory, bool doAddCurrentScreenToHistory,
                              Action onComplete) {
    if (!_mainScreenFlow) {
        platform::Log::Error("ScreenFacade: ShowScreen: Null _mainScreenFlow");
        return;
    }
    _mainScreenFlow->ShowScreen(screen, doClearHistory, doAddCurrentScreenToHistory, std::move(onComplete));
}

void ScreenFacade::ShowPreviousScreen(Action onComplete) {
    if (!_mainScreenFlow) {
        platform::Log::Error("ScreenFacade: ShowPreviousScreen: Null _mainScreenFlow");
        return;
    }
    _mainScreenFlow->ShowPreviousScreen(std::move(onComplete));
}

void ScreenFacade::ShowNoScreen(bool doClearHistory, bool doAddCurrentScreenToHistory, Action onComplete) {
    if (!_mainScreenFlow) {
        platform::Log::Error("ScreenFacade: ShowNoScreen: Null _mainScreenFlow");
        return;
    }
    _mainScreenFlow->ShowNoScreen(doClearHistory, doAddCurrentScreenToHistory, std::move(onComplete));
}

void ScreenFacade::ShowPopupOverlay(ScreenBase<>* screen, Action onShowComplete, Action onFlowEnd) {
    // Refused before a flow is taken: a flow whose screen never arrives would never end
    // and never go back to the pool.
    if (!screen) {
        platform::Log::Error("ScreenFacade: ShowPopupOverlay: Null screen");
        return;
    }
    // A screen belongs to one flow at a time, so one that is still in a flow is refused. Neither
    // callback is called for a popup refused here or in the checks around it.
    if (screen->_pScreenFlow()) {
        platform::Log::Error("ShowScreen: '" + screen->_pScreenName() +
                             "' already has a different screen flow set, ie already shown in a different flow!");
        return;
    }
    ScreenFlow* flow = CreateScreenFlow();
    if (!flow) {
        platform::Log::Error("ScreenFacade: ShowScreenInNewFlow: Failed to create new flow");
        return;
    }
    // Added before the screen is shown, so an end cannot be missed. The caller's callback runs
    // while the flow is still taken, hence a popup opened from it gets another flow; afterwards
    // the flow goes back to the pool.
    flow->_pOnEnd().Add([this, flow, end = std::move(onFlowEnd)] {
        if (end) end();
        DestroyScreenFlow(flow);
    });
    flow->ShowScreen(screen, false, true, std::move(onShowComplete));
}

bool ScreenFacade::IsScreenOnTop(const ScreenBase<>* screen) const {
    return screen && !_activeScreenFlows.empty() && screen->_pScreenFlow() == _activeScreenFlows.back();
}

void ScreenFacade::OnDeviceBackButtonPressed(bool& isHandled) {
    // Just the current screen is offered the press, and not if an earlier listener has already
    // marked it as handled.
    if (!isHandled && _currentScreen) _currentScreen->NotifyDeviceBackButtonPressed(isHandled);
}

// ---- finding screens ----------------------------------------------------------------

void ScreenFacade::ForEachActiveScreen(const std::function<void(ScreenBase<>*)>& action) const {
    if (!action) return;
    // The action must not create or destroy flows, since that would change the vector during this
    // walk.
    for (ScreenFlow* f : _activeScreenFlows) {
        ScreenBase<>* s = f->_pCurrentScreen();
        if (s) s->ForEachLayer(true, action);
    }
}

// Searches flows in list order, lowest depth first once sorted, and includes the layers of each
// current screen. The first match wins, so with several matches the one in the lower flow is
// returned.
ScreenBase<>* ScreenFacade::FindActiveScreen(const std::function<bool(ScreenBase<>*)>& pred) const {
    if (!pred) return nullptr;
    for (ScreenFlow* f : _activeScreenFlows) {
        ScreenBase<>* s = f->_pCurrentScreen();
        if (!s) continue;
        if (ScreenBase<>* found = s->FindLayer(true, pred)) return found;
    }
    return nullptr;
}

// Looks through registered screens, shown or not, skipping destroyed ones. If two share a name,
// the one registered first is found.
ScreenBase<>* ScreenFacade::FindScreen(const std::string& screenName) const {
    for (const auto& s : _screens)
        if (s && s->_pScreenName() == screenName) return s.get();
    return nullptr;
}

// ---- registration -------------------------------------------------------------------

void ScreenFacade::BeginRegisteringScreens() {
    if (_screenRegistrationJobs) _screenRegistrationJobs->BeginJob();
}

void ScreenFacade::EndRegisteringScreens() {
    if (_screenRegistrationJobs) _screenRegistrationJobs->EndJob();
}

// Opens a job of its own, so a lone call outside a batch still ends with the sort and the newcomer
// hook. Registering a screen again adds no second entry to _screens, but its hook and the event
// run again.
void ScreenFacade::RegisterScreen(ScreenBase<>* screen) {
    if (!screen) return;
    BeginRegisteringScreens();
    if (std::find(_screens.begin(), _screens.end(), screen) == _screens.end()) _screens.emplace_back(screen);
    const std::type_index type(typeid(*screen));
    auto it = _screenSingletons.find(type);
    // The key is the screen's most derived class. A slot whose screen has been destroyed reads as
    // empty and is taken over; a live holder keeps it, and a second instance is logged yet still
    // registered as a screen.
    if (it == _screenSingletons.end() || !it->second) {
        _screenSingletons[type] = screen;
    } else if (it->second.get() != screen) {
        platform::Log::Error(std::string(LOG_TAG) + "Different " + screen->type().name +
                             " singleton already registered!");
    }
    screen->RegisterScreen();
    _pOnRegisterScreen().Raise(screen);
    EndRegisteringScreens();
}

void ScreenFacade::OnEndScreenRegistrationJobs() {
    CheckRefreshScreenOrder();
    // By index: a screen may register others from its hook.
    for (std::size_t i = 0; i < _screens.size(); ++i)
        if (ScreenBase<>* s = _screens[i].get()) s->OnNewScreensRegistered();
}

void ScreenFacade::CheckRefreshScreenOrder() {
    // Depth changes during a batch are skipped here because OnEndScreenRegistrationJobs sorts once
    // at its end.
    if (_screenRegistrationJobs && _screenRegistrationJobs->_pHasJobs()) return;
    RefreshScreenOrder(_screens);
}

void ScreenFacade::RefreshScreenOrder(const std::vector<platform::Ref<ScreenBase<>>>& screens) {
    // The shared buffer keeps its capacity between calls. Refreshes must not nest, as an inner one
    // would refill the list while the outer loop is indexing it.
    auto& sorted = Statics().sortedScreens;
    sorted.clear();
    for (const auto& s : screens)
        if (s) sorted.push_back(s);
    // std::sort promises no order among equals, so screens that must stack in a fixed order need
    // different depths.
    std::sort(sorted.begin(), sorted.end(),
              [](const platform::Ref<ScreenBase<>>& a, const platform::Ref<ScreenBase<>>& b) {
                  return a->_pDepth() < b->_pDepth();
              });
    // Later siblings draw on top: deeper-numbered screens come last.
    for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i]->transform().SetSiblingIndex(static_cast<int>(i));
}

ScreenBase<>* ScreenFacade::LoadScreenPrefab(ScreenBase<>* prefab) {
    if (!prefab) {
        platform::Log::Error(std::string(LOG_TAG) + "LoadScreenPrefab: Null prefab");
        return nullptr;
    }
    // The parent falls back step by step: this object's transform, then the main canvas if set,
    // then the secondary canvas if the prefab asks for it. When that one is missing, the error is
    // logged and the earlier choice stands.
    platform::Transform* parent = &transform();
    if (_uguiMainCanvas) parent = &_uguiMainCanvas->transform();
    if (prefab->_pIsUseSecondaryRootCanvas()) {
        if (_secondaryCanvas) parent = &_secondaryCanvas->transform();
        else platform::Log::Error(std::string(LOG_TAG) + "No secondary canvas");
    }
    platform::SceneObject& templateObject = prefab->sceneObject();
    // The copy starts inactive, so none of its components runs its creation step before
    // the screen is registered.
    const bool wasActive = templateObject.activeSelf();
    templateObject.SetActive(false);
    ScreenBase<>* screen = platform::Instantiate(*prefab, parent);
    // Restored before the null check, so the template gets its own active state back even when the
    // copy fails.
    templateObject.SetActive(wasActive);
    if (!screen) {
        platform::Log::Error(std::string(LOG_TAG) + "LoadScreenPrefab: Failed to copy " + templateObject.name());
        return nullptr;
    }
    // Takes the template's name before registration, so FindScreen and the registration listeners
    // see the prefab's name on the copy.
    screen->sceneObject().name(templateObject.name());
    screen->transform().localScale(platform::Vector3(1, 1, 1));
    RegisterScreen(screen);
    // Set again after registration, since a hook or listener may have activated the object; the
    // screen is returned inactive, ready for a show.
    screen->sceneObject().SetActive(false);
    return screen;
}

// ---- canvas points ------------------------------------------------------------------

bool ScreenFacade::ScreenToCanvasWorldPoint(platform::Vector2 screenPoint, platform::Vector3& worldPoint) const {
    return ScreenToCanvasWorldPoint(screenPoint, _uguiMainCanvas.get(), worldPoint);
}

bool ScreenFacade::ScreenToCanvasWorldPoint(platform::Vector2 screenPoint, platform::Canvas* screenCanvas,
                                            platform::Vector3& worldPoint) const {
    // Zeroed first, so a missing canvas, camera or rect transform leaves the origin in worldPoint
    // and not the caller's old value. Check the returned bool before using the point.
    worldPoint = platform::Vector3(0, 0, 0);
    if (!screenCanvas || !_uguiUICamera) return false;
    const platform::RectTransform* rect = screenCanvas->rectTransform();
    if (!rect) return false;
    return platform::UiGeometry::ScreenPointToWorldPointInRectangle(*rect, screenPoint, _uguiUICamera.get(),
                                                                    worldPoint);
}

// ---- developer overlay --------------------------------------------------------------

void ScreenFacade::DebugRender() const {
    // Gives each active flow a column of its own, left to right in list order: the third flow (i =
    // 2) starts at 25 + 2 * 180 = 385.
    for (std::size_t i = 0; i < _activeScreenFlows.size(); ++i)
        _activeScreenFlows[i]->DebugRender(kDebugLeft + static_cast<int>(i) * kDebugColumnWidth, kDebugTop,
                                           kDebugColumnWidth, kDebugLineHeight);
}
