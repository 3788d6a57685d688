/*
 * Lends a fixed set of audio sources to sounds and runs each loan from start to completion.
 * GetFreeElement hands out an element, LoadAudio fills it and either plays at once or leaves the
 * start to UpdateElement, and the two update walks drive timing, completion and position tracking.
 * The pool works on two index arrays, each with a head that marks its last valid entry, and the
 * Find and Stop methods look only at elements in use. Stopping a sound does not free its element:
 * a later update finds the source silent and runs the callbacks, and the element stays in use
 * until ReturnToPool gets it.
 */
#include "framework/audio/sound_facade_pool.h"

#include "platform/scene/transform.h"
#include "platform/time/time.h"

namespace {
float Now() { return static_cast<float>(platform::Time::unscaledTime()); }

// A missing source or clip matches no name, not even an empty one.
bool ClipNamed(const platform::AudioSource* source, std::string_view clipName) {
    const platform::AudioClipAsset* clip = source ? source->clip() : nullptr;
    return clip && clip->name() == clipName;
}
}  // namespace

// ---- element ------------------------------------------------------------------------

platform::AudioSource* SoundFacadePooledElement::LoadAudio(
    SoundFacadeSoundEffectInfo& src, float delay, OnCompleted onCompleted, OnCompletedBespoke onCompletedBespoke,
    std::string_view tagName, std::shared_ptr<SoundSpawnBehaviourBase> soundSpawnBehaviour,
    const platform::Vector3& position, platform::Transform* tf, bool isModified, bool isLoop) {
    platform::AudioSource* source = _audioSource.get();
    if (!source) return nullptr;
    source->clip(src.GetClip());
    source->outputAudioMixerGroup(src._mixerGroup);
    source->loop(isLoop);

    _spawnBehaviour = std::move(soundSpawnBehaviour);
    _onCompletedBespoke = std::move(onCompletedBespoke);
    _pTag(tagName);
    // Kept as a bare pointer and read again at a delayed start and at completion, so src must
    // outlive the element's use of it.
    _soundEffectInfo = &src;
    _onCompleted = std::move(onCompleted);

    source->transform().position(position);
    _trackableTransform = tf;
    // A tracked transform overrides the given position, and LateUpdateElement goes on following
    // it.
    if (tf) source->transform().position(tf->position());

    // Having no behaviour counts as a restart. The member is tested because the parameter was
    // moved from above.
    const bool retrigger = !_spawnBehaviour || _spawnBehaviour->_pRetrigger();
    // A new sound or a restart gets a fresh start time: at time 10 with a delay of 2 it is 12, and
    // the first update at or after 12 plays it. A continued sound keeps its old time and flag, so
    // UpdateElement does not start it a second time.
    if (!isModified || retrigger) {
        _startTime = Now() + delay;
        _startedPlaying = false;
    }
    const bool continues = isModified && !retrigger;
    if (delay != 0 || continues) {
        // The playing sound goes on (or the new one waits for its start time).
        if (continues && _spawnBehaviour) _spawnBehaviour->OnSoundContinue(*source);
        return source;
    }
    ApplyGroupSettings();
    source->time(0);
    StartPlaying();
    return source;
}

// Runs right before each start and not on load, so a delayed sound takes the group's values as
// they are when it begins. A continued sound skips it and keeps what OnSoundContinue changed,
// while a restart goes back to the group's volume and pitch.
void SoundFacadePooledElement::ApplyGroupSettings() {
    platform::AudioSource* source = _audioSource.get();
    if (!source || !_soundEffectInfo) return;
    const SoundFacadeSoundEffectInfo& s = *_soundEffectInfo;
    source->volume(s.volume);
    source->panStereo(s.pan);
    source->spatialBlend(s.space);
    source->rolloffMode(s.rolloffMode);
    source->minDistance(s.minDistance);
    source->maxDistance(s.maxDistance);
    source->pitch(s.pitch);
}

