// The world-space and screen-space face trees (face_trees.h).
//
// Contents: lists and pools / world-space tree / screen-space tree / release
#include "raytrace/face_trees.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "core/scene.h"
#include "platform/large_blocks.h"
#include "raytrace/object_bounds.h"
#include "raytrace/object_prep.h"
#include "raytrace/ray_context.h"
#include "ui/reports.h"

namespace hv {

// ---- Lists and pools -------------------------------------------------------

namespace {

// Bytes of every list made (the world tree's subtrees are split on several
// threads at once).
std::atomic<std::size_t> ListBytes{0};

template <class Record>
Record* NewList(std::int64_t count) {
  if (count <= 0) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Record);
  void* block = AllocateTreeList != nullptr ? AllocateTreeList(bytes) : std::malloc(bytes);
  if (block != nullptr) ListBytes += bytes;
  return static_cast<Record*>(block);
}

template <class Record>
void FreeList(Record*& list, std::int32_t count) {
  if (list == nullptr) return;
  std::free(list);
  ListBytes -= static_cast<std::size_t>(count) * sizeof(Record);
  list = nullptr;
}

// The next node index, growing the pool by a step when it is full; -1 when
// the pool cannot grow.
template <class Node>
std::int32_t NextNode(std::vector<Node>& pool, std::int32_t& count) {
  const std::int32_t index = count + 1;
  if (index >= static_cast<std::int32_t>(pool.size())) {
    try {
      pool.resize(static_cast<std::size_t>(index) + TreePoolStep);
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }
  count = index;
  pool[index] = Node{};
  return index;
}

// Releases a child made by a split that then failed, and unlinks it.
template <class Node>
void DropChild(std::vector<Node>& pool, std::int32_t child, std::int32_t plannedCount,
               std::int32_t& link) {
  if (child <= 0) return;
  FreeList(pool[child].FaceList, plannedCount);
  pool[child].FaceCount = 0;
  link = 0;
}

// The build failed: the message, the stop request, and the partial trees go.
void AbandonTreeBuild() {
  ReportOutOfMemory();
  TraceStopRequested.store(true);
  FreeRenderTrees();
  TreeBuildFailed = 0;
}

// List position marks of the split being made: 1 lower/first child,
// 2 upper/second child, 3 both, 0 stays.
std::vector<std::uint8_t> SplitMarks;

bool EnsureSplitMarks(std::vector<std::uint8_t>& marks, std::int64_t count) {
  try {
    if (static_cast<std::int64_t>(marks.size()) < count) marks.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
bool EnsureSplitMarks(std::int64_t count) { return EnsureSplitMarks(SplitMarks, count); }
// The marks are needed only while a tree is split: a byte per facet of the
// root, given back once the tree is made.
void ReleaseSplitMarks() { std::vector<std::uint8_t>().swap(SplitMarks); }

// A pass over this many entries or more runs on all the render threads,
// each on its own range.
constexpr std::int64_t ParallelListEntries = 1 << 16;

// Runs body(part, lo, hi) for `parts` ranges that split 0..count in order,
// on the render threads (this thread takes part 0).
template <class Body>
void OnListRanges(int parts, std::int64_t count, Body&& body) {
  if (parts <= 1) {
    body(0, std::int64_t{0}, count);
    return;
  }
  RunOnRenderThreads(parts, [&](int part) { body(part, count * part / parts, count * (part + 1) / parts); });
}

// Per range of a split list: how many of its entries go to each side.
struct RangeCounts {
  std::int32_t Lower = 0, Upper = 0, Stays = 0;
};

using RangeCountsOfParts = std::array<RangeCounts, MaxRenderThreads>;

// The totals of a list classified by ranges, with each range's child boxes
// gathered into the first range's.
template <class Box>
RangeCounts AddUpRanges(int parts, const RangeCountsOfParts& ranges, std::array<Box, MaxRenderThreads>& lowerBoxes,
                        std::array<Box, MaxRenderThreads>& upperBoxes) {
  RangeCounts total;
  for (int part = 0; part < parts; ++part) {
    const auto p = static_cast<std::size_t>(part);
    total.Lower += ranges[p].Lower;
    total.Upper += ranges[p].Upper;
    total.Stays += ranges[p].Stays;
    if (part > 0) {
      lowerBoxes[0].Add(lowerBoxes[p]);
      upperBoxes[0].Add(upperBoxes[p]);
    }
  }
  return total;
}

// Copies a split node's entries by their marks (1 lower, 2 upper, 3 both,
// 0 stays) into the two children's lists and the node's kept list. Each
// range writes from where the ranges before it end, so every list keeps
// the node's order; onBoth(entry) adjusts an entry listed on both sides.
template <class Entry, class OnBoth>
void DistributeByMarks(int parts, const Entry* list, std::int64_t count, const std::uint8_t* marks,
                       const RangeCountsOfParts& ranges, Entry* lowerList, Entry* upperList, Entry* stayList,
                       OnBoth onBoth) {
  RangeCountsOfParts at{};
  for (std::size_t part = 1; part < static_cast<std::size_t>(parts); ++part) {
    at[part].Lower = at[part - 1].Lower + ranges[part - 1].Lower;
    at[part].Upper = at[part - 1].Upper + ranges[part - 1].Upper;
    at[part].Stays = at[part - 1].Stays + ranges[part - 1].Stays;
  }
  OnListRanges(parts, count, [&](int part, std::int64_t from, std::int64_t to) {
    RangeCounts w = at[static_cast<std::size_t>(part)];
    for (std::int64_t k = from; k < to; ++k) {
      Entry entry = list[k];
      const std::uint8_t mark = marks[k];
      if (mark == 3) onBoth(entry);
      if (mark & 1) lowerList[w.Lower++] = entry;
      if (mark & 2) upperList[w.Upper++] = entry;
      if (mark == 0) stayList[w.Stays++] = entry;
    }
  });
}

}  // namespace

// ---- World-space tree ------------------------------------------------------

int SpaceTreeLeafSizeFor(std::int64_t n) {
  if (n <= 5000) return 35;
  if (n <= 10000) return 50;
  if (n <= 100000) return 75;
  if (n <= 250000) return 100;
  if (n <= 500000) return 150;
  if (n <= 750000) return 200;
  if (n <= 1000000) return 300;
  if (n <= 1500000) return 400;
  if (n <= 2000000) return 500;
  return 600;
}

namespace {

bool IsTreeMesh(int o) {
  return IsShownInCurrentGroup(o) && ObjectRecords[o].PointSpheresOn == 0 &&
         (ObjectKind[o] == KindMesh || ObjectKind[o] == KindNurbsPatch) &&
         ObjectFacetCount[o] >= SpaceTreeFacetCount;
}

const GeometryArray<double>& DisplayAxis(int axis) {
  return axis == 0 ? PointDisplayX : axis == 1 ? PointDisplayY : PointDisplayZ;
}

double& NodeMin(SpaceTreeNode& n, int axis) {
  return axis == 0 ? n.MinX : axis == 1 ? n.MinY : n.MinZ;
}
double& NodeMax(SpaceTreeNode& n, int axis) {
  return axis == 0 ? n.MaxX : axis == 1 ? n.MaxY : n.MaxZ;
}

// A facet's corners' box: lo[a] .. hi[a] on axis a.
struct FacetBox {
  double lo[3], hi[3];
};
// Inlined into each axis's classification, whose loop it is most of.
[[gnu::always_inline]] inline FacetBox BoxOfFacet(int f) {
  const int p[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
  FacetBox box;
  for (int a = 0; a < 3; ++a) {
    const GeometryArray<double>& c = DisplayAxis(a);
    const double x = c[p[0]], y = c[p[1]], z = c[p[2]];
    box.lo[a] = std::min({x, y, z});
    box.hi[a] = std::max({x, y, z});
  }
  return box;
}

// Where one record goes (the marks of SplitMarks), from its facet's box,
// for a split across axis A.
template <int A>
std::uint8_t ClassifySpaceRecord(const SpaceFaceRecord& record, const FacetBox& box, std::uint8_t* straddles,
                                 const double (&nodeLo)[3], const double (&nodeHi)[3], double split) {
  const int f = record.Facet;
  if (straddles[f] == 0) {
    if (box.hi[A] <= split) return 1;
    if (box.lo[A] >= split) return 2;
    straddles[f] = 1;
    return 3;
  }
  if (record.Copies >= SpaceTreeMaxCopies) return 0;
  constexpr int B = (A + 1) % 3, C = (A + 2) % 3;
  if (box.hi[B] < nodeLo[B] || box.lo[B] > nodeHi[B]) return 0;
  if (box.hi[C] < nodeLo[C] || box.lo[C] > nodeHi[C]) return 0;
  const double lo = box.lo[A], hi = box.hi[A];
  std::uint8_t mark = 0;
  if (!(hi < nodeLo[A] || lo > split)) mark |= 1;
  if (!(hi < split || lo > nodeHi[A])) mark |= 2;
  return mark;
}

// The corners' box of the facets a child receives, gathered while the
// node's list is classified (minima and maxima, the same over any split of
// the list into ranges).
struct ChildBox {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  void Add(const FacetBox& box) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], box.lo[a]);
      hi[a] = std::max(hi[a], box.hi[a]);
    }
  }
  void Add(const ChildBox& box) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], box.lo[a]);
      hi[a] = std::max(hi[a], box.hi[a]);
    }
  }
};

