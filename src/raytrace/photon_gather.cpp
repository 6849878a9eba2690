// Photon gathering (photon_gather.h).
//
// Contents: work arrays / one map's search / coverage / per light /
// entry points
#include "raytrace/photon_gather.h"

#include <algorithm>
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
    b.Scratch.assign(b.Candidates.size(), 0);
    b.Accepted.assign(static_cast<std::size_t>(k) + 2, {});
    for (auto& list : b.PhotonPrevious) list.assign(static_cast<std::size_t>(std::max(globalCount, 0)) + 1, 0);
    for (auto& list : b.CausticPrevious) list.assign(static_cast<std::size_t>(std::max(causticCount, 0)) + 1, 0);
    for (auto& list : b.PhotonPreviousDistances) list.assign(static_cast<std::size_t>(std::max(globalCount, 0)) + 1, 0);
    for (auto& list : b.CausticPreviousDistances)
      list.assign(static_cast<std::size_t>(std::max(causticCount, 0)) + 1, 0);
    b.PreviousSearches = {};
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
    b.PreviousSearches = {};
  }
}

void FreePhotonGatherArrays() {
  for (PhotonGatherBlock& b : PhotonGatherArrays) b = PhotonGatherBlock{};
}

// ---- One map's search ------------------------------------------------------------

namespace {

// One map's k-nearest search. The candidates (squared distance, photon)
// gather in the thread's candidate block, each written and then kept or
// not by one comparison; whenever the block fills, the k nearest are kept
// in the order they came and the k-th of them bounds every later
// candidate, so the bound only shrinks. The photons of the thread's last
// search at this depth give the first bound: k photons lie within the
// farthest of them. At the end the k nearest photons within the initial
// radius are held in the order the walk met them (of photons at exactly
// the k-th distance, the first met).
static_assert(sizeof(PhotonSearchNode) == 16, "a search node loads as four floats");

struct MapSearch {
  PhotonGatherBlock& block;
  const PhotonSearchNode* nodes;
  const PhotonRangeBox* boxes;
  int k;
  Coords3 p;
  double radius2;  // strictly within the initial radius
  // A photon is taken at a squared distance no larger than this: the
  // largest value below radius2 while no bound is known, then the bound.
  mutable double take2 = radius2 > 0 ? std::nextafter(radius2, 0.0) : -1.0;
  mutable std::int32_t held = 0;  // candidates 0..held - 1
  PhotonCandidate* candidates = block.Candidates.data();
  std::int32_t room = static_cast<std::int32_t>(block.Candidates.size());

  double Distance2(std::int32_t i) const {
    const auto& q = nodes[i].Position;
    const double dx = double(q[0]) - p[0], dy = double(q[1]) - p[1], dz = double(q[2]) - p[2];
    return dx * dx + dy * dy + dz * dz;
  }

  // Whether a photon at squared distance d2 (or anything at least that far)
  // could be among the k nearest.
  bool Takes(double d2) const { return d2 <= take2; }

  // The k-th smallest squared distance of the held candidates (held > k).
  // When only a few are to go, the held - k + 1 largest are kept aside;
  // otherwise the distances alone are selected. With the few kept aside,
  // `farther` receives how many candidates lie beyond the k-th (each of
  // them is among those kept); else -1.
  double KthDistance(std::int32_t* farther = nullptr) const {
    const std::int32_t drop = held - k;
    if (drop < 32) {
      // The drop + 1 largest as a heap with the least of them at its root:
      // a later candidate replaces the root only when larger, and sinks to
      // its place in at most five steps.
      const PhotonCandidate* const c = candidates;
      const std::int32_t n = held, m = drop + 1;
      double top[32];
      const auto sink = [&](std::int32_t at) {
        const double v = top[at];
        for (;;) {
          std::int32_t child = 2 * at + 1;
          if (child >= m) break;
          if (child + 1 < m && top[child + 1] < top[child]) ++child;
          if (!(top[child] < v)) break;
          top[at] = top[child];
          at = child;
        }
        top[at] = v;
      };
      for (std::int32_t a = 0; a < m; ++a) top[a] = c[a].Distance2;
      for (std::int32_t at = m / 2 - 1; at >= 0; --at) sink(at);
      for (std::int32_t a = m; a < n; ++a) {
        const double v = c[a].Distance2;
        if (!(v > top[0])) continue;
        top[0] = v;
        sink(0);
      }
      const double least = top[0];  // the smallest kept
      if (farther != nullptr) {
        std::int32_t beyond = 0;
        for (std::int32_t a = 1; a < m; ++a) beyond += top[a] > least;
        *farther = beyond;
      }
      return least;
    }
    if (farther != nullptr) *farther = -1;
    double* d = block.Scratch.data();
    for (std::int32_t a = 0; a < held; ++a) d[a] = candidates[a].Distance2;
    std::nth_element(d, d + (k - 1), d + held);
    return d[k - 1];
  }

