// Extrusion of the selected facets (facet_extrusion.h).
#include "mesh/facet_extrusion.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/maths.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "mesh/mesh_state.h"
#include "mesh/subdivision.h"
#include "mesh/subdivision_cache.h"
#include "ui/alerts.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Extrudes the selected facets of chosen meshes, or just moves their points along the normals.
// ExtrudeObject works on copies: SelectedNormalSums gives each corner its direction, NewPoints
// supplies the shifted cap corners, and Wall closes the sides that border no other selected facet.
// The inset and the removal of unused corners follow, and only then is the mesh written back.
// LastErrorCode links ExtrudeObject to the loop in ExtrudeSelectedFacets, which goes on while it
// is 0. MoveSelectedAlongNormals uses the same sums but adds no geometry.
bool Selected(const WorkFacet& f) { return (f.Flags & 1u) != 0; }

bool TakesPart(int o) {
  return IsPlainMesh(o) && IsChosenObject(o) && ObjectHasSubSelection[o] != 0;
}

Vec3d At(const std::vector<WorkPoint>& p, int k) { return {p[std::size_t(k)].X, p[std::size_t(k)].Y, p[std::size_t(k)].Z}; }

// The cross product of the sides from corner 0 to corners 1 and 2, so the corner order decides
// which way it points: (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
Vec3d UnitNormal(const std::vector<WorkPoint>& p, const WorkFacet& f) {
  const Vec3d a = At(p, f.Corner[0]), b = At(p, f.Corner[1]), c = At(p, f.Corner[2]);
  const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z, vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  NormalizeVector(nx, ny, nz);
  return {nx, ny, nz};
}

// Per point the sum of the unit normals of the selected facets it belongs to.
std::vector<Vec3d> SelectedNormalSums(const std::vector<WorkPoint>& points, const std::vector<WorkFacet>& facets) {
  std::vector<Vec3d> sum(points.size());
  for (const WorkFacet& f : facets) {
    if (!Selected(f) || IsDegenerateFacet(f)) continue;
    // Unit length makes a large facet weigh no more than a small one. A flat square of two
    // triangles still counts twice at the ends of its diagonal and once at its other corners.
    const Vec3d n = UnitNormal(points, f);
    for (int c : f.Corner) {
      sum[std::size_t(c)].X += n.X;
      sum[std::size_t(c)].Y += n.Y;
      sum[std::size_t(c)].Z += n.Z;
    }
  }
  return sum;
}

// The new points of one object, found again by position (within 1e-6 on
// each axis, through cells of that size and their neighbours).
class NewPoints {
 public:
  // Holds a reference, so points are added to the caller's own list. The cells start empty: points
  // already in the list are never found, and a cap corner stays separate from an old corner even
  // at depth 0.
  NewPoints(std::vector<WorkPoint>& points) : points_(points), first_(int(points.size())) {}
  int FindOrAdd(const Vec3d& p, std::uint32_t flags) {
    // Points less than 1e-6 apart can round to different cells, but to adjacent ones at most:
    // 1.4e-6 goes to cell 1 and 1.6e-6 to cell 2. Hence the search through the neighbours.
    const long long cx = std::llround(p.X * 1e6), cy = std::llround(p.Y * 1e6), cz = std::llround(p.Z * 1e6);
    for (long long i = -1; i <= 1; ++i)
      for (long long j = -1; j <= 1; ++j)
        for (long long k = -1; k <= 1; ++k) {
          const auto it = cells_.find(Key(cx + i, cy + j, cz + k));
          if (it == cells_.end()) continue;
          for (int q : it->second) {
            const WorkPoint& w = points_[std::size_t(q)];
            // The distance test also sorts out cells that merely share a key. A point found keeps
            // the flags it was first added with.
            if (std::fabs(w.X - p.X) < 1e-6 && std::fabs(w.Y - p.Y) < 1e-6 && std::fabs(w.Z - p.Z) < 1e-6) return q;
          }
        }
    const int n = int(points_.size());
    points_.push_back({p.X, p.Y, p.Z, flags});
    cells_[Key(cx, cy, cz)].push_back(n);
    return n;
  }
  int First() const { return first_; }

