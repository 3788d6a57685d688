// Template and data-asset files (and scenes placing them): read through the asset cache the
// way a scene's {"asset": path} or {"template": path} reads them.
#include "fuzz_support.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ScratchFolder();
    fuzzing::WriteScratch("templates/Fuzz.json", data, size);
    static const bool placed = [] {
        const char scene[] = R"({"objects": [{"template": "templates/Fuzz.json"}]})";
        fuzzing::WriteScratch("scenes/Place.json", reinterpret_cast<const std::uint8_t*>(scene), sizeof scene - 1);
        return true;
    }();
    (void)placed;
    platform::Assets::UnloadAll();
    platform::Assets::Load("templates/Fuzz.json");
    platform::Assets::UnloadAll();
    platform::SceneManager::LoadSceneImmediate("Place");
    platform::Engine::Reset();
    return 0;
}
