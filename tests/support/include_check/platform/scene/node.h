#pragma once
// Include-check fixture: a folder that includes the folder above it.
#include "platform/render/drawing.h"
#include "platform/scene/node_parts.h"
