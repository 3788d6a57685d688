#pragma once
// One playable sound: a clip and how to play it (what a scene's audio source component wraps).
//
// Settings may be changed at any time, playing or not; they take effect at once, and the mixer
// group's volume and the listener's pose follow at every AudioDevice::Update().
//
// Loudness = volume x the linear gains of the output group and the groups above it x, for 3D, the
// distance roll-off blended in by spatialBlend (0 = plain 2D, 1 = fully positional).
// Mono clips are placed by panStereo (2D) blended with their direction from the listener (3D);
// stereo clips are balanced by panStereo and only their loudness follows the distance.
//
// Replacing the clip of a playing voice keeps it playing: the new clip goes on from the same play
// position, or from its start when it is shorter than that. Playing in reverse is not supported
// (pitch is clamped to 0..3).

#include <memory>

#include "platform/math/vector3.h"

namespace platform::audio {

class AudioClip;
class MixerGroup;

enum class RolloffMode {
    Logarithmic,  // full up to minDistance, then minDistance / distance, flat again beyond maxDistance
    Linear,       // full up to minDistance, fading linearly to silence at maxDistance
};

class AudioVoice {
public:
    AudioVoice();
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    const std::shared_ptr<AudioClip>& clip() const { return _clip; }
    void SetClip(std::shared_ptr<AudioClip> clip);

    // Starts the clip from the play position (0 unless SetTime was called since the last play),
    // restarting it if it was already playing. Without a clip or a device nothing happens.
    void Play();
    void Stop();  // and rewinds
    void Pause();
    void UnPause();
    // True while the sound is audible or about to be: false when stopped, paused or ended.
    bool isPlaying() const;
    bool isPaused() const;

    // Play position in seconds, within the clip.
    float time() const;
    void SetTime(float seconds);

    bool loop() const { return _loop; }
    void SetLoop(bool loop);
    float volume() const { return _volume; }
    void SetVolume(float volume);  // 0..1
    float pitch() const { return _pitch; }
    void SetPitch(float pitch);  // 0..3; 2 plays an octave up and twice as fast
    bool mute() const { return _mute; }
    void SetMute(bool mute);
    float panStereo() const { return _pan; }
    void SetPanStereo(float pan);  // -1 left .. 1 right
    float spatialBlend() const { return _spatialBlend; }
    void SetSpatialBlend(float blend);  // 0..1
    float minDistance() const { return _minDistance; }
    void SetMinDistance(float distance);
    float maxDistance() const { return _maxDistance; }
    void SetMaxDistance(float distance);
    RolloffMode rolloffMode() const { return _rolloff; }
    void SetRolloffMode(RolloffMode mode);
    Vector3 position() const { return _position; }
    void SetPosition(Vector3 position);

    // Null routes straight to the output.
    const std::shared_ptr<MixerGroup>& outputGroup() const { return _group; }
    void SetOutputGroup(std::shared_ptr<MixerGroup> group);

    // The gain applied now: volume, groups and distance (for the live listener).
    float EffectiveGain() const;
    // The roll-off factor alone at `distance`, before blending.
    float DistanceAttenuation(float distance) const;

private:
    friend class AudioDevice;

    unsigned int Source() const;
    // Pushes every setting to the borrowed source.
    void ApplyAll();
    // Gain and direction, which move with the mixer and the listener.
    void ApplyDynamic();
    // Called by the device: the sound ended (Update) or the device closed.
    void LoseSlot();

    std::shared_ptr<AudioClip> _clip;
    std::shared_ptr<MixerGroup> _group;
    int _slot = -1;
    float _startTime = 0.0f;  // where the next Play() starts
    bool _loop = false;
    bool _mute = false;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    float _pan = 0.0f;
    float _spatialBlend = 0.0f;
    float _minDistance = 1.0f;
    float _maxDistance = 500.0f;
    RolloffMode _rolloff = RolloffMode::Logarithmic;
    Vector3 _position = Vector3::zero();
    // What the borrowed source was last given: a frame that changes neither costs no call
    // (in the browser each one is a trip into Web Audio).
    bool _dynamicApplied = false;
    float _appliedGain = 0.0f;
    float _appliedDirection[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace platform::audio
