/*
 * Checks a tree of volume groups, built call by call and from JSON text. A parameter name is bound
 * to a group, SetFloat() and GetFloat() then reach that group's decibels through the name, and a
 * group's effective gain is the product of the gains up to the root. Wrong input is reported
 * through the log and by a false or null result, so the tests look at both.
 */
#include <gtest/gtest.h>

#include "platform/audio/mixer.h"
#include "platform/core/log.h"

using namespace platform;
using namespace platform::audio;

TEST(Mixer, GroupTreeAndExposedParameters) {
    LogCapture log;
    Mixer mixer("Main");
    ASSERT_TRUE(mixer.AddGroup("Master"));
    ASSERT_TRUE(mixer.AddGroup("Music", "Master"));
    ASSERT_TRUE(mixer.AddGroup("SFX", "Master"));
    ASSERT_TRUE(mixer.AddGroup("SFXGame", "SFX"));
    EXPECT_FALSE(mixer.AddGroup("SFX", "Master"));   // taken
    EXPECT_FALSE(mixer.AddGroup("Orphan", "Nope"));  // unknown parent
    EXPECT_FALSE(mixer.AddGroup(""));
    // One error for each of the three refused groups above.
    EXPECT_EQ(log.Count(LogType::Error), 3);
    EXPECT_TRUE(log.Contains("Nope"));
    EXPECT_EQ(mixer.master()->name(), "Master");
    EXPECT_TRUE(mixer.FindGroup("SFXGame")->IsUnder(*mixer.FindGroup("Master")));
    EXPECT_FALSE(mixer.FindGroup("Music")->IsUnder(*mixer.FindGroup("SFX")));

    ASSERT_TRUE(mixer.ExposeParameter("SFXGameVolume", "SFXGame"));
    ASSERT_TRUE(mixer.ExposeParameter("SFXMaster", "SFX"));
    EXPECT_FALSE(mixer.ExposeParameter("SFXMaster", "Music"));  // already bound
    EXPECT_FALSE(mixer.ExposeParameter("Ghost", "Nope"));

    struct Case {
        float set, expectDb;
    };
    // Values are held between -80 and 20 dB, so -200 reads back as -80 and 35 as 20.
    for (const Case c : {Case{-10.0f, -10.0f}, Case{-200.0f, -80.0f}, Case{35.0f, 20.0f}, Case{0.0f, 0.0f}}) {
        ASSERT_TRUE(mixer.SetFloat("SFXGameVolume", c.set));
        float dB = 1234;
        ASSERT_TRUE(mixer.GetFloat("SFXGameVolume", dB));
        EXPECT_FLOAT_EQ(dB, c.expectDb);
    }
    log.Clear();
    // The preset 7 shows that a failed GetFloat() leaves the caller's variable alone.
    float untouched = 7;
    EXPECT_FALSE(mixer.SetFloat("Missing", -3));
    EXPECT_FALSE(mixer.GetFloat("Missing", untouched));
    EXPECT_FLOAT_EQ(untouched, 7);
    EXPECT_EQ(log.Count(LogType::Warning), 2);

    // Gains multiply down the chain; -80 dB anywhere above silences everything below.
    mixer.SetFloat("SFXMaster", -20.0f);
    mixer.SetFloat("SFXGameVolume", 6.0206f);
    // -20 dB is a factor of 0.1 and 6.0206 dB a factor of 2, which gives 0.2 with the root still
    // at full volume.
    EXPECT_NEAR(mixer.FindGroup("SFXGame")->EffectiveGain(), 0.2f, 1e-4f);
    mixer.master()->SetVolumeDecibels(-80.0f);
    EXPECT_EQ(mixer.FindGroup("SFXGame")->EffectiveGain(), 0.0f);
    EXPECT_EQ(mixer.FindGroup("Music")->EffectiveGain(), 0.0f);
    // -80 dB is treated as the floor and gives exactly 0, and a linear 0 converts back to -80
    // instead of minus infinity.
    EXPECT_EQ(DecibelsToLinear(-80.0f), 0.0f);
    EXPECT_NEAR(DecibelsToLinear(-6.0206f), 0.5f, 1e-4f);
    EXPECT_NEAR(LinearToDecibels(0.5f), -6.0206f, 1e-3f);
    EXPECT_EQ(LinearToDecibels(0.0f), -80.0f);
}

TEST(Mixer, BuiltFromADescription) {
    auto mixer = Mixer::FromJsonText(R"({
        "name": "Game",
        "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": -6},
                   {"name": "Music1", "parent": "Music"}, {"name": "SFX", "parent": "Master"}],
        "parameters": {"MasterVolume": "Master", "MusicMasterVolume": "Music", "Music1Volume": "Music1"}})");
    ASSERT_TRUE(mixer);
    EXPECT_EQ(mixer->name(), "Game");
    EXPECT_EQ(mixer->groups().size(), 4u);
    float dB = 0;
    ASSERT_TRUE(mixer->GetFloat("MusicMasterVolume", dB));
    EXPECT_FLOAT_EQ(dB, -6.0f);
    EXPECT_EQ(mixer->FindGroup("Music1")->parent()->name(), "Music");

    LogCapture log;
    // In order: text that isn't JSON, a root that isn't an object, groups that aren't a list, a
    // group without a name, a parent listed after its child, a volume that isn't a number, and a
    // parameter for an unknown group.
    const char* bad[] = {
        "not json",
        "[1, 2]",
        R"({"groups": 3})",
        R"({"groups": [{"parent": "Master"}]})",
        R"({"groups": [{"name": "Child", "parent": "Later"}, {"name": "Later"}]})",
        R"({"groups": [{"name": "Master", "volume": "loud"}]})",
        R"({"groups": [{"name": "Master"}], "parameters": {"X": "Nope"}})",
    };
    for (const char* text : bad) EXPECT_EQ(Mixer::FromJsonText(text), nullptr) << text;
    // At least one error for each of the seven texts.
    EXPECT_GE(log.Count(LogType::Error), 7);
    EXPECT_TRUE(log.Contains("bad description"));
}