void SoundFacadePooledElement::StartPlaying() {
    // Set before the source check: without a source the element still counts as started, so the
    // next update reports completion instead of trying to start again.
    _startedPlaying = true;
    platform::AudioSource* source = _audioSource.get();
    if (!source) return;
    source->Play();
    if (_spawnBehaviour) _spawnBehaviour->OnSoundPlay(*source);
}

// Goes from waiting to starting to watching for silence. Stop sets _startTime to -1 for a sound
// still waiting; that value passes the first test, fails the second, and with a silent source
// falls through to completion.
void SoundFacadePooledElement::UpdateElement() {
    if (Now() < _startTime) return;
    if (_startTime >= 0 && !_startedPlaying) {
        ApplyGroupSettings();
        StartPlaying();
        return;
    }
    platform::AudioSource* source = _audioSource.get();
    if (source && source->isPlaying()) return;
    // Both callbacks may start new sounds; neither may see this element as still theirs.
    if (_onCompletedBespoke && _soundEffectInfo) {
        // Moved out before the call, so it runs once per load. _onCompleted stays set and is
        // called again on a later update if the element is still in use and silent.
        OnCompletedBespoke bespoke = std::move(_onCompletedBespoke);
        _onCompletedBespoke = nullptr;
        bespoke(*_soundEffectInfo);
    }
    if (_onCompleted) _onCompleted(*this);
}

void SoundFacadePooledElement::LateUpdateElement() {
    platform::Transform* tracked = _trackableTransform.get();
    if (tracked && _audioSource) _audioSource->transform().position(tracked->position());
}

void SoundFacadePooledElement::Stop() {
    if (_audioSource) _audioSource->Stop();
    // A sound that has started keeps its start time; its silent source is what leads UpdateElement
    // to completion.
    if (!_startedPlaying) _startTime = -1;
}

// The tag, the group and _onCompleted stay in place until the next LoadAudio overwrites them.
void SoundFacadePooledElement::OnHijack() {
    if (_audioSource) _audioSource->Stop();
    _startedPlaying = false;
    _onCompletedBespoke = nullptr;
}

// ---- pool ---------------------------------------------------------------------------

SoundFacadePool::SoundFacadePool(int size, std::string_view nameIdentifier, platform::Transform* parent)
        : _poolSize(std::max(size, 0)) {
    // A size of 0 or less gives an empty pool: both heads end at -1 and GetFreeElement returns
    // null.
    _poolElements.reserve(static_cast<std::size_t>(_poolSize));
    _unusedElements.assign(static_cast<std::size_t>(_poolSize), 0);
    _usedElements.assign(static_cast<std::size_t>(_poolSize), -1);
    for (int i = 0; i < _poolSize; ++i) {
        _dummySB.assign(nameIdentifier.data(), nameIdentifier.size());
        _dummySB += "SFXPool";
        _dummySB += std::to_string(i);
        platform::SceneObject* object = platform::SceneObject::Create(_dummySB);
        if (parent) object->transform().SetParent(parent, false);
        auto* element = object->AddComponent<SoundFacadePooledElement>();
        auto* source = object->AddComponent<platform::AudioSource>();
        source->_playOnAwake = false;
        element->_pAudioSource(source);
        _poolElements.emplace_back(element);
        _unusedElements[static_cast<std::size_t>(i)] = i;
    }
    // All slots start out free and the stack is read from its end: with 3 elements it holds 0, 1,
    // 2 and slot 2 is lent first. From here on the two counts, each being head plus one, add up to
    // _poolSize.
    _unusedElementHead = _poolSize - 1;
    _usedElementHead = -1;
}

SoundFacadePooledElement* SoundFacadePool::UsedElementAt(int index) const {
    // Entries past the head hold -1, which must not reach _poolElements as an index.
    if (index < 0 || index > _usedElementHead) return nullptr;
    return _poolElements[static_cast<std::size_t>(_usedElements[static_cast<std::size_t>(index)])].get();
}

