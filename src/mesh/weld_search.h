// The coincidence sweep of weld.h, a template so that callers pass their
// own eligibility test without an indirect call per point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/scene.h"

namespace hv {

// The points are ranked by x in side arrays, so each one is compared just with those after it
// until the x gap reaches the tolerance. Coordinates stay as they are; the caller acts on target.
template <class Eligible>
int FindCoincidentPoints(int first, int count, double tolerance, Eligible eligible, int* target) {
  std::vector<std::int32_t> order(std::size_t(std::max(0, count)));
  std::vector<double> key(order.size());
  std::iota(order.begin(), order.end(), 0);
  for (int k = 0; k < count; ++k) {
    key[std::size_t(k)] = PointX[first + k];
    target[k] = 0;
  }
  std::sort(order.begin(), order.end(), [&key](std::int32_t a, std::int32_t b) {
    // Equal x falls back to the index, which keeps the result repeatable: the lower-numbered point
    // is tried first as the absorber.
    return key[std::size_t(a)] < key[std::size_t(b)] || (key[std::size_t(a)] == key[std::size_t(b)] && a < b);
  });
  int welded = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int a = order[i];
    const int pa = first + a;
    // A point already welded away absorbs nothing, so targets do not chain: at x 0, 0.6 and 1.2
    // tolerances the second joins the first and the third stays.
    if (target[a] != 0 || !eligible(pa)) continue;
    const double x = key[std::size_t(a)], y = PointY[pa], z = PointZ[pa];
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const int b = order[j];
      if (key[std::size_t(b)] - x >= tolerance) break;
      const int pb = first + b;
      if (target[b] != 0 || !eligible(pb)) continue;
      if (std::fabs(PointY[pb] - y) < tolerance && std::fabs(PointZ[pb] - z) < tolerance) {
        target[b] = pa;
        ++welded;
      }
    }
  }
  return welded;
}

}  // namespace hv
