#pragma once
// Values the preference store cannot hold natively, kept directly in it as ints and text:
// bool as int 1/0 (any non-zero int reads as true); long, unsigned long and double as
// their invariant text ("-5", "18446744073709551615", "0.1"; doubles to 15 significant
// digits); date-times as "MM/dd/yyyy HH:mm:ss" (whole seconds, no time zone) or, for
// SetDate, "MM/dd/yyyy". The texts never depend on the device's language, so a save
// moves between devices.
//
// Reads are lenient (white space and a leading sign are fine, doubles take exponents and
// "," groups); a missing key or text that does not parse reads as the caller's default,
// silently: a damaged value must never stop the game.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/preference_store.h"
#include "platform/text/date_time.h"
#include "platform/text/format.h"

namespace QuarroEngine::SaveData {

class PlayerPrefsUtils {
public:
    static bool GetBool(std::string_view key, bool defaultValue);
    static void SetBool(std::string_view key, bool value);
    static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue);
    static void SetLong(std::string_view key, std::int64_t value);
    static std::uint64_t GetULong(std::string_view key, std::uint64_t defaultValue);
    static void SetULong(std::string_view key, std::uint64_t value);
    static double GetDouble(std::string_view key, double defaultValue);
    static void SetDouble(std::string_view key, double value);
    static platform::DateTime GetDateTime(std::string_view key, const platform::DateTime& defaultValue);
    static void SetDateTime(std::string_view key, const platform::DateTime& value);
    static void SetDate(std::string_view key, const platform::DateTime& value);

    // The default when the key is missing or `tryParseFunc(text, out)` refuses its text.
    template <class T, class TryParse>
    static T GetStringAsValue(std::string_view saveKey, const T& defaultValue, TryParse&& tryParseFunc) {
        platform::PreferenceStore& store = platform::PreferenceStore::Instance();
        if (!store.HasKey(saveKey)) return defaultValue;
        const std::string text = store.GetString(saveKey, "");
        T value{};
        if (!tryParseFunc(std::string_view(text), value)) return defaultValue;
        return value;
    }

    // Stores the value's default text (numbers and dates in the invariant forms above).
    template <class T>
    static void SetValueAsString(std::string_view saveKey, const T& value) {
        platform::PreferenceStore::Instance().SetString(saveKey, platform::Format("{0}", value));
    }
};

}  // namespace QuarroEngine::SaveData
