// The photon filter's exponential (photon_exp.h): the bits of std::exp for
// every argument, whichever route this machine takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "raytrace/photon_exp.h"

namespace hv {
namespace {

std::uint64_t Bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Pairs from the filter's own range [-1, 0], from the whole finite range
// of the table route and beyond it, and the values at and across the
// route's ends (where the library takes its other paths).
TEST(PhotonExpTest, EveryPairGivesTheBitsOfStdExp) {
  std::mt19937_64 g(12);
  std::uniform_real_distribution<double> filter(-1, 0), wide(-760, 760);
  std::vector<double> values;
  for (int i = 0; i < 400000; ++i) values.push_back(filter(g));
  for (int i = 0; i < 100000; ++i) values.push_back(wide(g));
  // Uniform in the bits between 2^-60 and 2^10 of either sign: every
  // exponent of the range, and the small arguments near its lower end.
  std::uniform_int_distribution<std::uint64_t> bits(0x3c30000000000000u, 0x4090000000000000u);
  for (int i = 0; i < 100000; ++i) {
    double v = 0;
    const std::uint64_t b = bits(g) | (i % 2 == 0 ? 0 : 0x8000000000000000u);
    std::memcpy(&v, &b, sizeof v);
    values.push_back(v);
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (const double v : {0.0, -0.0, 0x1p-54, -0x1p-54, 0x1.fffffffffffffp-55, 511.999, -511.999, 512.0, -512.0,
                         709.78, -745.2, 1e-310, -1e-310, inf, -inf, 0.5, -0.5, -1.0})
    values.push_back(v);
  values.push_back(std::numeric_limits<double>::quiet_NaN());
  if (values.size() % 2 != 0) values.push_back(-0.25);
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    double out[2];
    FilterExpPair(&values[i], out);
    for (int j = 0; j < 2; ++j) {
      const double want = std::exp(values[i + std::size_t(j)]);
      if (std::isnan(want)) {
        ASSERT_TRUE(std::isnan(out[j]));
        continue;
      }
      ASSERT_EQ(Bits(out[j]), Bits(want)) << "exp(" << values[i + std::size_t(j)] << ")";
    }
  }
  // Which route served, for the log of the run.
  std::printf("filter exp by the table route: %s\n", FilterExpTableRoute() ? "yes" : "no");
}

}  // namespace
}  // namespace hv
