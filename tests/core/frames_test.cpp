#include "core/frames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace hv {
namespace {

constexpr double Pi = 3.141592653589793;

Vector3 Through(const MatrixTable& t, const Vector3& p) {
  return {p.x * t[1][1] + p.y * t[2][1] + p.z * t[3][1],
          p.x * t[1][2] + p.y * t[2][2] + p.z * t[3][2],
          p.x * t[1][3] + p.y * t[2][3] + p.z * t[3][3]};
}

void ExpectNear(const Vector3& a, const Vector3& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectSameTable(const MatrixTable& a, const MatrixTable& b, double tolerance = 1e-12) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << "," << j;
}

double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Scaled(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// A right-handed orthonormal frame turned by `angle` about `axis`, its axes
// scaled by the three lengths.
void TurnedFrame(Vector3 axis, double angle, const double lengths[3], Vector3 out[3]) {
  Matrix3x3 r;
  SetArbitraryAxisRotation3x3(axis.x, axis.y, axis.z, angle, r);
  const Vector3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 0; k < 3; ++k) {
    out[k] = units[k];
    TransformVector3x3(out[k], r);
    out[k] = Scaled(out[k], lengths[k]);
  }
}

TEST(ArbitraryAxis, CoordinateAxesGiveTheAxisRotations) {
  struct Case {
    Vector3 axis;
    int equalAxis;
    double sign;
  } cases[] = {{{0, 0, 1}, 3, 1},  {{0, 0, 5}, 3, 1}, {{0, 0, -1}, 3, -1}, {{1, 0, 0}, 1, 1},
               {{0, 1, 0}, 2, 1},  {{0, -2, 0}, 2, -1}, {{0, 0, 0}, 3, 1}};
  for (const Case& c : cases) {
    for (double d : {0.9, -2.2}) {
      MatrixTable got, want;
      SetArbitraryAxisRotation(c.axis.x, c.axis.y, c.axis.z, d, got);
      SetAxisRotationMatrix(c.equalAxis, c.sign * d, want);
      ExpectSameTable(got, want);
    }
  }
}

// The turn about an arbitrary axis, as made from its parts, is the literal
// chain Rz(e), Ry(f), Rz(angle), Ry(-f), Rz(-e) to the bit: the back turns
// reuse the forward turns' cosines and sines, which holds only while the
// cosine is even and the sine odd to the bit. Axes in every octant, on the
// coordinate planes and along the axes, and angles in every quadrant.
TEST(ArbitraryAxis, PartsGiveTheLiteralChainToTheBit) {
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  std::uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24) * 2 - 1;
  };
  std::vector<Vector3> axes = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                               {1, 1, 0}, {-1, 0, 1}, {0, -1, -1}, {0, 0, 0}, {1e-7, 0, 1}};
  for (int n = 0; n < 400; ++n) axes.push_back({next(), next(), next()});
  for (const Vector3& a : axes) {
    const double e = AngleOfVector(a.x, a.y);
    const double f = AngleOfVector(a.z, std::sqrt(a.x * a.x + a.y * a.y));
    EXPECT_EQ(bits(std::sin(-e)), bits(-std::sin(e)));
    EXPECT_EQ(bits(std::cos(-f)), bits(std::cos(f)));
    for (double angle : {0.0, 0.3 * next(), 2.5, -1.9, 4.4 * next()}) {
      MatrixTable chain, got;
      SetIdentityMatrix(chain);
      const int turnAxes[5] = {3, 2, 3, 2, 3};
      const double angles[5] = {e, f, angle, -f, -e};
      for (int k = 0; k < 5; ++k) {
        MatrixTable step, product;
        SetAxisRotationMatrix(turnAxes[k], angles[k], step);
        MultiplyMatrices(step, chain, product);
        chain = product;
      }
      SetArbitraryAxisRotation(a.x, a.y, a.z, angle, got);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
          ASSERT_EQ(bits(got[i][j]), bits(chain[i][j])) << a.x << " " << a.y << " " << a.z << " at " << angle;
    }
  }
}

TEST(ArbitraryAxis, TableAndRecordAgreeAndTheAxisStaysPut) {
  const Vector3 axis{1, 2, -0.5};
  const double angle = 1.2;
  MatrixTable table;
  Matrix3x3 record;
  SetArbitraryAxisRotation(axis.x, axis.y, axis.z, angle, table);
  SetArbitraryAxisRotation3x3(axis.x, axis.y, axis.z, angle, record);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(record(r, c), table[c][r], 1e-12);
  ExpectNear(Through(table, axis), axis, 1e-12);
  // A vector across the axis turns by the angle.
  const Vector3 across{2, -1, 0};
  const Vector3 turned = Through(table, across);
  EXPECT_NEAR(Dot(turned, across) / Dot(across, across), std::cos(angle), 1e-12);
}