// Shrinks a child's box to the corners of the facets it received.
void FitSpaceChild(SpaceTreeNode& child, const ChildBox& box) {
  for (int a = 0; a < 3; ++a) {
    NodeMin(child, a) = std::max(NodeMin(child, a), box.lo[a]);
    NodeMax(child, a) = std::min(NodeMax(child, a), box.hi[a]);
  }
}

// Classifies entries [from, to) of a list for a split across axis A:
// their marks, how many go to each side and the corners' boxes of each
// child's facets, kept in locals (the byte stores of the marks may alias
// anything, so totals kept in shared arrays would be stored at every
// entry).
template <int A>
void ClassifySpaceRange(const SpaceFaceRecord* list, std::int64_t from, std::int64_t to,
                        const SpaceTreeNode& node, double split, std::uint8_t* marks, RangeCounts& counts,
                        ChildBox& lowerBox, ChildBox& upperBox) {
  const double nodeLo[3] = {node.MinX, node.MinY, node.MinZ}, nodeHi[3] = {node.MaxX, node.MaxY, node.MaxZ};
  std::uint8_t* const straddles = FaceStraddles.data();
  RangeCounts r;
  ChildBox lower, upper;
  for (std::int64_t k = from; k < to; ++k) {
    const FacetBox box = BoxOfFacet(list[k].Facet);
    const std::uint8_t mark = ClassifySpaceRecord<A>(list[k], box, straddles, nodeLo, nodeHi, split);
    marks[k] = mark;
    r.Lower += mark & 1;
    r.Upper += (mark >> 1) & 1;
    r.Stays += mark == 0;
    if (mark & 1) lower.Add(box);
    if (mark & 2) upper.Add(box);
  }
  counts = r;
  lowerBox = lower;
  upperBox = upper;
}

// One builder of a face tree: the pool its nodes go to, its own split
// marks and its own totals, so that subtrees can be split on several
// threads at once. A facet in two subtrees straddled a split above both,
// and only a facet's first straddle changes how it is sorted, so each
// subtree comes out the same whatever runs beside it.
template <class Node>
struct TreeBuilder {
  std::vector<Node>* Pool = nullptr;
  std::int32_t* Count = nullptr;
  std::vector<std::uint8_t>* Marks = nullptr;
  std::int64_t Refs = 0;  // added to the tree's face references
  int DepthReached = 0;
  bool Failed = false;
  // Children at this depth that need a split are listed in Pending.
  int StopDepth = -1;
  std::vector<std::pair<std::int32_t, int>>* Pending = nullptr;
  // Render threads this builder's subtrees may use.
  int Threads = 1;
};
using SpaceTreeBuilder = TreeBuilder<SpaceTreeNode>;
using ScreenTreeBuilder = TreeBuilder<ScreenTreeNode>;

std::int32_t& ChildLink(SpaceTreeNode& node, int k) { return k == 0 ? node.LowerChild : node.UpperChild; }
std::int32_t& ChildLink(ScreenTreeNode& node, int k) { return k == 0 ? node.FirstChild : node.SecondChild; }

// A builder of `threads` threads whose root lies at `depth` hands its
// children on to threads of their own: with four threads or more each of
// its two children gets half of them, with two or three its grandchildren
// share them, taken largest first.
template <class Node>
void PlanSubtrees(TreeBuilder<Node>& b, int depth, int threads,
                  std::vector<std::pair<std::int32_t, int>>& pending) {
  b.Threads = std::max(threads, 1);
  if (threads < 2) return;
  b.StopDepth = depth + (threads >= 4 ? 1 : 2);
  b.Pending = &pending;
}

void SplitSpaceNode(SpaceTreeBuilder& b, std::int32_t index, int depth);
void SplitScreenNode(ScreenTreeBuilder& b, std::int32_t index, int depth);
void SplitNode(SpaceTreeBuilder& b, std::int32_t index, int depth) { SplitSpaceNode(b, index, depth); }
void SplitNode(ScreenTreeBuilder& b, std::int32_t index, int depth) { SplitScreenNode(b, index, depth); }

// A tree is split on the render threads from this many facets on: the
// root on this thread, then each half on half the threads, and so on
// (PlanSubtrees), each subtree into a pool of its own, the pools joined
// into their parents' pools and at last into the tree's own.
constexpr std::int64_t ParallelTreeFacets = 1 << 15;

template <class Node>
struct Subtree {
  std::vector<Node> Pool;
  std::int32_t Count = 0;
  std::vector<std::uint8_t> Marks;
  TreeBuilder<Node> Builder;
  std::vector<std::pair<std::int32_t, int>> Pending;
};

