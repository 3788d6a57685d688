/*
 * Keeps the enabled lights in one shared list and the scene's lighting, fog and sky values in
 * static settings. Lights join and leave the list as they are enabled, disabled or destroyed, and
 * its front is the main light. A SceneLighting component overwrites the settings when enabled, so
 * the last one enabled wins.
 */
#include "platform/render/light.h"

#include <algorithm>
#include <vector>

#include "platform/scene/scene_object.h"

namespace platform {

namespace {
std::vector<Light*>& Lights() {
    static std::vector<Light*> list;
    return list;
}
}  // namespace

Color RenderSettings::ambientLight{0.4f, 0.4f, 0.45f, 1};
bool RenderSettings::fog = false;
Color RenderSettings::fogColor{0.7f, 0.8f, 0.9f, 1};
float RenderSettings::fogStartDistance = 30;
float RenderSettings::fogEndDistance = 120;
Color RenderSettings::skyTopColor{0.35f, 0.6f, 0.95f, 1};
Color RenderSettings::skyBottomColor{0.8f, 0.9f, 1.0f, 1};
RenderSettings::HeightFog RenderSettings::heightFog;

// Repeats the initial values above, so a default changed in one place must change in both.
void RenderSettings::Reset() {
    ambientLight = {0.4f, 0.4f, 0.45f, 1};
    fog = false;
    fogColor = {0.7f, 0.8f, 0.9f, 1};
    fogStartDistance = 30;
    fogEndDistance = 120;
    skyTopColor = {0.35f, 0.6f, 0.95f, 1};
    skyBottomColor = {0.8f, 0.9f, 1.0f, 1};
    heightFog = HeightFog{};
}

void Light::Describe(TypeBuilder<Light>& t) { t.Field("_color", &Light::color).Field("_intensity", &Light::intensity); }

// Order of enabling decides: with A then B enabled, disabling A makes B main, and re-enabling A
// puts it behind B.
Light* Light::main() {
    auto& l = Lights();
    return l.empty() ? nullptr : l.front();
}

Vector3 Light::directionToLight() const { return (-transform().forward()).normalized(); }

void Light::OnEnable() {
    auto& l = Lights();
    // The search keeps a repeated enable from listing a light twice.
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Light::OnDisable() {
    auto& l = Lights();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// Removes the pointer even if OnDisable never ran, so main() can't return a destroyed light;
// erasing an absent one does nothing.
Light::~Light() {
    auto& l = Lights();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void SceneLighting::Describe(TypeBuilder<SceneLighting>& t) {
    t.Field("_ambient", &SceneLighting::ambientLight)
        .Field("_fog", &SceneLighting::fog)
        .Field("_fogColor", &SceneLighting::fogColor)
        .Field("_fogStart", &SceneLighting::fogStart)
        .Field("_fogEnd", &SceneLighting::fogEnd)
        .Field("_skyTop", &SceneLighting::skyTop)
        .Field("_skyBottom", &SceneLighting::skyBottom);
}

void SceneLighting::OnEnable() { Apply(); }

// Leaves heightFog as it was. Later edits to the fields need another call to take effect.
void SceneLighting::Apply() const {
    RenderSettings::ambientLight = ambientLight;
    RenderSettings::fog = fog;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogStartDistance = fogStart;
    RenderSettings::fogEndDistance = fogEnd;
    RenderSettings::skyTopColor = skyTop;
    RenderSettings::skyBottomColor = skyBottom;
}

}  // namespace platform
