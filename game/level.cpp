/*
 * Logs an error when a level is enabled without its track, and registers both fields by name for
 * authored data.
 */
#include "game/level.h"

#include <string>

#include "platform/core/log.h"

void Level::OnEnable() {
    if (!_trackPath) platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + " Track Route reference is missing!");
}

void Level::Describe(platform::TypeBuilder<Level>& t) {
    t.Field("_evolutionType", &Level::_evolutionType).Field("_trackPath", &Level::_trackPath);
}
