// Landscape and planet objects (landscape_mesh.h).
//
// Contents: object finishing / material / flat mesh / planet mesh / point
// removal / tiles
#include "landscape/landscape_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/maths.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "landscape/landscape_preview.h"
#include "landscape/landscape_state.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/material_file.h"
#include "scenetree/hierarchy.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {


// ---- Object finishing --------------------------------------------------------

void SetPoint(int p, double x, double y, double z) {
  // All three position arrays get the same value, so a moved point leaves no old copy behind.
  // PointMark is not touched, so marks survive a SetPoint and can be set before it.
  PointX[p] = PointFrame0X[p] = PointDisplayX[p] = x;
  PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = y;
  PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = z;
  PointFlags[p] = 0;
}

// edges has one bit per side: 1 for V1-V2, 2 for V2-V3, 4 for V3-V1. The mesh builders set a bit
// on cell diagonals, on grid lines skipped by the thinning and on sides that the next cell covers.
void SetFacet(int f, int a, int b, int c, int edges, int flat) {
  FacetV1[f] = a;
  FacetV2[f] = b;
  FacetV3[f] = c;
  FacetEdgeLines[f] = static_cast<std::uint8_t>(edges);
  FacetSmoothOff[f] = static_cast<std::uint8_t>(flat);
  FacetFlags[f] = 0;
}

// Starts object n after the last one: no points, no facets yet.
void BeginObject(int n) {
  // The slot is reset first because the fields below would otherwise be wiped again.
  ResetObjectSlot(n);
  ObjectCount = n;
  ObjectKind[n] = KindMesh;
  ObjectChanged[n] = 1;
  ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
  ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
  // A last index one below the first means an empty range: loops over it do nothing until
  // SetPointRange and SetFacetRange fill it in.
  ObjectLastPoint[n] = ObjectFirstPoint[n] - 1;
  ObjectLastFacet[n] = ObjectFirstFacet[n] - 1;
}

void SetPointRange(int n, int count) {
  // Count and last index must change together, since BeginObject places the next object right
  // after ObjectLastPoint. With first point 101 and count 50 the last is 150.
  ObjectPointCount[n] = count;
  ObjectLastPoint[n] = ObjectFirstPoint[n] + count - 1;
}

void SetFacetRange(int n, int count) {
  ObjectFacetCount[n] = count;
  ObjectLastFacet[n] = ObjectFirstFacet[n] + count - 1;
}

// Box, centre, axes and the base state from the bounds b (x min, x max,
// y min, y max, z min, z max).
void SetObjectBoxAndAxes(int n, const std::array<double, 6>& b) {
  ObjectBox[n] = {b[0], b[1], b[2], b[3], b[4], b[5]};
  const Coords3 centre = {(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2};
  ObjectCentre[n] = centre;
  const double extent = std::max({b[1] - b[0], b[3] - b[2], b[5] - b[4]});
  // Half the axis length is a fifth of the longest side, rounded, plus 1: an extent of 100 gives
  // 21, and an object without extent still gets axes of half length 1.
  const double half = std::nearbyint(std::nearbyint(0.2 * extent) + 1);
  AxisFrame frame{};
  // Every entry starts at the centre; then entries 2 * axis and 2 * axis + 1 are pulled apart
  // along their own axis, so y uses entries 2 and 3.
  for (auto& point : frame) point = centre;
  for (int axis = 0; axis < 3; ++axis) {
    frame[2 * axis][axis] -= half;
    frame[2 * axis + 1][axis] += half;
  }
  ObjectAxisFrame[n] = frame;
  ObjectOwnAxis[n] = frame;
  // A corner (x min, y max, z min) and the three box edges leaving it. The y edge is negative
  // because it runs down from the top.
  ObjectBoxFrame[n] = {Coords3{b[0], b[3], b[4]}, Coords3{b[1] - b[0], 0, 0}, Coords3{0, b[2] - b[3], 0},
                       Coords3{0, 0, b[5] - b[4]}};
  StoreObjectBaseState(n);
}

std::array<double, 6> PointRangeBounds(int first, int last) {
  // The bounds start inside out, so the first point replaces both ends of each pair.
  std::array<double, 6> b = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
  for (int p = first; p <= last; ++p) {
    b[0] = std::min(b[0], PointX[p]);
    b[1] = std::max(b[1], PointX[p]);
    b[2] = std::min(b[2], PointY[p]);
    b[3] = std::max(b[3], PointY[p]);
    b[4] = std::min(b[4], PointZ[p]);
    b[5] = std::max(b[5], PointZ[p]);
  }
  // An empty range gives zeros instead of the inside-out start values.
  if (first > last) b = {};
  return b;
}

std::vector<std::string> NamesBefore(int n) {
  // Entry 0 is skipped and n itself left out, so an object's own current name never counts as
  // taken.
  return std::vector<std::string>(ObjectName.begin() + 1, ObjectName.begin() + n);
}

// Names the object, shows it in the current group and gives it its row.
void FinishObject(int n, const std::string& name) {
  ObjectName[n] = MakeUniqueName(name, NamesBefore(n));
  ObjectShownInGroup[n][CurrentObjectGroup] = 1;
  AppendHierarchyRow();
}

// This only ever grows b. For fresh bounds the caller must first turn b inside out, as the planet
// mesh and the point removal do; the pedestal grows the terrain's bounds instead.
void WidenBounds(std::array<double, 6>& b, double x, double y, double z) {
  b[0] = std::min(b[0], x);
  b[1] = std::max(b[1], x);
  b[2] = std::min(b[2], y);
  b[3] = std::max(b[3], y);
  b[4] = std::min(b[4], z);
  b[5] = std::max(b[5], z);
}

}  // namespace