  // Keeps the k nearest candidates in their order (of those at exactly the
  // k-th distance the first ones) and bounds the rest by the k-th.
  void Select() const {
    const double kth = KthDistance();
    PhotonCandidate* const c = candidates;
    const std::int32_t n = held;
    // Every candidate no farther than the k-th, in order; more than k only
    // when others lie at exactly the k-th distance, and then the last of
    // those go again.
    std::int32_t kept = 0;
    for (std::int32_t a = 0; a < n; ++a) {
      const PhotonCandidate e = c[a];
      c[kept] = e;
      kept += e.Distance2 <= kth;
    }
    if (kept > k) [[unlikely]] {
      std::int32_t extra = kept - k;
      for (std::int32_t a = kept - 1; a >= 0 && extra > 0; --a)
        if (c[a].Distance2 == kth) {
          c[a].Index = -1;
          --extra;
        }
      std::int32_t out = 0;
      for (std::int32_t a = 0; a < kept; ++a) {
        c[out] = c[a];
        out += c[a].Index >= 0;
      }
    }
    take2 = kth;
    held = k;
  }

  // Offers run on copies of the count and the bound (the candidate writes
  // cannot then be taken to change them), put back around a selection.
  struct Offers {
    const MapSearch& search;
    PhotonCandidate* const c = search.candidates;
    std::int32_t held = search.held;
    double take2 = search.take2;
    explicit Offers(const MapSearch& s) : search(s) {}
    ~Offers() { search.held = held; }
    void operator()(std::int32_t i, double d2) {
      Unchecked(i, d2);
      if (held == search.room) [[unlikely]]
        Select();
    }
    // Without the test for a full block: the caller has made room.
    void Unchecked(std::int32_t i, double d2) {
      c[held] = {d2, i};
      held += d2 <= take2;
    }
    // Room for n more with one still free after them, as every offer
    // writes at the count (selecting early changes nothing found: the k
    // nearest are kept in their order whenever a selection runs).
    void MakeRoom(std::int32_t n) {
      if (held + n >= search.room) [[unlikely]]
        Select();
    }
    void Select() {
      search.held = held;
      search.Select();
      held = search.held;
      take2 = search.take2;
    }
  };

  void Offer(std::int32_t i, double d2) const {
    Offers offer(*this);
    offer(i, d2);
  }

  void Consider(std::int32_t i) const { Offer(i, Distance2(i)); }

