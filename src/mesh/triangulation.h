// Ear clipping of a simple polygon in the plane: the rule of the profile
// generators' caps, of their winding test and of the nesting test of text
// outlines (generators/profile_caps.h walks it over the profile store).
// Vertices are numbered from 1 in the arrays the clipper works on. Pure
// functions over the caller's arrays: any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hv {

// The z component of the cross product of (ax, ay) and (bx, by).
inline double PlanarCross(double ax, double ay, double bx, double by) { return ax * by - bx * ay; }

// Removes element k (1-based, of n) from the array, later elements moving down.
template <class Array>
void RemoveAtPlace(Array& values, int k, int n) {
  for (int i = k; i < n; ++i) values[i] = values[i + 1];
}

// Whether vertex t lies inside the corner (a, m, c) as the ear test sees
// it: (ux, uy) and (vx, vy) run from m to a and c, bound is the corner's
// cross product plus the tolerance. Branch-free, so that a scan over many
// vertices that mostly lie outside runs without mispredictions.
inline bool InsideEarCorner(double wx, double wy, double ux, double uy, double vx, double vy, double bound) {
  const double C = PlanarCross(wx, wy, vx, vy);
  const double D = PlanarCross(ux, uy, wx, wy);
  return (C > 0) & (D > 0) & (C + D <= bound);
}

// Whether the polygon tests that have a four-lane form (the ear scan here,
// the caps' bridge test) run it (AVX2): set at start-up from the
// processor, and cleared by the tests that run the two-lane forms beside
// it.
extern bool WideVectorLanes;

// FirstVertexInsideCorner over contiguous rows, four places at a time
// (triangulation.cpp, compiled for AVX2; call only when WideVectorLanes).
int FirstVertexInsideCornerWide(const double* x, const double* y, int from, int to, const std::uint8_t* left,
                                double xm, double ym, double ux, double uy, double vx, double vy,
                                double bound);

// The first place t in from..to with left[t] set whose vertex lies inside
// the corner at (xm, ym) (see InsideEarCorner); 0 when there is none. The
// places run two (or, where the processor has AVX2, four) at a time in
// vector registers, each lane doing the scalar test's operations in its
// order.
template <class Reals>
int FirstVertexInsideCorner(const Reals& x, const Reals& y, int from, int to, const std::uint8_t* left, double xm, double ym,
                            double ux, double uy, double vx, double vy, double bound) {
  if (WideVectorLanes && to - from >= 7)
    return FirstVertexInsideCornerWide(std::data(x), std::data(y), from, to, left, xm, ym, ux, uy, vx, vy,
                                       bound);
  int t = from;
#if defined(__SSE2__)
  const __m128d XM = _mm_set1_pd(xm), YM = _mm_set1_pd(ym), UX = _mm_set1_pd(ux), UY = _mm_set1_pd(uy);
  const __m128d VX = _mm_set1_pd(vx), VY = _mm_set1_pd(vy), BOUND = _mm_set1_pd(bound), ZERO = _mm_setzero_pd();
  auto lanes = [&](int at) {
    const __m128d wx = _mm_sub_pd(_mm_loadu_pd(&x[at]), XM), wy = _mm_sub_pd(_mm_loadu_pd(&y[at]), YM);
    const __m128d C = _mm_sub_pd(_mm_mul_pd(wx, VY), _mm_mul_pd(VX, wy));
    const __m128d D = _mm_sub_pd(_mm_mul_pd(UX, wy), _mm_mul_pd(wx, UY));
    const __m128d in = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(C, ZERO), _mm_cmpgt_pd(D, ZERO)), _mm_cmple_pd(_mm_add_pd(C, D), BOUND));
    return _mm_movemask_pd(in);
  };
  for (; t + 3 <= to; t += 4) {
    const int inside = lanes(t) | lanes(t + 2) << 2;
    if (inside == 0) continue;
    for (int lane = 0; lane < 4; ++lane)
      if ((inside >> lane & 1) && left[t + lane]) return t + lane;
  }
#endif
  for (; t <= to; ++t)
    if (InsideEarCorner(x[t] - xm, y[t] - ym, ux, uy, vx, vy, bound) && left[t]) return t;
  return 0;
}

