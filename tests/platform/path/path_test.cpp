// Bezier paths sampled into vertex paths: arc length, points, directions, rotations and
// closest distances on known shapes; clamping at the ends; world space through the
// owner's transform; scene data; and paths that cannot be used.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/path/track_path.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

constexpr float kR = 10.0f;
// Handle length of the cubic that best fits a quarter circle (radius error under 0.03 %).
constexpr float kQuarter = 0.5522847f * kR;

// A quarter circle of radius kR about the origin in the ground plane, from (R, 0, 0)
// round to (0, 0, R): at angle a the point is (R cos a, 0, R sin a).
BezierPath QuarterCircle() {
    PathAnchor a{{kR, 0, 0}, {}, {0, 0, kQuarter}, 0};
    PathAnchor b{{0, 0, kR}, {kQuarter, 0, 0}, {}, 0};
    return BezierPath({a, b});
}

Vector3 OnCircle(float angleRad) { return {kR * std::cos(angleRad), 0, kR * std::sin(angleRad)}; }
Vector3 TangentOnCircle(float angleRad) { return {-std::sin(angleRad), 0, std::cos(angleRad)}; }

class Paths : public testsupport::EngineTest {};

TEST_F(Paths, AQuarterCircleHasItsArcLengthPointsRotationsAndClosestDistances) {
    const VertexPath path(QuarterCircle(), 0.5f);
    const float arc = Mathf::PI * kR / 2.0f;
    EXPECT_NEAR(path.length(), arc, arc * 5e-4f);
    for (float a : {0.0f, 0.3f, Mathf::PI / 4.0f, 1.2f, Mathf::PI / 2.0f}) {
        SCOPED_TRACE(a);
        const float d = a * kR;
        EXPECT_NEAR(Vector3::Distance(path.GetPointAtDistance(d), OnCircle(a)), 0.0f, 0.02f);
        EXPECT_GT(Vector3::Dot(path.GetDirectionAtDistance(d), TangentOnCircle(a)), 0.9999f);
        const Quaternion q = path.GetRotationAtDistance(d);
        EXPECT_GT(Vector3::Dot(q * Vector3::forward(), TangentOnCircle(a)), 0.9999f);
        EXPECT_GT(Vector3::Dot(q * Vector3::up(), Vector3::up()), 0.9999f);  // flat: the normal is world up
        // From outside and inside the circle, and from above it, the closest place is at angle a.
        EXPECT_NEAR(path.GetClosestDistanceAlongPath(OnCircle(a) * 2.0f), d, 0.01f);
        EXPECT_NEAR(path.GetClosestDistanceAlongPath(OnCircle(a) * 0.5f + Vector3(0, 3, 0)), d, 0.01f);
        EXPECT_NEAR(path.GetClosestDistanceAlongPath(OnCircle(a) * 1.01f), d, 0.01f);
    }
}

TEST_F(Paths, VerticesAreEvenlySpacedAndEndExactlyOnTheLastAnchor) {
    const VertexPath path(QuarterCircle(), 0.5f);
    const int n = path.NumPoints();
    EXPECT_EQ(n, static_cast<int>(std::ceil(path.length() / 0.5f)) + 1);
    EXPECT_LE(path.spacing(), 0.5f);
    for (int i = 0; i + 1 < n; ++i) {
        EXPECT_NEAR(Vector3::Distance(path.GetPoint(i), path.GetPoint(i + 1)), path.spacing(), path.spacing() * 0.01f);
        EXPECT_NEAR(path.GetDistance(i), path.spacing() * static_cast<float>(i), 1e-4f);
        EXPECT_NEAR(Vector3::Dot(path.GetTangent(i), path.GetNormal(i)), 0.0f, 1e-5f);
        EXPECT_NEAR(path.GetTangent(i).magnitude(), 1.0f, 1e-5f);
    }
    EXPECT_EQ(path.GetPoint(0), Vector3(kR, 0, 0));
    EXPECT_EQ(path.GetPoint(n - 1), Vector3(0, 0, kR));
    EXPECT_FLOAT_EQ(path.GetDistance(n - 1), path.length());
}

TEST_F(Paths, DistancesPastEitherEndClampAndNeverWrap) {
    const VertexPath path(QuarterCircle(), 0.5f);
    const float end = path.length();
    for (float d : {-5.0f, -0.001f, std::nanf("")}) {
        EXPECT_EQ(path.GetPointAtDistance(d), Vector3(kR, 0, 0));
        EXPECT_EQ(path.GetRotationAtDistance(d), path.GetRotationAtDistance(0.0f));
    }
    for (float d : {end, end + 0.001f, end + 100.0f, 1e30f}) {
        EXPECT_EQ(path.GetPointAtDistance(d), Vector3(0, 0, kR));
        EXPECT_EQ(path.GetDirectionAtDistance(d), path.GetTangent(path.NumPoints() - 1));
        EXPECT_EQ(path.GetRotationAtDistance(d), path.GetRotationAtDistance(end));
    }
    // Points beyond the ends are closest to the ends.
    EXPECT_FLOAT_EQ(path.GetClosestDistanceAlongPath(Vector3(kR + 5, 0, -20)), 0.0f);
    EXPECT_FLOAT_EQ(path.GetClosestDistanceAlongPath(Vector3(-20, 0, kR + 5)), end);
}

