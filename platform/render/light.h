#pragma once
// The directional light and the scene's lighting, fog and sky settings.

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace platform {

// A directional light shining along its object's forward (+z) axis. The first enabled one
// lights the scene; others are ignored.
class Light : public Component {
public:
    Color color = Color::white();
    float intensity = 1.0f;

    // The light that lights the scene now (null when none).
    static Light* main();
    // Unit vector from surfaces towards the light.
    Vector3 directionToLight() const;

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

    static void Describe(TypeBuilder<Light>& t);
};

// Ambient light, distance and height fog and the sky gradient used by cameras that clear to the sky.
struct RenderSettings {
    static Color ambientLight;
    static bool fog;
    static Color fogColor;
    static float fogStartDistance;
    static float fogEndDistance;
    static Color skyTopColor;
    static Color skyBottomColor;
    // Height fog, drawn by every world shader (and the sky) where each pixel is shaded, so
    // that it costs no image pass of its own: full at and below heightStart, gone at
    // heightEnd, growing along the view from distanceStart to distanceEnd, its opacity
    // capped at density times the colour's alpha. Off while density is 0.
    struct HeightFog {
        Color color{0.75f, 0.85f, 1, 1};
        float heightStart = -20;
        float heightEnd = 40;
        float distanceStart = 150;
        float distanceEnd = 2500;
        float density = 0;
        // Only the camera with this instance id draws it (0: every camera).
        int cameraId = 0;
    };
    static HeightFog heightFog;
    // Back to the defaults (tests, scene changes).
    static void Reset();
};

// Applies its values to RenderSettings when enabled (scenes author their look with it).
class SceneLighting : public Component {
public:
    Color ambientLight{0.4f, 0.4f, 0.45f, 1};
    bool fog = false;
    Color fogColor{0.7f, 0.8f, 0.9f, 1};
    float fogStart = 30;
    float fogEnd = 120;
    Color skyTop{0.35f, 0.6f, 0.95f, 1};
    Color skyBottom{0.8f, 0.9f, 1.0f, 1};

    void OnEnable() override;
    void Apply() const;
    static void Describe(TypeBuilder<SceneLighting>& t);
};

}  // namespace platform
