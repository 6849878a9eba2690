// Inside classification (boolean_classify.h).
//
// The rays run along the axes, so the other object's facets are binned once
// per axis into a grid over the two coordinates the ray keeps fixed; a ray
// tests only the facets of its cell, in facet order, which keeps the rule
// that of two hits at the same distance the first facet wins.
#include "mesh/boolean_classify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/bounds.h"
#include "core/capacity.h"
#include "core/parallel.h"
#include "core/scene.h"
#include "mesh/boolean_pieces.h"
#include "mesh/boolean_steps.h"
#include "mesh/hooks.h"

namespace hv {

namespace {

// A grid over coordinates (i, j) of facet index lists: the facets of cell
// c are items[start[c]] .. items[start[c + 1] - 1], ascending.
struct AxisGrid {
  int i = 0, j = 1;
  double min[2]{}, size[2]{};
  int cells[2]{1, 1};
  std::vector<std::int32_t> start, items;

  int Cell(double value, int k) const {
    const int c = int(std::floor((value - min[k]) / size[k]));
    return std::clamp(c, 0, cells[k] - 1);
  }
};

// The rays' view of one object: a grid per ray axis, and, where many
// rays will be cast, the planes and corners of its facets (table index =
// facet - first); without the table each candidate's are computed from the
// scene when a ray meets its cell, the same numbers either way.
struct ObjectRays {
  int first = 0;
  std::vector<ClassifyFacet> facets;
  AxisGrid grids[3];  // by ray axis: 0 rays along x, 1 along y, 2 along z

