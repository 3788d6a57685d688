#pragma once
// A token-by-token JSON writer over the platform's document model: objects, arrays, member
// names and values are written in order, and the text is the document they build (members
// keep the order they were written in).
//
// A validating writer refuses a token that does not fit where it is written (a value in
// an object without a member name, a name in an array, an end that closes nothing, a
// second root) and writes nothing more after it; a lenient one drops such a token with a
// warning and goes on.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/json.h"

class JsonWriter {
public:
    using Json = platform::OrderedJson;

    explicit JsonWriter(bool validate = true) : _validate(validate) {}

    bool WriteObjectStart();
    bool WriteObjectEnd();
    bool WriteArrayStart();
    bool WriteArrayEnd();
    bool WritePropertyName(const std::string& name);
    // A value (or a whole tree) at the current place.
    bool Write(Json value);

    // Compact text of what has been written; open objects and arrays as they stand.
    std::string ToString() const;
    // Nothing written yet.
    bool IsEmpty() const { return !_hasRoot; }
    // Something is open that has not been closed.
    bool IsOpen() const { return !_open.empty(); }
    bool Failed() const { return _failed; }
    bool Validates() const { return _validate; }
    void Reset();

private:
    bool Refuse(const std::string& why);
    // Where the next value goes; null when it may not go anywhere.
    Json* Place(const char* what);

    Json _root;
    std::vector<Json*> _open;
    std::string _pendingName;
    bool _hasPendingName = false;
    bool _hasRoot = false;
    bool _failed = false;
    bool _validate;
};