SoundFacadePooledElement* SoundFacadePool::GetFreeElement(int priority) {
    if (_unusedElementHead >= 0) {
        const int slot = _unusedElements[static_cast<std::size_t>(_unusedElementHead--)];
        _usedElements[static_cast<std::size_t>(++_usedElementHead)] = slot;
        return _poolElements[static_cast<std::size_t>(slot)].get();
    }
    if (_usedElementHead < 0) return nullptr;
    // The strict comparison and the falling limit pick the lowest priority below the request, and
    // the first one on a tie. For a request of 5 over priorities 4, 1, 1 the limit drops to 4,
    // then to 1, and the second element is taken. If all were 5 or more, the result would be null.
    int limit = priority;
    SoundFacadePooledElement* candidate = nullptr;
    for (int i = 0; i <= _usedElementHead; ++i) {
        SoundFacadePooledElement* element = UsedElementAt(i);
        if (element && element->_pPriority() < limit) {
            candidate = element;
            limit = element->_pPriority();
        }
    }
    if (!candidate) return nullptr;
    // The element keeps its slot and its place in _usedElements, so neither head moves.
    candidate->OnHijack();
    return candidate;
}

SoundFacadePooledElement* SoundFacadePool::GetExistingElementByGroupName(std::string_view soundGroupName) const {
    return FirstWhere([&](const SoundFacadePooledElement& e) {
        return e._pSoundEffectInfo() && e._pSoundEffectInfo()->soundGroupName == soundGroupName;
    });
}

// An element that is not in use matches nothing in the loop, so returning it twice leaves both
// arrays as they were.
void SoundFacadePool::ReturnToPool(SoundFacadePooledElement& element) {
    if (_usedElementHead < 0) return;
    for (int i = 0; i <= _usedElementHead; ++i) {
        const int slot = _usedElements[static_cast<std::size_t>(i)];
        if (_poolElements[static_cast<std::size_t>(slot)].get() != &element) continue;
        // Closes the gap so that the order of use is kept: in a pool of 3, taking slot 0 out of 2,
        // 0, 1 leaves 2, 1, -1. The slot then goes on top of the free stack and is the next one
        // lent.
        for (int j = i; j < _poolSize - 1; ++j)
            _usedElements[static_cast<std::size_t>(j)] = _usedElements[static_cast<std::size_t>(j + 1)];
        _usedElements[static_cast<std::size_t>(_poolSize - 1)] = -1;
        --_usedElementHead;
        _unusedElements[static_cast<std::size_t>(++_unusedElementHead)] = slot;
        return;
    }
}

// The head is read afresh at each step, so an element that a callback takes from the free stack
// joins the end and can be updated in this same walk.
void SoundFacadePool::UpdateUsedElements() {
    // Completion gives elements back during the walk; the one that moves into the freed
    // place is updated next frame.
    for (int i = 0; i <= _usedElementHead; ++i)
        if (SoundFacadePooledElement* e = UsedElementAt(i)) e->UpdateElement();
}

void SoundFacadePool::LateUpdateUsedElements() {
    for (int i = 0; i <= _usedElementHead; ++i)
        if (SoundFacadePooledElement* e = UsedElementAt(i)) e->LateUpdateElement();
}

// Stop does not touch the used list, so the indices hold still during the walk. The template is
// defined in this source file, so code elsewhere cannot instantiate it from the header alone.
template <class Match>
void SoundFacadePool::StopWhere(Match match) {
    for (int i = 0; i <= _usedElementHead; ++i) {
        SoundFacadePooledElement* e = UsedElementAt(i);
        if (e && match(*e)) e->Stop();
    }
}

