// Clips on objects: transform, child, activity, registered and authored-field properties
// over time, and the legacy clip player's play / rewind / stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/animation/animation_events.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Runs clips against real objects and checks the resulting values after a known number of frames;
// a frame is 1/60 s, so 15 frames are 0.25 s. The first test calls an AnimationClip directly,
// while the others write JSON assets, attach an Animation player and step the engine. The small
// components here are the targets: one receives clip events, one is animated through a registered
// setter, one through its described fields. They register during static initialisation, because
// scenes, curves and events find them by string.
class Done : public Component {
public:
    std::vector<std::string> labels;
    void Label(const std::string& s) { labels.push_back(s); }
    // Clip events look for the string given here, not the C++ name, so an event with function
    // "ClipDone" ends up in Label with its stringParameter.
    static void Describe(TypeBuilder<Done>& t) { t.Method("ClipDone", &Done::Label); }
};
// The initialiser is what matters: it registers the type before the tests run, so the scene JSON
// can create a "Done". The bool itself is never read.
[[maybe_unused]] const bool kDoneRegistered = platform::RegisterComponent<Done>();

// A UI-like class whose colour must go through its setter (it counts the calls).
class FaderBase : public Component {
public:
    float alpha = 1;
    int sets = 0;
    void SetAlpha(float a) {
        alpha = a;
        ++sets;
    }
};
// Deliberately empty: the binding below is registered for FaderBase and the curve names FaderBase,
// yet the component on the object is a Fader, so the test also covers lookup through the base
// class.
class Fader : public FaderBase {};
[[maybe_unused]] const bool kFaderRegistered = platform::RegisterComponent<Fader>();
// The lambda is called on the spot, so the binding is registered during static initialisation,
// before a clip needs it.
[[maybe_unused]] const bool kFaderBinding = [] {
    // The outer function runs for a component and returns the setter that takes the curve's value.
    // That setter keeps a reference to the component, so it must not be called after the component
    // is destroyed.
    AnimationBindings::Register<FaderBase>(
        "FaderBase", "alpha", [](FaderBase& f) -> FloatSetter { return [&f](float v) { f.SetAlpha(v); }; });
    return true;
}();

// Authored fields animated by name.
class Glow : public Component {
public:
    float _glow = 0;
    Color _tint{1, 1, 1, 1};
    int _level = 0;
    bool _lit = false;
    std::string _name;
    static void Describe(TypeBuilder<Glow>& t) {
        // These strings are the property names that curves use. A colour channel is reached with a
        // suffix, as in "_tint.a".
        t.Field("_glow", &Glow::_glow).Field("_tint", &Glow::_tint).Field("_level", &Glow::_level);
        // _name is a string and cannot follow a curve; it is described so that the test can see
        // the player refuse it.
        t.Field("_lit", &Glow::_lit).Field("_name", &Glow::_name);
    }
};
[[maybe_unused]] const bool kGlowRegistered = platform::RegisterComponent<Glow>();

class AnimationTest : public testsupport::EngineTest {};

TEST(AnimationClip, EventsMetAcrossLoopsPingPongAndReverse) {
    AnimationClip clip;
    clip.length(1);
    AnimationEvent late;
    late.time = 0.8f;
    late.functionName = "Late";
    AnimationEvent early;
    early.time = 0.2f;
    early.functionName = "Early";
    clip.AddEvent(late);
    clip.AddEvent(early);  // kept in time order: Early is 0, Late is 1
    ASSERT_EQ(clip.events()[0].functionName, "Early");

    struct Case {
        WrapMode mode;
        double from, to;
        bool includeFrom;
        std::vector<int> expected;
    };
    // Times run on past the clip's length and are wrapped by the mode. The start 0.2f stays a
    // float literal because the event's time is a float: the double 0.2 is slightly smaller, so
    // the event would lie after the start and be met even when includeFrom is false.
    const Case cases[] = {
        {WrapMode::Once, 0, 1, false, {0, 1}},
        {WrapMode::Once, 0.5, 3, false, {1}},
        {WrapMode::Once, 0.2f, 0.3, true, {0}},  // from exactly the event's time
        {WrapMode::Once, 0.2f, 0.3, false, {}},
        {WrapMode::Once, 0.9, 0.1, false, {1, 0}},         // playing backwards
        {WrapMode::Loop, 0.5, 2.3, false, {1, 0, 1, 0}},   // 0.8, 1.2, 1.8, 2.2
        {WrapMode::PingPong, 0.5, 2.0, false, {1, 1, 0}},  // 0.8, then back: 1.2 (0.8), 1.8 (0.2)
    };
    std::vector<int> out;
    for (const Case& c : cases) {
        clip.wrapMode(c.mode);
        // The same vector serves every case, so EventsBetween has to replace its contents: the
        // fourth case expects nothing right after the third has put index 0 in it.
        clip.EventsBetween(c.from, c.to, c.includeFrom, out);
        EXPECT_EQ(out, c.expected) << EnumName(c.mode) << " " << c.from << " -> " << c.to;
    }
    clip.wrapMode(WrapMode::PingPong);
    // The second pass runs backwards, so 1.25 is 0.25 before the turn at 1: 2 - 1.25 = 0.75.
    EXPECT_NEAR(clip.LocalTime(1.25), 0.75f, 1e-6f);
    clip.wrapMode(WrapMode::Loop);
    EXPECT_NEAR(clip.LocalTime(2.25), 0.25f, 1e-6f);
    clip.wrapMode(WrapMode::Once);
    // Once holds the end of the clip, so 7 becomes the length, 1.
    EXPECT_EQ(clip.LocalTime(7), 1.0f);
}

