// The scale and rotate engines (transform_engine.h).
#include "edit/transform_engine.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/bounds.h"
#include "core/camera_angles.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "edit/light_turn.h"
#include "edit/rotate_tool.h"
#include "environment/light_angles.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "mesh/nurbs.h"
#include "ui/alerts.h"
#include "ui/reports.h"

namespace hv {

namespace {

// ---- An affine map p -> M (p - P) + P --------------------------------------------

struct Affine {
  Matrix3x3 M;
  Coords3 P{};
  Coords3 Map(const Coords3& p) const {
    const Coords3 d = Apply(M, {p[0] - P[0], p[1] - P[1], p[2] - P[2]});
    return {d[0] + P[0], d[1] + P[1], d[2] + P[2]};
  }
};

Matrix3x3 Diagonal(const std::array<double, 3>& f) {
  Matrix3x3 m;
  m(1, 1) = f[0];
  m(2, 2) = f[1];
  m(3, 3) = f[2];
  return m;
}

Coords3 Minus(const Coords3& a, const Coords3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
void Shift(Coords3& v, const Coords3& d) {
  for (std::size_t a = 0; a < 3; ++a) v[a] += d[a];
}

int CurrentObject() {
  const int o = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  return o >= 1 && o <= ObjectCount ? o : 0;
}

// A point within every point array (the arrays grow together; a caller with
// a partly built scene is not written past its arrays).
bool InArrays(int p) {
  const std::size_t k = std::size_t(p);
  return p >= 1 && k < PointX.size() && k < PointY.size() && k < PointZ.size() && k < PointDisplayX.size() &&
         k < PointDisplayY.size() && k < PointDisplayZ.size() && k < PointFrame0X.size() && k < PointFrame0Y.size() &&
         k < PointFrame0Z.size();
}

// ---- Snapshot of everything a transform may touch --------------------------------

struct ObjectCopy {
  int Object = 0;
  int FirstPoint = 0;
  std::vector<double> Points;  // x, y, z, display x, y, z, frame-0 x, y, z per point
  AxisFrame Frame, FrameDisplay, Frame0, Own, Own0;
  Coords3 Centre, CentreDisplay, Centre0;
  Bounds6 Box, BoxDisplay;
  BoxFrame BoxF, BoxFDisplay, BoxF0;
  std::vector<MaterialLayerEntry> Layers;
};

struct Snapshot {
  std::vector<ObjectCopy> Objects;
};

Snapshot TakeSnapshot(const std::vector<TakenObject>& taken) {
  Snapshot s;
  s.Objects.reserve(taken.size());
  for (const TakenObject& t : taken) {
    const int o = t.Object;
    ObjectCopy c;
    c.Object = o;
    c.FirstPoint = ObjectFirstPoint[o];
    const int n = std::max(0, ObjectLastPoint[o] - ObjectFirstPoint[o] + 1);
    c.Points.resize(std::size_t(n) * 9);
    for (int k = 0; k < n; ++k) {
      const int p = c.FirstPoint + k;
      if (!InArrays(p)) continue;
      double* q = &c.Points[std::size_t(k) * 9];
      q[0] = PointX[p], q[1] = PointY[p], q[2] = PointZ[p];
      q[3] = PointDisplayX[p], q[4] = PointDisplayY[p], q[5] = PointDisplayZ[p];
      q[6] = PointFrame0X[p], q[7] = PointFrame0Y[p], q[8] = PointFrame0Z[p];
    }
    c.Frame = ObjectAxisFrame[o], c.FrameDisplay = ObjectAxisFrameDisplay[o], c.Frame0 = ObjectAxisFrame0[o];
    c.Own = ObjectOwnAxis[o], c.Own0 = ObjectOwnAxis0[o];
    c.Centre = ObjectCentre[o], c.CentreDisplay = ObjectCentreDisplay[o], c.Centre0 = ObjectCentre0[o];
    c.Box = ObjectBox[o], c.BoxDisplay = ObjectBoxDisplay[o];
    c.BoxF = ObjectBoxFrame[o], c.BoxFDisplay = ObjectBoxFrameDisplay[o], c.BoxF0 = ObjectBoxFrame0[o];
    for (void* block : ObjectMaterialLayers[std::size_t(o)])
      for (int k = 0; k < MaterialLayerCount(block); ++k) c.Layers.push_back(GetMaterialLayerEntry(block, k));
    s.Objects.push_back(std::move(c));
  }
  return s;
}

void RestoreSnapshot(const Snapshot& s) {
  for (const ObjectCopy& c : s.Objects) {
    const int o = c.Object;
    const int n = int(c.Points.size() / 9);
    for (int k = 0; k < n; ++k) {
      const int p = c.FirstPoint + k;
      if (!InArrays(p)) continue;
      const double* q = &c.Points[std::size_t(k) * 9];
      PointX[p] = q[0], PointY[p] = q[1], PointZ[p] = q[2];
      PointDisplayX[p] = q[3], PointDisplayY[p] = q[4], PointDisplayZ[p] = q[5];
      PointFrame0X[p] = q[6], PointFrame0Y[p] = q[7], PointFrame0Z[p] = q[8];
    }
    ObjectAxisFrame[o] = c.Frame, ObjectAxisFrameDisplay[o] = c.FrameDisplay, ObjectAxisFrame0[o] = c.Frame0;
    ObjectOwnAxis[o] = c.Own, ObjectOwnAxis0[o] = c.Own0;
    ObjectCentre[o] = c.Centre, ObjectCentreDisplay[o] = c.CentreDisplay, ObjectCentre0[o] = c.Centre0;
    ObjectBox[o] = c.Box, ObjectBoxDisplay[o] = c.BoxDisplay;
    ObjectBoxFrame[o] = c.BoxF, ObjectBoxFrameDisplay[o] = c.BoxFDisplay, ObjectBoxFrame0[o] = c.BoxF0;
    std::size_t next = 0;
    for (void* block : ObjectMaterialLayers[std::size_t(o)])
      for (int k = 0; k < MaterialLayerCount(block) && next < c.Layers.size(); ++k)
        SetMaterialLayerEntry(block, k, c.Layers[next++]);
    if (ObjectKind[o] == KindCamera && o == CurrentCamera) ReadCameraAngles();
    if (ObjectKind[o] == KindLight && LightMode[o] == LightSpot) ReadLightAngles(o, 0);
  }
}

// ---- Pieces of one object --------------------------------------------------------

void MapPointArrays(int p, const Affine& a, bool base) {
  const std::size_t k = std::size_t(p);
  if (p < 1 || k >= PointX.size() || k >= PointY.size() || k >= PointZ.size()) return;
  Coords3 v = a.Map({PointX[p], PointY[p], PointZ[p]});
  PointX[p] = v[0], PointY[p] = v[1], PointZ[p] = v[2];
  if (!InArrays(p)) return;
  v = a.Map({PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]});
  PointDisplayX[p] = v[0], PointDisplayY[p] = v[1], PointDisplayZ[p] = v[2];
  if (!base) return;
  v = a.Map({PointFrame0X[p], PointFrame0Y[p], PointFrame0Z[p]});
  PointFrame0X[p] = v[0], PointFrame0Y[p] = v[1], PointFrame0Z[p] = v[2];
}

void MapBoxFrame(BoxFrame& b, const Affine& a) {
  b[0] = a.Map(b[0]);
  for (std::size_t r = 1; r < 4; ++r) b[r] = Apply(a.M, b[r]);
}

void MapFrame(AxisFrame& f, const Affine& a) {
  for (Coords3& c : f) c = a.Map(c);
}
void ShiftFrame(AxisFrame& f, const Coords3& d) {
  for (Coords3& c : f) Shift(c, d);
}

// ObjectBox (and the display box) from the points, or, for an object
// without points, shifted with its centre.
void BoxesFromPoints(int o, const Coords3& centreShift) {
  if (ObjectPointCount[o] > 0) {
    ObjectBounds b = ObjectPointBounds(o);
    ObjectBox[o] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
    b = ObjectDisplayBounds(o);
    ObjectBoxDisplay[o] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
    return;
  }
  for (Bounds6* box : {&ObjectBox[o], &ObjectBoxDisplay[o]})
    for (std::size_t k = 0; k < 6; ++k) (*box)[k] += centreShift[k / 2];
}

// Material-layer placements: origins through the map, axes by its linear
// part (renormalised, so a scale changes no axis length).
void MapLayers(int o, const Affine& a, bool turnAxes) {
  for (void* block : ObjectMaterialLayers[std::size_t(o)])
    for (int k = 0; k < MaterialLayerCount(block); ++k) {
      MaterialLayerEntry e = GetMaterialLayerEntry(block, k);
      e.Origin = a.Map(e.Origin);
      if (turnAxes)
        for (Coords3* axis : {&e.Axis1, &e.Axis2, &e.Axis3}) {
          const double length = std::sqrt((*axis)[0] * (*axis)[0] + (*axis)[1] * (*axis)[1] + (*axis)[2] * (*axis)[2]);
          Coords3 t = Apply(a.M, *axis);
          NormalizeVector(t[0], t[1], t[2]);
          *axis = {t[0] * length, t[1] * length, t[2] * length};
        }
      SetMaterialLayerEntry(block, k, e);
    }
}

// Moves the whole object by d (every array the move tool moves).
void MoveWhole(int o, const Coords3& d, bool top) {
  const bool base = CurrentFrame == 0;
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    if (!InArrays(p)) continue;
    PointX[p] += d[0], PointY[p] += d[1], PointZ[p] += d[2];
    PointDisplayX[p] += d[0], PointDisplayY[p] += d[1], PointDisplayZ[p] += d[2];
    if (base) PointFrame0X[p] += d[0], PointFrame0Y[p] += d[1], PointFrame0Z[p] += d[2];
  }
  for (Bounds6* box : {&ObjectBox[o], &ObjectBoxDisplay[o]})
    for (std::size_t k = 0; k < 6; ++k) (*box)[k] += d[k / 2];
  for (Coords3* c : {&ObjectCentre[o], &ObjectCentreDisplay[o], &ObjectBoxFrame[o][0], &ObjectBoxFrameDisplay[o][0]})
    Shift(*c, d);
  ShiftFrame(ObjectAxisFrame[o], d);
  ShiftFrame(ObjectAxisFrameDisplay[o], d);
  if (!top) ShiftFrame(ObjectOwnAxis[o], d);
  if (base) {
    Shift(ObjectCentre0[o], d);
    Shift(ObjectBoxFrame0[o][0], d);
    ShiftFrame(ObjectAxisFrame0[o], d);
    if (!top) ShiftFrame(ObjectOwnAxis0[o], d);
    MoveMaterialLayers(o, d[0], d[1], d[2]);
  }
}

// How the axis frame follows a whole-object transform.
enum class FrameRule { Map, Translate, Keep };

// The whole object through the map: points, centre, box frame, boxes, the
// frames by the rule (the reference frame of a child always with it) and
// the layer placements.
void MapWhole(int o, const Affine& a, bool top, FrameRule rule) {
  const bool base = CurrentFrame == 0;
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) MapPointArrays(p, a, base);
  const Coords3 centreBefore = ObjectCentre[o];
  ObjectCentre[o] = a.Map(ObjectCentre[o]);
  ObjectCentreDisplay[o] = a.Map(ObjectCentreDisplay[o]);
  MapBoxFrame(ObjectBoxFrame[o], a);
  MapBoxFrame(ObjectBoxFrameDisplay[o], a);
  const Coords3 origin = ObjectAxisFrame[o][6];
  const Coords3 d = Minus(a.Map(origin), origin);
  auto follow = [&](AxisFrame& f) {
    if (rule == FrameRule::Map) MapFrame(f, a);
    else if (rule == FrameRule::Translate) ShiftFrame(f, d);
  };
  follow(ObjectAxisFrame[o]);
  follow(ObjectAxisFrameDisplay[o]);
  if (!top) MapFrame(ObjectOwnAxis[o], a);
  if (base) {
    ObjectCentre0[o] = a.Map(ObjectCentre0[o]);
    MapBoxFrame(ObjectBoxFrame0[o], a);
    follow(ObjectAxisFrame0[o]);
    if (!top) MapFrame(ObjectOwnAxis0[o], a);
    MapLayers(o, a, rule == FrameRule::Map);
  }
  BoxesFromPoints(o, Minus(ObjectCentre[o], centreBefore));
}

