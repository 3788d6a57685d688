#include "platform/rig/camera_noise.h"

#include <cmath>

#include "platform/scene/scene_object.h"

namespace platform {

namespace {
Vector3 SumAmplitudes(const std::vector<NoiseLayer>& layers) {
    Vector3 sum;
    for (const NoiseLayer& l : layers)
        sum += Vector3(std::fabs(l.amplitude.x), std::fabs(l.amplitude.y), std::fabs(l.amplitude.z));
    return sum;
}

// Smooth noise in -1..1. Each axis and layer reads its own row of the noise plane.
float Wave(double time, float frequency, float row) {
    // Wrap the lattice coordinate so long sessions keep float precision.
    const double x = std::fmod(time * static_cast<double>(frequency), 4096.0);
    const float n = Mathf::PerlinNoise(static_cast<float>(x) + 0.5f, row) * 2.0f - 1.0f;
    return Mathf::Clamp(n, -1.0f, 1.0f);
}

void Accumulate(const std::vector<NoiseLayer>& layers, double time, float gain, float seed, float rowBase,
                Vector3& out) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const NoiseLayer& l = layers[i];
        for (int axis = 0; axis < 3; ++axis) {
            const float amplitude = l.amplitude[axis] * gain;
            if (amplitude == 0.0f) continue;
            const float row = seed + rowBase + static_cast<float>(i) * 3.1f + static_cast<float>(axis) * 17.3f;
            out[axis] += amplitude * Wave(time, l.frequency[axis], row);
        }
    }
}
}  // namespace

Vector3 NoiseProfile::MaxPositionOffset() const { return SumAmplitudes(position); }
Vector3 NoiseProfile::MaxRotationOffset() const { return SumAmplitudes(rotation); }

void CameraNoise::Describe(TypeBuilder<CameraNoise>& t) {
    t.Field("_amplitudeGain", &CameraNoise::_amplitudeGain)
        .Field("_frequencyGain", &CameraNoise::_frequencyGain)
        .Field("_profile", &CameraNoise::_profile);
}

void CameraNoise::OnCreate() {
    // From the object's identity rather than the engine's random stream, so adding a noise
    // component does not shift the random numbers a seeded run of the game draws.
    const unsigned id = static_cast<unsigned>(GetInstanceID());
    _seed = static_cast<float>((id * 2654435761u) % 1000u) * 0.193f;
}

void CameraNoise::Advance(float dt) {
    if (dt > 0.0f && std::isfinite(dt)) _time += static_cast<double>(dt) * static_cast<double>(_frequencyGain);
}

bool CameraNoise::isStill() const {
    if (_amplitudeGain == 0.0f || !std::isfinite(_amplitudeGain)) return true;
    for (const auto* layers : {&_profile.position, &_profile.rotation})
        for (const NoiseLayer& l : *layers)
            if (l.amplitude.x != 0.0f || l.amplitude.y != 0.0f || l.amplitude.z != 0.0f) return false;
    return true;
}

void CameraNoise::Sample(Vector3& positionOffset, Vector3& rotationOffsetDegrees) const {
    positionOffset = Vector3::zero();
    rotationOffsetDegrees = Vector3::zero();
    if (isStill()) return;
    Accumulate(_profile.position, _time, _amplitudeGain, _seed, 0.0f, positionOffset);
    Accumulate(_profile.rotation, _time, _amplitudeGain, _seed, 101.0f, rotationOffsetDegrees);
}

}  // namespace platform