// ---- Material ------------------------------------------------------------------

int LandscapeMaterial() { return FindOrAddBuiltInMaterial(BuiltInLandscape); }

// ---- Flat mesh -------------------------------------------------------------------

int BuildFlatLandscapeMesh(int n, double limit) {
  // Points are placed first, then facets, and points that no facet uses are left marked for
  // RemoveMarkedLandscapePoints. The point range is set even when no facet results, so the caller
  // can find those marks and clear them.
  const auto& p = LandscapeParameters;
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  // One below the first point, because x and z count from 1: with w = 5, grid point (2, 3) is
  // point o + 12.
  const int o = ObjectFirstPoint[n] - 1;
  SetPointRange(n, w * h);
  // Both grid sides must be at least 2 here. Row z = 1 lies at +DEPTH / 2 and the rows run towards
  // negative z.
  const double stepX = p.WIDTH / (w - 1), stepZ = p.DEPTH / (h - 1);
  for (int z = 1; z <= h; ++z)
    for (int x = 1; x <= w; ++x)
      SetPoint(o + (z - 1) * w + x, -p.WIDTH / 2 + (x - 1) * stepX, LandscapeHeight(x, z), p.DEPTH / 2 - (z - 1) * stepZ);

  // This is a reference to the shared bounds, so the pedestal changes them; CreateLandscapeObject
  // puts the old values back at the end.
  auto& b = LandscapeBounds;
  if (p.PEDESTAL) {
    const double ymin = b[2], ymax = b[3];
    // The base lies half the height range below the lowest point: heights 10 to 50 put it at -10.
    // Level terrain has no range, so a quarter of the shorter side is used: 400 x 300 at height 0
    // gives -75.
    const double base = ymax != ymin ? ymin - (ymax - ymin) / 2 : ymin - std::min(p.WIDTH, p.DEPTH) / 4;
    // Pulling the outer ring in by one step shortens each side by two steps, and this factor
    // stretches it back: WIDTH 100 with step 1 gives 100 / 98. A grid side of 3 would make the
    // divisor zero.
    const double sx = p.WIDTH / (p.WIDTH - 2 * stepX), sz = p.DEPTH / (p.DEPTH - 2 * stepZ);
    for (int z = 1; z <= h; ++z) {
      for (int x = 1; x <= w; ++x) {
        const int q = o + (z - 1) * w + x;
        const bool outer = x == 1 || x == w || z == 1 || z == h;
        // Each outer point moves inward until it is straight below its neighbour in the second
        // ring, then drops to the base. The outermost cells thus become the upright walls.
        if (outer) {
          if (z == 1) PointZ[q] -= stepZ;
          if (z == h) PointZ[q] += stepZ;
          if (x == 1) PointX[q] += stepX;
          if (x == w) PointX[q] -= stepX;
          PointY[q] = base;
        }
        // Every point is scaled, not just the ring, so the walls stay upright.
        SetPoint(q, PointX[q] * sx, PointY[q], PointZ[q] * sz);
        WidenBounds(b, PointX[q], PointY[q], PointZ[q]);
      }
    }
  }

  const bool marking = p.CLIP || p.PEDESTAL;
  // All points start as unused; each facet made below clears the marks of its corners, and what
  // stays marked belongs to no facet.
  if (marking)
    for (int q = o + 1; q <= o + w * h; ++q) PointMark[q] = 1;
  const int every = w / 100 + 1, everyRow = h / 100 + 1;
  const float flatLimit = static_cast<float>(limit);
  auto above = [&](int x, int z) { return p.LIMITINTERPOLHEIGHT && LandscapeHeight(x, z) > flatLimit; };
  // This tests the grid height, not PointY, so a ring point lowered to the pedestal base is not
  // clipped on that account.
  auto clipped = [&](int x, int z) { return p.CLIP && LandscapeHeight(x, z) < p.CLIPHEIGHT; };
  int f = ObjectFirstFacet[n] - 1;
  for (int z = 1; z < h; ++z) {
    for (int x = 1; x < w; ++x) {
      // In a corner cell the three ring points fall on the same spot, so both triangles would have
      // no area. The outermost corner point stays marked and is removed later.
      if (p.PEDESTAL && (x == 1 || x == w - 1) && (z == 1 || z == h - 1)) continue;
      const int a = o + (z - 1) * w + x, bq = a + 1, c = o + z * w + x, d = c + 1;
      const bool ca = clipped(x, z), cb = clipped(x + 1, z), cc = clipped(x, z + 1), cd = clipped(x + 1, z + 1);
      const bool anyClipped = ca || cb || cc;
      // A facet goes only when all three corners lie below the clip level. One that crosses the
      // level is kept whole, so the rim follows the grid and not the exact height.
      if (!(ca && cb && cc)) {
        int edges = 0;
        if (!anyClipped) {
          edges = 2;
          // From 100 points a side on, the grid lines are thinned: w = 250 gives every = 3, so
          // only column 1 and the multiples of 3 keep this bit clear.
          if (w >= 100 && x != 1 && x % every != 0) edges += 4;
          if (h >= 100 && z != 1 && z % everyRow != 0) edges += 1;
        }
        // The flat flag needs all three corners above the limit; a facet reaching down to it stays
        // smooth.
        SetFacet(++f, a, bq, c, edges, above(x, z) && above(x + 1, z) && above(x, z + 1));
        if (marking) PointMark[a] = PointMark[bq] = PointMark[c] = 0;
      }
      if (!(cb && cd && cc)) {
        int edges = 0;
        if (!anyClipped) {
          const bool lastRow = z == h - 1, lastColumn = x == w - 1;
          // Sides inside the grid are covered by the next cell's first triangle, so all bits are
          // set. On the last row the bottom side has no such neighbour (5), on the last column the
          // right side (6), at the corner neither (4).
          edges = lastRow && lastColumn ? 4 : lastRow ? 5 : lastColumn ? 6 : 7;
          // The pedestal's corner cell below is skipped, so no neighbour covers the side between
          // them and this facet must.
          if (p.PEDESTAL && z == h - 2 && (x == 1 || x == w - 1)) edges = 4;
        }
        SetFacet(++f, bq, d, c, edges, above(x + 1, z) && above(x + 1, z + 1) && above(x, z + 1));
        if (marking) PointMark[bq] = PointMark[d] = PointMark[c] = 0;
      }
    }
  }
  const int count = f - ObjectFirstFacet[n] + 1;
  if (count > 0) {
    SetFacetRange(n, count);
    ObjectRowLength[n] = 0;
  }
  return count;
}

