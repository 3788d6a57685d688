/*
 * Plays the game's music and sound effects and drives the mixer's volumes. Initialise builds two
 * effect pools, two music players, a listener and the id look-ups, and until it has finished the
 * per-frame work and the saving of levels stay off. Music alternates between the two players while
 * OnUpdate eases the level of their mixer groups; effects borrow an element from a pool and give
 * it back through a callback. The channel calls reach the facade through _instance, store a volume
 * or mute and then push the result to the mixer.
 */
#include "framework/audio/sound_facade.h"

#include <algorithm>
#include <cmath>

#include "framework/util/easing.h"
#include "platform/audio/mixer.h"
#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/services/preference_store.h"
#include "platform/time/routine.h"
#include "platform/time/time.h"

namespace {
// The channels that get an entry in _volumes and are loaded and saved. One that is missing here
// has no volume to set.
constexpr eVolumeChannels kChannels[] = {eVolumeChannels::MASTER, eVolumeChannels::MUSIC_MASTER,
                                         eVolumeChannels::SFX_MASTER, eVolumeChannels::SFX_GUI,
                                         eVolumeChannels::SFX_GAME};

// The key ends in the channel's number, so renumbering the enum would hand saved levels to the
// wrong channels.
std::string PrefsKey(const char* prefix, eVolumeChannels channel) {
    return prefix + std::to_string(static_cast<int>(channel));
}

float Blend(Easing::EaseType curve, float elapsed, float duration, float from, float to) {
    return Easing::Ease(curve, elapsed, duration, from, to);
}
}  // namespace

void SoundFacade::Describe(platform::TypeBuilder<SoundFacade>& t) {
    InitialisationObject::Describe(t);
    t.Field("_saveLevels", &SoundFacade::_saveLevels)
        .Field("_mixerProject", &SoundFacade::_mixerProject)
        .Field("_mixerGroupMusicTrack1", &SoundFacade::_mixerGroupMusicTrack1)
        .Field("_mixerGroupMusicTrack2", &SoundFacade::_mixerGroupMusicTrack2)
        .Field("_oneShotPoolSize", &SoundFacade::_oneShotPoolSize)
        .Field("_loopingPoolSize", &SoundFacade::_loopingPoolSize)
        .Field("_music", &SoundFacade::_music)
        .Field("_soundEffectGroups", &SoundFacade::_soundEffectGroups)
        .Field("_debugReportPoolStatus", &SoundFacade::_debugReportPoolStatus);
}

// Unscaled time lets fades run at their normal pace while the game is slowed down or paused.
float SoundFacade::_pRealTime() { return static_cast<float>(platform::Time::unscaledTime()); }

// ---- lifecycle ------------------------------------------------------------------------

void SoundFacade::OnCreate() {
    InitialisationObject::OnCreate();
    // Built in place, because a MixerGroupVolume can be neither copied nor moved: its request
    // callbacks hold its own address.
    for (eVolumeChannels channel : kChannels) _volumes.try_emplace(channel);
    platform::DontDestroyOnLoad(&sceneObject());
    StartRoutine(FollowAtEndOfFrame());
}

// Copies the target's pose a second time in each frame, after OnLateUpdate has done so, to pick up
// movement that came later than that.
platform::Routine SoundFacade::FollowAtEndOfFrame() {
    for (;;) {
        co_await platform::WaitForEndOfFrame{};
        CopyFollowTransformToListener();
    }
}

void SoundFacade::startInitialising() {
    // Once is enough: a second run would make a second set of pools and players beside the
    // first (an owner that starts the facade itself before the job manager gets to it).
    if (_currentState != InitialisationState::WAITING_TO_START) return;
    // Set before the work starts, so that a call made from within Initialise is turned away by the
    // check above.
    _currentState = InitialisationState::INITIALISING;
    Initialise();
    _currentState = InitialisationState::FINISHED;
}

