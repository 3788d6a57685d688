#pragma once
// Date-time values over any save-data back-end, stored as text through its string
// accessors: "MM/dd/yyyy HH:mm:ss" (whole seconds; the time-zone kind is not kept), or
// the date alone, "MM/dd/yyyy". Missing, empty or unparseable text reads as the default.

#include <string_view>

#include "framework/savedata/save_data_backend.h"
#include "platform/text/date_time.h"

namespace QuarroEngine::SaveData {

class SaveDataBackendExtensions {
public:
    static platform::DateTime GetDateTime(ISaveDataBackend& backend, std::string_view key,
                                          const platform::DateTime& defaultValue);
    static void SetDateTime(ISaveDataBackend& backend, std::string_view key, const platform::DateTime& value);
    static void SetDate(ISaveDataBackend& backend, std::string_view key, const platform::DateTime& value);
};

}  // namespace QuarroEngine::SaveData
