// Facet cutting (boolean_cut.h).
#include "mesh/boolean_cut.h"

#include <algorithm>
#include <cmath>

#include "core/scene.h"
#include "platform/large_blocks.h"

namespace hv {

namespace {

// Cuts facets of a work copy of one object along the lines where other facets' planes meet theirs.
// BuildBooleanWorkCopy fills the copy from the scene arrays, which are read here and never
// written. CutWorkFacet then takes one cutting triangle and one facet: if an edge of either
// crosses the other, the two planes give a line, the line's crossings with the facet's edges are
// found, and ReplaceWorkFacet marks the facet removed and appends two or three smaller ones. The
// plane normals stay unnormalised throughout, so limits on products with them scale with facet
// size.
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The two coordinates kept by the triangle test: the first of z, x, y whose
// normal component exceeds 0.00001 is dropped. False when none does.
bool KeptAxes(const Vector3& n, int& i, int& j) {
  // Takes the first component above the limit, not the largest: a normal of {5, 0, 0.001} still
  // drops z.
  if (std::fabs(n[2]) > 0.00001) {
    i = 0, j = 1;
  } else if (std::fabs(n[0]) > 0.00001) {
    i = 1, j = 2;
  } else if (std::fabs(n[1]) > 0.00001) {
    i = 2, j = 0;
  } else {
    return false;
  }
  return true;
}

// Solves h - v1 = alpha (v2 - v1) + beta (v3 - v1) in the coordinates i, j.
bool SolveInTriangle(const Vector3& h, const Vector3& v1, const Vector3& v2, const Vector3& v3, int i, int j,
                     double& alpha, double& beta) {
  const double ai = v2[i] - v1[i], aj = v2[j] - v1[j];
  const double bi = v3[i] - v1[i], bj = v3[j] - v1[j];
  const double hi = h[i] - v1[i], hj = h[j] - v1[j];
  // Cramer's rule; det is 0 when the triangle has no area in these two coordinates. With v1 (0,
  // 0), v2 (2, 0), v3 (0, 4) and h (1, 1), det is 8, alpha 4 / 8 = 0.5 and beta 2 / 8 = 0.25.
  const double det = ai * bj - aj * bi;
  if (det == 0 || !std::isfinite(det)) return false;
  alpha = (hi * bj - hj * bi) / det;
  beta = (ai * hj - aj * hi) / det;
  return std::isfinite(alpha) && std::isfinite(beta);
}

// A corner of a facet being built: an old corner (0..2) or new point k
// (3 + k) with its edge and parameter.
struct SplitPoint {
  std::int32_t number = 0;
  int edge = 0;  // 0..2 for new points
  double p = 0;
};

}  // namespace

void BuildBooleanWorkCopy(BooleanWorkCopy& copy, int object) {
  copy = BooleanWorkCopy{};
  copy.owner = object;
  copy.namedGroups = ObjectRecords[object].NamedGroupCount;
  const int firstPoint = ObjectFirstPoint[object];
  const int pointCount = ObjectPointCount[object];
  // Room for the cut's new points and facets, so that a usual cut grows
  // the copies without moving them.
  copy.points.reserve(std::size_t(pointCount) + std::size_t(pointCount) / 4 + 64);
  copy.pointFlags.reserve(copy.points.capacity());
  // The first write faults each fresh page in, at a high price on some
  // systems; a large copy lets the system use huge pages.
  AdviseLargePages(copy.points.data(), copy.points.capacity() * sizeof(Vector3));
  for (int p = firstPoint; p < firstPoint + pointCount; ++p) {
    copy.points.push_back({PointX[p], PointY[p], PointZ[p]});
    copy.pointFlags.push_back(PointFlags[p]);
  }
  copy.facets.reserve(std::size_t(ObjectFacetCount[object]) + std::size_t(ObjectFacetCount[object]) / 4 + 64);
  AdviseLargePages(copy.facets.data(), copy.facets.capacity() * sizeof(BooleanWorkFacet));
  for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f) {
    BooleanWorkFacet w;
    // Corners are renumbered so that the object's first point is 1: with firstPoint 101, corner
    // 105 becomes 5.
    w.corners = {FacetV1[f] - firstPoint + 1, FacetV2[f] - firstPoint + 1, FacetV3[f] - firstPoint + 1};
    w.smoothOff = FacetSmoothOff[f];
    w.edgeLines = FacetEdgeLines[f];
    w.flags = FacetFlags[f];
    // Twelve values per facet: set A in 0..5, set B in 6..11, two per corner. Coordinate t of
    // corner s in a set is at set * 6 + s * 2 + t, the index ReplaceWorkFacet uses.
    for (int k = 0; k < 6; ++k) {
      w.uv[std::size_t(k)] = FacetUvA[std::size_t(k)][f];
      w.uv[std::size_t(k + 6)] = FacetUvB[std::size_t(k)][f];
    }
    copy.facets.push_back(w);
  }
  // Counts the facets not marked removed; ReplaceWorkFacet keeps it up to date, while copy.facets
  // itself only grows.
  copy.aliveFacets = ObjectFacetCount[object];
}

