#include "core/frames.h"

#include <cmath>
#include <initializer_list>

#include "core/scene.h"

namespace hv {

namespace {

constexpr double Pi = 3.141592653589793;
// Cosines beyond this count as parallel (about 0.08 degrees).
constexpr double Aligned = 0.999999;

// ---- Small vector algebra on Vector3 (local to the builders) ----------------

double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }
Vector3 Cross(const Vector3& a, const Vector3& b) {
  Vector3 r;
  CrossProduct(a.x, a.y, a.z, b.x, b.y, b.z, r.x, r.y, r.z);
  return r;
}
Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scaled(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
void Normalize(Vector3& v) { NormalizeVector(v.x, v.y, v.z); }

// ---- Table-form chains -------------------------------------------------------

MatrixTable AxisTable(int axis, double angle) {
  MatrixTable t;
  SetAxisRotationMatrix(axis, angle, t);
  return t;
}
MatrixTable Rx(double angle) { return AxisTable(1, angle); }
MatrixTable Ry(double angle) { return AxisTable(2, angle); }
MatrixTable Rz(double angle) { return AxisTable(3, angle); }

// The tables in the order in which they act on a point. Intermediate
// products stay in locals, so no builder here disturbs another's scratch.
MatrixTable Chain(std::initializer_list<MatrixTable> steps) {
  MatrixTable result;
  SetIdentityMatrix(result);
  for (const MatrixTable& step : steps) {
    MatrixTable next;
    MultiplyMatrices(step, result, next);
    result = next;
  }
  return result;
}

// A point as a row vector times a table, without touching CurrentMatrix.
Vector3 Apply(const MatrixTable& t, const Vector3& p) {
  return {p.x * t[1][1] + p.y * t[2][1] + p.z * t[3][1],
          p.x * t[1][2] + p.y * t[2][2] + p.z * t[3][2],
          p.x * t[1][3] + p.y * t[2][3] + p.z * t[3][3]};
}

// The three angles of the rotation that turns N onto +z and U into the
// x-z half-plane with x >= 0.
struct OrientationAngles {
  double alpha, beta, gamma;
};
OrientationAngles AnglesFromAxes(const Vector3& u, const Vector3& n) {
  OrientationAngles a;
  a.alpha = AngleOfVector(n.x, n.y);
  a.beta = AngleOfVector(n.z, std::sqrt(n.x * n.x + n.y * n.y));
  const Vector3 turned = Apply(Chain({Rz(a.alpha), Ry(a.beta)}), u);
  a.gamma = AngleOfVector(turned.x, turned.y);
  return a;
}
MatrixTable Orientation(const OrientationAngles& a) {
  return Chain({Rz(a.alpha), Ry(a.beta), Rz(a.gamma)});
}
MatrixTable InverseOrientation(const OrientationAngles& a) {
  return Chain({Rz(-a.gamma), Ry(-a.beta), Rz(-a.alpha)});
}

// ---- Object axis frames --------------------------------------------------------

Vector3 AxisFramePoint(int object, int point) {
  const Coords3& p = ObjectAxisFrame[object][point];
  return {p[0], p[1], p[2]};
}

}  // namespace

// ---- Frame-to-frame -------------------------------------------------------------

namespace {

// The computation of both forms. The axes are working storage, and the
// outputs are written only where the flags ask, as the global form's
// callers expect.
void SolveFrameToFrame(Vector3* s, Vector3* t, std::int32_t flags, double& rotationAngle,
                       Vector3& rotationAxis, MatrixTable& matrix) {
  double fromLength[3], toLength[3];
  for (int k = 0; k < 3; ++k) {
    fromLength[k] = Length(s[k]);
    toLength[k] = Length(t[k]);
  }

  MatrixTable rotation, scale;
  SetIdentityMatrix(rotation);
  SetIdentityMatrix(scale);

  if (flags & FrameComputeRotation) {
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = Dot(s[k], t[k]) / (fromLength[k] * toLength[k]);
    double angle = 0;
    Vector3 axis;
    bool identity = false;
    if (c[0] > Aligned) {
      if (c[1] > Aligned) {
        axis = t[2];
        identity = true;
      } else if (c[1] > -Aligned) {
        angle = std::acos(c[1]);
        axis = Cross(t[1], s[1]);
      } else {
        angle = Pi;
        axis = s[0];
      }
    } else if (c[1] > Aligned || c[2] > Aligned) {
      if (c[0] > -Aligned) {
        angle = std::acos(c[0]);
        axis = Cross(t[0], s[0]);
      } else {
        angle = Pi;
        axis = c[1] > Aligned ? s[1] : s[2];
      }
    } else {
      for (int k = 0; k < 3; ++k) {
        DivideVector(fromLength[k], s[k].x, s[k].y, s[k].z);
        DivideVector(toLength[k], t[k].x, t[k].y, t[k].z);
      }
      // Nk lies along Tk - Sk, which is perpendicular to the rotation axis;
      // an antiparallel pair gives no such direction, so Sk stands in.
      auto pairNormal = [&](int k) {
        return c[k] > -Aligned ? Cross(Add(s[k], t[k]), Cross(t[k], s[k])) : s[k];
      };
      const Vector3 n3 = pairNormal(2);
      Vector3 n2 = pairNormal(1);
      axis = Cross(n3, n2);
      if (std::fabs(axis.x) < 0.0001 && std::fabs(axis.y) < 0.0001 && std::fabs(axis.z) < 0.0001) {
        n2 = pairNormal(0);
        axis = Cross(n3, n2);
      }
      Normalize(axis);
      const int k = c[2] > -Aligned ? 2 : 1;
      Vector3 p1 = Sub(s[k], Scaled(axis, Dot(s[k], axis)));
      Vector3 p2 = Sub(t[k], Scaled(axis, Dot(t[k], axis)));
      Normalize(p1);
      Normalize(p2);
      const double cosine = Dot(p1, p2);
      if (cosine > -Aligned) {
        axis = Cross(p2, p1);
        angle = SafeArcCos(cosine);
      } else {
        angle = Pi;
      }
    }
    rotationAngle = angle;
    rotationAxis = axis;
    if ((flags & FrameWriteMatrix) && !identity)
      SetArbitraryAxisRotation(axis.x, axis.y, axis.z, angle, rotation);
  }

  if (flags & FrameComputeScale) {
    double ratio[3];
    bool unit = true;
    for (int k = 0; k < 3; ++k) {
      ratio[k] = toLength[k] / fromLength[k];
      if (!(std::fabs(ratio[k] - 1) <= 1e-9)) unit = false;
    }
    if (!unit) {
      OrientationAngles a;
      a.alpha = AngleOfVector(s[2].x, s[2].y);
      a.beta = AngleOfVector(s[2].z, std::sqrt(s[2].x * s[2].x + s[2].y * s[2].y));
      const Vector3 turned = Apply(Chain({Rz(a.alpha), Ry(a.beta)}), s[0]);
      s[0].x = turned.x;
      s[0].y = turned.y;
      a.gamma = AngleOfVector(s[0].x, s[0].y);
      MatrixTable diagonal;
      SetScaleMatrix(ratio[0], ratio[1], ratio[2], diagonal);
      scale = Chain({Orientation(a), diagonal, InverseOrientation(a)});
    }
  }

  if (!(flags & FrameWriteMatrix)) return;
  const bool rotate = flags & FrameComputeRotation, resize = flags & FrameComputeScale;
  if (rotate && resize)
    MultiplyMatrices(rotation, scale, matrix);
  else if (rotate)
    CopyMatrix(rotation, matrix);
  else if (resize)
    CopyMatrix(scale, matrix);
}

}  // namespace

void ComputeFrameToFrameMatrix() {
  SolveFrameToFrame(FrameFromAxes, FrameToAxes, FrameMatrixFlags, FrameRotationAngle,
                    FrameRotationAxis, FrameToFrameMatrix);
}

FrameToFrameResult FrameToFrame(const FrameAxes& from, const FrameAxes& to, std::int32_t flags) {
  FrameAxes s = from, t = to;
  FrameToFrameResult result;
  SetIdentityMatrix(result.Matrix);
  SolveFrameToFrame(s.data(), t.data(), flags, result.RotationAngle, result.RotationAxis,
                    result.Matrix);
  return result;
}

// ---- Arbitrary axis ----------------------------------------------------------------

void SetArbitraryAxisRotation(double ax, double ay, double az, double angle, MatrixTable& result) {
  ArbitraryAxisParts parts;
  MakeArbitraryAxisParts(ax, ay, az, parts);
  ArbitraryAxisRotationFrom(parts, std::cos(angle), std::sin(angle), result);
}

namespace {

// The parts work on plain 3 x 3 blocks of locals, in the arithmetic of
// SetAxisRotationFromCosineSine and MultiplyMatrices term for term (zeros
// and ones included, so the result is theirs to the bit): tables stored
// element by element and read straight back would wait on their stores.
struct Block {
  double at[3][3];
};

// SetAxisRotationFromCosineSine's table about the axis (1..3).
Block AxisBlock(int axis, double cosine, double sine) {
  Block t{};
  const int a = axis - 1, b = axis % 3, c = (axis % 3 + 1) % 3;
  t.at[a][a] = 1;
  t.at[b][b] = cosine;
  t.at[c][c] = cosine;
  t.at[c][b] = sine;
  t.at[b][c] = -sine;
  return t;
}

// MultiplyMatrices (a, b): the product b a.
Block Times(const Block& a, const Block& b) {
  Block c;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) c.at[j][i] = b.at[j][0] * a.at[0][i] + b.at[j][1] * a.at[1][i] + b.at[j][2] * a.at[2][i];
  return c;
}

Block BlockOf(const MatrixTable& m) {
  Block t;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) t.at[j][i] = m[j + 1][i + 1];
  return t;
}

