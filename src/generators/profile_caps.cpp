// The profile caps' polygon steps (profile_caps.h).
#include "generators/profile_caps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/geometry_shift.h"
#include "core/scene.h"
#include "generators/new_object.h"
#include "mesh/triangulation.h"

namespace hv {

bool RemoveCollinearPoints() {
  bool removed = false;
  for (int polygon = 0; polygon <= ProfileLastPolygon; ++polygon) {
    for (int k = ProfilePolygonFirst[polygon]; k <= ProfilePolygonLast[polygon];) {
      const int first = ProfilePolygonFirst[polygon], last = ProfilePolygonLast[polygon];
      const int prev = k == first ? last : k - 1;
      const int next = k == last ? first : k + 1;
      const double cross = PlanarCross(ProfileAllX[prev] - ProfileAllX[k], ProfileAllY[prev] - ProfileAllY[k],
                                 ProfileAllX[next] - ProfileAllX[k], ProfileAllY[next] - ProfileAllY[k]);
      if (!(std::fabs(cross) < 0.00001) || last - first + 1 <= 3) {
        ++k;
        continue;
      }
      RemoveAtPlace(ProfileAllX, k, ProfileTotalPoints);
      RemoveAtPlace(ProfileAllY, k, ProfileTotalPoints);
      RemoveAtPlace(ProfileAllPointKind, k, ProfileTotalPoints);
      RemoveAtPlace(ProfileAllSplineSteps, k, ProfileTotalPoints);
      --ProfileTotalPoints;
      --ProfilePolygonLast[polygon];
      for (int later = polygon + 1; later <= ProfileLastPolygon; ++later) {
        --ProfilePolygonFirst[later];
        --ProfilePolygonLast[later];
      }
      if (polygon == ProfileCurrentPolygon) {
        const int position = k - first + 1;
        RemoveAtPlace(ProfileX, position, ProfilePointCount);
        RemoveAtPlace(ProfileY, position, ProfilePointCount);
        --ProfilePointCount;
      }
      removed = true;
    }
  }
  return removed;
}

namespace {

// The winding tests of the last outlines: a text's contours are tested as
// they are read and again as the parts' polygons. An entry holds the
// outline before and after the test (which clips it away) and the answer.
struct WindingTest {
  std::uint64_t Hash = 0;
  std::vector<double> Before, After;
  bool Positive = false;
};
std::vector<WindingTest> WindingTests;
std::size_t NextWindingTest = 0;
constexpr std::size_t KeptWindingTests = 32;

std::uint64_t OutlineHash(int n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ std::uint64_t(n);
  for (int i = 1; i <= n; ++i)
    for (const double v : {ProfileX[i], ProfileY[i]}) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      h = (h ^ bits) * 0x100000001B3ull;
      h ^= h >> 29;
    }
  return h;
}

bool SameOutline(const std::vector<double>& points, int n) {
  if (points.size() != 2 * std::size_t(n)) return false;
  return std::memcmp(points.data(), &ProfileX[1], sizeof(double) * std::size_t(n)) == 0 &&
         std::memcmp(points.data() + n, &ProfileY[1], sizeof(double) * std::size_t(n)) == 0;
}

}  // namespace

bool HasPositiveWinding(int n) {
  if (n < 1 || n > ProfilePointBound) return WindingOfOutline(n);
  const std::uint64_t hash = OutlineHash(n);
  for (const WindingTest& t : WindingTests)
    if (t.Hash == hash && SameOutline(t.Before, n)) {
      std::memcpy(&ProfileX[1], t.After.data(), sizeof(double) * std::size_t(n));
      std::memcpy(&ProfileY[1], t.After.data() + n, sizeof(double) * std::size_t(n));
      return t.Positive;
    }
  // The entry's rows are the oldest entry's, reused once all are kept.
  std::size_t slot = WindingTests.size();
  if (slot < KeptWindingTests) {
    WindingTests.emplace_back();
  } else {
    slot = NextWindingTest;
    NextWindingTest = (NextWindingTest + 1) % KeptWindingTests;
  }
  WindingTest& test = WindingTests[slot];
  test.Hash = 0;
  test.Before.resize(2 * std::size_t(n));
  std::memcpy(test.Before.data(), &ProfileX[1], sizeof(double) * std::size_t(n));
  std::memcpy(test.Before.data() + n, &ProfileY[1], sizeof(double) * std::size_t(n));
  test.Positive = WindingOfOutline(n);
  test.After.resize(2 * std::size_t(n));
  std::memcpy(test.After.data(), &ProfileX[1], sizeof(double) * std::size_t(n));
  std::memcpy(test.After.data() + n, &ProfileY[1], sizeof(double) * std::size_t(n));
  test.Hash = hash;
  return test.Positive;
}

bool WindingOfOutline(int n) {
  const int clipped = ClipEarsInOrder(ProfileX, ProfileY, n, 0.0, [](int, int, int) {}, [n](const std::uint8_t* left) {
    KeepUnclipped(ProfileX, n, left);
    KeepUnclipped(ProfileY, n, left);
  });
  return clipped == n - 2;
}