  void Facet(std::int32_t k, ClassifyFacet& g) const {
    if (!facets.empty()) {
      g = facets[std::size_t(k)];
      return;
    }
    ComputeFacePlaneAlt(first + k, g.n[0], g.n[1], g.n[2], g.d);
    g.corners = SceneFacetCorners(first + k);
  }
};

// A facet's cell range along each coordinate, shared by the two grids that
// use that coordinate: all three grids have the same cells per axis.
constexpr double FewRaysFacetsPerCell = 3.0;

struct CellBox {
  std::uint16_t lo[3], hi[3];
};

// The planes and corners of all of o's facets, for many rays.
void AddFacetTable(ObjectRays& rays, int o) {
  const int first = ObjectFirstFacet[o];
  const int count = std::max(0, ObjectFacetCount[o]);
  rays.facets.resize(std::size_t(count));
  for (int k = 0; k < count; ++k) {
    ClassifyFacet& g = rays.facets[std::size_t(k)];
    ComputeFacePlaneAlt(first + k, g.n[0], g.n[1], g.n[2], g.d);
    g.corners = SceneFacetCorners(first + k);
  }
}

// manyRays: a ray set for rays from every facet, with the facet table and
// finer cells; otherwise for a few rays (and the surface test).
void BuildObjectRays(ObjectRays& rays, int o, bool manyRays) {
  const int first = ObjectFirstFacet[o];
  const int count = std::max(0, ObjectFacetCount[o]);
  rays.first = first;
  rays.facets.clear();
  if (manyRays) AddFacetTable(rays, o);
  // The box of the facets' corners, then each facet's cells, its box
  // padded as the cells want it.
  Vector3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  auto facetRange = [first](int k, std::size_t a, double& fmin, double& fmax) {
    const GeometryArray<double>& v = a == 0 ? PointX : a == 1 ? PointY : PointZ;
    const double p = v[std::size_t(FacetV1[first + k])], q = v[std::size_t(FacetV2[first + k])],
                 r = v[std::size_t(FacetV3[first + k])];
    fmin = std::min({p, q, r});
    fmax = std::max({p, q, r});
  };
  for (int k = 0; k < count; ++k)
    for (std::size_t a = 0; a < 3; ++a) {
      double fmin, fmax;
      facetRange(k, a, fmin, fmax);
      lo[a] = std::min(lo[a], fmin);
      hi[a] = std::max(hi[a], fmax);
    }
  // Few rays (the pieces' casts and the surface test) are served by
  // coarser cells than rays from every facet: finer ones cost more to
  // build than they save.
  const int perAxis = std::clamp(int(std::sqrt(double(count) / (manyRays ? 2.0 : FewRaysFacetsPerCell))), 1, 1024);
  double cellMin[3], cellSize[3];
  for (std::size_t a = 0; a < 3; ++a) {
    const double extent = count == 0 ? 1.0 : hi[a] - lo[a];
    cellMin[a] = count == 0 ? 0 : lo[a];
    cellSize[a] = extent > 0 ? extent / perAxis : 1.0;
  }
  auto cellOf = [&](double value, std::size_t a) {
    return std::uint16_t(std::clamp(int(std::floor((value - cellMin[a]) / cellSize[a])), 0, perAxis - 1));
  };
  std::vector<CellBox> spans(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    CellBox& span = spans[std::size_t(k)];
    for (std::size_t a = 0; a < 3; ++a) {
      double fmin, fmax;
      facetRange(k, a, fmin, fmax);
      const double pad = (fmax - fmin) * 1e-5 + 1e-9;
      span.lo[a] = cellOf(fmin - pad, a);
      span.hi[a] = cellOf(fmax + pad, a);
    }
  }
  auto build = [&](int axis) {
    AxisGrid& grid = rays.grids[axis];
    grid.i = (axis + 1) % 3;
    grid.j = (axis + 2) % 3;
    const std::size_t ci = std::size_t(grid.i), cj = std::size_t(grid.j);
    for (int k = 0; k < 2; ++k) {
      const std::size_t c = k == 0 ? ci : cj;
      grid.cells[k] = perAxis;
      grid.min[k] = cellMin[c];
      grid.size[k] = cellSize[c];
    }
    // A count, a running sum and a fill in facet order.
    const std::size_t cellCount = std::size_t(perAxis) * std::size_t(perAxis);
    grid.start.assign(cellCount + 1, 0);
    auto visit = [&](auto&& use) {
      for (int k = 0; k < count; ++k) {
        const CellBox& span = spans[std::size_t(k)];
        for (int u = span.lo[ci]; u <= span.hi[ci]; ++u)
          for (int v = span.lo[cj]; v <= span.hi[cj]; ++v)
            use(k, std::size_t(u) * std::size_t(perAxis) + std::size_t(v));
      }
    };
    visit([&grid](int, std::size_t cell) { ++grid.start[cell + 1]; });
    for (std::size_t c = 0; c < cellCount; ++c) grid.start[c + 1] += grid.start[c];
    grid.items.resize(std::size_t(grid.start[cellCount]));
    std::vector<std::int32_t> fill(grid.start.begin(), grid.start.end() - 1);
    visit([&grid, &fill](int k, std::size_t cell) { grid.items[std::size_t(fill[cell]++)] = std::int32_t(k); });
  };
  // The three grids read the same spans and each fills only its own.
  ParallelFor(3, 1, [&build](std::int64_t first, std::int64_t last, int) {
    for (std::int64_t g = first; g < last; ++g) build(int(g));
  }, RenderWorkerCount > 1 && count >= 4096 ? 3 : 1);
}

// The six rays: 1 inside, 0 outside.
bool CastRays(const ObjectRays& rays, const Vector3& c) {
  static constexpr int Axis[6] = {1, 1, 0, 0, 2, 2};
  static constexpr int Sign[6] = {1, -1, 1, -1, 1, -1};
  int hits = 0;
  ClassifyFacet facet;
  for (int r = 0; r < 6; ++r) {
    const int axis = Axis[r], sign = Sign[r];
    const AxisGrid& grid = rays.grids[axis];
    const int ci = grid.Cell(c[std::size_t(grid.i)], 0), cj = grid.Cell(c[std::size_t(grid.j)], 1);
    double nearest = 1e8;
    double hitDen = 0;
    bool hit = false;
    const std::size_t cell = std::size_t(ci) * std::size_t(grid.cells[1]) + std::size_t(cj);
    for (std::int32_t at = grid.start[cell]; at < grid.start[cell + 1]; ++at) {
      rays.Facet(grid.items[std::size_t(at)], facet);
      const double den = sign * facet.n[std::size_t(axis)];
      if (std::fabs(den) <= 1e-8) continue;
      if (RayHitsFacet(c, axis, sign, den, nearest, facet)) {
        hit = true;
        hitDen = den;
      }
    }
    if (!hit) continue;
    ++hits;
    if (hitDen < 0) return false;
  }
  return hits > 0;
}

// Whether p lies on one of the object's facets: within 1e-6 of its plane
// and inside it but for the rays' border. The facets holding p are among
// those of its cell in the grid of the rays along y.
bool OnObjectSurface(const ObjectRays& rays, const Vector3& p) {
  const AxisGrid& grid = rays.grids[1];
  const int ci = grid.Cell(p[std::size_t(grid.i)], 0), cj = grid.Cell(p[std::size_t(grid.j)], 1);
  const std::size_t cell = std::size_t(ci) * std::size_t(grid.cells[1]) + std::size_t(cj);
  ClassifyFacet g;
  for (std::int32_t at = grid.start[cell]; at < grid.start[cell + 1]; ++at) {
    rays.Facet(grid.items[std::size_t(at)], g);
    const double length = std::sqrt(g.n[0] * g.n[0] + g.n[1] * g.n[1] + g.n[2] * g.n[2]);
    if (length == 0 || std::fabs(g.n[0] * p[0] + g.n[1] * p[1] + g.n[2] * p[2] - g.d) > 1e-6 * length) continue;
    // Solve in the coordinate plane that drops the normal's largest component.
    std::size_t drop = 0;
    for (std::size_t k = 1; k < 3; ++k)
      if (std::fabs(g.n[k]) > std::fabs(g.n[drop])) drop = k;
    const std::size_t i = (drop + 1) % 3, j = (drop + 2) % 3;
    const Vector3 &v1 = g.corners[0], &v2 = g.corners[1], &v3 = g.corners[2];
    const double ai = v2[i] - v1[i], aj = v2[j] - v1[j], bi = v3[i] - v1[i], bj = v3[j] - v1[j];
    const double hi = p[i] - v1[i], hj = p[j] - v1[j];
    const double det = ai * bj - aj * bi;
    if (det == 0) continue;
    const double alpha = (hi * bj - hj * bi) / det, beta = (ai * hj - aj * hi) / det;
    if (beta >= -0.000001 && alpha >= -0.000001 && alpha + beta <= 1.000001) return true;
  }
  return false;
}

// The pieces of x against o, whose ray set is built.
void FindPieces(SurfacePieces& out, int x, int o, const ObjectRays& raysOfO) {
  // The two operands' pieces are found side by side, each on half the
  // threads.
  FindSurfacePieces(
      out, x, o,
      [&raysOfO](double px, double py, double pz) { return OnObjectSurface(raysOfO, Vector3{px, py, pz}); },
      std::max(1, RenderWorkerCount / 2));
}

}  // namespace

bool RayHitsFacet(const Vector3& c, int axis, int sign, double den, double& nearest, const ClassifyFacet& g) {
  const double t = (g.d - (g.n[0] * c[0] + g.n[1] * c[1] + g.n[2] * c[2])) / den;
  if (!(t >= 0.00001 && t < nearest)) return false;
  Vector3 h = c;
  h[std::size_t(axis)] += sign * t;
  int i = 0, j = 1;
  if (std::fabs(g.n[2]) > 0.00001) {
    i = 0, j = 1;
  } else if (std::fabs(g.n[0]) > 0.00001) {
    i = 1, j = 2;
  } else if (std::fabs(g.n[1]) > 0.00001) {
    i = 2, j = 0;
  } else {
    return false;
  }
  const Vector3 &v1 = g.corners[0], &v2 = g.corners[1], &v3 = g.corners[2];
  const double ai = v2[std::size_t(i)] - v1[std::size_t(i)], aj = v2[std::size_t(j)] - v1[std::size_t(j)];
  const double bi = v3[std::size_t(i)] - v1[std::size_t(i)], bj = v3[std::size_t(j)] - v1[std::size_t(j)];
  const double hi = h[std::size_t(i)] - v1[std::size_t(i)], hj = h[std::size_t(j)] - v1[std::size_t(j)];
  const double det = ai * bj - aj * bi;
  if (det == 0) return false;
  const double alpha = (hi * bj - hj * bi) / det;
  const double beta = (ai * hj - aj * hi) / det;
  if (!(beta >= -0.000001 && beta <= 1.000001 && alpha >= -0.000001 && alpha <= 1.000001 - beta)) return false;
  nearest = t;
  return true;
}

bool PointInsideObject(const Vector3& c, int o) {
  ObjectRays rays;
  BuildObjectRays(rays, o, false);
  return CastRays(rays, c);
}

namespace {

// The centre rule of one facet: 0 when its centre lies outside the other
// object's box (by more than 0.001), else what the six rays say.
std::uint8_t FacetInside(const ObjectRays& rays, const Bounds6& box, int f) {
  const auto corners = SceneFacetCorners(f);
  Vector3 c{};
  for (std::size_t k = 0; k < 3; ++k) c[k] = (corners[0][k] + corners[1][k] + corners[2][k]) / 3;
  for (std::size_t k = 0; k < 3; ++k)
    if (c[k] < box[2 * k] - 0.001 || c[k] > box[2 * k + 1] + 0.001) return 0;
  return CastRays(rays, c) ? 1 : 0;
}

// Whether o was a closed surface before the running cut.
bool ClosedBeforeCut(int o) {
  return BooleanRunning != 0 && o != 0 && (BooleanClosedBeforeCut[0] == o || BooleanClosedBeforeCut[1] == o);
}

// Whether o's surface counts as closed: as it stands, or as it was before
// the running cut (whose slivers along the curve can leave a few edges
// unmatched).
bool OtherOperandClosed(int o, const SurfacePieces& piecesOfO) { return piecesOfO.closed || ClosedBeforeCut(o); }

constexpr int ClassifyBlock = 256;
// Marks whether a facet's verdict is still to come from its piece.
constexpr std::uint8_t FromPiece = 2;
// Besides its border, a piece's facets at a stride of PieceSampleStep
// (or fewer, so that at least PieceSamples of them) cast their own rays
// to check the piece's verdict; a piece of fewer facets casts them all.
constexpr int PieceSampleStep = 64;
constexpr int PieceSamples = 8;

// Runs verdict[k] = FacetInside for the facets first + k with chosen(k),
// in blocks on threads; each block writes only its own facets' verdicts,
// so they are the same at any thread count. False when cancelled.
template <class Chosen>
bool ClassifyChosen(int first, int count, const ObjectRays& rays, const Bounds6& box,
                    std::vector<std::uint8_t>& verdict, Chosen chosen) {
  return RunBooleanBlocks((count + ClassifyBlock - 1) / ClassifyBlock, [&](int block) {
    const int end = std::min(count, (block + 1) * ClassifyBlock);
    for (int k = block * ClassifyBlock; k < end; ++k)
      if (chosen(k)) verdict[std::size_t(k)] = FacetInside(rays, box, first + k);
    return end - block * ClassifyBlock;
  });
}

// Classifies the facets of x against o. With the pieces of x (given only
// when o is closed), a piece's facets take the verdict of its first facet
// unless one of the facets that cast their own rays (its border and its
// samples) disagrees; such a piece is classified facet by facet.
bool ClassifyWithRays(int x, int o, const ObjectRays& rays, const SurfacePieces* pieces) {
  CallShowBooleanStep(BooleanStepTexts[1] + ObjectName[o], ObjectFacetCount[x]);
  if (BooleanStepObserver) BooleanStepObserver(1);
  if (BooleanCancelRequested != 0) return false;
  const Bounds6 box = ObjectBox[o];
  const int first = ObjectFirstFacet[x];
  const int count = std::max(0, ObjectFacetCount[x]);
  std::vector<std::uint8_t> verdict(std::size_t(count), FromPiece);
  if (pieces == nullptr || std::int32_t(pieces->piece.size()) != count) {
    if (!ClassifyChosen(first, count, rays, box, verdict, [](int) { return true; })) return false;
  } else {
    // Samples at a stride of up to PieceSampleStep facets, at least
    // PieceSamples of them in a piece that has as many.
    std::vector<std::int32_t> size(std::size_t(pieces->count), 0), rank(std::size_t(pieces->count), 0);
    for (std::int32_t p : pieces->piece) ++size[std::size_t(p)];
    std::vector<std::uint8_t> casts(std::size_t(count), 0);
    for (int k = 0; k < count; ++k) {
      const std::size_t p = std::size_t(pieces->piece[std::size_t(k)]);
      const std::int32_t stride = std::clamp(size[p] / PieceSamples, 1, PieceSampleStep);
      casts[std::size_t(k)] = pieces->border[std::size_t(k)] != 0 || rank[p] % stride == 0;
      ++rank[p];
    }
    if (!ClassifyChosen(first, count, rays, box, verdict, [&casts](int k) { return casts[std::size_t(k)] != 0; }))
      return false;
    // A piece's verdict is that of its first facet; 255 marks a piece whose
    // own casts disagree.
    constexpr std::uint8_t Mixed = 255;
    std::vector<std::uint8_t> pieceVerdict(std::size_t(pieces->count), FromPiece);
    bool anyMixed = false;
    for (int k = 0; k < count; ++k) {
      const std::uint8_t v = verdict[std::size_t(k)];
      if (v == FromPiece) continue;
      std::uint8_t& pv = pieceVerdict[std::size_t(pieces->piece[std::size_t(k)])];
      if (pv == FromPiece) pv = v;
      else if (pv != v && pv != Mixed) pv = Mixed, anyMixed = true;
    }
    if (anyMixed) {
      if (!ClassifyChosen(first, count, rays, box, verdict, [&](int k) {
            return verdict[std::size_t(k)] == FromPiece &&
                   pieceVerdict[std::size_t(pieces->piece[std::size_t(k)])] == Mixed;
          }))
        return false;
    }
    for (int k = 0; k < count; ++k) {
      std::uint8_t& v = verdict[std::size_t(k)];
      if (v == FromPiece) v = pieceVerdict[std::size_t(pieces->piece[std::size_t(k)])];
    }
  }
  for (int k = 0; k < count; ++k) PointMark[first + k] = verdict[std::size_t(k)];
  return true;
}

}  // namespace

bool ClassifyFacetsAgainst(int x, int o) {
  ObjectRays raysOfX, raysOfO;
  RunSideBySide([&] { BuildObjectRays(raysOfX, x, false); }, [&] { BuildObjectRays(raysOfO, o, !ClosedBeforeCut(o)); });
  SurfacePieces piecesOfX, piecesOfO;
  RunSideBySide([&] { FindPieces(piecesOfX, x, o, raysOfO); }, [&] { FindPieces(piecesOfO, o, x, raysOfX); });
  const bool pieces = OtherOperandClosed(o, piecesOfO);
  if (!pieces && raysOfO.facets.empty()) AddFacetTable(raysOfO, o);
  return ClassifyWithRays(x, o, raysOfO, pieces ? &piecesOfX : nullptr);
}

void ClassifyFacetsInside(int a, int b) {
  // The marks are read per facet: make sure the work arrays reach the
  // facet count, not only the point count.
  const int top = ObjectLastFacet[ObjectCount];
  if (GeometryWorkCapacity() < top && !EnsureGeometryCapacity(0, 0)) return;
  for (int f = 0; f <= top && f < int(PointMark.size()); ++f) PointMark[f] = 0;
  // The ray sets and the pieces only read the scene: A's and B's are found
  // at the same time (RunSideBySide). Where pieces classify, few
  // rays are cast and the ray sets need no facet table; a facet table
  // comes after all where an operand turns out open.
  ObjectRays raysOfA, raysOfB;
  RunSideBySide([&] { BuildObjectRays(raysOfA, a, !ClosedBeforeCut(a)); },
                [&] { BuildObjectRays(raysOfB, b, !ClosedBeforeCut(b)); });
  SurfacePieces piecesOfA, piecesOfB;
  RunSideBySide([&] { FindPieces(piecesOfA, a, b, raysOfB); }, [&] { FindPieces(piecesOfB, b, a, raysOfA); });
  const bool aClosed = OtherOperandClosed(a, piecesOfA), bClosed = OtherOperandClosed(b, piecesOfB);
  RunSideBySide([&] { if (!aClosed && raysOfA.facets.empty()) AddFacetTable(raysOfA, a); },
                [&] { if (!bClosed && raysOfB.facets.empty()) AddFacetTable(raysOfB, b); });
  if (!ClassifyWithRays(a, b, raysOfB, bClosed ? &piecesOfA : nullptr)) return;
  ClassifyWithRays(b, a, raysOfA, aClosed ? &piecesOfB : nullptr);
}

}  // namespace hv