  // The first bound from a previous list (indices outside 0..count - 1
  // skipped): when k of its photons lie within the initial radius, the k
  // nearest lie no farther than the farthest of them.
  //
  // Most of them need not be measured again. The list keeps each photon's
  // squared distance from the last point; one that lay well inside the
  // farthest of them lies, by the triangle inequality, no farther from p
  // than that distance plus the step from there to p, and so nearer than
  // a photon that was farthest minus the step away. The photons listed
  // near the farthest are measured; the others count as within and below
  // their largest distance when the reach of the farthest skipped one,
  // widened by far more than the roundings of the squares (a few parts in
  // 10^16; the tiny term covers underflow), lies below that largest
  // distance. Otherwise every photon is measured. Either way the bound is
  // the largest distance of the listed photons, as measuring them all
  // would find it.
  void Prime(const std::vector<std::int32_t>& list, const std::vector<double>& distances,
             const PhotonGatherBlock::PreviousSearch& last, std::uint32_t generation, std::int32_t primed,
             std::int32_t count) const {
    if (primed < k) return;
    double farthest = 0;
    int within = 0;
    std::int32_t e = 1;
    const std::int32_t* entries = list.data();
    // A list of this generation holds photons of this tree only (it was
    // written from a search of it).
    if (last.Generation == generation && generation != 0 && static_cast<std::int32_t>(distances.size()) > primed) {
      const double dx = p[0] - last.Point[0], dy = p[1] - last.Point[1], dz = p[2] - last.Point[2];
      const double step = std::sqrt(dx * dx + dy * dy + dz * dz);
      const double skipReach = std::sqrt(last.Farthest2) - 2 * step;
      if (skipReach > 0) {
        const double skip2 = skipReach * skipReach * (1 - 1e-9);
        const double reach = std::sqrt(skip2) + step;
        const double guarantee = reach * reach * (1 + 1e-9) + 1e-300;
        const double* listed = distances.data();
        int skipped = 0;
        const auto measure = [&](std::int32_t j) {
          const double d2 = Distance2(entries[j]);
          if (!(d2 < radius2)) return;
          ++within;
          farthest = std::max(farthest, d2);
        };
        std::int32_t j = 1;
#if defined(__SSE2__)
        // Two listed distances to a comparison.
        const __m128d bar = _mm_set1_pd(skip2);
        for (; j + 1 <= primed; j += 2) {
          const int beyond = _mm_movemask_pd(_mm_cmpnle_pd(_mm_loadu_pd(listed + j), bar));
          if (beyond == 0) {
            skipped += 2;
            continue;
          }
          if (beyond & 1) measure(j); else ++skipped;
          if (beyond & 2) measure(j + 1); else ++skipped;
        }
#endif
        for (; j <= primed; ++j) {
          if (listed[j] <= skip2)
            ++skipped;
          else
            measure(j);
        }
        if (guarantee <= farthest) {
          if (within + skipped >= k) take2 = farthest;
          return;
        }
        farthest = 0;
        within = 0;
      }
    }
#if defined(__SSE2__)
    // Two at a time when every index is good (the same distances).
    std::int32_t lowest = count, highest = -1;
    for (std::int32_t j = 1; j <= primed; ++j) {
      lowest = std::min(lowest, entries[j]);
      highest = std::max(highest, entries[j]);
    }
    const __m128d px = _mm_set1_pd(p[0]), py = _mm_set1_pd(p[1]), pz = _mm_set1_pd(p[2]);
    const __m128d limit = _mm_set1_pd(radius2);
    __m128d far2 = _mm_setzero_pd();
    for (; lowest >= 0 && highest < count && e + 1 <= primed; e += 2) {
      const std::int32_t i0 = entries[e], i1 = entries[e + 1];
      const __m128 r0 = _mm_loadu_ps(nodes[i0].Position.data()), r1 = _mm_loadu_ps(nodes[i1].Position.data());
      const __m128 lo = _mm_unpacklo_ps(r0, r1), hi = _mm_unpackhi_ps(r0, r1);
      const __m128d dx = _mm_sub_pd(_mm_cvtps_pd(lo), px);
      const __m128d dy = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(lo, lo)), py);
      const __m128d dz = _mm_sub_pd(_mm_cvtps_pd(hi), pz);
      const __m128d d2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
      const __m128d inside = _mm_cmplt_pd(d2, limit);
      const int in = _mm_movemask_pd(inside);
      within += (in & 1) + (in >> 1);
      far2 = _mm_max_pd(far2, _mm_and_pd(d2, inside));
    }
    farthest = std::max(_mm_cvtsd_f64(far2), _mm_cvtsd_f64(_mm_unpackhi_pd(far2, far2)));
#endif
    for (; e <= primed; ++e) {
      const std::int32_t i = list[static_cast<std::size_t>(e)];
      if (i < 0 || i >= count) continue;
      const double d2 = Distance2(i);
      if (!(d2 < radius2)) continue;
      ++within;
      farthest = std::max(farthest, d2);
    }
    if (within >= k) take2 = farthest;
  }

  // The squared distance from p to the box of range h: no photon of the
  // range lies nearer, as each of its photons' Distance2 sums squares no
  // smaller (the same roundings of larger values).
  bool Beyond(std::size_t h) const {
    if (boxes == nullptr) return false;
    const PhotonRangeBox& box = boxes[h];
#if defined(__SSE2__)
    // x and y as a pair: the gap on an axis is the larger of below, above
    // and 0 (below and above are never both positive, Low <= High), the
    // same value as the one-axis rule below; the squares add in its order.
    static_assert(sizeof(PhotonRangeBox) == 24, "a range box is six floats");
    const __m128 lows = _mm_loadu_ps(box.Low.data());       // Lx Ly Lz Hx
    const __m128 highs = _mm_loadu_ps(box.Low.data() + 2);  // Lz Hx Hy Hz
    const __m128d low = _mm_cvtps_pd(lows);
    const __m128d high = _mm_cvtps_pd(_mm_shuffle_ps(highs, highs, _MM_SHUFFLE(3, 3, 2, 1)));
    const __m128d at = _mm_loadu_pd(p.data());
    const __m128d gap = _mm_max_pd(_mm_max_pd(_mm_sub_pd(low, at), _mm_sub_pd(at, high)), _mm_setzero_pd());
    const __m128d square = _mm_mul_pd(gap, gap);
    const double belowZ = double(box.Low[2]) - p[2], aboveZ = p[2] - double(box.High[2]);
    const double gapZ = belowZ > 0 ? belowZ : aboveZ > 0 ? aboveZ : 0.0;
    const double d2 = (_mm_cvtsd_f64(square) + _mm_cvtsd_f64(_mm_unpackhi_pd(square, square))) + gapZ * gapZ;
#else
    double d2 = 0;
    for (int a = 0; a < 3; ++a) {
      const double below = double(box.Low[a]) - p[a], above = p[a] - double(box.High[a]);
      const double gap = below > 0 ? below : above > 0 ? above : 0.0;
      d2 += gap * gap;
    }
#endif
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
    // A bucket: its distances two at a time where the processor has pairs
    // of doubles (the same differences, squares and sums as one at a time).
    std::int32_t a = first;
    const std::int32_t end = first + count;
    Offers offer(*this);
    offer.MakeRoom(count);
#if defined(__SSE2__)
    const __m128d px = _mm_set1_pd(p[0]), py = _mm_set1_pd(p[1]), pz = _mm_set1_pd(p[2]);
    for (; a + 2 <= end; a += 2) {
      const __m128 r0 = _mm_loadu_ps(nodes[a].Position.data()),
                   r1 = _mm_loadu_ps(nodes[a + 1].Position.data());
      const __m128 lo = _mm_unpacklo_ps(r0, r1), hi = _mm_unpackhi_ps(r0, r1);
      const __m128d dx = _mm_sub_pd(_mm_cvtps_pd(lo), px);
      const __m128d dy = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(lo, lo)), py);
      const __m128d dz = _mm_sub_pd(_mm_cvtps_pd(hi), pz);
      const __m128d d2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
      offer.Unchecked(a, _mm_cvtsd_f64(d2));
      offer.Unchecked(a + 1, _mm_cvtsd_f64(_mm_unpackhi_pd(d2, d2)));
    }
