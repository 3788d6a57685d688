#pragma once
// Start parameters handed to the app by the web page that hosts it. A native build has no
// page, so there is nothing to read: both classes keep their names and constants for the
// code that asks, and answer "none".

#include <optional>
#include <string>

#include "framework/startup/initialisation_object.h"

class BootParams {
public:
    static constexpr const char* LOG_TAG = "[BootParams] ";
    static constexpr const char* PREPEND_FILE_PATH = "file:///";

    // The local-file URL of the application's data folder.
    static std::string FULL_DATA_PATH();

    // The value of a start parameter; there are none here.
    static std::optional<std::string> GetBootParam(const std::string& value, bool doValidate = false);

    // A web address as given, or a path relative to the data folder as its local-file URL.
    // A relative path that would climb out of the data folder is refused (error logged,
    // empty result).
    static std::string ValidateURL(const std::string& url);
};

class WebGLBootParams : public InitialisationObject {
public:
    static constexpr const char* LOG_TAG = "[WebGLBootParams] ";
    static constexpr const char* DEFAULT_JAVASCRIPT_GET_BOOT_PARAMS = "GetBootParams";
    static constexpr const char* DEFAULT_EDITOR_BOOT_PARAMS = "lang=EN";

    // Nothing to fetch from a page: the job is done as soon as it starts.
    void startInitialising() override { _currentState = InitialisationState::FINISHED; }

    const std::string& _pEditorBootParams() const { return _editorBootParams; }

    static void Describe(platform::TypeBuilder<WebGLBootParams>& t) {
        InitialisationObject::Describe(t);
        t.Field("_editorBootParams", &WebGLBootParams::_editorBootParams);
    }

private:
    std::string _editorBootParams = DEFAULT_EDITOR_BOOT_PARAMS;
};
