/*
 * Converts date-times to text and back over whichever back-end it is handed, keeping no state and
 * leaving the flush to that back-end's Save().
 */
#include "framework/savedata/save_data_backend_extensions.h"

#include "platform/text/culture.h"

namespace QuarroEngine::SaveData {

platform::DateTime SaveDataBackendExtensions::GetDateTime(ISaveDataBackend& backend, std::string_view key,
                                                          const platform::DateTime& defaultValue) {
    // Asking with a null default avoids inventing a text for a missing key; null and stored empty
    // text both take the caller's default before any parsing.
    const NullableString text = backend.GetString(key, std::nullopt);
    if (!text || text->empty()) return defaultValue;
    platform::DateTime value;
    if (!platform::TryParseDateTime(*text, value)) return defaultValue;
    return value;
}

void SaveDataBackendExtensions::SetDateTime(ISaveDataBackend& backend, std::string_view key,
                                            const platform::DateTime& value) {
    backend.SetString(key, platform::FormatGeneralDateTime(value));
}

void SaveDataBackendExtensions::SetDate(ISaveDataBackend& backend, std::string_view key,
                                        const platform::DateTime& value) {
    backend.SetString(key, platform::FormatShortDate(value));
}

}  // namespace QuarroEngine::SaveData
