// The program's own seedable generator: PCG32 (XSH RR) over the 64-bit
// state of RandomState, with seeds spread by SplitMix64 so that nearby seeds
// (99, 100, 101 ...) start far apart. Being our own code, the sequence for a
// seed is the same on every machine and with every compiler and library.
#include "platform/random.h"

namespace hv {

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
constexpr std::uint64_t kIncrement = 1442695040888963407ull;

std::uint32_t Next32(RandomState& random) {
  std::uint64_t old = random.state;
  random.state = old * kMultiplier + kIncrement;
  auto xorshifted = std::uint32_t(((old >> 18) ^ old) >> 27);
  auto rotation = std::uint32_t(old >> 59);
  return (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
}

std::uint64_t SplitMix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

void SeedRandom(RandomState& random, std::int64_t seed) {
  random.state = 0;
  Next32(random);
  random.state += SplitMix64(std::uint64_t(seed));
  Next32(random);
}

double NextRandom(RandomState& random) {
  // 27 + 26 bits make the 53 of a double's fraction; the largest result is
  // 1 - 2^-53, never 1.
  std::uint64_t high = Next32(random) >> 5;
  std::uint64_t low = Next32(random) >> 6;
  return double((high << 26) | low) * (1.0 / 9007199254740992.0);
}

int NextRandomInt(RandomState& random, int n) {
  if (n <= 0) return 0;
  // Draws below 2^32 mod n would favour the small results; they are thrown
  // away.
  auto range = std::uint32_t(n);
  std::uint32_t threshold = (0u - range) % range;
  for (;;) {
    std::uint32_t draw = Next32(random);
    if (draw >= threshold) return int(draw % range);
  }
}

RandomState& SharedRandom() {
  static RandomState shared;
  return shared;
}

}  // namespace hv
