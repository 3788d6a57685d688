/*
 * Exempts its object from scene unloading as soon as it is created.
 */
#include "framework/startup/dont_destroy_on_load.h"

void DontDestroyOnLoad::OnCreate() { platform::DontDestroyOnLoad(&sceneObject()); }
