// Record moves, range shifts and resizes (geometry_shift.h).
#include "core/geometry_shift.h"

#include <cstring>

#include "core/scene.h"

namespace hv {

namespace {

// memmove rather than memcpy, because a shift shorter than the run overlaps itself: 100 records
// moved up 3 slots share 97 of them. An empty run is skipped, and nothing checks bounds, so the
// target slots must already be reserved.
template <class T>
void MoveBlock(GeometryArray<T>& a, int to, int from, int count) {
  if (count > 0 && to != from) std::memmove(&a[std::size_t(to)], &a[std::size_t(from)], std::size_t(count) * sizeof(T));
}

void MovePoints(int to, int from, int count) {
  for (auto* a : {&PointX, &PointY, &PointZ, &PointFrame0X, &PointFrame0Y, &PointFrame0Z, &PointDisplayX,
                  &PointDisplayY, &PointDisplayZ})
    MoveBlock(*a, to, from, count);
  MoveBlock(PointFlags, to, from, count);
}

void MoveFacets(int to, int from, int count) {
  MoveBlock(FacetV1, to, from, count);
  MoveBlock(FacetV2, to, from, count);
  MoveBlock(FacetV3, to, from, count);
  MoveBlock(FacetEdgeLines, to, from, count);
  MoveBlock(FacetSmoothOff, to, from, count);
  MoveBlock(FacetFlags, to, from, count);
  // Each texture set is six separate arrays; one left out would leave its values with whichever
  // facet takes over the slot.
  for (int k = 0; k < 6; ++k) {
    MoveBlock(FacetUvA[std::size_t(k)], to, from, count);
    MoveBlock(FacetUvB[std::size_t(k)], to, from, count);
  }
}

}  // namespace

void CopyPointRecord(int to, int from) {
  if (to != from) MovePoints(to, from, 1);
}

void CopyFacetRecord(int to, int from) {
  if (to != from) MoveFacets(to, from, 1);
}

void SetPointEverywhere(int p, double x, double y, double z) {
  PointX[p] = PointFrame0X[p] = PointDisplayX[p] = x;
  PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = y;
  PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = z;
}

void ShiftLaterObjects(int object, std::int32_t points, std::int32_t facets) {
  if (object >= ObjectCount || object < 0 || (points == 0 && facets == 0)) return;
  // The later objects' records are taken as one run from the next object's first to the last
  // object's last: points 9 to 20 give 12. These indices must be read before the loop at the end
  // shifts them.
  const int next = object + 1;
  const int firstPoint = ObjectFirstPoint[next];
  const int pointCount = ObjectLastPoint[ObjectCount] - firstPoint + 1;
  const int firstFacet = ObjectFirstFacet[next];
  const int facetCount = ObjectLastFacet[ObjectCount] - firstFacet + 1;
  MovePoints(firstPoint + points, firstPoint, pointCount);
  MoveFacets(firstFacet + facets, firstFacet, facetCount);
  // Corners hold scene-wide point numbers, so they change only when points move. The facets
  // already stand in their new slots, hence the start at firstFacet + facets.
  if (points != 0)
    for (int f = firstFacet + facets, end = f + facetCount; f < end; ++f) {
      FacetV1[f] += points;
      FacetV2[f] += points;
      FacetV3[f] += points;
    }
  for (int o = next; o <= ObjectCount; ++o) {
    ObjectFirstPoint[o] += points;
    ObjectLastPoint[o] += points;
    ObjectFirstFacet[o] += facets;
    ObjectLastFacet[o] += facets;
  }
}


// With n holding points 5 to 8 and dP 2, the next object's first point goes from 9 to 11 and n
// then ends at 10, leaving slots 9 and 10 to fill. For the last object the shift returns at once
// and only n's own numbers change.
void ResizeObjectGeometry(int n, std::int32_t dP, std::int32_t dF) {
  if (n < 1 || n > ObjectCount) return;
  ShiftLaterObjects(n, dP, dF);
  ObjectPointCount[n] += dP;
  ObjectLastPoint[n] += dP;
  ObjectFacetCount[n] += dF;
  ObjectLastFacet[n] += dF;
}

}  // namespace hv