template <class Match>
SoundFacadePooledElement* SoundFacadePool::FirstWhere(Match match) const {
    for (int i = 0; i <= _usedElementHead; ++i) {
        SoundFacadePooledElement* e = UsedElementAt(i);
        if (e && match(*e)) return e;
    }
    return nullptr;
}

void SoundFacadePool::StopAll() {
    StopWhere([](const SoundFacadePooledElement&) { return true; });
}

void SoundFacadePool::StopAllByGroupName(std::string_view name) {
    StopWhere([&](const SoundFacadePooledElement& e) {
        return e._pSoundEffectInfo() && e._pSoundEffectInfo()->soundGroupName == name;
    });
}

void SoundFacadePool::StopAllByClipName(std::string_view name) {
    StopWhere([&](const SoundFacadePooledElement& e) { return ClipNamed(e._pAudioSource(), name); });
}

void SoundFacadePool::StopAllByTag(std::string_view tag) {
    StopWhere([&](const SoundFacadePooledElement& e) { return e._pTag() == tag; });
}

void SoundFacadePool::StopAllByTransform(const platform::Transform* transform) {
    // Sounds without tracking carry a null transform, so a null argument would otherwise stop all
    // of them.
    if (!transform) return;
    StopWhere([&](const SoundFacadePooledElement& e) { return e._pTrackableTransform() == transform; });
}

// A sound still waiting for its delay is found too, since LoadAudio sets the tag and the clip
// before the start.
platform::AudioSource* SoundFacadePool::FindActiveAudioSourceByTag(std::string_view tag) const {
    SoundFacadePooledElement* e = FirstWhere([&](const SoundFacadePooledElement& x) { return x._pTag() == tag; });
    return e ? e->_pAudioSource() : nullptr;
}

platform::AudioSource* SoundFacadePool::FindActiveAudioSource(std::string_view clipName) const {
    SoundFacadePooledElement* e =
        FirstWhere([&](const SoundFacadePooledElement& x) { return ClipNamed(x._pAudioSource(), clipName); });
    return e ? e->_pAudioSource() : nullptr;
}

void SoundFacadePool::FindActiveAudioSourcesByTag(std::string_view tag,
                                                  std::vector<platform::AudioSource*>& list) const {
    for (int i = 0; i <= _usedElementHead; ++i) {
        SoundFacadePooledElement* e = UsedElementAt(i);
        if (e && e->_pTag() == tag && e->_pAudioSource()) list.push_back(e->_pAudioSource());
    }
}

void SoundFacadePool::FindActiveAudioSources(std::string_view clipName,
                                             std::vector<platform::AudioSource*>& list) const {
    for (int i = 0; i <= _usedElementHead; ++i) {
        SoundFacadePooledElement* e = UsedElementAt(i);
        if (e && ClipNamed(e->_pAudioSource(), clipName)) list.push_back(e->_pAudioSource());
    }
}

SoundFacadePooledElement* SoundFacadePool::FindActiveAudioElementByTransform(
    const platform::Transform* transform) const {
    // Without this check, null would match the first sound that tracks nothing.
    if (!transform) return nullptr;
    return FirstWhere([&](const SoundFacadePooledElement& e) { return e._pTrackableTransform() == transform; });
}

std::string SoundFacadePool::ReportPools() {
    // Shares the buffer the constructor builds names in and returns a copy of it. Free names run
    // from the bottom of the stack up, so the last one listed is the next to be lent.
    _dummySB = "Unused Elements\n";
    for (int i = 0; i <= _unusedElementHead; ++i) {
        _dummySB +=
            _poolElements[static_cast<std::size_t>(_unusedElements[static_cast<std::size_t>(i)])]->sceneObject().name();
        _dummySB += "\n";
    }
    _dummySB += "\n\nUsed Elements\n";
    for (int i = 0; i <= _usedElementHead; ++i) {
        _dummySB += UsedElementAt(i)->sceneObject().name();
        _dummySB += "\n";
    }
    return _dummySB;
}
