// Lattice set-up, distortion and mapping.
#include "animation/deform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "animation/animation_modes.h"
#include "animation/display_geometry.h"
#include "core/maths.h"
#include "core/tree_rows.h"

namespace hv {

namespace {

// Min starts at plus this value and max at minus it, so an axis that no point has touched shows
// min > max.
constexpr double WorldLimitValue = 1e12;

struct LatticeBox {
  double min[3], max[3], size[3], mid[3];
};
// Held in frame coordinates, not world, and overwritten by each further deformer. DeformSubtree
// gathers min and max; SetUpDeformLattice derives size and mid.
LatticeBox Box;
// Rows of the deform frame (world to frame: M (p - o)).
double FrameRows[3][3];
double FrameOrigin[3];
PerObject<Coords3> SavedCentre{};

using Vec = std::array<double, 3>;

Vec Sub(const Coords3& a, const Coords3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Unit(Vec v) {
  const double l = std::sqrt(Dot(v, v));
  if (l > 1e-12)
    for (double& c : v) c /= l;
  return v;
}

void ToFrame(double& x, double& y, double& z) {
  const double px = x - FrameOrigin[0], py = y - FrameOrigin[1], pz = z - FrameOrigin[2];
  x = FrameRows[0][0] * px + FrameRows[0][1] * py + FrameRows[0][2] * pz;
  y = FrameRows[1][0] * px + FrameRows[1][1] * py + FrameRows[1][2] * pz;
  z = FrameRows[2][0] * px + FrameRows[2][1] * py + FrameRows[2][2] * pz;
}

// Goes back with the transpose of FrameRows, which is the inverse only while the rows are unit
// length and perpendicular to each other.
void FromFrame(double& x, double& y, double& z) {
  const double px = x, py = y, pz = z;
  x = FrameOrigin[0] + FrameRows[0][0] * px + FrameRows[1][0] * py + FrameRows[2][0] * pz;
  y = FrameOrigin[1] + FrameRows[0][1] * px + FrameRows[1][1] * py + FrameRows[2][1] * pz;
  z = FrameOrigin[2] + FrameRows[0][2] * px + FrameRows[1][2] * py + FrameRows[2][2] * pz;
}

// The deform axis becomes the frame's y axis: the frame's z axis runs from
// the pivot towards reference row A, its x axis towards row B.
void SetUpDeformFrame(int object) {
  const AxisFrame& f = ObjectAxisFrameDisplay[object];
  const int axis = ObjectDeform[object].Axis;
  // Axis 0 takes rows 5 and 2, axis 1 rows 5 and 1, axis 2 rows 2 and 1; y is then built
  // perpendicular to both.
  const int a = axis == 2 ? 2 : 5;
  const int b = axis == 0 ? 2 : 1;
  for (int c = 0; c < 3; ++c) FrameOrigin[c] = f[6][c];
  const Vec z = Unit(Sub(f[a], f[6]));
  // Taking out the part along z makes x perpendicular to it even when an outer deformer has skewed
  // the axis rows; FromFrame depends on this.
  Vec bv = Sub(f[b], f[6]);
  const double along = Dot(bv, z);
  for (int c = 0; c < 3; ++c) bv[c] -= along * z[c];
  const Vec x = Unit(bv);
  const Vec y = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  for (int c = 0; c < 3; ++c) {
    FrameRows[0][c] = x[c];
    FrameRows[1][c] = y[c];
    FrameRows[2][c] = z[c];
  }
}

bool MeshLike(int object) { return ObjectKind[object] == KindMesh || ObjectKind[object] == KindNurbsPatch; }

void SetUpDeformLattice(int object, double& angleXY, double& angleZY) {
  for (int c = 0; c < 3; ++c) {
    Box.size[c] = Box.max[c] - Box.min[c];
    // A flat axis is widened by 1 on both sides because MapPoint divides by the size. Points all
    // at 5 give the box 4..6, and 5 then maps to the middle, 0.5.
    if (std::fabs(Box.size[c]) <= 1e-9) {
      Box.min[c] -= 1;
      Box.max[c] += 1;
      Box.size[c] += 2;
    }
    Box.mid[c] = (Box.min[c] + Box.max[c]) / 2;
  }
  // The bend angle for BendScale 1 comes from half the box width against a third of its length, or
  // a sixth when bit 8 bends both ends, and is capped at 45 degrees.
  const double n = (ObjectDeform[object].BendOptions & 8) ? 6 : 3;
  constexpr double quarter = std::numbers::pi / 4;
  angleXY = std::min(AngleOfVector(Box.size[0] * 0.5, Box.size[1] / n), quarter);
  angleZY = std::min(AngleOfVector(Box.size[2] * 0.5, Box.size[1] / n), quarter);
  // Control points at even thirds make the cubic map the identity, so an unshaped lattice leaves
  // points where they are and the later steps add only their own displacement.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        DeformLattice[i][j][k] = {Box.min[0] + k * Box.size[0] / 3, Box.min[1] + j * Box.size[1] / 3,
                                  Box.min[2] + i * Box.size[2] / 3};
}

template <class F>
void ForLayer(int j, F&& f) {
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) f(DeformLattice[i][j][k]);
}

// Scales each layer's x and z about the box middle by its own factor; y stays. Mode 8 grows evenly
// towards layer 3: s = 4 gives 1, 2, 3, 4, and mode 16 is its mirror. An unlisted mode leaves the
// lattice as it is.
void CurveLattice(double s, int mode) {
  double f[4];
  switch (mode) {
    case 1: f[0] = 1, f[1] = s, f[2] = s, f[3] = 1; break;
    case 2: f[0] = 1, f[1] = 1, f[2] = s, f[3] = 1; break;
    case 4: f[0] = 1, f[1] = s, f[2] = 1, f[3] = 1; break;
    case 8: f[0] = 1, f[1] = 1 + (s - 1) / 3, f[2] = 1 + 2 * (s - 1) / 3, f[3] = s; break;
    case 16: f[0] = s, f[1] = 1 + 2 * (s - 1) / 3, f[2] = 1 + (s - 1) / 3, f[3] = 1; break;
    default: return;
  }
  for (int j = 0; j < 4; ++j)
    ForLayer(j, [&](Coords3& p) {
      p[0] = Box.mid[0] + (p[0] - Box.mid[0]) * f[j];
      p[2] = Box.mid[2] + (p[2] - Box.mid[2]) * f[j];
    });
}

void TurnLayerAboutLongAxis(int j, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  ForLayer(j, [&](Coords3& p) {
    const double x = p[0] - Box.mid[0], z = p[2] - Box.mid[2];
    p[0] = Box.mid[0] + c * x + s * z;
    p[2] = Box.mid[2] - s * x + c * z;
  });
}

void TwistLattice(double degrees, int mode) {
  // Degrees to radians with the sign reversed. Mode 1 spreads the turn over the layers: 90 degrees
  // turns layers 0 to 3 by 0, 30, 60 and 90 degrees. Modes 2 and 4 turn one end layer alone.
  const double a = degrees * -0.017453292519943295;
  if (mode == 1) {
    TurnLayerAboutLongAxis(1, a / 3);
    TurnLayerAboutLongAxis(2, 2 * a / 3);
    TurnLayerAboutLongAxis(3, a);
  } else if (mode == 2) {
    TurnLayerAboutLongAxis(3, a);
  } else if (mode == 4) {
    TurnLayerAboutLongAxis(0, a);
  }
}

// Averages the layer's 16 points as they now stand, so a bend pivot takes account of the curve and
// twist already applied.
Coords3 LayerMean(int j) {
  Coords3 m{};
  ForLayer(j, [&](Coords3& p) {
    for (int c = 0; c < 3; ++c) m[c] += p[c];
  });
  for (double& c : m) c /= 16;
  return m;
}

void TurnLayerInPlane(int j, double angle, const Coords3& pivot, bool xyPlane) {
  const double c = std::cos(angle), s = std::sin(angle);
  const int u = xyPlane ? 0 : 1, v = xyPlane ? 1 : 2;
  ForLayer(j, [&](Coords3& p) {
    const double du = p[u] - pivot[u], dv = p[v] - pivot[v];
    p[u] = pivot[u] + c * du - s * dv;
    p[v] = pivot[v] + s * du + c * dv;
  });
}

void BendLattice(const ObjectDeformRecord& d, double angleXY, double angleZY) {
  const int mode = d.BendOptions;
  const bool xy = ((mode & 4) && d.Axis <= 1) || ((mode & 2) && d.Axis == 2);
  double b = d.BendScale * (xy ? angleXY : angleZY);
  if (!(d.Axis == 2 || (d.Axis == 1 && (mode & 4)))) b = -b;
  double c = 2 * b;
  if (mode & (8 | 32)) {
    // The inner layer turns by b about its own mean and the end layer by 2b about that same point:
    // with b at 45 degrees the end has turned 90. Bit 32 bends this end, bit 16 the other, bit 8
    // both.
    const Coords3 pivot = LayerMean(1);
    TurnLayerInPlane(0, c, pivot, xy);
    TurnLayerInPlane(1, b, pivot, xy);
  }
  if (mode & (8 | 16)) {
    // The upper end turns the opposite way, which carries it to the same side as the lower end.
    b = -b;
    c = -c;
    const Coords3 pivot = LayerMean(2);
    TurnLayerInPlane(2, b, pivot, xy);
    TurnLayerInPlane(3, c, pivot, xy);
  }
}

inline void Bernstein(double t, double w[4]) {
  const double s = 1 - t;
  w[0] = s * s * s;
  w[1] = 3 * t * s * s;
  w[2] = 3 * t * t * s;
  w[3] = t * t * t;
}

void MapPoint(double& x, double& y, double& z) {
  const Coords3 p = EvaluateLattice((x - Box.min[0]) / Box.size[0], (y - Box.min[1]) / Box.size[1],
                                    (z - Box.min[2]) / Box.size[2]);
  x = p[0], y = p[1], z = p[2];
}

template <class F>
void ForDisplayPoints(int object, F&& f) {
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p)
    f(PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]);
}

}  // namespace