// Picks near-cubic cells, about one per item and at least 8 wanted in all, each axis held to
// 1..256. Axes without extent are left out of the volume and get one cell: a box of 10 x 5 x 0
// with 200 items has side sqrt(50 / 200) = 0.5, so 20 x 10 x 1 cells.
void UniformGridCells(const Vector3& lo, const Vector3& hi, double items, int dims[3], double size[3]) {
  const double cells = std::max(8.0, items);
  Vector3 extent{};
  double volume = 1;
  int flat = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    extent[k] = std::max(hi[k] - lo[k], 0.0);
    if (extent[k] > 0) volume *= extent[k];
    else ++flat;
  }
  const double side = flat == 3 ? 1 : std::pow(volume / cells, 1.0 / double(3 - flat));
  for (std::size_t k = 0; k < 3; ++k) {
    dims[k] = extent[k] > 0 && side > 0 ? std::clamp(int(extent[k] / side), 1, 256) : 1;
    // Recomputed from the whole number of cells so that they span the box exactly; a flat axis
    // gets 1, so dividing by the size stays defined.
    size[k] = extent[k] > 0 ? extent[k] / dims[k] : 1;
  }
}

std::array<Vector3, 3> SceneFacetCorners(int facet) {
  const int a = FacetV1[facet], b = FacetV2[facet], c = FacetV3[facet];
  return {Vector3{PointX[a], PointY[a], PointZ[a]}, Vector3{PointX[b], PointY[b], PointZ[b]},
          Vector3{PointX[c], PointY[c], PointZ[c]}};
}

void FacetPlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3, Vector3& n, double& d) {
  // Using p3 - p2 gives the same product as p3 - p1, as the two differ by the first edge, whose
  // cross product with itself is zero. The length of n is twice the facet's area, and the plane is
  // n . x = d.
  n = Cross(Sub(p2, p1), Sub(p3, p2));
  d = Dot(n, p1);
}

// Tests the segment from s to s + d against the inside of the facet. Touching with an end point,
// or meeting the facet at its border or a corner, does not count, unlike in RayHitsFacet, which
// accepts borders.
bool SegmentCrossesFacet(const Vector3& s, const Vector3& d, const Vector3& n, double planeD, const Vector3& v1,
                         const Vector3& v2, const Vector3& v3) {
  const double den = Dot(n, d);
  if (std::fabs(den) <= 1e-8) return false;
  const double t = (planeD - Dot(n, s)) / den;
  // Written as a negated range so that a t that is not a number is rejected too.
  if (!(t >= 0.00001 && t <= 0.99999)) return false;
  const Vector3 h{s[0] + t * d[0], s[1] + t * d[1], s[2] + t * d[2]};
  int i = 0, j = 0;
  if (!KeptAxes(n, i, j)) return false;
  double alpha = 0, beta = 0;
  if (!SolveInTriangle(h, v1, v2, v3, i, j, alpha, beta)) return false;
  return beta >= 0.00001 && beta <= 0.99999 && alpha >= 0.00001 && alpha <= 0.99999 - beta;
}