// ---- Planet mesh -------------------------------------------------------------------

int BuildPlanetMesh(int n, double limit) {
  const auto& p = LandscapeParameters;
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  // The last grid column is the seam and falls on the first, so there is one meridian fewer than
  // columns.
  const int meridians = w - 1;
  const int o = ObjectFirstPoint[n] - 1;
  // The fallback keeps the division by radius further down away from zero.
  const double radius = PlanetRadius > 0 ? PlanetRadius : 1;
  // Profile k = 1..H from the north pole to the south pole.
  std::vector<double> ringRadius(h + 1), ringHeight(h + 1);
  for (int k = 1; k <= h; ++k) {
    const double b = (90 - (k - 1) * 180.0 / (h - 1)) * DegreesToRadians;
    // The poles are set to exactly 0 because the cosine of 90 degrees leaves a tiny remainder.
    // With h = 5 the latitudes are 90, 45, 0, -45 and -90.
    ringRadius[k] = k == 1 || k == h ? 0 : radius * std::cos(b);
    ringHeight[k] = radius * std::sin(b);
  }
  // The point numbers after the poles of meridians 1.. are merged with
  // those of meridian 0.
  auto point = [&](int j, int k) {
    // Meridian 0 owns h points including both poles, each further one h - 2. With h = 5, point(1,
    // 2) is o + 6 and point(2, 2) is o + 9; four meridians make 14 points.
    if (j == 0 || k == 1 || k == h) return o + k;
    return o + h + (j - 1) * (h - 2) + (k - 1);
  };
  const int pointCount = h + (meridians - 1) * (h - 2);
  SetPointRange(n, pointCount);

  const int every = w / 100 + 1, everyRow = h / 100 + 1;
  int f = ObjectFirstFacet[n] - 1;
  for (int k = 1; k < h; ++k) {
    const bool axisK = ringRadius[k] < 0.0002, axisNext = ringRadius[k + 1] < 0.0002;
    for (int j = 0; j < meridians; ++j) {
      // The last meridian joins back to meridian 0, which closes the sphere without doubled
      // points.
      const int jn = j + 1 < meridians ? j + 1 : 0;
      // A band with both rings on the axis has no area. With one ring there, a single triangle per
      // meridian fills the band.
      if (axisK && axisNext) continue;
      if (axisK) {
        SetFacet(++f, point(0, k), point(jn, k + 1), point(j, k + 1), 0, 0);
      } else if (axisNext) {
        SetFacet(++f, point(j, k), point(jn, k), point(0, k + 1), 0, 0);
      } else {
        int edges = 2;
        if (w >= 100 && j % every != 0) edges += 4;
        if (h >= 100 && k % everyRow != 0) edges += 1;
        SetFacet(++f, point(j, k), point(jn, k), point(j, k + 1), edges, 0);
        SetFacet(++f, point(jn, k), point(jn, k + 1), point(j, k + 1), 7, 0);
      }
    }
  }

  // From here on the bounds describe the finished sphere and not the grid, which is why the caller
  // works out limit beforehand.
  auto& b = LandscapeBounds;
  b = {double(WorldLimit), -double(WorldLimit), double(WorldLimit), -double(WorldLimit), double(WorldLimit),
       -double(WorldLimit)};
  const double m1 = LandscapeRowMean(1), mH = LandscapeRowMean(h);
  for (int j = 0; j < meridians; ++j) {
    const double fj = j * 360.0 / meridians * DegreesToRadians;
    for (int k = 1; k <= h; ++k) {
      // All meridians share the poles, so only meridian 0 places them.
      if (j > 0 && (k == 1 || k == h)) continue;
      const int q = point(j, k);
      const double s = PlanetBlendedHeight(j + 1, k, m1, mH);
      std::uint8_t mark = 0;
      // Bit 1 means below the clip level, bit 2 above the smoothing limit.
      if (p.CLIP && s < p.CLIPHEIGHT) mark |= 1;
      if (p.LIMITINTERPOLHEIGHT && s > limit) mark |= 2;
      PointMark[q] = mark;
      // The height pushes the point out along its own radius: radius 100 and height 5 scale it by
      // 1.05.
      const double scale = (radius + s) / radius;
      SetPoint(q, ringRadius[k] * std::cos(fj) * scale, ringHeight[k] * scale, ringRadius[k] * std::sin(fj) * scale);
      WidenBounds(b, PointX[q], PointY[q], PointZ[q]);
    }
  }

  const int first = ObjectFirstFacet[n];
  int count = f - first + 1;
  if (p.LIMITINTERPOLHEIGHT) {
    for (int g = first; g <= f; ++g)
      if ((PointMark[FacetV1[g]] & PointMark[FacetV2[g]] & PointMark[FacetV3[g]] & 2) != 0) FacetSmoothOff[g] = 1;
    // Bit 2 must be gone before the clip step and the point removal, because both take any nonzero
    // mark as a point to drop.
    for (int q = o + 1; q <= o + pointCount; ++q) PointMark[q] &= ~2;
  }
  if (p.CLIP) {
    // The facets are packed in place; kept never passes g, so no facet is overwritten before it is
    // read.
    int kept = first - 1;
    for (int g = first; g <= f; ++g) {
      const int a = FacetV1[g], bq = FacetV2[g], c = FacetV3[g];
      if (PointMark[a] && PointMark[bq] && PointMark[c]) continue;
      const int edges = PointMark[a] || PointMark[bq] || PointMark[c] ? 0 : FacetEdgeLines[g];
      SetFacet(++kept, a, bq, c, edges, FacetSmoothOff[g]);
    }
    // Marks are cleared only after the packing, since the loop above still tests them. Clipped
    // corners of a kept facet are cleared too, or the point removal would take them away.
    for (int g = first; g <= kept; ++g) PointMark[FacetV1[g]] = PointMark[FacetV2[g]] = PointMark[FacetV3[g]] = 0;
    count = kept - first + 1;
  }
  if (count > 0) SetFacetRange(n, count);
  return count;
}

