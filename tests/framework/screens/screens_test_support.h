#pragma once
// Screens for the screen-system tests: two screen classes that record their hooks, a
// tweener with authored durations, and a fixture that loads a facade with its screens
// from a scene file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/screens/screen_base.h"
#include "framework/screens/screen_facade.h"
#include "framework/screens/screen_flow.h"
#include "framework/screens/screen_tweener.h"
#include "framework/startup/facades.h"
#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "support/engine_fixture.h"

namespace screentest {

// What the screens did, in order, across a test: "A.show", "A.shown", "A.exit", "A.gone", ...
inline std::vector<std::string> g_events;

inline void Record(const std::string& what) { g_events.push_back(what); }

template <class T>
class RecordingScreen : public ScreenBase<T> {
public:
    bool _handlesBack = false;
    int _backPresses = 0;

    void OnShowScreen() override {
        ScreenBase<T>::OnShowScreen();
        Record(this->_pScreenName() + ".show");
    }
    void OnScreenShowComplete() override {
        ScreenBase<T>::OnScreenShowComplete();
        Record(this->_pScreenName() + ".shown");
    }
    void OnExitScreen() override {
        ScreenBase<T>::OnExitScreen();
        Record(this->_pScreenName() + ".exit");
    }
    void OnScreenExitComplete() override {
        ScreenBase<T>::OnScreenExitComplete();
        Record(this->_pScreenName() + ".gone");
    }
    void OnDeviceBackButtonPressed(bool& isHandled) override {
        ScreenBase<T>::OnDeviceBackButtonPressed(isHandled);
        ++_backPresses;
        if (_handlesBack) isHandled = true;
    }
    void SetDepth(int depth) { this->_pDepth(depth); }

    static void Describe(platform::TypeBuilder<T>& t) {
        ScreenBase<>::Describe(t);
        t.Field("_handlesBack", &RecordingScreen::_handlesBack);
    }
};

class ScreenAlpha : public RecordingScreen<ScreenAlpha> {};
class ScreenBeta : public RecordingScreen<ScreenBeta> {};

// Tweens for authored seconds of unscaled time (negative: until told to stop).
class TimedTweener : public platform::Component, public IScreenTweener {
public:
    bool _autoIn = true;
    bool _autoOut = true;
    float _inSeconds = 0.2f;
    float _outSeconds = 0.2f;
    bool _blocking = true;
    bool _tweeningIn = false;
    bool _tweeningOut = false;
    int _forcedEnds = 0;

    bool _pIsAutoTweenIn() const override { return _autoIn; }
    bool _pIsAutoTweenOut() const override { return _autoOut; }
    float _pAutoTweenInDuration() const override { return _inSeconds; }
    float _pAutoTweenOutDuration() const override { return _outSeconds; }
    bool _pIsAutoTweenOutBlocking() const override { return _blocking; }
    bool _pIsTweeningIn() const override { return _tweeningIn; }
    bool _pIsTweeningOut() const override { return _tweeningOut; }
    void BeginAutoTweenIn() override { _tweeningIn = true; }
    void BeginAutoTweenOut() override { _tweeningOut = true; }
    void ForceEndTween() override {
        ++_forcedEnds;
        _tweeningIn = _tweeningOut = false;
    }

    static void Describe(platform::TypeBuilder<TimedTweener>& t) {
        t.Field("_autoIn", &TimedTweener::_autoIn)
            .Field("_autoOut", &TimedTweener::_autoOut)
            .Field("_inSeconds", &TimedTweener::_inSeconds)
            .Field("_outSeconds", &TimedTweener::_outSeconds)
            .Field("_blocking", &TimedTweener::_blocking);
    }
};

// The JSON of one screen object (inactive, like every screen before it is shown).
inline std::string ScreenJson(const std::string& name, const std::string& type = "ScreenAlpha",
                              const std::string& screenFields = "", const std::string& extraComponents = "") {
    return R"({"name": ")" + name + R"(", "id": ")" + name + R"(", "active": false, "components": [{"type": ")" + type +
           "\"" + screenFields + "}" + extraComponents + "]}";
}

// A tweener component entry for ScreenJson's extraComponents.
inline std::string Tweener(float inSeconds, float outSeconds, bool blocking = true) {
    return R"(, {"type": "TimedTweener", "_inSeconds": )" + std::to_string(inSeconds) + R"(, "_outSeconds": )" +
           std::to_string(outSeconds) + R"(, "_blocking": )" + (blocking ? "true" : "false") + "}";
}

class ScreensTest : public testsupport::EngineTest {
protected:
    // Frames of 1/64 s: sums of them are exact, so a tween's end frame is known.
    static constexpr double kDt = 1.0 / 64.0;

    void SetUp() override {
        EngineTest::SetUp();
        g_events.clear();
    }
    void TearDown() override {
        platform::Time::timeScale(1);
        EngineTest::TearDown();
    }

    // Loads a scene with a back-key handler and a facade holding `screens` (comma-separated
    // ScreenJson objects), and runs the frame in which the facade registers them.
    ScreenFacade* LoadFacade(const std::string& screens, const std::string& facadeFields = "",
                             const std::string& extraObjects = "") {
        WriteAsset("scenes/Screens.json",
                   R"({"objects": [{"name": "Back", "components": [{"type": "BackButtonHandler"}]},
                       {"name": "Facade", "components": [{"type": "ScreenFacade")" +
                       facadeFields + R"(}], "children": [)" + screens + "]}" + extraObjects + "]}");
        EXPECT_NE(platform::SceneManager::LoadSceneImmediate("Screens"), nullptr);
        Frames(1, kDt);
        return Facades<ScreenFacade>::Instance();
    }

    ScreenBase<>* Find(const std::string& name) const {
        ScreenFacade* f = Facades<ScreenFacade>::Instance();
        return f ? f->FindScreen(name) : nullptr;
    }

    static std::vector<std::string> Names(const std::vector<platform::Ref<ScreenBase<>>>& screens) {
        std::vector<std::string> out;
        for (const auto& s : screens) out.push_back(s ? s->_pScreenName() : "null");
        return out;
    }

    // Counts the calls of a completion.
    struct Counter {
        int calls = 0;
        std::function<void()> Fn() {
            return [this] { ++calls; };
        }
    };
};

}  // namespace screentest