void SoundFacade::Initialise() {
    platform::Log::Info(std::string(LOG_TAG) + "Initialising Sound Facade");
    // Must come before the saved levels are loaded: SetVolumeLevel finds the facade through
    // _instance and would drop each value without it.
    _instance = this;
    SoundSpawnBehaviourRegistrar::Register();

    _oneShotPool = std::make_unique<SoundFacadePool>(_oneShotPoolSize, "OneShot", &transform());
    _loopingPool = std::make_unique<SoundFacadePool>(_loopingPoolSize, "Looping", &transform());

    _asMusic1 = MakeMusicPlayer("Music1", _mixerGroupMusicTrack1, "mixerMusicTrack1");
    _asMusic2 = MakeMusicPlayer("Music2", _mixerGroupMusicTrack2, "mixerMusicTrack2");

    // A child named "Listener" is reused if there is one, and the component is added only where it
    // is missing, so a prepared object keeps its settings.
    platform::Transform* listenerObject = transform().Find("Listener");
    if (!listenerObject) {
        platform::SceneObject* created = platform::SceneObject::Create("Listener");
        created->transform().SetParent(&transform(), false);
        listenerObject = &created->transform();
    }
    platform::AudioListener* listener = listenerObject->sceneObject().GetComponent<platform::AudioListener>();
    if (!listener) listener = listenerObject->sceneObject().AddComponent<platform::AudioListener>();
    _listener = listener;

    // A later entry with the same id replaces an earlier one.
    _musicLookup.clear();
    // The look-ups hold the addresses of the list's elements, so neither list may be resized or
    // reordered after this.
    for (SoundFacadeMusicInfo& music : _music) _musicLookup[music.musicGroupName] = &music;
    _sfxLookup.clear();
    for (SoundFacadeSoundEffectInfo& sfx : _soundEffectGroups) {
        sfx._mixerGroup = nullptr;
        // A group with no mixer name is left without a group silently; only a name that cannot be
        // found is reported.
        if (!sfx.mixer.empty()) {
            sfx._mixerGroup = _mixerProject ? _mixerProject->FindGroup(sfx.mixer) : nullptr;
            if (!sfx._mixerGroup)
                platform::Log::Error(std::string(LOG_TAG) + "SFX group '" + sfx.soundGroupName +
                                     "' names no mixer group '" + sfx.mixer + "'; it plays unmixed");
        }
        _sfxLookup[sfx.soundGroupName] = &sfx;
    }

    // No track plays yet, so both music groups start at the floor. PlayMusic raises the one it
    // uses.
    SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, VOLUME_DB_MIN);
    SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, VOLUME_DB_MIN);
    if (_saveLevels) LoadSavedLevels();
    // Set last, because OnDestroy saves only when this is true. A facade that never got this far
    // cannot overwrite the player's saved levels with defaults.
    _initialised = true;
}

// Makes a looping, non-positional player that stays silent until PlayMusic loads it. A missing or
// unknown mixer group does not stop this: the player is returned all the same, and `fieldName`
// serves only the error message.
platform::AudioSource* SoundFacade::MakeMusicPlayer(const char* name, const std::string& groupName,
                                                    const char* fieldName) {
    platform::SceneObject* object = platform::SceneObject::Create(name);
    object->transform().SetParent(&transform(), false);
    auto* player = object->AddComponent<platform::AudioSource>();
    player->_playOnAwake = false;
    player->spatialBlend(0);
    player->loop(true);
    if (groupName.empty()) {
        platform::Log::Error(std::string(fieldName) + " has not been set on SoundFacade");
    } else {
        auto group = _mixerProject ? _mixerProject->FindGroup(groupName) : nullptr;
        if (!group && _mixerProject)
            platform::Log::Error(std::string(fieldName) + " names no group of the mixer: '" + groupName + "'");
        player->outputAudioMixerGroup(std::move(group));
    }
    return player;
}

void SoundFacade::OnDestroy() {
    InitialisationObject::OnDestroy();
    // The scene-change handler captures `this`, so it has to be removed before the object is gone.
    StopGameSfxFadeReset();
    if (_saveLevels && _initialised) SaveLevels();
}

void SoundFacade::OnUpdate() {
    if (!_initialised) return;
    if (_isMusicFading) StepMusicFade();
    if (_isGameSfxFading) StepGameSfxFade();
    if (_oneShotPool) _oneShotPool->UpdateUsedElements();
    if (_loopingPool) _loopingPool->UpdateUsedElements();
    if (_debugReportPoolStatus) {
        // Cleared at once, so that switching the field on gives one report and not one per frame.
        _debugReportPoolStatus = false;
        if (_oneShotPool) platform::Log::Info(std::string(LOG_TAG) + _oneShotPool->ReportPools());
    }
}

// Runs after the frame's ordinary updates, so sounds and listener follow objects that have already
// moved.
void SoundFacade::OnLateUpdate() {
    if (!_initialised) return;
    if (_oneShotPool) _oneShotPool->LateUpdateUsedElements();
    if (_loopingPool) _loopingPool->LateUpdateUsedElements();
    CopyFollowTransformToListener();
}