 private:
  static std::uint64_t Key(long long x, long long y, long long z) {
    return (std::uint64_t(x) * 73856093u) ^ (std::uint64_t(y) * 19349663u) ^ (std::uint64_t(z) * 83492791u);
  }
  std::vector<WorkPoint>& points_;
  int first_;
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
};

// A wall facet from corners (object-relative) and the parent's texture
// coordinates at the listed parent corners (0-based).
WorkFacet Wall(const WorkFacet& parent, int p, int q, int r, std::uint8_t lines, int ta, int tb, int tc) {
  WorkFacet w;
  w.Corner = {p, q, r};
  // Walls start unselected, which keeps the inset to the caps and leaves the caps as the
  // selection.
  w.Flags = 0;
  w.EdgeLines = lines;
  w.SmoothOff = parent.SmoothOff;
  // Uv holds two sets of six values, two per corner. With from = 0, 1, 0, corner 2 of the second
  // set copies parent value 6 to wall value 10.
  const int from[3] = {ta, tb, tc};
  for (int set = 0; set < 2; ++set)
    for (int k = 0; k < 3; ++k)
      for (int t = 0; t < 2; ++t)
        w.Uv[std::size_t(set * 6 + k * 2 + t)] = parent.Uv[std::size_t(set * 6 + from[k] * 2 + t)];
  return w;
}

// The inset on the caps (the selected facets of the new list).
void ApplyInset(std::vector<WorkPoint>& points, const std::vector<WorkFacet>& facets) {
  if (ExtrudeInset == 0) return;
  std::vector<Vec3d> move(points.size());
  std::vector<std::uint8_t> used(points.size(), 0);
  for (const WorkFacet& f : facets) {
    if (!Selected(f) || IsDegenerateFacet(f)) continue;
    for (int k = 0; k < 3; ++k) {
      const int p = f.Corner[std::size_t(k)];
      const Vec3d a = At(points, p), b = At(points, f.Corner[std::size_t((k + 1) % 3)]),
                  c = At(points, f.Corner[std::size_t((k + 2) % 3)]);
      double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z, vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
      // Both sides are brought to unit length first, so their sum halves the angle instead of
      // leaning towards the longer side. Sides along x and y give (0.707, 0.707, 0).
      NormalizeVector(ux, uy, uz);
      NormalizeVector(vx, vy, vz);
      double bx = ux + vx, by = uy + vy, bz = uz + vz;
      NormalizeVector(bx, by, bz);
      move[std::size_t(p)].X += bx;
      move[std::size_t(p)].Y += by;
      move[std::size_t(p)].Z += bz;
      used[std::size_t(p)] = 1;
    }
  }
  // Points move only after all bisectors are summed, so no bisector is taken from a corner already
  // moved.
  for (std::size_t p = 0; p < points.size(); ++p) {
    if (!used[p]) continue;
    Vec3d m = move[p];
    // Where the bisectors cancel out, as at a point ringed evenly by caps, there is no direction
    // to move in and the point stays.
    if (std::fabs(m.X) <= 1e-9 && std::fabs(m.Y) <= 1e-9 && std::fabs(m.Z) <= 1e-9) continue;
    NormalizeVector(m.X, m.Y, m.Z);
    // The inset is the distance the point travels, not the gap to the sides: at a single
    // right-angled corner an inset of 1 leaves 0.707 to each side. A negative value moves it
    // outwards.
    points[p].X += m.X * ExtrudeInset;
    points[p].Y += m.Y * ExtrudeInset;
    points[p].Z += m.Z * ExtrudeInset;
  }
}