// Joins the subtrees' pools into the main pool, each subtree's root into
// the node it was split from; false when the pool cannot grow, with every
// list of the subtrees' own nodes freed.
template <class Node>
bool JoinSubtrees(TreeBuilder<Node>& main, const std::vector<std::pair<std::int32_t, int>>& pending,
                  std::vector<Subtree<Node>>& subtrees) {
  std::size_t need = static_cast<std::size_t>(*main.Count) + 1;
  for (const Subtree<Node>& t : subtrees) need += static_cast<std::size_t>(t.Count);
  bool grown = true;
  try {
    if (main.Pool->size() < need) main.Pool->resize(need + TreePoolStep);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  for (std::size_t i = 0; i < subtrees.size(); ++i) {
    Subtree<Node>& t = subtrees[i];
    const std::int32_t base = *main.Count;
    auto link = [&](std::int32_t child) { return child == 0 || !grown ? 0 : base + child; };
    Node root = t.Pool[0];
    for (int c = 0; c < 2; ++c) ChildLink(root, c) = link(ChildLink(root, c));
    (*main.Pool)[static_cast<std::size_t>(pending[i].first)] = root;
    for (std::int32_t k = 1; k <= t.Count; ++k) {
      Node& node = t.Pool[static_cast<std::size_t>(k)];
      if (!grown) {
        FreeList(node.FaceList, node.FaceCount);
        continue;
      }
      for (int c = 0; c < 2; ++c) ChildLink(node, c) = link(ChildLink(node, c));
      (*main.Pool)[static_cast<std::size_t>(base + k)] = node;
    }
    if (grown) *main.Count = base + t.Count;
    main.Refs += t.Builder.Refs;
    main.DepthReached = std::max(main.DepthReached, t.Builder.DepthReached);
    main.Failed = main.Failed || t.Builder.Failed;
  }
  return grown;
}

// Splits the listed subtrees on up to `threads` threads, largest first.
template <class Node>
void SplitSubtrees(TreeBuilder<Node>& main, std::vector<std::pair<std::int32_t, int>>& pending, int threads) {
  std::sort(pending.begin(), pending.end(), [&](const auto& a, const auto& c) {
    return (*main.Pool)[static_cast<std::size_t>(a.first)].FaceCount >
           (*main.Pool)[static_cast<std::size_t>(c.first)].FaceCount;
  });
  std::vector<Subtree<Node>> subtrees;
  try {
    subtrees.resize(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
      Subtree<Node>& t = subtrees[i];
      t.Pool.assign(TreePoolStep, Node{});
      t.Pool[0] = (*main.Pool)[static_cast<std::size_t>(pending[i].first)];
      t.Builder.Pool = &t.Pool;
      t.Builder.Count = &t.Count;
      t.Builder.Marks = &t.Marks;
    }
  } catch (const std::bad_alloc&) {
    main.Failed = true;
    return;
  }
  const int each = std::max(1, threads / static_cast<int>(pending.size()));
  std::atomic<std::size_t> next{0};
  RunOnRenderThreads(std::min<int>(threads, static_cast<int>(pending.size())), [&](int) {
    for (std::size_t i = next.fetch_add(1); i < pending.size(); i = next.fetch_add(1)) {
      Subtree<Node>& t = subtrees[i];
      PlanSubtrees(t.Builder, pending[i].second, each, t.Pending);
      if (!EnsureSplitMarks(t.Marks, t.Pool[0].FaceCount)) {
        t.Builder.Failed = true;
        continue;
      }
      // A pending list or pool that cannot grow fails the build like a
      // refused node list.
      try {
        SplitNode(t.Builder, 0, pending[i].second);
        if (!t.Builder.Failed && !t.Pending.empty()) SplitSubtrees(t.Builder, t.Pending, t.Builder.Threads);
      } catch (const std::bad_alloc&) {
        t.Builder.Failed = true;
      }
    }
  });
  if (!JoinSubtrees(main, pending, subtrees)) main.Failed = true;
}

}  // namespace

namespace {

// The mailboxes of a frame with transparent meshes in the tree start again
// at 0 for every facet, each thread's array sized and cleared on a render
// thread of its own (written, not handed back, so that the walks do not
// fault their pages in); an opaque frame gives them back. False when an
// array cannot be had.
bool PrepareFacetMailboxes() {
  SpaceTreeMailboxes = SpaceTreeOpaque ? 0 : 1;
  const std::size_t n = FacetV1.size();
  const int stampArrays = std::clamp(RenderWorkerCount, 1, MaxRenderThreads);
  std::atomic<bool> failed{false};
  auto prepare = [&](int t) {
    auto& stamps = ThreadFacetStamps[static_cast<std::size_t>(t)];
    if (!SpaceTreeMailboxes) {
      GeometryArray<std::uint16_t>().swap(stamps);
      RayContexts[static_cast<std::size_t>(t)].RayStamp = 0;
      return;
    }
    if (!stamps.try_reserve(n)) {
      failed.store(true);
      return;
    }
    stamps.resize(n);
    ClearFacetStamps(t);
  };
  if (Trace.MultiThreadOn && stampArrays > 1)
    RunOnRenderThreads(stampArrays, [&](int part) { prepare(part + 1); });
  else
    for (int t = 1; t <= stampArrays; ++t) prepare(t);
  return !failed.load();
}

}  // namespace

void BuildSpaceFaceTree() {
  if (Trace.RenderIntoViewportFlag || !SecondaryRaysNeeded()) return;
  SpaceTreeNodeCount = 0;
  SpaceTreeNode& root = SpaceTreeNodes[0];
  root = SpaceTreeNode{};
  std::int64_t total = 0;
  SpaceTreeMeshCount = 0;
  for (int o = 1; o <= ObjectCount; ++o)
    if (IsTreeMesh(o)) {
      total += ObjectFacetCount[o];
      if (SpaceTreeMeshCount >= 0 && SpaceTreeMeshCount < SpaceTreeMeshListSize)
        SpaceTreeMeshList[static_cast<std::size_t>(SpaceTreeMeshCount++)] = o;
      else
        SpaceTreeMeshCount = -1;
    }
  if (total == 0) return;
  if (FaceStraddles.size() < FacetV1.size()) FaceStraddles.resize(FacetV1.size());
  root.FaceList = NewList<SpaceFaceRecord>(total);
  if (root.FaceList == nullptr || !EnsureSplitMarks(total)) {
    ReportOutOfMemory();
    TraceStopRequested.store(true);
    FreeRenderTrees();
    return;
  }
  double lo[3] = {1.0 * WorldLimit, 1.0 * WorldLimit, 1.0 * WorldLimit};
  double hi[3] = {-1.0 * WorldLimit, -1.0 * WorldLimit, -1.0 * WorldLimit};
  if (!PrepareFacetMailboxes()) {
    ReportOutOfMemory();
    TraceStopRequested.store(true);
    FreeRenderTrees();
    return;
  }
  const int threads = Trace.MultiThreadOn ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  // The big meshes' bounds and root entries by ranges on the render
  // threads (minima and maxima are the same over any split), the root's
  // list and the straddle marks brought into memory on this thread first.
  if (threads > 1 && total >= ParallelListEntries) {
    PrefaultLargeBlock(root.FaceList, static_cast<std::size_t>(total) * sizeof(SpaceFaceRecord));
    PrefaultLargeBlock(FaceStraddles.data(), FacetV1.size());
  }
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!IsTreeMesh(o)) continue;
    const int firstPoint = ObjectFirstPoint[o];
    const std::int64_t points = std::max(ObjectLastPoint[o] - firstPoint + 1, 0);
    const int parts = points >= ParallelListEntries ? threads : 1;
    std::array<std::array<double, 6>, MaxRenderThreads> boxes{};
    // Each range keeps its box in locals and hands it over at its end: the
    // shared boxes lie side by side in a few cache lines, and stores to
    // them (which may alias the point arrays) at every point would bounce
    // those lines between the threads.
    OnListRanges(parts, points, [&](int part, std::int64_t from, std::int64_t to) {
      double box[6];
      for (int a = 0; a < 3; ++a) {
        box[a] = lo[a];
        box[a + 3] = hi[a];
      }
      const double* const xs = PointDisplayX.data();
      const double* const ys = PointDisplayY.data();
      const double* const zs = PointDisplayZ.data();
      for (std::int64_t k = from; k < to; ++k) {
        const std::int64_t p = firstPoint + k;
        const double c[3] = {xs[p], ys[p], zs[p]};
        for (int a = 0; a < 3; ++a) {
          box[a] = std::min(box[a], c[a]);
          box[a + 3] = std::max(box[a + 3], c[a]);
        }
      }
      std::copy(box, box + 6, boxes[static_cast<std::size_t>(part)].begin());
    });
    for (int part = 0; part < parts; ++part)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], boxes[static_cast<std::size_t>(part)][a]);
        hi[a] = std::max(hi[a], boxes[static_cast<std::size_t>(part)][a + 3]);
      }
    const int firstFacet = ObjectFirstFacet[o];
    const std::int32_t base = root.FaceCount;
    const std::int64_t facets = std::max(ObjectLastFacet[o] - firstFacet + 1, 0);
    SpaceFaceRecord* const rootList = root.FaceList + base;
    std::uint8_t* const straddles = FaceStraddles.data();
    OnListRanges(facets >= ParallelListEntries ? threads : 1, facets,
                 [&](int, std::int64_t from, std::int64_t to) {
                   for (std::int64_t k = from; k < to; ++k) {
                     const int f = firstFacet + static_cast<int>(k);
                     straddles[f] = 0;
                     rootList[k] = SpaceFaceRecord{f, 0};
                   }
                 });
    root.FaceCount = base + static_cast<std::int32_t>(facets);
  }
  SpaceTreeOn = 255;
  root.MinX = lo[0];
  root.MinY = lo[1];
  root.MinZ = lo[2];
  root.MaxX = hi[0];
  root.MaxY = hi[1];
  root.MaxZ = hi[2];
  SpaceTreeMaxDepth = 20;
  SpaceTreeLeafSize = SpaceTreeLeafSizeFor(total);
  TreeBuildFailed = 0;
  TreeDepthReached = 0;
  SpaceTreeFaceRefs = total;
  SpaceTreeBuilder main;
  main.Pool = &SpaceTreeNodes;
  main.Count = &SpaceTreeNodeCount;
  main.Marks = &SplitMarks;
  std::vector<std::pair<std::int32_t, int>> pending;
  if (total >= ParallelTreeFacets) PlanSubtrees(main, 0, threads, pending);
  SplitSpaceNode(main, 0, 0);
  if (!main.Failed && !pending.empty()) SplitSubtrees(main, pending, threads);
  ReleaseSplitMarks();
  TreeDepthReached = main.DepthReached;
  SpaceTreeFaceRefs += main.Refs;
  TreeBuildFailed = main.Failed ? 1 : 0;
  if (TreeBuildFailed) AbandonTreeBuild();
}

