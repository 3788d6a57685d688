#pragma once
// Audio in scenes: clip and mixer assets, audio source and listener components.
//
// Clips are asset files (.wav, .ogg) referenced from data as {"asset": "sounds/pickup.wav"}.
// A mixer is a data asset file:
//   {"type": "AudioMixer", "groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master"}],
//    "parameters": {"MasterVolume": "Master", "SFXMaster": "SFX"}}
// and a source routes to one of its groups by name.

#include <memory>
#include <string>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_voice.h"
#include "platform/audio/mixer.h"
#include "platform/data/assets.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace audio {
class AudioClip;
}

#define EVOLVE_AUDIO_ROLLOFF_MODE_MEMBERS(X) X(Logarithmic, 0) X(Linear, 1)
EVOLVE_ENUM(AudioRolloffMode, int32_t, EVOLVE_AUDIO_ROLLOFF_MODE_MEMBERS)

// A decoded clip, loaded once from its file. A file that could not be decoded gives an
// asset without a clip (named after the file), which plays nothing.
class AudioClipAsset : public Object {
public:
    // Lets Assets load these files by extension; the layer's registration calls it.
    static void RegisterAssetLoaders();
    explicit AudioClipAsset(std::shared_ptr<audio::AudioClip> clip);
    const std::shared_ptr<audio::AudioClip>& clip() const { return _clip; }
    float length() const;
    std::string TypeName() const override { return "AudioClip"; }

private:
    std::shared_ptr<audio::AudioClip> _clip;
};

class AudioMixer : public DataAsset {
public:
    Json _groups = Json::array();
    Json _parameters = Json::object();
    static void Describe(TypeBuilder<AudioMixer>& t);

    // The mixer built from the description on first use; null (logged) when it is malformed.
    audio::Mixer* mixer();
    std::shared_ptr<audio::MixerGroup> FindGroup(const std::string& name);
    bool SetFloat(const std::string& parameter, float decibels);
    bool GetFloat(const std::string& parameter, float& decibels);

private:
    std::unique_ptr<audio::Mixer> _mixer;
    bool _built = false;
};

class AudioSource : public Component {
public:
    Ref<AudioClipAsset> _clip;
    Ref<AudioMixer> _outputMixer;
    std::string _outputGroup;
    float _volume = 1;
    float _pitch = 1;
    bool _loop = false;
    bool _mute = false;
    bool _playOnAwake = true;
    float _panStereo = 0;
    float _spatialBlend = 0;
    float _minDistance = 1;
    float _maxDistance = 500;
    AudioRolloffMode _rolloffMode = AudioRolloffMode::Logarithmic;
    static void Describe(TypeBuilder<AudioSource>& t);

    AudioClipAsset* clip() const { return _clip.get(); }
    void clip(AudioClipAsset* clip);
    std::shared_ptr<audio::MixerGroup> outputAudioMixerGroup() const { return _voice.outputGroup(); }
    void outputAudioMixerGroup(std::shared_ptr<audio::MixerGroup> group);

    void Play();
    void Stop();
    void Pause() { _voice.Pause(); }
    void UnPause() { _voice.UnPause(); }
    bool isPlaying() const { return _voice.isPlaying(); }
    float time() const { return _voice.time(); }
    void time(float seconds) { _voice.SetTime(seconds); }

    float volume() const { return _volume; }
    void volume(float v);
    float pitch() const { return _pitch; }
    void pitch(float p);
    bool loop() const { return _loop; }
    void loop(bool l);
    float panStereo() const { return _panStereo; }
    void panStereo(float p);
    float spatialBlend() const { return _spatialBlend; }
    void spatialBlend(float b);
    bool mute() const { return _mute; }
    void mute(bool m);
    void minDistance(float d);
    void maxDistance(float d);
    void rolloffMode(AudioRolloffMode mode);

    audio::AudioVoice& voice() { return _voice; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    void ApplySettings();
    audio::AudioVoice _voice;
};

// The ears of the scene: follows its object's transform every frame.
class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;
    audio::AudioListener& listener() { return _listener; }

private:
    audio::AudioListener _listener;
};

}  // namespace platform
