#pragma once
// The one way the game makes sound. A start-up job of the main scene: when it runs it makes
// the pools of sound elements (one-shot and looping), two music players that cross-fade
// between tracks, and the audio listener. Effects and music are played by group id from
// its authored tables. Loudness is set per mixer channel, in decibels on the mixer's
// exposed parameters, from a player volume and mute (saved when _saveLevels is set) and
// from mute requests of any number of systems.
//
// All timing is unscaled real time, so sound does not slow down with the game.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audio/mixer_group_volume.h"
#include "framework/audio/sound_facade_info.h"
#include "framework/audio/sound_facade_pool.h"
#include "framework/startup/initialisation_object.h"
#include "platform/audio/audio_components.h"
#include "platform/core/event.h"

#define EVOLVE_VOLUME_CHANNELS_MEMBERS(X) \
    X(MASTER, 0)                          \
    X(MUSIC_MASTER, 1)                    \
    X(SFX_MASTER, 2)                      \
    X(SFX_GUI, 3)                         \
    X(SFX_GAME, 4)                        \
    X(NUM_CHANNELS, 5)
EVOLVE_ENUM(eVolumeChannels, int32_t, EVOLVE_VOLUME_CHANNELS_MEMBERS)

// Which music player is, or is becoming, the one heard.
#define EVOLVE_MUSIC_STATE_MEMBERS(X) X(NONE, 0) X(TRACK1, 1) X(TRACK2, 2)
EVOLVE_ENUM(eMusicState, int32_t, EVOLVE_MUSIC_STATE_MEMBERS)

class SoundFacade : public InitialisationObject {
public:
    static constexpr const char* LOG_TAG = "[SoundFacade] ";
    static constexpr float VOLUME_DB_MIN = -80;
    static constexpr float VOLUME_DB_MAX = 0;
    static constexpr float VOLUME_SCALAR_MIN = 0.0001f;
    static constexpr float VOLUME_SCALAR_MAX = 1;
    static constexpr const char* MIXER_PARAM_VOL_MUSIC1 = "Music1Volume";
    static constexpr const char* MIXER_PARAM_VOL_MUSIC2 = "Music2Volume";
    static constexpr const char* MIXER_PARAM_VOL_MUSIC_MASTER = "MusicMasterVolume";
    static constexpr const char* MIXER_PARAM_VOL_SFX_MASTER = "SFXMaster";
    static constexpr const char* MIXER_PARAM_VOL_SFX_GAME = "SFXGameVolume";
    static constexpr const char* MIXER_PARAM_VOL_SFX_GUI = "SFXGUIVolume";
    static constexpr const char* MIXER_PARAM_VOL_MASTER = "MasterVolume";
    static constexpr const char* PREFS_KEY_PREFIX_MUTE = "sfm_";
    static constexpr const char* PREFS_KEY_PREFIX_VOLUME = "sfv_";
    static constexpr const char* DEFAULT_SPAWN_BEHAVIOUR = "SoundSpawnBehaviourBase";

    using OnCompletedAction = SoundFacadePooledElement::OnCompletedBespoke;

    // The facade whose initialisation ran, or null.
    static SoundFacade* _pInstance() { return _instance.get(); }
    static bool _pExists() { return _instance.get() != nullptr; }
    static platform::Transform* _pAudioListenerFollowTransform() { return _audioListenerFollowTransform.get(); }
    // Set even before a facade exists (a scene object that asks to be followed on creation).
    static void _pAudioListenerFollowTransform(platform::Transform* followTarget);
    // Unscaled seconds since start-up.
    static float _pRealTime();

