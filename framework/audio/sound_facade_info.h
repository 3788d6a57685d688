#pragma once
// The authored tables of the sound facade: one record per music group and per sound-effect
// group, each with the clips one of which is picked at random per play.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_components.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace platform::audio {
class MixerGroup;
}

class SoundFacadeMusicInfo {
public:
    std::string musicGroupName;
    std::vector<platform::Ref<platform::AudioClipAsset>> audioClips;
    // Names of clips among the built-in resources, used when audioClips is empty.
    std::vector<std::string> resourceLoadedAudioClips;
    float volume = 1;
    float pan = 0;

    // A random clip; null when there is none (or the resource named is not a clip).
    platform::AudioClipAsset* GetClip() const;

    static void Describe(platform::TypeBuilder<SoundFacadeMusicInfo>& t);
};

class SoundFacadeSoundEffectInfo {
public:
    std::string soundGroupName;
    std::vector<platform::Ref<platform::AudioClipAsset>> audioClips;
    // The group of the facade's mixer that the sound plays through, by name; empty plays
    // straight to the output.
    std::string mixer;
    int poolPriority = 0;
    float volume = 1;
    float pitch = 1;
    float pan = 0;
    // 0 plays the sound flat (2D), 1 places it fully at its position (3D).
    float space = 0;
    // Kept for content written for richer mixers; our engine has no reverb zones, no Doppler
    // shift and no spread, so these three change nothing that is heard.
    float reverbZoneMix = 1;
    float dopplerLevel = 0;
    platform::AudioRolloffMode rolloffMode = platform::AudioRolloffMode::Logarithmic;
    float minDistance = 1;
    float spread = 0;
    float maxDistance = 500;

    // The mixer group named by `mixer`, looked up once when the facade starts.
    std::shared_ptr<platform::audio::MixerGroup> _mixerGroup;

    // A random clip; null when there is none.
    platform::AudioClipAsset* GetClip() const;

    static void Describe(platform::TypeBuilder<SoundFacadeSoundEffectInfo>& t);
};
