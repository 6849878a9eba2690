// Subdivision and the working copies of one object's mesh (subdivision.h).
#include "mesh/subdivision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/parallel.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "mesh/mesh_cracks.h"
#include "mesh/mesh_state.h"
#include "mesh/subdivision_cache.h"
#include "ui/alerts.h"
#include "ui/reports.h"

namespace hv {

namespace {

Vec3d Pos(const WorkPoint& p) { return {p.X, p.Y, p.Z}; }

// The corner of the facet that is neither end of the edge.
int OppositeCorner(const WorkFacet& f, const WorkEdge& e) {
  for (int c : f.Corner)
    if (c != e.Low && c != e.High) return c;
  // Reached only when all the corners are ends of the edge, which needs a degenerate facet;
  // BuildEdgeList makes no edges from those.
  return f.Corner[0];
}

bool Selected(const WorkFacet& f) { return (f.Flags & 1u) != 0; }

// Whether the command splits the edge at the current selection level.
bool EdgeIsSplit(const WorkEdge& e, const std::vector<WorkFacet>& facets) {
  if (SelectionMode == 0) return true;
  if (SelectionMode != 2) return false;
  // One selected facet is enough. An unselected neighbour then keeps its whole side with a new
  // point in the middle of it, a crack that CloseOpenBorders closes at the end of the command.
  return Selected(facets[std::size_t(e.FirstFacet)]) ||
         (e.SecondFacet >= 0 && Selected(facets[std::size_t(e.SecondFacet)]));
}

bool FacetIsSplit(const WorkFacet& f) {
  // A degenerate facet has no linked edges, so SplitFacet would index the edge list with -1.
  if (IsDegenerateFacet(f)) return false;
  return SelectionMode == 0 || (SelectionMode == 2 && Selected(f));
}

// Group bits the ends share (bits 0..named group count), for an edge point.
std::uint32_t SharedGroupBits(int object, std::uint32_t a, std::uint32_t b) {
  const int groups = ObjectRecords[object].NamedGroupCount;
  // For 3 groups this is (2 << 3) - 1 = 15, bits 0 to 3. From 31 groups on all 32 bits are needed,
  // and the shift is avoided. Bit 0 is within the mask, so a new point is selected only when both
  // ends are.
  const std::uint32_t mask = groups >= 31 ? 0xffffffffu : ((2u << groups) - 1u);
  return a & b & mask;
}

// Appends a point to out for each split edge and stores its number in NewPoint, which SplitFacet
// reads later. Positions come from pos, the coordinates before smoothing, even when out holds
// points already moved.
void AppendEdgePoints(int object, std::vector<WorkPoint>& out, std::vector<WorkEdge>& edges,
                      const std::vector<WorkFacet>& facets, const std::vector<WorkPoint>& in, const Vec3d* pos,
                      bool smooth) {
  for (WorkEdge& e : edges) {
    if (!EdgeIsSplit(e, facets)) continue;
    // The smooth edge rule needs a facet that is split on both sides. On an open edge or at the
    // rim of the selection the midpoint is used, so the new point stays on the straight side of
    // the facet that is not split.
    const bool both = e.SecondFacet >= 0 &&
                      (SelectionMode == 0 || (Selected(facets[std::size_t(e.FirstFacet)]) &&
                                              Selected(facets[std::size_t(e.SecondFacet)])));
    const Vec3d p = smooth ? LoopEdgePoint(pos, e, facets, both)
                           : LoopEdgePoint(pos, e, facets, false);
    WorkPoint w;
    w.X = p.X;
    w.Y = p.Y;
    w.Z = p.Z;
    w.Flags = SharedGroupBits(object, in[std::size_t(e.Low)].Flags, in[std::size_t(e.High)].Flags);
    e.NewPoint = std::int32_t(out.size());
    out.push_back(w);
  }
}

}  // namespace

// ---- Working copies ---------------------------------------------------------

std::vector<WorkPoint> CopyPointsToWork(int object) {
  std::vector<WorkPoint> points(std::size_t(std::max(0, ObjectPointCount[object])));
  const int first = ObjectFirstPoint[object];
  for (std::size_t k = 0; k < points.size(); ++k) {
    const int p = first + int(k);
    points[k] = {PointX[p], PointY[p], PointZ[p], PointFlags[p]};
  }
  return points;
}

std::vector<WorkFacet> CopyFacetsToWork(int object) {
  std::vector<WorkFacet> facets(std::size_t(std::max(0, ObjectFacetCount[object])));
  const int first = ObjectFirstFacet[object];
  const int base = ObjectFirstPoint[object];
  const bool hasUv = ObjectUvFlags[object] != 0;
  for (std::size_t k = 0; k < facets.size(); ++k) {
    const int f = first + int(k);
    WorkFacet& w = facets[k];
    // Corners count from 0 within the object, so the copy does not depend on where its points are
    // stored; WriteBackMesh adds the base again.
    w.Corner = {FacetV1[f] - base, FacetV2[f] - base, FacetV3[f] - base};
    w.Flags = FacetFlags[f];
    if (hasUv)
      for (int i = 0; i < 6; ++i) {
        w.Uv[std::size_t(i)] = FacetUvA[std::size_t(i)][f];
        w.Uv[std::size_t(i + 6)] = FacetUvB[std::size_t(i)][f];
      }
    w.EdgeLines = FacetEdgeLines[f];
    w.SmoothOff = FacetSmoothOff[f];
  }
  return facets;
}

// Compares corner numbers, not positions: a facet of zero area with three different points is not
// degenerate here.
bool IsDegenerateFacet(const WorkFacet& f) {
  return f.Corner[0] == f.Corner[1] || f.Corner[1] == f.Corner[2] || f.Corner[2] == f.Corner[0];
}

// Gives one edge for each pair of sides with the same two points, whatever their direction. Facets
// (0,1,2) and (2,1,3) have six sides and give five edges, with 1-2 holding both facets. A third
// facet on the same two points starts another edge entry, which counts as open unless a fourth
// facet joins it.
std::vector<WorkEdge> BuildEdgeList(const std::vector<WorkFacet>& facets) {
  // Sides bucketed by their lower point (a counting sort, stable in facet
  // order), then paired within each bucket.
  int maxPoint = -1;
  for (const WorkFacet& f : facets)
    for (int c : f.Corner) maxPoint = std::max(maxPoint, c);
  // Two more than the highest point number: one place for each point and one for the end of the
  // last bucket. Without facets it has a single zero and the result is empty.
  std::vector<std::int32_t> start(std::size_t(maxPoint + 2), 0);
  for (const WorkFacet& f : facets) {
    if (IsDegenerateFacet(f)) continue;
    // Counts are stored one place up, so after the running sum start[low] is where the bucket of
    // low begins and start[low + 1] where it ends. The two facets above give counts 2, 3, 1 and 0,
    // and start becomes 0, 2, 5, 6, 6.
    for (int s = 0; s < 3; ++s) ++start[std::size_t(std::min(f.Corner[std::size_t(s)], f.Corner[std::size_t((s + 1) % 3)]) + 1)];
  }
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  struct Side {
    std::int32_t High, Facet;
  };
  std::vector<Side> sides(std::size_t(start.back()));
  // Next free place of each bucket; start itself must stay unchanged for the pairing.
  std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
  for (std::size_t j = 0; j < facets.size(); ++j) {
    const WorkFacet& f = facets[j];
    if (IsDegenerateFacet(f)) continue;
    for (int s = 0; s < 3; ++s) {
      const int a = f.Corner[std::size_t(s)], b = f.Corner[std::size_t((s + 1) % 3)];
      sides[std::size_t(fill[std::size_t(std::min(a, b))]++)] = {std::max(a, b), std::int32_t(j)};
    }
  }
  // Pairing within the buckets, the buckets shared out over the workers by
  // ranges of lower points; each range fills its own list, joined in order.
  std::vector<std::uint8_t> absorbed(sides.size(), 0);
  const std::size_t lows = std::size_t(maxPoint + 1);
  // One list per range, sized by the same function and count that ParallelRanges uses, so r stays
  // within parts.
  std::vector<std::vector<WorkEdge>> parts(std::size_t(ParallelRangeCount(lows)));
  ParallelRanges(lows, [&](std::size_t lowBegin, std::size_t lowEnd, int r) {
    std::vector<WorkEdge>& part = parts[std::size_t(r)];
    // In a closed mesh two sides make one edge, so half the sides is the usual need; open edges
    // may let the list grow further.
    part.reserve(std::size_t(start[lowEnd] - start[lowBegin]) / 2 + 16);
    for (std::size_t low = lowBegin; low < lowEnd; ++low) {
      const int b = start[low], e = start[low + 1];
      for (int i = b; i < e; ++i) {
        if (absorbed[std::size_t(i)]) continue;
        WorkEdge edge;
        edge.Low = std::int32_t(low);
        edge.High = sides[std::size_t(i)].High;
        edge.FirstFacet = sides[std::size_t(i)].Facet;
        for (int k = i + 1; k < e; ++k)
          if (!absorbed[std::size_t(k)] && sides[std::size_t(k)].High == edge.High) {
            // Both sides of a pair lie in the same bucket, so a worker writes only marks within
            // its own range and no lock is needed.
            absorbed[std::size_t(k)] = 1;
            edge.SecondFacet = sides[std::size_t(k)].Facet;
            break;
          }
        part.push_back(edge);
      }
    }
  });
  if (parts.size() == 1) return std::move(parts[0]);
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  std::vector<WorkEdge> edges;
  edges.reserve(total);
  // Joining in range order gives edges by rising Low, the same numbering as a run on one thread.
  for (const auto& part : parts) edges.insert(edges.end(), part.begin(), part.end());
  return edges;
}

void LinkFacetEdges(const std::vector<WorkEdge>& edges, std::vector<WorkFacet>& facets) {
  // Sides without an edge, those of degenerate facets, keep -1; SplitFacetsAtTJunctions tests for
  // it.
  for (WorkFacet& f : facets) f.Edge = {-1, -1, -1};
  // Every side belongs to one edge, so the workers write distinct sides.
  ParallelRanges(edges.size(), [&](std::size_t begin, std::size_t end, int) {
    for (std::size_t e = begin; e < end; ++e) {
      const WorkEdge& edge = edges[e];
      for (int facet : {edge.FirstFacet, edge.SecondFacet}) {
        if (facet < 0) continue;
        WorkFacet& f = facets[std::size_t(facet)];
        const int c1 = f.Corner[0], c2 = f.Corner[1];
        int side;
        // Side 0 joins corners 0 and 1, side 1 corners 1 and 2, side 2 corners 2 and 0. For
        // corners (5, 2, 9) the edge 2-9 has its Low at corner 1 and its High not at corner 0, so
        // it is side 1.
        if (edge.Low == c1) side = edge.High == c2 ? 0 : 2;
        else if (edge.Low == c2) side = edge.High == c1 ? 0 : 1;
        else side = edge.High == c1 ? 2 : 1;
        f.Edge[std::size_t(side)] = std::int32_t(e);
      }
    }
  });
}

// Packs the neighbours of all points into one array: those of p lie from Start[p] up to Start[p +
// 1]. The edges 0-1, 0-2 and 1-2 give Start 0, 2, 4, 6. Edge ends must be below pointCount, and a
// point without edges gets an empty range.
PointRings BuildPointRings(int pointCount, const std::vector<WorkEdge>& edges) {
  PointRings rings;
  rings.Start.assign(std::size_t(pointCount) + 1, 0);
  rings.Boundary.assign(std::size_t(pointCount), 0);
  for (const WorkEdge& e : edges) {
    ++rings.Start[std::size_t(e.Low) + 1];
    ++rings.Start[std::size_t(e.High) + 1];
  }
  for (std::size_t i = 1; i < rings.Start.size(); ++i) rings.Start[i] += rings.Start[i - 1];
  rings.Neighbour.resize(std::size_t(rings.Start.back()));
  std::vector<std::int32_t> fill(rings.Start.begin(), rings.Start.end() - 1);
  for (const WorkEdge& e : edges) {
    rings.Neighbour[std::size_t(fill[std::size_t(e.Low)]++)] = e.High;
    rings.Neighbour[std::size_t(fill[std::size_t(e.High)]++)] = e.Low;
    // One edge with a single facet is enough to mark both its ends as boundary points.
    if (e.SecondFacet < 0) rings.Boundary[std::size_t(e.Low)] = rings.Boundary[std::size_t(e.High)] = 1;
  }
  return rings;
}

// ---- Loop rules -------------------------------------------------------------

double LoopBeta(int k) {
  const double c = 0.375 + 0.25 * std::cos(2.0 * std::numbers::pi / k);
  return (0.625 - c * c) / k;
}

// New position of an existing point as a weighted mean of itself and its neighbours. It reads only
// `in`, so the caller must pass the old positions for all points, or the result would depend on
// the order of the calls.
Vec3d LoopVertexPoint(const Vec3d* in, const PointRings& rings, int p, bool keepBoundary) {
  const Vec3d self = in[p];
  const int n = rings.Count(p);
  // Points with fewer than three neighbours stay where they are, among them the outer corners of
  // an open sheet that belong to one facet.
  if (n < 3) return self;
  const std::int32_t* ring = rings.Neighbour.data() + rings.Start[std::size_t(p)];
  Vec3d sum;
  int m = 0;
  if (rings.Boundary[std::size_t(p)]) {
    if (keepBoundary) return self;
    for (int i = 0; i < n; ++i)
      if (rings.Boundary[std::size_t(ring[i])]) {
        sum.X += in[ring[i]].X;
        sum.Y += in[ring[i]].Y;
        sum.Z += in[ring[i]].Z;
        ++m;
      }
    if (m < 2) return self;
  } else {
    for (int i = 0; i < n; ++i) {
      sum.X += in[ring[i]].X;
      sum.Y += in[ring[i]].Y;
      sum.Z += in[ring[i]].Z;
    }
    m = n;
  }
  double self_w, other_w;
  // The regular case without the cosine: LoopBeta(6) is (0.625 - 0.25) / 6 = 0.0625, and six of
  // these leave 0.625 for the point.
  if (m == 6 && !rings.Boundary[std::size_t(p)]) {
    self_w = 0.625;
    other_w = 0.0625;
  } else {
    other_w = LoopBeta(m);
    // The weights add up to 1, so moving the whole object moves the result by the same amount.
    self_w = 1.0 - m * other_w;
  }
  return {self_w * self.X + other_w * sum.X, self_w * self.Y + other_w * sum.Y, self_w * self.Z + other_w * sum.Z};
}

Vec3d LoopEdgePoint(const Vec3d* in, const WorkEdge& e, const std::vector<WorkFacet>& facets, bool bothSplit) {
  const Vec3d a = in[e.Low], b = in[e.High];
  // Plain midpoint unless the edge has two facets and the caller asked for the smooth rule.
  if (!bothSplit || e.SecondFacet < 0) return {(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2};
  const Vec3d c = in[OppositeCorner(facets[std::size_t(e.FirstFacet)], e)];
  const Vec3d d = in[OppositeCorner(facets[std::size_t(e.SecondFacet)], e)];
  // Weights 3/8 for the ends and 1/8 for the opposite corners add up to 1. With ends (0,0,0) and
  // (2,0,0) and opposite corners (1,1,1) and (1,-1,1) the point is (1, 0, 0.25).
  return {0.375 * (a.X + b.X) + 0.125 * (c.X + d.X), 0.375 * (a.Y + b.Y) + 0.125 * (c.Y + d.Y),
          0.375 * (a.Z + b.Z) + 0.125 * (c.Z + d.Z)};
}

// The parent must have all three sides linked and a new point on each. FacetIsSplit and
// EdgeIsSplit ensure this together, since a facet that is split has all its edges split.
void SplitFacet(const WorkFacet& parent, const std::vector<WorkEdge>& edges, bool hasUv, WorkFacet* children) {
  const int a = parent.Corner[0], b = parent.Corner[1], c = parent.Corner[2];
  const int ab = edges[std::size_t(parent.Edge[0])].NewPoint;
  const int bc = edges[std::size_t(parent.Edge[1])].NewPoint;
  const int ca = edges[std::size_t(parent.Edge[2])].NewPoint;
  // Rows index numbers: 0 to 2 are the parent's corners, 3 to 5 the points on its sides. The
  // children are (a,ab,ca), (ab,bc,ca), (ab,b,bc) and (ca,bc,c), all with the parent's winding;
  // the second is the middle one.
  static constexpr int Corners[4][3] = {{0, 3, 5}, {3, 4, 5}, {3, 1, 4}, {5, 4, 2}};
  const int numbers[6] = {a, b, c, ab, bc, ca};
  // u, v at a, b, c, ab, bc, ca for set s.
  float uv[2][6][2];
  if (hasUv)
    for (int s = 0; s < 2; ++s) {
      for (int k = 0; k < 3; ++k)
        for (int t = 0; t < 2; ++t) uv[s][k][t] = parent.Uv[std::size_t(s * 6 + k * 2 + t)];
      for (int t = 0; t < 2; ++t) {
        // Taken from this facet's own corners, so neighbours with different coordinates along a
        // shared edge keep their seam.
        uv[s][3][t] = (uv[s][0][t] + uv[s][1][t]) / 2.0f;
        uv[s][4][t] = (uv[s][1][t] + uv[s][2][t]) / 2.0f;
        uv[s][5][t] = (uv[s][2][t] + uv[s][0][t]) / 2.0f;
      }
    }
  for (int i = 0; i < 4; ++i) {
    WorkFacet& child = children[i];
    // The caller reuses the array for the next facet, so values left from the last one are cleared
    // first.
    child = WorkFacet{};
    for (int k = 0; k < 3; ++k) child.Corner[std::size_t(k)] = numbers[Corners[i][k]];
    child.Flags = parent.Flags;
    child.SmoothOff = parent.SmoothOff;
    child.EdgeLines = 0;
    if (hasUv)
      for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 3; ++k)
          for (int t = 0; t < 2; ++t) child.Uv[std::size_t(s * 6 + k * 2 + t)] = uv[s][Corners[i][k]][t];
  }
}

// ---- The subdivide steps -----------------------------------------------------

std::vector<WorkPoint> SplitEdgesAtMidpoints(int object, const std::vector<WorkPoint>& points,
                                             std::vector<WorkEdge>& edges, const std::vector<WorkFacet>& facets) {
  // The old points stay in front with their numbers, so corners of facets that are not split
  // remain valid.
  std::vector<WorkPoint> out = points;
  std::vector<Vec3d> pos(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) pos[i] = Pos(points[i]);
  AppendEdgePoints(object, out, edges, facets, points, pos.data(), false);
  return out;
}

std::vector<WorkPoint> SmoothAndSplitEdges(int object, const std::vector<WorkPoint>& points,
                                           std::vector<WorkEdge>& edges, const std::vector<WorkFacet>& facets,
                                           const PointRings& rings) {
  // Old positions, kept apart from out so that each new position is computed from unmoved points.
  std::vector<Vec3d> pos(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) pos[i] = Pos(points[i]);
  std::vector<WorkPoint> out = points;
  const bool keep = SubdivKeepHardEdges != 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // With a sub-selection only points with bit 0 set may move.
    if (SelectionMode != 0 && (points[i].Flags & 1u) == 0) continue;
    const Vec3d p = LoopVertexPoint(pos.data(), rings, int(i), keep);
    out[i].X = p.X;
    out[i].Y = p.Y;
    out[i].Z = p.Z;
  }
  // Points on the rim between selected and unselected facets go back to their old places. The rim
  // edges then stay straight, with their midpoints on them, which is what FindTJunctions needs to
  // close the cracks.
  if (SelectionMode == 2)
    for (const WorkEdge& e : edges)
      if (e.SecondFacet >= 0 &&
          Selected(facets[std::size_t(e.FirstFacet)]) != Selected(facets[std::size_t(e.SecondFacet)]))
        for (int p : {e.Low, e.High}) {
          out[std::size_t(p)].X = points[std::size_t(p)].X;
          out[std::size_t(p)].Y = points[std::size_t(p)].Y;
          out[std::size_t(p)].Z = points[std::size_t(p)].Z;
        }
  AppendEdgePoints(object, out, edges, facets, points, pos.data(), true);
  return out;
}

