// Surface pieces of a boolean operand (boolean_pieces.h).
//
// The points of the other operand are hashed into cells twice the weld
// distance wide, so a point within the weld distance lies in its own cell
// or a neighbouring one. The facets around each point are kept in flat
// lists (a count, a running sum and a fill); an edge's partners are the
// facets around its start point that also hold its end point.
#include "mesh/boolean_pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "core/scene.h"
#include "mesh/boolean_steps.h"

namespace hv {

namespace {

constexpr double CoincidenceDistance = 0.00001;
// Points and facets per block of the passes that run on threads.
constexpr int PieceBlock = 4096;
constexpr double CellSize = 2 * CoincidenceDistance;
// Beyond this a coordinate's cell number would lose its precision; such a
// point is taken to lie on the other operand, which only adds a border.
constexpr double HashableCoordinate = 1e12;

struct CellKey {
  std::int64_t c[3];
  bool operator==(const CellKey& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
};

std::size_t HashCell(const CellKey& k) {
  std::uint64_t h = std::uint64_t(k.c[0]) * 0x9E3779B97F4A7C15ull;
  h ^= std::uint64_t(k.c[1]) * 0xC2B2AE3D27D4EB4Full;
  h ^= std::uint64_t(k.c[2]) * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  return std::size_t(h);
}

bool Hashable(double x, double y, double z) {
  return std::fabs(x) < HashableCoordinate && std::fabs(y) < HashableCoordinate && std::fabs(z) < HashableCoordinate;
}

// An open-addressing table of the cells that hold points of one object,
// each with a chain of its points. A slot holds only the chain's head: the
// cell is that of the head point, so the table stays a few bytes a point
// (its pages are faulted in fresh on every boolean).
class PointCells {
 public:
  explicit PointCells(int object) {
    const int first = ObjectFirstPoint[object], count = std::max(0, ObjectPointCount[object]);
    first_ = first;
    std::size_t size = 16;
    while (size < std::size_t(count) * 2) size *= 2;
    mask_ = size - 1;
    head_.assign(size, -1);
    next_.assign(std::size_t(count), -1);
    for (int i = 0; i < count; ++i) {
      const int p = first + i;
      if (!Hashable(PointX[p], PointY[p], PointZ[p])) continue;
      std::int32_t& head = head_[Find(CellOf(p))];
      next_[std::size_t(i)] = head;
      head = p;
    }
  }

  // Whether some point of the object lies within the coincidence distance
  // of (x, y, z) in every coordinate.
  bool Near(double x, double y, double z) const {
    if (!Hashable(x, y, z)) return true;
    const double at[3] = {x, y, z};
    std::int64_t lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
      const double scaled = at[k] / CellSize;
      const double cell = std::floor(scaled);
      const double within = scaled - cell;
      lo[k] = std::int64_t(cell) - (within < 0.6 ? 1 : 0);
      hi[k] = std::int64_t(cell) + (within > 0.4 ? 1 : 0);
    }
    for (std::int64_t i = lo[0]; i <= hi[0]; ++i)
      for (std::int64_t j = lo[1]; j <= hi[1]; ++j)
        for (std::int64_t m = lo[2]; m <= hi[2]; ++m)
          for (int p = head_[Find(CellKey{{i, j, m}})]; p >= 0; p = next_[std::size_t(p - first_)])
            if (std::fabs(PointX[p] - x) < CoincidenceDistance && std::fabs(PointY[p] - y) < CoincidenceDistance &&
                std::fabs(PointZ[p] - z) < CoincidenceDistance)
              return true;
    return false;
  }

 private:
  static CellKey CellOf(int p) {
    return CellKey{{std::int64_t(std::floor(PointX[p] / CellSize)), std::int64_t(std::floor(PointY[p] / CellSize)),
                    std::int64_t(std::floor(PointZ[p] / CellSize))}};
  }
  // The slot of the cell: its own, or the empty one where it would go.
  std::size_t Find(const CellKey& key) const {
    std::size_t at = HashCell(key) & mask_;
    while (head_[at] >= 0 && !(CellOf(head_[at]) == key)) at = (at + 1) & mask_;
    return at;
  }