#endif
    for (; a < end; ++a) offer.Unchecked(a, Distance2(a));
  }

  // The k nearest as candidates 0..FoundCount - 1, in the order met; the
  // found radius is the largest of their distances, and the search limit
  // that radius once k are held (else the initial radius). Returns the
  // largest squared distance (-1 when none was found).
  double Finish() const {
    PhotonGatherBlock& b = block;
    double largest2 = -1;
    if (held > k) {
      // The k kept end at the k-th distance.
      Select();
      largest2 = take2;
    } else {
      double m[4] = {-1, -1, -1, -1};
      std::int32_t a = 0;
      for (; a + 4 <= held; a += 4)
        for (int j = 0; j < 4; ++j) m[j] = std::max(m[j], candidates[a + j].Distance2);
      for (; a < held; ++a) m[0] = std::max(m[0], candidates[a].Distance2);
      largest2 = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
    }
    b.FoundCount = held;
    b.FoundRadius = held > 0 ? std::sqrt(largest2) : -1;
    if (held >= k) b.SetSearchLimit(b.FoundRadius);
    return largest2;
  }

  // Finish, but where exactly k candidates lie no farther than the k-th
  // (no tie at it) they are left among the others, unmoved: the caller
  // takes candidates 0..held - 1 (returned) within the returned squared
  // distance, which are the k nearest in the order met. Otherwise as
  // Finish, all of candidates 0..FoundCount - 1 found.
  struct Found {
    double largest2;     // the largest squared distance found
    double within2;      // a candidate farther than this is not found
    std::int32_t range;  // candidates 0..range - 1 to look through
  };
  Found FinishInPlace() const {
    if (held > k) {
      std::int32_t farther = -1;
      const double kth = KthDistance(&farther);
      if (farther >= 0 && held - farther == k) {
        PhotonGatherBlock& b = block;
        b.FoundCount = k;
        b.FoundRadius = std::sqrt(kth);
        b.SetSearchLimit(b.FoundRadius);
        return {kth, kth, held};
      }
    }
    const double largest2 = Finish();
    return {largest2, HUGE_VAL, block.FoundCount};
  }
};

// The largest k the thread's arrays hold: positions 1..k of the held
// arrays, and twice that many candidates.
int MaxGatherCount(const PhotonGatherBlock& b) {
  return std::min(static_cast<int>(b.HeapDistances.size()) - 2, static_cast<int>(b.Candidates.size()) / 2);
}

