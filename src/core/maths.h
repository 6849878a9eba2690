// Vector, matrix and angle helpers: the numeric kernel behind every turn,
// scale and measurement of geometry.
//
// Two forms of a 3x3 linear map are in use, and they are transposes of each
// other for the same rotation:
// - MatrixTable: indices 0..3 x 0..3, only [1..3][1..3] used. The FIRST index
//   is the input coordinate, the second the output: a point is a row vector
//   multiplied by the table, p'j = p1*T[1][j] + p2*T[2][j] + p3*T[3][j].
//   Tables are the main thread's working form (TransformMatrix and the
//   scratch tables are globals).
// - Matrix3x3: nine consecutive reals R11..R33, the first index the OUTPUT
//   coordinate (matrix times column vector). Records are caller-owned values
//   and are what the worker threads use.
//
// Rotation sense: a positive angle about axis 3 takes +x towards -y, about
// axis 1 +y towards -z, about axis 2 +z towards -x.
// Products: MultiplyMatrices(A, B, C) and Multiply3x3(A, B, C) both give the
// map "B first, then A".
//
// Threads: the shared tables (ScratchMatrices and its names),
// LoadTransformMatrix and TransformPoint belong to the main thread. Every
// other helper touches only its arguments, so a worker may use the table
// form on tables of its own as freely as the record form.
//
// Contents: types / shared matrix state / table form / record form /
// vectors / angles
#pragma once

namespace hv {

// ---- Types -----------------------------------------------------------------

struct MatrixTable {
  double at[4][4] = {};
  double* operator[](int i) { return at[i]; }
  const double* operator[](int i) const { return at[i]; }
};

// R11, R12, R13, R21, ... R33: m[(row - 1) * 3 + (column - 1)].
struct Matrix3x3 {
  double m[9] = {};
  double& operator()(int row, int column) { return m[(row - 1) * 3 + (column - 1)]; }
  double operator()(int row, int column) const { return m[(row - 1) * 3 + (column - 1)]; }
};

struct Vector3 {
  double x = 0, y = 0, z = 0;
};

// The loaded matrix: mIJ = TransformMatrix[I][J] at the last load. Kept as
// nine named scalars so that TransformPoint indexes nothing.
struct LoadedMatrix {
  double m11 = 1, m12 = 0, m13 = 0;
  double m21 = 0, m22 = 1, m23 = 0;
  double m31 = 0, m32 = 0, m33 = 1;
};

// Radians to degrees and back, the factors every caller uses.
constexpr double RadiansToDegrees = 57.29577951308232;
constexpr double DegreesToRadians = 0.017453292519943295;

// ---- Shared matrix state (main thread) --------------------------------------

constexpr int ScratchMatrixCount = 19;
// Shared tables for intermediate products; contents mean something only
// inside one call. Entries 0 and 1 are TransformMatrix and
// TransformMatrixBackup; the others are free for any builder within a call.
inline MatrixTable ScratchMatrices[ScratchMatrixCount];
// What LoadTransformMatrix reads; composite builders leave results here.
inline MatrixTable& TransformMatrix = ScratchMatrices[0];
// Where a builder that must not disturb its caller's loaded matrix parks
// TransformMatrix while it works.
inline MatrixTable& TransformMatrixBackup = ScratchMatrices[1];
// The copy of TransformMatrix that TransformPoint applies.
inline LoadedMatrix CurrentMatrix;

// ---- Table form --------------------------------------------------------------

// Clears [1..3][1..3] and writes the rotation about axis 1, 2 or 3 by the
// angle in radians. Other axis values leave the zero matrix.
void SetAxisRotationMatrix(int axis, double angle, MatrixTable& table);
// The same from the angle's cosine and sine as std::cos and std::sin give
// them, for a caller that holds them already: the same table to the bit.
void SetAxisRotationFromCosineSine(int axis, double cosine, double sine, MatrixTable& table);
// Diagonal (sx, sy, sz), all other elements 0.
void SetScaleMatrix(double sx, double sy, double sz, MatrixTable& table);
void SetIdentityMatrix(MatrixTable& table);
// Copies the nine elements [1..3][1..3].
void CopyMatrix(const MatrixTable& source, MatrixTable& destination);
// C = the map "B first, then A": C[j][i] = sum over k of B[j][k] * A[k][i].
void MultiplyMatrices(const MatrixTable& a, const MatrixTable& b, MatrixTable& c);
// Copies TransformMatrix into CurrentMatrix (main thread).
void LoadTransformMatrix();

// Applies CurrentMatrix to the point in place (row vector times matrix; main
// thread). All three inputs are read before any is written, so any three
// variables do.
inline void TransformPoint(double& x, double& y, double& z) {
  const LoadedMatrix& m = CurrentMatrix;
  const double px = x, py = y, pz = z;
  x = px * m.m11 + py * m.m21 + pz * m.m31;
  y = px * m.m12 + py * m.m22 + pz * m.m32;
  z = px * m.m13 + py * m.m23 + pz * m.m33;
}

// ---- Record form (any thread) -----------------------------------------------

// Clears the record and writes the rotation about axis 1, 2 or 3 by the
// angle in radians; other axis values leave the zero matrix.
void SetAxisRotation3x3(int axis, double angle, Matrix3x3& record);
void SetIdentity3x3(Matrix3x3& record);
// C = A * B: the map "B first, then A".
void Multiply3x3(const Matrix3x3& a, const Matrix3x3& b, Matrix3x3& c);
// v = R * v.
void TransformVector3x3(Vector3& v, const Matrix3x3& record);

// ---- Vectors (any thread) ---------------------------------------------------

// Divides by the length when it exceeds 1e-9, otherwise leaves the vector.
void NormalizeVector(double& x, double& y, double& z);
void ScaleVector(double factor, double& x, double& y, double& z);
// Divides by the divisor when its magnitude exceeds 1e-9, otherwise leaves
// the vector.
void DivideVector(double divisor, double& x, double& y, double& z);
void AddToVector(double dx, double dy, double dz, double& x, double& y, double& z);
void SetVector(double a, double b, double c, double& x, double& y, double& z);
// (out1, out2, out3) = (a, b, c) x (d, e, f).
void CrossProduct(double a, double b, double c, double d, double e, double f, double& out1,
                  double& out2, double& out3);

// ---- Angles (any thread) ----------------------------------------------------

// The same angle in degrees within (-180, 180]; -180 gives 180.
double WrapAngle180(double degrees);
// Angle of (x, y) from +x towards +y in [0, 2pi). Vectors shorter than 1e-6
// on both components give 0; |x| <= 1e-6 gives pi/2 or 3pi/2 by the sign of y.
double AngleOfVector(double x, double y);
// The same in [-pi, pi) with exact tests against 0: the negative x axis
// gives -pi.
double SignedAngleOfVector(double x, double y);
// Arc cosine in radians; beyond +-0.99999999 it is 0 or pi, so rounding
// slightly past +-1 never fails.
double SafeArcCos(double c);

}  // namespace hv
