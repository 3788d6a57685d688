// The shipped game on a weak and on a strong device: the Main scene's fidelity facade rates
// the device before the game loads, and the game then draws without height fog, with unlit
// level materials, without trails and with lighter particle effects, or in its full look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/device/fidelity_facade.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/startup/initialisation_facade.h"
#include "framework/time/internet_time.h"
#include "game/game_controller.h"
#include "game/game_test_support.h"
#include "game/post_process_height_fog.h"
#include "platform/app/quality_settings.h"
#include "platform/app/system_info.h"
#include "platform/audio/audio_device.h"
#include "platform/data/assets.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

struct Device {
    const char* name;
    int cpus, memory, gpu;
    bool lowFidelity;
};

class ShippedFidelity : public gametest::ShippedGameTest, public ::testing::WithParamInterface<Device> {
protected:
    void SetUp() override {
        ShippedGameTest::SetUp();
        ASSERT_TRUE(audio::AudioDevice::Instance().Open(audio::DeviceMode::Loopback));
        InternetTime::OverrideTimeServerUrl(std::string());
    }
    void TearDown() override {
        ShippedGameTest::TearDown();
        SystemInfo::ClearForcedFacts();
        audio::AudioDevice::Instance().Close();
    }
};

TEST_P(ShippedFidelity, TheGameTakesTheFormOfTheDevice) {
    const Device& d = GetParam();
    SystemInfo::ForceFacts({d.cpus, d.memory, d.gpu});
    ASSERT_NE(SceneManager::LoadSceneImmediate("Main"), nullptr);
    // The screens load one a frame before the game scene is loaded behind them.
    for (int i = 0; i < 120 && !GameController::_pInstance(); ++i) Frames(1);
    ASSERT_NE(GameController::_pInstance(), nullptr);
    ASSERT_TRUE(FidelityFacade::_pExists());
    EXPECT_EQ(FidelityFacade::_pInstance()->_pIsLowFidelity(), d.lowFidelity);
    EXPECT_EQ(QualitySettings::names()[QualitySettings::GetQualityLevel()], d.lowFidelity ? "Low" : "High");

    // Height fog.
    auto* fog = FindObjectOfType<PostProcessHeightFog>(true);
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->enabled(), !d.lowFidelity);

    // The level's materials: every renderer showing a level material that has a stand-in
    // shows the stand-in (unlit) on a weak device, none of them on a strong one.
    SceneObject* level = GameController::_pInstance()->_pLevels()[0].get();
    ASSERT_NE(level, nullptr);
    std::vector<MeshRenderer*> renderers;
    level->GetComponentsInChildren(renderers, true);
    int lit = 0, unlit = 0;
    for (MeshRenderer* r : renderers) {
        const Material* m = r->sharedMaterial();
        if (!m || m->name().rfind("L1_", 0) != 0) continue;
        (m->name().find("LoFi") != std::string::npos ? unlit : lit)++;
    }
    if (d.lowFidelity) {
        EXPECT_GT(unlit, 50);
        EXPECT_EQ(lit, 0);
    } else {
        EXPECT_GT(lit, 50);
        EXPECT_EQ(unlit, 0);
    }

    // Trails and the spark tier of the ramp flames, on a vehicle that has them.
    auto* plane = Assets::Load<SceneObject>("templates/vehicles/PLANE_1.json");
    ASSERT_NE(plane, nullptr);
    SceneObject* copy = Instantiate(*plane);
    std::vector<TrailRenderer*> trails;
    copy->GetComponentsInChildren(trails, true);
    ASSERT_FALSE(trails.empty());
    for (TrailRenderer* t : trails) EXPECT_EQ(t->sceneObject().activeSelf(), !d.lowFidelity);
    Transform* sparks = copy->transform().Find("RampFlameSparks");
    ASSERT_NE(sparks, nullptr);
    sparks->sceneObject().SetActive(true);  // as the vehicle lights it at the ramp
    EXPECT_EQ(sparks->sceneObject().GetComponent<ParticleSystem>()->enabled(), !d.lowFidelity);

    // The win's confetti: fewer bursts.
    auto* confetti = Assets::Load<SceneObject>("templates/track/Confetti.json");
    ASSERT_NE(confetti, nullptr);
    std::vector<ParticleSystem*> bursts;
    Instantiate(*confetti)->GetComponentsInChildren(bursts, false);
    EXPECT_EQ(bursts.size(), d.lowFidelity ? 3u : 5u);
}

INSTANTIATE_TEST_SUITE_P(Devices, ShippedFidelity,
                         ::testing::Values(Device{"LowEndPhone", 2, 1024, 256, true},
                                           Device{"HighEndPhone", 8, 8192, 2048, false}),
                         [](const ::testing::TestParamInfo<Device>& p) { return std::string(p.param.name); });

}  // namespace