void SplitSpaceTreeNode(std::int32_t index, int depth) {
  SpaceTreeBuilder b;
  b.Pool = &SpaceTreeNodes;
  b.Count = &SpaceTreeNodeCount;
  b.Marks = &SplitMarks;
  b.Failed = TreeBuildFailed != 0 || !EnsureSplitMarks(SpaceTreeNodes[static_cast<std::size_t>(index)].FaceCount);
  b.DepthReached = TreeDepthReached;
  if (!b.Failed) SplitSpaceNode(b, index, depth);
  TreeDepthReached = b.DepthReached;
  SpaceTreeFaceRefs += b.Refs;
  TreeBuildFailed = b.Failed ? 1 : 0;
}

namespace {

void SplitSpaceNode(SpaceTreeBuilder& b, std::int32_t index, int depth) {
  std::vector<SpaceTreeNode>& pool = *b.Pool;
  std::vector<std::uint8_t>& marks = *b.Marks;
  b.DepthReached = std::max(b.DepthReached, depth);
  SpaceTreeNode node = pool[index];
  const double dx = node.MaxX - node.MinX, dy = node.MaxY - node.MinY, dz = node.MaxZ - node.MinZ;
  int axis = 2;
  if (dx > dy && dx > dz)
    axis = 0;
  else if (dy > dx && dy > dz)
    axis = 1;
  const double extent = axis == 0 ? dx : axis == 1 ? dy : dz;
  if (extent < (axis == 2 ? 0.1 : 1.0)) return;
  const double split = (NodeMin(node, axis) + NodeMax(node, axis)) / 2;

  // A facet is listed once per node, so the ranges write apart
  // (FaceStraddles included).
  const int parts = node.FaceCount >= SpaceTreeParallelSplit ? std::max(b.Threads, 1) : 1;
  RangeCountsOfParts ranges{};
  std::array<ChildBox, MaxRenderThreads> lowerBoxes{}, upperBoxes{};
  // Each range counts and boxes into locals of its own and hands them over
  // at its end, the ranges' totals side by side in one cache line.
  OnListRanges(parts, node.FaceCount, [&](int part, std::int64_t from, std::int64_t to) {
    const auto p = static_cast<std::size_t>(part);
    if (axis == 0)
      ClassifySpaceRange<0>(node.FaceList, from, to, node, split, marks.data(), ranges[p], lowerBoxes[p],
                            upperBoxes[p]);
    else if (axis == 1)
      ClassifySpaceRange<1>(node.FaceList, from, to, node, split, marks.data(), ranges[p], lowerBoxes[p],
                            upperBoxes[p]);
    else
      ClassifySpaceRange<2>(node.FaceList, from, to, node, split, marks.data(), ranges[p], lowerBoxes[p],
                            upperBoxes[p]);
  });
  const RangeCounts total = AddUpRanges(parts, ranges, lowerBoxes, upperBoxes);
  const std::int32_t lower = total.Lower, upper = total.Upper, stays = total.Stays;
  if (stays == node.FaceCount) return;

  std::int32_t lowerIndex = 0, upperIndex = 0;
  SpaceFaceRecord* stayList = nullptr;
  auto makeChild = [&](std::int32_t count, bool isUpper) -> std::int32_t {
    SpaceFaceRecord* list = NewList<SpaceFaceRecord>(count);
    if (list == nullptr) return -1;
    const std::int32_t child = NextNode(pool, *b.Count);
    if (child < 0) {
      FreeList(list, count);
      return -1;
    }
    SpaceTreeNode& c = pool[child];
    c = node;
    c.FaceCount = 0;
    c.FaceList = list;
    c.LowerChild = c.UpperChild = 0;
    (isUpper ? NodeMin(c, axis) : NodeMax(c, axis)) = split;
    (isUpper ? pool[index].UpperChild : pool[index].LowerChild) = child;
    return child;
  };
  if (lower > 0 && (lowerIndex = makeChild(lower, false)) < 0) b.Failed = true;
  if (!b.Failed && upper > 0 && (upperIndex = makeChild(upper, true)) < 0)
    b.Failed = true;
  if (!b.Failed && stays > 0 && (stayList = NewList<SpaceFaceRecord>(stays)) == nullptr)
    b.Failed = true;
  if (b.Failed) {
    // The new children hold empty lists of their planned size.
    DropChild(pool, lowerIndex, lower, pool[index].LowerChild);
    DropChild(pool, upperIndex, upper, pool[index].UpperChild);
    return;
  }

  DistributeByMarks(parts, node.FaceList, node.FaceCount, marks.data(), ranges,
                    lowerIndex > 0 ? pool[lowerIndex].FaceList : nullptr,
                    upperIndex > 0 ? pool[upperIndex].FaceList : nullptr, stayList,
                    [](SpaceFaceRecord& record) { ++record.Copies; });
  const std::int32_t kept = stays;
  if (lowerIndex > 0) pool[lowerIndex].FaceCount = lower;
  if (upperIndex > 0) pool[upperIndex].FaceCount = upper;
  if (lowerIndex > 0) FitSpaceChild(pool[lowerIndex], lowerBoxes[0]);
  if (upperIndex > 0) FitSpaceChild(pool[upperIndex], upperBoxes[0]);
  SpaceTreeNode& self = pool[index];
  FreeList(self.FaceList, self.FaceCount);
  self.FaceList = stayList;
  self.FaceCount = kept;
  b.Refs += lower + upper + stays - node.FaceCount;

  if (depth >= SpaceTreeMaxDepth) return;
  for (const std::int32_t child : {lowerIndex, upperIndex}) {
    if (b.Failed || child <= 0 || pool[child].FaceCount <= SpaceTreeLeafSize) continue;
    if (depth + 1 == b.StopDepth)
      b.Pending->emplace_back(child, depth + 1);
    else
      SplitSpaceNode(b, child, depth + 1);
  }
}

}  // namespace

namespace {

std::int32_t ChunkCount(std::int32_t faces) { return (faces + SpaceChunkFacets - 1) / SpaceChunkFacets; }

// An entry of a list being chunked, with its facet's ball (centroid and
// radius) beside it: the grouping, the runs' balls, the list's own balls
// and its coarse corners all read the ball, which read from FacetBalls
// would be scattered reads, once for each of them.
struct GroupEntry {
  float Ball[4];
  SpaceFaceRecord Record;
};

// The ball of the entries order[0 .. count) of a list: centred on the
// middle of the facets' balls' box, its radius rounded up to hold every one
// of them.
void ChunkBall(const GroupEntry* entries, const std::uint32_t* order, std::int32_t count, float* ball) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::int32_t k = 0; k < count; ++k) {
    const float* b = entries[order[k]].Ball;
    const double r = b[3];
    for (int a = 0; a < 3; ++a) {
      const double c = b[a];
      lo[a] = std::min(lo[a], c - r);
      hi[a] = std::max(hi[a], c + r);
    }
  }
  for (int a = 0; a < 3; ++a) ball[a] = static_cast<float>((lo[a] + hi[a]) / 2);
  double radius = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const float* b = entries[order[k]].Ball;
    const double dx = b[0] - ball[0], dy = b[1] - ball[1], dz = b[2] - ball[2];
    radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz) + b[3]);
  }
  const float r = static_cast<float>(radius * (1 + 1e-6));
  ball[3] = std::nextafter(r, std::numeric_limits<float>::infinity());
}

