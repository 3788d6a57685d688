// Save texts: a group's stored key list, its text form, and the stored texts of longs,
// doubles and date-times, all read back through the save-data facade.
#include "framework/savedata/save_data_facade.h"
#include "framework/savedata/save_data_group.h"
#include "framework/savedata/simple_data_serializer.h"
#include "fuzz_support.h"
#include "platform/services/preference_store.h"

using QuarroEngine::SaveData::SaveDataFacade;
using QuarroEngine::SaveData::SimpleDataSerializer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ScratchFolder();
    // Nothing here saves: the store stays in memory and this target is about the texts.
    static const bool placed = [] {
        platform::PreferenceStore::SetInstancePath(fuzzing::ScratchFolder() + "/prefs.sqlite");
        return true;
    }();
    (void)placed;
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::PreferenceStore& store = platform::PreferenceStore::Instance();
    store.DeleteAll();
    store.SetString("SDGKLK", text);
    store.SetString("FZ_SDGKLK", text);
    store.SetString("long", text);
    store.SetString("double", text);
    store.SetString("when", text);
    SaveDataFacade::ResetForTests();
    SaveDataFacade::GetLong("long", 0);
    SaveDataFacade::GetULong("long", 0);
    SaveDataFacade::GetDouble("double", 0);
    SaveDataFacade::GetDateTime("when", {});
    auto group = SaveDataFacade::FindOrCreateSaveDataGroup("FZ", nullptr);
    group->Deserialize(text);
    group->Serialize();
    SimpleDataSerializer records('#', ';', '=', std::string("null"));
    records.DeserializeRecords(
        text, [](int) {}, [](int, int) {}, [](int, int, std::string_view, auto) {});
    return 0;
}