TEST_F(Paths, AutoSmoothedPathsPassThroughTheirPointsWithoutKinks) {
    const std::vector<Vector3> points = {{0, 0, 0}, {0, 0, 20}, {15, 2, 30}, {15, 0, 60}, {-5, 0, 64}};
    const BezierPath shape = BezierPath::Through(points);
    const VertexPath path(shape, 0.5f);
    for (const Vector3& p : points) {
        EXPECT_NEAR(Vector3::Distance(path.GetClosestPointOnPath(p), p), 0.0f, 0.01f);
    }
    // Each anchor is left in the direction it is entered (no kink), and the handles make
    // neither loops nor cusps.
    for (int s = 0; s + 1 < shape.NumSegments(); ++s) {
        SCOPED_TRACE(s);
        const Vector3 in = shape.Segment(s).Derivative(1.0f);
        const Vector3 out = shape.Segment(s + 1).Derivative(0.0f);
        EXPECT_GT(in.magnitude(), 1.0f);
        EXPECT_LT(Vector3::Angle(in, out), 0.05f);
    }
    float sharpest = 0.0f;
    for (int i = 0; i + 1 < path.NumPoints(); ++i)
        sharpest = std::max(sharpest, Vector3::Angle(path.GetTangent(i), path.GetTangent(i + 1)));
    EXPECT_LT(sharpest, 10.0f);
    // Points in a line make that line.
    const VertexPath line(BezierPath::Through({{0, 0, 0}, {0, 0, 10}, {0, 0, 30}}), 1.0f);
    EXPECT_NEAR(line.length(), 30.0f, 1e-3f);
    EXPECT_EQ(line.GetPointAtDistance(12.5f), Vector3(0, 0, 12.5f));
}

TEST_F(Paths, NormalsFollowTheSlopeAndRollWithTheAnchorAngles) {
    // A ramp: straight, then up a hill. The normal stays perpendicular and leans back.
    std::vector<Vector3> ramp = {{0, 0, 0}, {0, 0, 20}, {0, 10, 40}, {0, 10, 60}};
    const VertexPath rmf(BezierPath::Through(ramp), 0.5f);
    const VertexPath up(BezierPath::Through(ramp), 0.5f, PathNormals::WorldUp);
    for (const VertexPath* p : {&rmf, &up}) {
        const Vector3 n = p->GetNormalAtDistance(p->GetClosestDistanceAlongPath({0, 5, 30}));
        EXPECT_GT(n.y, 0.8f);
        EXPECT_LT(n.z, -0.2f);
        EXPECT_NEAR(n.x, 0.0f, 1e-4f);
        EXPECT_EQ(p->GetNormalAtDistance(p->length()), Vector3::up());
    }
    // Anchor angles roll the normal about the direction of travel: +90 tips it to the left.
    PathAnchor a{{0, 0, 0}, {}, {}, 90.0f};
    PathAnchor b{{0, 0, 10}, {}, {}, 90.0f};
    const VertexPath banked(BezierPath({a, b}, true), 1.0f);
    EXPECT_EQ(banked.GetNormalAtDistance(5.0f), Vector3::left());
    a.angle = 0.0f;
    const VertexPath twisting(BezierPath({a, b}, true), 1.0f);
    EXPECT_EQ(twisting.GetNormal(0), Vector3::up());
    EXPECT_EQ(twisting.GetNormalAtDistance(5.0f), (Vector3::up() + Vector3::left()).normalized());
}

TEST_F(Paths, TrackPathAnswersInWorldSpaceAndFollowsItsTransform) {
    SceneObject* o = SceneObject::Create("Track");
    o->transform().position(Vector3(100, 0, 0));
    o->transform().rotation(Quaternion::Euler(0, 90, 0));  // local forward = world right
    auto* track = o->AddComponent<TrackPath>();
    track->SetPoints({{0, 0, 0}, {0, 0, 50}});
    const VertexPath& path = track->path();
    EXPECT_NEAR(path.length(), 50.0f, 1e-3f);
    EXPECT_EQ(path.GetPointAtDistance(10.0f), Vector3(110, 0, 0));
    EXPECT_EQ(path.GetDirectionAtDistance(10.0f), Vector3::right());
    EXPECT_EQ(path.GetRotationAtDistance(10.0f) * Vector3::forward(), Vector3::right());
    EXPECT_NEAR(path.GetClosestDistanceAlongPath(Vector3(120, 7, 3)), 20.0f, 1e-3f);
    EXPECT_EQ(path.GetPoint(path.NumPoints() - 1), Vector3(150, 0, 0));

    o->transform().position(Vector3(0, 5, 0));  // no rebuild needed
    EXPECT_EQ(path.GetPointAtDistance(10.0f), Vector3(10, 5, 0));
    EXPECT_NEAR(path.GetClosestDistanceAlongPath(Vector3(30, 0, 0)), 30.0f, 1e-3f);

    // A copy answers for its own transform.
    SceneObject* copy = Instantiate(*o);
    copy->transform().position(Vector3(0, 0, -7));
    EXPECT_EQ(copy->GetComponent<TrackPath>()->path().GetPointAtDistance(10.0f), Vector3(10, 0, -7));
    EXPECT_EQ(path.GetPointAtDistance(10.0f), Vector3(10, 5, 0));
}