// The photons a search may walk: the balanced ones (none before balancing).
std::int32_t SearchedCount(const PhotonMapStore& map) {
  return std::min({map.Count, static_cast<std::int32_t>(map.Nodes.size()),
                   static_cast<std::int32_t>(map.GatherPoints.size())});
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

// a < b and !(a >= b) as 1 or 0, from the comparison masks: the loops over
// the found photons take or leave each by such a number, not by a branch.
#if defined(__SSE2__)
int Below(double a, double b) { return _mm_movemask_pd(_mm_cmplt_sd(_mm_set_sd(a), _mm_set_sd(b))) & 1; }
int NotAtLeast(double a, double b) {
  return _mm_movemask_pd(_mm_cmpnge_sd(_mm_set_sd(a), _mm_set_sd(b))) & 1;
}
#else
int Below(double a, double b) { return a < b; }
int NotAtLeast(double a, double b) { return !(a >= b); }
#endif

// The plane test of a found photon at squared distance d2 whose offset from
// the hit has the dot product `dot` with GatherNormal: |q^2 h| below the
// limit, q = (d / R)^2 and h = dot / d (both 0 at d = 0), d = sqrt(d2).
bool NearThePlane(double d2, double dot, double R, double limit) {
  if (!(d2 > 0)) return std::fabs(0.0) < limit;
  const double d = std::sqrt(d2);
  const double q = (d / R) * (d / R), h = dot / d;
  return std::fabs(q * q * h) < limit;
}

// The same test decided without a division where it is clear: (q^2 h)^2 is
// d2^3 dot^2 / R^8, here against limit^2 R^8 from R^2 (`scaled`). Both
// sides agree with the test's own roundings to some 1e-14 of their size,
// so outside a margin of 1e-9 the comparison gives the test's answer; near
// the limit, and for any value out of range, the test itself decides.
struct PlaneTest {
  double limit, R;
  double accept = -1, reject = HUGE_VAL;  // scaled bounds; none when R is out of range
  PlaneTest(double planeLimit, double foundRadius, double foundRadius2) : limit(planeLimit), R(foundRadius) {
    if (foundRadius2 > 1e-60 && foundRadius2 < 1e60) {
      const double r4 = foundRadius2 * foundRadius2, scaled = planeLimit * planeLimit * (r4 * r4);
      accept = scaled * (1 - 1e-9);
      reject = scaled * (1 + 1e-9);
    }
  }
  // Decided without a branch but for the rare values near the limit.
  int operator()(double d2, double dot) const {
    const double v = d2 * d2 * d2 * (dot * dot);
    int near = Below(v, accept);
    if ((1 - near) & (1 - Below(reject, v))) [[unlikely]]
      near = NearThePlane(d2, dot, R, limit);
    return near;
  }
};

void SearchMap(int thread, const MapChoice& choice, const Coords3& p, int depth) {
  PhotonGatherBlock& b = PhotonGatherArrays[static_cast<std::size_t>(thread)];
  PhotonMapStore& map = choice.caustic ? CausticPhotonMap : PhotonMap;
  auto& previous = choice.caustic ? b.CausticPrevious : b.PhotonPrevious;
  auto& previousCount = choice.caustic ? b.CausticPreviousCount : b.PhotonPreviousCount;
  auto& previousDistances = choice.caustic ? b.CausticPreviousDistances : b.PhotonPreviousDistances;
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
  const std::size_t listSlot = static_cast<std::size_t>(listed ? depth : 0);
  auto& list = previous[listSlot];
  auto& listDistances = previousDistances[listSlot];
  PhotonGatherBlock::PreviousSearch& last = b.PreviousSearches[choice.caustic ? 1 : 0][listSlot];
  search.Prime(list, listDistances, last, map.Generation, primed, count);
  search.Walk(0, count, 1);
  const MapSearch::Found finished = search.FinishInPlace();
  const double largest2 = finished.largest2;
  if (b.FoundCount <= 2 || b.FoundRadius <= 1e-9) {
    // The list is not written: it is kept as it was, with its distances.
    return;
  }

  // The acceptance step over the found photons in their order: each is
  // listed for the next search and held in HeapIndices; one is accepted
  // when it arrives from the surface's side (its cosine -(direction . n) /
  // 32767 above 0, that is the sum direction . n not at least 0) and passes
  // the plane test. Every photon is written into the accepted list and kept
  // or not by the count, without a branch; two photons at a time where the
  // processor has pairs of doubles (the same products and sums in the same
  // order as one at a time).
  const Coords3& g = RayContexts[thread].GatherNormal;
  const Coords3& n = choice.n;
  const PlaneTest nearPlane(choice.planeLimit, b.FoundRadius, b.FoundRadius * b.FoundRadius);
  const PhotonCandidate* found = b.Candidates.data();
  const PhotonGatherPoint* points = map.GatherPoints.data();
  const std::int32_t foundCount = b.FoundCount;
  // The candidates looked through; those beyond within2 are not found and
  // take no place (none of them when the search left the found ones alone).
  const std::int32_t range = finished.range;
  const double within2 = finished.within2;
  std::int32_t placed = 0;  // found photons met so far
  const std::int32_t listedCount =
      listed ? std::min<std::int32_t>({foundCount, static_cast<std::int32_t>(list.size()) - 1,
                                       static_cast<std::int32_t>(listDistances.size()) - 1})
             : 0;
  std::int32_t* listEntries = listed ? list.data() : nullptr;
  double* listEntryDistances = listed ? listDistances.data() : nullptr;
  std::int32_t* held = b.HeapIndices.data();
  PhotonAcceptedEntry* acceptedList = b.Accepted.data();
  int accepted = 0;
  // Entries hold the sum and the squared distance until the cosine and the
  // distance are taken below.
  const auto emit = [&](const PhotonCandidate& c, double along, int take) {
    acceptedList[accepted + 1] = {c.Index, along, c.Distance2};
    accepted += take;
  };
  std::int32_t pos = 0;
#if defined(__SSE2__)
  {
    const __m128d px = _mm_set1_pd(p[0]), py = _mm_set1_pd(p[1]), pz = _mm_set1_pd(p[2]);
    const __m128d gx = _mm_set1_pd(g[0]), gy = _mm_set1_pd(g[1]), gz = _mm_set1_pd(g[2]);
    const __m128d nx = _mm_set1_pd(n[0]), ny = _mm_set1_pd(n[1]), nz = _mm_set1_pd(n[2]);
    const __m128d accept = _mm_set1_pd(nearPlane.accept), reject = _mm_set1_pd(nearPlane.reject);
    const __m128d inside = _mm_set1_pd(within2);
    // Columns x, y, z of two records of four floats.
    const auto columns = [](const float* a, const float* b, __m128d& x, __m128d& y, __m128d& z) {
      const __m128 ra = _mm_loadu_ps(a), rb = _mm_loadu_ps(b);
      const __m128 lo = _mm_unpacklo_ps(ra, rb), hi = _mm_unpackhi_ps(ra, rb);
      x = _mm_cvtps_pd(lo);
      y = _mm_cvtps_pd(_mm_movehl_ps(lo, lo));
      z = _mm_cvtps_pd(hi);
    };
    for (; pos + 2 <= range; pos += 2) {
      const PhotonCandidate& c0 = found[pos];
      const PhotonCandidate& c1 = found[pos + 1];
      const PhotonGatherPoint& q0 = points[c0.Index];
      const PhotonGatherPoint& q1 = points[c1.Index];
      __m128d x, y, z, dx, dy, dz;
      columns(q0.Position.data(), q1.Position.data(), x, y, z);
      columns(q0.Direction.data(), q1.Direction.data(), dx, dy, dz);
      const __m128d along =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, nx), _mm_mul_pd(dy, ny)), _mm_mul_pd(dz, nz));
      const __m128d dot =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(x, px), gx), _mm_mul_pd(_mm_sub_pd(y, py), gy)),
                     _mm_mul_pd(_mm_sub_pd(z, pz), gz));
      const __m128d d2 = _mm_set_pd(c1.Distance2, c0.Distance2);
      const __m128d v = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(d2, d2), d2), _mm_mul_pd(dot, dot));
      int near = _mm_movemask_pd(_mm_cmplt_pd(v, accept));
      const int unsure = _mm_movemask_pd(_mm_and_pd(_mm_cmpnlt_pd(v, accept), _mm_cmpngt_pd(v, reject)));
      double alongs[2], dots[2];
      _mm_storeu_pd(alongs, along);
      if (unsure != 0) [[unlikely]] {
        _mm_storeu_pd(dots, dot);
        for (int j = 0; j < 2; ++j)
          if (unsure >> j & 1) near |= int(nearPlane(found[pos + j].Distance2, dots[j])) << j;
      }
      const int in = _mm_movemask_pd(_mm_cmple_pd(d2, inside));
      const int take = near & in & _mm_movemask_pd(_mm_cmpnge_pd(along, _mm_setzero_pd()));
      emit(c0, alongs[0], take & 1);
      emit(c1, alongs[1], take >> 1);
      if (in == 3 && placed + 2 <= listedCount) {
        held[placed + 1] = c0.Index;
        held[placed + 2] = c1.Index;
        listEntries[placed + 1] = c0.Index;
        listEntries[placed + 2] = c1.Index;
        _mm_storeu_pd(listEntryDistances + placed + 1, d2);
        placed += 2;
        continue;
      }
      for (int j = 0; j < 2; ++j) {
        if (!(in >> j & 1)) continue;
        const PhotonCandidate& c = found[pos + j];
        held[placed + 1] = c.Index;
        if (placed + 1 <= listedCount) {
          listEntries[placed + 1] = c.Index;
          listEntryDistances[placed + 1] = c.Distance2;
        }
        ++placed;
      }
    }
  }
