/*
 * Checks planes, rays, rectangles and boxes with small numbers that can be worked out by hand.
 * Rays are used against both planes and boxes, and their directions are normalised on
 * construction, so the reported distances are in world units. Edge rules differ by type: a Rect
 * leaves out its far edge, while Bounds includes its faces. Where a query writes a distance, the
 * variable starts with a value that no case expects, so an output left unwritten is noticed.
 */
#include <gtest/gtest.h>

#include "math_test_support.h"
#include "platform/math/math.h"

using math_test::Near;
using platform::Bounds;
using platform::Plane;
using platform::Ray;
using platform::Rect;
using platform::Vector2;
using platform::Vector3;

TEST(Plane, ConstructionAndSignedDistance) {
    const Plane ground(Vector3(0, 5, 0), Vector3(0, 2, 0));  // normal normalised, through y = 2
    EXPECT_EQ(ground.normal, Vector3::up());
    // distance is the offset added to Dot(normal, point), not the height of the plane. A plane
    // facing up through y = 2 has -2, and a point at y = 5 is then 5 - 2 = 3 in front.
    EXPECT_FLOAT_EQ(ground.distance, -2.0f);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({7, 5, -3}), 3.0f);
    EXPECT_TRUE(ground.GetSide({0, 3, 0}));
    EXPECT_FALSE(ground.GetSide({0, 1, 0}));
    EXPECT_EQ(ground.ClosestPointOnPlane({4, -6, 1}), Vector3(4, 2, 1));

    // Three points: normal = Cross(b - a, c - a).
    const Plane fromPoints(Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(1, 1, 0));
    // b - a is (0, 0, 1) and c - a is (1, 0, 0), whose cross product is (0, 1, 0). Swapping the
    // last two points turns the normal round, so their order decides which side is the front.
    EXPECT_EQ(fromPoints.normal, Vector3::up());
    EXPECT_NEAR(fromPoints.GetDistanceToPoint({3, 1, 9}), 0.0f, 1e-6f);
    EXPECT_EQ(Plane(Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(0, 1, 1)).normal, Vector3::down());

    // Only the part of the shift along the normal matters: y = 2 moves to y = 5, and the sideways
    // 1s change nothing.
    Plane moved = Plane::Translate(ground, {1, 3, 1});
    EXPECT_NEAR(moved.GetDistanceToPoint({0, 5, 0}), 0.0f, 1e-6f);
    moved.Flip();
    EXPECT_EQ(moved.normal, Vector3::down());
    // Flipping keeps the plane at y = 5 but swaps its sides, so a point at y = 4 is now 1 in
    // front.
    EXPECT_NEAR(moved.GetDistanceToPoint({0, 4, 0}), 1.0f, 1e-6f);
}

TEST(Plane, RaycastReportsDistanceAndOnlyHitsInFront) {
    const Plane ground(Vector3::up(), Vector3::zero());
    struct Case {
        const char* what;
        Ray ray;
        bool hit;
        float enter;
    };
    // The slanted direction (4, -3) has length 5 and falls 0.6 per unit, so a height of 3 is
    // reached after 5. A plane behind the origin is no hit but still gives its negative distance,
    // while a parallel ray gives 0. Callers need the returned bool to tell these apart.
    const Case cases[] = {
        {"straight down", Ray({0, 10, 0}, {0, -1, 0}), true, 10.0f},
        {"slanted, unnormalised direction", Ray({0, 3, 0}, {4, -3, 0}), true, 5.0f},
        {"from below upwards", Ray({0, -2, 0}, {0, 1, 0}), true, 2.0f},
        {"pointing away: behind the origin", Ray({0, 10, 0}, {0, 1, 0}), false, -10.0f},
        {"parallel", Ray({0, 1, 0}, {1, 0, 0}), false, 0.0f},
        {"parallel in the plane", Ray({0, 0, 0}, {0, 0, 1}), false, 0.0f},
    };
    for (const Case& c : cases) {
        float enter = 123.0f;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit) << c.what;
        EXPECT_NEAR(enter, c.enter, 1e-5f) << c.what;
        if (c.hit) {
            EXPECT_NEAR(ground.GetDistanceToPoint(c.ray.GetPoint(enter)), 0.0f, 1e-5f) << c.what;
        }
    }
}

TEST(Ray, NormalisesItsDirection) {
    const Ray ray({1, 1, 1}, {0, 0, 10});
    EXPECT_EQ(ray.direction, Vector3::forward());
    EXPECT_EQ(ray.GetPoint(2.5f), Vector3(1, 1, 3.5f));
}

