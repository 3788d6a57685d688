// The platform tests' program: the layer's classes and subsystems are registered once, as the
// programs that ship do it, before any test runs.
#include <gtest/gtest.h>

#include "platform/registration.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::RegisterEngine();
    return RUN_ALL_TESTS();
}