// The selected points of the object through the map; the box follows. Of
// a NURBS patch only the control points move, and the points between them
// are computed again.
void MapSelectedPoints(int o, const Affine& a) {
  const bool base = CurrentFrame == 0;
  const bool patch = ObjectKind[o] == KindNurbsPatch;
  bool moved = false;
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    if (std::size_t(p) >= PointFlags.size() || (PointFlags[p] & 1u) == 0) continue;
    if (patch && !IsNurbsControlPoint(o, p)) continue;
    MapPointArrays(p, a, base);
    moved = true;
  }
  if (!moved) return;
  if (patch) {
    TessellateNurbsObject(o);
    // The in-between points were written in the scene's own arrays.
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      if (IsNurbsControlPoint(o, p) || !InArrays(p)) continue;
      if (base) {
        PointDisplayX[p] = PointX[p], PointDisplayY[p] = PointY[p], PointDisplayZ[p] = PointZ[p];
        PointFrame0X[p] = PointX[p], PointFrame0Y[p] = PointY[p], PointFrame0Z[p] = PointZ[p];
      }
    }
  }
  ObjectBounds b = ObjectPointBounds(o);
  ObjectBox[o] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
  ObjectCentre[o] = {(b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2, (b.MinZ + b.MaxZ) / 2};
  ObjectBoxFrame[o] = {{{b.MinX, b.MaxY, b.MinZ}, {0, b.MinY - b.MaxY, 0}, {b.MaxX - b.MinX, 0, 0}, {0, 0, b.MaxZ - b.MinZ}}};
  b = ObjectDisplayBounds(o);
  ObjectBoxDisplay[o] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
  ObjectCentreDisplay[o] = {(b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2, (b.MinZ + b.MaxZ) / 2};
  ObjectBoxFrameDisplay[o] = ObjectBoxFrame[o];
  if (base) {
    ObjectCentre0[o] = ObjectCentre[o];
    ObjectBoxFrame0[o] = ObjectBoxFrame[o];
  }
}

bool BeyondWorldBound(int o) {
  for (double v : ObjectBox[o])
    if (std::floor(std::fabs(v)) > double(WorldHalfLimit)) return true;
  return false;
}

// Refuses when a changed object's box left the world: the scene goes back
// to the snapshot and the message is queued.
bool CheckBoundOrRestore(const std::vector<TakenObject>& taken, const Snapshot& before) {
  for (const TakenObject& t : taken) {
    if (!BeyondWorldBound(t.Object)) continue;
    RestoreSnapshot(before);
    ReportWorldBoundExceeded();
    TransformRefused = 1;
    return false;
  }
  return true;
}

// Keys of the transformed top objects (and, by the force switches, their
// children) once the shapes are in place; with "track whole tree" on, the
// objects left in place of a tree that holds a selected row get a key of
// `treeMask` at an animation frame too. At an animation frame the changed
// trees are evaluated again.
// `carry` (KeyCarryFlags) takes the edit into the later keys of the top
// objects at an animation frame, their keys of `carryMask` set too;
// `prepare` readies the carried edit of each such object.
void RecordKeys(const std::vector<TakenObject>& taken, int mask, int treeMask, bool atBaseToo, int carry = 0,
                int carryMask = 0, const std::function<void(int)>& prepare = {}) {
  if (AnySubSelection != 0) return;
  if (CurrentFrame == 0 && !atBaseToo) return;
  for (const TakenObject& t : taken) {
    if (!(t.Top || ForceTrackChildren == 1 || ForceTrackTree == 1)) continue;
    const bool carried = carry != 0 && t.Top && CurrentFrame != 0;
    if (carried && prepare) prepare(t.Object);
    KeyCarryFlags = carried ? carry : 0;
    SetKeysAtCurrentFrame(t.Object, carried ? mask | carryMask : mask, t.Top);
    KeyCarryFlags = 0;
  }
  if (CurrentFrame == 0) return;
  if (ForceTrackTree == 1)
    for (int n = 1; n <= ObjectCount; ++n) {
      const int o = ObjectTreeOrder[std::size_t(n)];
      if (o < 1 || o > ObjectCount || ObjectKind[o] == KindBackground || IsAmbientOrParallelLight(o)) continue;
      const bool wasTaken =
          std::any_of(taken.begin(), taken.end(), [o](const TakenObject& t) { return t.Object == o; });
      if (wasTaken || !IsGroupSelected(o)) continue;
      KeyCarryFlags = 0;
      SetKeysAtCurrentFrame(o, treeMask, false);
    }
  const std::uint8_t saved = EvaluateChangedOnly;
  EvaluateChangedOnly = 255;
  EvaluateAnimationAtCurrentFrame();
  EvaluateChangedOnly = saved;
}

}  // namespace

