// Ear clipping of a polygon (triangulation.h).
#include "mesh/triangulation.h"

namespace hv {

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
