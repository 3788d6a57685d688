// Every layer is linked whole: classes that only data files name are still registered.
#include <gtest/gtest.h>

#include "platform/data/type_info.h"

TEST(Registration, ClassesNamedOnlyByDataAreRegistered) {
    // Nothing in the framework's test program refers to these engine classes in code;
    // only their own sources register them.
    for (const char* name : {"AudioSource", "AudioListener", "BoxCollider", "Rigidbody", "AudioMixer"})
        EXPECT_NE(platform::TypeRegistry::Find(name), nullptr) << name;
}
