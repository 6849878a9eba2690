/*
 * Builds, multiplies and applies 3x3 maps in two transposed layouts, and supplies vector and angle
 * helpers that guard against tiny lengths and rounding. In the table form a builder fills
 * TransformMatrix, LoadTransformMatrix copies it to CurrentMatrix, and TransformPoint reads only
 * that copy, so a later change to the table has no effect until the next load. The record form
 * passes its matrices as arguments and needs no load.
 */
#include "core/maths.h"

#include <cmath>

namespace hv {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double HalfPi = 1.5707963267948966;
constexpr double ThreeHalvesPi = 4.71238898038469;
constexpr double TwoPi = 6.283185307179586;

// The two axes after `axis` in cyclic order: (1, 2, 3), (2, 3, 1), (3, 1, 2).
bool CyclicAxes(int axis, int& b, int& c) {
  // On false b and c stay unset, so callers must return before using them. Axis 2 gives b = 3 and
  // c = 1.
  if (axis < 1 || axis > 3) return false;
  b = axis % 3 + 1;
  c = b % 3 + 1;
  return true;
}

}  // namespace

// ---- Table form ------------------------------------------------------------

void SetAxisRotationMatrix(int axis, double angle, MatrixTable& table) {
  SetAxisRotationFromCosineSine(axis, std::cos(angle), std::sin(angle), table);
}

void SetAxisRotationFromCosineSine(int axis, double cosine, double sine, MatrixTable& table) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) table[i][j] = 0;
  int b, c;
  if (!CyclicAxes(axis, b, c)) return;
  table[axis][axis] = 1;
  table[b][b] = cosine;
  table[c][c] = cosine;
  // With row vectors, axis 3 (b = 1, c = 2) at 90 degrees takes (1, 0, 0) to (0, -1, 0). The
  // record form puts these two signs the other way round to get the same turn.
  table[c][b] = sine;
  table[b][c] = -sine;
}

void SetScaleMatrix(double sx, double sy, double sz, MatrixTable& table) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) table[i][j] = 0;
  table[1][1] = sx;
  table[2][2] = sy;
  table[3][3] = sz;
}

void SetIdentityMatrix(MatrixTable& table) { SetScaleMatrix(1, 1, 1, table); }

void CopyMatrix(const MatrixTable& source, MatrixTable& destination) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) destination[i][j] = source[i][j];
}

void MultiplyMatrices(const MatrixTable& a, const MatrixTable& b, MatrixTable& c) {
  // Built in a local first, so a result that is also an operand still gets
  // the true product.
  double product[4][4];
  // Row j of B is where B sends axis j; multiplying that row by A applies A second.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i)
      product[j][i] = b[j][1] * a[1][i] + b[j][2] * a[2][i] + b[j][3] * a[3][i];
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) c[j][i] = product[j][i];
}

void LoadTransformMatrix() {
  const MatrixTable& t = TransformMatrix;
  LoadedMatrix& m = CurrentMatrix;
  m.m11 = t[1][1], m.m12 = t[1][2], m.m13 = t[1][3];
  m.m21 = t[2][1], m.m22 = t[2][2], m.m23 = t[2][3];
  m.m31 = t[3][1], m.m32 = t[3][2], m.m33 = t[3][3];
}

// ---- Record form -----------------------------------------------------------

void SetAxisRotation3x3(int axis, double angle, Matrix3x3& record) {
  record = Matrix3x3{};
  int b, c;
  if (!CyclicAxes(axis, b, c)) return;
  const double cosine = std::cos(angle), sine = std::sin(angle);
  record(axis, axis) = 1;
  record(b, b) = cosine;
  record(c, c) = cosine;
  // Transposed against the table form, since the first index is the output here.
  record(b, c) = sine;
  record(c, b) = -sine;
}

void SetIdentity3x3(Matrix3x3& record) {
  record = Matrix3x3{};
  record(1, 1) = record(2, 2) = record(3, 3) = 1;
}