void StoreBlock(const Block& t, MatrixTable& m) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) m[j + 1][i + 1] = t.at[j][i];
}

}  // namespace

// The chain Rz(e), Ry(f), Rz(angle), Ry(-f), Rz(-e) multiplied step by step
// from the identity as Chain does, split after its second step.
// The turns back by -f and -e take the forward turns' own cosines and
// sines: the cosine is even and the sine odd to the bit, so cos(-f) is
// cos(f) and sin(-f) is -sin(f), and each back turn costs no sine at all.
void MakeArbitraryAxisParts(double ax, double ay, double az, ArbitraryAxisParts& parts) {
  const double e = AngleOfVector(ax, ay);
  const double f = AngleOfVector(az, std::sqrt(ax * ax + ay * ay));
  const double ce = std::cos(e), se = std::sin(e), cf = std::cos(f), sf = std::sin(f);
  const Block identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // SetIdentityMatrix's table
  StoreBlock(Times(AxisBlock(2, cf, sf), Times(AxisBlock(3, ce, se), identity)), parts.Onto);
  StoreBlock(AxisBlock(2, cf, -sf), parts.TiltBack);
  StoreBlock(AxisBlock(3, ce, -se), parts.SpinBack);
}

void ArbitraryAxisRotationFrom(const ArbitraryAxisParts& parts, double cosine, double sine, MatrixTable& result) {
  const Block spun = Times(AxisBlock(3, cosine, sine), BlockOf(parts.Onto));
  StoreBlock(Times(BlockOf(parts.SpinBack), Times(BlockOf(parts.TiltBack), spun)), result);
}