void OrientProfilePolygons() {
  ProfileReversed = 0;
  for (int b = 0; b <= ProfileLastPolygon; ++b) {
    const int first = ProfilePolygonFirst[b], last = ProfilePolygonLast[b];
    const int count = last - first + 1;
    if (count < 1) continue;
    for (int i = 0; i < count; ++i) {
      ProfileX[i + 1] = ProfileAllX[first + i];
      ProfileY[i + 1] = ProfileAllY[first + i];
    }
    const bool positive = HasPositiveWinding(count);
    if (positive == (b == 0)) continue;
    for (int i = 0; i < count / 2; ++i) {
      std::swap(ProfileAllX[first + i], ProfileAllX[last - i]);
      std::swap(ProfileAllY[first + i], ProfileAllY[last - i]);
      std::swap(ProfileAllPointKind[first + i], ProfileAllPointKind[last - i]);
      std::swap(ProfileAllSplineSteps[first + i], ProfileAllSplineSteps[last - i]);
    }
    ProfileReversed = 255;
  }
  const int c = ProfileCurrentPolygon;
  for (int p = ProfilePolygonFirst[c], i = 1; p <= ProfilePolygonLast[c]; ++p, ++i) {
    ProfileX[i] = ProfileAllX[p];
    ProfileY[i] = ProfileAllY[p];
  }
}

namespace {

// Whether num / den is below 0 and not rounded to -0 (both numbers, den
// not 0): of opposite signs, with num not too small nor den too large for
// the quotient to stay a normal number.
bool SurelyNegativeQuotient(double num, double den) {
  return (num < 0) != (den < 0) && std::fabs(num) > 1e-150 && std::fabs(den) < 1e150;
}

// Whether num / den is surely above 1 (and so not 1 once rounded): the
// numerator larger than the denominator by more than rounding can undo.
bool SurelyAboveOne(double num, double den) {
  return std::fabs(num) > std::fabs(den) * 1.000001 && (num < 0) == (den < 0) && std::fabs(den) < 1e150;
}

// Whether a quotient that each way of crossing needs in [0, 1] is surely
// outside it, which settles the edge without the divisions.
bool SurelyOutsideUnit(double num, double den) { return SurelyNegativeQuotient(num, den) || SurelyAboveOne(num, den); }

// The edges of polygons 0..n of the profile store, each as its start and
// its run to the next point (the last point closes to the first).
struct ProfileEdges {
  std::vector<double> AX, AY, EX, EY;
};

void GatherProfileEdges(int n, ProfileEdges& edges) {
  edges.AX.clear(), edges.AY.clear(), edges.EX.clear(), edges.EY.clear();
  for (int polygon = 0; polygon <= n; ++polygon) {
    const int first = ProfilePolygonFirst[polygon], last = ProfilePolygonLast[polygon];
    for (int k = first; k <= last; ++k) {
      const int next = k == last ? first : k + 1;
      const double ax = ProfileAllX[k], ay = ProfileAllY[k];
      edges.AX.push_back(ax), edges.AY.push_back(ay);
      edges.EX.push_back(ProfileAllX[next] - ax), edges.EY.push_back(ProfileAllY[next] - ay);
    }
  }
}

// Whether the bridge crosses one of the edges inside both (or touches one
// at an end inside the other); a bridge parallel to every edge counts as
// crossing.
// The answer does not depend on the order of the edges, so the walk
// starts at the edge that crossed the bridge before (*start, kept by the
// caller): the bridges a search tries one after another mostly cross the
// same edge.
// The test of one edge: 1 when the bridge crosses it, 0 when not, -1 when
// it runs parallel to the bridge (and so neither crosses nor counts).
int BridgeCrossesEdge(double x1, double y1, double dx, double dy, double ax, double ay, double ex, double ey) {
  const double D = PlanarCross(dx, dy, ex, ey);
  if (D == 0) return -1;
  const double N1 = PlanarCross(ax - x1, ay - y1, ex, ey), N2 = PlanarCross(ax - x1, ay - y1, dx, dy);
  // Each way of crossing needs both quotients in [0, 1].
  if (SurelyOutsideUnit(N1, D) || SurelyOutsideUnit(N2, D)) return 0;
  const double s = N1 / D;
  const double r = N2 / D;
  const bool sInside = s > 0.0001 && s < 0.9999;
  const bool rInside = r > 0.0001 && r < 0.9999;
  return (sInside && (rInside || r == 0 || r == 1)) || (rInside && (s == 0 || s == 1)) ? 1 : 0;
}

// The edges k..to-1 one at a time, as the paired and wide walks finish their
// ranges: true with *start at the first crossing edge; anyCrossing is set
// once an edge is not parallel to the bridge.
bool BridgeCrossesEdgeRun(const ProfileEdges& edges, double x1, double y1, double dx, double dy,
                          std::size_t k, std::size_t to, std::size_t* start, bool& anyCrossing) {
  for (; k < to; ++k) {
    const int crossing =
        BridgeCrossesEdge(x1, y1, dx, dy, edges.AX[k], edges.AY[k], edges.EX[k], edges.EY[k]);
    if (crossing < 0) continue;
    anyCrossing = true;
    if (crossing > 0) {
      *start = k;
      return true;
    }
  }
  return false;
}

#if defined(__SSE2__)
// The same test of two edges at once, each lane doing the scalar test's
// operations: bit 0 and 1 of *crossing for the lanes whose edge the bridge
// crosses, of *counted for those not parallel to it.
void BridgeCrossesEdgePair(__m128d x1, __m128d y1, __m128d dx, __m128d dy, const double* ax, const double* ay, const double* ex,
                           const double* ey, int* crossing, int* counted) {
  const __m128d AX = _mm_loadu_pd(ax), AY = _mm_loadu_pd(ay), EX = _mm_loadu_pd(ex), EY = _mm_loadu_pd(ey);
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
  const __m128d D = _mm_sub_pd(_mm_mul_pd(dx, EY), _mm_mul_pd(EX, dy));
  const __m128d qx = _mm_sub_pd(AX, x1), qy = _mm_sub_pd(AY, y1);
  const __m128d N1 = _mm_sub_pd(_mm_mul_pd(qx, EY), _mm_mul_pd(EX, qy));
  const __m128d N2 = _mm_sub_pd(_mm_mul_pd(qx, dy), _mm_mul_pd(dx, qy));
  const __m128d signs = _mm_set1_pd(-0.0);
  const __m128d absD = _mm_andnot_pd(signs, D);
  const __m128d denOk = _mm_cmplt_pd(absD, _mm_set1_pd(1e150));
  const __m128d dNegative = _mm_cmplt_pd(D, zero);
  auto surelyOutside = [&](__m128d num) {
    const __m128d absNum = _mm_andnot_pd(signs, num);
    const __m128d numNegative = _mm_cmplt_pd(num, zero);
    const __m128d sameSign = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_castpd_si128(numNegative), _mm_castpd_si128(dNegative)));
    // Of opposite signs, neither too small nor too large; or above 1.
    const __m128d negative = _mm_and_pd(_mm_andnot_pd(sameSign, _mm_cmpgt_pd(absNum, _mm_set1_pd(1e-150))), denOk);
    const __m128d aboveOne = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(absNum, _mm_mul_pd(absD, _mm_set1_pd(1.000001))), sameSign), denOk);
    return _mm_or_pd(negative, aboveOne);
  };
  const __m128d notParallel = _mm_cmpneq_pd(D, zero);
  const __m128d tested = _mm_andnot_pd(_mm_or_pd(surelyOutside(N1), surelyOutside(N2)), notParallel);
  *counted = _mm_movemask_pd(notParallel);
  if (_mm_movemask_pd(tested) == 0) {
    *crossing = 0;
    return;
  }
  const __m128d s = _mm_div_pd(N1, D), r = _mm_div_pd(N2, D);
  const __m128d low = _mm_set1_pd(0.0001), high = _mm_set1_pd(0.9999);
  const __m128d sInside = _mm_and_pd(_mm_cmpgt_pd(s, low), _mm_cmplt_pd(s, high));
  const __m128d rInside = _mm_and_pd(_mm_cmpgt_pd(r, low), _mm_cmplt_pd(r, high));
  const __m128d rEnd = _mm_or_pd(_mm_cmpeq_pd(r, zero), _mm_cmpeq_pd(r, one));
  const __m128d sEnd = _mm_or_pd(_mm_cmpeq_pd(s, zero), _mm_cmpeq_pd(s, one));
  const __m128d crosses = _mm_or_pd(_mm_and_pd(sInside, _mm_or_pd(rInside, rEnd)), _mm_and_pd(rInside, sEnd));
  *crossing = _mm_movemask_pd(_mm_and_pd(crosses, tested));
}
#endif