// A centroid coordinate as a whole number that orders as the coordinate
// does (both zeros the same), so that the grouping compares keys instead
// of floating-point numbers and their ties.
std::uint32_t OrderedKey(float c) {
  const auto bits = std::bit_cast<std::uint32_t>(c + 0.0f);
  return bits ^ ((0u - (bits >> 31)) | 0x80000000u);
}
float KeyValue(std::uint32_t key) {
  return std::bit_cast<float>(key ^ ((key >> 31) != 0 ? 0x80000000u : 0xffffffffu));
}

// An entry's place in the grouping: its centroid's keys on the three axes
// and its index in the list (sorted by facet first, so that the index
// breaks ties as the facet number does).
struct GroupKey {
  std::uint32_t Axis[3];
  std::uint32_t Index;
};

template <int A>
std::uint64_t RankOn(const GroupKey& k) {
  return std::uint64_t{k.Axis[A]} << 32 | k.Index;
}

// Narrows keys[lo .. hi) that hold the entry of rank `nth` on axis A (its
// key, then its index), in one pass, to the entries that rank between two
// entries of an even sample of the range, a little either side of where
// the nth should lie: those of lower rank go before them, the others
// after. Every entry is written to each side and only the side it belongs
// to moves on: no branch on the comparison (the ranks are all different,
// and the comparisons of centroids have no pattern to predict), and no
// load waits for the store before it. The outer sides pass through
// `spare` (room for 2 (hi - lo) entries).
template <int A, int Sample, int Margin>
void NarrowToRank(GroupKey* keys, std::int32_t& lo, std::int32_t& hi, std::int32_t nth, GroupKey* spare) {
  static_assert(Sample > 2 * Margin + 1);
  const std::int32_t n = hi - lo;
  std::uint64_t sample[Sample];
  for (int k = 0; k < Sample; ++k)
    sample[k] = RankOn<A>(keys[lo + static_cast<std::int32_t>(std::int64_t{2 * k + 1} * n / (2 * Sample))]);
  std::sort(sample, sample + Sample);
  // The sample's entries outside the window keep the inner side from
  // holding the whole range.
  const int at = static_cast<int>(std::int64_t{nth - lo} * Sample / n);
  const std::uint64_t low = sample[std::max(at - Margin, 0)];
  const std::uint64_t high = sample[std::min(at + Margin, Sample - 1)];
  GroupKey* const lows = spare;
  GroupKey* const highs = spare + n;
  std::int32_t below = 0, inside = 0, above = 0;
  for (std::int32_t i = lo; i < hi; ++i) {
    const GroupKey x = keys[i];
    const std::uint64_t rank = RankOn<A>(x);
    const bool isLow = rank<low, isHigh = rank> high;
    lows[below] = x;
    highs[above] = x;
    keys[lo + inside] = x;  // at or behind i
    below += isLow;
    above += isHigh;
    inside += !(isLow | isHigh);
  }
  std::copy_backward(keys + lo, keys + lo + inside, keys + lo + below + inside);
  std::copy(lows, lows + below, keys + lo);
  std::copy(highs, highs + above, keys + lo + below + inside);
  if (nth < lo + below) {
    hi = lo + below;
  } else if (nth >= lo + below + inside) {
    lo += below + inside;
  } else {
    lo += below;
    hi = lo + inside;
  }
}

// Puts the entry of rank `nth` of keys[0 .. count) on axis A at nth, those
// of lower rank before it and the others after: the range narrowed by
// samples (NarrowToRank) while it is long, then a quickselect on the
// median of three, whose partition writes as NarrowToRank does, then
// insertion. A range that stops shrinking is finished by the library's
// selection.
template <int A>
void SelectRank(GroupKey* keys, std::int32_t count, std::int32_t nth, GroupKey* spare) {
  auto less = [](const GroupKey& a, const GroupKey& b) { return RankOn<A>(a) < RankOn<A>(b); };
  std::int32_t lo = 0, hi = count;
  int rounds = 2 * std::bit_width(static_cast<std::uint32_t>(count)) + 4;
  while (hi - lo > 32) {
    if (--rounds < 0) {
      std::nth_element(keys + lo, keys + nth, keys + hi, less);
      return;
    }
    if (hi - lo > 256) {
      NarrowToRank<A, 31, 3>(keys, lo, hi, nth, spare);
      continue;
    }
    if (hi - lo > 64) {
      NarrowToRank<A, 9, 1>(keys, lo, hi, nth, spare);
      continue;
    }
    // The median of the first, middle and last as the pivot.
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (less(keys[mid], keys[lo])) std::swap(keys[mid], keys[lo]);
    if (less(keys[hi - 1], keys[mid])) std::swap(keys[hi - 1], keys[mid]);
    if (less(keys[mid], keys[lo])) std::swap(keys[mid], keys[lo]);
    const GroupKey pivotKey = keys[mid];
    keys[mid] = keys[hi - 1];
    const std::uint64_t pivot = RankOn<A>(pivotKey);
    std::int32_t below = 0, above = 0;
    for (std::int32_t i = lo; i < hi - 1; ++i) {
      const GroupKey x = keys[i];
      const bool lower = RankOn<A>(x) < pivot;
      spare[below] = x;
      keys[lo + above] = x;  // at or behind i
      below += lower;
      above += !lower;
    }
    // Lower side, pivot, upper side.
    std::copy_backward(keys + lo, keys + lo + above, keys + hi);
    std::copy(spare, spare + below, keys + lo);
    const std::int32_t at = lo + below;
    keys[at] = pivotKey;
    if (nth < at) hi = at;
    else if (nth > at) lo = at + 1;
    else return;
  }
  for (std::int32_t i = lo + 1; i < hi; ++i) {
    const GroupKey x = keys[i];
    std::int32_t j = i;
    for (; j > lo && less(x, keys[j - 1]); --j) keys[j] = keys[j - 1];
    keys[j] = x;
  }
}

// Orders a run's indices by facet (by index): a fixed network of 19
// exchanges for a whole run, insertion for the last, shorter one.
void SortRun(std::uint32_t* v, std::int32_t count) {
  static_assert(SpaceChunkFacets == 8);
  if (count == SpaceChunkFacets) {
    auto exchange = [v](int a, int b) {
      const std::uint32_t x = v[a], y = v[b];
      v[a] = std::min(x, y);
      v[b] = std::max(x, y);
    };
    exchange(0, 2), exchange(1, 3), exchange(4, 6), exchange(5, 7);
    exchange(0, 4), exchange(1, 5), exchange(2, 6), exchange(3, 7);
    exchange(0, 1), exchange(2, 3), exchange(4, 5), exchange(6, 7);
    exchange(2, 4), exchange(3, 5);
    exchange(1, 4), exchange(3, 6);
    exchange(1, 2), exchange(3, 4), exchange(5, 6);
    return;
  }
  for (std::int32_t i = 1; i < count; ++i) {
    const std::uint32_t x = v[i];
    std::int32_t j = i;
    for (; j > 0 && x < v[j - 1]; --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

// Orders keys [first, end) so that each run lies close together: the
// entries are parted at a run boundary near the middle along the longest
// side of their centroids' box, and each part again, down to single runs,
// whose entries then go by facet number (the walk reads the facet arrays
// in ascending order). The order is a function of the list alone (the
// parts are the same sets whatever the selection), so every build of a
// scene gives the same lists. The runs' indices are written to order.
void GroupKeysIntoRuns(GroupKey* keys, std::int32_t first, std::int32_t end, std::uint32_t* order,
                       GroupKey* spare) {
  if (end - first <= SpaceChunkFacets) {
    for (std::int32_t k = first; k < end; ++k) order[k] = keys[k].Index;
    SortRun(order + first, end - first);
    return;
  }
  std::uint32_t lo[3] = {0xffffffffu, 0xffffffffu, 0xffffffffu}, hi[3] = {0, 0, 0};
  for (std::int32_t k = first; k < end; ++k)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], keys[k].Axis[a]);
      hi[a] = std::max(hi[a], keys[k].Axis[a]);
    }
  // The sides in double precision, as wide as the centroids' box (the
  // smallest and largest key are the smallest and largest centroid).
  double side[3];
  for (int a = 0; a < 3; ++a)
    side[a] = std::max(-1e300, double{KeyValue(hi[a])}) - std::min(1e300, double{KeyValue(lo[a])});
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (side[a] > side[axis]) axis = a;
  const std::int32_t middle = first + SpaceChunkFacets * (ChunkCount(end - first) / 2);
  GroupKey* const range = keys + first;
  if (axis == 0) SelectRank<0>(range, end - first, middle - first, spare);
  else if (axis == 1) SelectRank<1>(range, end - first, middle - first, spare);
  else SelectRank<2>(range, end - first, middle - first, spare);
  GroupKeysIntoRuns(keys, first, middle, order, spare);
  GroupKeysIntoRuns(keys, middle, end, order, spare);
}

