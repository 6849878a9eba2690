// The move into camera space and back (camera_space.h).
#include "raytrace/camera_space.h"

#include <algorithm>
#include <cmath>

#include "core/camera_angles.h"
#include "core/maths.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "raytrace/face_clip.h"
#include "raytrace/mapping_frames.h"
#include "raytrace/object_bounds.h"
#include "raytrace/object_prep.h"
#include "raytrace/render_buffers.h"
#include "environment/lights.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_lights.h"
#include "raytrace/small_object_grid.h"

namespace hv {

namespace {

// Row-vector maps: p' = p T, the form of TransformPoint.
struct RowMap {
  double m[3][3];
};

RowMap ForwardMap() {
  const LoadedMatrix& c = CurrentMatrix;
  return {{{c.m11, c.m12, c.m13}, {c.m21, c.m22, c.m23}, {c.m31, c.m32, c.m33}}};
}

// The inverse map (a singular view stays as it is).
RowMap InverseMap(const RowMap& f) {
  std::array<Coords3, 3> rows{};
  for (int i = 0; i < 3; ++i) rows[i] = {f.m[i][0], f.m[i][1], f.m[i][2]};
  InvertMatrix3x3(rows);
  RowMap r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = rows[i][j];
  return r;
}

Coords3 Apply(const RowMap& t, double x, double y, double z) {
  return {x * t.m[0][0] + y * t.m[1][0] + z * t.m[2][0], x * t.m[0][1] + y * t.m[1][1] + z * t.m[2][1],
          x * t.m[0][2] + y * t.m[1][2] + z * t.m[2][2]};
}

Coords3 ToCamera(const RowMap& t, const Coords3& p, const Coords3& eye) {
  return Apply(t, p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]);
}

Coords3 ToCamera(const RowMap& t, const Coords3& p) {
  return ToCamera(t, p, {ViewCameraPosX, ViewCameraPosY, ViewCameraPosZ});
}

Coords3 ToWorld(const RowMap& inverse, const Coords3& p) {
  const Coords3 q = Apply(inverse, p[0], p[1], p[2]);
  return {q[0] + ViewCameraPosX, q[1] + ViewCameraPosY, q[2] + ViewCameraPosZ};
}

// Whether the object's points move: the camera sees it, it is an area
// light, or secondary rays can reach it in a ray-traced frame.
bool PointsNeeded(int o) {
  if (ObjectRenderFlag[o] > 0) return true;
  if (ObjectRecords[o].AreaLightOn) return !Trace.RenderIntoViewportFlag;
  return !Trace.RenderIntoViewportFlag && SecondaryRaysNeeded();
}

// A big range is moved in pieces on the render threads (each point on its
// own, so the pieces give the same bits as one pass).
template <class Move>
void MovePointRange(int first, int last, Move move) {
  RunFacetRanges(std::max(last - first + 1, 0), [first, &move](int lo, int hi) {
    for (int p = first + lo; p < first + hi; ++p) {
      const Coords3 q = move({PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]});
      PointDisplayX[p] = q[0];
      PointDisplayY[p] = q[1];
      PointDisplayZ[p] = q[2];
    }
  });
}

// A particle instance moves only its copies' shape points: the state
// points after each copy and at the object's end hold lives, speeds and
// directions that the material and the dynamics read as they are.
template <class Move>
void MovePoints(int o, Move move) {
  if (!IsParticleInstance(o)) {
    MovePointRange(ObjectFirstPoint[o], ObjectLastPoint[o], move);
    return;
  }
  const int copies = ParticleCopyCount(o), block = ParticleBlockSize(o);
  const int shape = block - CopyStatePoints;
  const int end = ObjectLastPoint[o] - ObjectStatePoints;
  for (int j = 0, first = ObjectFirstPoint[o]; j < copies && shape > 0; ++j, first += block)
    MovePointRange(first, std::min(first + shape - 1, end), move);
}

bool IsShownExactly(int o) { return ObjectShownInGroup[o][CurrentObjectGroup] == 1; }

// Positions and directions of the lights that take part, in camera space.
// Centres of shown lights were moved with their objects already.
void TransformLightsToCamera(const RowMap& forward) {
  if (CollectRenderLightsCall != nullptr)
    CollectRenderLightsCall();
  else
    CollectRenderLights();
  for (int g = 1; g <= RenderLightCount; ++g) {
    const int light = RenderLightList[static_cast<std::size_t>(g)];
    if (light < 1 || light > ObjectCount || LightActive[light] != 1) continue;
    PlaceRenderLight(light,
                     IsShownExactly(light) ? ObjectCentreDisplay[light] : ToCamera(forward, ObjectCentreDisplay[light]),
                     true);
    // A volumetric spot's points are its light cone, which rays cross in
    // camera space (a shown light moved with the objects already).
    if (Trace.VolumetricLightOn && !Trace.RenderIntoViewportFlag && IsVolumetricSpot(light) &&
        !IsShownExactly(light))
      MovePoints(light, [&](const Coords3& q) { return ToCamera(forward, q); });
  }
}

}  // namespace

