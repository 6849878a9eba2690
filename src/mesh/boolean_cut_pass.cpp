// Mesh intersection pass (boolean_cut_pass.h).
//
// A split divides only the facet it replaces and makes new points of its
// own, so the facets descending from one original work facet (its family)
// are cut independently of every other family: what a cutter facet does
// to them depends on the cutter and on them alone. Each family is cut on a
// small scratch copy of its own, with the same kernel and in the same
// order as a pass pair by pair, by the cutter facets whose boxes meet the
// family's original box: a descendant lies inside its ancestor and a cut
// needs a point common to both facets, so no other cutter can touch it.
//
// Families are cut in blocks on threads, each block writing only its own
// results. A merge on the calling thread then numbers the new facets and
// points as the pair-by-pair pass appends them: cutter by cutter, and for
// one cutter in the order of the facets it splits.
#include "mesh/boolean_cut_pass.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/scene.h"
#include "mesh/boolean_steps.h"
#include "mesh/hooks.h"

namespace hv {

namespace {

using Box = BooleanBox;

Box CornerBox(const Vector3& a, const Vector3& b, const Vector3& c) {
  Box box;
  box.Add(a);
  box.Add(b);
  box.Add(c);
  return box;
}

// The cutter facets meeting the region: their facet numbers, ascending,
// and their boxes, padded by more than the rounding of any point a cut
// computes. Corners and planes are read from the scene when a family needs
// them, which keeps the table small.
struct CutterTable {
  std::vector<std::int32_t> facet;
  std::vector<Box> box;
};

// The cutter facets meeting the region, binned by their boxes in a uniform
// grid over it: the count, running sum and fill of flat cell lists.
class CutterGrid {
 public:
  CutterGrid(const CutterTable& cutters, const Box& region) : boxes_(cutters.box), region_(region) {
    UniformGridCells(region.lo, region.hi, double(boxes_.size()), dims_, size_);
    const std::size_t cellCount = std::size_t(dims_[0]) * std::size_t(dims_[1]) * std::size_t(dims_[2]);
    start_.assign(cellCount + 1, 0);
    auto visit = [this](auto&& use) {
      for (std::int32_t c = 0; c < std::int32_t(boxes_.size()); ++c) {
        int lo[3], hi[3];
        Range(boxes_[std::size_t(c)], lo, hi);
        for (int i = lo[0]; i <= hi[0]; ++i)
          for (int j = lo[1]; j <= hi[1]; ++j)
            for (int m = lo[2]; m <= hi[2]; ++m) use(c, Index(i, j, m));
      }
    };
    visit([this](std::int32_t, std::size_t cell) { ++start_[cell + 1]; });
    for (std::size_t c = 0; c < cellCount; ++c) start_[c + 1] += start_[c];
    items_.resize(std::size_t(start_[cellCount]));
    std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
    visit([this, &fill](std::int32_t c, std::size_t cell) { items_[std::size_t(fill[cell]++)] = c; });
  }

