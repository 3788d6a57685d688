/*
 * Fetches the page's query string through a script bridge in an Emscripten build, or falls back to
 * a given default, and picks decoded values out of it. startInitialising stores the text and
 * finishes in the same call; GetParam keeps no state and works on whatever string it is given.
 */
#include "framework/startup/web_gl_boot_params.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include "platform/core/log.h"
#include "platform/text/url.h"

#ifdef __EMSCRIPTEN__
// Calls the page's function of that name; null when the page has none (or it failed).
// clang-format off
EM_JS(char*, evolve_call_page_function, (const char* name), {
    var f = globalThis[UTF8ToString(name)];
    if (typeof f !== 'function') return 0;
    var text;
    try { text = String(f()); } catch (e) { return 0; }
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on
#endif

std::string WebGLBootParams::ReadBootParams(const std::string& editorBootParams) {
#ifdef __EMSCRIPTEN__
    // Only null leads to the fallback: an empty string from the page gives empty parameters, not
    // the defaults. The text was allocated for the caller, so it is copied and then freed.
    if (char* text = evolve_call_page_function(DEFAULT_JAVASCRIPT_GET_BOOT_PARAMS)) {
        std::string params(text);
        free(text);
        if (!params.empty() && params[0] == '?') params.erase(0, 1);
        return params;
    }
    platform::Log::Warning(std::string(LOG_TAG) + "the page has no " + DEFAULT_JAVASCRIPT_GET_BOOT_PARAMS +
                           "(): using the defaults");
#endif
    return editorBootParams;
}

// Pairs are split before decoding, so an encoded '&' or '=' stays inside its value. The first
// match wins: in "lang=EN&args=--runs%201", "args" gives "--runs 1". A name without '=' gives an
// empty string, an absent one nullopt.
std::optional<std::string> WebGLBootParams::GetParam(std::string_view bootParams, std::string_view name) {
    if (!bootParams.empty() && bootParams.front() == '?') bootParams.remove_prefix(1);
    while (!bootParams.empty()) {
        const size_t amp = bootParams.find('&');
        const std::string_view pair = bootParams.substr(0, amp);
        bootParams = amp == std::string_view::npos ? std::string_view() : bootParams.substr(amp + 1);
        const size_t eq = pair.find('=');
        if (platform::FormUrlDecode(pair.substr(0, eq)) != name) continue;
        return eq == std::string_view::npos ? std::string() : platform::FormUrlDecode(pair.substr(eq + 1));
    }
    return std::nullopt;
}

void WebGLBootParams::startInitialising() {
    _bootParams = ReadBootParams(_editorBootParams);
    platform::Log::Info(std::string(LOG_TAG) + "boot params: " + _bootParams);
    _currentState = InitialisationState::FINISHED;
}