std::vector<WorkFacet> SplitFacetsInFour(int object, const std::vector<WorkEdge>& edges,
                                         const std::vector<WorkFacet>& facets, int toSplit) {
  std::vector<WorkFacet> out;
  // Four children replace one parent, so each split adds three. toSplit only sizes the reserve.
  out.reserve(facets.size() + 3 * std::size_t(std::max(0, toSplit)));
  const bool hasUv = ObjectUvFlags[object] != 0;
  WorkFacet children[4];
  for (const WorkFacet& f : facets) {
    if (!FacetIsSplit(f)) {
      out.push_back(f);
      continue;
    }
    SplitFacet(f, edges, hasUv, children);
    out.insert(out.end(), children, children + 4);
  }
  return out;
}

// Replaces the object's facets, and its points unless newPoints is null, in which case the stored
// coordinates are left alone. The caller must have secured room with EnsureGeometryCapacity.
void WriteBackMesh(int object, const std::vector<WorkPoint>* newPoints, const std::vector<WorkFacet>& facets) {
  const int g = newPoints ? int(newPoints->size()) - ObjectPointCount[object] : 0;
  const int f = int(facets.size()) - ObjectFacetCount[object];
  // Comes before any write: a mesh that grows would otherwise overwrite the start of the next
  // object. Ten facets of 100 split in four give f = 30.
  ShiftLaterObjects(object, g, f);
  ObjectPointCount[object] += g;
  ObjectLastPoint[object] += g;
  ObjectFacetCount[object] += f;
  ObjectLastFacet[object] += f;
  const int base = ObjectFirstPoint[object];
  if (newPoints)
    for (std::size_t k = 0; k < newPoints->size(); ++k) {
      const WorkPoint& w = (*newPoints)[k];
      SetPointEverywhere(base + int(k), w.X, w.Y, w.Z);
      PointFlags[base + int(k)] = w.Flags;
    }
  const bool hasUv = ObjectUvFlags[object] != 0;
  const int firstFacet = ObjectFirstFacet[object];
  for (std::size_t k = 0; k < facets.size(); ++k) {
    const int q = firstFacet + int(k);
    const WorkFacet& w = facets[k];
    FacetV1[q] = w.Corner[0] + base;
    FacetV2[q] = w.Corner[1] + base;
    FacetV3[q] = w.Corner[2] + base;
    FacetFlags[q] = w.Flags;
    FacetEdgeLines[q] = w.EdgeLines;
    FacetSmoothOff[q] = w.SmoothOff;
    if (hasUv)
      for (int i = 0; i < 6; ++i) {
        FacetUvA[std::size_t(i)][q] = w.Uv[std::size_t(i)];
        FacetUvB[std::size_t(i)][q] = w.Uv[std::size_t(i + 6)];
      }
  }
}

