// Fill holes and disconnect (mesh_cracks.h).
#include "mesh/mesh_cracks.h"

#include <algorithm>
#include <cmath>

#include "core/capacity.h"
#include "core/geometry_shift.h"
#include "core/scene.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "mesh/mesh_state.h"
#include "mesh/subdivision_cache.h"
#include "ui/alerts.h"
#include "ui/pointer.h"
#include "ui/reports.h"

namespace hv {

namespace {

double Distance(const WorkPoint& a, const WorkPoint& b) {
  return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

}  // namespace

// Lists both ends of the edges, sorted by point, so that the edges meeting at a point form one
// run. An open edge from S to T is marked when a shorter edge of the run leaves S in the same
// direction: its far end Q then lies inside S-T. With S at x = 0, T at 4 and Q at 1 on one axis,
// dot is 4 and l1 * l2 is 4, so NewPoint becomes Q. A point that no edge joins to S or T along
// that line is not found.
bool FindTJunctions(const std::vector<WorkPoint>& points, std::vector<WorkEdge>& edges) {
  struct End {
    std::int32_t Point, Edge;
  };
  std::vector<End> ends;
  ends.reserve(edges.size() * 2);
  for (std::size_t e = 0; e < edges.size(); ++e) {
    edges[e].NewPoint = -1;
    ends.push_back({edges[e].Low, std::int32_t(e)});
    ends.push_back({edges[e].High, std::int32_t(e)});
  }
  std::stable_sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.Point < b.Point; });
  bool any = false;
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    // Remembers where the run of the current point begins, so the inner loop also sees the edges
    // listed before i.
    if (i == 0 || ends[i].Point != ends[i - 1].Point) runStart = i;
    WorkEdge& e = edges[std::size_t(ends[i].Edge)];
    // Edges with two facets are not marked themselves, but they still serve as f below. An edge
    // marked from its other end keeps that first mark.
    if (e.NewPoint >= 0 || e.SecondFacet >= 0) continue;
    const int s = ends[i].Point;
    const int t = e.Low == s ? e.High : e.Low;
    const WorkPoint& S = points[std::size_t(s)];
    const WorkPoint& T = points[std::size_t(t)];
    for (std::size_t k = runStart; k < ends.size() && ends[k].Point == s && e.NewPoint < 0; ++k) {
      if (k == i) continue;
      const WorkEdge& f = edges[std::size_t(ends[k].Edge)];
      // When more than two facets share two points, BuildEdgeList gives several edges with the
      // same ends, and these cannot hold a point inside one another.
      if (f.Low == e.Low && f.High == e.High) continue;
      const int q = f.Low == s ? f.High : f.Low;
      const WorkPoint& Q = points[std::size_t(q)];
      const double l1 = Distance(T, S), l2 = Distance(Q, S);
      // Leaves Q strictly between S and T, and keeps near-zero lengths out of the division below.
      if (std::fabs(l1 - l2) < 1e-9 || l1 * l2 < 1e-9 || l2 >= l1) continue;
      const double dot = (T.X - S.X) * (Q.X - S.X) + (T.Y - S.Y) * (Q.Y - S.Y) + (T.Z - S.Z) * (Q.Z - S.Z);
      // The quotient is the cosine of the angle at S. A tolerance of 1e-9 admits about 0.000045
      // radians, and an opposite direction gives -1 and fails.
      if (std::fabs(1.0 - dot / (l1 * l2)) < 1e-9) {
        e.NewPoint = q;
        any = true;
      }
    }
  }
  return any;
}

