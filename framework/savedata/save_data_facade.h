#pragma once
// The one way the application keeps persistent values: typed keys in the group "global"
// (stored under their own names) and in named groups (stored as "<group>_<key>"), over
// the preference store unless a back-end is set.
//
// Starts on first use: the default back-end (the preference store), then the global group
// with its key list. From the first frame after the first use in a run, Save() is bound
// to the app-close event, so closing or backgrounding the app flushes everything; it runs
// after every other close listener, so values they write on close are flushed with the
// rest. Services may also call Save() themselves. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/savedata/save_data_backend.h"
#include "framework/savedata/save_data_group.h"
#include "platform/core/event.h"
#include "platform/text/date_time.h"

namespace QuarroEngine::SaveData {

class SaveDataFacade {
public:
    static constexpr const char* LOG_TAG = "[SaveDataFacade] ";
    static constexpr const char* GLOBAL_GROUP_ID = "global";

    // Once save data has been used in a run, saving joins the app-close event, at the
    // start of the next frame: takes that slot (engine/engine.h); the framework's
    // registration calls it.
    static void JoinFrameLoop();

    // ---- the global group
    static bool HasKey(std::string_view key);
    static bool GetBool(std::string_view key, bool defaultValue = false);
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue = 0);
    static std::uint64_t GetULong(std::string_view key, std::uint64_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static double GetDouble(std::string_view key, double defaultValue = 0.0);
    static NullableString GetString(std::string_view key, const NullableString& defaultValue = std::nullopt);
    static platform::DateTime GetDateTime(std::string_view key,
                                          const platform::DateTime& defaultValue = platform::DateTime::MinValue());
    // Setters throw SaveDataKeyError for a key containing ":" or ";".
    static void SetBool(std::string_view key, bool value);
    static void SetInt(std::string_view key, std::int32_t value);
    static void SetLong(std::string_view key, std::int64_t value);
    static void SetULong(std::string_view key, std::uint64_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetDouble(std::string_view key, double value);
    static void SetString(std::string_view key, std::string_view value);
    static void SetDateTime(std::string_view key, const platform::DateTime& value);
    static void DeleteAll();
    static void DeleteKey(std::string_view key);

    // Saves the global group, then every named group (each raises its pre-save event and
    // flushes its back-end).
    static void Save();
    // The global group's pre-save event.
    static platform::Event<>& _pOnPreSave();

    // ---- back-ends
    static std::shared_ptr<ISaveDataBackend> _pDefaultBackend();
    // Groups already loaded keep their key lists.
    static void SetDefaultBackend(std::shared_ptr<ISaveDataBackend> backend);
    // Gives the global group a back-end of its own.
    static void SetBackend(std::shared_ptr<ISaveDataBackend> backend);

    // ---- groups
    static const std::shared_ptr<SaveDataGroup>& _pGlobalData();
    // A new prefixed group, or (with an error logged) the existing one of that name.
    static std::shared_ptr<SaveDataGroup> CreateSaveDataGroup(
        std::string_view groupID, std::shared_ptr<ISaveDataBackend> nonDefaultBackend = nullptr);
    static std::shared_ptr<SaveDataGroup> FindOrCreateSaveDataGroup(
        std::string_view groupID, std::shared_ptr<ISaveDataBackend> nonDefaultBackend = nullptr);
    static std::shared_ptr<SaveDataGroup> FindExternalGroup(std::string_view groupID);
    // Deletes the group's keys and forgets it; holders of the group see it as deleted.
    static void DeleteSaveDataGroup(std::string_view groupID);
    static const std::map<std::string, std::shared_ptr<SaveDataGroup>, std::less<>>& _pExtGroups();

    // Forgets every group and back-end, as a new process would: the next use starts
    // afresh from the store. For tests that simulate a restart, and for tools that swap
    // the store file.
    static void ResetForTests();

private:
    friend class SaveDataGroup;
    struct State;
    // Starts the facade on first use.
    static State& S();
    static State& Raw();
    // The default back-end without starting the facade (groups read it while the facade
    // builds the global group).
    static ISaveDataBackend* DefaultBackendRaw();
};

}  // namespace QuarroEngine::SaveData