// Each thread chunks its nodes' lists in rooms of its own, kept from node
// to node (76 bytes an entry; the leaves hold at most a few hundred); a
// list longer than they hold gets blocks of its own.
constexpr std::int32_t KeptGroupEntries = 1 << 12;
struct GroupRooms {
  std::unique_ptr<GroupEntry[]> Entries;
  std::unique_ptr<GroupKey[]> Keys;  // and twice as many spare keys after them
  std::unique_ptr<std::uint32_t[]> Order;
};
thread_local GroupRooms KeptRooms;

// Whether the exact corner weights of a facet with corners p are well
// conditioned: the normal's component they divide by, and the edge's
// component v is taken from, are at least a thousandth of the largest
// (FacetCornerWeights picks them by the same rules, in the order of rays
// from anywhere). Then their rounding lies far inside the margins of
// LineMissesFacetCorners.
bool CornerWeightsConditioned(const double (&p)[3][3]) {
  const double e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
  const double g[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
  const double n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
  const double nLargest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
  const double eLargest = std::max({std::fabs(e[0]), std::fabs(e[1]), std::fabs(e[2])});
  int axis = -1;
  int order[3] = {0, 1, 2};
  if (std::fabs(n[2]) > 1e-5) {
    axis = 2;
  } else if (std::fabs(n[0]) > 1e-5) {
    axis = 0;
    order[0] = 2, order[2] = 0;
  } else if (std::fabs(n[1]) > 1e-5) {
    axis = 1;
    order[1] = 2, order[2] = 1;
  }
  if (axis < 0 || !(std::fabs(n[axis]) >= 1e-3 * nLargest)) return false;
  for (int k : order)
    if (std::fabs(e[k]) > 1e-5) return std::fabs(e[k]) >= 1e-3 * eLargest;
  return false;
}

// The coarse corners of one listed facet (FacetCorners) from its ball
// (FacetSpheres): each corner rounded to the nearest whole number (half
// away from zero), or FacetCornerNone and zeros.
void FillFacetCorners(const SpaceFaceRecord& record, const float* ball, std::int8_t* q) {
  std::fill_n(q, FacetCornerBytes, std::int8_t{0});
  q[0] = FacetCornerNone;
  const int f = record.Facet;
  const float r = ball[3];
  const double scale = FacetCornerScale / r;  // as LineMissesFacetCorners takes it
  if (!(r > 0) || !std::isfinite(scale)) return;
  const int points[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
  double p[3][3];
  for (int c = 0; c < 3; ++c) {
    p[c][0] = PointDisplayX[points[c]];
    p[c][1] = PointDisplayY[points[c]];
    p[c][2] = PointDisplayZ[points[c]];
  }
  if (!CornerWeightsConditioned(p)) return;
  std::int8_t made[FacetCornerBytes];
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 3; ++a) {
      const double v = (p[c][a] - ball[a]) * scale;
      if (!(std::fabs(v) <= 127.25)) return;
      made[3 * c + a] = static_cast<std::int8_t>(v + (v < 0 ? -0.5 : 0.5));
    }
  std::copy_n(made, FacetCornerBytes, q);
}

// Makes a node's runs' balls (for a list of two runs or more, whose
// entries are grouped into runs first), its list's balls and its coarse
// corners, all from one copy of the entries' balls. Whatever cannot be had
// is left out: without room to group in, the list keeps its order and has
// no runs' balls.
void ChunkNode(SpaceTreeNode& node) {
  constexpr int S = SpaceChunkFacets;
  const std::int32_t count = node.FaceCount;
  if (count <= 0) return;
  const std::int32_t chunks = ChunkCount(count);
  const bool wantRuns = node.ChunkSpheres == nullptr && count >= 2 * S;
  const bool wantSpheres = node.FacetSpheres == nullptr;
  if (!wantRuns && !wantSpheres && node.FacetCorners != nullptr) return;
  // Room for the entries, their keys and their order.
  GroupRooms own;
  GroupRooms* rooms = &KeptRooms;
  if (count > KeptGroupEntries) {
    rooms = &own;
    own.Entries.reset(new (std::nothrow) GroupEntry[static_cast<std::size_t>(count)]);
    own.Order.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(count)]);
    if (wantRuns) own.Keys.reset(new (std::nothrow) GroupKey[3 * static_cast<std::size_t>(count)]);
  } else if (KeptRooms.Entries == nullptr) {
    KeptRooms.Entries.reset(new (std::nothrow) GroupEntry[KeptGroupEntries]);
    KeptRooms.Order.reset(new (std::nothrow) std::uint32_t[KeptGroupEntries]);
    KeptRooms.Keys.reset(new (std::nothrow) GroupKey[3 * KeptGroupEntries]);
    if (KeptRooms.Entries == nullptr || KeptRooms.Order == nullptr || KeptRooms.Keys == nullptr)
      KeptRooms = GroupRooms{};
  }
  GroupEntry* const entries = rooms->Entries.get();
  std::uint32_t* const order = rooms->Order.get();
  if (entries == nullptr || order == nullptr) return;
  SpaceFaceRecord* const list = node.FaceList;
  for (std::int32_t k = 0; k < count; ++k) {
    const FacetBall& b = FacetBalls[list[k].Facet];
    entries[k] = GroupEntry{{b.X, b.Y, b.Z, b.Radius}, list[k]};
  }
  for (std::int32_t k = 0; k < count; ++k) order[k] = static_cast<std::uint32_t>(k);

  if (wantRuns && rooms->Keys != nullptr) {
    float* balls = NewList<float>(std::int64_t{4} * chunks);
    if (balls != nullptr) {
      // The lists come from the splits in facet order; one that does not
      // is sorted first, so that the index breaks ties as the facet does.
      auto byFacet = [](const GroupEntry& a, const GroupEntry& b) { return a.Record.Facet < b.Record.Facet; };
      if (!std::is_sorted(entries, entries + count, byFacet)) std::sort(entries, entries + count, byFacet);
      GroupKey* const keys = rooms->Keys.get();
      for (std::int32_t k = 0; k < count; ++k) {
        const float* c = entries[k].Ball;
        keys[k] =
            GroupKey{{OrderedKey(c[0]), OrderedKey(c[1]), OrderedKey(c[2])}, static_cast<std::uint32_t>(k)};
      }
      GroupKeysIntoRuns(keys, 0, count, order, keys + count);
      for (std::int32_t k = 0; k < count; ++k) list[k] = entries[order[k]].Record;
      for (std::int32_t c = 0; c < chunks; ++c)
        ChunkBall(entries, order + S * c, std::min(count - S * c, S), balls + 4 * c);
      node.ChunkSpheres = balls;
    }
  }
  if (wantSpheres) {
    float* spheres = NewList<float>(std::int64_t{4} * S * chunks);
    if (spheres != nullptr) {
      // Run by run: the x of its balls, then their y, z and radii; the
      // last run's unused places hold zeros.
      for (std::int32_t c = 0; c < chunks; ++c) {
        float* run = spheres + 4 * S * c;
        const std::int32_t n = std::min(count - S * c, S);
        if (n < S)
          for (int a = 0; a < 4; ++a) std::fill(run + a * S + n, run + (a + 1) * S, 0.0f);
        for (std::int32_t i = 0; i < n; ++i) {
          const float* b = entries[order[S * c + i]].Ball;
          for (int a = 0; a < 4; ++a) run[a * S + i] = b[a];
        }
      }
      node.FacetSpheres = spheres;
    }
  }
  if (node.FacetSpheres != nullptr && node.FacetCorners == nullptr) {
    std::int8_t* corners = NewList<std::int8_t>(std::int64_t{FacetCornerBytes} * S * chunks);
    if (corners != nullptr) {
      // The corners are placed in the list's balls as FacetSpheres holds
      // them (the list's order), and the last run's unused places hold
      // zeros.
      for (std::int32_t k = 0; k < count; ++k) {
        const float* run = node.FacetSpheres + 4 * S * (k / S) + k % S;
        const float ball[4] = {run[0], run[S], run[2 * S], run[3 * S]};
        FillFacetCorners(list[k], ball, corners + std::int64_t{FacetCornerBytes} * k);
      }
      std::fill(corners + std::int64_t{FacetCornerBytes} * count,
                corners + std::int64_t{FacetCornerBytes} * S * chunks, std::int8_t{0});
      node.FacetCorners = corners;
    }
  }
}

}  // namespace