// ---- Point removal ---------------------------------------------------------------

void RemoveMarkedLandscapePoints(int n) {
  // Object n must be the newest, as only its own facets are renumbered. Every point its facets use
  // must be unmarked.
  const int first = ObjectFirstPoint[n], last = ObjectLastPoint[n];
  auto& b = LandscapeBounds;
  // The bounds are rebuilt from the points that stay, even when none is removed.
  b = {double(WorldLimit), -double(WorldLimit), double(WorldLimit), -double(WorldLimit), double(WorldLimit),
       -double(WorldLimit)};
  // IndexMapA[p]: the number of removed points up to p.
  int removed = 0;
  // Points move down in rising order, so a target is never ahead of its source. With points 10 to
  // 14 and 11 marked, 12 moves to 11 and its map entry is 1.
  for (int q = first; q <= last; ++q) {
    if (PointMark[q]) {
      ++removed;
    } else {
      const int to = q - removed;
      SetPoint(to, PointX[q], PointY[q], PointZ[q]);
      WidenBounds(b, PointX[to], PointY[to], PointZ[to]);
    }
    IndexMapA[q] = removed;
    PointMark[q] = 0;
  }
  if (removed == 0) return;
  SetPointRange(n, ObjectPointCount[n] - removed);
  for (int g = ObjectFirstFacet[n]; g <= ObjectLastFacet[n]; ++g) {
    FacetV1[g] -= IndexMapA[FacetV1[g]];
    FacetV2[g] -= IndexMapA[FacetV2[g]];
    FacetV3[g] -= IndexMapA[FacetV3[g]];
  }
}