bool HasActiveDeform(int object) {
  if (object < 0 || object >= ObjectSlotCount) return false;
  const ObjectDeformRecord& d = ObjectDeform[object];
  return std::fabs(d.BendScale) > 1e-9 || std::fabs(d.TwistAngle) > 1e-9 || std::fabs(d.CurveScale - 1) > 1e-9;
}

Coords3 EvaluateLattice(double u, double v, double w) {
  double bu[4], bv[4], bw[4];
  Bernstein(u, bu);
  Bernstein(v, bv);
  Bernstein(w, bw);
  Coords3 out{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double wij = bw[i] * bv[j];
      for (int k = 0; k < 4; ++k) {
        const double weight = wij * bu[k];
        const Coords3& l = DeformLattice[i][j][k];
        out[0] += weight * l[0];
        out[1] += weight * l[1];
        out[2] += weight * l[2];
      }
    }
  return out;
}

// Works in separate passes: the whole subtree goes into the frame, and only when the box covers
// all its points is the lattice laid and shaped; then the geometry is mapped and brought back to
// world coordinates.
void DeformSubtree(int object, int firstPosition, int lastPosition) {
  // Must come first, since the pass below rewrites the deformer's own axis rows.
  SetUpDeformFrame(object);
  for (int c = 0; c < 3; ++c) Box.min[c] = WorldLimitValue, Box.max[c] = -WorldLimitValue;
  for (int q = firstPosition; q <= lastPosition; ++q) {
    const int o = ObjectTreeOrder[q];
    if (o < 1 || o > ObjectCount) continue;
    ForDisplayPoints(o, [&](double& x, double& y, double& z) {
      ToFrame(x, y, z);
      Box.min[0] = std::min(Box.min[0], x), Box.max[0] = std::max(Box.max[0], x);
      Box.min[1] = std::min(Box.min[1], y), Box.max[1] = std::max(Box.max[1], y);
      Box.min[2] = std::min(Box.min[2], z), Box.max[2] = std::max(Box.max[2], z);
    });
    for (Coords3& r : ObjectAxisFrameDisplay[o]) ToFrame(r[0], r[1], r[2]);
    if (!MeshLike(o)) {
      SavedCentre[o] = ObjectCentreDisplay[o];
      Coords3& c = ObjectCentreDisplay[o];
      ToFrame(c[0], c[1], c[2]);
    }
  }
  // An object without points gives an empty box: lay a unit lattice.
  for (int c = 0; c < 3; ++c)
    if (Box.min[c] > Box.max[c]) Box.min[c] = Box.max[c] = 0;
  double angleXY = 0, angleZY = 0;
  SetUpDeformLattice(object, angleXY, angleZY);
  const ObjectDeformRecord& d = ObjectDeform[object];
  // Curve and twist work about the straight line through the box middle, so they run before the
  // bend moves the layers off it.
  if (d.CurveScale != 1.0f) CurveLattice(d.CurveScale, d.CurveMode);
  if (d.TwistAngle != 0.0f) TwistLattice(d.TwistAngle, d.TwistMode);
  if (d.BendScale != 0.0f) BendLattice(d, angleXY, angleZY);
  for (int q = firstPosition; q <= lastPosition; ++q) {
    const int o = ObjectTreeOrder[q];
    if (o < 1 || o > ObjectCount) continue;
    if (MeshLike(o)) {
      ForDisplayPoints(o, MapPoint);
      for (Coords3& r : ObjectAxisFrameDisplay[o]) MapPoint(r[0], r[1], r[2]);
    } else {
      Coords3& c = ObjectCentreDisplay[o];
      MapPoint(c[0], c[1], c[2]);
    }
  }
  for (int q = firstPosition; q <= lastPosition; ++q) {
    const int o = ObjectTreeOrder[q];
    if (o < 1 || o > ObjectCount) continue;
    ForDisplayPoints(o, FromFrame);
    for (Coords3& r : ObjectAxisFrameDisplay[o]) FromFrame(r[0], r[1], r[2]);
    if (!MeshLike(o)) {
      Coords3& c = ObjectCentreDisplay[o];
      FromFrame(c[0], c[1], c[2]);
      const Coords3& saved = SavedCentre[o];
      // The points and axis rows of these objects came back unmapped, so shifting them by the
      // centre's displacement moves the object rigidly. The centre itself is already in place and
      // TranslateDisplayObject leaves it alone.
      TranslateDisplayObject(o, {c[0] - saved[0], c[1] - saved[1], c[2] - saved[2]});
    }
  }
}

void ApplyDeformers() {
  if (!DeformerDisplayOn) return;
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (o < 1 || o > ObjectCount || ObjectChanged[o] == 0 || !HasActiveDeform(o)) continue;
    const int e = SubtreeEndPosition(p);
    // An inner deformer works on the geometry the outer one left behind, and runs whether or not
    // it is marked as changed itself.
    for (int q = p; q <= e; ++q) {
      const int inner = ObjectTreeOrder[q];
      if (inner >= 1 && inner <= ObjectCount && HasActiveDeform(inner)) DeformSubtree(inner, q, SubtreeEndPosition(q));
    }
    // The loop above has handled the nested deformers; going on inside the subtree would apply
    // them twice.
    p = e;
  }
}

}  // namespace hv
