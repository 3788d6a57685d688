/*
 * Connects audio assets and scene components to the audio layer's clips, mixers, voices and
 * listeners. Sound files become assets through the registered loader, and a mixer asset turns its
 * JSON into a working mixer on first use. A source keeps each setting twice, in its own described
 * field and in its voice: creation copies the fields across, and later setters update both.
 * Positions are pushed in the late update, ahead of the device's frame step that applies them to
 * playing voices.
 */
#include "platform/audio/audio_components.h"

#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"

namespace platform {

namespace {
// A sound file that is there but cannot be decoded (cut short, garbage, an unknown
// encoding) becomes a silent clip: LoadClip has logged one error naming the file, and the
// scene or table that names it still loads, so one bad sound never takes the rest with it.
// A file that is not there at all is refused before this loader runs.
Object* LoadClipAsset(const std::string& path, std::string& /*error*/) {
    auto clip = audio::LoadClip(path);
    auto* asset = new AudioClipAsset(clip);
    // Without a clip the constructor leaves the name empty, so the file stem is set here:
    // "sounds/LAUNCH.wav" still gives "LAUNCH".
    if (!clip) asset->name(audio::ClipNameFromPath(path));
    return asset;
}

}  // namespace

void AudioClipAsset::RegisterAssetLoaders() {
    // One loader serves both extensions because LoadClip tells the formats apart by content, not
    // by file name.
    Assets::RegisterLoader(".wav", LoadClipAsset);
    Assets::RegisterLoader(".ogg", LoadClipAsset);
}

AudioClipAsset::AudioClipAsset(std::shared_ptr<audio::AudioClip> clip) : _clip(std::move(clip)) {
    // Reads the member, since the parameter has already been moved from.
    name(_clip ? _clip->name() : std::string());
}

float AudioClipAsset::length() const { return _clip ? _clip->length() : 0.0f; }

// ---- mixer ------------------------------------------------------------------------

void AudioMixer::Describe(TypeBuilder<AudioMixer>& t) {
    // Both fields stay raw JSON here, so a malformed description only shows up when mixer() first
    // builds from it.
    t.Field("groups", &AudioMixer::_groups).Field("parameters", &AudioMixer::_parameters);
}

audio::Mixer* AudioMixer::mixer() {
    if (!_built) {
        // Set before the attempt, so a failed build is logged once and later calls just return
        // null. It also means that changes to _groups or _parameters after the first call have no
        // effect.
        _built = true;
        _mixer = audio::Mixer::FromJson(Json{{"name", name()}, {"groups", _groups}, {"parameters", _parameters}});
        if (!_mixer) Log::Error("[AudioMixer] '" + name() + "' could not be built; sounds play without it");
    }
    return _mixer.get();
}

std::shared_ptr<audio::MixerGroup> AudioMixer::FindGroup(const std::string& groupName) {
    audio::Mixer* m = mixer();
    // Null means either that the mixer could not be built or that it has no such group.
    return m ? m->FindGroup(groupName) : nullptr;
}

bool AudioMixer::SetFloat(const std::string& parameter, float decibels) {
    audio::Mixer* m = mixer();
    return m && m->SetFloat(parameter, decibels);
}

bool AudioMixer::GetFloat(const std::string& parameter, float& decibels) {
    audio::Mixer* m = mixer();
    // When the mixer could not be built, this returns false and leaves decibels untouched.
    return m && m->GetFloat(parameter, decibels);
}

// ---- source -----------------------------------------------------------------------

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Field("_clip", &AudioSource::_clip)
        .Field("_outputMixer", &AudioSource::_outputMixer)
        .Field("_outputGroup", &AudioSource::_outputGroup)
        .Field("_volume", &AudioSource::_volume)
        .Field("_pitch", &AudioSource::_pitch)
        .Field("_loop", &AudioSource::_loop)
        .Field("_mute", &AudioSource::_mute)
        .Field("_playOnAwake", &AudioSource::_playOnAwake)
        .Field("_panStereo", &AudioSource::_panStereo)
        .Field("_spatialBlend", &AudioSource::_spatialBlend)
        .Field("_minDistance", &AudioSource::_minDistance)
        .Field("_maxDistance", &AudioSource::_maxDistance)
        .Field("_rolloffMode", &AudioSource::_rolloffMode);
}