void SoundFacade::CopyFollowTransformToListener() {
    platform::Transform* follow = _audioListenerFollowTransform.get();
    platform::AudioListener* listener = _listener.get();
    // With either reference empty the listener simply keeps its last pose.
    if (!follow || !listener) return;
    listener->transform().SetPositionAndRotation(follow->position(), follow->rotation());
}

// ---- saved levels -------------------------------------------------------------------

void SoundFacade::LoadSavedLevels() {
    platform::PreferenceStore& prefs = platform::PreferenceStore::Instance();
    // A channel with nothing saved keeps its defaults. Volume's result is used unchecked, which
    // relies on OnCreate having made an entry for each channel in kChannels.
    for (eVolumeChannels channel : kChannels) {
        const std::string muteKey = PrefsKey(PREFS_KEY_PREFIX_MUTE, channel);
        if (prefs.HasKey(muteKey)) {
            Volume(channel)->_userMute = prefs.GetInt(muteKey) > 0;
            // Applied here because a mute may be saved without a volume, in which case
            // SetVolumeLevel is not called below.
            ApplyChannelVolume(channel);
        }
        const std::string volumeKey = PrefsKey(PREFS_KEY_PREFIX_VOLUME, channel);
        if (prefs.HasKey(volumeKey)) SetVolumeLevel(channel, prefs.GetFloat(volumeKey));
    }
}

void SoundFacade::SaveLevels() {
    platform::PreferenceStore& prefs = platform::PreferenceStore::Instance();
    for (eVolumeChannels channel : kChannels) {
        MixerGroupVolume* v = Volume(channel);
        prefs.SetFloat(PrefsKey(PREFS_KEY_PREFIX_VOLUME, channel), v->_volume);
        // Only the player's own mute is kept. Mutes requested by other systems belong to the
        // session and are not written.
        prefs.SetInt(PrefsKey(PREFS_KEY_PREFIX_MUTE, channel), v->_userMute ? 1 : 0);
    }
    // The facade goes when the application does, after the save data's last flush: without
    // one of its own the player's levels would never reach the disk.
    prefs.Save();
}

// ---- channels -----------------------------------------------------------------------

MixerGroupVolume* SoundFacade::Volume(eVolumeChannels channel) {
    // Gives null for a channel without an entry, which the callers use to ignore the call.
    auto it = _volumes.find(channel);
    return it == _volumes.end() ? nullptr : &it->second;
}

// Yields the facade only if it exists, has a mixer project and that project has a mixer. Otherwise
// the channel setters store nothing, and the getters answer 0 or false.
SoundFacade* SoundFacade::WithMixer() {
    SoundFacade* facade = _instance.get();
    return facade && facade->_mixerProject && facade->_mixerProject->mixer() ? facade : nullptr;
}

// Gives the mixer parameter that carries a channel's volume. A channel added to kChannels needs a
// case here as well.
const char* SoundFacade::GetMizerGroupNameFromChannelType(eVolumeChannels channel) {
    switch (channel) {
        case eVolumeChannels::MASTER: return MIXER_PARAM_VOL_MASTER;
        case eVolumeChannels::MUSIC_MASTER: return MIXER_PARAM_VOL_MUSIC_MASTER;
        case eVolumeChannels::SFX_MASTER: return MIXER_PARAM_VOL_SFX_MASTER;
        case eVolumeChannels::SFX_GUI: return MIXER_PARAM_VOL_SFX_GUI;
        case eVolumeChannels::SFX_GAME: return MIXER_PARAM_VOL_SFX_GAME;
        default: return "";
    }
}

// Converts to decibels: 1 gives 0 dB, 0.5 about -6 dB, 0.1 gives -20 dB and 0.0001 gives -80 dB.
// Zero would give minus infinity, so the scalar has to be positive.
float SoundFacade::ConvertLinearScalarToLogarithmicValue(float scalar) { return 20.0f * std::log10(scalar); }

void SoundFacade::ApplyChannelVolume(eVolumeChannels channel) {
    MixerGroupVolume* v = Volume(channel);
    const char* parameter = GetMizerGroupNameFromChannelType(channel);
    if (!v || !*parameter) return;
    // A mute sends the floor to the mixer but leaves _volume alone, so lifting it brings back the
    // earlier level.
    SetMixerFloat(parameter, v->_pMute() ? VOLUME_DB_MIN : ConvertLinearScalarToLogarithmicValue(v->_volume));
}

