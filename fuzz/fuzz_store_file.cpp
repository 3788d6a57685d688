// The preference store's file: whatever is on disk where the store is expected is opened,
// read, written and saved. Damage must be set aside or reported, never crash.
#include <filesystem>

#include "fuzz_support.h"
#include "platform/services/preference_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = fuzzing::ScratchFolder() + "/store";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    const std::string path = fuzzing::WriteScratch("store/prefs.sqlite", data, size);
    platform::PreferenceStore store(path, 0);
    store.GetInt("level", 0);
    store.GetString("SDGKLK", "");
    store.SetInt("level", 2);
    store.SetString("SDGKLK", "level:INT");
    store.Commit();
    store.DeleteKey("gems");
    store.Save();
    return 0;
}
