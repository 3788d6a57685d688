#include "game/screens/screen_loading.h"

EVOLVE_REGISTER_COMPONENT(ScreenLoading);