void SetArbitraryAxisRotation3x3(double ax, double ay, double az, double angle, Matrix3x3& out) {
  const double e = AngleOfVector(ax, ay);
  const double f = AngleOfVector(az, std::sqrt(ax * ax + ay * ay));
  const int axes[5] = {3, 2, 3, 2, 3};
  const double angles[5] = {e, f, angle, -f, -e};
  Matrix3x3 result;
  SetIdentity3x3(result);
  for (int i = 0; i < 5; ++i) {
    Matrix3x3 step, next;
    SetAxisRotation3x3(axes[i], angles[i], step);
    Multiply3x3(step, result, next);
    result = next;
  }
  out = result;
}

// ---- Orientation --------------------------------------------------------------------

void OrientationFromAxes(double ux, double uy, double uz, double nx, double ny, double nz,
                         MatrixTable& result) {
  CopyMatrix(Orientation(AnglesFromAxes({ux, uy, uz}, {nx, ny, nz})), result);
}

void InverseOrientationFromAxes(double ux, double uy, double uz, double nx, double ny, double nz,
                                MatrixTable& result) {
  CopyMatrix(InverseOrientation(AnglesFromAxes({ux, uy, uz}, {nx, ny, nz})), result);
}

// ---- Object frames --------------------------------------------------------------------

void BuildScaleMatrixInObjectFrame(int object, double sx, double sy, double sz,
                                   MatrixTable& result) {
  const Vector3 origin = AxisFramePoint(object, 6);
  const Vector3 z = Sub(AxisFramePoint(object, 5), origin);
  const Vector3 x = Sub(AxisFramePoint(object, 1), origin);
  const OrientationAngles a = AnglesFromAxes(x, z);
  MatrixTable diagonal;
  SetScaleMatrix(sx, sy, sz, diagonal);
  CopyMatrix(Chain({Orientation(a), diagonal, InverseOrientation(a)}), result);
}

void BuildRotationInObjectFrame(int object, double a1, double a2, double a3, MatrixTable& result) {
  const MatrixTable turn = Chain({Rx(-a1 * DegreesToRadians), Ry(-a2 * DegreesToRadians),
                                  Rz(a3 * DegreesToRadians)});
  const Vector3 origin = AxisFramePoint(object, 6);
  const Vector3 z = Sub(AxisFramePoint(object, 5), origin);
  Vector3 x = Sub(AxisFramePoint(object, 1), origin);
  OrientationAngles a;
  a.alpha = AngleOfVector(z.x, z.y);
  a.beta = AngleOfVector(z.z, std::sqrt(z.x * z.x + z.y * z.y));
  // The partial product goes through the loaded matrix, as callers find it
  // loaded afterwards.
  CopyMatrix(Chain({Rz(a.alpha), Ry(a.beta)}), TransformMatrix);
  LoadTransformMatrix();
  TransformPoint(x.x, x.y, x.z);
  a.gamma = AngleOfVector(x.x, x.y);
  CopyMatrix(Chain({Orientation(a), turn, InverseOrientation(a)}), result);
}

// ---- Local frames ----------------------------------------------------------------------

void WorldToLocalPoint(const OrientationRecord& frame, double& x, double& y, double& z) {
  const MatrixTable w = Orientation(AnglesFromAxes(frame.axis[0], frame.axis[2]));
  const Vector3 p = Apply(w, Sub({x, y, z}, frame.origin));
  x = p.x;
  y = p.y;
  z = p.z;
}

void LocalToWorldPoint(const OrientationRecord& frame, double& x, double& y, double& z) {
  const MatrixTable inverse = InverseOrientation(AnglesFromAxes(frame.axis[0], frame.axis[2]));
  const Vector3 p = Add(Apply(inverse, {x, y, z}), frame.origin);
  x = p.x;
  y = p.y;
  z = p.z;
}

}  // namespace hv