// ---- Tiles ---------------------------------------------------------------------------

namespace {

using Box = std::array<double, 6>;

// The test is strict, so a point on a box face counts as outside; the callers widen their boxes to
// take in the border points.
bool InsideBox(const Box& box, int q) {
  return PointX[q] > box[0] && PointX[q] < box[1] && PointY[q] > box[2] && PointY[q] < box[3] &&
         PointZ[q] > box[4] && PointZ[q] < box[5];
}

// Moves the facets of object n (the newest object) whose three corners lie
// strictly inside a box to new child objects, one per box in order; the
// box numbered `kept` stays with n. Each new object gets copies of the
// points its facets use; n keeps the points its remaining facets use, and
// its last point whatever happens when keepLastPoint (the spare point).
int SplitIntoBoxes(int n, const std::vector<Box>& boxes, int kept, bool keepLastPoint) {
  const int firstPoint = ObjectFirstPoint[n], firstFacet = ObjectFirstFacet[n];
  const int pointCount = ObjectPointCount[n], facetCount = ObjectFacetCount[n];
  // An owner of -1 means the facet stays with n. That covers facets of the kept box and those that
  // fit in no single box.
  std::vector<int> owner(facetCount, -1);
  std::vector<int> perBox(boxes.size(), 0);
  for (int k = 0; k < facetCount; ++k) {
    const int g = firstFacet + k;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (int(i) == kept) continue;
      if (InsideBox(boxes[i], FacetV1[g]) && InsideBox(boxes[i], FacetV2[g]) && InsideBox(boxes[i], FacetV3[g])) {
        owner[k] = int(i);
        ++perBox[i];
        // Boxes overlap by their margins; the first match wins, so a facet goes to one object
        // only.
        break;
      }
    }
  }
  int tiles = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) tiles += perBox[i] > 0;
  if (tiles == 0) return 0;
  // The mesh as it is, to deal out again.
  std::vector<double> px(pointCount), py(pointCount), pz(pointCount);
  for (int k = 0; k < pointCount; ++k) {
    px[k] = PointX[firstPoint + k];
    py[k] = PointY[firstPoint + k];
    pz[k] = PointZ[firstPoint + k];
  }
  struct FacetCopy {
    int a, b, c;
    std::uint8_t edges, flat;
  };
  std::vector<FacetCopy> facets(facetCount);
  for (int k = 0; k < facetCount; ++k) {
    const int g = firstFacet + k;
    // Corners are stored relative to firstPoint, so they stay valid while the point arrays are
    // rewritten.
    facets[k] = {FacetV1[g] - firstPoint, FacetV2[g] - firstPoint, FacetV3[g] - firstPoint, FacetEdgeLines[g],
                 FacetSmoothOff[g]};
  }
  if (ObjectCount + tiles > MaxObjectCount) {
    tiles = MaxObjectCount - ObjectCount;
    ReportOutOfMemory();
  }
  // Room is made before n is touched, so a failure here leaves the object whole.
  if (!EnsureGeometryCapacity(pointCount, facetCount)) {
    ReportOutOfMemory();
    return 0;
  }
  std::vector<int> map(pointCount, -1);
  // Writes the facets of one owner into object m, with the points they use.
  auto deal = [&](int m, int which, bool keepSpare) {
    std::fill(map.begin(), map.end(), -1);
    int points = 0;
    int out = ObjectFirstFacet[m] - 1;
    auto use = [&](int local) {
      // A point is copied on its first use and found again through map afterwards. The map is
      // reset for each object, so points on a tile border are repeated in every tile that uses
      // them.
      if (map[local] < 0) {
        map[local] = ObjectFirstPoint[m] + points++;
        SetPoint(map[local], px[local], py[local], pz[local]);
      }
      return map[local];
    };
    // The spare point belongs to no facet and would be lost without this; it becomes the first
    // point of n.
    if (keepSpare) use(pointCount - 1);
    for (int k = 0; k < facetCount; ++k) {
      const bool mine = owner[k] == which;
      if (!mine) continue;
      const auto& c = facets[k];
      const int a = use(c.a), b = use(c.b), d = use(c.c);
      SetFacet(++out, a, b, d, c.edges, c.flat);
    }
    SetPointRange(m, points);
    SetFacetRange(m, out - ObjectFirstFacet[m] + 1);
  };
  // Boxes past the object limit stay with n.
  int made = 0;
  std::vector<int> boxOf;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (perBox[i] == 0) continue;
    if (made >= tiles) {
      // A box without an object slot hands its facets back to n, so no part of the surface is
      // lost.
      for (auto& o : owner)
        if (o == int(i)) o = -1;
      continue;
    }
    boxOf.push_back(int(i));
    ++made;
  }
  // n must be dealt first: it shrinks to its own share, and BeginObject then starts the first tile
  // right behind it.
  deal(n, -1, keepLastPoint);
  const std::string stem = ObjectName[n];
  const int parentPosition = ObjectCount;  // n is the newest row
  // The landscape counts as number 1, so the first tile of "LANDSCAPE" asks for the name
  // "LANDSCAPE_2".
  int k = 2;
  for (int i : boxOf) {
    const int m = ObjectCount + 1;
    BeginObject(m);
    deal(m, i, false);
    SetObjectBoxAndAxes(m, PointRangeBounds(ObjectFirstPoint[m], ObjectLastPoint[m]));
    ObjectRecords[m] = ObjectRecords[n];
    ObjectName[m] = MakeUniqueName(stem + "_" + std::to_string(k++), NamesBefore(m));
    ObjectShownInGroup[m][CurrentObjectGroup] = 1;
    ObjectSelectedInGroup[m][CurrentObjectGroup] = 1;
    AppendHierarchyRow();
    ObjectTreeDepth[0][m] = 1;
    if (m == parentPosition + 1) ObjectTreeDepth[1][m] = ObjectTreeDepth[1][parentPosition];
    NextTreeLineKey = ObjectTreeDepth[1][m] + 1;
    CopyObjectMaterialLayers(n, m, 0, 0, 0, 0, 0);
  }
  for (int box = 1; box <= 4; ++box) ObjectTreeExpand[parentPosition][box] = 1;
  return made;
}

}  // namespace