// ---- Matrices ----------------------------------------------------------------------

Matrix3x3 ElementaryTurn(int axis, double radians) {
  Matrix3x3 m;
  SetIdentity3x3(m);
  const double c = std::cos(radians), s = std::sin(radians);
  if (axis == 3) m(1, 1) = c, m(1, 2) = s, m(2, 1) = -s, m(2, 2) = c;
  else if (axis == 1) m(2, 2) = c, m(2, 3) = s, m(3, 2) = -s, m(3, 3) = c;
  else if (axis == 2) m(1, 1) = c, m(3, 1) = s, m(1, 3) = -s, m(3, 3) = c;
  return m;
}

Matrix3x3 Product(const Matrix3x3& a, const Matrix3x3& b) {
  Matrix3x3 c;
  Multiply3x3(a, b, c);
  return c;
}

Coords3 Apply(const Matrix3x3& m, const Coords3& v) {
  return {m(1, 1) * v[0] + m(1, 2) * v[1] + m(1, 3) * v[2], m(2, 1) * v[0] + m(2, 2) * v[1] + m(2, 3) * v[2],
          m(3, 1) * v[0] + m(3, 2) * v[1] + m(3, 3) * v[2]};
}

Matrix3x3 TypedAnglesTurn(const std::array<double, 3>& degrees) {
  const Matrix3x3 e3 = ElementaryTurn(3, degrees[2] * DegreesToRadians);
  const Matrix3x3 e2 = ElementaryTurn(2, -degrees[1] * DegreesToRadians);
  const Matrix3x3 e1 = ElementaryTurn(1, -degrees[0] * DegreesToRadians);
  return Product(e3, Product(e2, e1));
}

