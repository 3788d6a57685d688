#pragma once
// The loudness of one mixer channel of the sound facade: the player's volume and mute, and
// mutes asked for by any number of systems at once (a channel stays muted while any of
// them still wants it).

#include "framework/screens/boolean_state_requests.h"

class MixerGroupVolume {
public:
    MixerGroupVolume();
    MixerGroupVolume(const MixerGroupVolume&) = delete;
    MixerGroupVolume& operator=(const MixerGroupVolume&) = delete;

    bool _pMute() const { return _requestedMute || _userMute; }
    // True files or updates `requester`'s mute request, false withdraws it.
    void RequestMute(bool wantMute, platform::Object* requester, int priority);

    bool _userMute = false;
    float _volume = 1;  // linear, 0.0001..1
    bool _requestedMute = false;

private:
    BooleanStateRequests _muteRequests;
};