TEST_F(Paths, SceneDataAuthorsATrackPath) {
    WriteAsset("scenes/Track.json", R"({"objects": [{"name": "Track", "position": [0, 0, 5], "components": [
      {"type": "TrackPath", "_spacing": 1.0, "_autoSmooth": false, "_normals": "WorldUp", "_anchors": [
        [10, 0, 0],
        {"position": [0, 0, 10], "in": [5.522847, 0, 0], "angle": 0}]}]}]})");
    // The first anchor's out handle is missing: the arc starts straight at the chord's end.
    ASSERT_NE(SceneManager::LoadSceneImmediate("Track"), nullptr);
    auto* track = FindObjectOfType<TrackPath>();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->anchors().size(), 2u);
    EXPECT_EQ(track->normals(), PathNormals::WorldUp);
    EXPECT_EQ(track->path().GetPoint(0), Vector3(10, 0, 5));
    EXPECT_LE(track->path().spacing(), 1.0f);
    EXPECT_EQ(track->path().GetPoint(track->path().NumPoints() - 1), Vector3(0, 0, 15));

    LogCapture log;
    WriteAsset("scenes/Bad.json", R"({"objects": [{"name": "Track", "components": [
      {"type": "TrackPath", "_anchors": [[0, 0, 0], {"position": [0, 0, 1], "handle": [1, 0, 0]}]}]}]})");
    EXPECT_EQ(SceneManager::LoadSceneImmediate("Bad"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "unknown anchor key"));
}

TEST_F(Paths, UnusablePathsAreReportedAndAnsweredSafely) {
    LogCapture log;
    SceneObject* o = SceneObject::Create("Broken");
    o->transform().position(Vector3(1, 2, 3));
    auto* track = o->AddComponent<TrackPath>();
    // No anchors: an empty path answers the origin.
    const VertexPath& none = track->path();
    EXPECT_TRUE(log.Contains(LogType::Error, "TrackPath on 'Broken': a path needs at least two anchors"));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.length(), 0.0f);
    EXPECT_EQ(none.GetPointAtDistance(3.0f), Vector3());
    EXPECT_EQ(none.GetClosestDistanceAlongPath(Vector3(5, 5, 5)), 0.0f);
    EXPECT_EQ(none.GetRotationAtDistance(3.0f), o->transform().rotation());

    // One anchor: a path of one point, in world space.
    track->SetPoints({{4, 0, 0}});
    EXPECT_EQ(track->path().NumPoints(), 1);
    EXPECT_EQ(track->path().GetPointAtDistance(10.0f), Vector3(5, 2, 3));

    // Numbers that are not finite, and a spacing that is not positive.
    log.Clear();
    track->SetPoints({{0, 0, 0}, {0, std::nanf(""), 1}});
    EXPECT_TRUE(log.Contains(LogType::Error, "anchor 1 has a number that is not finite"));
    EXPECT_TRUE(track->path().empty());
    log.Clear();
    track->SetPoints({{0, 0, 0}, {0, 0, 10}});
    track->spacing(0.0f);
    EXPECT_TRUE(log.Contains(LogType::Warning, "not a positive number"));
    EXPECT_EQ(track->path().NumPoints(), 21);  // the default half-metre spacing

    // An index out of range is clamped and reported.
    log.Clear();
    EXPECT_EQ(track->path().GetPoint(99), track->path().GetPoint(20));
    EXPECT_EQ(track->path().GetPoint(-1), track->path().GetPoint(0));
    EXPECT_EQ(log.Count(LogType::Error), 2);
}

TEST_F(Paths, AHugeVertexCountIsRefused) {
    LogCapture log;
    const VertexPath path(BezierPath::Through({{0, 0, 0}, {0, 0, 2000}}), 1e-6f);
    EXPECT_TRUE(log.Contains(LogType::Warning, "more than a million"));
    EXPECT_LE(path.NumPoints(), 1'000'001);
    EXPECT_NEAR(path.length(), 2000.0f, 0.01f);
}

}  // namespace