// Each node's balls are its own: a big tree's nodes are shared out among
// the render threads in runs of 64.
void BuildSpaceTreeChunks() {
  if (!SpaceTreeOn) return;
  const std::int32_t nodes = SpaceTreeNodeCount + 1;
  const int threads = Trace.MultiThreadOn ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  if (threads == 1 || SpaceTreeFaceRefs < ParallelTreeFacets) {
    for (std::int32_t i = 0; i < nodes; ++i) ChunkNode(SpaceTreeNodes[static_cast<std::size_t>(i)]);
    return;
  }
  std::atomic<std::int32_t> next{0};
  RunOnRenderThreads(threads, [&](int) {
    for (std::int32_t i = next.fetch_add(64); i < nodes; i = next.fetch_add(64))
      for (std::int32_t k = i; k < std::min(i + 64, nodes); ++k) ChunkNode(SpaceTreeNodes[static_cast<std::size_t>(k)]);
  });
}

void FreeSpaceTreeNode(std::int32_t index) {
  SpaceTreeNode& node = SpaceTreeNodes[index];
  FreeList(node.ChunkSpheres, 4 * ChunkCount(node.FaceCount));
  FreeList(node.FacetSpheres, 4 * SpaceChunkFacets * ChunkCount(node.FaceCount));
  FreeList(node.FacetCorners, FacetCornerBytes * SpaceChunkFacets * ChunkCount(node.FaceCount));
  FreeList(node.FaceList, node.FaceCount);
  node.FaceCount = 0;
  const std::int32_t lower = node.LowerChild, upper = node.UpperChild;
  if (lower != 0) FreeSpaceTreeNode(lower);
  if (upper != 0) FreeSpaceTreeNode(upper);
  SpaceTreeNodes[index].LowerChild = SpaceTreeNodes[index].UpperChild = 0;
}

// ---- Screen-space tree -----------------------------------------------------

void BuildScreenFaceTree(std::int32_t count) {
  ++ScreenTreeGeneration;
  ScreenTreeNodeCount = 0;
  ScreenTreeNode& root = ScreenTreeNodes[0];
  root = ScreenTreeNode{};
  if (FaceStraddles.size() < FacetV1.size()) FaceStraddles.resize(FacetV1.size());
  root.FaceList = NewList<std::int32_t>(count);
  if (root.FaceList == nullptr || !EnsureSplitMarks(count)) {
    ReportOutOfMemory();
    TraceStopRequested.store(true);
    FreeRenderTrees();
    return;
  }
  const int threads = Trace.MultiThreadOn ? std::clamp(RenderWorkerCount, 1, MaxRenderThreads) : 1;
  // A facet is listed once, so the ranges write apart.
  OnListRanges(count >= ParallelListEntries ? threads : 1, count, [&root](int, std::int64_t from, std::int64_t to) {
    for (std::int64_t k = from; k < to; ++k) {
      root.FaceList[k] = ScreenFaceList[k];
      FaceStraddles[ScreenFaceList[k]] = 0;
    }
  });
  root.FaceCount = count;
  ScreenTreeOn = 255;
  root.X0 = RenderRegion[0];
  root.X1 = RenderRegion[1];
  root.Y0 = RenderRegion[2];
  root.Y1 = RenderRegion[3];
  if (count <= 50) return;
  TreeBuildFailed = 0;
  TreeDepthReached = 0;
  ScreenTreeFaceRefs = count;
  ScreenTreeBuilder main;
  main.Pool = &ScreenTreeNodes;
  main.Count = &ScreenTreeNodeCount;
  main.Marks = &SplitMarks;
  std::vector<std::pair<std::int32_t, int>> pending;
  if (count >= ParallelTreeFacets) PlanSubtrees(main, 0, threads, pending);
  SplitScreenNode(main, 0, 0);
  if (!main.Failed && !pending.empty()) SplitSubtrees(main, pending, threads);
  ReleaseSplitMarks();
  TreeDepthReached = main.DepthReached;
  ScreenTreeFaceRefs += main.Refs;
  TreeBuildFailed = main.Failed ? 1 : 0;
  if (TreeBuildFailed) AbandonTreeBuild();
}

namespace {

void ScreenRange(int f, bool onX, std::int32_t& lo, std::int32_t& hi) {
  const ScreenRect& r = FacetScreenRects[f];
  lo = onX ? r.MinX : r.MinY;
  hi = onX ? r.MaxX : r.MaxY;
}

std::uint8_t ClassifyScreenFace(int f, const ScreenTreeNode& node, bool onX, int middle) {
  std::int32_t lo = 0, hi = 0, otherLo = 0, otherHi = 0;
  ScreenRange(f, onX, lo, hi);
  if (FaceStraddles[f] == 0) {
    if (hi <= middle) return 1;
    if (lo > middle) return 2;
    FaceStraddles[f] = 1;
    return 3;
  }
  ScreenRange(f, !onX, otherLo, otherHi);
  const int start = onX ? node.X0 : node.Y0, end = onX ? node.X1 : node.Y1;
  const int otherStart = onX ? node.Y0 : node.X0, otherEnd = onX ? node.Y1 : node.X1;
  if (otherHi < otherStart || otherLo > otherEnd) return 0;
  if (lo <= start && hi >= end && otherLo <= otherStart && otherHi >= otherEnd) return 0;
  std::uint8_t mark = 0;
  if (lo <= middle && hi >= start) mark |= 1;
  if (hi >= middle + 1 && lo <= end) mark |= 2;
  return mark;
}

// The rectangles' bounds of the facets a child receives, gathered while the
// node's list is classified (the same over any split of the list).
struct ScreenBox {
  std::int32_t MinX = 32767, MaxX = -32768, MinY = 32767, MaxY = -32768;
  void Add(const ScreenRect& r) {
    MinX = std::min<std::int32_t>(MinX, r.MinX);
    MaxX = std::max<std::int32_t>(MaxX, r.MaxX);
    MinY = std::min<std::int32_t>(MinY, r.MinY);
    MaxY = std::max<std::int32_t>(MaxY, r.MaxY);
  }
  void Add(const ScreenBox& b) {
    MinX = std::min(MinX, b.MinX);
    MaxX = std::max(MaxX, b.MaxX);
    MinY = std::min(MinY, b.MinY);
    MaxY = std::max(MaxY, b.MaxY);
  }
};

// Shrinks a child's rectangle to the rectangles of the facets it received.
void FitScreenChild(ScreenTreeNode& child, const ScreenBox& box) {
  child.X0 = static_cast<std::int16_t>(std::max<std::int32_t>(child.X0, box.MinX));
  child.X1 = static_cast<std::int16_t>(std::min<std::int32_t>(child.X1, box.MaxX));
  child.Y0 = static_cast<std::int16_t>(std::max<std::int32_t>(child.Y0, box.MinY));
  child.Y1 = static_cast<std::int16_t>(std::min<std::int32_t>(child.Y1, box.MaxY));
}

}  // namespace

