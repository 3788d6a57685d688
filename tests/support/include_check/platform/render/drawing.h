#pragma once
// Include-check fixture: a folder that includes only what it builds on.
#include "platform/scene/node.h"
