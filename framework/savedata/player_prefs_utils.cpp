/*
 * Maps typed values to an int or a text in the shared preference store and back. Setters format
 * the value and hand it over in one call; the 64-bit and double getters go through
 * GetStringAsValue with a matching parser, while dates do their own lookup with the same fallback.
 * Nothing is cached here, and no method flushes the store.
 */
#include "framework/savedata/player_prefs_utils.h"

#include "platform/text/culture.h"

namespace QuarroEngine::SaveData {

namespace {
platform::PreferenceStore& Store() { return platform::PreferenceStore::Instance(); }
}  // namespace

bool PlayerPrefsUtils::GetBool(std::string_view key, bool defaultValue) {
    // The default goes in as 1 or 0 and through the same non-zero test, so it comes back unchanged
    // when the store returns it.
    return Store().GetInt(key, defaultValue ? 1 : 0) != 0;
}

void PlayerPrefsUtils::SetBool(std::string_view key, bool value) { Store().SetInt(key, value ? 1 : 0); }

std::int64_t PlayerPrefsUtils::GetLong(std::string_view key, std::int64_t defaultValue) {
    // When the parser refuses the text, whatever it left in out is dropped and the caller's
    // default is returned.
    return GetStringAsValue<std::int64_t>(
        key, defaultValue, [](std::string_view text, std::int64_t& out) { return platform::TryParseLong(text, out); });
}

void PlayerPrefsUtils::SetLong(std::string_view key, std::int64_t value) {
    Store().SetString(key, platform::FormatInt(value));
}

std::uint64_t PlayerPrefsUtils::GetULong(std::string_view key, std::uint64_t defaultValue) {
    return GetStringAsValue<std::uint64_t>(key, defaultValue, [](std::string_view text, std::uint64_t& out) {
        return platform::TryParseULong(text, out);
    });
}

void PlayerPrefsUtils::SetULong(std::string_view key, std::uint64_t value) {
    Store().SetString(key, platform::FormatULong(value));
}

double PlayerPrefsUtils::GetDouble(std::string_view key, double defaultValue) {
    return GetStringAsValue<double>(
        key, defaultValue, [](std::string_view text, double& out) { return platform::TryParseDouble(text, out); });
}

void PlayerPrefsUtils::SetDouble(std::string_view key, double value) {
    Store().SetString(key, platform::FormatDouble(value));
}

platform::DateTime PlayerPrefsUtils::GetDateTime(std::string_view key, const platform::DateTime& defaultValue) {
    const std::string text = Store().GetString(key, "");
    // No HasKey check is needed: a missing key and a stored empty text both arrive here as "" and
    // give the default.
    if (text.empty()) return defaultValue;
    platform::DateTime value;
    if (!platform::TryParseDateTime(text, value)) return defaultValue;
    return value;
}

void PlayerPrefsUtils::SetDateTime(std::string_view key, const platform::DateTime& value) {
    Store().SetString(key, platform::FormatGeneralDateTime(value));
}

void PlayerPrefsUtils::SetDate(std::string_view key, const platform::DateTime& value) {
    Store().SetString(key, platform::FormatShortDate(value));
}

}  // namespace QuarroEngine::SaveData