TEST(Rect, EdgesSettersContainsAndOverlaps) {
    Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.xMax(), 40.0f);
    EXPECT_EQ(r.yMax(), 60.0f);
    EXPECT_EQ(r.center(), Vector2(25, 40));
    EXPECT_EQ(r.size(), Vector2(30, 40));
    EXPECT_EQ(Rect::MinMaxRect(10, 20, 40, 60), r);

    // The arguments are x, y, width and height. Moving one edge keeps the opposite one, so the
    // width grows from 30 to 40 here, whereas setting the center moves the whole rectangle.
    r.xMin(0);  // keeps xMax
    EXPECT_EQ(r, Rect(0, 20, 40, 40));
    r.yMax(30);  // keeps yMin
    EXPECT_EQ(r, Rect(0, 20, 40, 10));
    r.center({0, 0});  // keeps the size
    EXPECT_EQ(r, Rect(-20, -5, 40, 10));
    EXPECT_NE(r, Rect(-20, -5, 40, 10.001f));

    const Rect box(0, 0, 10, 10);
    EXPECT_TRUE(box.Contains(Vector2(0, 0)));
    EXPECT_TRUE(box.Contains(Vector2(9.99f, 5)));
    EXPECT_FALSE(box.Contains(Vector2(10, 5)));  // max edge excluded
    EXPECT_FALSE(box.Contains(Vector2(-0.01f, 5)));
    // A negative width puts the far edge left of x. Such a rectangle contains points only when the
    // second argument allows inverted sizes.
    EXPECT_FALSE(Rect(10, 0, -10, 10).Contains(Vector2(5, 5)));
    EXPECT_TRUE(Rect(10, 0, -10, 10).Contains(Vector2(5, 5), true));
    EXPECT_TRUE(box.Overlaps(Rect(9, 9, 5, 5)));
    EXPECT_FALSE(box.Overlaps(Rect(10, 0, 5, 5)));  // touching is not overlapping
    // The union spans x from 0 to 21 and y from -5 to 10, so its height is 15.
    EXPECT_EQ(Rect::Union(box, Rect(20, -5, 1, 1)), Rect(0, -5, 21, 15));
    EXPECT_EQ(Rect::NormalizedToPoint(box, {0.25f, 1}), Vector2(2.5f, 10));
}

TEST(Bounds, GrowsContainsAndIntersects) {
    Bounds b = Bounds::FromCenterSize({0, 0, 0}, {2, 2, 2});
    // extents are half the size, and so is the second value in the brace form used below.
    EXPECT_EQ(b.extents, Vector3::one());
    EXPECT_EQ(b.min(), -Vector3::one());
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(3, 1, 1));
    EXPECT_EQ(b.center, Vector3(1, 0, 0));
    // This box covers y from 9 to 11, so only the top face moves.
    b.Encapsulate(Bounds{{0, 10, 0}, {1, 1, 1}});
    EXPECT_EQ(b.max(), Vector3(3, 11, 1));
    // Expand adds to the full size, so each face moves out by half the amount: 3 becomes 4 and 11
    // becomes 12.
    b.Expand(2.0f);
    EXPECT_EQ(b.max(), Vector3(4, 12, 2));

    const Bounds unit{{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(unit.Contains({1, 1, 1}));  // faces included
    EXPECT_FALSE(unit.Contains({1.01f, 0, 0}));
    EXPECT_TRUE(unit.Intersects(Bounds{{2, 0, 0}, {1, 1, 1}}));  // touching
    EXPECT_FALSE(unit.Intersects(Bounds{{2.5f, 0, 0}, {1, 1, 1}}));
    // Each axis is clamped on its own, and a point inside comes back unchanged.
    EXPECT_EQ(unit.ClosestPoint({5, 0.5f, -3}), Vector3(1, 0.5f, -1));
    EXPECT_EQ(unit.ClosestPoint({0.2f, 0.5f, -0.3f}), Vector3(0.2f, 0.5f, -0.3f));
}

TEST(Bounds, IntersectRayFindsTheEntryDistance) {
    const Bounds box{{0, 0, 10}, {1, 1, 1}};
    struct Case {
        const char* what;
        Ray ray;
        bool hit;
        float distance;
    };
    // The box covers z from 9 to 11 and x from -1 to 1. The diagonal ray reaches x = -1 and z = 9
    // together after 9 along each axis, which is 9 * sqrt(2) along the ray. The last ray is
    // already at x = 2.7 when it reaches z = 9. A miss gives 0, the same as starting inside, so
    // only the bool separates them.
    const Case cases[] = {
        {"head on", Ray({0, 0, 0}, {0, 0, 1}), true, 9.0f},
        {"diagonal", Ray({-10, 0, 0}, {10, 0, 10}), true, 9.0f * 1.41421356f},
        {"starting inside", Ray({0, 0.5f, 10}, {1, 0, 0}), true, 0.0f},
        {"box behind", Ray({0, 0, 0}, {0, 0, -1}), false, 0.0f},
        {"parallel outside a slab", Ray({0, 2, 0}, {0, 0, 1}), false, 0.0f},
        {"passes beside", Ray({0, 0, 0}, {0.3f, 0, 1}), false, 0.0f},
    };
    for (const Case& c : cases) {
        float distance = -1.0f;
        EXPECT_EQ(box.IntersectRay(c.ray, distance), c.hit) << c.what;
        EXPECT_NEAR(distance, c.distance, 1e-4f) << c.what;
    }
}