// Drops the old corner points that only the extruded facets used.
void DropUnusedCorners(std::vector<WorkPoint>& points, std::vector<WorkFacet>& facets,
                       const std::vector<std::uint8_t>& extrudedCorner) {
  std::vector<std::uint8_t> used(points.size(), 0);
  for (const WorkFacet& f : facets)
    for (int c : f.Corner) used[std::size_t(c)] = 1;
  std::vector<std::int32_t> remap(points.size(), -1);
  std::size_t kept = 0;
  for (std::size_t p = 0; p < points.size(); ++p) {
    // extrudedCorner covers the old points alone, so added points are past its end and stay. Loose
    // points that were no extruded corner stay too.
    if (p < extrudedCorner.size() && extrudedCorner[p] && !used[p]) continue;
    remap[p] = std::int32_t(kept);
    // Packing in place works because kept never runs ahead of p.
    points[kept++] = points[p];
  }
  if (kept == points.size()) return;
  points.resize(kept);
  for (WorkFacet& f : facets)
    for (std::int32_t& c : f.Corner) c = remap[std::size_t(c)];
}

bool BeyondWorld(const std::vector<WorkPoint>& points) {
  for (const WorkPoint& w : points)
    if (std::fabs(w.X) > WorldHalfLimit || std::fabs(w.Y) > WorldHalfLimit || std::fabs(w.Z) > WorldHalfLimit) return true;
  return false;
}

// Extrudes one object; false when it was left alone for a reason that ends
// the command (LastErrorCode set).
bool ExtrudeObject(int o) {
  std::vector<WorkFacet> facets = CopyFacetsToWork(o);
  int h = 0;
  for (const WorkFacet& f : facets) h += Selected(f) ? 1 : 0;
  if (h == 0) return true;
  // The upper bound per selected facet is three cap points and two walls on each of three sides;
  // the cap takes the old facet's place. Two facets ask for 12 points' worth at most 6, and 12
  // facets.
  if (!EnsureGeometryCapacity(3 * h, 6 * h)) {
    ReportOutOfMemory();
    // The caller's loop stops on a nonzero code, so one is set if there is none yet.
    if (LastErrorCode == 0) LastErrorCode = 3;
    return false;
  }
  std::vector<WorkPoint> points = CopyPointsToWork(o);
  const std::vector<Vec3d> sums = SelectedNormalSums(points, facets);
  std::vector<WorkEdge> edges = BuildEdgeList(facets);
  LinkFacetEdges(edges, facets);
  std::vector<std::uint8_t> extrudedCorner(points.size(), 0);
  std::vector<std::uint32_t> cornerFlags(points.size());
  // The selection passes from the old points to the caps: the flags are saved for the new corners
  // before the bit is cleared here.
  for (std::size_t p = 0; p < points.size(); ++p) {
    cornerFlags[p] = points[p].Flags;
    points[p].Flags &= ~1u;
  }
  NewPoints added(points);
  std::vector<WorkFacet> out;
  out.reserve(facets.size() + 7 * std::size_t(h));
  for (std::size_t k = 0; k < facets.size(); ++k) {
    const WorkFacet f = facets[k];
    if (!Selected(f) || IsDegenerateFacet(f)) {
      out.push_back(f);
      continue;
    }
    int cap[3];
    for (int c = 0; c < 3; ++c) {
      const int p = f.Corner[std::size_t(c)];
      extrudedCorner[std::size_t(p)] = 1;
      Vec3d d = sums[std::size_t(p)];
      NormalizeVector(d.X, d.Y, d.Z);
      const Vec3d at = At(points, p);
      // Facets sharing a corner compute the same target and so get the same new point, which keeps
      // their caps joined. The depth is measured along the averaged normal: where two
      // perpendicular facets meet, depth 1 moves the corner 0.707 out of each.
      cap[c] = added.FindOrAdd({at.X + ExtrudeDepth * d.X, at.Y + ExtrudeDepth * d.Y, at.Z + ExtrudeDepth * d.Z},
                               cornerFlags[std::size_t(p)]);
    }
    WorkFacet top = f;
    top.Corner = {cap[0], cap[1], cap[2]};
    const std::size_t capIndex = out.size();
    out.push_back(top);
    const int a = f.Corner[0], b = f.Corner[1], c = f.Corner[2];
    for (int s = 0; s < 3; ++s) {
      const int e = f.Edge[std::size_t(s)];
      if (e >= 0) {
        const WorkEdge& edge = edges[std::size_t(e)];
        // The facet across side s. A selected one rises along with this facet, so no wall is
        // needed; a rim, with no facet there, gets one.
        const int other = edge.FirstFacet == int(k) ? edge.SecondFacet : edge.FirstFacet;
        if (other >= 0 && Selected(facets[std::size_t(other)])) continue;
      }
      // Each side is closed by two triangles whose set line bit marks their common diagonal. They
      // run the old side in the old facet's direction and the cap's side against the cap, so the
      // orientation stays consistent with both neighbours.
      if (s == 0) {
        out.push_back(Wall(f, a, cap[1], cap[0], 1, 0, 1, 0));
        out.push_back(Wall(f, a, b, cap[1], 4, 0, 1, 1));
      } else if (s == 1) {
        out.push_back(Wall(f, b, cap[2], cap[1], 1, 1, 2, 1));
        out.push_back(Wall(f, b, c, cap[2], 4, 1, 2, 2));
      } else {
        out.push_back(Wall(f, a, cap[0], c, 2, 0, 0, 2));
        out.push_back(Wall(f, c, cap[0], cap[2], 1, 2, 0, 2));
      }
      out[capIndex].EdgeLines &= std::uint8_t(~(1u << s));
    }
  }
  // Nothing of this object has been written yet, so it stays as it was; objects extruded earlier
  // in the walk keep their new shape.
  if (BeyondWorld(points)) {
    ReportWorldBoundExceeded();
    LastErrorCode = 7;
    return false;
  }
  ApplyInset(points, out);
  DropUnusedCorners(points, out, extrudedCorner);
  WriteBackMesh(o, &points, out);
  ComputeObjectBounds(o);
  StoreObjectBoundingBox(o);
  if (ObjectRecords[o].AreaLightOn != 0)
    LightRecords[o].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[o], 500));
  PruneSelectionGroups(o, false);
  if (ObjectRecords[o].SubdivisionOn != 0) FreeSubdivisionCache(o);
  return true;
}

}  // namespace