#endif
  for (; pos < range; ++pos) {
    const PhotonCandidate& c = found[pos];
    if (!(c.Distance2 <= within2)) continue;
    held[placed + 1] = c.Index;
    if (placed + 1 <= listedCount) {
      listEntries[placed + 1] = c.Index;
      listEntryDistances[placed + 1] = c.Distance2;
    }
    ++placed;
    const PhotonGatherPoint& q = points[c.Index];
    const double along = q.Direction[0] * n[0] + q.Direction[1] * n[1] + q.Direction[2] * n[2];
    const double dot =
        (q.Position[0] - p[0]) * g[0] + (q.Position[1] - p[1]) * g[1] + (q.Position[2] - p[2]) * g[2];
    emit(c, along, NotAtLeast(along, 0) & nearPlane(c.Distance2, dot));
  }
  // The accepted entries take their cosine and distance, two at a time
  // (the same correctly rounded quotients and roots as one at a time); the
  // farthest of them and the sum of their normals (whole numbers) follow.
  double farthest2 = 0;
  std::int64_t sx = 0, sy = 0, sz = 0;
  for (int a = 1; a <= accepted; ++a) {
    const PhotonAcceptedEntry& entry = acceptedList[a];
    farthest2 = std::max(farthest2, entry.Distance);
    const auto& normal = map.Photons[static_cast<std::size_t>(entry.Index)].PhotonNormal;
    sx += normal[0];
    sy += normal[1];
    sz += normal[2];
  }
  {
  int a = 1;
#if defined(__SSE2__)
  for (; a + 1 <= accepted; a += 2) {
    PhotonAcceptedEntry& e0 = acceptedList[a];
    PhotonAcceptedEntry& e1 = acceptedList[a + 1];
    const __m128d c = _mm_div_pd(_mm_set_pd(-e1.Cosine, -e0.Cosine), _mm_set1_pd(32767));
    const __m128d d = _mm_sqrt_pd(_mm_set_pd(e1.Distance, e0.Distance));
    _mm_storel_pd(&e0.Cosine, c);
    _mm_storeh_pd(&e1.Cosine, c);
    _mm_storel_pd(&e0.Distance, d);
    _mm_storeh_pd(&e1.Distance, d);
  }
#endif
  for (; a <= accepted; ++a) {
    PhotonAcceptedEntry& entry = acceptedList[a];
    entry.Cosine = -entry.Cosine / 32767;
    entry.Distance = std::sqrt(entry.Distance);
  }
  }
  const Coords3 s{double(sx), double(sy), double(sz)};
  b.SearchLimit = b.FoundRadius = std::sqrt(farthest2);
  if (listed) {
    previousCount[listSlot] = listedCount;
    double listedLargest2 = largest2;
    if (listedCount < foundCount) {
      listedLargest2 = 0;
      for (std::int32_t j = 1; j <= listedCount; ++j) listedLargest2 = std::max(listedLargest2, listEntryDistances[j]);
    }
    last = {p, listedLargest2, map.Generation};
  }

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
  // The slot and power of the light of the photon before (photons of one
  // light mostly follow one another); slot 0 for a light that takes no part.
  int lastLight = -1;
  std::int32_t slot = 0;
  double power = 0;
  const PhotonAcceptedEntry* entries = b.Accepted.data();
  // Adds accepted photon a of weight w to its light's sums.
  const auto add = [&](int a, double w) {
    const PhotonRecord& photon = map.Photons[static_cast<std::size_t>(entries[a].Index)];
    const int light = photon.PhotonLight;
    if (light != lastLight) {
      lastLight = light;
      slot = light < 1 || light >= ObjectSlotCount ? 0 : PhotonLightIndex[light];
      if (slot < 1 || slot >= static_cast<std::int32_t>(b.Estimates.size())) slot = 0;
      if (slot != 0) power = choice.caustic ? CausticPhotonPower[light] : LightRecords[light].PhotonPower[0];
    }
    if (slot == 0) return;
    if (w <= 1e-9) return;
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
  };
  // The weights two at a time where the processor has pairs of doubles
  // (the same products and sums as one at a time), each pair added to the
  // sums in turn as it is weighed.
  int a = 1;