Matrix3x3 FrameToWorldTurn(const AxisFrame& frame) {
  const Coords3 o = frame[6];
  const Coords3 z = Minus(frame[5], o);
  const double m = AngleOfVector(z[0], z[1]);
  const Matrix3x3 a1 = ElementaryTurn(3, m);
  const double u = AngleOfVector(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]));
  const Matrix3x3 a2 = ElementaryTurn(2, u);
  const Coords3 x = Apply(Product(a2, a1), Minus(frame[1], o));
  const double l = AngleOfVector(x[0], x[1]);
  return Product(ElementaryTurn(3, l), Product(a2, a1));
}

Matrix3x3 BuildToolRotationMatrix() {
  const Matrix3x3 t = TypedAnglesTurn(RotateToolAngles);
  const int current = CurrentObject();
  if (current == 0 || AxisSystem == 0) {
    RotationPivot = ToolPivot;
    return t;
  }
  const AxisFrame& frame = ObjectAxisFrame[current];
  RotationPivot = frame[6];
  const Matrix3x3 a = FrameToWorldTurn(frame);
  if (AlignToWorldAxes) return a;
  // A is a rotation: its inverse is its transpose.
  Matrix3x3 inverse;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) inverse(r, c) = a(c, r);
  return Product(inverse, Product(t, a));
}

