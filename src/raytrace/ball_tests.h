// Whether a ray misses bounding balls, four balls at once: the first test of
// every run and every facet of a big mesh in the world tree's walks, where a
// shadow ray meets some hundreds of balls for each facet it tests.
//
// A ball is four floats, centre x, y, z and radius. The test runs in single
// precision and allows for its own rounding on the safe side: it reports a
// miss only where the ray in double precision misses the ball too, so it
// never drops a facet that the facet test could accept. Where it cannot
// tell (a ray passing within the rounding of the ball's edge, overflow, a
// NaN) it reports a meeting.
//
// The ray's distance from the centre is taken as the length of the cross
// product of the centre's offset and the direction, which keeps its
// accuracy where the ray passes near the centre of a far ball (the form
// |w|^2 - (w.d)^2 loses it there). Every rounding of the test is within a
// few units of the last place of the sizes involved (the origin's
// coordinates, the offset's and the radius), and the ball is widened by 32
// units of those: that slack is BallSlack.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hv {

constexpr float BallSlack = 1.0f / (1 << 19);

// The ray as the tests read it: origin o and unit direction d, rounded to
// single precision, and the slack for the rounding of the origin.
struct BallRay {
  float O[3], D[3];
  float OriginSlack;
  BallRay(const double* o, const double* d)
      : O{static_cast<float>(o[0]), static_cast<float>(o[1]), static_cast<float>(o[2])},
        D{static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])},
        OriginSlack(BallSlack *
                    static_cast<float>(std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2]))) {}
};

// Whether the ray misses the ball: its origin lies outside the widened ball,
// and the ball lies behind the origin or the ray's line passes outside it.
inline bool RayMissesBall(const float* ball, const BallRay& r) {
  const float wx = r.O[0] - ball[0], wy = r.O[1] - ball[1], wz = r.O[2] - ball[2];
  const float slack =
      BallSlack * (std::fabs(wx) + std::fabs(wy) + std::fabs(wz) + ball[3]) + r.OriginSlack;
  const float reach = ball[3] + slack;
  const float reach2 = reach * reach;
  const float ww = wx * wx + wy * wy + wz * wz;
  const float behind = wx * r.D[0] + wy * r.D[1] + wz * r.D[2];  // > 0: centre behind o
  const float cx = wy * r.D[2] - wz * r.D[1], cy = wz * r.D[0] - wx * r.D[2],
              cz = wx * r.D[1] - wy * r.D[0];
  const float across = cx * cx + cy * cy + cz * cz;
  return (ww > reach2) & ((behind > slack) | (across > reach2));
}

#if defined(__SSE2__)
// The four-lane form of RayMissesBall, the balls' centres and radii given
// lane by lane.
inline unsigned RayMissesBallsLanes(__m128 x, __m128 y, __m128 z, __m128 radius, const BallRay& r) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 wx = _mm_sub_ps(_mm_set1_ps(r.O[0]), x), wy = _mm_sub_ps(_mm_set1_ps(r.O[1]), y),
               wz = _mm_sub_ps(_mm_set1_ps(r.O[2]), z);
  const __m128 sizes = _mm_add_ps(
      _mm_add_ps(_mm_add_ps(_mm_and_ps(wx, magnitude), _mm_and_ps(wy, magnitude)),
                 _mm_and_ps(wz, magnitude)),
      radius);
  const __m128 slack =
      _mm_add_ps(_mm_mul_ps(_mm_set1_ps(BallSlack), sizes), _mm_set1_ps(r.OriginSlack));
  const __m128 reach = _mm_add_ps(radius, slack);
  const __m128 reach2 = _mm_mul_ps(reach, reach);
  const __m128 ww =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(wx, wx), _mm_mul_ps(wy, wy)), _mm_mul_ps(wz, wz));
  const __m128 dx = _mm_set1_ps(r.D[0]), dy = _mm_set1_ps(r.D[1]), dz = _mm_set1_ps(r.D[2]);
  const __m128 behind =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(wx, dx), _mm_mul_ps(wy, dy)), _mm_mul_ps(wz, dz));
  const __m128 cx = _mm_sub_ps(_mm_mul_ps(wy, dz), _mm_mul_ps(wz, dy)),
               cy = _mm_sub_ps(_mm_mul_ps(wz, dx), _mm_mul_ps(wx, dz)),
               cz = _mm_sub_ps(_mm_mul_ps(wx, dy), _mm_mul_ps(wy, dx));
  const __m128 across =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, cx), _mm_mul_ps(cy, cy)), _mm_mul_ps(cz, cz));
  const __m128 misses =
      _mm_and_ps(_mm_cmpgt_ps(ww, reach2),
                 _mm_or_ps(_mm_cmpgt_ps(behind, slack), _mm_cmpgt_ps(across, reach2)));
  return static_cast<unsigned>(_mm_movemask_ps(misses));
}
#endif

// Bit k set where the ray misses the ball at b[k], k < 4, as RayMissesBall
// decides it (the same arithmetic, four lanes at once).
inline unsigned RayMissesBalls4(const float* const b[4], const BallRay& r) {
#if defined(__SSE2__)
  __m128 x = _mm_loadu_ps(b[0]), y = _mm_loadu_ps(b[1]), z = _mm_loadu_ps(b[2]),
         radius = _mm_loadu_ps(b[3]);
  _MM_TRANSPOSE4_PS(x, y, z, radius);
  return RayMissesBallsLanes(x, y, z, radius, r);
#else
  unsigned m = 0;
  for (int k = 0; k < 4; ++k) m |= static_cast<unsigned>(RayMissesBall(b[k], r)) << k;
  return m;
#endif
}

// Bit k set where the ray misses ball k of four stored side by side: their
// x at x[0..3], y at x[stride..], z at x[2 stride..] and radius at
// x[3 stride..] (a run of a world-tree list, FacetSpheres).
inline unsigned RayMissesSideBySideBalls4(const float* x, int stride, const BallRay& r) {
#if defined(__SSE2__)
  return RayMissesBallsLanes(_mm_loadu_ps(x), _mm_loadu_ps(x + stride), _mm_loadu_ps(x + 2 * stride),
                             _mm_loadu_ps(x + 3 * stride), r);
#else
  unsigned m = 0;
  for (int k = 0; k < 4; ++k) {
    const float ball[4] = {x[k], x[stride + k], x[2 * stride + k], x[3 * stride + k]};
    m |= static_cast<unsigned>(RayMissesBall(ball, r)) << k;
  }
  return m;
#endif
}

// Bit k set where the ray meets the ball at ball(k) (k < count <= 32), four
// at a time.
template <class Ball>
std::uint32_t RayMeetsBallsMask(int count, const BallRay& r, Ball ball) {
  std::uint32_t met = 0;
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const float* const b[4] = {ball(k), ball(k + 1), ball(k + 2), ball(k + 3)};
    met |= static_cast<std::uint32_t>(~RayMissesBalls4(b, r) & 15u) << k;
  }
  for (; k < count; ++k) met |= static_cast<std::uint32_t>(!RayMissesBall(ball(k), r)) << k;
  return met;
}

}  // namespace hv
