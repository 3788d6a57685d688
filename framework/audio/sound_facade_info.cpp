/*
 * Picks the clip for each play of a music or sound-effect group and registers the groups' authored
 * fields with the type builder. Both kinds of group share one random picker, and music groups can
 * also draw on clips loaded by resource name.
 */
#include "framework/audio/sound_facade_info.h"

#include "platform/audio/mixer.h"
#include "platform/data/assets.h"
#include "platform/engine/random.h"

namespace {
// Returns a non-owning pointer, as the group's own reference keeps the clip.
template <class Clips>
platform::AudioClipAsset* PickClip(const Clips& clips) {
    // Without this check an empty list would still be indexed below.
    if (clips.empty()) return nullptr;
    // Relies on an exclusive upper bound: three clips must give index 0, 1 or 2.
    return clips[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(clips.size())))].get();
}
}  // namespace

// The two lists are never mixed: one entry in audioClips is enough for the resource names to be
// ignored, even if that entry is null.
platform::AudioClipAsset* SoundFacadeMusicInfo::GetClip() const {
    if (!audioClips.empty()) return PickClip(audioClips);
    if (resourceLoadedAudioClips.empty()) return nullptr;
    const std::string& name = resourceLoadedAudioClips[static_cast<std::size_t>(
        platform::Random::Range(0, static_cast<int>(resourceLoadedAudioClips.size())))];
    // Only the name drawn is loaded, and not until this call.
    return platform::Resources::Load<platform::AudioClipAsset>(name);
}

void SoundFacadeMusicInfo::Describe(platform::TypeBuilder<SoundFacadeMusicInfo>& t) {
    t.Field("musicGroupName", &SoundFacadeMusicInfo::musicGroupName)
        .Field("audioClips", &SoundFacadeMusicInfo::audioClips)
        .Field("resourceLoadedAudioClips", &SoundFacadeMusicInfo::resourceLoadedAudioClips)
        .Field("volume", &SoundFacadeMusicInfo::volume)
        .Field("pan", &SoundFacadeMusicInfo::pan);
}

platform::AudioClipAsset* SoundFacadeSoundEffectInfo::GetClip() const { return PickClip(audioClips); }

// _mixerGroup is left out because it is derived from `mixer` at run time, not authored.
void SoundFacadeSoundEffectInfo::Describe(platform::TypeBuilder<SoundFacadeSoundEffectInfo>& t) {
    t.Field("soundGroupName", &SoundFacadeSoundEffectInfo::soundGroupName)
        .Field("audioClips", &SoundFacadeSoundEffectInfo::audioClips)
        .Field("mixer", &SoundFacadeSoundEffectInfo::mixer)
        .Field("poolPriority", &SoundFacadeSoundEffectInfo::poolPriority)
        .Field("volume", &SoundFacadeSoundEffectInfo::volume)
        .Field("pitch", &SoundFacadeSoundEffectInfo::pitch)
        .Field("pan", &SoundFacadeSoundEffectInfo::pan)
        .Field("space", &SoundFacadeSoundEffectInfo::space)
        .Field("reverbZoneMix", &SoundFacadeSoundEffectInfo::reverbZoneMix)
        .Field("dopplerLevel", &SoundFacadeSoundEffectInfo::dopplerLevel)
        .Field("rolloffMode", &SoundFacadeSoundEffectInfo::rolloffMode)
        .Field("minDistance", &SoundFacadeSoundEffectInfo::minDistance)
        .Field("spread", &SoundFacadeSoundEffectInfo::spread)
        .Field("maxDistance", &SoundFacadeSoundEffectInfo::maxDistance);
}
