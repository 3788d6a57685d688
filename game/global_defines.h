#pragma once
// Names the game's code and its authored content agree on.

namespace GlobalDefines {

// Every vehicle object carries this tag; the track objects look for it.
inline constexpr const char* TAG_VEHICLE = "Vehicle";

// Physics layers of the vehicle and of the road.
inline constexpr int LAYER_VEHICLE = 11;
inline constexpr int LAYER_ROAD = 12;

// Sound-group ids of the sound facade.
inline constexpr const char* AUDIOGROUP_SFX_WALL_BREAK = "WALL_BREAK";
inline constexpr const char* AUDIOGROUP_SFX_CROWD_CHEER = "CROWD_CHEER";
inline constexpr const char* AUDIOGROUP_SFX_IMPACT = "IMPACT";
inline constexpr const char* AUDIOGROUP_SFX_EVOLVE = "EVOLVE";
inline constexpr const char* AUDIOGROUP_SFX_REMOVE_POINT = "REMOVE_POINT";
inline constexpr const char* AUDIOGROUP_SFX_LAUNCH = "LAUNCH";
inline constexpr const char* AUDIOGROUP_SFX_EXPLODE = "EXPLODE";
inline constexpr const char* AUDIOGROUP_SFX_POWER_UP = "POWER_UP";

}  // namespace GlobalDefines