bool IntersectFacetPlanes(const Vector3& nT, double dT, const Vector3& nS, double dS, Vector3& l, Vector3& c) {
  c = Cross(nT, nS);
  const double det = Dot(c, c);
  // det is the squared length of c, so it shrinks with the angle between the planes and also with
  // the facets' areas. Below the limit the planes count as parallel and there is no line.
  if (std::fabs(det) <= 1e-6) return false;
  const Vector3 a = Cross(nS, c), b = Cross(c, nT);
  // l lies on both planes and c is the line's direction. For the planes z = 2 (nT) and x = 3 (nS),
  // c is (0, 1, 0) and l is (3, 0, 2).
  for (int k = 0; k < 3; ++k) l[std::size_t(k)] = (dT * a[std::size_t(k)] + dS * b[std::size_t(k)]) / det;
  return true;
}

bool CutLineCrossesEdge(const Vector3& l, const Vector3& c, const Vector3& q, const Vector3& r, double& p, int& kind,
                        Vector3& point) {
  // The edge is q + p r. Line and edge both lie in the facet's plane, so two coordinates settle p;
  // the pair with the largest determinant is the one least troubled by rounding.
  static constexpr int Pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  int bi = 0, bj = 1;
  double best = 0;
  bool kept = false;
  for (const auto& pair : Pairs) {
    const int i = pair[0], j = pair[1];
    const double den = r[std::size_t(i)] * c[std::size_t(j)] - r[std::size_t(j)] * c[std::size_t(i)];
    if (!kept || std::fabs(den) > std::fabs(best)) {
      best = den;
      bi = i;
      bj = j;
      kept = true;
    }
  }
  // The line runs along the edge's direction or nearly so: no crossing is reported, even if it
  // lies on the edge.
  if (std::fabs(best) <= 0.00001) return false;
  const std::size_t i = std::size_t(bi), j = std::size_t(bj);
  p = (c[j] * (l[i] - q[i]) - c[i] * (l[j] - q[j])) / best;
  if (!(p >= -0.0001 && p <= 1.0001)) return false;
  // A crossing close to an end snaps to that corner, so no sliver is cut off there: p = 0.00005
  // gives kind 1, p = 0.3 gives kind 0. point is set for kind 0 alone; the caller uses the old
  // corner otherwise.
  if (p < 0.0001) {
    kind = 1;
    p = 0;
  } else if (p > 0.9999) {
    kind = 2;
    p = 1;
  } else {
    kind = 0;
    point = {q[0] + p * r[0], q[1] + p * r[1], q[2] + p * r[2]};
  }
  return true;
}

