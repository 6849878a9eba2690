// Dropping particles onto ground objects (particle_ground.h).
#include "render/particle_ground.h"

#include <algorithm>
#include <cmath>

#include "core/particle_systems.h"
#include "core/scene.h"

namespace hv {

namespace {

// Per object the grid of the last build (ground objects of more than 500
// facets only).
std::vector<DropGrid> Grids;

// A current group of 0 is clamped to 1 before the shown flag is read.
bool IsGround(int o) {
  return ObjectRecords[std::size_t(o)].ParticleGround != 0 &&
         ObjectShownInGroup[std::size_t(o)][std::size_t(std::clamp<int>(CurrentObjectGroup, 1, ObjectGroupCount))] != 0 &&
         ObjectFacetCount[std::size_t(o)] > 0;
}

// Gives the 0..7 cell of v along x (axis 0) or z. The added 1 keeps a flat box from dividing by
// zero: for a box from 0 to 15, v = 7 gives 7.5 * 8 / 16 = 3.75, cell 3.
int CellOf(const Bounds6& box, double v, int axis) {
  const double lo = axis == 0 ? box[0] : box[4], hi = axis == 0 ? box[1] : box[5];
  const int c = int(std::floor((v - lo + 0.5) * 8 / (hi - lo + 1)));
  return std::clamp(c, 0, 7);
}

struct GroundTest {
  double X, Y, Z;
  // Bounds on the cosine between the facet normal and the vertical, then on the y of the landing
  // point.
  double Lower, Upper;
  double Least, Greatest;
  double Nearest = 999999999;
  bool Hit = false;
};

void TestGroundFacet(std::int32_t f, GroundTest& t) {
  const std::int32_t a = FacetV1[f], b = FacetV2[f], c = FacetV3[f];
  const double ax = PointDisplayX[a], ay = PointDisplayY[a], az = PointDisplayZ[a];
  const double bx = PointDisplayX[b], by = PointDisplayY[b], bz = PointDisplayZ[b];
  const double cx = PointDisplayX[c], cy = PointDisplayY[c], cz = PointDisplayZ[c];
  if (t.X < std::min({ax, bx, cx}) || t.X > std::max({ax, bx, cx})) return;
  if (t.Z < std::min({az, bz, cz}) || t.Z > std::max({az, bz, cz})) return;
  // A facet wholly at or above the start point cannot be landed on.
  if (!(t.Y > std::min({ay, by, cy}))) return;
  const double ux = bx - ax, uy = by - ay, uz = bz - az, vx = cx - ax, vy = cy - ay, vz = cz - az;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A vertical facet has no single crossing with the drop line, and ny is the divisor below.
  if (std::abs(ny) <= 1e-9 || len <= 1e-9) return;
  const double cosine = std::abs(ny) / len;
  if (cosine < t.Lower || cosine > t.Upper) return;
  // Vertical distance from the start down to the facet's plane: a level facet at y = 2 under a
  // start at y = 10 gives 8. Facets above the start give a negative d.
  const double d = ((t.X - ax) * nx + (t.Y - ay) * ny + (t.Z - az) * nz) / ny;
  if (!(d > 0.00001 && d < t.Nearest)) return;
  const double landing = t.Y - d;
  // Rejected before Nearest changes, so a facet at a forbidden height does not hide an allowed one
  // beneath it.
  if (landing < t.Least || landing > t.Greatest) return;
  // Barycentric coordinates in the plane the normal chooses.
  const double px = t.X - ax, py = landing - ay, pz = t.Z - az;
  double u1, u2, v1, v2, p1, p2;
  // Drops an axis along which the normal is not zero, so the projected triangle keeps an area and
  // det stays usable.
  if (std::abs(nz) > 0.00001) u1 = ux, u2 = uy, v1 = vx, v2 = vy, p1 = px, p2 = py;
  else if (std::abs(nx) > 0.00001) u1 = uy, u2 = uz, v1 = vy, v2 = vz, p1 = py, p2 = pz;
  else u1 = ux, u2 = uz, v1 = vx, v2 = vz, p1 = px, p2 = pz;
  const double det = u1 * v2 - u2 * v1;
  if (std::abs(det) < 1e-300) return;
  const double alpha = (p1 * v2 - p2 * v1) / det, beta = (u1 * p2 - u2 * p1) / det;
  // The small tolerance lets a point on an edge shared by two facets hit at least one of them
  // despite rounding.
  if (alpha >= -1e-7 && beta >= -1e-7 && alpha <= 1.0000001 && beta <= 1.0000001 - alpha) {
    t.Nearest = d;
    t.Hit = true;
  }
}

}  // namespace

void BuildDropGrids() {
  Grids.assign(std::size_t(ObjectCount) + 1, DropGrid{});
  for (int o = 1; o <= ObjectCount; ++o) {
    // Particle objects stand after the scene's own objects, so the first one ends the search.
    if (ObjectIsParticleInstance[std::size_t(o)]) break;
    if (!IsGround(o) || ObjectFacetCount[std::size_t(o)] <= DropGridFacetLimit) continue;
    DropGrid& g = Grids[std::size_t(o)];
    const Bounds6& box = ObjectBoxDisplay[std::size_t(o)];
    const std::int32_t first = ObjectFirstFacet[std::size_t(o)], count = ObjectFacetCount[std::size_t(o)];
    std::vector<std::uint8_t> mark(std::size_t(count), 64);
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t f = first + k;
      const std::int32_t v[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
      int cx[3], cz[3];
      for (int c = 0; c < 3; ++c) cx[c] = CellOf(box, PointDisplayX[v[c]], 0), cz[c] = CellOf(box, PointDisplayZ[v[c]], 2);
      // A facet with its three corners in one cell lies wholly inside it; the others keep mark 64
      // and are tested for every point.
      if (cx[0] == cx[1] && cx[1] == cx[2] && cz[0] == cz[1] && cz[1] == cz[2]) {
        mark[std::size_t(k)] = std::uint8_t(cz[0] * 8 + cx[0]);
        g.Mask |= std::uint64_t(1) << mark[std::size_t(k)];
      }
    }
    // One counting pass, then each facet into its cell's run in facet order.
    std::array<std::int32_t, 66> counts{};
    for (std::uint8_t m : mark) ++counts[m];
    std::int32_t at = 0;
    // Running sums: counts 2, 0, 3 give starts 0, 2, 2, so an empty cell has the same start as the
    // next.
    for (int c = 0; c <= 64; ++c) g.Start[std::size_t(c)] = at, at += counts[std::size_t(c)];
    g.Start[65] = at;
    g.Facets.assign(std::size_t(count), 0);
    std::array<std::int32_t, 66> next = g.Start;
    for (std::int32_t k = 0; k < count; ++k) g.Facets[std::size_t(next[mark[std::size_t(k)]]++)] = first + k;
  }
}

bool DropOntoGround(int excluded, int s, double x, double& y, double z) {
  const std::size_t i = std::size_t(std::clamp(s, 0, ParticleSystemCapacity));
  const Real2& heights = ParticleSystemArrays.DropHeightRange[i];
  const Real2& angles = ParticleSystemArrays.DropAngleRange[i];
  // Cosine falls as the angle grows, so the larger angle gives the lower bound: 0 to 60 degrees
  // becomes 0.495 to 1.005.
  GroundTest t{x, y, z, std::cos(angles[1] * 0.017453292519943295) - 0.005,
               std::cos(angles[0] * 0.017453292519943295) + 0.005, heights[0], heights[1]};
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectIsParticleInstance[std::size_t(o)]) break;
    if (o == excluded || !IsGround(o)) continue;
    const Bounds6& box = ObjectBoxDisplay[std::size_t(o)];
    // The top of the box is not tested, since a start above it can still drop onto the object.
    if (!(box[0] < x && x < box[1] && box[2] < y && box[4] < z && z < box[5])) continue;
    const std::int32_t first = ObjectFirstFacet[std::size_t(o)], count = ObjectFacetCount[std::size_t(o)];
    // An object without a grid, or numbered beyond the last build, has its facets scanned in full.
    const bool gridded = count > DropGridFacetLimit && std::size_t(o) < Grids.size() && !Grids[std::size_t(o)].Facets.empty();
    if (gridded) {
      const DropGrid& g = Grids[std::size_t(o)];
      // The box must still be the one the grid was built from, or point and facets fall into
      // different cells.
      const int cell = CellOf(box, z, 2) * 8 + CellOf(box, x, 0);
      for (std::int32_t k = g.Start[std::size_t(cell)]; k < g.Start[std::size_t(cell) + 1]; ++k)
        TestGroundFacet(g.Facets[std::size_t(k)], t);
      for (std::int32_t k = g.Start[64]; k < g.Start[65]; ++k) TestGroundFacet(g.Facets[std::size_t(k)], t);
    } else {
      for (std::int32_t f = first; f < first + count; ++f) TestGroundFacet(f, t);
    }
  }
  if (!t.Hit) return false;
  y -= t.Nearest;
  return true;
}

}  // namespace hv