int DivideLandscapeIntoTiles(int n) {
  const auto& p = LandscapeParameters;
  const int tilesPerSide = p.DIVISION + 1;
  const auto& box = ObjectBox[n];
  const double tw = (box[1] - box[0]) / tilesPerSide, td = (box[5] - box[4]) / tilesPerSide;
  // Half a grid step of margin lets border points pass the strict test. For a box from -50 to 50,
  // DIVISION 1 and step 1, the first tile covers x from -50.5 to 0.5.
  const double dx = p.WIDTH / (LandscapeGridWidth - 1), dz = p.DEPTH / (LandscapeGridDepth - 1);
  std::vector<Box> boxes;
  for (int j = 0; j < tilesPerSide; ++j)
    for (int i = 0; i < tilesPerSide; ++i)
      boxes.push_back({box[0] + i * tw - dx / 2, box[0] + (i + 1) * tw + dx / 2, -1e300, 1e300,
                       box[4] + j * td - dz / 2, box[4] + (j + 1) * td + dz / 2});
  // The tile with the highest point stays with the landscape (the spare
  // point, the last one, is left out).
  int kept = 0;
  double highest = -1e300;
  for (std::size_t t = 0; t < boxes.size(); ++t) {
    // On equal heights the earlier tile is kept, because only a greater height replaces it.
    for (int q = ObjectFirstPoint[n]; q < ObjectLastPoint[n]; ++q) {
      if (InsideBox(boxes[t], q) && PointY[q] > highest) {
        highest = PointY[q];
        kept = int(t);
      }
    }
  }
  return SplitIntoBoxes(n, boxes, kept, true);
}

