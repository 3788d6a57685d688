#pragma once
// The ears of the scene: 3D voices are heard from the active listener's position and orientation.
//
// Any number of listeners may exist, but one is live: the one enabled most recently (a warning is
// logged when a second one is enabled while another is). With none, voices are heard from the origin,
// looking along +z. The listener's pose is plain data: whoever owns it copies a transform into it
// every frame.

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace platform::audio {

class AudioListener {
public:
    AudioListener();  // enabled
    ~AudioListener();
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);

    Vector3 position() const { return _position; }
    void SetPosition(Vector3 position) { _position = position; }
    Quaternion rotation() const { return _rotation; }
    void SetRotation(Quaternion rotation);

    // The live listener, or null.
    static AudioListener* Active();

    // Master volume of everything heard, 0..1 (the device applies it at once).
    static float volume();
    static void SetVolume(float volume);

private:
    Vector3 _position = Vector3::zero();
    Quaternion _rotation = Quaternion::identity();
    bool _enabled = false;
};

}  // namespace platform::audio