void Multiply3x3(const Matrix3x3& a, const Matrix3x3& b, Matrix3x3& c) {
  Matrix3x3 product;
  // The operands stand the other way round than in MultiplyMatrices, because column vectors meet
  // the right-hand factor first. The local product lets c be a or b.
  for (int r = 1; r <= 3; ++r)
    for (int col = 1; col <= 3; ++col)
      product(r, col) = a(r, 1) * b(1, col) + a(r, 2) * b(2, col) + a(r, 3) * b(3, col);
  c = product;
}

void TransformVector3x3(Vector3& v, const Matrix3x3& r) {
  const double x = v.x, y = v.y, z = v.z;
  v.x = r.m[0] * x + r.m[1] * y + r.m[2] * z;
  v.y = r.m[3] * x + r.m[4] * y + r.m[5] * z;
  v.z = r.m[6] * x + r.m[7] * y + r.m[8] * z;
}

// ---- Vectors ---------------------------------------------------------------

void NormalizeVector(double& x, double& y, double& z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  // Written as a negated test so that a NaN length also leaves the vector alone.
  if (!(length > 1e-9)) return;
  const double inverse = 1.0 / length;
  x *= inverse;
  y *= inverse;
  z *= inverse;
}

void ScaleVector(double factor, double& x, double& y, double& z) {
  x *= factor;
  y *= factor;
  z *= factor;
}

void DivideVector(double divisor, double& x, double& y, double& z) {
  if (!(std::fabs(divisor) > 1e-9)) return;
  x /= divisor;
  y /= divisor;
  z /= divisor;
}

void AddToVector(double dx, double dy, double dz, double& x, double& y, double& z) {
  x += dx;
  y += dy;
  z += dz;
}

void SetVector(double a, double b, double c, double& x, double& y, double& z) {
  x = a;
  y = b;
  z = c;
}

void CrossProduct(double a, double b, double c, double d, double e, double f, double& out1,
                  double& out2, double& out3) {
  // The inputs are passed by value, so the outputs may be the same variables as the operands.
  out1 = b * f - c * e;
  out2 = c * d - a * f;
  out3 = a * e - b * d;
}

// ---- Angles ----------------------------------------------------------------

double WrapAngle180(double a) {
  // Whole turns come off first: 725 becomes 5, and -725 becomes 355, which the next test turns
  // into -5.
  if (std::fabs(a) > 360) a -= 360 * std::floor(a / 360);
  if (a > 180) return a - 360;
  if (a > -180) return a;
  return a + 360;
}

double AngleOfVector(double x, double y) {
  if (std::fabs(x) < 1e-6 && std::fabs(y) < 1e-6) return 0;
  if (std::fabs(x) <= 1e-6) return y >= 0 ? HalfPi : ThreeHalvesPi;
  // atan covers only the right half-plane, so x < 0 adds half a turn and a negative result a full
  // one: (-1, -1) gives pi/4 + pi = 5pi/4, and (1, -1) gives -pi/4 + 2pi = 7pi/4.
  double a = std::atan(y / x);
  if (x < 0) a += Pi;
  if (a < 0) a += TwoPi;
  return a;
}

double SignedAngleOfVector(double x, double y) {
  if (x == 0 && y == 0) return 0;
  if (x == 0) return y > 0 ? HalfPi : -HalfPi;
  const double a = std::atan(y / x);
  if (x > 0) return a;
  // On the left side the half turn takes the sign of y: (-1, 1) gives 3pi/4 and (-1, -1) gives
  // -3pi/4.
  return y > 0 ? a + Pi : a - Pi;
}

double SafeArcCos(double c) {
  // Outside [-1, 1] acos would return NaN. The cut also flattens angles within about 0.00014
  // radians of 0 or pi.
  if (std::fabs(c) > 0.99999999) return c >= 0 ? 0.0 : Pi;
  return std::acos(c);
}

}  // namespace hv
