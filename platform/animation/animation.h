#pragma once
// The legacy clip player: plays one clip at a time on its object and children, without a
// state machine.
//
// Play(name) starts the clip (stopping any other) from its current time; playing a clip
// that is already playing changes nothing, so "Rewind(); Play();" restarts it. Stop()
// stops every clip and rewinds it; the pose stays where it was. A clip advances by game
// time in the update step (execution order 1000) and is written there: Play and Rewind
// take effect in the next update. At the end of a clip whose wrap mode is Once (or
// Default) the last pose is written, events up to the end are called and the clip stops
// and rewinds; ClampForever holds the last pose and keeps playing; Loop and PingPong
// repeat. Events call named methods on this object's components (see animation_events.h).
// With playAutomatically, enabling the component plays the default clip.
// A clip is found by name: its asset name (the file name without extension).

#include <string>
#include <vector>

#include "platform/animation/animation_bindings.h"
#include "platform/animation/animation_clip.h"
#include "platform/scene/scene_object.h"

namespace platform {

class Animation : public Component {
public:
    Animation();
    ~Animation() override;

    AnimationClip* clip() const { return _clip.get(); }
    void clip(AnimationClip* value);
    bool playAutomatically() const { return _playAutomatically; }
    void playAutomatically(bool value) { _playAutomatically = value; }

    // Adds a clip to the list (a clip of the same name is replaced).
    void AddClip(AnimationClip* clip);
    AnimationClip* GetClip(const std::string& name) const;
    int clipCount() const;

    // The default clip; false (with a warning) when there is none.
    bool Play();
    // False (with a warning) when no clip has this name.
    bool Play(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    void Stop();
    void Stop(const std::string& name);
    bool isPlaying() const;
    bool IsPlaying(const std::string& name) const;
    // The playing clip's time in seconds (not wrapped); 0 when nothing plays.
    float time() const;

    // Writes the playing clip's values now (instead of at the next update).
    void Sample();
    // Advances by `deltaTime` seconds now (the update step calls this).
    void Update(float deltaTime);

    void OnEnable() override;
    void OnUpdate() override;

    static void Describe(TypeBuilder<Animation>& t) {
        t.Field("_clip", &Animation::_clip).Field("_clips", &Animation::_clips);
        t.Field("_playAutomatically", &Animation::_playAutomatically);
        t.ExecutionOrder(1000);
    }

private:
    struct Track {
        Ref<AnimationClip> clip;
        std::vector<int> channels;
        double time = 0;
        bool playing = false;
        bool fromStart = true;
    };
    void Sync();
    Track* Find(const std::string& name);
    const Track* Find(const std::string& name) const;
    Track* Playing();

    Ref<AnimationClip> _clip;
    std::vector<Ref<AnimationClip>> _clips;
    bool _playAutomatically = true;

    std::vector<Track> _tracks;
    AnimatedProperties _props;
    std::vector<int> _eventScratch;
    AnimationEvent _sendingEvent;  // see DueEvents
    bool _sendingEvents = false;
};

}  // namespace platform