#if defined(__x86_64__)
// The test of four edges at once (AVX2), each lane doing the scalar
// test's operations with no fused multiply-add: bits 0..3 of *crossing for
// the lanes whose edge the bridge crosses, of *counted for those not
// parallel to it.
__attribute__((target("avx2"))) inline void BridgeCrossesEdgeQuad(__m256d x1, __m256d y1, __m256d dx,
                                                                  __m256d dy, const double* ax,
                                                                  const double* ay, const double* ex,
                                                                  const double* ey, int* crossing,
                                                                  int* counted) {
  const __m256d AX = _mm256_loadu_pd(ax), AY = _mm256_loadu_pd(ay), EX = _mm256_loadu_pd(ex),
                EY = _mm256_loadu_pd(ey);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d D = _mm256_sub_pd(_mm256_mul_pd(dx, EY), _mm256_mul_pd(EX, dy));
  const __m256d qx = _mm256_sub_pd(AX, x1), qy = _mm256_sub_pd(AY, y1);
  const __m256d N1 = _mm256_sub_pd(_mm256_mul_pd(qx, EY), _mm256_mul_pd(EX, qy));
  const __m256d N2 = _mm256_sub_pd(_mm256_mul_pd(qx, dy), _mm256_mul_pd(dx, qy));
  const __m256d signs = _mm256_set1_pd(-0.0);
  const __m256d absD = _mm256_andnot_pd(signs, D);
  const __m256d denOk = _mm256_cmp_pd(absD, _mm256_set1_pd(1e150), _CMP_LT_OQ);
  const __m256d dNegative = _mm256_cmp_pd(D, zero, _CMP_LT_OQ);
  auto surelyOutside = [&](__m256d num) __attribute__((target("avx2"))) {
    const __m256d absNum = _mm256_andnot_pd(signs, num);
    const __m256d numNegative = _mm256_cmp_pd(num, zero, _CMP_LT_OQ);
    const __m256d oppositeSigns = _mm256_xor_pd(numNegative, dNegative);
    // Of opposite signs, neither too small nor too large; or above 1.
    const __m256d negative = _mm256_and_pd(
        _mm256_and_pd(oppositeSigns, _mm256_cmp_pd(absNum, _mm256_set1_pd(1e-150), _CMP_GT_OQ)), denOk);
    const __m256d aboveOne = _mm256_and_pd(
        _mm256_andnot_pd(oppositeSigns,
                         _mm256_cmp_pd(absNum, _mm256_mul_pd(absD, _mm256_set1_pd(1.000001)), _CMP_GT_OQ)),
        denOk);
    return _mm256_or_pd(negative, aboveOne);
  };
  const __m256d notParallel = _mm256_cmp_pd(D, zero, _CMP_NEQ_UQ);
  const __m256d tested = _mm256_andnot_pd(_mm256_or_pd(surelyOutside(N1), surelyOutside(N2)), notParallel);
  *counted = _mm256_movemask_pd(notParallel);
  if (_mm256_movemask_pd(tested) == 0) {
    *crossing = 0;
    return;
  }
  const __m256d s = _mm256_div_pd(N1, D), r = _mm256_div_pd(N2, D);
  const __m256d low = _mm256_set1_pd(0.0001), high = _mm256_set1_pd(0.9999);
  const __m256d sInside =
      _mm256_and_pd(_mm256_cmp_pd(s, low, _CMP_GT_OQ), _mm256_cmp_pd(s, high, _CMP_LT_OQ));
  const __m256d rInside =
      _mm256_and_pd(_mm256_cmp_pd(r, low, _CMP_GT_OQ), _mm256_cmp_pd(r, high, _CMP_LT_OQ));
  const __m256d rEnd = _mm256_or_pd(_mm256_cmp_pd(r, zero, _CMP_EQ_OQ), _mm256_cmp_pd(r, one, _CMP_EQ_OQ));
  const __m256d sEnd = _mm256_or_pd(_mm256_cmp_pd(s, zero, _CMP_EQ_OQ), _mm256_cmp_pd(s, one, _CMP_EQ_OQ));
  const __m256d crosses =
      _mm256_or_pd(_mm256_and_pd(sInside, _mm256_or_pd(rInside, rEnd)), _mm256_and_pd(rInside, sEnd));
  *crossing = _mm256_movemask_pd(_mm256_and_pd(crosses, tested));
}