// Clamps, stores and applies a linear volume. NaN needs its own test because std::clamp compares
// with less-than, which is false for NaN, and would hand it back unchanged. On a muted channel the
// new value is stored but stays unheard until the mute ends.
void SoundFacade::SetVolumeLevel(eVolumeChannels channel, float volume) {
    SoundFacade* facade = WithMixer();
    MixerGroupVolume* v = facade ? facade->Volume(channel) : nullptr;
    if (!v) return;
    // NaN would reach the mixer as NaN decibels; it is no volume at all.
    v->_volume = std::isnan(volume) ? VOLUME_SCALAR_MIN : std::clamp(volume, VOLUME_SCALAR_MIN, VOLUME_SCALAR_MAX);
    facade->ApplyChannelVolume(channel);
}

// Returns the stored volume even while the channel is muted, so it is not a measure of what can be
// heard.
float SoundFacade::GetVolumeLevel(eVolumeChannels channel) {
    SoundFacade* facade = WithMixer();
    MixerGroupVolume* v = facade ? facade->Volume(channel) : nullptr;
    return v ? v->_volume : 0.0f;
}

// Sets only the player's half of the mute. The channel stays silent after `mute` is false if some
// system's request still stands.
void SoundFacade::UserMuteChannel(eVolumeChannels channel, bool mute) {
    SoundFacade* facade = WithMixer();
    MixerGroupVolume* v = facade ? facade->Volume(channel) : nullptr;
    if (!v) return;
    v->_userMute = mute;
    facade->ApplyChannelVolume(channel);
}

bool SoundFacade::IsChannelMutedByUser(eVolumeChannels channel) {
    SoundFacade* facade = WithMixer();
    MixerGroupVolume* v = facade ? facade->Volume(channel) : nullptr;
    return v && v->_userMute;
}

void SoundFacade::RequestMuteChannel(eVolumeChannels channel, bool mute, platform::Object* requester, int priority) {
    SoundFacade* facade = WithMixer();
    MixerGroupVolume* v = facade ? facade->Volume(channel) : nullptr;
    if (!v) return;
    v->RequestMute(mute, requester, priority);
    // Applied after the request list has updated its flag, since the result depends on all open
    // requests and on the player's mute, not just on this call.
    facade->ApplyChannelVolume(channel);
}

// Does nothing when there is no facade, unlike the setter below, which takes the target
// regardless.
void SoundFacade::MakeAudioListenerTrackTransform(platform::Transform* followTarget) {
    if (!_pExists()) return;
    _audioListenerFollowTransform = followTarget;
}

// Called by class name, without a facade, so a target can be set before one exists and is followed
// once the facade starts copying poses.
void SoundFacade::_pAudioListenerFollowTransform(platform::Transform* followTarget) {
    _audioListenerFollowTransform = followTarget;
}

// Returns false without a mixer, so callers may set levels without checking for one first.
bool SoundFacade::SetMixerFloat(std::string_view parameter, float dB) {
    platform::audio::Mixer* mixer = _mixerProject ? _mixerProject->mixer() : nullptr;
    return mixer && mixer->SetFloat(parameter, dB);
}

// Without a mixer the answer is the floor, which gives a fade a defined starting level.
float SoundFacade::GetMixerFloat(std::string_view parameter) {
    platform::audio::Mixer* mixer = _mixerProject ? _mixerProject->mixer() : nullptr;
    float dB = VOLUME_DB_MIN;
    if (mixer) mixer->GetFloat(parameter, dB);
    return dB;
}

// ---- music --------------------------------------------------------------------------

void SoundFacade::LoadMusicPlayer(platform::AudioSource& player, const SoundFacadeMusicInfo& group) {
    // The player's volume is the track's own loudness. Fades act on the mixer group instead, so
    // the two combine and a fade never has to know how loud a track was set.
    player.clip(group.GetClip());
    player.volume(group.volume);
    player.panStereo(group.pan);
}

