#pragma once
// Builds a document from JSON text token by token, with the leniencies stored files rely
// on: a null member is kept as the text "Null", null array elements are dropped, and a
// document that holds no object member anywhere (an empty object, an array of plain
// values) counts as nothing loaded. Main thread only (the flags are shared).

#include <memory>
#include <string_view>

#include "platform/services/json.h"

class JsonMapperLite {
public:
    using Json = platform::OrderedJson;

    JsonMapperLite() = delete;

    static constexpr const char* LOG_TAG = "[JsonMapperLite] ";
    // Traces every token read.
    static inline bool DO_DEBUG = false;
    // Whether the last ToObject stored any object member.
    static inline bool loadedAnything = false;

    // The document, or null: for text that starts with anything but an object or an array
    // ("Unexpected Token when reading JSONData"), for malformed text (the parse error is
    // logged) and when nothing was loaded.
    static std::unique_ptr<Json> ToObject(std::string_view text);
};