void SplitScreenTreeNode(std::int32_t index, int depth) {
  ScreenTreeBuilder b;
  b.Pool = &ScreenTreeNodes;
  b.Count = &ScreenTreeNodeCount;
  b.Marks = &SplitMarks;
  b.Failed = TreeBuildFailed != 0 || !EnsureSplitMarks(ScreenTreeNodes[static_cast<std::size_t>(index)].FaceCount);
  b.DepthReached = TreeDepthReached;
  if (!b.Failed) SplitScreenNode(b, index, depth);
  TreeDepthReached = b.DepthReached;
  ScreenTreeFaceRefs += b.Refs;
  TreeBuildFailed = b.Failed ? 1 : 0;
}

namespace {

void SplitScreenNode(ScreenTreeBuilder& b, std::int32_t index, int depth) {
  std::vector<ScreenTreeNode>& pool = *b.Pool;
  std::vector<std::uint8_t>& marks = *b.Marks;
  b.DepthReached = std::max(b.DepthReached, depth);
  const ScreenTreeNode node = pool[index];
  const int w = node.X1 - node.X0 + 1, h = node.Y1 - node.Y0 + 1;
  const bool onX = w > h;
  if ((onX ? w : h) <= 6) return;
  const int middle = onX ? (node.X0 + node.X1) / 2 : (node.Y0 + node.Y1) / 2;

  // As in the world tree: a long list is classified and distributed by
  // ranges on the builder's threads, each counting into its own locals.
  const int parts = node.FaceCount >= SpaceTreeParallelSplit ? std::max(b.Threads, 1) : 1;
  RangeCountsOfParts ranges{};
  std::array<ScreenBox, MaxRenderThreads> firstBoxes{}, secondBoxes{};
  OnListRanges(parts, node.FaceCount, [&](int part, std::int64_t from, std::int64_t to) {
    RangeCounts r;
    ScreenBox firstBox, secondBox;
    std::uint8_t* const rangeMarks = marks.data();
    const std::int32_t* const list = node.FaceList;
    for (std::int64_t k = from; k < to; ++k) {
      const std::int32_t f = list[k];
      const std::uint8_t mark = ClassifyScreenFace(f, node, onX, middle);
      rangeMarks[k] = mark;
      r.Lower += mark & 1;
      r.Upper += (mark >> 1) & 1;
      r.Stays += mark == 0;
      if (mark & 1) firstBox.Add(FacetScreenRects[f]);
      if (mark & 2) secondBox.Add(FacetScreenRects[f]);
    }
    ranges[static_cast<std::size_t>(part)] = r;
    firstBoxes[static_cast<std::size_t>(part)] = firstBox;
    secondBoxes[static_cast<std::size_t>(part)] = secondBox;
  });
  const RangeCounts total = AddUpRanges(parts, ranges, firstBoxes, secondBoxes);
  const std::int32_t first = total.Lower, second = total.Upper, stays = total.Stays;
  if (stays == node.FaceCount) return;

  std::int32_t firstIndex = 0, secondIndex = 0;
  std::int32_t* stayList = nullptr;
  auto makeChild = [&](std::int32_t count, bool isSecond) -> std::int32_t {
    std::int32_t* list = NewList<std::int32_t>(count);
    if (list == nullptr) return -1;
    const std::int32_t child = NextNode(pool, *b.Count);
    if (child < 0) {
      FreeList(list, count);
      return -1;
    }
    ScreenTreeNode& c = pool[child];
    c = node;
    c.FaceCount = 0;
    c.FaceList = list;
    c.FirstChild = c.SecondChild = 0;
    const auto cut = static_cast<std::int16_t>(isSecond ? middle + 1 : middle);
    if (onX)
      (isSecond ? c.X0 : c.X1) = cut;
    else
      (isSecond ? c.Y0 : c.Y1) = cut;
    (isSecond ? pool[index].SecondChild : pool[index].FirstChild) = child;
    return child;
  };
  if (first > 0 && (firstIndex = makeChild(first, false)) < 0) b.Failed = true;
  if (!b.Failed && second > 0 && (secondIndex = makeChild(second, true)) < 0)
    b.Failed = true;
  if (!b.Failed && stays > 0 && (stayList = NewList<std::int32_t>(stays)) == nullptr)
    b.Failed = true;
  if (b.Failed) {
    DropChild(pool, firstIndex, first, pool[index].FirstChild);
    DropChild(pool, secondIndex, second, pool[index].SecondChild);
    return;
  }

  DistributeByMarks(parts, node.FaceList, node.FaceCount, marks.data(), ranges,
                    firstIndex > 0 ? pool[firstIndex].FaceList : nullptr,
                    secondIndex > 0 ? pool[secondIndex].FaceList : nullptr, stayList, [](std::int32_t&) {});
  const std::int32_t kept = stays;
  if (firstIndex > 0) pool[firstIndex].FaceCount = first;
  if (secondIndex > 0) pool[secondIndex].FaceCount = second;
  if (firstIndex > 0) FitScreenChild(pool[firstIndex], firstBoxes[0]);
  if (secondIndex > 0) FitScreenChild(pool[secondIndex], secondBoxes[0]);
  ScreenTreeNode& self = pool[index];
  FreeList(self.FaceList, self.FaceCount);
  self.FaceList = stayList;
  self.FaceCount = kept;
  b.Refs += first + second + stays - node.FaceCount;

  if (depth >= 15) return;
  for (const std::int32_t child : {firstIndex, secondIndex}) {
    if (b.Failed || child <= 0 || pool[child].FaceCount <= 20) continue;
    if (depth + 1 == b.StopDepth)
      b.Pending->emplace_back(child, depth + 1);
    else
      SplitScreenNode(b, child, depth + 1);
  }
}

}  // namespace

void FreeScreenTreeNode(std::int32_t index) {
  ScreenTreeNode& node = ScreenTreeNodes[index];
  FreeList(node.FaceList, node.FaceCount);
  node.FaceCount = 0;
  const std::int32_t first = node.FirstChild, second = node.SecondChild;
  if (first != 0) FreeScreenTreeNode(first);
  if (second != 0) FreeScreenTreeNode(second);
  ScreenTreeNodes[index].FirstChild = ScreenTreeNodes[index].SecondChild = 0;
}

// ---- Release ---------------------------------------------------------------

void FreeRenderTrees() {
  ++ScreenTreeGeneration;
  FreeSpaceTreeNode(0);
  FreeScreenTreeNode(0);
  SpaceTreeOn = 0;
  ScreenTreeOn = 0;
  if (SpaceTreeNodes.size() > TreePoolNodes) {
    SpaceTreeNodes.resize(TreePoolNodes);
    SpaceTreeNodes.shrink_to_fit();
  }
  if (ScreenTreeNodes.size() > TreePoolNodes) {
    ScreenTreeNodes.resize(TreePoolNodes);
    ScreenTreeNodes.shrink_to_fit();
  }
}

std::size_t RenderTreeBytes() {
  return ListBytes + SpaceTreeNodes.capacity() * sizeof(SpaceTreeNode) +
         ScreenTreeNodes.capacity() * sizeof(ScreenTreeNode);
}

}  // namespace hv
