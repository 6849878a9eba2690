// Resizing an object's ranges (geometry_shift.h).
#include "core/geometry_shift.h"

#include <cstring>

#include "core/scene.h"

namespace hv {

namespace {

// Moves elements from..to (inclusive) by delta places; memmove handles the
// overlap in either direction.
template <class Array>
void Move(Array& array, std::int32_t from, std::int32_t to, std::int32_t delta) {
  if (to < from || delta == 0) return;
  std::memmove(array.data() + from + delta, array.data() + from, sizeof(array[0]) * std::size_t(to - from + 1));
}

}  // namespace

void ResizeObjectGeometry(int n, std::int32_t dP, std::int32_t dF) {
  if (n < 1 || n > ObjectCount) return;
  const std::int32_t lastPoint = ObjectLastPoint[ObjectCount];
  const std::int32_t lastFacet = ObjectLastFacet[ObjectCount];
  const std::int32_t laterPoint = ObjectLastPoint[n] + 1;
  const std::int32_t laterFacet = ObjectLastFacet[n] + 1;
  if (dP != 0 && n < ObjectCount) {
    for (auto* array : {&PointX, &PointY, &PointZ, &PointFrame0X, &PointFrame0Y, &PointFrame0Z, &PointDisplayX,
                        &PointDisplayY, &PointDisplayZ})
      Move(*array, laterPoint, lastPoint, dP);
    Move(PointFlags, laterPoint, lastPoint, dP);
  }
  if (dF != 0 && n < ObjectCount) {
    for (auto* array : {&FacetV1, &FacetV2, &FacetV3}) Move(*array, laterFacet, lastFacet, dF);
    for (auto* array : {&FacetEdgeLines, &FacetSmoothOff}) Move(*array, laterFacet, lastFacet, dF);
    Move(FacetFlags, laterFacet, lastFacet, dF);
    for (int k = 0; k < 6; ++k) {
      Move(FacetUvA[std::size_t(k)], laterFacet, lastFacet, dF);
      Move(FacetUvB[std::size_t(k)], laterFacet, lastFacet, dF);
    }
  }
  ObjectPointCount[n] += dP;
  ObjectLastPoint[n] += dP;
  ObjectFacetCount[n] += dF;
  ObjectLastFacet[n] += dF;
  for (int later = n + 1; later <= ObjectCount; ++later) {
    ObjectFirstPoint[later] += dP;
    ObjectLastPoint[later] += dP;
    ObjectFirstFacet[later] += dF;
    ObjectLastFacet[later] += dF;
    if (dP == 0) continue;
    for (std::int32_t f = ObjectFirstFacet[later]; f <= ObjectLastFacet[later]; ++f) {
      FacetV1[f] += dP;
      FacetV2[f] += dP;
      FacetV3[f] += dP;
    }
  }
}

}  // namespace hv
