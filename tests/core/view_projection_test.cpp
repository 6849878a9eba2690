// The one view record's cone tests, crossings and clippers, which the
// render, the views, the effects and picking all call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/view_projection.h"

namespace hv {
namespace {

ViewProjection SquareCone() {
  ViewProjection v;
  v.FocalFactor = 40;
  v.ProjectionCentreX = 40;
  v.ProjectionCentreY = 30;
  v.ViewConeSlopeX = 1;
  v.ViewConeSlopeY = 0.75;
  return v;
}

// The render's copy classed a point whose depth is not a number as inside
// (its near test asked z < 1.001); the views' copy did not. Every caller
// divides by z next, so such a point is outside.
TEST(ViewProjection, APointWithNoDepthIsOutsideTheNearPlane) {
  const ViewProjection v = SquareCone();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ViewConeOutcode(v, 0, 0, nan), 5);
  EXPECT_EQ(ViewConeOutcode(v, 0, 0, 1.001), 0);
  EXPECT_EQ(ViewConeOutcode(v, 0, 0, 1.0), 5);
  EXPECT_EQ(ViewConeOutcode(v, 20, 20, 10), 1) << "above and right: the first test";
  EXPECT_EQ(ViewConeOutcode(v, 10.0005, 0, 10), 0) << "within the tolerance";
  EXPECT_EQ(ClipTestAgainstPlane(v, 2, 10.0005, 0, 10), 2) << "no tolerance for one plane";
  EXPECT_EQ(ClipTestAgainstPlane(v, 7, 1e9, 1e9, -1), 0);
}

TEST(ViewProjection, CrossingsOfEachPlaneLieOnIt) {
  const ViewProjection v = SquareCone();
  const Coords3 a{0, 0, 5}, b{40, -30, 15};
  for (int plane = 1; plane <= 5; ++plane) {
    Coords3 at{7, 7, 7};
    const bool found = ConePlaneCrossingPoint(v, plane, a, b, at);
    if (!found) {
      EXPECT_EQ(at, (Coords3{7, 7, 7})) << plane;
      continue;
    }
    const double onPlane[] = {0, at[1] - at[2] * 0.75, at[0] - at[2], -at[1] - at[2] * 0.75,
                              -at[0] - at[2], at[2] - 1};
    EXPECT_NEAR(onPlane[plane], 0, 1e-9) << plane;
  }
  double t = 3;
  EXPECT_FALSE(ConePlaneCrossing(v, 5, {0, 0, 2}, {5, 0, 2}, t)) << "parallel to z = 1";
  EXPECT_FALSE(ConePlaneCrossing(v, 6, a, b, t));
  EXPECT_EQ(t, 3);
}

struct SegmentCase {
  const char* name;
  Coords3 a, b;
  SegmentClip expected;
};

TEST(ViewProjection, SegmentsClippedToTheCone) {
  const ViewProjection v = SquareCone();
  const SegmentCase cases[] = {
      {"wholly inside", {0, 0, 10}, {5, 5, 20}, SegmentClip::Inside},
      {"from behind the eye into the view", {0, 0, -10}, {0, 0, 50}, SegmentClip::Clipped},
      {"both ends at or behind the eye", {0, 0, 1}, {3, 3, -5}, SegmentClip::Hidden},
      {"both above the top plane", {0, 100, 10}, {5, 200, 20}, SegmentClip::Hidden},
      {"right of the cone wherever it is in front", {0, 0, -10}, {100, 0, 20}, SegmentClip::Hidden},
      // In through the near plane, out through the right side: x = z at
      // t = 1/11, z = 1.36. The near plane puts the first end on z = 1,
      // which the outcode counts as outside; the segment was lost.
      {"in through the near plane, out through a side", {0, 0, 0.5}, {15, 0, 10}, SegmentClip::Clipped},
  };
  for (const SegmentCase& c : cases) {
    Coords3 a = c.a, b = c.b;
    EXPECT_EQ(ClipSegmentToViewCone(v, a, b), c.expected) << c.name;
  }
  Coords3 a{0, 0, 0.5}, b{15, 0, 10};
  ASSERT_EQ(ClipSegmentToViewCone(v, a, b), SegmentClip::Clipped);
  EXPECT_NEAR(a[2], 1, 1e-12);
  EXPECT_NEAR(a[0], 15 * 0.5 / 9.5, 1e-12);
  EXPECT_NEAR(b[0], b[2], 1e-9) << "the far end on the right side";
  EXPECT_NEAR(b[2], 0.5 + 9.5 / 11, 1e-9);
}

ClipPolygon Triangle(const Coords3& a, const Coords3& b, const Coords3& c, std::uint8_t mask) {
  ClipPolygon p;
  p.Count = 3;
  const Coords3* corners[] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    p.X[k] = (*corners[k])[0], p.Y[k] = (*corners[k])[1], p.Z[k] = (*corners[k])[2];
    for (int i = 0; i < 3; ++i) p.Carry3[k][i] = k == i ? 1 : 0;
    p.Carry2[k][0] = k, p.Carry2[k][1] = 0;
  }
  p.EdgeMask = mask;
  return p;
}

