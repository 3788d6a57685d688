#include "framework/startup/dont_destroy_on_load.h"

EVOLVE_REGISTER_COMPONENT(DontDestroyOnLoad);

void DontDestroyOnLoad::OnCreate() { platform::DontDestroyOnLoad(&sceneObject()); }
