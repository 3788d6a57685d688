// Scene files: loaded as the engine loads them, built, started and stepped for a frame,
// then torn down. A bad file must be refused with an error, never crash or leak.
#include "fuzz_support.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ScratchFolder();
    platform::Time::SetDeterministic(true);
    fuzzing::WriteScratch("scenes/Fuzz.json", data, size);
    platform::Assets::UnloadAll();
    if (platform::SceneManager::LoadSceneImmediate("Fuzz")) platform::Engine::Step(1.0 / 60.0);
    platform::Engine::Reset();
    return 0;
}
