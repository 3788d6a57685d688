/*
 * Plays clips by keeping one track per known clip and advancing the one that is marked as playing.
 * Sync matches the tracks to the default clip and the list, and binds each new clip to channels in
 * one shared property set. An update moves the track on, samples and applies the pose, sends the
 * events that are due and last ends a finished run. Event receivers may call back into this
 * component or destroy it, so the update works from values read earlier and checks again after
 * each call.
 */
#include "platform/animation/animation.h"

#include <algorithm>

#include "platform/animation/animation_events.h"
#include "platform/core/log.h"
#include "platform/time/time.h"

namespace platform {

Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::clip(AnimationClip* value) {
    _clip = value;
    Sync();
}

void Animation::AddClip(AnimationClip* clip) {
    if (!clip) return;
    for (Ref<AnimationClip>& c : _clips) {
        // The name identifies a clip, so a match is replaced in its slot. Sync then drops the old
        // clip's track together with its play state, unless that clip is still the default.
        if (c && c->name() == clip->name()) {
            c = clip;
            Sync();
            return;
        }
    }
    _clips.emplace_back(clip);
    Sync();
}

void Animation::Sync() {
    // Tracks follow the default clip and the list; their play state survives.
    _tracks.erase(std::remove_if(_tracks.begin(), _tracks.end(),
                                 [&](const Track& t) {
                                     if (!t.clip) return true;
                                     if (t.clip == _clip) return false;
                                     return std::none_of(_clips.begin(), _clips.end(),
                                                         [&](const Ref<AnimationClip>& c) { return c == t.clip; });
                                 }),
                  _tracks.end());
    auto ensure = [&](AnimationClip* c) {
        if (!c) return;
        // A clip that is both the default and in the list gets a single track.
        for (const Track& t : _tracks)
            if (t.clip.get() == c) return;
        Track t;
        t.clip = c;
        // The channels are indices into _props. They outlive a removed track, so a clip that is
        // added again binds to the same ones.
        c->Bind(sceneObject(), _props, t.channels);
        c->ReserveEventStorage(_eventScratch);
        _tracks.push_back(std::move(t));
    };
    ensure(_clip.get());
    for (const Ref<AnimationClip>& c : _clips) ensure(c.get());
}

Animation::Track* Animation::Find(const std::string& name) {
    for (Track& t : _tracks)
        if (t.clip && t.clip->name() == name) return &t;
    return nullptr;
}

const Animation::Track* Animation::Find(const std::string& name) const {
    for (const Track& t : _tracks)
        if (t.clip && t.clip->name() == name) return &t;
    return nullptr;
}

Animation::Track* Animation::Playing() {
    for (Track& t : _tracks)
        if (t.playing && t.clip) return &t;
    return nullptr;
}

AnimationClip* Animation::GetClip(const std::string& name) const {
    const_cast<Animation*>(this)->Sync();
    const Track* t = Find(name);
    return t ? t->clip.get() : nullptr;
}

int Animation::clipCount() const {
    const_cast<Animation*>(this)->Sync();
    return static_cast<int>(_tracks.size());
}

bool Animation::Play() {
    if (!_clip) {
        Log::Warning("[Animation] '" + sceneObject().name() + "' has no default clip to play");
        return false;
    }
    return Play(_clip->name());
}

bool Animation::Play(const std::string& name) {
    Sync();
    Track* track = Find(name);
    if (!track) {
        Log::Warning("[Animation] '" + sceneObject().name() + "' has no clip named '" + name + "'");
        return false;
    }
    // Leaves at most one track playing, which Playing() and time() rely on when they take the
    // first match. The chosen track keeps its own time: stopped others restart from 0, but this
    // one goes on from, say, 1.2 s.
    for (Track& t : _tracks) {
        if (&t != track && t.playing) {
            t.playing = false;
            t.time = 0;
            t.fromStart = true;
        }
    }
    track->playing = true;
    return true;
}

void Animation::Rewind() {
    Sync();
    for (Track& t : _tracks) {
        t.time = 0;
        t.fromStart = true;
    }
}

void Animation::Rewind(const std::string& name) {
    Sync();
    if (Track* t = Find(name)) {
        t->time = 0;
        t->fromStart = true;
    }
}

void Animation::Stop() {
    for (Track& t : _tracks) {
        t.playing = false;
        t.time = 0;
        t.fromStart = true;
    }
}

void Animation::Stop(const std::string& name) {
    if (Track* t = Find(name)) {
        t->playing = false;
        t->time = 0;
        t->fromStart = true;
    }
}

bool Animation::isPlaying() const {
    for (const Track& t : _tracks)
        if (t.playing && t.clip) return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name) const {
    const Track* t = Find(name);
    return t && t->playing && t->clip;
}

float Animation::time() const {
    for (const Track& t : _tracks)
        if (t.playing && t.clip) return static_cast<float>(t.time);
    return 0;
}

// Neither advances the time nor sends events, and does nothing when no clip plays.
void Animation::Sample() {
    Track* t = Playing();
    if (!t) return;
    t->clip->Sample(t->clip->LocalTime(t->time), 1.0f, t->channels, _props);
    _props.Apply();
}

void Animation::Update(float deltaTime) {
    Sync();
    Track* track = Playing();
    if (!track) return;
    AnimationClip* clip = track->clip.get();
    const double before = track->time;
    // Read before it is cleared below, so EventsBetween can tell the first step of a run from
    // later ones.
    const bool fromStart = track->fromStart;
    const double len = clip->length();
    double now = before + deltaTime;
    const bool once = clip->wrapMode() == WrapMode::Once || clip->wrapMode() == WrapMode::Default;
    const bool ends = once && now >= len;
    // Stops exactly at the end: a 1 s clip at 0.98 with a step of 0.05 gets 1, not 1.03. For other
    // wrap modes the track's time keeps growing and LocalTime maps it into the clip.
    if (ends) now = len;
    track->time = now;
    track->fromStart = false;

    // Write the pose first, so that event receivers see the frame they are called in.
    clip->Sample(clip->LocalTime(now), 1.0f, track->channels, _props);
    _props.Apply();

    clip->EventsBetween(before, now, fromStart, _eventScratch);
    if (!_eventScratch.empty()) {
        // A receiver may destroy the clip or this component. The clip is checked before each send
        // and the component right after it, because its members must not be touched once it is
        // gone.
        const Ref<AnimationClip> keep(clip);
        Ref<Animation> self(this);
        DueEvents due(_eventScratch, _sendingEvent, _sendingEvents);
        for (std::size_t d = 0; d < due.size(); ++d) {
            if (!keep) break;
            due.Send(sceneObject(), *keep, d);
            if (!self) return;
        }
    }
    if (ends) {
        // The receivers may have restarted or changed playback; only end the run we began.
        for (Track& t : _tracks) {
            // The exact comparison works because `now` is the very value stored above. If a
            // receiver rewinds a 1 s clip, its time is 0 rather than 1, and the new run goes on.
            if (t.clip.get() == clip && t.playing && t.time == now) {
                t.playing = false;
                t.time = 0;
                t.fromStart = true;
            }
        }
    }
}

void Animation::OnEnable() {
    // Play() does not rewind, so a track that was not stopped resumes at its kept time.
    if (_playAutomatically && _clip) Play();
}

void Animation::OnUpdate() { Update(Time::deltaTime()); }

}  // namespace platform
