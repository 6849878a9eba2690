// The AVX ball tests (wide_tests.h). Only the functions marked for AVX use
// it: the file is compiled for the plain processor like every other, so
// the inline functions it shares with the rest of the program are never
// made with AVX instructions.
#include "raytrace/wide_tests.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HV_WIDE_BALL_TESTS 1
#endif

namespace hv {

#if defined(HV_WIDE_BALL_TESTS)

namespace {

// RayMissesBallsLanes on eight lanes, the same operations in the same order.
__attribute__((target("avx"))) unsigned RayMissesBallsLanes8(__m256 x, __m256 y, __m256 z, __m256 radius,
                                                             const BallRay& r) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 wx = _mm256_sub_ps(_mm256_set1_ps(r.O[0]), x), wy = _mm256_sub_ps(_mm256_set1_ps(r.O[1]), y),
               wz = _mm256_sub_ps(_mm256_set1_ps(r.O[2]), z);
  const __m256 sizes =
      _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_and_ps(wx, magnitude), _mm256_and_ps(wy, magnitude)),
                                  _mm256_and_ps(wz, magnitude)),
                    radius);
  const __m256 slack =
      _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(BallSlack), sizes), _mm256_set1_ps(r.OriginSlack));
  const __m256 reach = _mm256_add_ps(radius, slack);
  const __m256 reach2 = _mm256_mul_ps(reach, reach);
  const __m256 ww =
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(wx, wx), _mm256_mul_ps(wy, wy)), _mm256_mul_ps(wz, wz));
  const __m256 dx = _mm256_set1_ps(r.D[0]), dy = _mm256_set1_ps(r.D[1]), dz = _mm256_set1_ps(r.D[2]);
  const __m256 behind =
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(wx, dx), _mm256_mul_ps(wy, dy)), _mm256_mul_ps(wz, dz));
  const __m256 cx = _mm256_sub_ps(_mm256_mul_ps(wy, dz), _mm256_mul_ps(wz, dy)),
               cy = _mm256_sub_ps(_mm256_mul_ps(wz, dx), _mm256_mul_ps(wx, dz)),
               cz = _mm256_sub_ps(_mm256_mul_ps(wx, dy), _mm256_mul_ps(wy, dx));
  const __m256 across =
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(cx, cx), _mm256_mul_ps(cy, cy)), _mm256_mul_ps(cz, cz));
  // Ordered comparisons, false for NaN as the plain form's are.
  const __m256 misses = _mm256_and_ps(
      _mm256_cmp_ps(ww, reach2, _CMP_GT_OQ),
      _mm256_or_ps(_mm256_cmp_ps(behind, slack, _CMP_GT_OQ), _mm256_cmp_ps(across, reach2, _CMP_GT_OQ)));
  return static_cast<unsigned>(_mm256_movemask_ps(misses));
}

// Balls k and k + 4 of a row of eight in one register, k < 4.
__attribute__((target("avx"))) __m256 BallPair(const float* balls, int k) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(balls + 4 * k)),
                              _mm_loadu_ps(balls + 4 * (k + 4)), 1);
}

}  // namespace

bool WideBallTestsAvailable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

__attribute__((target("avx"))) std::uint32_t RayMeetsSideBySideBallsWide(const float* x, int count,
                                                                         const BallRay& ray) {
  const unsigned misses = RayMissesBallsLanes8(_mm256_loadu_ps(x), _mm256_loadu_ps(x + 8),
                                               _mm256_loadu_ps(x + 16), _mm256_loadu_ps(x + 24), ray);
  return ~misses & ((1u << count) - 1);
}

__attribute__((target("avx"))) std::uint32_t RayMeetsBallsInRowWide(const float* balls, int count,
                                                                    const BallRay& ray) {
  std::uint32_t met = 0;
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    // Each register holds two balls, one per half; the halves are
    // transposed each on its own, so lane j of x is ball j's x.
    const float* row = balls + 4 * k;
    const __m256 b0 = BallPair(row, 0), b1 = BallPair(row, 1), b2 = BallPair(row, 2), b3 = BallPair(row, 3);
    const __m256 t0 = _mm256_unpacklo_ps(b0, b1), t1 = _mm256_unpackhi_ps(b0, b1);
    const __m256 t2 = _mm256_unpacklo_ps(b2, b3), t3 = _mm256_unpackhi_ps(b2, b3);
    const __m256 x = _mm256_shuffle_ps(t0, t2, 0x44), y = _mm256_shuffle_ps(t0, t2, 0xee);
    const __m256 z = _mm256_shuffle_ps(t1, t3, 0x44), radius = _mm256_shuffle_ps(t1, t3, 0xee);
    met |= static_cast<std::uint32_t>(~RayMissesBallsLanes8(x, y, z, radius, ray) & 255u) << k;
  }
  // The rest as the plain form takes them.
  if (k < count)
    met |= RayMeetsBallsMask(count - k, ray, [balls, k](int j) { return balls + 4 * (k + j); }) << k;
  return met;
}

namespace {
// Set before main, once the processor is known.
const bool WideBallTestsChosen = [] {
  WideBallTestsOn = WideBallTestsAvailable() ? 1 : 0;
  return true;
}();
}  // namespace

#else

bool WideBallTestsAvailable() { return false; }
std::uint32_t RayMeetsSideBySideBallsWide(const float*, int, const BallRay&) { return 0; }
std::uint32_t RayMeetsBallsInRowWide(const float*, int, const BallRay&) { return 0; }

#endif

}  // namespace hv