// Needs facets linked by LinkFacetEdges and edges marked by FindTJunctions. A facet with several
// marked sides is split at the first one here; CloseOpenBorders finds the others in its next pass.
std::vector<WorkFacet> SplitFacetsAtTJunctions(int object, const std::vector<WorkPoint>& points,
                                               const std::vector<WorkEdge>& edges,
                                               const std::vector<WorkFacet>& facets) {
  auto markOf = [&](const WorkFacet& f, int side) {
    // Degenerate facets have no linked edges, so their sides hold -1 and count as unmarked.
    return f.Edge[std::size_t(side)] >= 0 ? edges[std::size_t(f.Edge[std::size_t(side)])].NewPoint : -1;
  };
  std::size_t split = 0;
  for (const WorkFacet& f : facets)
    if (markOf(f, 0) >= 0 || markOf(f, 1) >= 0 || markOf(f, 2) >= 0) ++split;
  if (split == 0) return {};
  const bool hasUv = ObjectUvFlags[object] != 0;
  std::vector<WorkFacet> out;
  // A split facet is replaced by two, so the list grows by one for each.
  out.reserve(facets.size() + split);
  for (const WorkFacet& f : facets) {
    int side = 0;
    while (side < 3 && markOf(f, side) < 0) ++side;
    if (side == 3) {
      out.push_back(f);
      continue;
    }
    const int k = markOf(f, side);
    const int from = side, to = (side + 1) % 3;  // the marked side runs corner `from` to `to`
    const WorkPoint& A = points[std::size_t(f.Corner[std::size_t(from)])];
    const WorkPoint& B = points[std::size_t(f.Corner[std::size_t(to)])];
    const double length = Distance(A, B);
    // The new point's fraction of the way along the side, used to interpolate the texture
    // coordinates; a zero-length side gives 0 instead of dividing by zero.
    const float t = length > 0 ? float(Distance(points[std::size_t(k)], A) / length) : 0.0f;
    WorkFacet first = f, second = f;
    first.EdgeLines = second.EdgeLines = 0;
    // One child takes K for corner `to`, the other for corner `from`; side
    // 1 lists the first of them first, sides 2 and 3 the second.
    WorkFacet& atTo = first;
    WorkFacet& atFrom = second;
    // For corners (a, b, c) with k on side 0 this gives (a, k, c) and (k, b, c), so both halves
    // keep the parent's winding.
    atTo.Corner[std::size_t(to)] = k;
    atFrom.Corner[std::size_t(from)] = k;
    if (hasUv)
      for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c) {
          // Uv holds two sets of six values, u and v for each of the three corners, hence s * 6 +
          // corner * 2 + c.
          const float u0 = f.Uv[std::size_t(s * 6 + from * 2 + c)], u1 = f.Uv[std::size_t(s * 6 + to * 2 + c)];
          const float v = u0 + t * (u1 - u0);
          atTo.Uv[std::size_t(s * 6 + to * 2 + c)] = v;
          atFrom.Uv[std::size_t(s * 6 + from * 2 + c)] = v;
        }
    if (side != 0) {
      out.push_back(second);
      out.push_back(first);
    } else {
      out.push_back(first);
      out.push_back(second);
    }
  }
  return out;
}

bool CloseOpenBorders(int object) {
  for (int pass = 0; pass <= 20; ++pass) {
    // The copies, edges and links are made anew in each pass, because the write-back changes the
    // facet numbers and the new sides may be open themselves.
    const std::vector<WorkPoint> points = CopyPointsToWork(object);
    std::vector<WorkFacet> facets = CopyFacetsToWork(object);
    std::vector<WorkEdge> edges = BuildEdgeList(facets);
    LinkFacetEdges(edges, facets);
    if (!FindTJunctions(points, edges)) return true;
    const std::vector<WorkFacet> split = SplitFacetsAtTJunctions(object, points, edges, facets);
    if (split.empty()) return true;
    const int u = int(split.size() - facets.size());
    // Room is secured before the write-back, so a failure leaves the mesh as the previous pass
    // left it.
    if (!EnsureGeometryCapacity(0, u)) {
      ReportOperationOutOfMemory();
      return false;
    }
    // Null for the points: the facets are split at points that exist already, so no coordinates
    // are written.
    WriteBackMesh(object, nullptr, split);
  }
  return true;
}

bool FillHoles() {
  SetMousePointer(PointerBusy);
  // The loop below stops on a nonzero code, so an old error has to be cleared first.
  LastErrorCode = 0;
  bool grew = false;
  for (int object = 1; object <= ObjectCount && LastErrorCode == 0; ++object) {
    if (!IsChosenObject(object) || !IsPlainMesh(object)) continue;
    const int before = ObjectFacetCount[object];
    CloseOpenBorders(object);
    if (ObjectRecords[object].SubdivisionOn != 0) FreeSubdivisionCache(object);
    ObjectChanged[object] = 1;
    grew = grew || ObjectFacetCount[object] > before;
  }
  LastErrorCode = 0;
  SetMousePointer(PointerNormal);
  return grew;
}