TEST(Orientation, TurnsNOntoZAndUIntoTheXZHalfPlane) {
  MatrixTable m, inverse, product;
  OrientationFromAxes(1, 0, 0, 0, 0, 1, m);
  MatrixTable identity;
  SetIdentityMatrix(identity);
  ExpectSameTable(m, identity);

  OrientationFromAxes(0, 0, -1, 1, 0, 0, m);
  ExpectNear(Through(m, {1, 0, 0}), {0, 0, 1});
  ExpectNear(Through(m, {0, 0, -1}), {1, 0, 0});

  const Vector3 u{0.3, 2.0, -1.1}, n{-1.2, 0.4, 0.9};
  OrientationFromAxes(u.x, u.y, u.z, n.x, n.y, n.z, m);
  const Vector3 nn = Through(m, n), uu = Through(m, u);
  ExpectNear(nn, {0, 0, std::sqrt(Dot(n, n))});
  EXPECT_NEAR(uu.y, 0, 1e-9);
  EXPECT_GE(uu.x, 0);
  InverseOrientationFromAxes(u.x, u.y, u.z, n.x, n.y, n.z, inverse);
  MultiplyMatrices(inverse, m, product);
  ExpectSameTable(product, identity);
}

TEST(LocalFrame, WorldToLocalAndBack) {
  OrientationRecord frame;
  frame.origin = {10, -5, 3};
  frame.axis[0] = {0, 1, 0};   // local x
  frame.axis[1] = {7, 7, 7};   // not read
  frame.axis[2] = {-1, 0, 0};  // local z
  // Local x = world +y and local z = world -x make local y = world -z.
  double x = 10, y = -5, z = 3 + 2;
  WorldToLocalPoint(frame, x, y, z);
  ExpectNear({x, y, z}, {0, -2, 0});
  x = 10 - 4, y = -5 + 1, z = 3;
  WorldToLocalPoint(frame, x, y, z);
  ExpectNear({x, y, z}, {1, 0, 4});

  TransformMatrix[1][2] = 42;
  LoadTransformMatrix();
  const LoadedMatrix loaded = CurrentMatrix;
  const Vector3 start{3.5, -8, 12.25};
  frame.axis[0] = {0.2, 0.9, -0.4};
  frame.axis[2] = {0.5, 0.1, 0.8};
  double px = start.x, py = start.y, pz = start.z;
  WorldToLocalPoint(frame, px, py, pz);
  LocalToWorldPoint(frame, px, py, pz);
  ExpectNear({px, py, pz}, start);
  EXPECT_EQ(TransformMatrix[1][2], 42);
  EXPECT_EQ(CurrentMatrix.m12, loaded.m12);
}

void SetFrames(const Vector3 from[3], const Vector3 to[3], std::int32_t flags) {
  for (int k = 0; k < 3; ++k) {
    FrameFromAxes[k] = from[k];
    FrameToAxes[k] = to[k];
  }
  FrameMatrixFlags = flags;
}

TEST(FrameToFrame, AxisAndAngleOfTheNamedCases) {
  const Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, mx{-1, 0, 0}, my{0, -1, 0}, mz{0, 0, -1};
  struct Case {
    Vector3 to[3];
    double angle;
    Vector3 axis;
    Vector3 in, out;  // the matrix must carry `in` onto `out`
  } cases[] = {
      {{x, z, my}, Pi / 2, {-1, 0, 0}, y, z},
      {{x, y, z}, 0, z, y, y},
      {{mx, my, z}, Pi, z, x, mx},
      {{y, mx, z}, Pi / 2, {0, 0, -1}, y, mx},
      {{mx, y, mz}, Pi, y, z, mz},
  };
  const Vector3 from[3] = {x, y, z};
  for (const Case& c : cases) {
    SetFrames(from, c.to, FrameComputeRotation | FrameWriteMatrix);
    ComputeFrameToFrameMatrix();
    EXPECT_NEAR(FrameRotationAngle, c.angle, 1e-12);
    ExpectNear(FrameRotationAxis, c.axis, 1e-12);
    ExpectNear(Through(FrameToFrameMatrix, c.in), c.out);
    for (int k = 0; k < 3; ++k) ExpectNear(Through(FrameToFrameMatrix, from[k]), c.to[k]);
  }
}