bool RetriangulateWorkFacet(BooleanWorkCopy& copy, const Vector3& l, const Vector3& c, int facet) {
  const BooleanWorkFacet old = copy.facets[std::size_t(facet)];
  const std::array<Vector3, 3> v = {copy.points[std::size_t(old.corners[0])], copy.points[std::size_t(old.corners[1])],
                                    copy.points[std::size_t(old.corners[2])]};
  // Edge e runs from corner e to corner (e + 1) % 3; crossing[e] and its
  // point and parameter; corner: the last corner the line passes through.
  bool crossing[3] = {false, false, false};
  Vector3 crossPoint[3]{};
  double crossP[3] = {0, 0, 0};
  int corner = -1;
  auto testEdge = [&](int e) {
    double p = 0;
    int kind = 0;
    Vector3 point{};
    const Vector3& q = v[std::size_t(e)];
    if (!CutLineCrossesEdge(l, c, q, Sub(v[std::size_t((e + 1) % 3)], q), p, kind, point)) return;
    if (kind == 0) {
      crossing[e] = true;
      crossPoint[e] = point;
      crossP[e] = p;
    } else {
      // Kind 1 is the edge's start, kind 2 its end. Two edges meeting at a touched corner both
      // yield the same number.
      corner = kind == 1 ? e : (e + 1) % 3;
    }
  };
  testEdge(0);
  testEdge(1);
  const int firstTwo = int(crossing[0]) + int(crossing[1]);
  // Edge 2 matters only while the cut has one end or just a corner so far. With both ends found it
  // is skipped, so three crossings cannot arise; with nothing found the line misses the facet.
  if (firstTwo == 1 || (firstTwo == 0 && corner >= 0)) testEdge(2);
  const int crossings = int(crossing[0]) + int(crossing[1]) + int(crossing[2]);
  int single = -1;
  if (crossings == 1) {
    single = crossing[0] ? 0 : crossing[1] ? 1 : 2;
    // Edge e joins corners e and e + 1, so the opposite one is e + 2, modulo 3: for edge 1 that is
    // corner 0. Without it, corner being -1 included, the facet stays uncut.
    if (corner != (single + 2) % 3) return false;  // the corner opposite the crossed edge
  } else if (crossings != 2) {
    // No crossing inside an edge means that the line at most touches corners or follows an edge,
    // so there is nothing to split.
    return false;
  }

  ReplaceWorkFacet(copy, facet, crossing, crossPoint, crossP);
  return true;
}

// Expects one or two crossed edges. With one, the cut runs to the opposite corner.
void ReplaceWorkFacet(BooleanWorkCopy& copy, int facet, const bool crossing[3], const Vector3 crossPoint[3],
                      const double crossP[3]) {
  // A copy, not a reference: append pushes to copy.facets, which may move the elements while old
  // is still being read.
  const BooleanWorkFacet old = copy.facets[std::size_t(facet)];
  const int crossings = int(crossing[0]) + int(crossing[1]) + int(crossing[2]);
  const int single = crossing[0] ? 0 : crossing[1] ? 1 : 2;
  // The old facet keeps its place in the list, so the indices of the other facets stay valid;
  // CutWorkFacetWithPlane skips it from now on.
  copy.facets[std::size_t(facet)].removed = true;
  --copy.aliveFacets;
  // New points in edge order; id[e] their numbers.
  std::int32_t id[3] = {0, 0, 0};
  for (int e = 0; e < 3; ++e) {
    if (!crossing[e]) continue;
    const std::int32_t a = old.corners[std::size_t(e)], b = old.corners[std::size_t((e + 1) % 3)];
    std::uint32_t flags = 0;
    // The new point is in a group only if both ends of its edge are: flags 101 and 110 in binary,
    // with namedGroups at least 2, give 100.
    for (int bit = 0; bit <= copy.namedGroups && bit < 32; ++bit) {
      const std::uint32_t m = std::uint32_t(1) << bit;
      if ((copy.pointFlags[std::size_t(a)] & m) && (copy.pointFlags[std::size_t(b)] & m)) flags |= m;
    }
    // Appended without a search for an equal point, so a neighbour cut on the same edge adds a
    // point of its own.
    copy.points.push_back(crossPoint[e]);
    copy.pointFlags.push_back(flags);
    // Read after the push, so it is the number of the point just added.
    id[e] = copy.PointCount();
  }
  // Corner codes: 0..2 the old corners, 3 + e the new point on edge e.
  auto append = [&](int k1, int k2, int k3) {
    BooleanWorkFacet w;
    w.smoothOff = old.smoothOff;
    w.flags = old.flags;
    w.edgeLines = 0;
    const int codes[3] = {k1, k2, k3};
    for (int s = 0; s < 3; ++s) {
      const int k = codes[s];
      if (k < 3) {
        w.corners[std::size_t(s)] = old.corners[std::size_t(k)];
        for (int set = 0; set < 2; ++set)
          for (int t = 0; t < 2; ++t)
            w.uv[std::size_t(set * 6 + s * 2 + t)] = old.uv[std::size_t(set * 6 + k * 2 + t)];
      } else {
        const int e = k - 3;
        w.corners[std::size_t(s)] = id[e];
        // Texture coordinates follow the same parameter as the position: from 0.2 to 0.6 at p =
        // 0.25 gives 0.3.
        const float p = float(crossP[e]);
        for (int set = 0; set < 2; ++set)
          for (int t = 0; t < 2; ++t) {
            const float start = old.uv[std::size_t(set * 6 + e * 2 + t)];
            const float end = old.uv[std::size_t(set * 6 + ((e + 1) % 3) * 2 + t)];
            w.uv[std::size_t(set * 6 + s * 2 + t)] = start + p * (end - start);
          }
      }
    }
    copy.facets.push_back(w);
    ++copy.aliveFacets;
  };
  constexpr int V1 = 0, V2 = 1, V3 = 2, N1 = 3, N2 = 4, N3 = 5;
  // Each list of corners below keeps the old facet's turning direction, so the new normals point
  // to the same side; the inside test depends on that. One crossing gives two facets; two give the
  // tip at the shared corner and the remaining quad as two triangles.
  if (crossings == 1) {
    if (single == 0) {
      append(V1, N1, V3);
      append(N1, V2, V3);
    } else if (single == 1) {
      append(V1, V2, N2);
      append(V1, N2, V3);
    } else {
      append(V1, V2, N3);
      append(N3, V2, V3);
    }
  } else if (crossing[0] && crossing[1]) {
    append(N1, V2, N2);
    append(V1, N1, N2);
    append(V1, N2, V3);
  } else if (crossing[1] && crossing[2]) {
    append(V1, V2, N2);
    append(V1, N2, N3);
    append(V3, N3, N2);
  } else {
    append(V1, N1, N3);
    append(N1, V2, N3);
    append(V3, N3, V2);
  }
}

