// Programs register each layer through its one registration function; nothing relies on
// the linker keeping a source that no code refers to.
#include <gtest/gtest.h>

#include "platform/data/type_info.h"
#include "platform/engine/engine.h"

TEST(Registration, ClassesNamedOnlyByDataAreRegistered) {
    // Nothing in the framework's test program refers to these engine classes in code;
    // only the registration functions name them.
    for (const char* name : {"AudioSource", "AudioListener", "BoxCollider", "Rigidbody", "AudioMixer",
                             "AnimatorControllerAsset", "InitialisationFacade", "SessionFacade"})
        EXPECT_NE(platform::TypeRegistry::Find(name), nullptr) << name;
}

TEST(Registration, EverySubsystemSlotOfTheFrameIsJoined) {
    for (int i = 0; i < static_cast<int>(platform::FrameSlot::Count); ++i) {
        const auto slot = static_cast<platform::FrameSlot>(i);
        EXPECT_NE(platform::Engine::Joined(slot), nullptr) << platform::FrameSlotName(slot);
    }
}