  // The table rows of the cutter facets whose boxes meet b, ascending.
  void Candidates(const Box& b, std::vector<std::int32_t>& out) const {
    out.clear();
    int lo[3], hi[3];
    Range(b, lo, hi);
    for (int i = lo[0]; i <= hi[0]; ++i)
      for (int j = lo[1]; j <= hi[1]; ++j)
        for (int m = lo[2]; m <= hi[2]; ++m) {
          const std::size_t cell = Index(i, j, m);
          for (std::int32_t at = start_[cell]; at < start_[cell + 1]; ++at) {
            const std::int32_t c = items_[std::size_t(at)];
            if (boxes_[std::size_t(c)].Overlaps(b)) out.push_back(c);
          }
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  void Range(const Box& b, int lo[3], int hi[3]) const {
    for (std::size_t k = 0; k < 3; ++k) {
      lo[k] = std::clamp(int(std::floor((b.lo[k] - region_.lo[k]) / size_[k])), 0, dims_[k] - 1);
      hi[k] = std::clamp(int(std::floor((b.hi[k] - region_.lo[k]) / size_[k])), 0, dims_[k] - 1);
    }
  }
  std::size_t Index(int i, int j, int m) const {
    return (std::size_t(i) * std::size_t(dims_[1]) + std::size_t(j)) * std::size_t(dims_[2]) + std::size_t(m);
  }

  const std::vector<Box>& boxes_;
  Box region_;
  int dims_[3]{1, 1, 1};
  double size_[3]{1, 1, 1};
  std::vector<std::int32_t> start_, items_;
};

// One split of a family: the cutter (its row in the cutter table),
// the family, the scratch facet it replaced and the scratch facet and
// point counts before and after it.
struct CutEvent {
  std::int32_t cutter = 0;
  std::int32_t family = 0;
  std::int32_t facet = 0;
  std::int32_t facetsBefore = 0, pointsBefore = 0;
  std::int32_t facetsAfter = 0, pointsAfter = 0;
};

// A family that was cut. Its scratch facets 2 .. facetSlots and points
// 4 .. pointCount are kept from firstFacet and firstPoint of the block's
// lists (scratch facet 1 is the original, points 1 .. 3 its corners).
struct CutFamily {
  std::int32_t origin = 0;
  std::int32_t facetSlots = 0, pointCount = 0, alive = 0;
  bool originRemoved = false;
  std::size_t firstFacet = 0, firstPoint = 0, firstSlot = 0;
};

struct BlockResult {
  std::vector<CutFamily> families;
  std::vector<CutEvent> events;
  std::vector<BooleanWorkFacet> facets;
  std::vector<Vector3> points;
  std::vector<std::uint32_t> pointFlags;
};

// Cuts the families of the copy's facets first .. end - 1 into `out`.
void CutFamilies(const BooleanWorkCopy& copy, const CutterTable& cutters, const CutterGrid& grid, const Box& region,
                 int first, int end, BlockResult& out) {
  BooleanWorkCopy scratch;
  scratch.owner = copy.owner;
  scratch.namedGroups = copy.namedGroups;
  std::vector<std::int32_t> candidates;
  for (int k0 = first; k0 < end; ++k0) {
    const BooleanWorkFacet& origin = copy.facets[std::size_t(k0)];
    if (origin.removed) continue;
    const Box box = CornerBox(copy.points[std::size_t(origin.corners[0])], copy.points[std::size_t(origin.corners[1])],
                              copy.points[std::size_t(origin.corners[2])]);
    if (!box.Overlaps(region)) continue;
    grid.Candidates(box, candidates);
    if (candidates.empty()) continue;
    scratch.points.resize(4);
    scratch.pointFlags.resize(4);
    for (std::size_t c = 0; c < 3; ++c) {
      scratch.points[c + 1] = copy.points[std::size_t(origin.corners[c])];
      scratch.pointFlags[c + 1] = copy.pointFlags[std::size_t(origin.corners[c])];
    }
    scratch.facets.resize(2);
    scratch.facets[1] = origin;
    scratch.facets[1].corners = {1, 2, 3};
    scratch.aliveFacets = 1;
    const std::size_t firstEvent = out.events.size();
    const std::int32_t family = std::int32_t(out.families.size());
    for (std::int32_t c : candidates) {
      const Box& cutterBox = cutters.box[std::size_t(c)];
      const std::array<Vector3, 3> corners = SceneFacetCorners(cutters.facet[std::size_t(c)]);
      Vector3 n{};
      double d = 0;
      FacetPlaneFromPoints(corners[0], corners[1], corners[2], n, d);
      const int slots = scratch.FacetSlots();
      for (int k = 1; k <= slots; ++k) {
        const BooleanWorkFacet& w = scratch.facets[std::size_t(k)];
        if (w.removed) continue;
        // Facet 1 is known to meet the cutter's box; its pieces may not.
        if (k > 1 && !CornerBox(scratch.points[std::size_t(w.corners[0])], scratch.points[std::size_t(w.corners[1])],
                                scratch.points[std::size_t(w.corners[2])])
                         .Overlaps(cutterBox))
          continue;
        CutEvent event{c, family, k, scratch.FacetSlots(), scratch.PointCount(), 0, 0};
        if (!CutWorkFacetWithPlane(corners, n, d, scratch, k)) continue;
        event.facetsAfter = scratch.FacetSlots();
        event.pointsAfter = scratch.PointCount();
        out.events.push_back(event);
      }
    }
    if (out.events.size() == firstEvent) continue;
    CutFamily kept;
    kept.origin = k0;
    kept.facetSlots = scratch.FacetSlots();
    kept.pointCount = scratch.PointCount();
    kept.alive = scratch.aliveFacets;
    kept.originRemoved = scratch.facets[1].removed;
    kept.firstFacet = out.facets.size();
    kept.firstPoint = out.points.size();
    out.facets.insert(out.facets.end(), scratch.facets.begin() + 2, scratch.facets.end());
    out.points.insert(out.points.end(), scratch.points.begin() + 4, scratch.points.end());
    out.pointFlags.insert(out.pointFlags.end(), scratch.pointFlags.begin() + 4, scratch.pointFlags.end());
    out.families.push_back(kept);
  }
}

// Numbers the blocks' new facets and points as the pair-by-pair pass
// would and writes them into the copy.
void MergeFamilies(BooleanWorkCopy& copy, std::vector<BlockResult>& blocks) {
  // Every family's scratch facet and point numbers map to slots of the
  // copy: slot[firstSlot + j - 1] for scratch facet j, point[firstSlot +
  // j - 1] for scratch point j (entries 1 .. 3 of the points unused).
  std::vector<CutFamily*> families;
  std::vector<CutEvent> events;
  std::size_t slotsNeeded = 0;
  for (BlockResult& block : blocks) {
    const std::int32_t offset = std::int32_t(families.size());
    for (CutFamily& f : block.families) {
      f.firstSlot = slotsNeeded;
      slotsNeeded += std::size_t(std::max(f.facetSlots, f.pointCount));
      families.push_back(&f);
    }
    for (CutEvent e : block.events) {
      e.family += offset;
      events.push_back(e);
    }
  }
  if (events.empty()) return;
  std::vector<std::int32_t> slot(slotsNeeded, 0), point(slotsNeeded, 0);
  for (const CutFamily* f : families) slot[f->firstSlot] = f->origin;
  auto slotOf = [&](const CutEvent& e) { return slot[families[std::size_t(e.family)]->firstSlot + std::size_t(e.facet) - 1]; };
  std::stable_sort(events.begin(), events.end(),
                   [](const CutEvent& x, const CutEvent& y) { return x.cutter < y.cutter; });
  std::int32_t nextSlot = copy.FacetSlots() + 1, nextPoint = copy.PointCount() + 1;
  for (std::size_t at = 0; at < events.size();) {
    std::size_t end = at + 1;
    while (end < events.size() && events[end].cutter == events[at].cutter) ++end;
    // The facets one cutter splits were all made by earlier cutters, so
    // their slots are known here.
    std::sort(events.begin() + std::ptrdiff_t(at), events.begin() + std::ptrdiff_t(end),
              [&](const CutEvent& x, const CutEvent& y) { return slotOf(x) < slotOf(y); });
    for (; at < end; ++at) {
      const CutEvent& e = events[at];
      const std::size_t base = families[std::size_t(e.family)]->firstSlot;
      for (std::int32_t p = e.pointsBefore + 1; p <= e.pointsAfter; ++p) point[base + std::size_t(p) - 1] = nextPoint++;
      for (std::int32_t s = e.facetsBefore + 1; s <= e.facetsAfter; ++s) slot[base + std::size_t(s) - 1] = nextSlot++;
    }
  }
  copy.facets.resize(std::size_t(nextSlot));
  copy.points.resize(std::size_t(nextPoint));
  copy.pointFlags.resize(std::size_t(nextPoint));
  for (BlockResult& block : blocks)
    for (const CutFamily& f : block.families) {
      const std::array<std::int32_t, 3> corners = copy.facets[std::size_t(f.origin)].corners;
      for (std::int32_t p = 4; p <= f.pointCount; ++p) {
        const std::size_t from = f.firstPoint + std::size_t(p) - 4;
        const std::size_t to = std::size_t(point[f.firstSlot + std::size_t(p) - 1]);
        copy.points[to] = block.points[from];
        copy.pointFlags[to] = block.pointFlags[from];
      }
      for (std::int32_t s = 2; s <= f.facetSlots; ++s) {
        BooleanWorkFacet w = block.facets[f.firstFacet + std::size_t(s) - 2];
        for (std::int32_t& c : w.corners)
          c = c <= 3 ? corners[std::size_t(c) - 1] : point[f.firstSlot + std::size_t(c) - 1];
        copy.facets[std::size_t(slot[f.firstSlot + std::size_t(s) - 1])] = w;
      }
      copy.facets[std::size_t(f.origin)].removed = f.originRemoved;
      copy.aliveFacets += f.alive - 1;
    }
}

}  // namespace

struct BooleanCutters {
  int cutter = 0;
  Box region;
  CutterTable table;
  std::unique_ptr<CutterGrid> grid;
};

void BooleanCuttersDeleter::operator()(BooleanCutters* cutters) const { delete cutters; }

BooleanCuttersPtr PrepareBooleanCutters(int cutter, const Vector3& lo, const Vector3& hi, int threads) {
  BooleanCuttersPtr out(new BooleanCutters);
  out->cutter = cutter;
  Box& region = out->region;
  region.lo = lo;
  region.hi = hi;
  region.Pad(1e-7);
  // Far above the rounding of the points a cut computes, far below any
  // facet the kernel would cut.
  const double pad = 1e-7 + 1e-9 * ((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2]));
  // The table in blocks of facets on threads, each block its own rows,
  // joined in facet order.
  constexpr int TableBlock = 4096;
  const int firstCutter = ObjectFirstFacet[cutter], cutterFacets = std::max(0, ObjectFacetCount[cutter]);
  std::vector<CutterTable> tables(std::size_t((cutterFacets + TableBlock - 1) / TableBlock));
  RunQuietBlocks(int(tables.size()), threads, [&](int block) {
    CutterTable& rows = tables[std::size_t(block)];
    const int from = firstCutter + block * TableBlock, to = std::min(firstCutter + cutterFacets, from + TableBlock);
    rows.facet.reserve(std::size_t(to - from));
    rows.box.reserve(std::size_t(to - from));
    for (int f = from; f < to; ++f) {
      const std::array<Vector3, 3> corners = SceneFacetCorners(f);
      Box box = CornerBox(corners[0], corners[1], corners[2]);
      box.Pad(pad);
      if (!box.Overlaps(region)) continue;
      rows.facet.push_back(f);
      rows.box.push_back(box);
    }
  });
  CutterTable& cutters = out->table;
  std::size_t rows = 0;
  for (const CutterTable& t : tables) rows += t.facet.size();
  cutters.facet.reserve(rows);
  cutters.box.reserve(rows);
  for (const CutterTable& t : tables) {
    cutters.facet.insert(cutters.facet.end(), t.facet.begin(), t.facet.end());
    cutters.box.insert(cutters.box.end(), t.box.begin(), t.box.end());
  }
  if (!cutters.facet.empty()) out->grid = std::make_unique<CutterGrid>(cutters, region);
  return out;
}

bool CutWorkCopyByCutters(const BooleanCutters& prepared, BooleanWorkCopy& copy) {
  const int workFacets = copy.FacetSlots();
  CallShowBooleanStep(BooleanStepTexts[0] + ObjectName[prepared.cutter], workFacets);
  if (BooleanStepObserver) BooleanStepObserver(0);
  if (prepared.table.facet.empty()) return !CallPollBooleanProgress(workFacets);
  constexpr int Block = 256;
  const int blocks = (workFacets + Block - 1) / Block;
  std::vector<BlockResult> results(static_cast<std::size_t>(blocks));
  const bool finished = RunBooleanBlocks(blocks, [&](int block) {
    const int from = 1 + block * Block, to = std::min(workFacets + 1, from + Block);
    CutFamilies(copy, prepared.table, *prepared.grid, prepared.region, from, to, results[std::size_t(block)]);
    return to - from;
  });
  if (!finished) return false;
  MergeFamilies(copy, results);
  return true;
}

bool CutWorkCopyByObject(int cutter, BooleanWorkCopy& copy, const Vector3& lo, const Vector3& hi) {
  const BooleanCuttersPtr cutters = PrepareBooleanCutters(cutter, lo, hi, RenderWorkerCount);
  return CutWorkCopyByCutters(*cutters, copy);
}

}  // namespace hv
