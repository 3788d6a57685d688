// The framework tests' program: the layer's classes and subsystems are registered once, as the
// programs that ship do it, before any test runs.
#include <gtest/gtest.h>

#include "framework/registration.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QuarroEngine::RegisterFramework();
    return RUN_ALL_TESTS();
}
