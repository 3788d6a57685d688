/*
 * Builds a JSON document in memory from a sequence of write calls. Place finds the slot for each
 * value or container start: the root, a new array element, or the member whose name is pending.
 * Starts push their slot on the stack of open containers and ends pop it, while a name waits for
 * the next value. Tokens that do not fit go through Refuse, and once _failed is set the writes
 * return false until Reset.
 */
#include "framework/util/json_writer.h"

#include <utility>

#include "platform/core/log.h"

// The result is false in both modes, so callers can return it directly.
bool JsonWriter::Refuse(const std::string& why) {
    if (_validate) {
        platform::Log::Error("JsonWriter: " + why);
        _failed = true;
    } else {
        platform::Log::Warning("JsonWriter: " + why + " (dropped)");
    }
    return false;
}

JsonWriter::Json* JsonWriter::Place(const char* what) {
    if (_failed) return nullptr;
    if (_open.empty()) {
        if (_hasRoot) {
            Refuse(std::string(what) + " after the document's end");
            return nullptr;
        }
        _hasRoot = true;
        return &_root;
    }
    Json& container = *_open.back();
    if (container.is_array()) {
        // The null is a placeholder that the caller overwrites through the returned pointer.
        container.push_back(nullptr);
        return &container.back();
    }
    if (!_hasPendingName) {
        Refuse(std::string(what) + " in an object without a member name");
        return nullptr;
    }
    _hasPendingName = false;
    // A repeated name replaces the earlier member, as the document model keeps one per name.
    Json& slot = container[_pendingName];
    slot = nullptr;
    return &slot;
}

bool JsonWriter::WriteObjectStart() {
    Json* at = Place("an object");
    if (!at) return false;
    *at = Json::object();
    _open.push_back(at);
    return true;
}

bool JsonWriter::WriteArrayStart() {
    Json* at = Place("an array");
    if (!at) return false;
    *at = Json::array();
    _open.push_back(at);
    return true;
}

bool JsonWriter::WriteObjectEnd() {
    if (_failed) return false;
    if (_open.empty() || !_open.back()->is_object()) return Refuse("an object end with no object open");
    // A lenient writer drops only the end: the object stays open and the name still waits for its
    // value.
    if (_hasPendingName) return Refuse("an object end after the member name '" + _pendingName + "' with no value");
    _open.pop_back();
    return true;
}

bool JsonWriter::WriteArrayEnd() {
    if (_failed) return false;
    if (_open.empty() || !_open.back()->is_array()) return Refuse("an array end with no array open");
    _open.pop_back();
    return true;
}

bool JsonWriter::WritePropertyName(const std::string& name) {
    if (_failed) return false;
    if (_open.empty() || !_open.back()->is_object()) return Refuse("the member name '" + name + "' outside an object");
    if (_hasPendingName) return Refuse("the member name '" + name + "' after '" + _pendingName + "' with no value");
    _pendingName = name;
    _hasPendingName = true;
    return true;
}

bool JsonWriter::Write(Json value) {
    Json* at = Place("a value");
    if (!at) return false;
    *at = std::move(value);
    return true;
}

std::string JsonWriter::ToString() const { return _hasRoot ? platform::ToCompactText(_root) : ""; }

void JsonWriter::Reset() {
    // _open points into _root, so the two are cleared together; the validate mode is kept.
    _root = nullptr;
    _open.clear();
    _pendingName.clear();
    _hasPendingName = false;
    _hasRoot = false;
    _failed = false;
}
