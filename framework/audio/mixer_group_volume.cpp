/*
 * Turns the mute requests of many systems into one flag, which the request list sets through a
 * callback.
 */
#include "framework/audio/mixer_group_volume.h"

MixerGroupVolume::MixerGroupVolume()
        : _muteRequests([this](bool state) { _requestedMute = state; }, [this] { return _requestedMute; }, false) {}

void MixerGroupVolume::RequestMute(bool wantMute, platform::Object* requester, int priority) {
    _muteRequests.RequestState(wantMute, requester, priority, true);
}