Matrix3x3 ScaleMatrixInObjectFrame(int object, const std::array<double, 3>& factors) {
  // Columns: the object's unit axes; M = F diag(f) F^-1 with F orthonormal.
  const AxisFrame& f = ObjectAxisFrame[object];
  Coords3 axes[3] = {Minus(f[1], f[0]), Minus(f[3], f[2]), Minus(f[5], f[4])};
  for (Coords3& a : axes) NormalizeVector(a[0], a[1], a[2]);
  Matrix3x3 m;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += axes[k][std::size_t(r - 1)] * factors[std::size_t(k)] * axes[k][std::size_t(c - 1)];
      m(r, c) = sum;
    }
  return m;
}

bool IsShapePreserving(int object, const Matrix3x3& m) {
  const int kind = ObjectKind[object];
  if (kind == KindMesh || kind == KindNurbsPatch) return true;
  if (kind == KindGridPlane || kind > 110) return false;
  const AxisFrame& f = ObjectAxisFrame[object];
  Coords3 u = Minus(f[1], f[0]), v = Minus(f[3], f[2]), w = Minus(f[5], f[4]);
  for (Coords3* a : {&u, &v, &w}) NormalizeVector((*a)[0], (*a)[1], (*a)[2]);
  u = Apply(m, u), v = Apply(m, v), w = Apply(m, w);
  auto dot = [](const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  if (std::fabs(dot(u, v)) > 1e-9 || std::fabs(dot(u, w)) > 1e-9 || std::fabs(dot(v, w)) > 1e-9) return false;
  const double lu = std::sqrt(dot(u, u)), lv = std::sqrt(dot(v, v)), lw = std::sqrt(dot(w, w));
  auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-9; };
  if (kind == 1) return same(lu, lv) && same(lv, lw);
  if (kind == 2) return same(lu, lv);
  if (kind == 3 || kind == 4 || kind == 6) return same(lu, lw);
  return false;
}