bool CutWorkFacet(const std::array<Vector3, 3>& t, BooleanWorkCopy& copy, int facet) {
  Vector3 nT{};
  double dT = 0;
  // The plane depends on t alone, so it can be computed once and passed to CutWorkFacetWithPlane
  // for many facets.
  FacetPlaneFromPoints(t[0], t[1], t[2], nT, dT);
  return CutWorkFacetWithPlane(t, nT, dT, copy, facet);
}

bool CutWorkFacetWithPlane(const std::array<Vector3, 3>& t, const Vector3& nT, double dT, BooleanWorkCopy& copy,
                           int facet) {
  // This reference holds only until RetriangulateWorkFacet appends facets; it is not used after
  // that call.
  const BooleanWorkFacet& w = copy.facets[std::size_t(facet)];
  if (w.removed) return false;
  const std::array<Vector3, 3> s = {copy.points[std::size_t(w.corners[0])], copy.points[std::size_t(w.corners[1])],
                                    copy.points[std::size_t(w.corners[2])]};
  Vector3 nS{};
  double dS = 0;
  FacetPlaneFromPoints(s[0], s[1], s[2], nS, dS);
  // Both directions are needed: when a small triangle pierces the middle of a large one, only the
  // small one's edges cross the other.
  bool crosses = false;
  for (int e = 0; e < 3 && !crosses; ++e) {
    const Vector3& a = t[std::size_t(e)];
    crosses = SegmentCrossesFacet(a, Sub(t[std::size_t((e + 1) % 3)], a), nS, dS, s[0], s[1], s[2]);
  }
  for (int e = 0; e < 3 && !crosses; ++e) {
    const Vector3& a = s[std::size_t(e)];
    crosses = SegmentCrossesFacet(a, Sub(s[std::size_t((e + 1) % 3)], a), nT, dT, t[0], t[1], t[2]);
  }
  if (!crosses) return false;
  Vector3 l{}, c{};
  if (!IntersectFacetPlanes(nT, dT, nS, dS, l, c)) return false;
  // The facet is cut along the whole line, from border to border, not just where t overlaps it.
  // False here means that the facet was left as it was.
  return RetriangulateWorkFacet(copy, l, c, facet);
}

}  // namespace hv