void PlaceRenderLight(int light, const Coords3& centre, bool cameraSpace) {
  if (light < 1 || light >= ObjectSlotCount) return;
  const RowMap forward = cameraSpace ? ForwardMap() : RowMap{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Coords3& d = LightDirectionDisplay[light];
  switch (LightMode[light]) {
    case LightAmbient: LightRenderDirection[light] = Apply(forward, 0, 1, 0); break;
    case LightParallel: {
      const double s = CameraImageDistance * ParallelLightFarFactor;
      LightRenderPosition[light] = Apply(forward, -s * d[0], -s * d[1], -s * d[2]);
      break;
    }
    default: LightRenderPosition[light] = centre; break;
  }
  if (LightMode[light] == LightParallel || LightMode[light] == LightSpot)
    LightRenderDirection[light] = Apply(forward, d[0], d[1], d[2]);
}

namespace {

// The stretch or shrink of a grid plane on one set of arrays: its points,
// its box limits and its box frame.
void ScalePlane(int o, int mode, GeometryArray<double>& x, GeometryArray<double>& y, GeometryArray<double>& z,
                Bounds6& limits, BoxFrame& frame) {
  if (mode != 0 && mode != 1) return;
  if (ObjectPointCount[o] < 1) return;
  const int first = ObjectFirstPoint[o];
  const double x0 = std::fabs(x[first]);
  const double h = WorldHalfLimit;
  constexpr double Far = 1073741824.0;  // 2^30
  double factor = 0, m = 0;
  if (mode == 0) {
    if (!(h + 10 > x0) || ProjectDepthOn) return;
    const double maxX = limits[1];
    if (!(maxX > 0)) return;
    factor = Far / maxX;
    m = Far;
  } else {
    if (!(x0 > h + 10)) return;
    factor = h / Far;
    m = h;
  }
  for (int p = first; p <= ObjectLastPoint[o]; ++p) {
    x[p] *= factor;
    z[p] *= factor;
  }
  const double oy = y[first];
  limits = {-m, m, oy, oy, -m, m};
  frame = {Coords3{-m, oy, m}, Coords3{0, 0, -2 * m}, Coords3{2 * m, 0, 0}, Coords3{0, 0, 0}};
}

}  // namespace

void ScalePlaneObject(int o, int mode) {
  ScalePlane(o, mode, PointDisplayX, PointDisplayY, PointDisplayZ, ObjectBoxDisplay[o], ObjectBoxFrameDisplay[o]);
}

void ScalePlaneObjectBase(int o, int mode) {
  ScalePlane(o, mode, PointX, PointY, PointZ, ObjectBox[o], ObjectBoxFrame[o]);
}

Coords3 WorldPointToCamera(const Coords3& p) { return ToCamera(ForwardMap(), p); }
Coords3 CameraSpacePoint(const Coords3& p, const Coords3& eye) { return ToCamera(ForwardMap(), p, eye); }
Coords3 CameraPointToWorld(const Coords3& p) { return ToWorld(InverseMap(ForwardMap()), p); }
Coords3 WorldDirectionToCamera(const Coords3& d) { return Apply(ForwardMap(), d[0], d[1], d[2]); }
Coords3 CameraDirectionToWorld(const Coords3& d) {
  return Apply(InverseMap(ForwardMap()), d[0], d[1], d[2]);
}

void TransformSceneToCamera() {
  const RowMap forward = ForwardMap();
  if (ObjectCount < 1) return;
  if (SmallObjectGroupOn) BuildSmallObjectCellLists();
  BuildObjectCellGrids();
  for (int j = 1; j <= ObjectCount; ++j) {
    if (!IsShownExactly(j)) continue;
    if (ObjectKind[j] == KindGridPlane) ScalePlaneObject(j, 0);
    const Coords3 centre = ToCamera(forward, ObjectCentreDisplay[j]);
    ObjectCentreDisplay[j] = centre;
    const BoxFrame& world = ObjectBoxFrameDisplay[j];
    BoxFrame& box = ObjectBoxFrameRender[j];
    box[0] = ToCamera(forward, world[0]);
    for (int e = 1; e <= 3; ++e) box[e] = Apply(forward, world[e][0], world[e][1], world[e][2]);
    if (!Trace.RenderIntoViewportFlag || ObjectRenderFlag[j] == 0) {
      SetupObjectBoundingBox(j, centre[0], centre[1], centre[2]);
      if (ObjectRenderFlag[j] == 0) {
        const Coords3 origin{0, 0, 0}, axis{0, 0, 1};
        std::uint8_t inside = 0;
        bool sphere = false;
        if (ObjectKind[j] == KindGridPlane) {
          inside = 255;
          sphere = true;
        } else {
          sphere = IntersectRayBoundingSphere(j, inside, NoHitDistance, origin, axis);
        }
        if (sphere) {
          RayCellMasksOn = 0;
          if (IntersectRayObjectBox(1, j, inside != 0, NoHitDistance, origin, axis))
            ObjectRenderFlag[j] = 16;
          RayCellMasksOn = 255;
        }
      }
    }
    if (PointsNeeded(j)) MovePoints(j, [&](const Coords3& p) { return ToCamera(forward, p); });
    for (Coords3& p : ObjectAxisFrameDisplay[j]) p = ToCamera(forward, p);
  }
  if (ParticlesExist && MoveParticlePositionsCall != nullptr) MoveParticlePositionsCall(WorldPointToCamera);
  TransformLightsToCamera(forward);
}

void TransformSceneToWorld() {
  const RowMap inverse = InverseMap(ForwardMap());
  if (ObjectCount >= 1 && ParticlesExist && MoveParticlePositionsCall != nullptr)
    MoveParticlePositionsCall(CameraPointToWorld);
  for (int j = 1; j <= ObjectCount; ++j) {
    if (!IsShownExactly(j)) continue;
    if (PointsNeeded(j)) MovePoints(j, [&](const Coords3& p) { return ToWorld(inverse, p); });
    for (Coords3& p : ObjectAxisFrameDisplay[j]) p = ToWorld(inverse, p);
    ObjectCentreDisplay[j] = ToWorld(inverse, ObjectCentreDisplay[j]);
    if (ObjectKind[j] == KindGridPlane) ScalePlaneObject(j, 1);
  }
}

}  // namespace hv
