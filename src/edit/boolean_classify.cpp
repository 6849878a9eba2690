// Inside classification (boolean_classify.h).
//
// The rays run along the axes, so the other object's facets are binned once
// per axis into a grid over the two coordinates the ray keeps fixed; a ray
// tests only the facets of its cell, in facet order, which keeps the rule
// that of two hits at the same distance the first facet wins.
#include "edit/boolean_classify.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "core/capacity.h"
#include "core/scene.h"
#include "edit/boolean_pieces.h"
#include "edit/boolean_progress.h"
#include "raytrace/face_clip.h"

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

struct ObjectRays {
  std::vector<ClassifyFacet> facets;
  AxisGrid grids[3];  // by ray axis: 0 rays along x, 1 along y, 2 along z
};

void BuildObjectRays(ObjectRays& rays, int o) {
  rays.facets.clear();
  const int first = ObjectFirstFacet[o], last = ObjectLastFacet[o];
  rays.facets.reserve(std::size_t(std::max(0, last - first + 1)));
  Vector3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (int f = first; f <= last; ++f) {
    ClassifyFacet g;
    ComputeFacePlaneAlt(f, g.n[0], g.n[1], g.n[2], g.d);
    g.corners = SceneFacetCorners(f);
    for (const Vector3& p : g.corners)
      for (int k = 0; k < 3; ++k) {
        lo[std::size_t(k)] = std::min(lo[std::size_t(k)], p[std::size_t(k)]);
        hi[std::size_t(k)] = std::max(hi[std::size_t(k)], p[std::size_t(k)]);
      }
    rays.facets.push_back(g);
  }
  const double count = double(rays.facets.size());
  const int perAxis = std::clamp(int(std::sqrt(count / 2.0)), 1, 1024);
  auto build = [&](int axis) {
    AxisGrid& grid = rays.grids[axis];
    grid.i = (axis + 1) % 3;
    grid.j = (axis + 2) % 3;
    for (int k = 0; k < 2; ++k) {
      const int c = k == 0 ? grid.i : grid.j;
      const double extent = rays.facets.empty() ? 1.0 : hi[std::size_t(c)] - lo[std::size_t(c)];
      grid.cells[k] = perAxis;
      grid.min[k] = rays.facets.empty() ? 0 : lo[std::size_t(c)];
      grid.size[k] = extent > 0 ? extent / perAxis : 1.0;
    }
    // Each facet's cell rectangle, then a count, a running sum and a fill
    // in facet order.
    const std::size_t cellCount = std::size_t(grid.cells[0]) * std::size_t(grid.cells[1]);
    std::vector<std::array<int, 4>> spans(rays.facets.size());
    grid.start.assign(cellCount + 1, 0);
    for (std::size_t g = 0; g < rays.facets.size(); ++g) {
      const auto& corners = rays.facets[g].corners;
      double fmin[2], fmax[2];
      for (int k = 0; k < 2; ++k) {
        const std::size_t c = std::size_t(k == 0 ? grid.i : grid.j);
        fmin[k] = std::min({corners[0][c], corners[1][c], corners[2][c]});
        fmax[k] = std::max({corners[0][c], corners[1][c], corners[2][c]});
        const double pad = (fmax[k] - fmin[k]) * 1e-5 + 1e-9;
        fmin[k] -= pad;
        fmax[k] += pad;
      }
      auto& span = spans[g];
      span = {grid.Cell(fmin[0], 0), grid.Cell(fmax[0], 0), grid.Cell(fmin[1], 1), grid.Cell(fmax[1], 1)};
      for (int ci = span[0]; ci <= span[1]; ++ci)
        for (int cj = span[2]; cj <= span[3]; ++cj)
          ++grid.start[std::size_t(ci) * std::size_t(grid.cells[1]) + std::size_t(cj) + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c) grid.start[c + 1] += grid.start[c];
    grid.items.resize(std::size_t(grid.start[cellCount]));
    std::vector<std::int32_t> fill(grid.start.begin(), grid.start.end() - 1);
    for (std::size_t g = 0; g < rays.facets.size(); ++g) {
      const auto& span = spans[g];
      for (int ci = span[0]; ci <= span[1]; ++ci)
        for (int cj = span[2]; cj <= span[3]; ++cj)
          grid.items[std::size_t(fill[std::size_t(ci) * std::size_t(grid.cells[1]) + std::size_t(cj)]++)] =
              std::int32_t(g);
    }
  };
  // The three grids read the same facets and each fills only its own.
  std::vector<std::thread> workers;
  int next = 0;
  if (RenderWorkerCount > 1 && rays.facets.size() >= 4096) {
    for (; next < 2; ++next) {
      try {
        workers.emplace_back(build, next);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  for (; next < 3; ++next) build(next);
  for (std::thread& t : workers) t.join();
}

// The six rays: 1 inside, 0 outside.
bool CastRays(const ObjectRays& rays, const Vector3& c) {
  static constexpr int Axis[6] = {1, 1, 0, 0, 2, 2};
  static constexpr int Sign[6] = {1, -1, 1, -1, 1, -1};
  int hits = 0;
  for (int r = 0; r < 6; ++r) {
    const int axis = Axis[r], sign = Sign[r];
    const AxisGrid& grid = rays.grids[axis];
    const int ci = grid.Cell(c[std::size_t(grid.i)], 0), cj = grid.Cell(c[std::size_t(grid.j)], 1);
    double nearest = 1e8;
    double hitDen = 0;
    bool hit = false;
    const std::size_t cell = std::size_t(ci) * std::size_t(grid.cells[1]) + std::size_t(cj);
    for (std::int32_t at = grid.start[cell]; at < grid.start[cell + 1]; ++at) {
      const ClassifyFacet& facet = rays.facets[std::size_t(grid.items[std::size_t(at)])];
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
  BuildObjectRays(rays, o);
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
bool ClassifyChosen(int first, int count, const ObjectRays& rays, const Bounds6& box, std::vector<std::uint8_t>& verdict,
                    Chosen chosen) {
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
  SetBooleanStep(BooleanStepTexts[1] + ObjectName[o], ObjectFacetCount[x]);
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
    for (int k = 0; k < count; ++k)
      if (verdict[std::size_t(k)] == FromPiece) verdict[std::size_t(k)] = pieceVerdict[std::size_t(pieces->piece[std::size_t(k)])];
  }
  for (int k = 0; k < count; ++k) PointMark[first + k] = verdict[std::size_t(k)];
  return true;
}

}  // namespace

bool ClassifyFacetsAgainst(int x, int o) {
  ObjectRays rays;
  SurfacePieces piecesOfX, piecesOfO;
  RunSideBySide([&] { BuildObjectRays(rays, o); }, [&] {
    FindSurfacePieces(piecesOfX, x, o);
    FindSurfacePieces(piecesOfO, o, x);
  });
  return ClassifyWithRays(x, o, rays, piecesOfO.closed ? &piecesOfX : nullptr);
}

void ClassifyFacetsInside(int a, int b) {
  // The marks are read per facet: make sure the work arrays reach the
  // facet count, not only the point count.
  const int top = ObjectLastFacet[ObjectCount];
  if (GeometryWorkCapacity() < top && !EnsureGeometryCapacity(0, 0)) return;
  for (int f = 0; f <= top && f < int(PointMark.size()); ++f) PointMark[f] = 0;
  // The ray sets and the pieces only read the scene: B's are found here
  // while A's are found on a helper thread.
  ObjectRays raysOfA, raysOfB;
  SurfacePieces piecesOfA, piecesOfB;
  RunSideBySide(
      [&] {
        BuildObjectRays(raysOfA, a);
        FindSurfacePieces(piecesOfA, a, b);
      },
      [&] {
        BuildObjectRays(raysOfB, b);
        FindSurfacePieces(piecesOfB, b, a);
      });
  if (!ClassifyWithRays(a, b, raysOfB, piecesOfB.closed ? &piecesOfA : nullptr)) return;
  ClassifyWithRays(b, a, raysOfA, piecesOfA.closed ? &piecesOfB : nullptr);
}

}  // namespace hv