    // ---- volume and mute (nothing happens, or 0 / false, without a facade or a mixer)
    static void SetVolumeLevel(eVolumeChannels channel, float volume);
    static float GetVolumeLevel(eVolumeChannels channel);
    static void UserMuteChannel(eVolumeChannels channel, bool mute);
    static bool IsChannelMutedByUser(eVolumeChannels channel);
    // True adds or updates `requester`'s mute of the channel, false removes it.
    static void RequestMuteChannel(eVolumeChannels channel, bool mute, platform::Object* requester, int priority);
    // The listener copies this transform's pose every frame; null stops following.
    static void MakeAudioListenerTrackTransform(platform::Transform* followTarget);
    static const char* GetMizerGroupNameFromChannelType(eVolumeChannels channel);
    static float ConvertLinearScalarToLogarithmicValue(float scalar);

    // ---- music
    void PlayMusic(std::string_view soundGroupID, float crossFadeTime = 0, bool allowRetrigger = false);
    void FadeMusicOut(float fadeTime);
    // Fades the game effects channel to silence; unless told otherwise it comes back when
    // the active scene changes.
    void FadeGameSFXOut(float fadeTime, bool resetFadeOnActiveSceneChange = true);

    // ---- effects: the source that will play, or null
    platform::AudioSource* PlayOneShotSFX(std::string_view soundGroupID, float delay = 0,
                                          OnCompletedAction onCompletedAction = nullptr, std::string_view tagName = {},
                                          std::string_view spawnBehaviour = DEFAULT_SPAWN_BEHAVIOUR);
    platform::AudioSource* PlayOneShotSFX(std::string_view soundGroupID, const platform::Vector3& location,
                                          float delay = 0, OnCompletedAction onCompletedAction = nullptr,
                                          std::string_view tagName = {},
                                          std::string_view spawnBehaviour = DEFAULT_SPAWN_BEHAVIOUR);
    platform::AudioSource* PlayOneShotSFX(std::string_view soundGroupID, platform::Transform* followTarget,
                                          float delay = 0, OnCompletedAction onCompletedAction = nullptr,
                                          std::string_view tagName = {},
                                          std::string_view spawnBehaviour = DEFAULT_SPAWN_BEHAVIOUR);
    platform::AudioSource* PlayLoopingSFX(std::string_view soundGroupID, float delay = 0,
                                          OnCompletedAction onCompletedAction = nullptr, std::string_view tagName = {},
                                          std::string_view spawnBehaviour = DEFAULT_SPAWN_BEHAVIOUR);
    platform::AudioSource* PlayLoopingSFX(std::string_view soundGroupID, const platform::Vector3& location,
                                          float delay = 0, OnCompletedAction onCompletedAction = nullptr,
                                          std::string_view tagName = {},
                                          std::string_view spawnBehaviour = DEFAULT_SPAWN_BEHAVIOUR);
    platform::AudioSource* PlayLoopingSFX(std::string_view soundGroupID, platform::Transform* followTarget,
                                          float delay = 0, OnCompletedAction onCompletedAction = nullptr,
                                          std::string_view tagName = {},
                                          std::string_view spawnBehaviour = DEFAULT_SPAWN_BEHAVIOUR);

    // ---- look-ups and stops
    platform::AudioSource* GetPlayingAudioSourceByTag(std::string_view tagName) const;
    platform::AudioSource* GetPlayingAudioSourceByClipName(std::string_view clipName) const;
    // `list` is emptied, then gets the one-shot pool's matches followed by the looping pool's.
    void GetAllPlayingAudioSourcesByTag(std::string_view tagName, std::vector<platform::AudioSource*>& list) const;
    void GetAllPlayingAudioSourcesByClipName(std::string_view clipName,
                                             std::vector<platform::AudioSource*>& list) const;
    void StopAllLoopingAudio();
    void StopAllLoopingAudioByGroupName(std::string_view id);
    void StopAllLoopingAudioByClipName(std::string_view name);
    void StopAllLoopingAudioByTag(std::string_view tag);
    void StopAllLoopingAudioByTrackedTransform(const platform::Transform* transform);
    void StopLoopingAudioByAudioSource(platform::AudioSource* source);