  std::vector<std::int32_t> head_;
  std::vector<int> next_;
  std::size_t mask_ = 0;
  int first_ = 0;
};

int FindRoot(std::vector<std::int32_t>& parent, std::int32_t k) {
  while (parent[std::size_t(k)] != k) {
    parent[std::size_t(k)] = parent[std::size_t(parent[std::size_t(k)])];
    k = parent[std::size_t(k)];
  }
  return k;
}

// Every facet its own piece and a border, nothing closed: what a mesh
// whose corners leave its own point range gets.
void SeparatePieces(SurfacePieces& out, int count) {
  out.piece.resize(std::size_t(count));
  std::iota(out.piece.begin(), out.piece.end(), 0);
  out.border.assign(std::size_t(count), 1);
  out.count = count;
  out.closed = false;
}

// The facets around each point of one object (a count, a running sum and
// a fill), with the facets' corners as point numbers within the object.
class FacetsAroundPoints {
 public:
  // False when a corner leaves the object's own point range.
  bool Build(int object) {
    firstFacet_ = ObjectFirstFacet[object];
    firstPoint_ = ObjectFirstPoint[object];
    count_ = std::max(0, ObjectFacetCount[object]);
    points_ = std::max(0, ObjectPointCount[object]);
    for (int f = firstFacet_; f < firstFacet_ + count_; ++f)
      for (std::int32_t c : {FacetV1[f], FacetV2[f], FacetV3[f]})
        if (c < firstPoint_ || c >= firstPoint_ + points_) return false;
    start_.assign(std::size_t(points_) + 1, 0);
    around_.resize(std::size_t(count_) * 3);
    for (int k = 0; k < count_; ++k)
      for (std::int32_t c : Corners(k)) ++start_[std::size_t(c) + 1];
    for (int i = 0; i < points_; ++i) start_[std::size_t(i) + 1] += start_[std::size_t(i)];
    std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
    for (int k = 0; k < count_; ++k)
      for (std::int32_t c : Corners(k)) around_[std::size_t(fill[std::size_t(c)]++)] = k;
    return true;
  }

  int Count() const { return count_; }
  int Points() const { return points_; }
  int FirstPoint() const { return firstPoint_; }
  std::array<std::int32_t, 3> Corners(int k) const {
    const int f = firstFacet_ + k;
    return {FacetV1[f] - firstPoint_, FacetV2[f] - firstPoint_, FacetV3[f] - firstPoint_};
  }

  // The other facets along edge e (corner e to corner e + 1) of facet k:
  // how many, how many of them run it the other way, and the last found.
  void EdgeUses(int k, int e, int& partners, int& reversed, std::int32_t& partner) const {
    const auto c = Corners(k);
    const std::int32_t from = c[std::size_t(e)], to = c[std::size_t((e + 1) % 3)];
    partners = reversed = 0;
    partner = -1;
    for (std::int32_t at = start_[std::size_t(from)]; at < start_[std::size_t(from) + 1]; ++at) {
      const std::int32_t g = around_[std::size_t(at)];
      if (g == k) continue;
      const auto d = Corners(g);
      for (int i = 0; i < 3; ++i) {
        if (d[std::size_t(i)] != to) continue;
        ++partners;
        partner = g;
        if (d[std::size_t((i + 1) % 3)] == from) ++reversed;
        break;
      }
    }
  }