// ---- Choice --------------------------------------------------------------------------

std::vector<TakenObject> TakenObjects(bool forScale) {
  std::vector<TakenObject> taken;
  const int group = CurrentObjectGroup;
  const bool points = AnySubSelection != 0;
  for (int n = 1; n <= ObjectCount; ++n) {
    const int o = ObjectTreeOrder[std::size_t(n)];
    if (o < 1 || o > ObjectCount) continue;
    if (ObjectKind[o] == KindBackground || IsAmbientOrParallelLight(o)) continue;
    const bool ancestor = IsAncestorSelected(o);
    bool take;
    if (ObjectSelectedInGroup[o][std::size_t(group)] == 1) {
      take = !(points && ObjectHasSubSelection[o] == 0);
      if (forScale && (ObjectKind[o] == KindGridPlane || (AxisSystem == 1 && ObjectKind[o] == KindCamera && !ancestor)))
        take = false;
    } else {
      take = ObjectShownInGroup[o][std::size_t(group)] == 0 && !points && ancestor;
    }
    if (take) taken.push_back({o, !ancestor});
  }
  return taken;
}

// ---- Scale ------------------------------------------------------------------------------

bool ScaleSelectionWithBoundCheck() {
  TransformRefused = 0;
  if (HasEditTarget != 1) return false;
  const std::vector<TakenObject> taken = TakenObjects(true);
  if (taken.empty()) return false;
  const int mask = AxisSystem == 1 ? 4 : 1;
  EnsureKeyRoomForSelection(mask, false);
  if (!KeyRoomAvailable) return false;
  const Snapshot before = TakeSnapshot(taken);
  const bool points = AnySubSelection != 0;
  const std::array<double, 3> f = ScaleToolFactors;
  // A scale alike on every axis scales the textures too, not only the
  // places of their layers.
  const bool uniform = std::fabs(f[0] - f[1]) <= 1e-9 && std::fabs(f[1] - f[2]) <= 1e-9;
  const auto scaleWhole = [&](int o, const Affine& map, bool top, FrameRule rule) {
    MapWhole(o, map, top, rule);
    if (uniform && CurrentFrame == 0) ScaleMaterialLayers(o, f[0]);
  };
  Affine a;
  a.M = Diagonal(f);
  a.P = ToolPivot;
  bool firstPointObject = true;
  for (const TakenObject& t : taken) {
    const int o = t.Object;
    ObjectChanged[o] = 1;
    if (!t.Top && ScaleParentOnly) continue;
    if (AxisSystem == 1) {
      if (points) {
        if (firstPointObject && CurrentObject() != 0) {
          a.M = ScaleMatrixInObjectFrame(CurrentObject(), f);
          a.P = ObjectAxisFrame[CurrentObject()][6];
        }
        firstPointObject = false;
        MapSelectedPoints(o, a);
        continue;
      }
      if (t.Top) {
        std::array<double, 3> g = f;
        const int kind = ObjectKind[o];
        if (kind == 1 || kind == 2) g.fill(f[0] == f[1] && f[1] == f[2] ? f[0] : 1.0);
        else if (kind == 3 || kind == 4 || kind == 6) g = {f[0] == f[2] ? f[0] : 1.0, f[1], f[0] == f[2] ? f[0] : 1.0};
        a.M = ScaleMatrixInObjectFrame(o, g);
        a.P = ObjectAxisFrame[o][6];
      }
      if (CurrentFrame != 0) {
        if (t.Top) MapFrame(ObjectAxisFrame[o], a);
        continue;
      }
      if (IsShapePreserving(o, a.M)) scaleWhole(o, a, t.Top, t.Top ? FrameRule::Keep : FrameRule::Translate);
      else if (!t.Top) MoveWhole(o, Minus(a.Map(ObjectAxisFrame[o][6]), ObjectAxisFrame[o][6]), false);
      continue;
    }
    // World axes.
    if (ScalePivotPerObject && t.Top) a.P = ObjectAxisFrame[o][6];
    if (points) {
      MapSelectedPoints(o, a);
      continue;
    }
    if (IsShapePreserving(o, a.M)) scaleWhole(o, a, t.Top, FrameRule::Translate);
    else if (!(t.Top && ScalePivotPerObject)) MoveWhole(o, Minus(a.Map(ObjectAxisFrame[o][6]), ObjectAxisFrame[o][6]), t.Top);
  }
  if (!CheckBoundOrRestore(taken, before)) return false;
  // The later scale keys take the same factors when asked.
  KeyCarryScale = {f[0], f[1], f[2]};
  RecordKeys(taken, mask, 4, AxisSystem == 0, ScaleKeysRelative != 0 ? 4 : 0);
  KeyCarryScale = {1, 1, 1};
  return true;
}