int DividePlanetIntoCells(int n) {
  // Cells along x, y and z for each division: 1 cuts the planet into 2 x 1 x 2 = 4 cells. The
  // clamp below keeps the index inside the table.
  static const int cells[5][3] = {{1, 1, 1}, {2, 1, 2}, {2, 2, 2}, {3, 2, 3}, {3, 3, 3}};
  const int division = std::clamp<int>(LandscapeParameters.DIVISION, 0, 4);
  const int cx = cells[division][0], cy = cells[division][1], cz = cells[division][2];
  const auto& box = ObjectBox[n];
  const double sx = (box[1] - box[0]) / cx, sy = (box[3] - box[2]) / cy, sz = (box[5] - box[4]) / cz;
  std::vector<Box> boxes;
  for (int y = 0; y < cy; ++y)
    for (int z = 0; z < cz; ++z)
      for (int x = 0; x < cx; ++x)
        boxes.push_back({box[0] + x * sx - 0.01 * sx, box[0] + (x + 1) * sx + 0.01 * sx, box[2] + y * sy - 0.01 * sy,
                         box[2] + (y + 1) * sy + 0.01 * sy, box[4] + z * sz - 0.01 * sz,
                         box[4] + (z + 1) * sz + 0.01 * sz});
  // Box 0, the cell at the lowest x, y and z, stays with n.
  return SplitIntoBoxes(n, boxes, 0, false);
}

