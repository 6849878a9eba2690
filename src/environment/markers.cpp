// Marker meshes of lights and the background.
#include "environment/markers.h"

#include <algorithm>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Appends a cube-shaped mesh as a new last object of the scene. It makes sure of room first, then
// claims the next slot and writes points and facets behind those of the object before it. The
// bounds come from the points, and the centre, boxes and axis frames come from the bounds, so this
// order must stay. ObjectAppended is called once the slot is filled.
constexpr double MarkerHalfSize = 15;
constexpr double MarkerAxisHalf = 30;
// The square profile, in the order the extrusion runs through it.
constexpr double ProfileX[4] = {-15, 15, 15, -15};
constexpr double ProfileY[4] = {15, 15, -15, -15};

}  // namespace

int AppendMarkerObject(int kind, int segments) {
  // Zero or a negative count becomes 1, which keeps the division by segments below defined. One
  // slice gives 8 points and 12 facets, two give 12 and 20.
  segments = std::max(segments, 1);
  const int points = 4 * (segments + 1);
  const int facets = 8 * segments + 4;
  if (ObjectCount >= MaxObjectCount || !EnsureGeometryCapacity(points, facets)) {
    ReportOutOfMemory();
    return 0;
  }
  const int previous = ObjectCount;
  const int n = previous + 1;
  ResetObjectSlot(n);
  ObjectCount = n;
  ObjectKind[n] = std::int16_t(kind);
  ObjectChanged[n] = 1;

  // Point and facet numbers start at 1 and run on from object to object, so the very first object
  // begins at 1.
  const int first = (previous > 0 ? ObjectLastPoint[previous] : 0) + 1;
  ObjectPointCount[n] = points;
  ObjectFirstPoint[n] = first;
  ObjectLastPoint[n] = first + points - 1;
  for (int ring = 0; ring <= segments; ++ring) {
    const double z = -MarkerHalfSize + 2 * MarkerHalfSize * ring / segments;
    for (int k = 0; k < 4; ++k) {
      const std::size_t p = std::size_t(first + 4 * ring + k);
      PointX[p] = PointFrame0X[p] = PointDisplayX[p] = ProfileX[k];
      PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = ProfileY[k];
      PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = z;
      PointFlags[p] = 0;
    }
  }

  const int firstFacet = (previous > 0 ? ObjectLastFacet[previous] : 0) + 1;
  ObjectFacetCount[n] = facets;
  ObjectFirstFacet[n] = firstFacet;
  ObjectLastFacet[n] = firstFacet + facets - 1;
  int f = firstFacet;
  // Each quad is split along a diagonal whose edge is hidden (bit 0 hides
  // corner 1-2, bit 2 corner 3-1).
  const auto addFacet = [&](int a, int b, int c, std::uint8_t hidden) {
    FacetV1[std::size_t(f)] = first + a;
    FacetV2[std::size_t(f)] = first + b;
    FacetV3[std::size_t(f)] = first + c;
    FacetEdgeLines[std::size_t(f)] = hidden;
    FacetSmoothOff[std::size_t(f)] = 1;
    FacetFlags[std::size_t(f)] = 0;
    ++f;
  };
  for (int ring = 0; ring < segments; ++ring) {
    for (int k = 0; k < 4; ++k) {
      // The % 4 closes the ring: ring 0 with k = 3 gives a = 3, b = 0, c = 4, d = 7, and both
      // facets hide their shared diagonal 3-4.
      const int a = 4 * ring + k, b = 4 * ring + (k + 1) % 4;
      const int c = 4 * (ring + 1) + (k + 1) % 4, d = 4 * (ring + 1) + k;
      addFacet(a, b, c, 4);
      addFacet(a, c, d, 1);
    }
  }
  const int back = 4 * segments;
  // The two caps run in opposite corner order, so that they face away from each other.
  addFacet(0, 2, 1, 1);
  addFacet(0, 3, 2, 4);
  addFacet(back, back + 1, back + 2, 4);
  addFacet(back, back + 2, back + 3, 1);

  // The results arrive in the shared ObjectBounds variables read below, so no other object may be
  // measured in between.
  ComputeObjectBounds(n);
  ObjectBox[n] = {ObjectBoundsMinX, ObjectBoundsMaxX, ObjectBoundsMinY,
                  ObjectBoundsMaxY, ObjectBoundsMinZ, ObjectBoundsMaxZ};
  ObjectBoxDisplay[n] = ObjectBox[n];
  const Coords3 centre = {(ObjectBoundsMinX + ObjectBoundsMaxX) / 2, (ObjectBoundsMinY + ObjectBoundsMaxY) / 2,
                          (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2};
  ObjectCentre[n] = ObjectCentreDisplay[n] = centre;
  AxisFrame frame{};
  // Entries 0 to 5 are the two ends of the x, y and z axis in turn, entry 6 stays the centre.
  for (int k = 0; k < 7; ++k) frame[std::size_t(k)] = centre;
  for (int axis = 0; axis < 3; ++axis) {
    frame[std::size_t(2 * axis)][std::size_t(axis)] -= MarkerAxisHalf;
    frame[std::size_t(2 * axis + 1)][std::size_t(axis)] += MarkerAxisHalf;
  }
  ObjectAxisFrame[n] = ObjectAxisFrameDisplay[n] = ObjectOwnAxis[n] = frame;
  // One corner and three edge vectors from it. The corner has the largest y, so the y edge is
  // negative: (-15, 15, -15) with (30, 0, 0), (0, -30, 0) and (0, 0, 30).
  ObjectBoxFrame[n] = {Coords3{ObjectBoundsMinX, ObjectBoundsMaxY, ObjectBoundsMinZ},
                       Coords3{ObjectBoundsMaxX - ObjectBoundsMinX, 0, 0},
                       Coords3{0, ObjectBoundsMinY - ObjectBoundsMaxY, 0},
                       Coords3{0, 0, ObjectBoundsMaxZ - ObjectBoundsMinZ}};
  ObjectBoxFrameDisplay[n] = ObjectBoxFrame[n];
  ObjectAppended(n);
  if (kind != KindBackground) ObjectShownInGroup[n][std::size_t(CurrentObjectGroup)] = 1;
  return n;
}

}  // namespace hv
