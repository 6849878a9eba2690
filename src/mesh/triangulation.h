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
#include <vector>

namespace hv {

// The z component of the cross product of (ax, ay) and (bx, by).
inline double PlanarCross(double ax, double ay, double bx, double by) { return ax * by - bx * ay; }

// Removes element k (1-based, of n) from the array, later elements moving down.
template <class Array>
void RemoveAtPlace(Array& values, int k, int n) {
  for (int i = k; i < n; ++i) values[i] = values[i + 1];
}

// The ear test of the triple (a, m, c) of the first n vertices of x/y: a
// convex corner that holds none of the later vertices. *blocker is the
// first later vertex inside when there is one, 0 otherwise.
template <class Reals>
bool IsEar(const Reals& x, const Reals& y, int a, int m, int c, int n, double tolerance, int* blocker) {
  *blocker = 0;
  const double cross = PlanarCross(x[a] - x[m], y[a] - y[m], x[c] - x[m], y[c] - y[m]);
  if (!(cross > 0)) return false;
  const double xm = x[m], ym = y[m];
  const double ux = x[a] - xm, uy = y[a] - ym, vx = x[c] - xm, vy = y[c] - ym;
  const double bound = cross + tolerance;
  for (int t = c + 1; t <= n; ++t) {
    const double wx = x[t] - xm, wy = y[t] - ym;
    const double C = PlanarCross(wx, wy, vx, vy);
    const double D = PlanarCross(ux, uy, wx, wy);
    if (C > 0 && D > 0 && C + D <= bound) {
      *blocker = t;
      return false;
    }
  }
  return true;
}

// Ear clipping without wrap-around, restarting at the first triple after
// every ear: the rule of the winding test, the caps and the nesting test.
// onEar(m, c, a) sees the ear's corners before m is removed (remove(m)
// takes it out of every array); returns the ears clipped.
//
// Each restart meets the same failed triples again, so what made a triple
// fail is kept by the vertex it starts at: a corner that is not convex
// stays so while its three vertices are the same, and a corner that holds
// a later vertex stays blocked while that vertex is left (clipping only
// removes vertices; those after a corner stay after it). Such a triple is
// passed over without its test, which gives the ears of the plain walk in
// about the square of the vertex count instead of its cube.
template <class Reals, class OnEar, class Remove>
int ClipEarsInOrder(const Reals& x, const Reals& y, int n, double tolerance, const OnEar& onEar, const Remove& remove) {
  struct Failed {
    int m = 0, c = 0;  // the triple's other vertices when it failed
    int blocker = 0;   // the vertex inside it; 0: not convex
  };
  const std::size_t size = std::size_t(std::max(n, 0)) + 1;
  // The walk's rows are kept per thread and reused (a clipping asked for
  // from inside onEar or remove gets rows of its own).
  struct Rows {
    std::vector<int> id;  // a vertex's place before any clipping, by its place now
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
  std::vector<int>& id = rows.id;
  std::vector<std::uint8_t>& left = rows.left;
  std::vector<Failed>& failed = rows.failed;
  id.resize(size);
  left.assign(size, 1);
  failed.assign(size, Failed{});
  for (std::size_t i = 0; i < size; ++i) id[i] = int(i);
  int clipped = 0;
  bool stuck = false;
  while (n >= 3 && !stuck) {
    for (int a = 1, m = 2, c = 3;; ++a, ++m, ++c) {
      Failed& known = failed[std::size_t(id[std::size_t(a)])];
      const bool stillFails = known.m == id[std::size_t(m)] && known.c == id[std::size_t(c)] &&
                              (known.blocker == 0 || left[std::size_t(known.blocker)]);
      int blocker = 0;
      if (!stillFails && IsEar(x, y, a, m, c, n, tolerance, &blocker)) {
        onEar(m, c, a);
        left[std::size_t(id[std::size_t(m)])] = 0;
        remove(m, n);
        RemoveAtPlace(id, m, n);
        --n;
        ++clipped;
        break;
      }
      if (!stillFails) known = {id[std::size_t(m)], id[std::size_t(c)], blocker ? id[std::size_t(blocker)] : 0};
      if (c >= n) {
        stuck = true;
        break;
      }
    }
  }
  return clipped;
}


// The triangles ear clipping cuts from a polygon, as 0-based vertex
// triples, by the same rule as the caps (for tests and other callers).
std::vector<std::array<int, 3>> EarClipPolygon(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace hv