// BridgeCrossesEdges with the edges four at a time.
__attribute__((target("avx2"))) bool BridgeCrossesEdgesWide(const ProfileEdges& edges, double x1, double y1,
                                                            double x2, double y2, std::size_t* start) {
  const double dx = x2 - x1, dy = y2 - y1;
  bool anyCrossing = false;
  const std::size_t count = edges.AX.size();
  const double* AX = edges.AX.data();
  const double* AY = edges.AY.data();
  const double* EX = edges.EX.data();
  const double* EY = edges.EY.data();
  const std::size_t first = *start < count ? *start : 0;
  const __m256d X1 = _mm256_set1_pd(x1), Y1 = _mm256_set1_pd(y1), DX = _mm256_set1_pd(dx),
                DY = _mm256_set1_pd(dy);
  for (const auto& [from, to] : {std::pair{first, count}, std::pair{std::size_t(0), first}}) {
    std::size_t k = from;
    for (; k + 4 <= to; k += 4) {
      int crossing = 0, counted = 0;
      BridgeCrossesEdgeQuad(X1, Y1, DX, DY, AX + k, AY + k, EX + k, EY + k, &crossing, &counted);
      if (crossing != 0) {
        *start = k + std::size_t(__builtin_ctz(unsigned(crossing)));
        return true;
      }
      anyCrossing = anyCrossing || counted != 0;
    }
    if (BridgeCrossesEdgeRun(edges, x1, y1, dx, dy, k, to, start, anyCrossing)) return true;
  }
  return !anyCrossing;
}
#endif

// Whether the bridge crosses one of the edges inside both (or touches one
// at an end inside the other); a bridge parallel to every edge counts as
// crossing.
// The answer does not depend on the order of the edges, so the walk
// starts at the edge that crossed the bridge before (*start, kept by the
// caller): the bridges a search tries one after another mostly cross the
// same edge. The edges run two (or, with WideVectorLanes, four) at a time
// where the processor can.
bool BridgeCrossesEdges(const ProfileEdges& edges, double x1, double y1, double x2, double y2, std::size_t* start) {
#if defined(__x86_64__)
  if (WideVectorLanes) return BridgeCrossesEdgesWide(edges, x1, y1, x2, y2, start);
#endif
  const double dx = x2 - x1, dy = y2 - y1;
  bool anyCrossing = false;
  const std::size_t count = edges.AX.size();
  const double* AX = edges.AX.data();
  const double* AY = edges.AY.data();
  const double* EX = edges.EX.data();
  const double* EY = edges.EY.data();
  const std::size_t first = *start < count ? *start : 0;
  // The edges from first to the end, then those before it.
  for (const auto& [from, to] : {std::pair{first, count}, std::pair{std::size_t(0), first}}) {
    std::size_t k = from;
#if defined(__SSE2__)
    const __m128d X1 = _mm_set1_pd(x1), Y1 = _mm_set1_pd(y1), DX = _mm_set1_pd(dx), DY = _mm_set1_pd(dy);
    for (; k + 2 <= to; k += 2) {
      int crossing = 0, counted = 0;
      BridgeCrossesEdgePair(X1, Y1, DX, DY, AX + k, AY + k, EX + k, EY + k, &crossing, &counted);
      if (crossing != 0) {
        *start = (crossing & 1) ? k : k + 1;
        return true;
      }
      anyCrossing = anyCrossing || counted != 0;
    }
#endif
    if (BridgeCrossesEdgeRun(edges, x1, y1, dx, dy, k, to, start, anyCrossing)) return true;
  }
  return !anyCrossing;
}

}  // namespace

bool BridgeCrossesProfile(int n, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  bool anyCrossing = false;
  for (int polygon = 0; polygon <= n; ++polygon) {
    const int first = ProfilePolygonFirst[polygon], last = ProfilePolygonLast[polygon];
    for (int k = first; k <= last; ++k) {
      const int next = k == last ? first : k + 1;
      const double ax = ProfileAllX[k], ay = ProfileAllY[k];
      const double ex = ProfileAllX[next] - ax, ey = ProfileAllY[next] - ay;
      const double D = PlanarCross(dx, dy, ex, ey);
      if (D == 0) continue;
      anyCrossing = true;
      const double s = PlanarCross(ax - x1, ay - y1, ex, ey) / D;
      const double r = PlanarCross(ax - x1, ay - y1, dx, dy) / D;
      const bool sInside = s > 0.0001 && s < 0.9999;
      const bool rInside = r > 0.0001 && r < 0.9999;
      if (sInside && rInside) return true;
      if (sInside && (r == 0 || r == 1)) return true;
      if (rInside && (s == 0 || s == 1)) return true;
    }
  }
  return !anyCrossing;
}

