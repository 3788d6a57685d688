#include "game/screens/screen_loading.h"