void SubdivideSelectedObjects() {
  if (SelectionMode != 0 && AnySubSelection != 1) return;
  LastErrorCode = 0;
  const bool smooth = SubdivSmoothMode != 0;
  // Each object runs through copy, edge list, links, new points, new facets and write-back. The
  // order is fixed: the links carry edge numbers, and the facets can be split only once NewPoint
  // is filled in.
  for (int object = ObjectCount; object >= 1 && LastErrorCode == 0; --object) {
    if (!IsChosenObject(object) || !IsPlainMesh(object)) continue;
    if (SelectionMode != 0 && ObjectHasSubSelection[object] == 0) continue;
    std::vector<WorkFacet> facets = CopyFacetsToWork(object);
    int s = 0;
    for (const WorkFacet& f : facets) s += FacetIsSplit(f) ? 1 : 0;
    // A split facet adds three facets and at most three points, one per side; shared sides need
    // fewer. In a selection mode other than 0 and 2, s is 0 and only the smooth mode can move
    // points.
    if (!EnsureGeometryCapacity(3 * s, 3 * s)) {
      ReportOperationOutOfMemory();
      break;
    }
    try {
      std::vector<WorkPoint> points = CopyPointsToWork(object);
      std::vector<WorkEdge> edges = BuildEdgeList(facets);
      LinkFacetEdges(edges, facets);
      std::vector<WorkPoint> newPoints;
      if (smooth) {
        const PointRings rings = BuildPointRings(int(points.size()), edges);
        newPoints = SmoothAndSplitEdges(object, points, edges, facets, rings);
      } else {
        newPoints = SplitEdgesAtMidpoints(object, points, edges, facets);
      }
      const std::vector<WorkFacet> newFacets = SplitFacetsInFour(object, edges, facets, s);
      // The last step of the try block, so running out of memory while the new lists are built
      // leaves this object's mesh as it was.
      WriteBackMesh(object, &newPoints, newFacets);
    } catch (const std::bad_alloc&) {
      ReportOperationOutOfMemory();
      break;
    }
    if (ObjectRecords[object].AreaLightOn != 0)
      LightRecords[object].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[object], 500));
    // Smoothing moves points, so the bounds are found anew; plain midpoints lie inside the old
    // ones.
    if (smooth) {
      ComputeObjectBounds(object);
      StoreObjectBoundingBox(object);
      ObjectRecords[object].SmoothShading = 1;
      // Clears the mark on all the object's facets, also on those that were not selected.
      for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) FacetSmoothOff[f] = 0;
    }
    // Splitting a selection leaves new points in the sides of unselected neighbours. Without a
    // sub-selection all edges are split and no such side remains.
    if (SelectionMode != 0) CloseOpenBorders(object);
    // Comes after the last change to the facets, so that no cache of the earlier mesh is kept.
    if (ObjectRecords[object].SubdivisionOn != 0) FreeSubdivisionCache(object);
    ObjectChanged[object] = 1;
  }
  EnsureGeometryCapacity(0, 0);
  LastErrorCode = 0;
}

}  // namespace hv
