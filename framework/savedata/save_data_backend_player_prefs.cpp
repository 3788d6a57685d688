/*
 * Forwards each typed call to the shared preference store, either directly or through
 * PlayerPrefsUtils for the types the store does not hold itself. A key should be read with the
 * accessor of the type that wrote it, because an int is stored natively while a long is stored as
 * text. Setters and DeleteKey() only change the store; Save() is the step that asks it to write.
 */
#include "framework/savedata/save_data_backend_player_prefs.h"

#include "framework/savedata/player_prefs_utils.h"
#include "platform/core/log.h"
#include "platform/services/preference_store.h"

namespace QuarroEngine::SaveData {

namespace {
platform::PreferenceStore& Store() { return platform::PreferenceStore::Instance(); }
}  // namespace

bool SaveDataBackend_PlayerPrefs::HasKey(std::string_view key) { return Store().HasKey(key); }

bool SaveDataBackend_PlayerPrefs::GetBool(std::string_view key, bool defaultValue) {
    return PlayerPrefsUtils::GetBool(key, defaultValue);
}

std::int32_t SaveDataBackend_PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    return Store().GetInt(key, defaultValue);
}

std::int64_t SaveDataBackend_PlayerPrefs::GetLong(std::string_view key, std::int64_t defaultValue) {
    return PlayerPrefsUtils::GetLong(key, defaultValue);
}

std::uint64_t SaveDataBackend_PlayerPrefs::GetULong(std::string_view key, std::uint64_t defaultValue) {
    return PlayerPrefsUtils::GetULong(key, defaultValue);
}

float SaveDataBackend_PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}

double SaveDataBackend_PlayerPrefs::GetDouble(std::string_view key, double defaultValue) {
    return PlayerPrefsUtils::GetDouble(key, defaultValue);
}

NullableString SaveDataBackend_PlayerPrefs::GetString(std::string_view key, const NullableString& defaultValue) {
    platform::PreferenceStore& store = Store();
    // The store's own GetString takes a plain text default, so a null default can only be returned
    // by checking for the key first.
    if (!store.HasKey(key)) return defaultValue;
    std::string value = store.GetString(key, "");
    // Returning non-empty text here also covers a stored text equal to the marker below, which
    // therefore cannot be mistaken for a type mismatch.
    if (!value.empty()) return value;
    // Empty text is either a stored empty string or a key of another type (which reads
    // as the default); a second read with a marker default tells them apart.
    static constexpr std::string_view kMarker = "\x01";
    // With "" stored, the second read gives "" again and "" is returned. With an int stored, it
    // gives the marker and the caller's default is returned.
    if (store.GetString(key, kMarker) == kMarker) return defaultValue;
    return value;
}

void SaveDataBackend_PlayerPrefs::SetBool(std::string_view key, bool value) { PlayerPrefsUtils::SetBool(key, value); }

void SaveDataBackend_PlayerPrefs::SetInt(std::string_view key, std::int32_t value) { Store().SetInt(key, value); }

void SaveDataBackend_PlayerPrefs::SetLong(std::string_view key, std::int64_t value) {
    PlayerPrefsUtils::SetLong(key, value);
}

void SaveDataBackend_PlayerPrefs::SetULong(std::string_view key, std::uint64_t value) {
    PlayerPrefsUtils::SetULong(key, value);
}

void SaveDataBackend_PlayerPrefs::SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }

void SaveDataBackend_PlayerPrefs::SetDouble(std::string_view key, double value) {
    PlayerPrefsUtils::SetDouble(key, value);
}

void SaveDataBackend_PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}

void SaveDataBackend_PlayerPrefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }

void SaveDataBackend_PlayerPrefs::Save() {
    // The failure is only logged: the interface returns nothing, so callers cannot tell that the
    // write did not happen.
    if (!Store().Save()) platform::Log::Error(std::string(LOG_TAG) + "Save: The preference store could not be written");
}

}  // namespace QuarroEngine::SaveData