// Ear clipping without wrap-around, restarting at the first triple after
// every ear: the rule of the winding test, the caps and the nesting test.
// A triple (a, m, c) of consecutive vertices is an ear when its corner is
// convex (cross product above 0) and holds none of the later vertices.
// onEar(m, c, a) sees each ear's corners as places in x/y before any
// clipping (1..n); the arrays are only read. keep(left) is called once at
// the end with left[1..n], 1 for the vertices no ear took (see
// KeepUnclipped); returns the ears clipped.
//
// The plain walk meets the same failed triples after every ear again, so
// what made a triple fail is kept by the vertex it starts at: a corner
// that is not convex stays so while its three vertices are the same, and a
// corner that holds a later vertex stays blocked while that vertex is left
// (clipping only removes vertices; those after a corner stay after it).
// Such a triple is passed over without its test. The walk after an ear
// (a, m, c) then starts at the triple before a, or earlier at the first
// triple that m was blocking: every triple before those still fails. The
// vertices left are a linked list over the places, and a test scans the
// later places in order, passing over those clipped.
template <class Reals, class OnEar, class Keep>
int ClipEarsInOrder(const Reals& x, const Reals& y, int n, double tolerance, const OnEar& onEar, const Keep& keep) {
  struct Failed {
    int m = 0, c = 0;  // the triple's other vertices when it failed
    int blocker = 0;   // the vertex inside it; 0: not convex
  };
  const int count = std::max(n, 0);
  const std::size_t size = std::size_t(count) + 2;
  // The walk's rows are kept per thread and reused (a clipping asked for
  // from inside onEar or keep gets rows of its own).
  struct Rows {
    std::vector<int> next, previous;
    std::vector<int> firstBlocked;  // per vertex the first triple start it blocked (0: none)
    std::vector<std::uint8_t> left;
    std::vector<Failed> failed;
    bool busy = false;
  };
  thread_local Rows kept;
  Rows own;
  Rows& rows = kept.busy ? own : kept;
  rows.busy = true;
  struct Release {
    Rows& r;
    ~Release() { r.busy = false; }
  } release{rows};
  std::vector<int>& next = rows.next;
  std::vector<int>& previous = rows.previous;
  std::vector<int>& firstBlocked = rows.firstBlocked;
  std::vector<std::uint8_t>& left = rows.left;
  std::vector<Failed>& failed = rows.failed;
  next.resize(size);
  previous.resize(size);
  firstBlocked.assign(size, 0);
  left.assign(size, 1);
  failed.assign(size, Failed{});
  for (int i = 0; i <= count; ++i) next[std::size_t(i)] = i + 1, previous[std::size_t(i)] = i - 1;
  next[std::size_t(count)] = 0;  // 0 ends the list; the last place is never clipped
  left[0] = 0;
  left[std::size_t(count) + 1] = 0;
  int clipped = 0;
  int live = count;
  int start = 1;
  while (live >= 3) {
    bool found = false;
    for (int a = start;; a = next[std::size_t(a)]) {
      const int m = next[std::size_t(a)], c = next[std::size_t(m)];
      Failed& known = failed[std::size_t(a)];
      if (known.m == m && known.c == c && (known.blocker == 0 || left[std::size_t(known.blocker)])) {
        if (next[std::size_t(c)] == 0) break;
        continue;
      }
      int blocker = 0;
      const double cross = PlanarCross(x[a] - x[m], y[a] - y[m], x[c] - x[m], y[c] - y[m]);
      if (cross > 0) {
        const double xm = x[m], ym = y[m];
        const double ux = x[a] - xm, uy = y[a] - ym, vx = x[c] - xm, vy = y[c] - ym;
        const double bound = cross + tolerance;
        blocker = FirstVertexInsideCorner(x, y, c + 1, count, left.data(), xm, ym, ux, uy, vx, vy, bound);
        if (blocker == 0) {
          onEar(m, c, a);
          left[std::size_t(m)] = 0;
          next[std::size_t(a)] = c;  // m keeps its next: a walk from it finds the first vertex left after it
          previous[std::size_t(c)] = a;
          --live;
          ++clipped;
          start = previous[std::size_t(a)] > 0 ? previous[std::size_t(a)] : a;
          const int blocked = firstBlocked[std::size_t(m)];
          if (blocked > 0 && blocked < start) {
            start = blocked;
            while (!left[std::size_t(start)]) start = next[std::size_t(start)];
          }
          found = true;
          break;
        }
      }
      known = {m, c, blocker};
      if (blocker > 0 && (firstBlocked[std::size_t(blocker)] == 0 || a < firstBlocked[std::size_t(blocker)]))
        firstBlocked[std::size_t(blocker)] = a;
      if (next[std::size_t(c)] == 0) break;
    }
    if (!found) break;
  }
  keep(left.data());
  return clipped;
}

// Leaves values[1..n] as clipping them in place would: the values of the
// vertices left, in order, from place 1, and every place after them
// holding the last vertex's value (which no ear takes).
template <class Array>
void KeepUnclipped(Array& values, int n, const std::uint8_t* left) {
  int to = 1;
  for (int i = 1; i <= n; ++i)
    if (left[i]) values[to++] = values[i];
  for (; to <= n; ++to) values[to] = values[n];
}

// The triangles ear clipping cuts from a polygon, as 0-based vertex
// triples, by the same rule as the caps (for tests and other callers).
std::vector<std::array<int, 3>> EarClipPolygon(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace hv
