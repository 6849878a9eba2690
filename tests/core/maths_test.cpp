// The sign and order conventions of the matrix helpers are a contract every
// subsystem builds on, so they are checked exactly here.
#include "core/maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hv {
namespace {

// The literal rounds to the double nearest pi, which matters because SafeArcCos is compared with
// it for exact equality below.
constexpr double Pi = 3.141592653589793;

// Goes through the global TransformMatrix and the loaded copy, so the call leaves t loaded for any
// later TransformPoint. Nested calls still work, because the inner one finishes as an argument
// before the outer one loads its own table. TransformPoint writes its results back into p, which
// is this function's own copy.
Vector3 ThroughTable(const MatrixTable& t, Vector3 p) {
  CopyMatrix(t, TransformMatrix);
  LoadTransformMatrix();
  TransformPoint(p.x, p.y, p.z);
  return p;
}

void ExpectNear(const Vector3& a, const Vector3& b, double tolerance = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// For axis 3 a positive quarter turn takes +x to -y and +y to +x, and the axis itself stays put.
// The table form and the 3x3 record form must both agree. A tolerance is needed because the cosine
// of the rounded Pi / 2 is not exactly 0.
TEST(AxisRotation, QuarterTurnsGoWhereTheConventionSays) {
  struct Case {
    int axis;
    Vector3 in, out;
  } cases[] = {
      {3, {1, 0, 0}, {0, -1, 0}}, {3, {0, 1, 0}, {1, 0, 0}},  {3, {0, 0, 1}, {0, 0, 1}},
      {1, {0, 1, 0}, {0, 0, -1}}, {1, {0, 0, 1}, {0, 1, 0}},  {1, {1, 0, 0}, {1, 0, 0}},
      {2, {0, 0, 1}, {-1, 0, 0}}, {2, {1, 0, 0}, {0, 0, 1}},  {2, {0, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    MatrixTable table;
    SetAxisRotationMatrix(c.axis, Pi / 2, table);
    ExpectNear(ThroughTable(table, c.in), c.out);
    Matrix3x3 record;
    SetAxisRotation3x3(c.axis, Pi / 2, record);
    Vector3 v = c.in;
    TransformVector3x3(v, record);
    ExpectNear(v, c.out);
  }
}

// The table takes the input as its row and the record takes it as its column, so record(r, c) must
// equal table[c][r]. The comparison is exact, which means both builders have to produce the same
// doubles.
TEST(AxisRotation, RecordIsTheTransposeOfTheTableAndBothMoveAPointAlike) {
  const Vector3 p{0.3, -1.7, 2.9};
  for (int axis = 1; axis <= 3; ++axis) {
    for (double angle : {-2.5, -0.4, 0.0, 0.7, 3.0}) {
      MatrixTable table;
      Matrix3x3 record;
      SetAxisRotationMatrix(axis, angle, table);
      SetAxisRotation3x3(axis, angle, record);
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(record(r, c), table[c][r]);
      Vector3 v = p;
      TransformVector3x3(v, record);
      ExpectNear(ThroughTable(table, p), v);
    }
  }
}

TEST(AxisRotation, AnAxisOutsideOneToThreeGivesTheZeroRecord) {
  Matrix3x3 record;
  // Starting from the identity shows that the zeroes were written by the call and were not there
  // before it.
  SetIdentity3x3(record);
  SetAxisRotation3x3(4, 1.0, record);
  for (double e : record.m) EXPECT_EQ(e, 0);
}

// Two different axes are used because turns about one axis commute and could not reveal the order.
// The product of r3 and r1 must move p as r1 followed by r3 does.
TEST(Products, TheSecondOperandActsFirst) {
  MatrixTable r1, r3, c;
  SetAxisRotationMatrix(1, 0.8, r1);
  SetAxisRotationMatrix(3, -1.1, r3);
  MultiplyMatrices(r3, r1, c);
  const Vector3 p{1.5, -0.5, 2.0};
  ExpectNear(ThroughTable(c, p), ThroughTable(r3, ThroughTable(r1, p)));

  Matrix3x3 a, b, product;
  SetAxisRotation3x3(1, 0.8, a);
  SetAxisRotation3x3(3, -1.1, b);
  Multiply3x3(b, a, product);
  Vector3 direct = p, stepwise = p;
  TransformVector3x3(direct, product);
  TransformVector3x3(stepwise, a);
  TransformVector3x3(stepwise, b);
  ExpectNear(direct, stepwise);
}

TEST(Products, AResultThatIsAlsoAnOperandStillGetsTheProduct) {
  MatrixTable a, b, expected;
  SetAxisRotationMatrix(2, 0.6, a);
  SetAxisRotationMatrix(1, 1.3, b);
  MultiplyMatrices(a, b, expected);
  // The result shares storage with the first operand here and with the second operand in the
  // record half below. An entry stored before all the reads were done would spoil the later sums.
  MultiplyMatrices(a, b, a);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_DOUBLE_EQ(a[i][j], expected[i][j]);

  Matrix3x3 x, y, want;
  SetAxisRotation3x3(2, 0.6, x);
  SetAxisRotation3x3(1, 1.3, y);
  Multiply3x3(x, y, want);
  Multiply3x3(x, y, y);
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(y.m[k], want.m[k]);
}

TEST(LoadedMatrix, RowIsInputAndTheThreeInputsAreReadBeforeWriting) {
  MatrixTable t;
  // The entries spell out their own place, such as 23 for row 2, column 3, so a swapped index
  // shows up in the result.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t[i][j] = 10 * i + j;
  CopyMatrix(t, TransformMatrix);
  LoadTransformMatrix();
  // Unit vector i picks row i of the table.
  Vector3 e2{0, 1, 0};
  TransformPoint(e2.x, e2.y, e2.z);
  ExpectNear(e2, {21, 22, 23});
  // One variable for all three: the last write is z' of (1, 1, 1).
  double a = 1;
  // All three sums must use the original 1. Had x' been stored first, its 11 + 21 + 31 = 63 would
  // have fed into the other two.
  TransformPoint(a, a, a);
  EXPECT_EQ(a, 13 + 23 + 33);
  // The loaded copy stays until the next load.
  SetIdentityMatrix(TransformMatrix);
  Vector3 e1{1, 0, 0};
  TransformPoint(e1.x, e1.y, e1.z);
  ExpectNear(e1, {11, 12, 13});
}

TEST(Vectors, NormalizeAndDivideLeaveTinyCasesAlone) {
  struct Case {
    Vector3 in, out;
  } normalize[] = {
      {{0, 0, 0}, {0, 0, 0}}, {{1e-10, 0, 0}, {1e-10, 0, 0}}, {{3, 0, 4}, {0.6, 0, 0.8}}};
  for (const Case& c : normalize) {
    Vector3 v = c.in;
    NormalizeVector(v.x, v.y, v.z);
    ExpectNear(v, c.out, 1e-15);
  }
  Vector3 v{2, -4, 6};
  DivideVector(1e-10, v.x, v.y, v.z);
  ExpectNear(v, {2, -4, 6}, 0);
  // Smallness goes by magnitude: -2 lies below any tiny positive threshold and still divides,
  // while 1e-10 above left the vector untouched.
  DivideVector(-2, v.x, v.y, v.z);
  ExpectNear(v, {-1, 2, -3}, 0);
}

TEST(Vectors, CrossProductIsRightHandedAndTheSmallHelpersDoTheirSums) {
  Vector3 r;
  CrossProduct(1, 0, 0, 0, 1, 0, r.x, r.y, r.z);
  ExpectNear(r, {0, 0, 1}, 0);
  // By hand: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. Zero tolerance is fair because
  // these values are exact in binary.
  CrossProduct(1, 2, 3, 4, 5, 6, r.x, r.y, r.z);
  ExpectNear(r, {-3, 6, -3}, 0);
  SetVector(1, 2, 3, r.x, r.y, r.z);
  AddToVector(0.5, -1, 2, r.x, r.y, r.z);
  ScaleVector(2, r.x, r.y, r.z);
  ExpectNear(r, {3, 2, 10}, 0);
}

// Angles run from 0 up to a full turn. An x of 5e-7 counts as zero, giving exactly Pi / 2, and two
// tiny components give 0 instead of Pi / 4. A tiny y beside a large x still counts, so (1, -1e-7)
// lands just below 2 * Pi.
TEST(Angles, AngleOfVector) {
  struct Case {
    double x, y, angle;
  } cases[] = {
      {0, 0, 0},       {5e-7, 3, Pi / 2}, {0, -3, 3 * Pi / 2},          {-1, 0, Pi},
      {1, 1, Pi / 4},  {-1, -1, 5 * Pi / 4}, {1, -1e-7, 2 * Pi - 1e-7}, {1e-7, 1e-7, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleOfVector(c.x, c.y), c.angle, 1e-12) << c.x << "," << c.y;
}

// The negative x axis gives -Pi here, where std::atan2(0, -1) would give +Pi.
TEST(Angles, SignedAngleOfVector) {
  struct Case {
    double x, y, angle;
  } cases[] = {{-1, 0, -Pi}, {-1, 1, 3 * Pi / 4}, {0, -2, -Pi / 2}, {0, 2, Pi / 2},
               {0, 0, 0},    {1, -1, -Pi / 4},   {-1, -1, -3 * Pi / 4}};
  for (const Case& c : cases)
    EXPECT_NEAR(SignedAngleOfVector(c.x, c.y), c.angle, 1e-12) << c.x << "," << c.y;
}

TEST(Angles, SafeArcCosClampsItsEnds) {
  EXPECT_EQ(SafeArcCos(1.0000001), 0);
  EXPECT_EQ(SafeArcCos(-1), Pi);
  EXPECT_EQ(SafeArcCos(-1.5), Pi);
  // Close to 1 the arc cosine of 1 - d is about sqrt(2d), so d = 1e-8 gives 0.000141421. The
  // result shows that the clamp does not swallow values just inside the range.
  EXPECT_NEAR(SafeArcCos(0.99999999), 0.000141421, 1e-9);
  EXPECT_NEAR(SafeArcCos(0), Pi / 2, 1e-15);
}

TEST(Angles, WrapAngle180) {
  struct Case {
    double in, out;
  } cases[] = {{-180, 180}, {540, 180}, {360, 0},  {-360, 0},  {725, 5},
               {-370, -10}, {190, -170}, {180, 180}, {-179.5, -179.5}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(WrapAngle180(c.in), c.out) << c.in;
  // Every result lies in (-180, 180] and is the same angle.
  for (double a = -1500; a <= 1500; a += 7.25) {
    const double w = WrapAngle180(a);
    EXPECT_GT(w, -180);
    EXPECT_LE(w, 180);
    // If w is the same angle as a, they differ by whole turns. For a = 725 and w = 5 this gives 2.
    const double turns = (a - w) / 360;
    EXPECT_NEAR(turns, std::round(turns), 1e-12) << a;
  }
}

}  // namespace
}  // namespace hv
