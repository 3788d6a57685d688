/*
 * Answers questions about the running program by asking SDL, the app events, the file service and
 * the resource loader, and keeps one setting of its own, the target frame rate, in a file-level
 * variable. The version is parsed again from the build text on each call. Quitting goes through a
 * simulated Quit event and does not end the process here.
 */
#include "platform/app/application.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/app/app_events.h"
#include "platform/data/assets.h"
#include "platform/services/files.h"

namespace platform {

namespace {
int g_targetFrameRate = -1;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

int Application::targetFrameRate() { return g_targetFrameRate; }
// The stored value is either positive or -1, so the interval below cannot divide by zero: 50 gives
// 0.02 s, while 0 and -5 both give -1 and an interval of 0.
void Application::targetFrameRate(int fps) { g_targetFrameRate = fps > 0 ? fps : -1; }
double Application::targetFrameInterval() { return g_targetFrameRate > 0 ? 1.0 / g_targetFrameRate : 0.0; }

bool Application::isFocused() { return AppEvents::focused(); }

std::string Application::platform() { return SDL_GetPlatform(); }

std::string Application::version() {
    const auto* info = Resources::Load<TextAsset>("BuildInfo");
    if (!info) return kDefaultVersion;
    // One "key=value" a line; the value ends at a second "=".
    std::string_view text = info->text;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // Moving on before the line is examined means a `continue` below still shortens the text,
        // so the loop ends.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        std::string_view value = line.substr(eq + 1);
        // "version=1.2=x" yields "1.2"; without a second "=" the whole rest is kept. An empty
        // value is passed over, and the first usable line wins, whichever of the three keys it
        // has.
        value = value.substr(0, value.find('='));
        if (!value.empty() &&
            (EqualsNoCase(key, "version") || EqualsNoCase(key, "bundleVersion") || EqualsNoCase(key, "appVersion")))
            return std::string(value);
    }
    return kDefaultVersion;
}

std::string Application::persistentDataPath() { return Files::PersistentDataPath(); }
std::string Application::assetsPath() { return Files::AssetsPath(); }

void Application::Quit() { AppEvents::Simulate(AppEventKind::Quit); }

}  // namespace platform