TEST_F(AnimationTest, ClipAnimatesTransformChildAndActivityOverTime) {
    // A key is time, value, in tangent, out tangent. The first two curves have tangents equal to
    // their slope and so are straight lines; the infinite tangents make "active" a step that holds
    // 1 until 0.5 s. A curve without a path acts on the player's own object.
    WriteAsset("arm.json", R"({"type": "AnimationClip",
        "curves": [{"path": "Arm/Hand", "type": "Transform", "property": "localPosition.x",
                    "curve": {"keys": [[0, 0, 4, 4], [1, 4, 4, 4]]}},
                   {"type": "Transform", "property": "localEulerAngles.y", "curve": {"keys": [[0, 0, 90, 90], [1, 90, 90, 90]]}},
                   {"path": "Arm", "type": "SceneObject", "property": "active",
                    "curve": {"keys": [[0, 1, 0, "inf"], [0.5, 0, "inf", 0]]}}]})");
    SceneObject* root = SceneObject::Create("Robot");
    SceneObject* arm = SceneObject::Create("Arm");
    SceneObject* hand = SceneObject::Create("Hand");
    arm->transform().SetParent(&root->transform(), false);
    hand->transform().SetParent(&arm->transform(), false);
    // Nonzero y and z would reveal a player that writes the whole vector instead of just x.
    hand->transform().localPosition(Vector3(0, 2, 5));
    auto* player = root->AddComponent<Animation>();
    player->clip(Assets::Load<AnimationClip>("arm.json"));
    ASSERT_TRUE(player->Play());

    Frames(15);  // 0.25 s
    // The slope is 4 per second, so 0.25 s gives 1.
    EXPECT_NEAR(hand->transform().localPosition().x, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(hand->transform().localPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(hand->transform().localPosition().z, 5.0f);
    EXPECT_NEAR(root->transform().localEulerAngles().y, 22.5f, 1e-2f);
    EXPECT_TRUE(arm->activeSelf());

    hand->transform().localPosition(Vector3(0, 7, 5));  // the game moves an axis the clip leaves alone
    Frames(30);                                         // 0.75 s
    // 45 frames are 0.75 s, and 0.75 * 4 = 3. Arm has been inactive since 0.5 s, so this also
    // shows that a target under an inactive parent still gets its values.
    EXPECT_NEAR(hand->transform().localPosition().x, 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(hand->transform().localPosition().y, 7.0f);
    EXPECT_NEAR(root->transform().localEulerAngles().y, 67.5f, 1e-2f);
    EXPECT_FALSE(arm->activeSelf());

    // 75 frames are 1.25 s, beyond the last key at 1 s.
    Frames(30);  // past the end of a Once clip: the last pose stays
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FLOAT_EQ(hand->transform().localPosition().x, 4.0f);
    EXPECT_NEAR(root->transform().localEulerAngles().y, 90.0f, 1e-2f);
}

TEST_F(AnimationTest, LegacyPlayerPlaysRewindsAndStops) {
    // The event sits exactly on the clip's last key, so it is lost if the player stops before it
    // handles the final moment.
    WriteAsset("Pulse.json", R"({"type": "AnimationClip", "wrapMode": "Once",
        "curves": [{"type": "Transform", "property": "localScale.x", "curve": {"keys": [[0, 1, 2, 2], [0.5, 2, 2, 2]]}}],
        "events": [{"time": 0.5, "function": "ClipDone", "stringParameter": "pulse"}]})");
    WriteAsset("Wobble.json", R"({"type": "AnimationClip", "wrapMode": "Loop",
        "curves": [{"type": "Transform", "property": "localScale.y", "curve": {"keys": [[0, 1], [0.2, 1]]}}]})");
    // _clip is the one that plays by default and _clips adds others, hence a count of 2. Play
    // finds them by file name without the extension.
    WriteAsset("scenes/PowerUp.json", R"({"objects": [{"name": "Icon", "components": [{"type": "Done"},
        {"type": "Animation", "_clip": {"asset": "Pulse.json"}, "_clips": [{"asset": "Wobble.json"}]}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("PowerUp"), nullptr);
    auto* player = FindObjectOfType<Animation>();
    auto* done = FindObjectOfType<Done>();
    ASSERT_TRUE(player && done);
    Transform& t = player->transform();

    // Playing automatically on enable.
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->clipCount(), 2);
    Frames(15);
    // 1 + 0.25 s * 2 per second = 1.5.
    EXPECT_NEAR(t.localScale().x, 1.5f, 1e-3f);
    // 35 frames are about 0.58 s, past the 0.5 s end.
    Frames(20);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FLOAT_EQ(t.localScale().x, 2.0f);
    EXPECT_EQ(done->labels, (std::vector<std::string>{"pulse"}));

    // Rewind + Play restarts it (as on every tap); Play alone while playing does not.
    player->Rewind();
    EXPECT_TRUE(player->Play());
    Frames(6);
    EXPECT_NEAR(player->time(), 0.1f, 1e-4f);
    // Play on the clip that is already running succeeds but keeps its time, so the next frame is
    // the seventh, not the first.
    EXPECT_TRUE(player->Play("Pulse"));
    Frames(1);
    EXPECT_NEAR(player->time(), 7.0f / 60.0f, 1e-4f);
    // Rewind on a running clip moves it to the start without stopping it, so one frame later the
    // time is 1/60.
    player->Rewind();
    Frames(1);
    EXPECT_NEAR(player->time(), 1.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(t.localScale().x, 1.0f + 2.0f / 60.0f, 1e-3f);

    // Stop: nothing plays, the pose stays, the next Play starts from the beginning.
    Frames(5);
    // Six frames after the rewind the scale is about 1.2, between the two key values, so a reset
    // to either end would show.
    const float held = t.localScale().x;
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), 0.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(t.localScale().x, held);
    // The stopped run never reached 0.5 s, so the only label is still the one from the first run.
    EXPECT_EQ(done->labels.size(), 1u);

    // Another clip by name replaces the playing one.
    player->Play();
    EXPECT_TRUE(player->Play("Wobble"));
    EXPECT_FALSE(player->IsPlaying("Pulse"));
    // 40 frames are about 0.67 s, more than three rounds of the 0.2 s clip.
    Frames(40);
    EXPECT_TRUE(player->IsPlaying("Wobble"));  // a loop never ends

    LogCapture log;
    // An unknown name fails with a warning and leaves the current clip running.
    EXPECT_FALSE(player->Play("Nope"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "'Nope'"));
    EXPECT_TRUE(player->IsPlaying("Wobble"));
}