namespace {

// The last bridging's profile before and after: a build bridges the same
// (inset) profile for its validity test and again for its cap, and the
// joining search is the costly part. Replayed only for a profile equal in
// every point, kind, step and polygon range.
struct BridgedProfile {
  bool Valid = false, Result = false;
  int LastPolygon = -1, TotalBefore = 0, TotalAfter = 0;
  std::vector<double> X, Y;
  std::vector<std::uint8_t> Kind, Steps;
  std::vector<std::int16_t> First, Last;
  std::vector<double> OutX, OutY, OutWorkX, OutWorkY;
  std::vector<std::uint8_t> OutKind, OutSteps;
  std::vector<std::int16_t> OutFirst, OutLast;
};
BridgedProfile LastBridging;

bool SameProfileAsBridged(const BridgedProfile& b) {
  if (!b.Valid || b.LastPolygon != ProfileLastPolygon || b.TotalBefore != ProfileTotalPoints) return false;
  for (int j = 0; j <= ProfileLastPolygon; ++j)
    if (b.First[std::size_t(j)] != ProfilePolygonFirst[j] || b.Last[std::size_t(j)] != ProfilePolygonLast[j]) return false;
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    const std::size_t i = std::size_t(p - 1);
    // Bit for bit (a NaN point is never the same).
    if (!(b.X[i] == ProfileAllX[p]) || !(b.Y[i] == ProfileAllY[p]) || std::signbit(b.X[i]) != std::signbit(ProfileAllX[p]) ||
        std::signbit(b.Y[i]) != std::signbit(ProfileAllY[p]) || b.Kind[i] != ProfileAllPointKind[p] ||
        b.Steps[i] != ProfileAllSplineSteps[p])
      return false;
  }
  return true;
}

bool JoinHoles();

}  // namespace

bool BridgeHoles() {
  BridgedProfile& b = LastBridging;
  const int h = ProfileLastPolygon;
  if (h >= 0 && SameProfileAsBridged(b)) {
    for (int p = 1; p <= b.TotalAfter; ++p) {
      const std::size_t i = std::size_t(p - 1);
      ProfileX[p] = b.OutWorkX[i], ProfileY[p] = b.OutWorkY[i];
      ProfileAllX[p] = b.OutX[i], ProfileAllY[p] = b.OutY[i];
      ProfileAllPointKind[p] = b.OutKind[i], ProfileAllSplineSteps[p] = b.OutSteps[i];
    }
    for (int j = 0; j <= h; ++j) ProfilePolygonFirst[j] = b.OutFirst[std::size_t(j)], ProfilePolygonLast[j] = b.OutLast[std::size_t(j)];
    ProfileTotalPoints = b.TotalAfter;
    if (b.Result) ProfilePointCount = ProfileTotalPoints;
    return b.Result;
  }
  b.Valid = false;
  if (h < 0) return JoinHoles();
  b.LastPolygon = h;
  b.TotalBefore = ProfileTotalPoints;
  b.First.assign(ProfilePolygonFirst.begin(), ProfilePolygonFirst.begin() + h + 1);
  b.Last.assign(ProfilePolygonLast.begin(), ProfilePolygonLast.begin() + h + 1);
  const int before = std::clamp(ProfileTotalPoints, 0, ProfilePointBound);
  b.X.assign(ProfileAllX.begin() + 1, ProfileAllX.begin() + 1 + before);
  b.Y.assign(ProfileAllY.begin() + 1, ProfileAllY.begin() + 1 + before);
  b.Kind.assign(ProfileAllPointKind.begin() + 1, ProfileAllPointKind.begin() + 1 + before);
  b.Steps.assign(ProfileAllSplineSteps.begin() + 1, ProfileAllSplineSteps.begin() + 1 + before);
  b.Result = JoinHoles();
  b.TotalAfter = ProfileTotalPoints;
  // Only a profile within the store is kept (the search never leaves it).
  if (before != b.TotalBefore || b.TotalAfter < 0 || b.TotalAfter > ProfilePointBound) return b.Result;
  const int after = b.TotalAfter;
  b.OutWorkX.assign(ProfileX.begin() + 1, ProfileX.begin() + 1 + after);
  b.OutWorkY.assign(ProfileY.begin() + 1, ProfileY.begin() + 1 + after);
  b.OutX.assign(ProfileAllX.begin() + 1, ProfileAllX.begin() + 1 + after);
  b.OutY.assign(ProfileAllY.begin() + 1, ProfileAllY.begin() + 1 + after);
  b.OutKind.assign(ProfileAllPointKind.begin() + 1, ProfileAllPointKind.begin() + 1 + after);
  b.OutSteps.assign(ProfileAllSplineSteps.begin() + 1, ProfileAllSplineSteps.begin() + 1 + after);
  b.OutFirst.assign(ProfilePolygonFirst.begin(), ProfilePolygonFirst.begin() + h + 1);
  b.OutLast.assign(ProfilePolygonLast.begin(), ProfilePolygonLast.begin() + h + 1);
  b.Valid = true;
  return b.Result;
}

