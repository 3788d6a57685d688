/*
 * Holds the project-wide physics settings, gravity and the layer collision matrix, in one static
 * object, and forwards ray casts to the physics world. Settings can be changed before a world
 * exists: gravity is stored here, passed on if there is a world, and read by the PhysicsWorld
 * constructor otherwise. The matrix is not pushed anywhere; the world asks for a pair's bit
 * whenever it checks that pair. LoadSettings feeds a JSON object through the same setters, key by
 * key.
 */
#include "platform/physics/physics.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/time/time.h"

namespace platform {

namespace {
constexpr Vector3 kDefaultGravity{0.0f, -9.81f, 0.0f};

struct Settings {
    Vector3 gravity = kDefaultGravity;
    // Bit b of row a is set when layers a and b ignore each other. Writers must change both rows,
    // because a reader looks at one of them.
    std::uint32_t ignore[Physics::kLayerCount] = {};  // row per layer, bit per other layer
};
Settings& S() {
    static Settings s;
    return s;
}

// Also keeps the shifts by a layer number below the 32 bits of a row.
bool ValidLayer(int layer) { return layer >= 0 && layer < Physics::kLayerCount; }

// Both outputs may already be written when this returns false, so they count only after a true
// result.
bool ReadLayerPair(const Json& item, int& a, int& b) {
    if (!item.is_array() || item.size() != 2 || !item[0].is_number_integer() || !item[1].is_number_integer())
        return false;
    a = item[0].get<int>();
    b = item[1].get<int>();
    return ValidLayer(a) && ValidLayer(b);
}
}  // namespace

Vector3 Physics::gravity() { return S().gravity; }

void Physics::gravity(const Vector3& value) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
        Log::Error("Physics: gravity must be finite; it stays as it was");
        return;
    }
    S().gravity = value;
    if (PhysicsWorld::exists()) PhysicsWorld::Get().SetGravity(value);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
        Log::Error("Physics: layers must be between 0 and 31 (got " + std::to_string(layerA) + ", " +
                   std::to_string(layerB) + ")");
        return;
    }
    auto& rows = S().ignore;
    if (ignore) {
        // For layers 11 and 12 this sets bit 12 of row 11 and bit 11 of row 12. With equal layers
        // both lines write the same bit.
        rows[layerA] |= 1u << layerB;
        rows[layerB] |= 1u << layerA;
    } else {
        rows[layerA] &= ~(1u << layerB);
        rows[layerB] &= ~(1u << layerA);
    }
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    // Layers out of range read as not ignored, without a log line, since the world calls this for
    // pairs during a step.
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
    return (S().ignore[layerA] >> layerB) & 1u;
}

void Physics::ResetSettings() {
    for (auto& row : S().ignore) row = 0;
    // Goes through the setter so that a running world follows too. The fixed timestep is left
    // alone.
    gravity(kDefaultGravity);
}

bool Physics::LoadSettings(const Json& settings) {
    // Null stands for a project without physics settings: the current values stay and the result
    // is success.
    if (settings.is_null()) return true;
    if (!settings.is_object()) {
        Log::Error("Physics settings: expected an object, got " + std::string(settings.type_name()));
        return false;
    }
    bool ok = true;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "gravity") {
            bool valid = value.is_array() && value.size() == 3;
            float g[3] = {};
            // The loop stops at the first bad element, because valid is part of its condition.
            for (std::size_t i = 0; valid && i < 3; ++i) {
                valid = value[i].is_number() && std::isfinite(value[i].get<double>());
                if (valid) g[i] = value[i].get<float>();
            }
            if (!valid) {
                Log::Error("Physics settings: \"gravity\" must be an array of three finite numbers");
                ok = false;
                continue;
            }
            gravity(Vector3(g[0], g[1], g[2]));
        } else if (key == "fixedTimestep") {
            // The type test comes first so that the value is read as a number only when it is one.
            const bool valid = value.is_number() && std::isfinite(value.get<double>()) && value.get<double>() >= 1e-4 &&
                               value.get<double>() <= 1.0;
            if (!valid) {
                Log::Error("Physics settings: \"fixedTimestep\" must be a number of seconds between 0.0001 and 1");
                ok = false;
                continue;
            }
            Time::fixedDeltaTime(value.get<float>());
        } else if (key == "ignoreCollisions") {
            bool valid = value.is_array();
            int a = 0, b = 0;
            // The whole list is checked before the matrix is touched, so one bad pair leaves the
            // old matrix intact. An empty list is valid and clears it.
            for (std::size_t i = 0; valid && i < value.size(); ++i) valid = ReadLayerPair(value[i], a, b);
            if (!valid) {
                Log::Error(
                    "Physics settings: \"ignoreCollisions\" must be a list of [layer, layer] pairs of "
                    "integers 0..31; the collision matrix stays as it was");
                ok = false;
                continue;
            }
            for (auto& row : S().ignore) row = 0;
            for (const Json& item : value) {
                ReadLayerPair(item, a, b);
                IgnoreLayerCollision(a, b, true);
            }
        } else {
            // An unknown key does not turn the result false.
            Log::Warning("Physics settings: unknown key \"" + key + "\" ignored");
        }
    }
    return ok;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                      int layerMask) {
    // Without a world there is nothing to hit, and calling Get() here would create one.
    if (!PhysicsWorld::exists()) return false;
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, &hit, layerMask);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask) {
    if (!PhysicsWorld::exists()) return false;
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, nullptr, layerMask);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    return Raycast(ray.origin, ray.direction, maxDistance, hit, layerMask);
}

}  // namespace platform