// Starts a track on the player that is not current, so the old one can go on sounding during a
// cross-fade: from TRACK1 it moves to music2, from TRACK2 or NONE to music1. A cross-fade time of
// zero makes a hard cut. Asking for the current group again does nothing unless allowRetrigger is
// set.
void SoundFacade::PlayMusic(std::string_view soundGroupID, float crossFadeTime, bool allowRetrigger) {
    auto it = _musicLookup.find(soundGroupID);
    if (it == _musicLookup.end()) {
        platform::Log::Error(std::string(LOG_TAG) + "No Music with Group ID Key: " + std::string(soundGroupID));
        return;
    }
    const SoundFacadeMusicInfo* group = it->second;
    if (group == _currentMusicGroup && !allowRetrigger) return;
    _currentMusicGroup = group;
    platform::AudioSource* music1 = _asMusic1.get();
    platform::AudioSource* music2 = _asMusic2.get();
    if (!music1 || !music2) return;

    if (crossFadeTime != 0) {
        // The start levels are read back from the mixer, so a fade that interrupts another
        // continues from the levels reached instead of jumping.
        _music1FadeStartDB = GetMixerFloat(MIXER_PARAM_VOL_MUSIC1);
        _music2FadeStartDB = GetMixerFloat(MIXER_PARAM_VOL_MUSIC2);
        _musicFadeStartTime = _pRealTime();
        _musicFadeDuration = crossFadeTime;
        platform::AudioSource* player = nullptr;
        // The state names the player being faded in. StepMusicFade relies on this to know which
        // group rises and which one falls.
        if (_currentMusicState == eMusicState::TRACK1) {
            _currentMusicState = eMusicState::TRACK2;
            player = music2;
        } else {
            _currentMusicState = eMusicState::TRACK1;
            player = music1;
        }
        LoadMusicPlayer(*player, *group);
        player->Play();
        // From here OnUpdate carries the fade. The outgoing player keeps playing until the last
        // step stops it.
        _isMusicFading = true;
        return;
    }

    // A cut: whatever was fading is settled now.
    _isMusicFading = false;
    platform::AudioSource* player = nullptr;
    if (_currentMusicState == eMusicState::TRACK1) {
        player = music2;
        LoadMusicPlayer(*music2, *group);
        // The zero lasts only until LoadMusicPlayer next prepares this player and sets its volume
        // again.
        music1->volume(0);
        music1->Stop();
        SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, VOLUME_DB_MIN);
        SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, VOLUME_DB_MAX);
        _currentMusicState = eMusicState::TRACK2;
    } else {
        // Also the way in from NONE, when no track is current; music2 is stopped in either case.
        player = music1;
        LoadMusicPlayer(*music1, *group);
        SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, VOLUME_DB_MAX);
        SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, VOLUME_DB_MIN);
        music2->volume(0);
        music2->Stop();
        _currentMusicState = eMusicState::TRACK1;
    }
    player->panStereo(group->pan);
    player->Play();
}

// Sets both group levels from the time elapsed since the fade began, so a long frame lands further
// along the curve and does not stretch the fade.
void SoundFacade::StepMusicFade() {
    const float t = _pRealTime() - _musicFadeStartTime;
    platform::AudioSource* music1 = _asMusic1.get();
    platform::AudioSource* music2 = _asMusic2.get();
    // The duration is tested first, which keeps a zero out of the division. A negative fade time
    // passes the callers' test for non-zero and ends here on the first step.
    if (_musicFadeDuration <= 0 || t / _musicFadeDuration >= 1) {
        switch (_currentMusicState) {
            // The end levels are set outright, because the last eased step falls short of them,
            // and the outgoing player is stopped as it can no longer be heard.
            case eMusicState::TRACK1:
                SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, VOLUME_DB_MIN);
                SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, VOLUME_DB_MAX);
                if (music2) music2->Stop();
                break;
            case eMusicState::TRACK2:
                SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, VOLUME_DB_MIN);
                SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, VOLUME_DB_MAX);
                if (music1) music1->Stop();
                break;
            case eMusicState::NONE:
                SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, VOLUME_DB_MIN);
                SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, VOLUME_DB_MIN);
                if (music1) music1->Stop();
                if (music2) music2->Stop();
                // Forgetting the group lets the same track be asked for again without
                // allowRetrigger.
                _currentMusicGroup = nullptr;
                break;
        }
        _isMusicFading = false;
        return;
    }
    using Easing::EaseType::EaseInCircle, Easing::EaseType::EaseOutCircle;
    const float d = _musicFadeDuration;
    // The incoming track eases out and the outgoing one eases in. With circular curves the
    // incoming level has covered about 87% of its way in decibels at half time and the outgoing
    // one about 13%, so both are still well audible in the middle and there is no gap.
    switch (_currentMusicState) {
        case eMusicState::TRACK1:
            SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, Blend(EaseOutCircle, t, d, _music1FadeStartDB, VOLUME_DB_MAX));
            SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, Blend(EaseInCircle, t, d, _music2FadeStartDB, VOLUME_DB_MIN));
            break;
        case eMusicState::TRACK2:
            SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, Blend(EaseOutCircle, t, d, _music2FadeStartDB, VOLUME_DB_MAX));
            SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, Blend(EaseInCircle, t, d, _music1FadeStartDB, VOLUME_DB_MIN));
            break;
        case eMusicState::NONE:
            SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, Blend(EaseInCircle, t, d, _music1FadeStartDB, VOLUME_DB_MIN));
            SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, Blend(EaseInCircle, t, d, _music2FadeStartDB, VOLUME_DB_MIN));
            break;
    }
}