namespace {

bool JoinHoles() {
  int h = ProfileLastPolygon;
  for (int p = 1; p <= ProfileTotalPoints; ++p) {
    ProfileX[p] = ProfileAllX[p];
    ProfileY[p] = ProfileAllY[p];
  }
  // The search's rows, reused from one joining to the next.
  static std::vector<double> newX, newY;
  static std::vector<std::uint8_t> newKind, newSteps;
  static ProfileEdges edges;
  while (h > 0) {
    int bridgeE = 0, bridgeHole = 0, bridgeW = 0;
    const int first0 = ProfilePolygonFirst[0], last0 = ProfilePolygonLast[0];
    GatherProfileEdges(h, edges);
    std::size_t crossed = 0;  // the edge that crossed the last bridge tried
    for (int e = first0; e <= last0 && bridgeE == 0; ++e) {
      bool duplicate = false;
      for (int o = first0; o <= last0 && !duplicate; ++o)
        duplicate = o != e && ProfileAllX[o] == ProfileAllX[e] && ProfileAllY[o] == ProfileAllY[e];
      if (duplicate) continue;
      for (int j = 1; j <= h && bridgeE == 0; ++j) {
        for (int w = ProfilePolygonFirst[j]; w <= ProfilePolygonLast[j]; ++w) {
          if (BridgeCrossesEdges(edges, ProfileAllX[e], ProfileAllY[e], ProfileAllX[w], ProfileAllY[w], &crossed)) continue;
          bridgeE = e, bridgeHole = j, bridgeW = w;
          break;
        }
      }
    }
    // No outline vertex sees a remaining hole: the hole crosses the outline.
    if (bridgeE == 0) return false;
    if (ProfileTotalPoints + 2 > ProfilePointBound) return false;

    const int holeFirst = ProfilePolygonFirst[bridgeHole], holeLast = ProfilePolygonLast[bridgeHole];
    const int holeSize = holeLast - holeFirst + 1;
    newX.clear(), newY.clear(), newKind.clear(), newSteps.clear();
    auto take = [&](int p) {
      newX.push_back(ProfileAllX[p]);
      newY.push_back(ProfileAllY[p]);
      newKind.push_back(ProfileAllPointKind[p]);
      newSteps.push_back(ProfileAllSplineSteps[p]);
    };
    for (int p = first0; p <= bridgeE; ++p) take(p);
    for (int i = 0; i < holeSize; ++i) take(holeFirst + (bridgeW - holeFirst + i) % holeSize);
    take(bridgeW);
    take(bridgeE);
    for (int p = bridgeE + 1; p <= last0; ++p) take(p);
    for (int j = 1; j <= h; ++j) {
      if (j == bridgeHole) continue;
      for (int p = ProfilePolygonFirst[j]; p <= ProfilePolygonLast[j]; ++p) take(p);
    }
    ProfilePolygonLast[0] = std::int16_t(last0 + holeSize + 2);
    for (int j = 1; j <= h; ++j) {
      const int shift = j < bridgeHole ? holeSize + 2 : 2;
      ProfilePolygonFirst[j] = std::int16_t(ProfilePolygonFirst[j] + shift);
      ProfilePolygonLast[j] = std::int16_t(ProfilePolygonLast[j] + shift);
    }
    for (int j = bridgeHole; j < h; ++j) {
      ProfilePolygonFirst[j] = ProfilePolygonFirst[j + 1];
      ProfilePolygonLast[j] = ProfilePolygonLast[j + 1];
    }
    --h;
    ProfileTotalPoints += 2;
    for (int p = 1; p <= ProfileTotalPoints; ++p) {
      ProfileAllX[p] = ProfileX[p] = newX[std::size_t(p - 1)];
      ProfileAllY[p] = ProfileY[p] = newY[std::size_t(p - 1)];
      ProfileAllPointKind[p] = newKind[std::size_t(p - 1)];
      ProfileAllSplineSteps[p] = newSteps[std::size_t(p - 1)];
    }
  }
  ProfilePointCount = ProfileTotalPoints;
  return true;
}

}  // namespace

namespace {

// Whether edge i crosses edge k (i < k) inside both, edge j running from
// point j of ProfileX/ProfileY to the next one (point n closes to point 1).
bool OutlineEdgesPlanarCross(int i, int k, int n) {
  const int iEnd = i == n ? 1 : i + 1, kEnd = k == n ? 1 : k + 1;
  const double px = ProfileX[i], py = ProfileY[i];
  const double dx = ProfileX[iEnd] - px, dy = ProfileY[iEnd] - py;
  const double ax = ProfileX[k], ay = ProfileY[k];
  const double ex = ProfileX[kEnd] - ax, ey = ProfileY[kEnd] - ay;
  const double D = PlanarCross(dx, dy, ex, ey);
  if (D == 0) return false;
  const double N1 = PlanarCross(ax - px, ay - py, ex, ey), N2 = PlanarCross(ax - px, ay - py, dx, dy);
  if (SurelyOutsideUnit(N1, D) || SurelyOutsideUnit(N2, D)) return false;
  const double t = N1 / D;
  const double u = N2 / D;
  return t > 0.00001 && t < 0.99999 && u > 0.00001 && u < 0.99999;
}

}  // namespace

