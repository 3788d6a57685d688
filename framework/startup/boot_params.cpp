#include "framework/startup/boot_params.h"

#include "framework/util/file_helper.h"
#include "platform/services/files.h"
#include "platform/text/string_util.h"
#include "platform/text/url.h"

std::string BootParams::FULL_DATA_PATH() {
    // Through the file helper, so that an absolute folder gets exactly three slashes.
    return FileHelper::AddLocalFileUrlScheme(platform::Files::AssetsPath());
}

std::optional<std::string> BootParams::GetBootParam(const std::string&, bool) { return std::nullopt; }

std::string BootParams::ValidateURL(const std::string& url) {
    const std::string unescaped = platform::UrlUnescape(url);
    if (unescaped.rfind("http", 0) == 0) return unescaped;
    // The relative part may come from a page's parameters: it must stay in the data folder
    // (the refusal is logged with its reason).
    if (!platform::Files::SafeJoin(platform::Files::AssetsPath(), unescaped)) return {};
    return platform::Replace(FULL_DATA_PATH(), "%20", " ") + "/" + unescaped;
}