// ---- The object -------------------------------------------------------------------

int CreateLandscapeObject() {
  const auto& p = LandscapeParameters;
  // The mesh builders and the point removal overwrite the shared bounds, so they are kept here and
  // restored on both ways out.
  const auto savedBounds = LandscapeBounds;
  // A height given as a share of the terrain's range: heights 10 to 50 with INTERPOLHEIGHT 0.25
  // give 20.
  const double limit = LandscapeBounds[2] + (LandscapeBounds[3] - LandscapeBounds[2]) * p.INTERPOLHEIGHT;
  const int n = ObjectCount + 1;
  BeginObject(n);
  const bool planet = p.FORMATION != 0;
  const int facets = planet ? BuildPlanetMesh(n, limit) : BuildFlatLandscapeMesh(n, limit);
  if (facets <= 0) {
    // With nothing built the marks are still set, and they must be cleared while the slot still
    // holds its point range.
    for (int q = ObjectFirstPoint[n]; q <= ObjectFirstPoint[n] + ObjectPointCount[n] - 1; ++q) PointMark[q] = 0;
    ResetObjectSlot(n);
    ObjectCount = n - 1;
    EnsureGeometryCapacity(0, 0);
    LandscapeBounds = savedBounds;
    return 0;
  }
  if (p.CLIP || p.PEDESTAL || planet) RemoveMarkedLandscapePoints(n);
  // A plain flat mesh leaves the bounds as they were; the other cases need those measured from the
  // finished points.
  SetObjectBoxAndAxes(n, planet || p.CLIP || p.PEDESTAL ? LandscapeBounds : savedBounds);
  FinishObject(n, planet ? "PLANET" : "LANDSCAPE");
  ObjectRecords[n].SmoothShading = 1;
  ObjectRecords[n].SmoothAngle = 15.0f;
  // The material comes before the division, because each tile copies its layers from n.
  if (const int m = LandscapeMaterial()) AddMaterialLayer(n, m, 0, false, false);
  SelectOnlyObject(n);

  if (p.DIVISION > 0) {
    const auto mirror = DuplicateMirrorMode;
    DuplicateMirrorMode = 0;
    if (planet) {
      DividePlanetIntoCells(n);
    } else {
      // A spare point at the foot of the centre keeps the full height range
      // in the landscape's box whatever tile it keeps.
      const int spare = ObjectLastPoint[n] + 1;
      SetPoint(spare, ObjectCentre[n][0], savedBounds[2], ObjectCentre[n][2]);
      SetPointRange(n, ObjectPointCount[n] + 1);
      DivideLandscapeIntoTiles(n);
    }
    DuplicateMirrorMode = mirror;
    // n has given facets and points away, so its box and axes are measured again.
    SetObjectBoxAndAxes(n, PointRangeBounds(ObjectFirstPoint[n], ObjectLastPoint[n]));
  }
  // The tiles were appended directly after n, so this range covers the landscape and its tiles.
  for (int m = n; m <= ObjectCount; ++m) {
    ObjectOpen[m] = 0;
    InitObjectAnimation(m);
  }
  if (p.DIVISION > 0 || p.CLIP || p.PEDESTAL) EnsureGeometryCapacity(0, 0);
  LandscapeBounds = savedBounds;
  return n;
}

bool RunLandscapeCreate(std::string& names) {
  const int w = LandscapeGridWidth, h = LandscapeGridDepth;
  // The extra point is the spare one used when dividing. A 5 x 5 grid asks for 26 points and 32
  // facets.
  if (ObjectCount >= MaxObjectCount || !EnsureGeometryCapacity(w * h + 1, (w - 1) * 2 * (h - 1))) {
    ReportOutOfMemory();
    return false;
  }
  SetMousePointer(PointerBusy);
  const int n = CreateLandscapeObject();
  SetMousePointer(PointerNormal);
  if (n == 0) {
    LoadLanguageSection(255, 19, 19);
    QueueAlert(LanguageTexts[19]);
    return false;
  }
  names += ObjectName[n];
  SceneModified = 0xff;
  return true;
}

}  // namespace hv
