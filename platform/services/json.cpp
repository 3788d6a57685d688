/*
 * Wraps nlohmann's parser and writer so that malformed text comes back as a result and a message
 * instead of an exception.
 */
#include "platform/services/json.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include <fmt/core.h>

#include "platform/core/log.h"

namespace platform {

bool ParseJson(std::string_view text, OrderedJson& out, std::string* error) {
    try {
        // Parsed into a local first, so an exception leaves `out` as it was.
        OrderedJson parsed = OrderedJson::parse(text.begin(), text.end());
        out = std::move(parsed);
        return true;
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) *error = e.what();
        return false;
    }
}

std::string ToCompactText(const OrderedJson& json) {
    return json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string ToIndentedText(const OrderedJson& json, int indent) {
    // nlohmann reads a negative indent as single-line output, so it is raised to 0, which still
    // breaks lines.
    return json.dump(indent < 0 ? 0 : indent, ' ', false, OrderedJson::error_handler_t::replace);
}

namespace json_detail {

void LogReadError(const char* mangledTypeName, std::string_view message) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free. On failure it returns null and the
    // mangled name is logged.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangledTypeName, nullptr, nullptr, &status),
                                                std::free);
    Log::Error(
        fmt::format("OrderedJson: cannot read a {} from the text: {}", name ? name.get() : mangledTypeName, message));
}

}  // namespace json_detail

}  // namespace platform
