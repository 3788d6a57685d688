#pragma once
// Procedural shake for a virtual camera: put it on the virtual camera's object. Each axis
// of position and rotation follows smooth Perlin noise, summed over the profile's layers,
// scaled by the gains. Zero amplitude (or a zero amplitude gain) leaves the camera exactly
// where the rig put it. The offset is applied to what the brain shows; the virtual
// camera's own transform is never shaken.
//
// As data:
//   {"type": "CameraNoise", "_amplitudeGain": 1, "_frequencyGain": 1,
//    "_profile": {"position": [{"amplitude": [0.1, 0.1, 0], "frequency": [2, 2, 0]}],
//                 "rotation": [{"amplitude": [1, 1, 0.5], "frequency": [3, 3, 1]}]}}

#include <vector>

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace platform {

// One layer of noise: per-axis amplitude (world units for position, degrees for rotation)
// and frequency (cycles per second, roughly).
struct NoiseLayer {
    Vector3 amplitude;
    Vector3 frequency{1, 1, 1};

    static void Describe(TypeBuilder<NoiseLayer>& t) {
        t.Field("amplitude", &NoiseLayer::amplitude).Field("frequency", &NoiseLayer::frequency);
    }
};

struct NoiseProfile {
    std::vector<NoiseLayer> position;
    std::vector<NoiseLayer> rotation;

    // The largest offset this profile can give on each axis at gain 1.
    Vector3 MaxPositionOffset() const;
    Vector3 MaxRotationOffset() const;

    static void Describe(TypeBuilder<NoiseProfile>& t) {
        t.Field("position", &NoiseProfile::position).Field("rotation", &NoiseProfile::rotation);
    }
};

class CameraNoise : public Component {
public:
    float amplitudeGain() const { return _amplitudeGain; }
    void amplitudeGain(float value) { _amplitudeGain = value; }
    float frequencyGain() const { return _frequencyGain; }
    void frequencyGain(float value) { _frequencyGain = value; }

    const NoiseProfile& profile() const { return _profile; }
    NoiseProfile& profile() { return _profile; }
    void profile(const NoiseProfile& value) { _profile = value; }

    // Advances the noise clock by dt seconds (scaled by the frequency gain).
    void Advance(float dt);
    // Whether the current settings can move the camera at all.
    bool isStill() const;
    // The offsets at the current noise time: position in the camera's own axes, rotation
    // as Euler degrees applied after the camera's rotation.
    void Sample(Vector3& positionOffset, Vector3& rotationOffsetDegrees) const;
    double noiseTime() const { return _time; }

    void OnCreate() override;

    static void Describe(TypeBuilder<CameraNoise>& t);

private:
    float _amplitudeGain = 1.0f;
    float _frequencyGain = 1.0f;
    NoiseProfile _profile;
    double _time = 0;
    float _seed = 0;  // where on the noise plane this camera reads, so two cameras differ
};

}  // namespace platform