void SoundFacade::FadeMusicOut(float fadeTime) {
    // Set at once, so that StepMusicFade takes both groups down and the next PlayMusic chooses
    // music1.
    _currentMusicState = eMusicState::NONE;
    if (fadeTime != 0) {
        // Both levels are taken, because a cross-fade may still be under way with both tracks
        // sounding.
        _music1FadeStartDB = GetMixerFloat(MIXER_PARAM_VOL_MUSIC1);
        _music2FadeStartDB = GetMixerFloat(MIXER_PARAM_VOL_MUSIC2);
        _musicFadeStartTime = _pRealTime();
        _musicFadeDuration = fadeTime;
        _isMusicFading = true;
        return;
    }
    // No fade was asked for, so both players are silenced and stopped here and any fade in
    // progress is dropped.
    for (platform::AudioSource* player : {_asMusic1.get(), _asMusic2.get()}) {
        if (!player) continue;
        player->volume(0);
        player->Stop();
    }
    SetMixerFloat(MIXER_PARAM_VOL_MUSIC1, VOLUME_DB_MIN);
    SetMixerFloat(MIXER_PARAM_VOL_MUSIC2, VOLUME_DB_MIN);
    _currentMusicGroup = nullptr;
    _isMusicFading = false;
}

// ---- game effects fade ----------------------------------------------------------------

void SoundFacade::StopGameSfxFadeReset() {
    // No token means no handler is registered, so this can be called at any time and more than
    // once.
    if (!_sceneChangedToken) return;
    platform::SceneManager::activeSceneChanged().Remove(*_sceneChangedToken);
    _sceneChangedToken.reset();
}

// Fades the game effects to the floor, or cuts them at once for a time of zero. A reset left from
// an earlier call is removed first, so at most one handler is registered.
void SoundFacade::FadeGameSFXOut(float fadeTime, bool resetFadeOnActiveSceneChange) {
    StopGameSfxFadeReset();
    if (fadeTime != 0) {
        _gameSfxFadeStartDB = GetMixerFloat(MIXER_PARAM_VOL_SFX_GAME);
        _gameSfxFadeStartTime = _pRealTime();
        _gameSfxFadeDuration = fadeTime;
        _isGameSfxFading = true;
    } else {
        _isGameSfxFading = false;
        SetMixerFloat(MIXER_PARAM_VOL_SFX_GAME, VOLUME_DB_MIN);
    }
    // Applies to the cut as well as to the fade: either way the level would otherwise stay at the
    // floor in the next scene.
    if (resetFadeOnActiveSceneChange) {
        _sceneChangedToken =
            platform::SceneManager::activeSceneChanged().Add([this](platform::Scene*, platform::Scene*) {
                // Removes its own registration, so the reset happens on one scene change only.
                StopGameSfxFadeReset();
                // A fade still running would pull the level down again at the next OnUpdate.
                _isGameSfxFading = false;
                SetMixerFloat(MIXER_PARAM_VOL_SFX_GAME, VOLUME_DB_MAX);
            });
    }
}

void SoundFacade::StepGameSfxFade() {
    const float t = _pRealTime() - _gameSfxFadeStartTime;
    // The last step sets the floor exactly and ends the fade; a negative duration ends on the
    // first step.
    if (_gameSfxFadeDuration <= 0 || t >= _gameSfxFadeDuration) {
        SetMixerFloat(MIXER_PARAM_VOL_SFX_GAME, VOLUME_DB_MIN);
        _isGameSfxFading = false;
        return;
    }
    // The drop starts gently: after 1 s of a 2 s fade a circular ease-in has covered only about
    // 13% of the way in decibels.
    SetMixerFloat(MIXER_PARAM_VOL_SFX_GAME,
                  Blend(Easing::EaseType::EaseInCircle, t, _gameSfxFadeDuration, _gameSfxFadeStartDB, VOLUME_DB_MIN));
}