void CheckProfileOutline() {
  ProfileBuildOk = 1;
  const int n = ProfilePointCount;
  const int m = ProfileOpen == 1 ? n - 1 : n;
  // Edges 1..m are tested pairwise. An outline whose edges are all
  // parallel (or of no length) has no pair to test and is refused.
  bool anyPair = false;
  for (int i = 1; i <= n - 1 && !anyPair; ++i) {
    const double dx = ProfileX[i + 1] - ProfileX[i], dy = ProfileY[i + 1] - ProfileY[i];
    for (int k = i + 1; k <= m && !anyPair; ++k) {
      const int end = k == n ? 1 : k + 1;
      anyPair = PlanarCross(dx, dy, ProfileX[end] - ProfileX[k], ProfileY[end] - ProfileY[k]) != 0;
    }
  }
  if (!anyPair) {
    ProfileBuildOk = 0;
    return;
  }
  // Two edges can cross inside both only where their boxes overlap (the
  // crossing lies in both), so the edges are swept in the order of their
  // left ends and each is tested against those whose box still reaches
  // it. An outline with a point that is not a number is tested pair by
  // pair, as no order holds for it.
  struct Box {
    double minX, maxX, minY, maxY;
    int edge;
  };
  static std::vector<Box> boxes;
  boxes.clear();
  bool ordered = true;
  for (int j = 1; j <= m; ++j) {
    const int end = j == n ? 1 : j + 1;
    const double x0 = ProfileX[j], x1 = ProfileX[end], y0 = ProfileY[j], y1 = ProfileY[end];
    if (std::isnan(x0) || std::isnan(x1) || std::isnan(y0) || std::isnan(y1)) ordered = false;
    boxes.push_back({std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1), j});
  }
  if (!ordered) {
    for (int i = 1; i <= n - 1; ++i)
      for (int k = i + 1; k <= m; ++k)
        if (OutlineEdgesPlanarCross(i, k, n)) {
          ProfileBuildOk = 0;
          return;
        }
    return;
  }
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.minX < b.minX; });
  // Two neighbouring edges share a point, which the crossing test finds at
  // the very end of the one and the very start of the other (the same
  // differences give quotients of exactly 1), so they never cross and
  // are not tested: edges j and j + 1, and edges 1 and n of a closed
  // outline.
  auto neighbours = [n](int e, int f) {
    const int d = e - f;
    return (d == 1) | (d == -1) | ((e == 1) & (f == n)) | ((f == 1) & (e == n));
  };
  static std::vector<Box> reaching;
  reaching.clear();
  for (const Box& box : boxes) {
    std::size_t kept = 0;
    const std::size_t count = reaching.size();
    Box* other = reaching.data();
    // Without branches on the comparisons, which go either way at random:
    // only a pair that needs the crossing test (rare) takes one.
    for (std::size_t r = 0; r < count; ++r) {
      const Box o = other[r];
      const bool reaches = !(o.maxX < box.minX);  // else it ends left of this and every later box
      other[kept] = o;
      kept += reaches;
      const bool overlap = reaches & !(o.maxY < box.minY) & !(box.maxY < o.minY);
      if ((overlap & !neighbours(box.edge, o.edge)) &&
          OutlineEdgesPlanarCross(std::min(box.edge, o.edge), std::max(box.edge, o.edge), n)) {
        ProfileBuildOk = 0;
        return;
      }
    }
    reaching.resize(kept);
    reaching.push_back(box);
  }
}

int FindRingPointIndex(bool front, int v) {
  const bool bevelled = (front ? ExtrusionFrontBevel : ExtrusionBackBevel) == 1 && !BevelInsetIgnored;
  const ProfileReals& xs = bevelled ? ProfileInsetPoints[0] : ProfileWorkX;
  const ProfileReals& ys = bevelled ? ProfileInsetPoints[1] : ProfileWorkY;
  const int total = ProfileWorkCounts[1];
  for (int j = 1; j <= total; ++j)
    if (xs[j] == ProfileX[v] && ys[j] == ProfileY[v]) return j;
  return 1;
}

bool IsInnerCapEdge(int i, int j, int a, int b) {
  const int d = std::abs(j - i);
  if (d != 1 && d != ProfilePointCount - 1) return true;
  if (ProfileLastPolygon <= 0) return false;
  for (int polygon = 0; polygon <= ProfileLastPolygon; ++polygon) {
    const bool aIn = a >= ProfileWorkFirst[polygon] && a <= ProfileWorkLast[polygon];
    const bool bIn = b >= ProfileWorkFirst[polygon] && b <= ProfileWorkLast[polygon];
    if (aIn && !bIn) return true;
  }
  return false;
}

namespace {

std::int32_t BackCapOffset() { return std::int32_t(std::lround(double(ProfileWorkCounts[1]) * ObjectSegments[ObjectCount])); }

void WriteCapFacet(bool front, const CapEar& ear, std::int32_t backOffset) {
  std::uint8_t edges = 0;
  if (ear.InnerAB) edges |= front ? 1 : 2;
  if (ear.InnerBC) edges |= front ? 2 : 1;
  if (ear.InnerCA) edges |= 4;
  if (front) {
    WriteNewFacet(BuildCursor, ear.A + NewPointBase, ear.B + NewPointBase, ear.C + NewPointBase, edges);
  } else {
    const std::int32_t base = NewPointBase + backOffset;
    WriteNewFacet(BuildCursor, ear.C + base, ear.B + base, ear.A + base, edges);
  }
  ++BuildCursor;
}

}  // namespace

void WriteCapFromEars(bool front, const std::vector<CapEar>& ears) {
  const std::int32_t backOffset = BackCapOffset();
  for (const CapEar& ear : ears) WriteCapFacet(front, ear, backOffset);
}