#if defined(__SSE2__)
  const __m128d scale = _mm_set1_pd(exponentScale), weight = _mm_set1_pd(weightScale), one = _mm_set1_pd(1);
  const __m128d lift = _mm_set1_pd(1.165294576), tenth = _mm_set1_pd(0.1), base = _mm_set1_pd(0.4);
  for (; a + 1 <= accepted; a += 2) {
    const PhotonAcceptedEntry& e0 = entries[a];
    const PhotonAcceptedEntry& e1 = entries[a + 1];
    const __m128d d = _mm_set_pd(e1.Distance, e0.Distance), c = _mm_set_pd(e1.Cosine, e0.Cosine);
    double x[2];
    _mm_storeu_pd(x, _mm_mul_pd(_mm_mul_pd(d, d), scale));
    const __m128d g = _mm_set_pd(std::exp(x[1]), std::exp(x[0]));
    const __m128d filter = _mm_sub_pd(one, _mm_mul_pd(_mm_sub_pd(one, g), lift));
    double w[2];
    _mm_storeu_pd(w, _mm_mul_pd(_mm_mul_pd(weight, filter), _mm_add_pd(_mm_mul_pd(tenth, c), base)));
    add(a, w[0]);
    add(a + 1, w[1]);
  }
#endif
  for (; a <= accepted; ++a) {
    const PhotonAcceptedEntry& entry = entries[a];
    const double g = std::exp(entry.Distance * entry.Distance * exponentScale);
    add(a, weightScale * (1 - (1 - g) * 1.165294576) * (0.1 * entry.Cosine + 0.4));
  }
  flush();
}

// The held squares into distances, two at a time (the same correctly
// rounded root as one at a time).
void SquareRoots(double* v, std::int32_t n) {
  std::int32_t a = 0;
#if defined(__SSE2__)
  for (; a + 2 <= n; a += 2) _mm_storeu_pd(v + a, _mm_sqrt_pd(_mm_loadu_pd(v + a)));
#endif
  for (; a < n; ++a) v[a] = std::sqrt(v[a]);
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
  for (std::int32_t a = 0; a < b.FoundCount; ++a) {
    b.HeapDistances[static_cast<std::size_t>(a + 1)] = b.Candidates[static_cast<std::size_t>(a)].Distance2;
    b.HeapIndices[static_cast<std::size_t>(a + 1)] = b.Candidates[static_cast<std::size_t>(a)].Index;
  }
  SquareRoots(b.HeapDistances.data() + 1, b.FoundCount);
  return b.FoundCount;
}

// ---- Coverage --------------------------------------------------------------------

