// Seedable uniform random numbers. The same seed gives the same sequence on
// every machine, so textures, clouds and star fields made from seeds look
// the same everywhere.
#pragma once

#include <cstdint>

namespace hv {

// One generator's state; worker threads keep their own.
struct RandomState {
  std::uint64_t state = 0x853C49E6748FEA9Bull;
};

void SeedRandom(RandomState& random, std::int64_t seed);
// Uniform in [0, 1), 53 random bits.
double NextRandom(RandomState& random);
// Uniform in 0..n-1 without bias (0 when n <= 0).
int NextRandomInt(RandomState& random, int n);

// The program's shared generator (main thread).
RandomState& SharedRandom();
inline void SeedRandom(std::int64_t seed) { SeedRandom(SharedRandom(), seed); }
inline double NextRandom() { return NextRandom(SharedRandom()); }

}  // namespace hv
