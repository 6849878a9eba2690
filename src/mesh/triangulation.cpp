// Ear clipping of a polygon (triangulation.h).
#include "mesh/triangulation.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HV_EAR_SCAN_AVX2 1
#endif

namespace hv {

#if defined(HV_EAR_SCAN_AVX2)
// Runs during static initialization, hence the explicit __builtin_cpu_init before the query. Until
// then the flag reads false, so a clip started by an earlier initializer takes the narrower scan.
bool WideVectorLanes = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// Four places' tests, each lane the scalar test's operations in its order
// (no fused multiply-add: the target has none, so the products round as
// the scalar form's do): bit k for place at + k inside the corner.
__attribute__((target("avx2"))) inline int InsideEarCornerLanes(const double* x, const double* y, int at,
                                                                __m256d xm, __m256d ym, __m256d ux,
                                                                __m256d uy, __m256d vx, __m256d vy,
                                                                __m256d bound) {
  const __m256d zero = _mm256_setzero_pd();
  // Unaligned loads, since a scan may start at any place; both rows must be readable through at +
  // 3.
  const __m256d wx = _mm256_sub_pd(_mm256_loadu_pd(x + at), xm),
                wy = _mm256_sub_pd(_mm256_loadu_pd(y + at), ym);
  const __m256d C = _mm256_sub_pd(_mm256_mul_pd(wx, vy), _mm256_mul_pd(vx, wy));
  const __m256d D = _mm256_sub_pd(_mm256_mul_pd(ux, wy), _mm256_mul_pd(wx, uy));
  // A vertex on either leg of the corner is outside, one on the far side inside: with u = (1, 0),
  // v = (0, 1) and bound 1.0001, w = (0.5, 0) gives D = 0 and is out, w = (0.5, 0.5) gives C + D =
  // 1 and is in.
  const __m256d in =
      _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(C, zero, _CMP_GT_OQ), _mm256_cmp_pd(D, zero, _CMP_GT_OQ)),
                    _mm256_cmp_pd(_mm256_add_pd(C, D), bound, _CMP_LE_OQ));
  return _mm256_movemask_pd(in);
}

// Eight places a round in two sets of four lanes; the places left over go
// through the scalar test.
__attribute__((target("avx2"))) int FirstVertexInsideCornerWide(const double* x, const double* y, int from,
                                                                int to, const std::uint8_t* left, double xm,
                                                                double ym, double ux, double uy, double vx,
                                                                double vy, double bound) {
  const __m256d XM = _mm256_set1_pd(xm), YM = _mm256_set1_pd(ym), UX = _mm256_set1_pd(ux),
                UY = _mm256_set1_pd(uy);
  const __m256d VX = _mm256_set1_pd(vx), VY = _mm256_set1_pd(vy), BOUND = _mm256_set1_pd(bound);
  int t = from;
  // The end is inclusive: from 3 to 13 takes 3..10 here and leaves 11..13 to the tail.
  for (; t + 7 <= to; t += 8) {
    const int inside = InsideEarCornerLanes(x, y, t, XM, YM, UX, UY, VX, VY, BOUND) |
                       InsideEarCornerLanes(x, y, t + 4, XM, YM, UX, UY, VX, VY, BOUND) << 4;
    if (inside == 0) continue;
    // Ascending lanes make the lowest place win, as in the scalar scan. Clipped vertices still hit
    // geometrically, so left decides, and a round of only such hits goes on.
    for (int lane = 0; lane < 8; ++lane)
      if ((inside >> lane & 1) && left[t + lane]) return t + lane;
  }
  for (; t <= to; ++t)
    if (InsideEarCorner(x[t] - xm, y[t] - ym, ux, uy, vx, vy, bound) && left[t]) return t;
  return 0;
}
#else
bool WideVectorLanes = false;

int FirstVertexInsideCornerWide(const double* x, const double* y, int from, int to, const std::uint8_t* left,
                                double xm, double ym, double ux, double uy, double vx, double vy,
                                double bound) {
  for (int t = from; t <= to; ++t)
    if (InsideEarCorner(x[t] - xm, y[t] - ym, ux, uy, vx, vy, bound) && left[t]) return t;
  return 0;
}
#endif

// Shifts the vertices to places 1..n for ClipEarsInOrder and the triples back to 0. Ears need a
// positive cross product, which a clockwise outline (y up) gives: (0,0), (0,1), (1,1), (1,0)
// yields {1,2,0} and {2,3,0}, the reverse order nothing.
std::vector<std::array<int, 3>> EarClipPolygon(const std::vector<double>& x, const std::vector<double>& y) {
  const int n = int(std::min(x.size(), y.size()));
  std::vector<double> px(std::size_t(n) + 1), py(std::size_t(n) + 1);
  for (int i = 1; i <= n; ++i) px[std::size_t(i)] = x[std::size_t(i - 1)], py[std::size_t(i)] = y[std::size_t(i - 1)];
  std::vector<std::array<int, 3>> triangles;
  ClipEarsInOrder(px, py, n, 0.0001, [&](int m, int c, int a) { triangles.push_back({m - 1, c - 1, a - 1}); },
                  [](const std::uint8_t*) {});
  return triangles;
}

}  // namespace hv
