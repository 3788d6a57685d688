/*
 * Runs a caller's function once per frame and does nothing while none is set.
 */
#include "framework/net/update_forwarder.h"

#include "platform/scene/scene_object.h"

void UpdateForwarder::OnCreate() { platform::DontDestroyOnLoad(&sceneObject()); }

void UpdateForwarder::OnUpdate() {
    if (OnUpdateFunction) OnUpdateFunction();
}