// Selected facets keep the original points and the unselected ones move to copies, one per shared
// point, so the unselected facets stay joined to each other. With facets (0,1,2) selected and
// (2,1,3) not, points 2 and 1 are copied as 4 and 5 and the second facet becomes (4,5,3).
bool DisconnectObjectFacets(int object) {
  const int first = ObjectFirstFacet[object];
  int selected = 0;
  for (int f = first; f <= ObjectLastFacet[object]; ++f) selected += (FacetFlags[f] & 1u) ? 1 : 0;
  // With no facet selected, or all of them, there is no border to cut.
  if (selected == 0 || selected == ObjectFacetCount[object]) return true;
  std::vector<WorkPoint> points = CopyPointsToWork(object);
  std::vector<WorkFacet> facets = CopyFacetsToWork(object);
  const std::size_t oldCount = points.size();
  std::vector<std::uint8_t> used(oldCount, 0);
  std::vector<std::int32_t> copy(oldCount, -1);
  std::vector<std::int32_t> sourceOf;
  for (const WorkFacet& f : facets)
    if (f.Flags & 1u)
      for (int c : f.Corner) used[std::size_t(c)] = 1;
  for (WorkFacet& f : facets) {
    if (f.Flags & 1u) continue;
    for (std::int32_t& c : f.Corner) {
      if (!used[std::size_t(c)]) continue;
      if (copy[std::size_t(c)] < 0) {
        WorkPoint w = points[std::size_t(c)];
        w.Flags = 0;
        // Copies are numbered from oldCount upward in the order of sourceOf, which the loop that
        // writes the point records relies on.
        copy[std::size_t(c)] = std::int32_t(points.size());
        sourceOf.push_back(c);
        points.push_back(w);
      }
      c = copy[std::size_t(c)];
    }
  }
  const int j = int(points.size() - oldCount);
  if (j == 0) return true;
  if (!EnsureGeometryCapacity(j, 0)) return false;
  // Only the copies are new: the old points keep their three coordinate sets.
  ShiftLaterObjects(object, j, 0);
  const int base = ObjectFirstPoint[object];
  // Runs after the later objects have moved up, since these places held their points, and before
  // ObjectLastPoint is raised, since p counts from its old value.
  for (std::size_t k = 0; k < std::size_t(j); ++k) {
    const int p = ObjectLastPoint[object] + 1 + int(k);
    CopyPointRecord(p, base + sourceOf[k]);
    PointFlags[p] = 0;
  }
  // Raised here because WriteBackMesh leaves the point count alone when it gets no points.
  ObjectPointCount[object] += j;
  ObjectLastPoint[object] += j;
  WriteBackMesh(object, nullptr, facets);
  return true;
}

bool DisconnectFacets() {
  if (AnySubSelection != 1) return false;
  SetMousePointer(PointerBusy);
  LastErrorCode = 0;
  bool grew = false;
  for (int object = 1; object <= ObjectCount && LastErrorCode == 0; ++object) {
    if (!IsChosenObject(object) || !IsPlainMesh(object) || ObjectHasSubSelection[object] == 0) continue;
    const int before = ObjectPointCount[object];
    if (!DisconnectObjectFacets(object)) {
      // Running out of room ends the whole command; objects disconnected before this one stay so
      // and still count in the result.
      ReportOperationOutOfMemory();
      break;
    }
    // Keeps the light's count in step with the grown point count, up to 500.
    if (ObjectRecords[object].AreaLightOn != 0)
      LightRecords[object].ShadowFeelers = std::int16_t(std::min(ObjectPointCount[object], 500));
    if (ObjectRecords[object].SubdivisionOn != 0) FreeSubdivisionCache(object);
    ObjectChanged[object] = 1;
    grew = grew || ObjectPointCount[object] > before;
  }
  LastErrorCode = 0;
  SetMousePointer(PointerNormal);
  return grew;
}

}  // namespace hv