namespace {

// nearbyint (to nearest, ties to even) of a value held in [-1, g + 1]
// first (NaN to -1): adding and taking away 1.5 x 2^52 rounds in the
// default mode without a library call.
int RoundToCell(double value, int g) {
  constexpr double Shift = 6755399441055744.0;
  const double held = std::min(std::max(-1.0, value), g + 1.0);  // NaN to -1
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

// The set bits of a row, without a library call where the processor's
// count instruction is not assumed.
int CountBits(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555u);
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((v * 0x0101010101010101u) >> 56);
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
    // photon: the union of the photons' small discs, row by row as bit
    // sets, then counted inside the disc.
    // Two sets of rows, for the first and the second photon of a pair: a
    // photon's rows then wait less on the writes of the one before.
    std::uint64_t covered[CoverageRowBits + 1 + 64], second[CoverageRowBits + 1 + 64];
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
    // Row j of the grid is covered[j + span], so that the rows of every
    // photon's disc, y - span..y + span, lie inside the array; rows outside
    // 1..g and columns outside 1..g are left out by the count. A photon on
    // the cell of an earlier one sets the same bits again. While g + 2 span
    // bits fit in a row, column i is bit i + span, so that every disc row
    // moves up by x alone.
    const int rows = 2 * span + 1;
    std::fill_n(covered, g + rows, std::uint64_t{0});
    std::fill_n(second, g + rows, std::uint64_t{0});
    int count = 0;
    if (g + 2 * span <= 63) {
      const auto mark = [&](std::uint64_t* set, int x, int y) {
        std::uint64_t* out = set + y;
        if (rows == 3) {  // the usual disc of one cell about its own
          out[0] |= disc[0] << x;
          out[1] |= disc[1] << x;
          out[2] |= disc[2] << x;
          return;
        }
        for (int r = 0; r < rows; ++r) out[r] |= disc[r] << x;
      };
      int a = 1;
#if defined(__SSE2__)
      if (!flat) {
        // The cells of two photons at a time (the same products, sums and
        // roundings as cellOf).
        const __m128d px = _mm_set1_pd(p[0]), py = _mm_set1_pd(p[1]), pz = _mm_set1_pd(p[2]);
        const __m128d ux = _mm_set1_pd(e1[0]), uy = _mm_set1_pd(e1[1]), uz = _mm_set1_pd(e1[2]);
        const __m128d vx = _mm_set1_pd(e2[0]), vy = _mm_set1_pd(e2[1]), vz = _mm_set1_pd(e2[2]);
        const __m128d cellScale = _mm_set1_pd(scale), centre = _mm_set1_pd(s);
        // Held in [0, g] before the rounding: the cell that the rounding of
        // [-1, g + 1] and the clamp to [0, g] give (rounding keeps the
        // order; NaN to 0).
        const __m128d low = _mm_setzero_pd(), high = _mm_set1_pd(g), shift = _mm_set1_pd(6755399441055744.0);
        const auto round = [&](__m128d value) {
          const __m128d held = _mm_min_pd(_mm_max_pd(value, low), high);
          return _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(held, shift), shift));
        };
        for (; a + 1 <= accepted; a += 2) {
          const __m128 r0 = _mm_loadu_ps(
              map.Photons[static_cast<std::size_t>(b.Accepted[static_cast<std::size_t>(a)].Index)]
                  .PhotonPosition.data());
          const __m128 r1 = _mm_loadu_ps(
              map.Photons[static_cast<std::size_t>(b.Accepted[static_cast<std::size_t>(a + 1)].Index)]
                  .PhotonPosition.data());
          const __m128 lo = _mm_unpacklo_ps(r0, r1), hi = _mm_unpackhi_ps(r0, r1);
          const __m128d ox = _mm_sub_pd(_mm_cvtps_pd(lo), px);
          const __m128d oy = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(lo, lo)), py);
          const __m128d oz = _mm_sub_pd(_mm_cvtps_pd(hi), pz);
          const __m128d u =
              _mm_add_pd(_mm_add_pd(_mm_mul_pd(ox, ux), _mm_mul_pd(oy, uy)), _mm_mul_pd(oz, uz));
          const __m128d v =
              _mm_add_pd(_mm_add_pd(_mm_mul_pd(ox, vx), _mm_mul_pd(oy, vy)), _mm_mul_pd(oz, vz));
          const __m128i cx = round(_mm_add_pd(_mm_mul_pd(u, cellScale), centre));
          const __m128i cy = round(_mm_add_pd(_mm_mul_pd(v, cellScale), centre));
          mark(covered, _mm_cvtsi128_si32(cx), _mm_cvtsi128_si32(cy));
          mark(second, _mm_cvtsi128_si32(_mm_shuffle_epi32(cx, 1)),
               _mm_cvtsi128_si32(_mm_shuffle_epi32(cy, 1)));
        }
      }
#endif
      for (; a <= accepted; ++a) {
        int x = 0, y = 0;
        cellOf(a, x, y);
        mark(covered, x, y);
      }
      for (int j = 1; j <= g; ++j)
        count += CountBits(((covered[j + span] | second[j + span]) >> span) & inside[j]);
    } else {
      for (int a = 1; a <= accepted; ++a) {
        int x = 0, y = 0;
        cellOf(a, x, y);
        const int shift = x - span;
        std::uint64_t* out = covered + y;
        for (int r = 0; r < rows; ++r) out[r] |= shift >= 0 ? disc[r] << shift : disc[r] >> -shift;
      }
      for (int j = 1; j <= g; ++j) count += CountBits(covered[j + span] & inside[j]);
    }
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
