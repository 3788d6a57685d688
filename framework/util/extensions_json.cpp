// The JSON document helpers of Extensions.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "framework/util/extensions.h"
#include "platform/core/log.h"

namespace {

using Json = Extensions::Json;

// Whole numbers written in a string, with nothing else around them.
template <class T>
bool ParseWhole(const std::string& text, T& out) {
    // `out` is assigned only on success, so TryGetWhole, which zeroes its result first, still
    // holds 0 when the text is refused.
    if (text.empty()) return false;
    try {
        std::size_t used = 0;
        if constexpr (std::is_signed_v<T>) {
            const long long v = std::stoll(text, &used);
            // stoll stops at the first character it cannot use, and `used` exposes the tail:
            // "12.5" reads as 12 with 2 of 4 characters used and is refused. The range test serves
            // the narrower types: "3000000000" fits long long but not a 32-bit result.
            if (used != text.size() || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
                return false;
            out = static_cast<T>(v);
        } else {
            if (text[0] == '-') return false;
            const unsigned long long v = std::stoull(text, &used);
            if (used != text.size() || v > std::numeric_limits<T>::max()) return false;
            out = static_cast<T>(v);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Follows ParseWhole's contract: the text must be used up to its end, and `out` changes only on
// success. "1e999" is beyond double, so stod throws and the answer is false.
bool ParseReal(const std::string& text, double& out) {
    if (text.empty()) return false;
    try {
        std::size_t used = 0;
        const double v = std::stod(text, &used);
        if (used != text.size()) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The integer conversions share one shape; only the range differs.
template <class T>
bool TryGetWhole(const Json* node, T& result, bool allowDouble, bool allowString, bool allowBool) {
    // Zeroed before anything is checked, so a false return leaves 0 rather than the caller's old
    // value. Numbers out of range are refused, not clamped.
    result = 0;
    if (!node) return false;
    // Unsigned is tested first because is_number_integer holds for both; read as int64, a stored
    // value above 9223372036854775807 would turn negative.
    if (node->is_number_unsigned()) {
        const auto v = node->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        result = static_cast<T>(v);
        return true;
    }
    if (node->is_number_integer()) {
        const auto v = node->get<std::int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return false;
        } else if (v < 0) {
            return false;
        }
        result = static_cast<T>(v);
        return true;
    }
    if (node->is_number_float()) {
        if (!allowDouble) return false;
        const double v = node->get<double>();
        // The bounds are exact for 32-bit types; for 64-bit ones the largest double below
        // 2^63 (2^64) is the limit.
        const double lo = static_cast<double>(std::numeric_limits<T>::min());
        const double hi = static_cast<double>(std::numeric_limits<T>::max());
        // NaN compares false with everything, so isfinite has to stop it before the cast, which is
        // undefined for values that do not fit. A 64-bit maximum rounds up to one past the range
        // as a double, hence >= there.
        if (!std::isfinite(v) || v < lo || (sizeof(T) < 8 ? v > hi : v >= hi)) return false;
        // Rounds towards zero: for signed types 3.9 gives 3 and -3.9 gives -3.
        result = static_cast<T>(std::trunc(v));
        return true;
    }
    // allowDouble has no say over text: "12.5" fails even with both flags set.
    if (node->is_string()) return allowString && ParseWhole(node->get<std::string>(), result);
    if (node->is_boolean()) {
        if (!allowBool) return false;
        result = node->get<bool>() ? 1 : 0;
        return true;
    }
    return false;
}

// The path, TryGet and child-value methods all rest on this lookup: a null parent, a parent that
// is no object and a missing key each give nullptr. The pointer refers into the parent's own
// storage, so use it only while the parent lives unchanged.
const Json* Member(const Json* parent, const std::string& key) {
    if (!parent || !parent->is_object()) return nullptr;
    auto it = parent->find(key);
    return it == parent->end() ? nullptr : &*it;
}

// Recurses depth first, one line per node with its path and kind but not its value. {"a":[1]}
// gives "/ Object", "/a Array" and "/a/0 Int".
void DebugLines(const Json& node, const std::string& path, std::string& out) {
    out += (path.empty() ? "/" : path) + " " + EJsonNodeKindName(Extensions::KindOf(&node)) + "\n";
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) DebugLines(*it, path + "/" + it.key(), out);
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) DebugLines(node[i], path + "/" + std::to_string(i), out);
    }
}

}  // namespace

const char* EJsonNodeKindName(EJsonNodeKind kind) {
    switch (kind) {
        case EJsonNodeKind::None: return "None";
        case EJsonNodeKind::Object: return "Object";
        case EJsonNodeKind::Array: return "Array";
        case EJsonNodeKind::String: return "String";
        case EJsonNodeKind::Int: return "Int";
        case EJsonNodeKind::Long: return "Long";
        case EJsonNodeKind::Double: return "Double";
        case EJsonNodeKind::Boolean: return "Boolean";
    }
    return "None";
}

// Whole numbers are sorted by size, not by how they are stored: 2147483647 is Int, 2147483648 is
// Long. The exact-kind TryGet methods depend on this split. A null pointer and a JSON null both
// give None.
EJsonNodeKind Extensions::KindOf(const Json* node) {
    if (!node) return EJsonNodeKind::None;
    if (node->is_object()) return EJsonNodeKind::Object;
    if (node->is_array()) return EJsonNodeKind::Array;
    if (node->is_string()) return EJsonNodeKind::String;
    if (node->is_boolean()) return EJsonNodeKind::Boolean;
    if (node->is_number_float()) return EJsonNodeKind::Double;
    // Tested before the signed case for the same reason as in TryGetWhole. Values beyond int64_t
    // are reported as Long too, so a Long node need not fit that type.
    if (node->is_number_unsigned()) {
        return node->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                   ? EJsonNodeKind::Int
                   : EJsonNodeKind::Long;
    }
    if (node->is_number_integer()) {
        const auto v = node->get<std::int64_t>();
        return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()
                   ? EJsonNodeKind::Int
                   : EJsonNodeKind::Long;
    }
    return EJsonNodeKind::None;
}

// The caller owns the document. Empty text gives nullptr silently; text that does not parse gives
// nullptr after the parser's message is logged.
std::unique_ptr<Json> Extensions::LoadJson(std::string_view text) {
    if (text.empty()) return nullptr;
    auto out = std::make_unique<Json>();
    std::string error;
    if (!platform::ParseJson(text, *out, &error)) {
        platform::Log::Error("LoadJson: " + error);
        return nullptr;
    }
    return out;
}

// Steps down one object member per segment, with '/' and '.' as equal separators: "a/b.c" looks up
// a, then b, then c. A key containing either character cannot be reached, and an array ends the
// walk because Member looks only into objects. An empty path returns the root.
const Json* Extensions::JsonAtPath(const Json* root, std::string_view path) {
    const Json* node = root;
    std::size_t start = 0;
    while (node && start <= path.size()) {
        std::size_t end = path.find_first_of("/.", start);
        if (end == std::string_view::npos) end = path.size();
        // Empty segments are skipped, so "/a//b/" finds the same node as "a/b".
        if (end > start) node = Member(node, std::string(path.substr(start, end - start)));
        start = end + 1;
    }
    return node;
}

const Json* Extensions::TryGet(const Json* data, const std::string& key) { return Member(data, key); }

// The kind must match exactly: asking for Long on a stored 5 gives nullptr, because KindOf calls
// it Int.
const Json* Extensions::TryGet(const Json* data, const std::string& key, EJsonNodeKind kind) {
    const Json* m = Member(data, key);
    return m && KindOf(m) == kind ? m : nullptr;
}

std::string Extensions::TryGetString(const Json* data, const std::string& key, const std::string& defaultValue) {
    const Json* m = TryGet(data, key, EJsonNodeKind::String);
    return m ? m->get<std::string>() : defaultValue;
}

// 3000000000 has kind Long and so gives the default; whatever passes the kind check fits 32 bits.
std::int32_t Extensions::TryGetInt(const Json* data, const std::string& key, std::int32_t defaultValue) {
    const Json* m = TryGet(data, key, EJsonNodeKind::Int);
    return m ? m->get<std::int32_t>() : defaultValue;
}

// Only a number stored as floating point counts: a member written as 3 has kind Int and gives the
// default. TryGetDoubleValue takes both.
double Extensions::TryGetDouble(const Json* data, const std::string& key, double defaultValue) {
    const Json* m = TryGet(data, key, EJsonNodeKind::Double);
    return m ? m->get<double>() : defaultValue;
}

bool Extensions::TryGetBool(const Json* data, const std::string& key, bool defaultValue) {
    const Json* m = TryGet(data, key, EJsonNodeKind::Boolean);
    return m ? m->get<bool>() : defaultValue;
}

// A string comes back as its bare content; with allowNonString, other kinds come back as their
// JSON text.
bool Extensions::TryGetStringValue(const Json* node, std::string& result, bool allowNonString) {
    result.clear();
    if (!node) return false;
    if (node->is_string()) {
        result = node->get<std::string>();
        return true;
    }
    if (!allowNonString) return false;
    result = platform::ToCompactText(*node);
    return true;
}

// allowString admits exactly "true" and "false"; allowInt admits integers and also strings that
// hold one, nonzero meaning true. "0" with allowInt succeeds with a false result, so the return
// value and `result` must be read separately.
bool Extensions::TryGetBoolValue(const Json* node, bool& result, bool allowString, bool allowInt) {
    result = false;
    if (!node) return false;
    if (node->is_boolean()) {
        result = node->get<bool>();
        return true;
    }
    if (node->is_number_integer()) {
        if (!allowInt) return false;
        result = node->get<std::int64_t>() != 0;
        return true;
    }
    if (node->is_string()) {
        const std::string text = node->get<std::string>();
        if (allowString && (text == "true" || text == "false")) {
            result = text == "true";
            return true;
        }
        std::int64_t n = 0;
        if (allowInt && ParseWhole(text, n)) {
            result = n != 0;
            return true;
        }
    }
    return false;
}

// The type of `result` selects the TryGetWhole instance and with it the accepted range; the long
// and ulong versions work the same way.
bool Extensions::TryGetIntValue(const Json* node, std::int32_t& result, bool allowDouble, bool allowString,
                                bool allowBool) {
    return TryGetWhole(node, result, allowDouble, allowString, allowBool);
}

bool Extensions::TryGetLongValue(const Json* node, std::int64_t& result, bool allowDouble, bool allowString,
                                 bool allowBool) {
    return TryGetWhole(node, result, allowDouble, allowString, allowBool);
}

bool Extensions::TryGetULongValue(const Json* node, std::uint64_t& result, bool allowDouble, bool allowString,
                                  bool allowBool) {
    return TryGetWhole(node, result, allowDouble, allowString, allowBool);
}

bool Extensions::TryGetFloatValue(const Json* node, float& result, bool allowString) {
    result = 0;
    double v = 0;
    if (!TryGetDoubleValue(node, v, allowString)) return false;
    // Converting a finite double beyond float's range is undefined, so 1e39 is refused. Infinity
    // and NaN pass, since float can hold them.
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    result = static_cast<float>(v);
    return true;
}

bool Extensions::TryGetDoubleValue(const Json* node, double& result, bool allowString) {
    result = 0;
    if (!node) return false;
    if (node->is_number()) {
        result = node->get<double>();
        return true;
    }
    return node->is_string() && allowString && ParseReal(node->get<std::string>(), result);
}

// The child-value methods rely on Member's nullptr: a missing key reaches the value method as a
// null node, which resets the result and returns false.
bool Extensions::TryGetStringChildValue(const Json* parent, const std::string& key, std::string& result,
                                        bool allowNonString) {
    return TryGetStringValue(Member(parent, key), result, allowNonString);
}

bool Extensions::TryGetBoolChildValue(const Json* parent, const std::string& key, bool& result, bool allowString,
                                      bool allowInt) {
    return TryGetBoolValue(Member(parent, key), result, allowString, allowInt);
}

bool Extensions::TryGetIntChildValue(const Json* parent, const std::string& key, std::int32_t& result, bool allowDouble,
                                     bool allowString, bool allowBool) {
    return TryGetIntValue(Member(parent, key), result, allowDouble, allowString, allowBool);
}

bool Extensions::TryGetLongChildValue(const Json* parent, const std::string& key, std::int64_t& result,
                                      bool allowDouble, bool allowString, bool allowBool) {
    return TryGetLongValue(Member(parent, key), result, allowDouble, allowString, allowBool);
}

bool Extensions::TryGetDoubleChildValue(const Json* parent, const std::string& key, double& result, bool allowString) {
    return TryGetDoubleValue(Member(parent, key), result, allowString);
}

std::string Extensions::PrettyPrint(const Json* data) { return data ? platform::ToIndentedText(*data) : ""; }

std::string Extensions::ToDebug(const Json* data, const std::string& title) {
    std::string out = title.empty() ? "" : title + ":\n";
    if (data) DebugLines(*data, "", out);
    return out;
}

std::unique_ptr<Json> Extensions::DeepCopyJson(const Json* node) {
    return node ? std::make_unique<Json>(*node) : nullptr;
}

// Builds a new document and leaves both inputs as they were; `b` wins where they clash. An input
// that is null or no object counts as empty, so two of those give {}.
Json Extensions::MergeJsonObjects(const Json* a, const Json* b) {
    if ((!a || !a->is_object()) && b && b->is_object()) return *b;
    Json out = a && a->is_object() ? *a : Json::object();
    MergeJsonObjectChildren(&out, b);
    return out;
}

// Changes `a` in place. Where both sides hold an object the merge descends; otherwise b's value
// replaces a's whole, arrays included. {"x":{"p":1},"y":1} with {"x":{"q":2},"y":3} becomes
// {"x":{"p":1,"q":2},"y":3}.
bool Extensions::MergeJsonObjectChildren(Json* a, const Json* b) {
    if (!a || !b || !a->is_object() || !b->is_object()) return false;
    for (auto it = b->begin(); it != b->end(); ++it) {
        auto mine = a->find(it.key());
        if (mine != a->end() && mine->is_object() && it->is_object()) MergeJsonObjectChildren(&*mine, &*it);
        else (*a)[it.key()] = *it;
    }
    return true;
}

bool Extensions::TryRemove(Json* node, const std::string& key) {
    return node && node->is_object() && node->erase(key) > 0;
}

// Matches by address, not by equal value, so `child` must point at a direct member or element of
// `node`, such as one TryGet returned. After a true result that pointer is dangling, and in an
// array pointers to later elements are no longer valid either.
bool Extensions::TryRemove(Json* node, const Json* child) {
    if (!node || !child) return false;
    if (node->is_array()) {
        for (std::size_t i = 0; i < node->size(); ++i) {
            if (&(*node)[i] == child) {
                node->erase(i);
                return true;
            }
        }
    } else if (node->is_object()) {
        for (auto it = node->begin(); it != node->end(); ++it) {
            if (&*it == child) {
                node->erase(it);
                return true;
            }
        }
    }
    return false;
}

// A shallow counterpart of MergeJsonObjectChildren: a nested object under the same key is
// replaced, not merged. If `data` is not an object, its old content is dropped for an empty object
// first.
void Extensions::AddChildren(Json* data, const Json* root) {
    if (!data || !root || !root->is_object()) return;
    if (!data->is_object()) *data = Json::object();
    for (auto it = root->begin(); it != root->end(); ++it) (*data)[it.key()] = *it;
}

void Extensions::Enumerate(const Json* data, const std::function<void(const std::string&, const Json&)>& action) {
    if (!data || !action || !data->is_object()) return;
    for (auto it = data->begin(); it != data->end(); ++it) action(it.key(), *it);
}

// ---- writing ------------------------------------------------------------------------

namespace {

// State of the one document that BeginJson and EndJson share. beganObject remembers whether
// BeginJson opened the outer object, so that EndJson closes only what it opened.
struct SharedWriter {
    JsonWriter writer;
    bool isOpen = false;
    bool beganObject = false;
};

SharedWriter& Shared() {
    static SharedWriter shared;
    return shared;
}

// The name must go first, and && keeps the value from being written when the name is refused.
bool Named(JsonWriter& writer, const std::string& name, Json value) {
    return writer.WritePropertyName(name) && writer.Write(std::move(value));
}

// Whether to go on after a problem: the handler decides; without one it is logged and
// writing stops.
bool GoOn(const Extensions::JsonErrorHandler& handler, const std::string& message) {
    if (handler) return handler(message);
    platform::Log::Error(message);
    return false;
}

}  // namespace

// Documents cannot nest: a second call before EndJson logs an error and returns nullptr. The
// returned writer belongs to the shared state, so the caller must not delete it. Without
// isBeginObject the caller opens and closes the outermost value itself.
JsonWriter* Extensions::BeginJson(bool isBeginObject, bool isWantValidate) {
    SharedWriter& shared = Shared();
    if (shared.isOpen) {
        platform::Log::Error("BeginJson: need to EndJson() first!");
        return nullptr;
    }
    shared.writer = JsonWriter(isWantValidate);
    shared.isOpen = true;
    shared.beganObject = isBeginObject;
    if (isBeginObject) shared.writer.WriteObjectStart();
    return &shared.writer;
}

std::string Extensions::EndJson() {
    SharedWriter& shared = Shared();
    if (!shared.isOpen) {
        platform::Log::Error("EndJson: need to BeginJson() first!");
        return "";
    }
    if (shared.beganObject) shared.writer.WriteObjectEnd();
    // Cleared before the text is taken, so an exception from ToString does not block the next
    // BeginJson.
    shared.isOpen = false;
    // The text has to be copied out before Reset.
    std::string text = shared.writer.ToString();
    shared.writer.Reset();
    return text;
}

// One overload per type lets the implicit conversion to Json keep booleans, integers, reals and
// text distinct in the output.
bool Extensions::WriteValue(JsonWriter& writer, const std::string& name, bool value) {
    return Named(writer, name, value);
}
bool Extensions::WriteValue(JsonWriter& writer, const std::string& name, double value) {
    return Named(writer, name, value);
}
bool Extensions::WriteValue(JsonWriter& writer, const std::string& name, std::int32_t value) {
    return Named(writer, name, value);
}
bool Extensions::WriteValue(JsonWriter& writer, const std::string& name, std::int64_t value) {
    return Named(writer, name, value);
}
bool Extensions::WriteValue(JsonWriter& writer, const std::string& name, std::uint64_t value) {
    return Named(writer, name, value);
}
bool Extensions::WriteValue(JsonWriter& writer, const std::string& name, const std::string& value) {
    return Named(writer, name, value);
}
// The object is written as a JSON string holding its ToString() text, not as a nested object.
bool Extensions::WriteValue(JsonWriter& writer, const std::string& name, const platform::Object& value) {
    return Named(writer, name, value.ToString());
}

bool Extensions::WriteArray(JsonWriter& writer, const std::string& name, const std::vector<std::int32_t>& values) {
    return Named(writer, name, Json(values));
}
bool Extensions::WriteArray(JsonWriter& writer, const std::string& name, const std::vector<std::string>& values) {
    return Named(writer, name, Json(values));
}
// vector<bool> hands out proxy objects rather than bools, so the elements are copied one by one
// into real JSON booleans.
bool Extensions::WriteArray(JsonWriter& writer, const std::string& name, const std::vector<bool>& values) {
    Json out = Json::array();
    for (bool v : values) out.push_back(v);
    return Named(writer, name, std::move(out));
}

// Walks the tree recursively and asks GoOn about each problem it meets. A true answer leaves the
// item out and continues, so [1,null,2] is written as [1,2]; false abandons the writing, with the
// writer possibly left inside an open object or array.
bool Extensions::WriteJsonData(JsonWriter& writer, const Json* node, const JsonErrorHandler& errorHandler) {
    if (!node) return GoOn(errorHandler, "Null JsonData");
    if (node->is_object()) {
        if (!writer.WriteObjectStart()) return false;
        for (auto it = node->begin(); it != node->end(); ++it) {
            if (it.key().empty()) {
                if (!GoOn(errorHandler, "Null or invalid object key")) return false;
                continue;
            }
            // Checked before the property name is written, so a skipped member leaves no name
            // without a value.
            if (it->is_null() || it->is_discarded()) {
                if (!GoOn(errorHandler, "Null or invalid object value")) return false;
                continue;
            }
            if (!writer.WritePropertyName(it.key()) || !WriteJsonData(writer, &*it, errorHandler)) return false;
        }
        return writer.WriteObjectEnd();
    }
    if (node->is_array()) {
        if (!writer.WriteArrayStart()) return false;
        for (const Json& element : *node) {
            if (element.is_null() || element.is_discarded()) {
                if (!GoOn(errorHandler, "Null array element")) return false;
                continue;
            }
            if (!WriteJsonData(writer, &element, errorHandler)) return false;
        }
        return writer.WriteArrayEnd();
    }
    if (KindOf(node) == EJsonNodeKind::None) return GoOn(errorHandler, "Invalid JsonData");
    return writer.Write(*node);
}

// Uses a writer of its own and so can run between BeginJson and EndJson. Failures and exceptions
// end in an empty string. The handler's answer is ignored here, as nothing is left to continue.
std::string Extensions::SafeToJson(const Json* node, const JsonErrorHandler& errorHandler) {
    if (!node) return "";
    try {
        JsonWriter writer;
        // The writer must also be closed, so that an incomplete document is not returned as text.
        if (WriteJsonData(writer, node, errorHandler) && !writer.IsOpen()) return writer.ToString();
        GoOn(errorHandler, "Cannot write json");
    } catch (const std::exception& e) {
        GoOn(errorHandler, std::string("Failed to write json: ") + e.what());
    }
    return "";
}
