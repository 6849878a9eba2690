// Exact intersections of the analytic objects and the point-sphere objects,
// for the three kinds of ray: primary (from the camera at the origin),
// secondary (from any origin) and shadow (to a light, with a limit).
//
// Primary and secondary routines keep the nearest hit in the thread's
// RayContext: a candidate counts only when strictly nearer than
// NearestDistance, and an object that may be transparent is asked first
// whether the hit is practically invisible (then the far side is tried).
// Normals are left unnormalised; the sign of FacingValue tells the side
// (negative: the front of the stored normal). Shadow routines stop at the
// first surface that blocks, or record the filter of surfaces that let the
// light through.
#pragma once

#include <array>

#include "core/scene.h"

namespace hv {

// ---- Intersection constants ------------------------------------------------
// Per object, from its render box (P, U, V, W) and centre. Sphere: r^2, r,
// |C|^2. Disc: the normal U x V, r^2. Cylinder family: base centre B,
// r^2, |A|^2, A.B, -Bp (the base centre's part across the axis), |Bp|^2,
// the inner radius squared (the outer one for kinds 3 and 4).
inline PerObject<std::array<double, 11>> PrimitiveConstants{};

enum PrimitiveKind : std::int16_t {
  KindSphere = 1,
  KindDisc = 2,
  KindClosedCylinder = 3,
  KindOpenCylinder = 4,
  KindTube = 6,
};

// Fills PrimitiveConstants for kinds 1, 2, 3, 4, 6; others are left alone.
void PreparePrimitiveForRender(int object);

// ---- Surface tests the materials answer ------------------------------------
// True when the material makes this hit practically invisible (a cut-out or
// clear part). The material evaluation installs the real answer; until then
// every hit is solid.
inline bool (*IsHitFullyTransparent)(int thread, int object, int facet, double t,
                                     const Coords3& point, const Coords3& normal,
                                     double facing) = nullptr;
// True when a shadow ray passes the surface (its filter colour is then
// recorded by the material).
inline bool (*IsShadowHitTransparent)(int thread, int object, int facet, double cameraDistance,
                                      const Coords3& point, const Coords3& normal,
                                      double facing) = nullptr;

// The shared hit conventions, for the facet tests of the casters as well.
enum class Offer { NotNearer, Dropped, Recorded };
Offer OfferHit(int thread, int object, double t, const Coords3& point, const Coords3& normal,
               double facing, bool askTransparency = true);
// A shadow candidate below the limit: blocks, or records a filter.
void OfferShadowHit(int thread, int object, double t, const Coords3& origin, const Coords3& point,
                    const Coords3& normal, double facing);
void TestShadowHitMaterial(int thread, int object, double t, double cameraDistance,
                           const Coords3& point, const Coords3& normal, double facing);
void RecordShadowBlocker(int thread, int object, double t);

// ---- Sphere, disc, plane ---------------------------------------------------

void IntersectSpherePrimary(int thread, int object, const Coords3& d);
void IntersectSphereSecondary(int thread, int object, const Coords3& o, const Coords3& d);
void IntersectSphereShadow(int thread, int object, double limit, const Coords3& o,
                           const Coords3& d);
void IntersectDiscPrimary(int thread, int object, const Coords3& d);
void IntersectDiscSecondary(int thread, int object, const Coords3& o, const Coords3& d);
void IntersectDiscShadow(int thread, int object, double limit, const Coords3& o,
                         const Coords3& d);
void IntersectPlanePrimary(int thread, int object, const Coords3& d);
void IntersectPlaneSecondary(int thread, int object, const Coords3& o, const Coords3& d);
void IntersectPlaneShadow(int thread, int object, double limit, const Coords3& o,
                          const Coords3& d);

// ---- Cylinder family (closed, open, tube) ----------------------------------

void IntersectCylinderPrimary(int thread, int object, const Coords3& d);
void IntersectCylinderSecondary(int thread, int object, const Coords3& o, const Coords3& d);
void IntersectCylinderShadow(int thread, int object, double limit, const Coords3& o,
                             const Coords3& d);

// ---- Point spheres ---------------------------------------------------------
// GeometryWorkX of the render set-up: |P|^2 of each point, for the primary
// routine (WorkRealX of scene.h).
void IntersectPointSpheresPrimary(int thread, int object, const Coords3& d);
void IntersectPointSpheresSecondary(int thread, int object, const Coords3& o, const Coords3& d);
void IntersectPointSpheresShadow(int thread, int object, double limit, const Coords3& o,
                                 const Coords3& d);

// ---- Volume objects --------------------------------------------------------
// Interval of the line through O along D inside a fire cylinder, clipped to
// the origin and to the surface the ray hit. The row after a ray's fire
// rows is its surface row: the hit object (-1 after a miss) with its face,
// point (Entry), distance (EntryDistance), normal and facing value.
struct VolumeInterval {
  std::int32_t Object = 0;
  Coords3 Entry{};
  double EntryDistance = 0;
  Coords3 Exit{};
  double ExitDistance = 0;
  std::int32_t Face = 0;
  Coords3 Normal{};
  double Facing = 0;
};
constexpr int VolumeIntervalRows = 32;
// [thread][row], rows 1..VolumeIntervalRows - 1: at most
// VolumeIntervalRows - 2 fire rows and the surface row.
inline std::array<std::array<VolumeInterval, VolumeIntervalRows>, 9> VolumeIntervals{};

// True when the row holds an interval of this object. Only a line that
// crosses the volume twice gives one: a grazing single crossing has no
// exit to march to.
bool IntersectVolumeCylinder(int thread, int object, int row, const Coords3& o,
                             double surfaceDistance, const Coords3& surfacePoint,
                             const Coords3& d, bool surfaceHit);
void StoreVolumeCrossing(int thread, int object, int row, const Coords3& x, double t, int n);

}  // namespace hv