// A facet cut by the near plane with one corner behind it: what is left
// of each edge keeps its bit, the edge made along the plane is marked,
// and the carried values follow the crossings.
TEST(ViewProjection, APolygonCutByTheNearPlaneKeepsTheBitsOfWhatIsLeftOfItsEdges) {
  const ViewProjection v = SquareCone();
  // Corner 0 behind the plane; edge 0 (0-1) shown, edge 1 (1-2) hidden,
  // edge 2 (2-0) shown.
  for (const std::uint8_t mask : {std::uint8_t(0), std::uint8_t(2), std::uint8_t(5)}) {
    ClipPolygon p = Triangle({0, 0, 0.5}, {-1, 0, 5}, {1, 0, 5}, mask);
    ASSERT_TRUE(ClipPolygonToViewCone(v, p));
    ASSERT_EQ(p.Count, 4);
    // Corners: the crossing on edge 0, corner 1, corner 2, the crossing on
    // edge 2. Edges: rest of 0, 1, rest of 2, along the plane.
    EXPECT_EQ(p.Z[0], 1.0);
    EXPECT_EQ(p.Z[3], 1.0);
    const int bit0 = mask & 1, bit1 = mask >> 1 & 1, bit2 = mask >> 2 & 1;
    EXPECT_EQ(p.EdgeMask, bit0 | bit1 << 1 | bit2 << 2 | 1 << 3) << int(mask);
    const double t = 0.5 / 4.5;
    EXPECT_NEAR(p.Carry3[0][0], 1 - t, 1e-12);
    EXPECT_NEAR(p.Carry3[0][1], t, 1e-12);
    EXPECT_NEAR(p.Carry2[3][0], 2 * t, 1e-12) << "from corner 2 to corner 0 at 4 / 4.5";
  }
  // The same rule when a side plane cuts first: the bottom plane takes
  // corner 0 off before the near plane is reached, and the sides keep
  // their bits (the views' lost side lines were not the mask's doing).
  ViewProjection unit = v;
  unit.ViewConeSlopeX = unit.ViewConeSlopeY = 1;
  for (const std::uint8_t mask : {std::uint8_t(0), std::uint8_t(2), std::uint8_t(5), std::uint8_t(7)}) {
    ClipPolygon p = Triangle({0, -2, 0.2}, {3, 1, 6}, {-3, 1, 6}, mask);
    ASSERT_TRUE(ClipPolygonToViewCone(unit, p));
    ASSERT_EQ(p.Count, 4);
    EXPECT_NEAR(p.Y[0], -p.Z[0], 1e-12) << "on the bottom plane";
    EXPECT_GT(p.Z[0], 1.001) << "in front of the near plane";
    EXPECT_EQ(p.EdgeMask, mask | 8) << int(mask);
  }
  ClipPolygon behind = Triangle({0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}, 0);
  EXPECT_FALSE(ClipPolygonToViewCone(v, behind));
  EXPECT_EQ(behind.Count, 0);
}

TEST(ViewProjection, ProjectionRoundsEachCoordinateBeforeTheCentre) {
  const ViewProjection v = SquareCone();
  std::int32_t sx = 0, sy = 0;
  ProjectToScreen(v, {10, 5, 20}, sx, sy);
  EXPECT_EQ(sx, 40 + 20);
  EXPECT_EQ(sy, 30 - 10);
  // Halves round to even before the centre is added: 0.5 to 0, 1.5 to 2.
  ProjectToScreen(v, {0.5, 1.5, 40}, sx, sy);
  EXPECT_EQ(sx, 40);
  EXPECT_EQ(sy, 28);
}

}  // namespace
}  // namespace hv