    // ---- state, for the debug menu and tests
    eMusicState _pCurrentMusicState() const { return _currentMusicState; }
    const SoundFacadeMusicInfo* _pCurrentMusicGroup() const { return _currentMusicGroup; }
    bool _pIsMusicFading() const { return _isMusicFading; }
    platform::AudioSource* _pMusicPlayer(int track) const { return (track == 1 ? _asMusic1 : _asMusic2).get(); }
    platform::AudioMixer* _pMixer() const { return _mixerProject.get(); }
    SoundFacadePool* _pOneShotPool() const { return _oneShotPool.get(); }
    SoundFacadePool* _pLoopingPool() const { return _loopingPool.get(); }
    platform::AudioListener* _pListener() const { return _listener.get(); }

    // ---- start-up job
    void startInitialising() override;

    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    static void Describe(platform::TypeBuilder<SoundFacade>& t);

private:
    void Initialise();
    void LoadSavedLevels();
    void SaveLevels();
    void ApplyChannelVolume(eVolumeChannels channel);
    MixerGroupVolume* Volume(eVolumeChannels channel);
    // A facade that has a mixer, for the static calls.
    static SoundFacade* WithMixer();
    bool SetMixerFloat(std::string_view parameter, float dB);
    float GetMixerFloat(std::string_view parameter);
    void LoadMusicPlayer(platform::AudioSource& player, const SoundFacadeMusicInfo& group);
    void StepMusicFade();
    void StepGameSfxFade();
    void CopyFollowTransformToListener();
    platform::Routine FollowAtEndOfFrame();
    platform::AudioSource* PlaySfx(SoundFacadePool* pool, bool isLoop, std::string_view soundGroupID,
                                   const platform::Vector3& location, platform::Transform* followTarget, float delay,
                                   OnCompletedAction onCompletedAction, std::string_view tagName,
                                   std::string_view spawnBehaviour);
    void StopGameSfxFadeReset();
    platform::AudioSource* MakeMusicPlayer(const char* name, const std::string& groupName, const char* fieldName);

    inline static platform::Ref<SoundFacade> _instance;
    inline static platform::Ref<platform::Transform> _audioListenerFollowTransform;

    bool _saveLevels = false;
    platform::Ref<platform::AudioMixer> _mixerProject;
    std::string _mixerGroupMusicTrack1;
    std::string _mixerGroupMusicTrack2;
    int _oneShotPoolSize = 32;
    int _loopingPoolSize = 16;
    std::vector<SoundFacadeMusicInfo> _music;
    std::vector<SoundFacadeSoundEffectInfo> _soundEffectGroups;
    bool _debugReportPoolStatus = false;

    std::map<std::string, SoundFacadeMusicInfo*, std::less<>> _musicLookup;
    std::map<std::string, SoundFacadeSoundEffectInfo*, std::less<>> _sfxLookup;
    std::map<eVolumeChannels, MixerGroupVolume> _volumes;
    eMusicState _currentMusicState = eMusicState::NONE;
    platform::Ref<platform::AudioSource> _asMusic1;
    platform::Ref<platform::AudioSource> _asMusic2;
    const SoundFacadeMusicInfo* _currentMusicGroup = nullptr;
    platform::Ref<platform::AudioListener> _listener;
    bool _isMusicFading = false;
    float _musicFadeStartTime = 0;
    float _musicFadeDuration = 0;
    float _music1FadeStartDB = VOLUME_DB_MIN;
    float _music2FadeStartDB = VOLUME_DB_MIN;
    bool _isGameSfxFading = false;
    float _gameSfxFadeStartTime = 0;
    float _gameSfxFadeDuration = 0;
    float _gameSfxFadeStartDB = 0;
    std::optional<platform::ListenerToken> _sceneChangedToken;
    bool _initialised = false;
    std::unique_ptr<SoundFacadePool> _oneShotPool;
    std::unique_ptr<SoundFacadePool> _loopingPool;
};
