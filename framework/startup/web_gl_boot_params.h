#pragma once
// Start parameters handed over by the web page that runs the game: the page's query string
// ("args=--autoplay%20--runs%201&lang=EN"), which the page's script function "GetBootParams"
// returns. Outside a browser there is no page, and the parameters are the editor's default.
//
// As a start-up job it reads them once and finishes at once; the runner reads them before
// any scene exists, through the class-wide calls.

#include <optional>
#include <string>
#include <string_view>

#include "framework/startup/initialisation_object.h"

class WebGLBootParams : public InitialisationObject {
public:
    static constexpr const char* LOG_TAG = "[WebGLBootParams] ";
    static constexpr const char* DEFAULT_JAVASCRIPT_GET_BOOT_PARAMS = "GetBootParams";
    static constexpr const char* DEFAULT_EDITOR_BOOT_PARAMS = "lang=EN";

    std::string _editorBootParams = DEFAULT_EDITOR_BOOT_PARAMS;

    // The raw parameter string: the page's (without "?"), or `editorBootParams` outside a
    // browser or when the page has no such function.
    static std::string ReadBootParams(const std::string& editorBootParams = DEFAULT_EDITOR_BOOT_PARAMS);
    // One parameter of a query string, decoded ("+" and %20 are spaces); nothing when absent.
    static std::optional<std::string> GetParam(std::string_view bootParams, std::string_view name);

    // The parameters as read at start-up ("" before).
    const std::string& _pBootParams() const { return _bootParams; }

    void startInitialising() override;

    static void Describe(platform::TypeBuilder<WebGLBootParams>& t) {
        InitialisationObject::Describe(t);
        t.Field("_editorBootParams", &WebGLBootParams::_editorBootParams);
    }

private:
    std::string _bootParams;
};