bool ExtrudeSelectedFacets() {
  if (AnySubSelection != 1 || SelectionMode != 2) return false;
  if (std::fabs(ExtrudeInset) <= 1e-9 && std::fabs(ExtrudeDepth) <= 1e-9) {
    ReportExtrudeValuesZero();
    return false;
  }
  LastErrorCode = 0;
  bool any = false;
  for (int o = ObjectCount; o >= 1 && LastErrorCode == 0; --o) {
    if (!TakesPart(o)) continue;
    ObjectChanged[o] = 1;
    try {
      if (ExtrudeObject(o)) any = true;
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
      break;
    }
  }
  EnsureGeometryCapacity(0, 0);
  LastErrorCode = 0;
  return any;
}

void MoveSelectedAlongNormals(double distance) {
  if (AnySubSelection != 1 || SelectionMode != 2) return;
  for (int o = ObjectCount; o >= 1; --o) {
    if (!TakesPart(o)) continue;
    ObjectChanged[o] = 1;
    const std::vector<WorkPoint> points = CopyPointsToWork(o);
    // The sums come from copies taken before the move, so points already shifted do not bend the
    // directions of the rest.
    const std::vector<Vec3d> sums = SelectedNormalSums(points, CopyFacetsToWork(o));
    const int first = ObjectFirstPoint[o];
    for (std::size_t k = 0; k < points.size(); ++k) {
      if ((points[k].Flags & 1u) == 0) continue;
      Vec3d d = sums[k];
      NormalizeVector(d.X, d.Y, d.Z);
      SetPointEverywhere(first + int(k), points[k].X + distance * d.X, points[k].Y + distance * d.Y,
                         points[k].Z + distance * d.Z);
    }
    ComputeObjectBounds(o);
    StoreObjectBoundingBox(o);
  }
  SceneModified = 255;
}

}  // namespace hv