// Copies every field to the voice in one go, because fields filled through Describe bypass the
// setters.
void AudioSource::ApplySettings() {
    _voice.SetClip(_clip ? _clip->clip() : nullptr);
    _voice.SetVolume(_volume);
    _voice.SetPitch(_pitch);
    _voice.SetLoop(_loop);
    _voice.SetMute(_mute);
    _voice.SetPanStereo(_panStereo);
    _voice.SetSpatialBlend(_spatialBlend);
    _voice.SetMinDistance(_minDistance);
    _voice.SetMaxDistance(_maxDistance);
    _voice.SetRolloffMode(_rolloffMode == AudioRolloffMode::Linear ? audio::RolloffMode::Linear
                                                                   : audio::RolloffMode::Logarithmic);
    // Without a mixer or a group name, the voice's current group is left alone.
    if (_outputMixer && !_outputGroup.empty()) {
        auto group = _outputMixer->FindGroup(_outputGroup);
        if (!group)
            Log::Warning("[AudioSource] '" + sceneObject().name() + "': mixer '" + _outputMixer->name() +
                         "' has no group '" + _outputGroup + "'");
        // A group that was not found is passed on as null, which replaces whatever group the voice
        // had.
        _voice.SetOutputGroup(std::move(group));
    }
    _voice.SetPosition(transform().position());
}

void AudioSource::OnCreate() { ApplySettings(); }

void AudioSource::OnEnable() {
    // Tied to enabling rather than creation, so a source that was disabled, and thereby stopped,
    // plays again when re-enabled.
    if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() { _voice.Stop(); }

void AudioSource::OnLateUpdate() {
    // A source with a blend of 0 skips the per-frame update; once the blend is raised, the next
    // late update brings the position up to date.
    if (_spatialBlend > 0) _voice.SetPosition(transform().position());
}

void AudioSource::clip(AudioClipAsset* c) {
    _clip = c;
    _voice.SetClip(c ? c->clip() : nullptr);
}

// Changes only the voice: _outputMixer and _outputGroup keep their values, and the matching getter
// reads the group back from the voice.
void AudioSource::outputAudioMixerGroup(std::shared_ptr<audio::MixerGroup> group) {
    _voice.SetOutputGroup(std::move(group));
}

void AudioSource::Play() {
    // Places the voice first, so the sound starts where the object is now rather than where the
    // last late update left it.
    _voice.SetPosition(transform().position());
    _voice.Play();
}

void AudioSource::Stop() { _voice.Stop(); }

void AudioSource::volume(float v) {
    _volume = v;
    _voice.SetVolume(v);
}
void AudioSource::pitch(float p) {
    _pitch = p;
    _voice.SetPitch(p);
}
void AudioSource::loop(bool l) {
    _loop = l;
    _voice.SetLoop(l);
}
void AudioSource::panStereo(float p) {
    _panStereo = p;
    _voice.SetPanStereo(p);
}
void AudioSource::spatialBlend(float b) {
    _spatialBlend = b;
    _voice.SetSpatialBlend(b);
}
void AudioSource::mute(bool m) {
    _mute = m;
    _voice.SetMute(m);
}
void AudioSource::minDistance(float d) {
    _minDistance = d;
    _voice.SetMinDistance(d);
}
void AudioSource::maxDistance(float d) {
    _maxDistance = d;
    _voice.SetMaxDistance(d);
}
void AudioSource::rolloffMode(AudioRolloffMode mode) {
    _rolloffMode = mode;
    // Any mode other than Linear maps to Logarithmic, as in ApplySettings; the two mappings must
    // stay in step.
    _voice.SetRolloffMode(mode == AudioRolloffMode::Linear ? audio::RolloffMode::Linear
                                                           : audio::RolloffMode::Logarithmic);
}

// ---- listener ---------------------------------------------------------------------

void AudioListener::OnEnable() {
    // The pose is set before enabling, so the listener never becomes active with a stale one.
    _listener.SetPosition(transform().position());
    _listener.SetRotation(transform().rotation());
    _listener.SetEnabled(true);
}

void AudioListener::OnDisable() { _listener.SetEnabled(false); }

void AudioListener::OnLateUpdate() {
    _listener.SetPosition(transform().position());
    _listener.SetRotation(transform().rotation());
}

}  // namespace platform
