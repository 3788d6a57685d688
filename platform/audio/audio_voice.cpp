/*
 * Plays one clip through an OpenAL source borrowed from the AudioDevice and known by its slot
 * number; a negative slot means none is held and settings only wait in the fields. Play() borrows
 * the source, attaches the clip's buffer and pushes every setting, after which setters reach the
 * source directly or through ApplyDynamic(). The play position lives in the source while it plays
 * or is paused, otherwise in _startTime. Distance and direction are worked out here and sent as a
 * plain gain and position.
 */
#include "platform/audio/audio_voice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/mixer.h"
#include "platform/audio/openal.h"

namespace platform::audio {

namespace {

constexpr float kMaxPitch = 3.0f;
[[maybe_unused]] constexpr float kHalfPi = 1.57079632679f;

// NaN becomes the lower bound: both comparisons below would be false for it and let it through to
// OpenAL.
float Clamp(float v, float lo, float hi) {
    if (std::isnan(v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

ALint State(unsigned int source) {
    // Starts as stopped, so a failed query reads as an ended sound.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// The voice's position in the listener's frame (x right, y up, z forward).
Vector3 ListenerSpace(Vector3 world) {
    const AudioListener* listener = AudioListener::Active();
    if (!listener) return world;
    const Vector3 offset = world - listener->position();
    // The inverse rotation turns a world offset into the listener's axes. For an unrotated
    // listener at (2, 0, 0), a sound at (2, 0, 5) comes out as (0, 0, 5), straight ahead.
    return Quaternion::Inverse(listener->rotation()) * offset;
}

}  // namespace

AudioVoice::AudioVoice() = default;

AudioVoice::~AudioVoice() {
    // Holding a source implies the device is alive: it takes sources back before it goes.
    if (_slot >= 0) AudioDevice::Instance().ReleaseSlot(_slot);
}

unsigned int AudioVoice::Source() const { return AudioDevice::Instance().SourceOf(_slot); }

void AudioVoice::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == _clip) return;
    // State and position are read first, because Play() and Stop() below destroy both.
    const bool playing = isPlaying();
    const bool paused = isPaused();
    const float at = time();
    _clip = std::move(clip);
    if (!playing && !paused) {
        _startTime = 0.0f;
        return;
    }
    if (!_clip) {
        Stop();
        return;
    }
    // The sound goes on with the new clip from the same place (or its start when it is shorter).
    _startTime = at < _clip->length() ? at : 0.0f;
    // A paused voice is played first too: Play() attaches the new buffer, and Pause() acts only on
    // a playing source.
    Play();
    if (paused) Pause();
}

void AudioVoice::Play() {
    if (!_clip) return;
    AudioDevice& device = AudioDevice::Instance();
    if (!device.isOpen()) return;
    if (_slot < 0) {
        _slot = device.AcquireSlot(this);
        if (_slot < 0) return;
    }
    const unsigned int source = Source();
    // OpenAL refuses a new buffer on a source that is playing or paused, so the stop must come
    // before AL_BUFFER is set.
    alSourceStop(source);
    const unsigned int buffer = device.BufferFor(*_clip);
    if (buffer == 0) {
        // Without a buffer the slot goes back at once, so a silent voice doesn't hold a source.
        // _startTime is kept for the next attempt.
        device.ReleaseSlot(_slot);
        _slot = -1;
        return;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    ApplyAll();
    const float start = Clamp(_startTime, 0.0f, _clip->length());
    if (start > 0.0f && start < _clip->length()) alSourcef(source, AL_SEC_OFFSET, start);
    alSourcePlay(source);
    // The start position is used up, so a further Play() begins at 0.
    _startTime = 0.0f;
}

void AudioVoice::Stop() {
    if (_slot >= 0) {
        AudioDevice::Instance().ReleaseSlot(_slot);
        _slot = -1;
    }
    _startTime = 0.0f;
}

void AudioVoice::Pause() {
    if (_slot >= 0 && State(Source()) == AL_PLAYING) alSourcePause(Source());
}

void AudioVoice::UnPause() {
    // Playing a source that isn't paused would restart it from the beginning, hence the state
    // test.
    if (_slot >= 0 && State(Source()) == AL_PAUSED) alSourcePlay(Source());
}

// A slot alone proves nothing: a finished sound keeps it until the device takes it back, so the
// source itself is asked.
bool AudioVoice::isPlaying() const { return _slot >= 0 && State(Source()) == AL_PLAYING; }
bool AudioVoice::isPaused() const { return _slot >= 0 && State(Source()) == AL_PAUSED; }

float AudioVoice::time() const {
    if (_slot >= 0) {
        const ALint state = State(Source());
        if (state == AL_PLAYING || state == AL_PAUSED) {
            ALfloat seconds = 0.0f;
            alGetSourcef(Source(), AL_SEC_OFFSET, &seconds);
            return seconds;
        }
        return 0.0f;  // ended
    }
    return _startTime;
}

void AudioVoice::SetTime(float seconds) {
    const float length = _clip ? _clip->length() : 0.0f;
    const float t = Clamp(seconds, 0.0f, length);
    if (_slot >= 0) {
        const ALint state = State(Source());
        if (state == AL_PLAYING || state == AL_PAUSED) {
            // OpenAL rejects an offset at or past the end. With a 5 s clip, SetTime(7) clamps to 5
            // and a playing voice jumps to 0; an idle one stores 5, which Play() also treats as
            // the start.
            alSourcef(Source(), AL_SEC_OFFSET, t < length ? t : 0.0f);
            return;
        }
    }
    _startTime = t;
}

void AudioVoice::SetLoop(bool loop) {
    _loop = loop;
    if (_slot >= 0) alSourcei(Source(), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void AudioVoice::SetVolume(float volume) {
    _volume = Clamp(volume, 0.0f, 1.0f);
    if (_slot >= 0) ApplyDynamic();
}

void AudioVoice::SetPitch(float pitch) {
    _pitch = Clamp(pitch, 0.0f, kMaxPitch);
    if (_slot >= 0) alSourcef(Source(), AL_PITCH, _pitch);
}

void AudioVoice::SetMute(bool mute) {
    _mute = mute;
    if (_slot >= 0) ApplyDynamic();
}

void AudioVoice::SetPanStereo(float pan) {
    _pan = Clamp(pan, -1.0f, 1.0f);
    if (_slot >= 0) ApplyDynamic();
}

void AudioVoice::SetSpatialBlend(float blend) {
    _spatialBlend = Clamp(blend, 0.0f, 1.0f);
    if (_slot >= 0) ApplyDynamic();
}

void AudioVoice::SetMinDistance(float distance) {
    _minDistance = Clamp(distance, 0.0f, 1e9f);
    if (_slot >= 0) ApplyDynamic();
}

void AudioVoice::SetMaxDistance(float distance) {
    _maxDistance = Clamp(distance, 0.0f, 1e9f);
    if (_slot >= 0) ApplyDynamic();
}

void AudioVoice::SetRolloffMode(RolloffMode mode) {
    _rolloff = mode;
    if (_slot >= 0) ApplyDynamic();
}

void AudioVoice::SetPosition(Vector3 position) {
    _position = position;
    if (_slot >= 0) ApplyDynamic();
}

void AudioVoice::SetOutputGroup(std::shared_ptr<MixerGroup> group) {
    _group = std::move(group);
    if (_slot >= 0) ApplyDynamic();
}

float AudioVoice::DistanceAttenuation(float distance) const {
    // The floor keeps the division below from hitting zero when minDistance is 0.
    const float minD = std::max(_minDistance, 1e-4f);
    const float maxD = std::max(_maxDistance, minD);
    if (!(distance > minD)) return 1.0f;
    if (_rolloff == RolloffMode::Linear) {
        if (maxD <= minD) return 0.0f;
        // With distances 1 and 5, a sound at 3 gets 1 - 2/4 = 0.5.
        return Clamp(1.0f - (distance - minD) / (maxD - minD), 0.0f, 1.0f);
    }
    // With minDistance 1, a sound at 4 gets 0.25; past maxDistance the divisor stops growing, so
    // the gain stays level.
    return minD / std::min(distance, maxD);
}

float AudioVoice::EffectiveGain() const {
    if (_mute) return 0.0f;
    float gain = _volume;
    if (_group) gain *= _group->EffectiveGain();
    if (_spatialBlend > 0.0f) {
        const float attenuation = DistanceAttenuation(ListenerSpace(_position).magnitude());
        // Blends between 1 and the attenuation: blend 0.5 with attenuation 0.25 gives 1 + 0.5 *
        // -0.75 = 0.625.
        gain *= 1.0f + _spatialBlend * (attenuation - 1.0f);
    }
    return gain;
}

void AudioVoice::ApplyAll() {
    _dynamicApplied = false;  // the source may come from another voice: give it everything
    const unsigned int source = Source();
    alSourcei(source, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_PITCH, _pitch);
    ApplyDynamic();
}

void AudioVoice::ApplyDynamic() {
    const unsigned int source = Source();
    // Nested groups can multiply far above 1: two at +20 dB give 10 * 10 = 100, which is cut to
    // 16.
    const float gain = std::min(EffectiveGain(), 16.0f);
    if (!_dynamicApplied || gain != _appliedGain) {
        alSourcef(source, AL_GAIN, gain);
        _appliedGain = gain;
    }
    // The direction: for stereo clips the balance (the position stays at the listener), for
    // mono ones where the sound comes from.
    float direction[3] = {0.0f, 0.0f, 0.0f};
    const bool stereo = _clip && _clip->channels() == 2;
    if (stereo) {
        // For stereo the array only records the pan for the change test below; the position sent
        // is zero.
        direction[0] = _pan;
    } else {
        // Pan runs along a half circle in front of the listener, so the distance stays 1: pan 0.6
        // gives z = 0.8.
        Vector3 d(_pan, 0.0f, std::sqrt(std::max(0.0f, 1.0f - _pan * _pan)));
        if (_spatialBlend > 0.0f) {
            const Vector3 local = ListenerSpace(_position).normalized();  // zero at the listener itself
            d = d * (1.0f - _spatialBlend) + local * _spatialBlend;
        }
        // OpenAL's frame looks down -z; ours looks down +z.
        direction[0] = d.x;
        direction[1] = d.y;
        direction[2] = -d.z;
    }
    if (_dynamicApplied && std::equal(direction, direction + 3, _appliedDirection)) return;
    std::copy(direction, direction + 3, _appliedDirection);
    _dynamicApplied = true;
    if (stereo) {
#ifdef AL_STEREO_ANGLES
        // Balance: at 0 the channels sit hard left and right; panning swings the far one across.
        const ALfloat angles[2] = {kHalfPi - 2.0f * kHalfPi * std::max(_pan, 0.0f),
                                   -kHalfPi - 2.0f * kHalfPi * std::min(_pan, 0.0f)};
        // At pan 0.5 the left channel's angle is kHalfPi - kHalfPi = 0, the centre, while the
        // right one stays at -kHalfPi.
        alSourcefv(source, AL_STEREO_ANGLES, angles);
#endif
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        return;
    }
    alSource3f(source, AL_POSITION, direction[0], direction[1], direction[2]);
}

void AudioVoice::LoseSlot() {
    _slot = -1;
    // Whatever source comes next has unknown settings, so the cached gain and direction no longer
    // count.
    _dynamicApplied = false;
    _startTime = 0.0f;
}

}  // namespace platform::audio
