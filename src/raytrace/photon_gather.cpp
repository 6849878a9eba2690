// Photon gathering (photon_gather.h).
//
// Contents: work arrays / one map's search / coverage / per light /
// entry points
#include "raytrace/photon_gather.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "environment/lights.h"
#include "raytrace/photon_map.h"
#include "raytrace/photon_shooting.h"
#include "raytrace/render_lights.h"

namespace hv {

namespace {

constexpr double Pi = 3.141592653589793;
// log(2.718281828), the base of the estimate's filter.
const double FilterBaseLog = std::log(2.718281828);

double Dot3(const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// ---- Work arrays -----------------------------------------------------------------

void PreparePhotonGatherArrays(int threads, int globalCount, int causticCount, int lights) {
  const int k = std::max({globalCount, causticCount, 1});
  const int g = std::max(PhotonGatherRadius[0], PhotonGatherRadius[1]);
  for (int t = 1; t <= MaxRenderThreads; ++t) {
    PhotonGatherBlock& b = PhotonGatherArrays[static_cast<std::size_t>(t)];
    if (t > threads) {
      b = PhotonGatherBlock{};
      continue;
    }
    b.HeapDistances.assign(static_cast<std::size_t>(k) + 2, 0);
    b.HeapIndices.assign(static_cast<std::size_t>(k) + 2, 0);
    b.Candidates.assign(2 * static_cast<std::size_t>(k) + 64, {});
    b.Accepted.assign(static_cast<std::size_t>(k) + 1, {});
    for (auto& list : b.PhotonPrevious) list.assign(static_cast<std::size_t>(std::max(globalCount, 0)) + 1, 0);
    for (auto& list : b.CausticPrevious) list.assign(static_cast<std::size_t>(std::max(causticCount, 0)) + 1, 0);
    b.PhotonPreviousCount.fill(0);
    b.CausticPreviousCount.fill(0);
    b.Estimates.assign(static_cast<std::size_t>(std::max(lights, 0)) + 1, PhotonEstimate{});
    b.EstimateCache.assign(static_cast<std::size_t>(std::max(lights, 0)) * PhotonGatherDepths, PhotonEstimate{});
    for (auto& key : b.GatherKeys) key = PhotonGatherBlock::GatherKey{};
    b.Coverage.assign(static_cast<std::size_t>(g + 1) * (g + 1), 0);
  }
}

void ClearPhotonGatherHistory() {
  for (PhotonGatherBlock& b : PhotonGatherArrays) {
    b.PhotonPreviousCount.fill(0);
    b.CausticPreviousCount.fill(0);
  }
}

void FreePhotonGatherArrays() {
  for (PhotonGatherBlock& b : PhotonGatherArrays) b = PhotonGatherBlock{};
}

// ---- One map's search ------------------------------------------------------------

namespace {

// One map's k-nearest search. The candidates (squared distance, photon)
// gather in the thread's candidate block; whenever it fills, the k nearest
// are selected and the k-th of them bounds every later candidate, so the
// bound only shrinks. The photons of the thread's last search at this
// depth give the first bound: k photons lie within the farthest of them.
// The k nearest photons within the initial radius are held at the end,
// the same photons as a max-heap of k would hold (photons at exactly the
// same distance aside, where either may be taken), in no fixed order.
struct MapSearch {
  PhotonGatherBlock& block;
  const PhotonSearchNode* nodes;
  const PhotonRangeBox* boxes;
  int k;
  Coords3 p;
  double radius2;                    // strictly within the initial radius
  mutable double bound2 = HUGE_VAL;  // and no farther than this
  mutable std::int32_t held = 0;     // candidates 0..held - 1

  double Distance2(std::int32_t i) const {
    const auto& q = nodes[i].Position;
    const double dx = double(q[0]) - p[0], dy = double(q[1]) - p[1], dz = double(q[2]) - p[2];
    return dx * dx + dy * dy + dz * dz;
  }

  // Whether a photon at squared distance d2 (or anything at least that far)
  // could be among the k nearest.
  bool Takes(double d2) const { return d2 < radius2 && d2 <= bound2; }

  // Keeps the k nearest candidates and bounds the rest by the k-th.
  void Select() const {
    PhotonCandidate* c = block.Candidates.data();
    std::nth_element(c, c + (k - 1), c + held,
                     [](const PhotonCandidate& a, const PhotonCandidate& b) { return a.Distance2 < b.Distance2; });
    bound2 = c[k - 1].Distance2;
    held = k;
  }

  void Offer(std::int32_t i, double d2) const {
    if (!Takes(d2)) return;
    block.Candidates[static_cast<std::size_t>(held++)] = {d2, i};
    if (held == static_cast<std::int32_t>(block.Candidates.size())) Select();
  }

  void Consider(std::int32_t i) const { Offer(i, Distance2(i)); }

  // The first bound from a previous list (indices outside 0..count - 1
  // skipped): when k of its photons lie within the initial radius, the k
  // nearest lie no farther than the farthest of them.
  void Prime(const std::vector<std::int32_t>& list, std::int32_t primed, std::int32_t count) const {
    if (primed < k) return;
    double farthest = 0;
    int within = 0;
    for (std::int32_t e = 1; e <= primed; ++e) {
      const std::int32_t i = list[static_cast<std::size_t>(e)];
      if (i < 0 || i >= count) continue;
      const double d2 = Distance2(i);
      if (!(d2 < radius2)) continue;
      ++within;
      farthest = std::max(farthest, d2);
    }
    if (within >= k) bound2 = farthest;
  }

  // The squared distance from p to the box of range h: no photon of the
  // range lies nearer, as each of its photons' Distance2 sums squares no
  // smaller (the same roundings of larger values).
  bool Beyond(std::size_t h) const {
    if (boxes == nullptr) return false;
    const PhotonRangeBox& box = boxes[h];
    double d2 = 0;
    for (int a = 0; a < 3; ++a) {
      const double below = double(box.Low[a]) - p[a], above = p[a] - double(box.High[a]);
      const double gap = below > 0 ? below : above > 0 ? above : 0.0;
      d2 += gap * gap;
    }
    return !Takes(d2);
  }

  // Range h, (first, count). A range whose box lies beyond the bound is
  // passed over: none of its photons could be taken.
  void Walk(std::int32_t first, std::int32_t count, std::size_t h) const {
    for (;;) {
      if (count <= 0 || Beyond(h)) return;
      if (count <= PhotonBucketSize) break;
      const std::int32_t half = count / 2, node = first + half;
      const PhotonSearchNode& n = nodes[node];
      const int axis = static_cast<int>(n.SplitAxis);
      const double e = axis & 1 ? p[0] - n.Position[0]
                       : axis & 2 ? p[1] - n.Position[1]
                       : axis & 4 ? p[2] - n.Position[2] : 0.0;
      // The near side first; the far side only when the bound (as it
      // stands after the near side) still reaches across the split: every
      // photon beyond it lies at least |e| away. The far side is walked by
      // this loop, not by a call.
      if (e > 0) {
        Walk(node + 1, count - half - 1, 2 * h + 1);
        if (!Takes(e * e)) return;
        Consider(node);
        count = half;
        h = 2 * h;
      } else {
        Walk(first, half, 2 * h);
        if (!Takes(e * e)) return;
        Consider(node);
        first = node + 1;
        count = count - half - 1;
        h = 2 * h + 1;
      }
    }
    // A bucket: the distances first, then the offers.
    double d2[PhotonBucketSize];
    for (std::int32_t a = 0; a < count; ++a) d2[a] = Distance2(first + a);
    for (std::int32_t a = 0; a < count; ++a) Offer(first + a, d2[a]);
  }

  // The k nearest into positions 1..FoundCount of the held arrays, as
  // distances; the found radius is the largest of them, and the search
  // limit that radius once k are held (else the initial radius).
  void Finish() const {
    if (held > k) Select();
    PhotonGatherBlock& b = block;
    const PhotonCandidate* c = b.Candidates.data();
    double* distances = b.HeapDistances.data();
    std::int32_t* indices = b.HeapIndices.data();
    double largest2 = -1;
    for (std::int32_t a = 0; a < held; ++a) {
      distances[a + 1] = c[a].Distance2;
      indices[a + 1] = c[a].Index;
      largest2 = std::max(largest2, c[a].Distance2);
    }
    SquareRoots(distances + 1, held);
    b.FoundCount = held;
    b.FoundRadius = held > 0 ? std::sqrt(largest2) : -1;
    if (held >= k) b.SetSearchLimit(b.FoundRadius);
  }

  // The held squares into distances, two at a time (the same correctly
  // rounded root as one at a time).
  static void SquareRoots(double* v, std::int32_t n) {
    std::int32_t a = 0;
#if defined(__SSE2__)
    for (; a + 2 <= n; a += 2) _mm_storeu_pd(v + a, _mm_sqrt_pd(_mm_loadu_pd(v + a)));
#endif
    for (; a < n; ++a) v[a] = std::sqrt(v[a]);
  }
};

// The largest k the thread's arrays hold: positions 1..k of the held
// arrays, and twice that many candidates.
int MaxGatherCount(const PhotonGatherBlock& b) {
  return std::min(static_cast<int>(b.HeapDistances.size()) - 2, static_cast<int>(b.Candidates.size()) / 2);
}

// The photons a search may walk: the balanced ones (none before balancing).
std::int32_t SearchedCount(const PhotonMapStore& map) {
  return std::min(map.Count, static_cast<std::int32_t>(map.Nodes.size()));
}

// The range boxes of the tree over photons 0..count - 1, when they were made
// for it.
const PhotonRangeBox* BoxesFor(const PhotonMapStore& map, std::int32_t count) {
  return map.Boxes.empty() || static_cast<std::size_t>(count) != map.Nodes.size() ? nullptr : map.Boxes.data();
}

struct MapChoice {
  bool caustic;
  int k;
  Coords3 n;
  double planeLimit;
};

void SearchMap(int thread, const MapChoice& choice, const Coords3& p, int depth) {
  PhotonGatherBlock& b = PhotonGatherArrays[static_cast<std::size_t>(thread)];
  PhotonMapStore& map = choice.caustic ? CausticPhotonMap : PhotonMap;
  auto& previous = choice.caustic ? b.CausticPrevious : b.PhotonPrevious;
  auto& previousCount = choice.caustic ? b.CausticPreviousCount : b.PhotonPreviousCount;
  const int k = std::min<int>(choice.k, MaxGatherCount(b));
  const std::int32_t count = SearchedCount(map);
  if (k < 1 || count < 1) return;
  const double radius = PhotonSearchRadius[choice.caustic ? 1 : 0];
  const MapSearch search{b, map.Nodes.data(), BoxesFor(map, count), k, p, radius * radius};
  b.FoundCount = 0;
  b.SetSearchLimit(radius);
  b.FoundRadius = -1;
  const bool listed = depth < PhotonGatherDepths;
  const std::int32_t primed = listed ? previousCount[static_cast<std::size_t>(depth)] : 0;
  auto& list = previous[static_cast<std::size_t>(listed ? depth : 0)];
  search.Prime(list, primed, count);
  search.Walk(0, count, 1);
  search.Finish();
  if (b.FoundCount <= 2 || b.FoundRadius <= 1e-9) return;

  const Coords3& g = RayContexts[thread].GatherNormal;
  double reach = 0;  // the farthest accepted photon
  int accepted = 0;
  Coords3 s{};
  for (int pos = 1; pos <= b.FoundCount; ++pos) {
    const std::int32_t i = b.HeapIndices[static_cast<std::size_t>(pos)];
    const double d = b.HeapDistances[static_cast<std::size_t>(pos)];
    if (listed && pos < static_cast<int>(list.size())) list[static_cast<std::size_t>(pos)] = i;
    const PhotonRecord& photon = map.Photons[static_cast<std::size_t>(i)];
    const double c = -(photon.PhotonDirection[0] * choice.n[0] + photon.PhotonDirection[1] * choice.n[1] +
                       photon.PhotonDirection[2] * choice.n[2]) / 32767;
    if (c <= 0) continue;
    double q = 0, h = 0;
    if (d > 0) {
      q = (d / b.FoundRadius) * (d / b.FoundRadius);
      const Coords3 o{photon.PhotonPosition[0] - p[0], photon.PhotonPosition[1] - p[1],
                      photon.PhotonPosition[2] - p[2]};
      h = Dot3(o, g) / d;
    }
    if (!(std::fabs(q * q * h) < choice.planeLimit)) continue;
    for (int a = 0; a < 3; ++a) s[a] += photon.PhotonNormal[a];
    ++accepted;
    b.Accepted[static_cast<std::size_t>(accepted)] = {i, c, d};
    reach = std::max(reach, d);
  }
  b.SearchLimit = b.FoundRadius = reach;
  if (listed) previousCount[static_cast<std::size_t>(depth)] = std::min<std::int32_t>(b.FoundCount, static_cast<std::int32_t>(list.size()) - 1);

  const double R = b.FoundRadius;
  if (accepted <= 2 || R <= 1e-9) return;
  const double coverage = PhotonDiscCoverage(thread, choice.caustic, accepted, p, s);
  if (coverage <= 1e-9) return;
  const int half = choice.caustic ? 4 : 0;
  const double area = Pi * R * R * coverage;
  // The filter of a photon at distance d: 2.718281828 to the power
  // -1.953 d^2 / 2R^2, taken as exp of the power times the base's log.
  const double exponentScale = -1.953 / (2 * R * R) * FilterBaseLog;
  const double weightScale = 0.918 / area;
  // The sums of one light run in registers while its photons follow one
  // another; the same single-precision additions in the same order as on
  // the estimate itself.
  std::int32_t runSlot = 0;
  float density = 0, red = 0, green = 0, blue = 0;
  const std::size_t h0 = static_cast<std::size_t>(half);
  auto flush = [&] {
    if (runSlot == 0) return;
    PhotonEstimate& e = b.Estimates[static_cast<std::size_t>(runSlot)];
    e[h0] = density;
    e[h0 + 1] = red;
    e[h0 + 2] = green;
    e[h0 + 3] = blue;
  };
  for (int a = 1; a <= accepted; ++a) {
    const PhotonAcceptedEntry& entry = b.Accepted[static_cast<std::size_t>(a)];
    const PhotonRecord& photon = map.Photons[static_cast<std::size_t>(entry.Index)];
    const int light = photon.PhotonLight;
    if (light < 1 || light >= ObjectSlotCount) continue;
    const std::int32_t slot = PhotonLightIndex[light];
    if (slot < 1 || slot >= static_cast<std::int32_t>(b.Estimates.size())) continue;
    const double g = std::exp(entry.Distance * entry.Distance * exponentScale);
    const double w = weightScale * (1 - (1 - g) * 1.165294576) * (0.1 * entry.Cosine + 0.4);
    if (w <= 1e-9) continue;
    const double power = choice.caustic ? CausticPhotonPower[light] : LightRecords[light].PhotonPower[0];
    const double f = power * w;
    if (slot != runSlot) {
      flush();
      runSlot = slot;
      const PhotonEstimate& e = b.Estimates[static_cast<std::size_t>(slot)];
      density = e[h0];
      red = e[h0 + 1];
      green = e[h0 + 2];
      blue = e[h0 + 3];
    }
    density += static_cast<float>(f);
    red += static_cast<float>(photon.PhotonColour[0] * f);
    green += static_cast<float>(photon.PhotonColour[1] * f);
    blue += static_cast<float>(photon.PhotonColour[2] * f);
  }
  flush();
}

}  // namespace

int FindNearestPhotons(int thread, bool caustic, const Coords3& p, int k, double radius) {
  PhotonGatherBlock& b = PhotonGatherArrays[static_cast<std::size_t>(thread)];
  PhotonMapStore& map = caustic ? CausticPhotonMap : PhotonMap;
  k = std::min<int>(k, MaxGatherCount(b));
  const std::int32_t count = SearchedCount(map);
  if (k < 1 || count < 1) return 0;
  const MapSearch search{b, map.Nodes.data(), BoxesFor(map, count), k, p, radius * radius};
  b.FoundCount = 0;
  b.SetSearchLimit(radius);
  b.FoundRadius = -1;
  search.Walk(0, count, 1);
  search.Finish();
  return b.FoundCount;
}

// ---- Coverage --------------------------------------------------------------------

namespace {

// nearbyint (to nearest, ties to even) of a value held in [-1, g + 1]
// first (NaN to -1): adding and taking away 1.5 x 2^52 rounds in the
// default mode without a library call.
int RoundToCell(double value, int g) {
  constexpr double Shift = 6755399441055744.0;
  const double held = value > -1.0 ? std::min(value, g + 1.0) : -1.0;
  return static_cast<int>((held + Shift) - Shift);
}

// Makes the start grid of a map for grid size g: bit 1 on every cell
// (1..g, 1..g) outside the disc of radius s about (s, s). Such a cell is
// never counted, so marking it at once changes no count.
void PrepareCoverageStart(PhotonGatherBlock& b, std::size_t m, int g, double s) {
  const int side = g + 1;
  if (b.CoverageStartSide[m] == side) return;
  auto& grid = b.CoverageStart[m];
  grid.assign(static_cast<std::size_t>(side) * side, 0);
  int inside = 0;
  for (int j = 1; j <= g; ++j)
    for (int i = 1; i <= g; ++i) {
      if ((i - s) * (i - s) + (j - s) * (j - s) >= s * s)
        grid[static_cast<std::size_t>(j * side + i)] = 1;
      else
        ++inside;
    }
  b.CoverageStartSide[m] = side;
  b.CoverageInside[m] = inside;
}

}  // namespace

namespace {

// The plane axes e1, e2 of the coverage grid from the normal sum S.
void CoverageAxes(const Coords3& S, Coords3& e1, Coords3& e2) {
  e1 = std::fabs(S[1]) < 1.0 / 64 && std::fabs(S[0]) < 1.0 / 64 ? Coords3{-S[2], 0, S[0]} : Coords3{S[1], -S[0], 0};
  const double l1 = std::sqrt(Dot3(e1, e1));
  if (l1 > 1e-9) e1 = {e1[0] / l1, e1[1] / l1, e1[2] / l1};
  e2 = {S[1] * e1[2] - S[2] * e1[1], S[2] * e1[0] - S[0] * e1[2], S[0] * e1[1] - S[1] * e1[0]};
  const double l2 = std::sqrt(Dot3(e2, e2));
  if (l2 > 1e-9) e2 = {e2[0] / l2, e2[1] / l2, e2[2] / l2};
}

// Grids up to this side are held as one 64-bit row of cells per line.
constexpr int CoverageRowBits = 62;

}  // namespace

double PhotonDiscCoverage(int thread, bool caustic, int accepted, const Coords3& p, const Coords3& S) {
  PhotonGatherBlock& b = PhotonGatherArrays[static_cast<std::size_t>(thread)];
  const PhotonMapStore& map = caustic ? CausticPhotonMap : PhotonMap;
  const int g = PhotonGatherRadius[caustic ? 1 : 0];
  if (g < 1) return 0;
  const std::size_t side = static_cast<std::size_t>(g) + 1;
  const double s = (g - 1) / 2.0;
  const double A = Pi * s * s;
  if (A <= 0) return 0;
  const std::size_t m = caustic ? 1 : 0;
  PrepareCoverageStart(b, m, g, s);
  const double t = std::sqrt(A / (accepted * Pi));
  const int span = static_cast<int>(std::floor(t)) + 1;
  const double T = (t + 1) * (t + 1);
  Coords3 e1, e2;
  CoverageAxes(S, e1, e2);
  const bool flat = Dot3(S, S) == 0;
  const double scale = s / b.FoundRadius;
  const auto cellOf = [&](int a, int& x, int& y) {
    const auto& q = map.Photons[static_cast<std::size_t>(b.Accepted[static_cast<std::size_t>(a)].Index)].PhotonPosition;
    const Coords3 o{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double u = flat ? 0 : Dot3(o, e1), v = flat ? 0 : Dot3(o, e2);
    x = std::clamp(RoundToCell(u * scale + s, g), 0, g);
    y = std::clamp(RoundToCell(v * scale + s, g), 0, g);
  };

  if (g <= CoverageRowBits && 2 * span + 1 <= 64) {
    // A counted cell is one inside the disc within T of the cell of some
    // photon (each photon's cell taken once): the union of the photons'
    // small discs, row by row as bit sets, then counted inside the disc.
    std::uint64_t covered[CoverageRowBits + 1] = {}, seen[CoverageRowBits + 1] = {};
    std::uint64_t* inside = b.CoverageInsideRows[m].data();
    if (b.CoverageDiscSide[m] != g) {
      const std::uint8_t* start = b.CoverageStart[m].data();
      for (int j = 0; j <= g; ++j) {
        inside[j] = 0;
        for (int i = 1; i <= g; ++i)
          if (j > 0 && start[static_cast<std::size_t>(j) * side + static_cast<std::size_t>(i)] == 0)
            inside[j] |= std::uint64_t{1} << i;
      }
      b.CoverageDiscSide[m] = g;
      b.CoverageDiscCount[m] = -1;
    }
    // The small disc about a cell, one row per line offset -span..span,
    // bit span + dx for column offset dx; it depends on the accepted count
    // alone (for this grid).
    std::uint64_t* disc = b.CoverageDiscRows[m].data();
    if (b.CoverageDiscCount[m] != accepted) {
      for (int dy = -span; dy <= span; ++dy) {
        disc[dy + span] = 0;
        for (int dx = -span; dx <= span; ++dx)
          if (dx * dx + dy * dy < T) disc[dy + span] |= std::uint64_t{1} << (dx + span);
      }
      b.CoverageDiscCount[m] = accepted;
    }
    const std::uint64_t columns = ((std::uint64_t{1} << g) - 1) << 1;  // columns 1..g
    for (int a = 1; a <= accepted; ++a) {
      int x = 0, y = 0;
      cellOf(a, x, y);
      const std::uint64_t own = std::uint64_t{1} << x;
      if (seen[y] & own) continue;
      seen[y] |= own;
      const int j0 = std::max(y - span, 1), j1 = std::min(y + span, g);
      const int shift = x - span;
      for (int j = j0; j <= j1; ++j) {
        const std::uint64_t row = disc[j - y + span];
        covered[j] |= (shift >= 0 ? row << shift : row >> -shift) & columns;
      }
    }
    int count = 0;
    for (int j = 1; j <= g; ++j) count += std::popcount(covered[j] & inside[j]);
    return count / A;
  }

  if (b.Coverage.size() < side * side) b.Coverage.assign(side * side, 0);
  std::copy_n(b.CoverageStart[m].begin(), side * side, b.Coverage.begin());
  std::uint8_t* grid = b.Coverage.data();
  // Once every cell inside the disc is counted no photon can add more.
  const int inside = b.CoverageInside[m];
  int count = 0;
  for (int a = 1; a <= accepted && count < inside; ++a) {
    int x = 0, y = 0;
    cellOf(a, x, y);
    std::uint8_t& own = grid[static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)];
    if (own & 2) continue;
    own |= 2;
    const int i0 = std::max(x - span, 1), i1 = std::min(x + span, g);
    const int j0 = std::max(y - span, 1), j1 = std::min(y + span, g);
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        std::uint8_t& c = grid[static_cast<std::size_t>(j) * side + static_cast<std::size_t>(i)];
        if (c & 1) continue;
        if ((i - x) * (i - x) + (j - y) * (j - y) < T) {
          c |= 1;
          ++count;
        }
      }
  }
  return count / A;
}

// ---- Entry points ------------------------------------------------------------------

namespace {

// One half (0 global, 4 caustic) of a light's estimate: its colour capped
// by the light's, added to sum with photon illumination on, else kept in e.
// When `cache` is given it receives the half as the later samples of the
// pixel reuse it.
void FinishHalf(PhotonEstimate& e, int half, const Coords3& light, Coords3& sum, PhotonEstimate* cache) {
  const std::size_t h = static_cast<std::size_t>(half);
  if (cache != nullptr) (*cache)[h] = 0;
  if (!(e[h] > 0)) return;
  Coords3 col{};
  for (int c = 0; c < 3; ++c) col[c] = std::min<double>(e[h + 1 + static_cast<std::size_t>(c)] / 255.0, light[c]);
  if (cache != nullptr) {
    (*cache)[h] = std::min(e[h], 1.0f);
    for (int c = 0; c < 3; ++c) (*cache)[h + 1 + static_cast<std::size_t>(c)] = static_cast<float>(col[c]);
  }
  if (Trace.PhotonIlluminationOn) {
    for (int c = 0; c < 3; ++c) sum[c] += col[c];
    return;
  }
  e[h] = std::min(e[h], 1.0f);
  for (int c = 0; c < 3; ++c) e[h + 1 + static_cast<std::size_t>(c)] = static_cast<float>(col[c]);
}

// The same half copied from the cache of an earlier sample of the pixel.
void ReuseHalf(PhotonEstimate& e, int half, const PhotonEstimate& cache, Coords3& sum) {
  const std::size_t h = static_cast<std::size_t>(half);
  e[h] = cache[h];
  if (!(cache[h] > 0)) return;
  for (std::size_t c = 0; c < 3; ++c) {
    if (Trace.PhotonIlluminationOn)
      sum[c] += cache[h + 1 + c];
    else
      e[h + 1 + c] = cache[h + 1 + c];
  }
}

// A hit close enough to the last fresh gather at this depth of the same
// pixel to take its estimates: same object, normal within 0.1 per
// component, point nearer than max(2.5, 0.001 x the photon scene radius).
bool MayReuseGather(const PhotonGatherBlock& b, const RayContext& ctx, int object, const Coords3& p, int depth) {
  if (!ctx.GatherReuse || depth > PhotonGatherDepths - 1) return false;
  const PhotonGatherBlock::GatherKey& key = b.GatherKeys[static_cast<std::size_t>(depth)];
  if (key.Object != object) return false;
  for (int c = 0; c < 3; ++c)
    if (!(std::fabs(key.Normal[c] - ctx.GatherNormal[c]) < 0.1)) return false;
  const double dx = key.Point[0] - p[0], dy = key.Point[1] - p[1], dz = key.Point[2] - p[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz) < std::max(2.5, 0.001 * PhotonSceneSphere[3]);
}

}  // namespace

Coords3 GatherPhotons(int thread, int hitObject, const Coords3& p, const Coords3& n) {
  PhotonGatherBlock& b = PhotonGatherArrays[static_cast<std::size_t>(thread)];
  Coords3 sum{};
  if (b.HeapDistances.empty()) return sum;
  for (PhotonEstimate& e : b.Estimates) e.fill(0);
  RayContext& ctx = RayContexts[thread];
  const int depth = std::max(ctx.RayLevel, 0);
  const std::size_t lights = b.Estimates.size() - 1;
  const bool store = ctx.SupersampleActive != 0 && depth < PhotonGatherDepths &&
                     b.EstimateCache.size() >= lights * PhotonGatherDepths;
  auto cacheOf = [&](std::int32_t slot) {
    return &b.EstimateCache[static_cast<std::size_t>(depth) * lights + static_cast<std::size_t>(slot - 1)];
  };
  auto eachLight = [&](auto body) {
    for (int o = 1; o <= ObjectCount; ++o) {
      const std::int32_t slot = PhotonLightIndex[o];
      if (slot < 1 || slot >= static_cast<std::int32_t>(b.Estimates.size())) continue;
      body(o, slot, b.Estimates[static_cast<std::size_t>(slot)]);
    }
  };
  if (store && MayReuseGather(b, ctx, hitObject, p, depth)) {
    eachLight([&](int, std::int32_t slot, PhotonEstimate& e) {
      ReuseHalf(e, 0, *cacheOf(slot), sum);
      ReuseHalf(e, 4, *cacheOf(slot), sum);
    });
  } else {
    if (PhotonMap.Count <= 10 && CausticPhotonMap.Count <= 10) return sum;
    if (PhotonMap.Count > 10) SearchMap(thread, {false, PhotonGatherCountSetting, ctx.GatherNormal, 0.342}, p, depth);
    if (CausticPhotonMap.Count > 10) SearchMap(thread, {true, CausticGatherCountSetting, n, 0.34}, p, depth);
    eachLight([&](int o, std::int32_t slot, PhotonEstimate& e) {
      const auto& c = LightRecords[o].LightColour;
      const Coords3 light{c[0], c[1], c[2]};
      FinishHalf(e, 0, light, sum, store ? cacheOf(slot) : nullptr);
      FinishHalf(e, 4, light, sum, store ? cacheOf(slot) : nullptr);
    });
    if (store) {
      ctx.GatherCached = -1;
      b.GatherKeys[static_cast<std::size_t>(depth)] = {p, ctx.GatherNormal, hitObject};
    }
  }
  if (Trace.PhotonIlluminationOn)
    for (int c = 0; c < 3; ++c) sum[c] *= ctx.SurfaceColour[c];
  return sum;
}

Coords3 PhotonLightContribution(int thread, int light, double visible) {
  const PhotonGatherBlock& b = PhotonGatherArrays[static_cast<std::size_t>(thread)];
  if (light < 1 || light >= ObjectSlotCount) return {};
  const std::int32_t slot = PhotonLightIndex[light];
  if (slot < 1 || slot >= static_cast<std::int32_t>(b.Estimates.size())) return {};
  const PhotonEstimate& e = b.Estimates[static_cast<std::size_t>(slot)];
  const Coords3& surface = RayContexts[thread].SurfaceColour;
  Coords3 r{};
  if (e[0] > 0) {
    double w = 1;
    if (visible > 0) w = std::min((1 - visible) / e[0], 1.0);
    if (w > 0)
      for (int c = 0; c < 3; ++c) r[c] = w * e[static_cast<std::size_t>(1 + c)] * surface[c];
  }
  if (e[4] > 0)
    for (int c = 0; c < 3; ++c) r[c] += e[static_cast<std::size_t>(5 + c)] * surface[c];
  return r;
}

}  // namespace hv