TEST(FrameToFrame, ScaleAloneIsTheLengthRatioAlongTheStartingAxes) {
  const Vector3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Vector3 stretched[3] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
  SetFrames(units, stretched, FrameComputeScale | FrameWriteMatrix);
  ComputeFrameToFrameMatrix();
  MatrixTable diagonal;
  SetScaleMatrix(2, 3, 4, diagonal);
  ExpectSameTable(FrameToFrameMatrix, diagonal);

  const Vector3 almost[3] = {{1 + 1e-10, 0, 0}, {0, 1, 0}, {0, 0, 1 - 1e-10}};
  SetFrames(units, almost, FrameComputeScale | FrameWriteMatrix);
  ComputeFrameToFrameMatrix();
  MatrixTable identity;
  SetIdentityMatrix(identity);
  ExpectSameTable(FrameToFrameMatrix, identity, 0);
}

TEST(FrameToFrame, WithoutTheMatrixFlagNoMatrixIsWritten) {
  const Vector3 from[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Vector3 to[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  FrameToFrameMatrix[2][3] = 7;
  SetFrames(from, to, FrameComputeRotation);
  ComputeFrameToFrameMatrix();
  EXPECT_NEAR(FrameRotationAngle, Pi / 2, 1e-12);
  EXPECT_EQ(FrameToFrameMatrix[2][3], 7);
}

// General frames, none of whose axis pairs agree, with and without scale:
// the matrix carries each starting axis onto its target.
TEST(FrameToFrame, CarriesOneFrameOntoAnother) {
  struct Case {
    Vector3 fromAxis;
    double fromAngle;
    double fromLengths[3];
    Vector3 toAxis;
    double toAngle;
    double toLengths[3];
  } cases[] = {
      {{1, 2, 3}, 0.4, {1, 1, 1}, {-2, 1, 0.5}, 2.1, {1, 1, 1}},
      {{0, 0, 1}, 0, {40, 40, 40}, {1, 1, 1}, 2 * Pi / 3, {40, 40, 40}},
      {{0.3, -1, 0.2}, 1.0, {2, 5, 0.5}, {1, 0.1, -0.7}, -2.6, {6, 1, 3}},
      {{1, 0, 0}, 0.2, {1, 2, 3}, {0, 1, 1}, 3.1, {3, 2, 1}},
      {{0, 1, 0}, 0.0, {1, 1, 1}, {1, -1, 2}, Pi - 0.01, {1, 1, 1}},
      // About an axis in the y-z plane the y and z pairs move in parallel,
      // so the x pair has to give the axis.
      {{0, 1, 0}, 0.0, {1, 1, 1}, {0, 1, 1}, 2.0, {2, 2, 2}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    Vector3 from[3], to[3];
    TurnedFrame(c.fromAxis, c.fromAngle, c.fromLengths, from);
    TurnedFrame(c.toAxis, c.toAngle, c.toLengths, to);
    SetFrames(from, to, FrameComputeRotation | FrameComputeScale | FrameWriteMatrix);
    ComputeFrameToFrameMatrix();
    for (int k = 0; k < 3; ++k) ExpectNear(Through(FrameToFrameMatrix, from[k]), to[k], 1e-6);
    EXPECT_GE(FrameRotationAngle, 0);
    EXPECT_LE(FrameRotationAngle, Pi);

    // Rotation alone turns each axis onto its target's direction.
    SetFrames(from, to, FrameComputeRotation | FrameWriteMatrix);
    ComputeFrameToFrameMatrix();
    for (int k = 0; k < 3; ++k) {
      const Vector3 turned = Through(FrameToFrameMatrix, from[k]);
      EXPECT_NEAR(Dot(turned, to[k]) / std::sqrt(Dot(turned, turned) * Dot(to[k], to[k])), 1,
                  1e-9);
    }
  }
}

// The by-value form gives what the global form leaves, and touches none of
// the global form's inputs or outputs.
TEST(FrameToFrame, ByValueFormMatchesTheGlobalsAndLeavesThemAlone) {
  const double lengths[3] = {2, 5, 0.5}, other[3] = {6, 1, 3};
  Vector3 from[3], to[3];
  TurnedFrame({0.3, -1, 0.2}, 1.0, lengths, from);
  TurnedFrame({1, 0.1, -0.7}, -2.6, other, to);
  const FrameAxes fromAxes{from[0], from[1], from[2]}, toAxes{to[0], to[1], to[2]};
  for (std::int32_t flags : {FrameComputeRotation | FrameWriteMatrix, FrameComputeScale | FrameWriteMatrix,
                             FrameComputeRotation | FrameComputeScale | FrameWriteMatrix}) {
    SCOPED_TRACE(flags);
    SetFrames(from, to, flags);
    ComputeFrameToFrameMatrix();
    const double angle = FrameRotationAngle;
    const Vector3 axis = FrameRotationAxis;
    const MatrixTable matrix = FrameToFrameMatrix;
    // Globals that the by-value form must not write.
    SetFrames(to, from, 0);
    FrameRotationAngle = -1;
    FrameToFrameMatrix[1][1] = 99;
    const FrameToFrameResult r = FrameToFrame(fromAxes, toAxes, flags);
    if (flags & FrameComputeRotation) {
      EXPECT_EQ(r.RotationAngle, angle);
      ExpectNear(r.RotationAxis, axis, 0);
    }
    ExpectSameTable(r.Matrix, matrix, 0);
    EXPECT_EQ(FrameRotationAngle, -1);
    EXPECT_EQ(FrameToFrameMatrix[1][1], 99);
    ExpectNear(FrameFromAxes[0], to[0], 0);
    EXPECT_EQ(FrameMatrixFlags, 0);
  }
  // Nothing asked: zero angle and axis, the identity.
  const FrameToFrameResult none = FrameToFrame(fromAxes, toAxes, 0);
  EXPECT_EQ(none.RotationAngle, 0);
  ExpectNear(none.RotationAxis, {0, 0, 0}, 0);
  MatrixTable identity;
  SetIdentityMatrix(identity);
  ExpectSameTable(none.Matrix, identity, 0);
}

// Object 1 gets a turned, right-handed axis frame of half-length 25 about
// (5, -2, 7); `axes` receives its unit x, y, z directions.
void PlaceTurnedObject(Vector3 axes[3]) {
  const double lengths[3] = {1, 1, 1};
  TurnedFrame({0.4, -1, 0.7}, 0.9, lengths, axes);
  const Vector3 origin{5, -2, 7};
  AxisFrame& frame = ObjectAxisFrame[1];
  frame[6] = {origin.x, origin.y, origin.z};
  for (int k = 0; k < 3; ++k) {
    const Vector3 half = Scaled(axes[k], 25);
    frame[2 * k] = {origin.x - half.x, origin.y - half.y, origin.z - half.z};
    frame[2 * k + 1] = {origin.x + half.x, origin.y + half.y, origin.z + half.z};
  }
}

TEST(ObjectFrame, ScaleActsAlongTheObjectsOwnAxes) {
  Vector3 axes[3];
  PlaceTurnedObject(axes);
  MatrixTable m;
  const double factors[3] = {2, 3, 0.5};
  BuildScaleMatrixInObjectFrame(1, factors[0], factors[1], factors[2], m);
  for (int k = 0; k < 3; ++k) ExpectNear(Through(m, axes[k]), Scaled(axes[k], factors[k]));
}

TEST(ObjectFrame, RotationActsAboutTheObjectsOwnAxes) {
  Vector3 axes[3];
  PlaceTurnedObject(axes);
  // A quarter turn about the own z axis takes own x towards own -y, as the
  // same turn about world z takes +x to -y.
  BuildRotationInObjectFrame(1, 0, 0, 90, TransformMatrix);
  ExpectNear(Through(TransformMatrix, axes[0]), Scaled(axes[1], -1));
  ExpectNear(Through(TransformMatrix, axes[2]), axes[2]);
  // The first angle enters negated: +90 takes own y to own +z.
  BuildRotationInObjectFrame(1, 90, 0, 0, TransformMatrix);
  ExpectNear(Through(TransformMatrix, axes[1]), axes[2]);

  // All three angles: in own coordinates the map is Rx(-a1), Ry(-a2), Rz(a3).
  const double a1 = 20, a2 = -35, a3 = 50;
  MatrixTable rx, ry, rz, partial, v;
  SetAxisRotationMatrix(1, -a1 * DegreesToRadians, rx);
  SetAxisRotationMatrix(2, -a2 * DegreesToRadians, ry);
  SetAxisRotationMatrix(3, a3 * DegreesToRadians, rz);
  MultiplyMatrices(ry, rx, partial);
  MultiplyMatrices(rz, partial, v);
  BuildRotationInObjectFrame(1, a1, a2, a3, TransformMatrix);
  const Vector3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 0; k < 3; ++k) {
    const Vector3 own = Through(v, units[k]);
    const Vector3 expected{own.x * axes[0].x + own.y * axes[1].x + own.z * axes[2].x,
                           own.x * axes[0].y + own.y * axes[1].y + own.z * axes[2].y,
                           own.x * axes[0].z + own.y * axes[1].z + own.z * axes[2].z};
    ExpectNear(Through(TransformMatrix, axes[k]), expected);
  }
  // The loaded matrix is the partial product that turns own z onto +z.
  Vector3 z = axes[2];
  TransformPoint(z.x, z.y, z.z);
  ExpectNear(z, {0, 0, 1});
}

}  // namespace
}  // namespace hv