// ---- effects --------------------------------------------------------------------------

platform::AudioSource* SoundFacade::PlaySfx(SoundFacadePool* pool, bool isLoop, std::string_view soundGroupID,
                                            const platform::Vector3& location, platform::Transform* followTarget,
                                            float delay, OnCompletedAction onCompletedAction, std::string_view tagName,
                                            std::string_view spawnBehaviour) {
    // The common path of all the Play calls. It finds the sound group, then the spawn behaviour,
    // then an element from the pool, and returns null if any of these is missing. Callers must
    // therefore expect null even for a valid id.
    auto it = _sfxLookup.find(soundGroupID);
    if (it == _sfxLookup.end()) {
        platform::Log::Error(std::string(LOG_TAG) + "No SFX with Group ID Key: " + std::string(soundGroupID));
        return nullptr;
    }
    if (!pool) return nullptr;
    std::shared_ptr<SoundSpawnBehaviourBase> behaviour = SoundSpawnBehaviourBase::Find(spawnBehaviour);
    if (!behaviour) {
        platform::Log::Error(std::string(LOG_TAG) + "No spawn behaviour named: " + std::string(spawnBehaviour));
        return nullptr;
    }
    SoundFacadeSoundEffectInfo& group = *it->second;
    SoundFacadePooledElement* element = nullptr;
    // Tells LoadAudio whether the element was already in use for this group or has been taken
    // fresh from the pool.
    bool isModified = false;
    switch (behaviour->_pCreationBehaviour()) {
        // The group's priority goes along with the request for an element, and the pool may still
        // have none to give.
        case CREATION_BEHAVIOUR::CREATE_NEW: element = pool->GetFreeElement(group.poolPriority); break;
        // Only changes a sound that already has an element. If there is none, the call ends
        // without starting anything.
        case CREATION_BEHAVIOUR::ALWAYS_MODIFY:
            element = pool->GetExistingElementByGroupName(group.soundGroupName);
            isModified = element != nullptr;
            break;
        // Reuses the group's element if there is one and takes a free one otherwise.
        case CREATION_BEHAVIOUR::MODIFY_THEN_CREATE_IF_NONE_EXIST:
            element = pool->GetExistingElementByGroupName(group.soundGroupName);
            isModified = element != nullptr;
            if (!element) element = pool->GetFreeElement(group.poolPriority);
            break;
    }
    if (!element) {
        // A one-shot that finds no element is dropped silently; only a missing loop is reported.
        if (isLoop) platform::Log::Error(std::string(LOG_TAG) + "No free elements!");
        return nullptr;
    }
    // The element returns itself through this callback, which holds a plain pointer to the pool.
    // The pool must therefore outlive the elements it has lent out.
    return element->LoadAudio(
        group, delay, [pool](SoundFacadePooledElement& e) { pool->ReturnToPool(e); }, std::move(onCompletedAction),
        tagName, std::move(behaviour), location, followTarget, isModified, isLoop);
}

// With neither place nor target the sound is loaded at the origin and follows nothing.
platform::AudioSource* SoundFacade::PlayOneShotSFX(std::string_view soundGroupID, float delay,
                                                   OnCompletedAction onCompletedAction, std::string_view tagName,
                                                   std::string_view spawnBehaviour) {
    return PlaySfx(_oneShotPool.get(), false, soundGroupID, platform::Vector3::zero(), nullptr, delay,
                   std::move(onCompletedAction), tagName, spawnBehaviour);
}

platform::AudioSource* SoundFacade::PlayOneShotSFX(std::string_view soundGroupID, const platform::Vector3& location,
                                                   float delay, OnCompletedAction onCompletedAction,
                                                   std::string_view tagName, std::string_view spawnBehaviour) {
    return PlaySfx(_oneShotPool.get(), false, soundGroupID, location, nullptr, delay, std::move(onCompletedAction),
                   tagName, spawnBehaviour);
}

// The zero location is only a filler here, as the target is passed along to give the place.
platform::AudioSource* SoundFacade::PlayOneShotSFX(std::string_view soundGroupID, platform::Transform* followTarget,
                                                   float delay, OnCompletedAction onCompletedAction,
                                                   std::string_view tagName, std::string_view spawnBehaviour) {
    return PlaySfx(_oneShotPool.get(), false, soundGroupID, platform::Vector3::zero(), followTarget, delay,
                   std::move(onCompletedAction), tagName, spawnBehaviour);
}

