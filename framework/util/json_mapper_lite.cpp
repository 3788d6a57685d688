/*
 * Feeds JSON text through nlohmann's SAX parser and grows a document from the events as they
 * arrive. ToObject clears the shared loadedAnything flag, hands the parser a Builder over a fresh
 * root, and gives the root back only if the parse succeeded and an object member was stored.
 * Builder keeps a stack of open containers: start events push, end events pop, and values land in
 * the container on top. A handler that returns false stops the parse.
 */
#include "framework/util/json_mapper_lite.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace {

using Json = JsonMapperLite::Json;

// The parser's token events, turned into the document as the reader's rules say.
class Builder final : public nlohmann::json_sax<Json> {
public:
    explicit Builder(Json& root) : _root(root) {}

    bool unexpected() const { return _unexpected; }

    bool null() override {
        Trace("Null");
        // Objects keep the member (as text); arrays drop the element.
        if (!_open.empty() && _open.back().container->is_object()) return Store("Null");
        // With a container open this is an array element: Root returns true and nothing is added,
        // so {"a":[1,null,2]} ends with [1,2] under a. With none open the null is the whole
        // document and is refused.
        return Root("Null");
    }
    bool boolean(bool v) override { return Value(v, "Boolean"); }
    bool number_integer(number_integer_t v) override { return Value(v, "Int"); }
    bool number_unsigned(number_unsigned_t v) override { return Value(v, "Int"); }
    bool number_float(number_float_t v, const string_t&) override { return Value(v, "Double"); }
    bool string(string_t& v) override { return Value(v, "String"); }
    bool binary(binary_t&) override {
        platform::Log::Warning("Unhandled Token: Binary");
        return true;
    }

    bool start_object(std::size_t) override { return Open(Json::object(), "ObjectStart"); }
    bool key(string_t& k) override {
        Trace("PropertyName " + k);
        // Only remembered here; the value or container event that follows uses it to pick the
        // member.
        _open.back().key = k;
        return true;
    }
    bool end_object() override { return Close("ObjectEnd"); }
    bool start_array(std::size_t) override { return Open(Json::array(), "ArrayStart"); }
    bool end_array() override { return Close("ArrayEnd"); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        platform::Log::Error(std::string(JsonMapperLite::LOG_TAG) + "Cannot read the text: " + e.what());
        return false;
    }

private:
    // One open container and, for an object, the name of the member being read. The pointer leads
    // into the document itself, and stays good because a parent gains nothing while a child is
    // open above it.
    struct Frame {
        Json* container;
        std::string key;
    };

    static void Trace(const std::string& token) {
        if (JsonMapperLite::DO_DEBUG) platform::Log::Info(std::string(JsonMapperLite::LOG_TAG) + token);
    }

    // A plain value as the first token: the document must be an object or an array.
    bool Root(const char* token) {
        if (!_open.empty()) return true;
        platform::Log::Error("Unexpected Token when reading JSONData");
        Trace(token);
        _unexpected = true;
        return false;
    }

    template <class V>
    bool Value(V&& v, const char* token) {
        Trace(token);
        if (_open.empty()) return Root(token);
        return Store(Json(std::forward<V>(v)));
    }

    // Puts a value where the reader stands; members of objects count as loaded.
    bool Store(Json v) {
        Frame& f = _open.back();
        if (f.container->is_object()) {
            (*f.container)[f.key] = std::move(v);
            JsonMapperLite::loadedAnything = true;
        } else {
            f.container->push_back(std::move(v));
        }
        return true;
    }

    bool Open(Json empty, const char* token) {
        Trace(token);
        Json* at = nullptr;
        if (_open.empty()) {
            _root = std::move(empty);
            at = &_root;
        } else {
            Frame& f = _open.back();
            if (f.container->is_object()) {
                // A repeated name lands on the same member, so the later container replaces the
                // earlier value.
                Json& slot = (*f.container)[f.key];
                slot = std::move(empty);
                at = &slot;
                JsonMapperLite::loadedAnything = true;
            } else {
                f.container->push_back(std::move(empty));
                // Taken after the push, since growing the array may move its elements.
                at = &f.container->back();
            }
        }
        _open.push_back({at, {}});
        return true;
    }

    bool Close(const char* token) {
        Trace(token);
        _open.pop_back();
        return true;
    }

    Json& _root;
    std::vector<Frame> _open;
    bool _unexpected = false;
};

}  // namespace

std::unique_ptr<JsonMapperLite::Json> JsonMapperLite::ToObject(std::string_view text) {
    loadedAnything = false;
    auto root = std::make_unique<Json>();
    Builder builder(*root);
    // The final true makes the parser treat text after the document as an error.
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    if (!ok || builder.unexpected() || !loadedAnything) return nullptr;
    return root;
}