// ---- Rotate -------------------------------------------------------------------------------

bool RotateSelectionWithBoundCheck(const Matrix3x3& m) {
  TransformRefused = 0;
  if (HasEditTarget != 1) return false;
  const std::vector<TakenObject> taken = TakenObjects(false);
  if (taken.empty()) return false;
  EnsureKeyRoomForSelection(CurrentFrame == 0 ? 3 : 2, false);
  if (!KeyRoomAvailable) return false;
  const Snapshot before = TakeSnapshot(taken);
  const bool points = AnySubSelection != 0;
  Affine a;
  a.M = m;
  a.P = RotationPivot;
  std::vector<TakenObject> moved;
  std::vector<std::pair<int, Affine>> turns;  // each top object's turn, for its later keys
  for (const TakenObject& t : taken) {
    const int o = t.Object;
    ObjectChanged[o] = 1;
    if (!points && RotatePivotPerObject && t.Top && !LightTurnActive) {
      if (AxisSystem == 1) {
        // Each top object turns in its own axes about its own origin.
        const int group = CurrentObjectGroup;
        const std::int32_t current = GroupActiveObject[std::size_t(group)];
        GroupActiveObject[std::size_t(group)] = o;
        a.M = BuildToolRotationMatrix();
        GroupActiveObject[std::size_t(group)] = current;
      }
      a.P = ObjectAxisFrame[o][6];
    }
    if (t.Top) turns.emplace_back(o, a);
    if (CurrentFrame != 0) {
      if (t.Top && !points) MapFrame(ObjectAxisFrame[o], a);
      if (points) MapSelectedPoints(o, a);
      continue;
    }
    if (!t.Top && RotateParentOnly) continue;
    if (points) {
      MapSelectedPoints(o, a);
      continue;
    }
    if (ObjectKind[o] > 110) {
      // Lights and the camera move with their centre and turn their axes.
      const Coords3 c = ObjectCentre[o];
      MoveWhole(o, Minus(a.Map(c), c), t.Top);
      Affine turn;
      turn.M = a.M;
      turn.P = ObjectAxisFrame[o][6];
      MapFrame(ObjectAxisFrame[o], turn);
      MapFrame(ObjectAxisFrameDisplay[o], turn);
      MapFrame(ObjectAxisFrame0[o], turn);
      if (!t.Top) {
        turn.P = ObjectOwnAxis[o][6];
        MapFrame(ObjectOwnAxis[o], turn);
        MapFrame(ObjectOwnAxis0[o], turn);
      }
      if (ObjectKind[o] == KindCamera && o == CurrentCamera) ReadCameraAngles();
      if (ObjectKind[o] == KindLight && LightMode[o] == LightSpot && !LightTurnActive) ReadLightAngles(o, 0);
      continue;
    }
    MapWhole(o, a, t.Top, FrameRule::Map);
  }
  if (!CheckBoundOrRestore(taken, before)) return false;
  int mask = 2;
  if (CurrentFrame == 0)
    for (const TakenObject& t : taken)
      if (t.Top)
        for (int k = 0; k < 3; ++k)
          if (std::fabs(ObjectAxisFrame[t.Object][6][std::size_t(k)] - RotationPivot[std::size_t(k)]) > 1e-9) mask = 3;
  // Asked for, the later keys turn too, positions included: the turn is
  // loaded for the key recorders about the object's pivot.
  const auto loadTurn = [&turns](int o) {
    for (const auto& [object, turn] : turns) {
      if (object != o) continue;
      const Matrix3x3& m = turn.M;
      CurrentMatrix = {m(1, 1), m(2, 1), m(3, 1), m(1, 2), m(2, 2), m(3, 2), m(1, 3), m(2, 3), m(3, 3)};
      KeyCarryPivot = turn.P;
    }
  };
  RecordKeys(taken, mask, 2, true, RotateKeysRelative != 0 ? 2 : 0, 1, loadTurn);
  return true;
}

}  // namespace hv