 private:
  int firstFacet_ = 0, firstPoint_ = 0, count_ = 0, points_ = 0;
  std::vector<std::int32_t> start_, around_;
};

}  // namespace

void FindSurfacePieces(SurfacePieces& out, int x, int o, const std::function<bool(double, double, double)>& onSurface,
                       int threads) {
  FacetsAroundPoints mesh;
  if (!mesh.Build(x)) return SeparatePieces(out, std::max(0, ObjectFacetCount[x]));
  const int count = mesh.Count(), points = mesh.Points(), firstPoint = mesh.FirstPoint();
  // Each block of points or facets writes only its own entries.
  auto blocks = [threads](int items, auto&& work) {
    const int n = (items + PieceBlock - 1) / PieceBlock;
    RunQuietBlocks(n, threads, [&](int block) { work(block * PieceBlock, std::min(items, (block + 1) * PieceBlock)); });
    return n;
  };

  // Points of x on the other operand, tested only inside its padded box.
  std::vector<std::uint8_t> onOther(std::size_t(points), 0);
  if (o >= 1 && o <= ObjectCount && ObjectPointCount[o] > 0) {
    const PointCells cells(o);
    const Bounds6 box = ObjectBox[o];
    const double pad = 2 * CoincidenceDistance;
    blocks(points, [&](int from, int to) {
      for (int i = from; i < to; ++i) {
        const int p = firstPoint + i;
        if (PointX[p] < box[0] - pad || PointX[p] > box[1] + pad || PointY[p] < box[2] - pad ||
            PointY[p] > box[3] + pad || PointZ[p] < box[4] - pad || PointZ[p] > box[5] + pad)
          continue;
        onOther[std::size_t(i)] = cells.Near(PointX[p], PointY[p], PointZ[p]) ||
                                  (onSurface && onSurface(PointX[p], PointY[p], PointZ[p]));
      }
    });
  }

  // Each edge's one partner facet (-1: none or several), the border and
  // the closedness (per block of facets).
  std::vector<std::int32_t> partnerOf(std::size_t(count) * 3, -1);
  out.border.assign(std::size_t(count), 0);
  std::vector<std::uint8_t> openBlock(std::size_t((count + PieceBlock - 1) / PieceBlock) + 1, 0);
  blocks(count, [&](int from, int to) {
    bool closed = true;
    for (int k = from; k < to; ++k) {
      const auto c = mesh.Corners(k);
      bool border = onOther[std::size_t(c[0])] || onOther[std::size_t(c[1])] || onOther[std::size_t(c[2])];
      for (int e = 0; e < 3; ++e) {
        const std::int32_t start = c[std::size_t(e)], end = c[std::size_t((e + 1) % 3)];
        int partners = 0, reversed = 0;
        std::int32_t partner = -1;
        mesh.EdgeUses(k, e, partners, reversed, partner);
        // Closed: as many facets run along the edge one way as the other,
        // or the edge lies on the other operand, where the cut's slivers are.
        const bool seam = onOther[std::size_t(start)] && onOther[std::size_t(end)];
        if (partners + 1 != 2 * reversed && !seam) closed = false;
        if (partners == 1) partnerOf[std::size_t(k) * 3 + std::size_t(e)] = partner;
        else border = true;
      }
      out.border[std::size_t(k)] = border ? 1 : 0;
    }
    if (!closed) openBlock[std::size_t(from / PieceBlock)] = 1;
  });
  const bool closed = std::find(openBlock.begin(), openBlock.end(), 1) == openBlock.end();

  // Pieces join across the edges of facets off the border only: the
  // facets along the cut curve are where the cut leaves slivers and
  // points of one operand that the other lacks, so a piece reaches neither
  // across nor along the curve.
  std::vector<std::int32_t> parent(static_cast<std::size_t>(count));
  std::iota(parent.begin(), parent.end(), 0);
  for (int k = 0; k < count; ++k) {
    if (out.border[std::size_t(k)] != 0) continue;
    for (int e = 0; e < 3; ++e) {
      const std::int32_t partner = partnerOf[std::size_t(k) * 3 + std::size_t(e)];
      if (partner < k || out.border[std::size_t(partner)] != 0) continue;
      const std::int32_t r = FindRoot(parent, k), s = FindRoot(parent, partner);
      if (r != s) parent[std::size_t(std::max(r, s))] = std::min(r, s);
    }
  }

  // Roots are the smallest facet of their piece, so numbering the roots in
  // facet order numbers the pieces by their first facets.
  out.piece.resize(std::size_t(count));
  out.count = 0;
  for (int k = 0; k < count; ++k) {
    const std::int32_t r = FindRoot(parent, k);
    out.piece[std::size_t(k)] = r == k ? out.count++ : out.piece[std::size_t(r)];
  }
  out.closed = closed && count > 0;
}

bool SurfaceIsClosed(int object) {
  SurfacePieces pieces;
  FindSurfacePieces(pieces, object, 0);
  return pieces.closed;
}

bool FindUnsharedEdges(int object, std::vector<std::pair<std::int32_t, std::int32_t>>& edges) {
  edges.clear();
  FacetsAroundPoints mesh;
  if (!mesh.Build(object)) return false;
  for (int k = 0; k < mesh.Count(); ++k) {
    const auto c = mesh.Corners(k);
    for (int e = 0; e < 3; ++e) {
      int partners = 0, reversed = 0;
      std::int32_t partner = -1;
      mesh.EdgeUses(k, e, partners, reversed, partner);
      if (partners == 0)
        edges.emplace_back(c[std::size_t(e)] + mesh.FirstPoint(), c[std::size_t((e + 1) % 3)] + mesh.FirstPoint());
    }
  }
  std::sort(edges.begin(), edges.end());
  return true;
}

}  // namespace hv