TEST_F(AnimationTest, RegisteredBindingsAndAuthoredFields) {
    // The first five curves are valid. The last three cannot be bound: a string field, a colour
    // channel that does not exist and a field that Fader does not have.
    WriteAsset("fx.json", R"({"type": "AnimationClip", "length": 1,
        "curves": [{"type": "FaderBase", "property": "alpha", "curve": {"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}},
                   {"type": "Glow", "property": "_glow", "curve": {"keys": [[0, 0, 2, 2], [1, 2, 2, 2]]}},
                   {"type": "Glow", "property": "_tint.a", "curve": {"keys": [[0, 1, -1, -1], [1, 0, -1, -1]]}},
                   {"type": "Glow", "property": "_level", "curve": {"keys": [[0, 0, 10, 10], [1, 10, 10, 10]]}},
                   {"type": "Glow", "property": "_lit", "curve": {"keys": [[0, 0, 0, "inf"], [0.2, 1, "inf", 0]]}},
                   {"type": "Glow", "property": "_name", "curve": {"keys": [[0, 0]]}},
                   {"type": "Glow", "property": "_tint.q", "curve": {"keys": [[0, 0]]}},
                   {"type": "Fader", "property": "_missing", "curve": {"keys": [[0, 0]]}}]})");
    SceneObject* o = SceneObject::Create("Button");
    auto* fader = o->AddComponent<Fader>();
    auto* glow = o->AddComponent<Glow>();
    // The capture starts before the clip is assigned because the warnings come from that
    // assignment, not from Play.
    LogCapture log;
    auto* player = o->AddComponent<Animation>();
    player->clip(Assets::Load<AnimationClip>("fx.json"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "_name"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "_tint.q"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "_missing"));
    player->Play();
    Frames(30);
    EXPECT_NEAR(fader->alpha, 0.5f, 1e-3f);
    // The count is exact, so neither assigning the clip nor calling Play may write a value of its
    // own.
    EXPECT_EQ(fader->sets, 30);  // through the registered setter, once per update
    EXPECT_NEAR(glow->_glow, 1.0f, 1e-3f);
    EXPECT_NEAR(glow->_tint.a, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(glow->_tint.r, 1.0f);
    // The curve gives 10 * 0.5 = 5, stored in an int field.
    EXPECT_EQ(glow->_level, 5);
    EXPECT_TRUE(glow->_lit);

    // A destroyed target is skipped, the rest keeps playing.
    DestroyImmediate(glow);
    // 36 frames in total make 0.6 s, so alpha is 0.6. From here on glow dangles and must not be
    // read.
    Frames(6);
    EXPECT_NEAR(fader->alpha, 0.6f, 1e-3f);
}

}  // namespace