void TriangulateCap(bool front, std::vector<CapEar>* ears) {
  // The clipper names the ears' vertices by their places in the outline
  // before clipping, which the map is left holding for the vertices no ear
  // took; the point count the edge test compares with is the outline's.
  const int n = ProfilePointCount;
  for (int v = 1; v <= n; ++v) CapVertexMap[v] = v;
  CapTriangleCount = 0;
  const std::int32_t backOffset = BackCapOffset();
  if (ears) ears->clear();
  // Each outline vertex's ring point, found once (the first ring point at
  // its place, as FindRingPointIndex finds it) and kept by the vertex's
  // place in the outline, which the clipping does not change.
  static std::vector<int> ring;
  ring.assign(std::size_t(std::max(n, 0)) + 1, 1);
  {
    const bool bevelled = (front ? ExtrusionFrontBevel : ExtrusionBackBevel) == 1 && !BevelInsetIgnored;
    const ProfileReals& xs = bevelled ? ProfileInsetPoints[0] : ProfileWorkX;
    const ProfileReals& ys = bevelled ? ProfileInsetPoints[1] : ProfileWorkY;
    // The ring's places in a table by value (equal as numbers: -0 and 0
    // are one place, a point that is not a number has none), each holding
    // the first ring point there.
    const auto bitsOf = [](double v) {
      const double same = v == 0 ? 0.0 : v;
      std::uint64_t bits;
      std::memcpy(&bits, &same, sizeof bits);
      return bits;
    };
    const auto hashOf = [&](double x, double y) {
      std::uint64_t h = bitsOf(x) * 0x9E3779B97F4A7C15ull;
      h ^= (h >> 32) ^ bitsOf(y);
      h *= 0xC2B2AE3D27D4EB4Full;
      return h ^ (h >> 29);
    };
    const int total = std::clamp(ProfileWorkCounts[1], 0, ProfilePointBound);
    std::size_t slots = 16;
    while (slots < 2 * std::size_t(total) + 2) slots *= 2;
    static std::vector<int> table;  // ring point, 0: empty
    table.assign(slots, 0);
    const std::size_t mask = slots - 1;
    bool distinct = true;  // every ring point a number and at a place of its own
    for (int j = 1; j <= total; ++j) {
      if (std::isnan(xs[j]) || std::isnan(ys[j])) {
        distinct = false;
        continue;
      }
      for (std::size_t at = hashOf(xs[j], ys[j]) & mask;; at = (at + 1) & mask) {
        const int held = table[at];
        if (held == 0) {
          table[at] = j;
          break;
        }
        if (xs[held] == xs[j] && ys[held] == ys[j]) {
          distinct = false;
          break;  // the first point there stays
        }
      }
    }
    // An outline without bridges holds the ring points in their order:
    // with every place its own, each vertex's ring point is its number.
    bool inOrder = distinct && n <= total;
    for (int v = 1; v <= n && inOrder; ++v) inOrder = ProfileX[v] == xs[v] && ProfileY[v] == ys[v];
    if (inOrder)
      for (int v = 1; v <= n; ++v) ring[std::size_t(v)] = v;
    for (int v = 1; v <= n && !inOrder; ++v) {
      const double x = ProfileX[v], y = ProfileY[v];
      if (std::isnan(x) || std::isnan(y)) continue;
      for (std::size_t at = hashOf(x, y) & mask;; at = (at + 1) & mask) {
        const int held = table[at];
        if (held == 0) break;
        if (xs[held] == x && ys[held] == y) {
          ring[std::size_t(v)] = held;
          break;
        }
      }
    }
  }
  // Which saved polygon holds each ring point (-1 none), for the bridge
  // test of IsInnerCapEdge: with the polygons' ranges apart and within the
  // ring (as the store keeps them), "a polygon holds a and not b" is "a
  // lies in a polygon and b not in the same one". Other ranges take the
  // test itself.
  static std::vector<std::int16_t> polygonOf;
  const int ringTotal = std::clamp(ProfileWorkCounts[1], 0, ProfilePointBound);
  bool apart = ProfileLastPolygon > 0;
  if (apart) {
    polygonOf.assign(std::size_t(ringTotal) + 1, -1);
    for (int polygon = 0; polygon <= ProfileLastPolygon && apart; ++polygon) {
      const int first = ProfileWorkFirst[polygon], last = ProfileWorkLast[polygon];
      if (first < 1 || last > ringTotal) apart = false;
      for (int p = first; p <= last && apart; ++p) {
        if (polygonOf[std::size_t(p)] >= 0) apart = false;
        polygonOf[std::size_t(p)] = std::int16_t(polygon);
      }
    }
  }
  const auto inner = [&](int i, int j, int a, int b) {
    const int d = std::abs(j - i);
    if (d != 1 && d != ProfilePointCount - 1) return true;
    if (ProfileLastPolygon <= 0) return false;
    if (!apart) return IsInnerCapEdge(i, j, a, b);
    const int inA = a >= 1 && a <= ringTotal ? polygonOf[std::size_t(a)] : -1;
    const int inB = b >= 1 && b <= ringTotal ? polygonOf[std::size_t(b)] : -1;
    return inA >= 0 && inB != inA;
  };
  auto onEar = [&](int m, int c, int a) {
    ++CapTriangleCount;
    const int A = ring[std::size_t(m)];
    const int B = ring[std::size_t(c)];
    const int C = ring[std::size_t(a)];
    const CapEar ear{A, B, C, inner(m, c, A, B), inner(c, a, B, C), inner(a, m, C, A)};
    WriteCapFacet(front, ear, backOffset);
    if (ears) ears->push_back(ear);
  };
  ClipEarsInOrder(ProfileX, ProfileY, n, 0.0001, onEar, [n](const std::uint8_t* left) {
    KeepUnclipped(ProfileX, n, left);
    KeepUnclipped(ProfileY, n, left);
    KeepUnclipped(CapVertexMap, n, left);
  });
}

}  // namespace hv
