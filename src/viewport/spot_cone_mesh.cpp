// Spot-light cone meshes for renders (spot_cone_mesh.h).
#include "viewport/spot_cone_mesh.h"

#include <algorithm>
#include <cmath>

#include "core/maths.h"
#include "core/scene.h"
#include "environment/lights.h"
#include "raytrace/render_lights.h"
#include "viewport/overlays.h"

namespace hv {

namespace {

// Writes the display coordinates without checking the index, so callers must pass Fits first.
void SetPoint(int p, const Coords3& c) {
  const auto i = std::size_t(p);
  PointDisplayX[i] = c[0];
  PointDisplayY[i] = c[1];
  PointDisplayZ[i] = c[2];
}

void SetFacet(int f, int a, int b, int c) {
  const auto i = std::size_t(f);
  FacetV1[i] = a;
  FacetV2[i] = b;
  FacetV3[i] = c;
}

// A light whose ranges fit the shape: at least 4 points and 2 (n - 2)
// facets within the arrays.
bool Fits(int o, int minimumPoints) {
  if (o < 1 || o >= ObjectSlotCount) return false;
  const auto object = std::size_t(o);
  const int n = ObjectPointCount[object];
  const int first = ObjectFirstPoint[object], firstFacet = ObjectFirstFacet[object];
  // The highest indices written are first + n - 1 and firstFacet + 2 (n - 2) - 1. With n = 8 that
  // takes 12 facets, the last at firstFacet + 11.
  return n >= minimumPoints && first >= 1 && firstFacet >= 1 && ObjectFacetCount[object] >= 2 * (n - 2) &&
         std::size_t(first + n - 1) < PointDisplayX.size() && std::size_t(firstFacet + 2 * (n - 2) - 1) < FacetV1.size();
}

}  // namespace

void BuildSpotConeMesh(int light) {
  if (!Fits(light, 4)) return;
  const auto object = std::size_t(light);
  const int n = ObjectPointCount[object], p = ObjectFirstPoint[object], f0 = ObjectFirstFacet[object];
  // The cap keeps the half angle below 90 degrees, where the tangent has no finite value. A 90
  // degree spot gives tan(45) = 1, so a rim radius of 100000.
  const double angle = std::min(LightObjectReals[object][LightSpotRange], 179.9);
  const double length = 100000, radius = std::tan(angle / 2 * DegreesToRadians) * length;
  // Two points are spent on the apex p and the cap centre p + 1. With n = 8 the other 6 form the
  // rim, 60 degrees apart.
  const int rim = n - 2;
  SetPoint(p, LightFrameToWorld(light, {0, 0, 0}));
  SetPoint(p + 1, LightFrameToWorld(light, {length, 0, 0}));
  for (int k = 0; k < rim; ++k) {
    const double theta = k * 2 * 3.14159265358979323846 / rim;
    SetPoint(p + 2 + k, LightFrameToWorld(light, {length, radius * std::sin(theta), radius * std::cos(theta)}));
  }
  int f = f0;
  auto rimPoint = [&](int k) { return p + 2 + k; };
  for (int k = 1; k <= rim - 1; ++k) {
    // The side and cap facets run along their shared rim edge in opposite directions, which keeps
    // the winding consistent over the closed surface.
    SetFacet(f++, rimPoint(k - 1), rimPoint(k), p);
    SetFacet(f++, rimPoint(k), rimPoint(k - 1), p + 1);
  }
  // Closes the seam from the last rim point to the first, bringing the total to 2 * rim facets.
  SetFacet(f++, rimPoint(rim - 1), rimPoint(0), p);
  SetFacet(f++, rimPoint(0), rimPoint(rim - 1), p + 1);
  for (int i = f0; i < f; ++i) {
    FacetEdgeLines[std::size_t(i)] = 0;
    FacetSmoothOff[std::size_t(i)] = 0;
  }
}

void BuildLightMarkerBox(int light) {
  if (!Fits(light, 8)) return;
  const auto object = std::size_t(light);
  const int n = ObjectPointCount[object], p = ObjectFirstPoint[object];
  const LightRecord& record = LightRecords[object];
  const double r = std::max(record.HaloRadius, record.LightRadius);
  const Coords3& c = ObjectCentreDisplay[object];
  // The number of bands between rings. The minimum of 8 points keeps g at 1 or more, so the
  // division by g below is valid.
  const int g = n / 4 - 1;
  for (int k = 1; k <= g + 1; ++k) {
    // With n = 16, g is 3, and r = 3 puts the rings at +3, +1, -1 and -3 from the centre.
    const double y = c[1] + r - (k - 1) * 2 * r / g;
    const int q = p + 4 * (k - 1);
    SetPoint(q, {c[0] - r, y, c[2] - r});
    SetPoint(q + 1, {c[0] - r, y, c[2] + r});
    SetPoint(q + 2, {c[0] + r, y, c[2] + r});
    SetPoint(q + 3, {c[0] + r, y, c[2] - r});
  }
  int f = ObjectFirstFacet[object];
  SetFacet(f++, p, p + 1, p + 2);
  SetFacet(f++, p, p + 2, p + 3);
  for (int k = 2; k <= g + 1; ++k) {
    const int ring = p + 4 * (k - 1);
    for (int j = 0; j < 4; ++j) {
      // The modulo joins the fourth corner back to the first of its ring; subtracting 4 gives the
      // same corner one ring up.
      const int i = ring + j, next = ring + (j + 1) % 4;
      SetFacet(f++, i - 4, i, next);
      SetFacet(f++, i - 4, next, next - 4);
    }
  }
  // One past the last ring's points. The bottom facets reverse the top's corner order so that they
  // face the other way.
  const int e = p + 4 * (g + 1);
  SetFacet(f++, e - 4, e - 2, e - 3);
  SetFacet(f, e - 4, e - 1, e - 2);
}

// The lights of the render set are known by LightActive: the render's set-up
// has already taken every light out of the shown objects by now.
void BuildSpotlightConeMeshes(int restore, bool volumetricLightOn) {
  if (!volumetricLightOn) return;
  for (int i = 1; i <= RenderLightCount && i <= ObjectSlotCount; ++i) {
    const int o = RenderLightList[std::size_t(i)];
    if (!IsVolumetricSpot(o)) continue;
    if (restore == 0) BuildSpotConeMesh(o);
    else BuildLightMarkerBox(o);
  }
}

}  // namespace hv