// Loops have a pool of their own, so they do not compete with one-shots for elements, and the stop
// calls below can act on them alone.
platform::AudioSource* SoundFacade::PlayLoopingSFX(std::string_view soundGroupID, float delay,
                                                   OnCompletedAction onCompletedAction, std::string_view tagName,
                                                   std::string_view spawnBehaviour) {
    return PlaySfx(_loopingPool.get(), true, soundGroupID, platform::Vector3::zero(), nullptr, delay,
                   std::move(onCompletedAction), tagName, spawnBehaviour);
}

platform::AudioSource* SoundFacade::PlayLoopingSFX(std::string_view soundGroupID, const platform::Vector3& location,
                                                   float delay, OnCompletedAction onCompletedAction,
                                                   std::string_view tagName, std::string_view spawnBehaviour) {
    return PlaySfx(_loopingPool.get(), true, soundGroupID, location, nullptr, delay, std::move(onCompletedAction),
                   tagName, spawnBehaviour);
}

platform::AudioSource* SoundFacade::PlayLoopingSFX(std::string_view soundGroupID, platform::Transform* followTarget,
                                                   float delay, OnCompletedAction onCompletedAction,
                                                   std::string_view tagName, std::string_view spawnBehaviour) {
    return PlaySfx(_loopingPool.get(), true, soundGroupID, platform::Vector3::zero(), followTarget, delay,
                   std::move(onCompletedAction), tagName, spawnBehaviour);
}

// ---- look-ups and stops -----------------------------------------------------------------

platform::AudioSource* SoundFacade::GetPlayingAudioSourceByTag(std::string_view tagName) const {
    // The looping pool is asked only if the one-shot pool has no match, so with a match in both
    // the one-shot is returned. Null means there is none in either.
    platform::AudioSource* found = _oneShotPool ? _oneShotPool->FindActiveAudioSourceByTag(tagName) : nullptr;
    if (!found && _loopingPool) found = _loopingPool->FindActiveAudioSourceByTag(tagName);
    return found;
}

platform::AudioSource* SoundFacade::GetPlayingAudioSourceByClipName(std::string_view clipName) const {
    platform::AudioSource* found = _oneShotPool ? _oneShotPool->FindActiveAudioSource(clipName) : nullptr;
    if (!found && _loopingPool) found = _loopingPool->FindActiveAudioSource(clipName);
    return found;
}

void SoundFacade::GetAllPlayingAudioSourcesByTag(std::string_view tagName,
                                                 std::vector<platform::AudioSource*>& list) const {
    // Cleared before the pools are asked, so nothing remains of what the caller's list held, even
    // if no sound matches.
    list.clear();
    if (_oneShotPool) _oneShotPool->FindActiveAudioSourcesByTag(tagName, list);
    if (_loopingPool) _loopingPool->FindActiveAudioSourcesByTag(tagName, list);
}

void SoundFacade::GetAllPlayingAudioSourcesByClipName(std::string_view clipName,
                                                      std::vector<platform::AudioSource*>& list) const {
    list.clear();
    if (_oneShotPool) _oneShotPool->FindActiveAudioSources(clipName, list);
    if (_loopingPool) _loopingPool->FindActiveAudioSources(clipName, list);
}

// This and the four stops that follow touch the looping pool only; one-shots are left to play out.
void SoundFacade::StopAllLoopingAudio() {
    if (_loopingPool) _loopingPool->StopAll();
}

void SoundFacade::StopAllLoopingAudioByGroupName(std::string_view id) {
    if (_loopingPool) _loopingPool->StopAllByGroupName(id);
}

void SoundFacade::StopAllLoopingAudioByClipName(std::string_view name) {
    if (_loopingPool) _loopingPool->StopAllByClipName(name);
}

void SoundFacade::StopAllLoopingAudioByTag(std::string_view tag) {
    if (_loopingPool) _loopingPool->StopAllByTag(tag);
}

void SoundFacade::StopAllLoopingAudioByTrackedTransform(const platform::Transform* transform) {
    if (_loopingPool) _loopingPool->StopAllByTransform(transform);
}

// Does not check which pool the source is from, so a one-shot is stopped too. A source without a
// pooled element, such as a music player, is stopped directly, and null is ignored.
void SoundFacade::StopLoopingAudioByAudioSource(platform::AudioSource* source) {
    if (!source) return;
    // Through its element, so that a sound still waiting for its start never starts.
    if (auto* element = source->GetComponent<SoundFacadePooledElement>()) element->Stop();
    else source->Stop();
}
