// Lattice value noise (lattice_noise.h).
#include "raytrace/lattice_noise.h"

#include <cmath>
#include <numbers>

#include "platform/random.h"
#include "raytrace/random_tables.h"

namespace hv {

namespace {

constexpr double CoordinateLimit = 1073741824.0;  // 2^30
constexpr int BlendSteps = 18000;

double ClampCoordinate(double v) {
  if (!(v >= -CoordinateLimit)) return -CoordinateLimit;  // also NaN
  if (v > CoordinateLimit) return CoordinateLimit;
  return v;
}

// The lower corner's weight at fraction f in [0, 1).
double BlendWeight(double f) {
  int k = static_cast<int>(f * BlendSteps);
  if (k < 0) k = 0;
  if (k > BlendSteps) k = BlendSteps;
  return NoiseBlendWeights[k];
}

// A permutation of 0..N-1 drawn number by number, a number drawn before
// drawn again.
template <class T, std::size_t N>
void DrawPermutation(std::array<T, N>& table, std::int64_t seed) {
  RandomState random;
  SeedRandom(random, seed);
  std::array<bool, N> used{};
  for (std::size_t i = 0; i < N; ++i) {
    int value;
    do value = NextRandomInt(random, static_cast<int>(N));
    while (used[value]);
    used[value] = true;
    table[i] = static_cast<T>(value);
  }
}

// One coordinate of a noise sample: its lattice cell and the lower
// corner's blend weight.
struct NoiseAxis {
  int cell;
  double weight;
};

NoiseAxis AxisOf(double v) {
  v = ClampCoordinate(v);
  const int i = static_cast<int>(std::floor(v));
  return {i, BlendWeight(v - i)};
}

// The cosine-blended value of one lattice layer iy at the x and z axes.
template <class Hash, class Value>
double LayerValue(const NoiseAxis& x, int iy, const NoiseAxis& z, Hash hash, Value value) {
  const int ix = x.cell, iz = z.cell;
  const double wx = x.weight, wz = z.weight;
  const double a = wx * value(hash(ix, iy, iz)) + (1 - wx) * value(hash(ix + 1, iy, iz));
  const double b = wx * value(hash(ix, iy, iz + 1)) + (1 - wx) * value(hash(ix + 1, iy, iz + 1));
  return wz * a + (1 - wz) * b;
}

template <class Hash, class Value>
double NoiseAtAxes(const NoiseAxis& x, const NoiseAxis& y, const NoiseAxis& z, Hash hash, Value value) {
  const double wy = y.weight;
  return wy * LayerValue(x, y.cell, z, hash, value) + (1 - wy) * LayerValue(x, y.cell + 1, z, hash, value);
}

// The cosine-blended value noise of both table sets; Value(h) reads the
// slot's column at hashed point h, Hash(i, j, k) hashes a lattice point.
template <class Hash, class Value>
double CosineNoise(double x, double y, double z, bool oneLayer, int layer, Hash hash, Value value) {
  const NoiseAxis ax = AxisOf(x), az = AxisOf(z);
  if (oneLayer) return LayerValue(ax, layer, az, hash, value);
  return NoiseAtAxes(ax, AxisOf(y), az, hash, value);
}

int SlotHash(int i, int j, int k) {
  const int m = RandomTableLastIndex;
  return SlotPermutation[(i + SlotPermutation[(j + SlotPermutation[k & m]) & m]) & m];
}

// Octave sum of one axis: the sample point p, every coordinate but the
// k-th scaled by its axis scale.
template <class Noise>
double OctaveSum(Noise noise, const double p[3], const double s[3], int axis, double frequency,
                 int octaves, double amplitude) {
  const int count = static_cast<std::int16_t>(octaves);
  double sum = 0;
  double f = frequency;
  for (int o = 1; o == 1 || o <= count; ++o) {
    double q[3];
    for (int c = 0; c < 3; ++c) q[c] = p[c] * f * (c == axis ? 1.0 : s[c]);
    const double n = noise(q[0], q[1], q[2]);
    sum += o == 1 ? n : NoiseOctaveWeights[o > 12 ? 12 : o] * n;
    f *= 2;
  }
  return sum * amplitude;
}

template <class Noise>
void Gradient3D(Noise noise, double x, double y, double z, double frequency, int octaves,
                double sx, double sy, double sz, double amplitude, double step, double& gx,
                double& gy, double& gz) {
  const double s[3] = {sx, sy, sz};
  const double p1[3] = {x, y, z};
  const double p2[3] = {x, y + step, z};
  const double p3[3] = {x, y, z + step};
  gx = sx * OctaveSum(noise, p1, s, 0, frequency, octaves, amplitude);
  gy = sy * OctaveSum(noise, p2, s, 1, frequency, octaves, amplitude);
  gz = sz * OctaveSum(noise, p3, s, 2, frequency, octaves, amplitude);
}

}  // namespace

void BuildLatticeNoiseTables() {
  DrawPermutation(NoisePermutation, 99);
  DrawPermutation(SlotPermutation, 99);
  if (NoiseValues.size() != NoiseMask + 1) NoiseValues.assign(NoiseMask + 1, {});
  RandomState random;
  SeedRandom(random, 999);
  for (auto& row : NoiseValues) row[WaveNoiseSeed] = static_cast<float>(1 - 2 * NextRandom(random));
  NoiseBlendWeights.resize(BlendSteps + 1);
  for (int k = 0; k <= BlendSteps; ++k) {
    // The cosine as the program's f32 cosine table holds it.
    const float c = static_cast<float>(std::cos(k * 0.01 * std::numbers::pi / 180.0));
    NoiseBlendWeights[k] = (1.0 + c) * 0.5;
  }
  for (int i = 2; i <= 12; ++i) NoiseOctaveWeights[i] = std::pow(0.5, i - 1);
}

void EnsureLatticeNoiseTables() {
  if (NoiseBlendWeights.size() != BlendSteps + 1 || NoiseValues.size() != NoiseMask + 1)
    BuildLatticeNoiseTables();
}

int LatticeHash(int i, int j, int k) {
  const int m = NoiseMask;
  return NoisePermutation[(i + NoisePermutation[(j + NoisePermutation[k & m]) & m]) & m];
}

double LatticeValue(int slot, int i, int j, int k) { return NoiseValues[LatticeHash(i, j, k)][slot]; }

// The hash as a lambda rather than the function's address, so that the
// noise's eight lookups a layer inline it.
double LatticeNoise3D(int slot, double x, double y, double z) {
  return CosineNoise(x, y, z, false, 0, [](int i, int j, int k) { return LatticeHash(i, j, k); },
                     [slot](int h) { return static_cast<double>(NoiseValues[h][slot]); });
}

// The three samples share x's cells and weights, the first and second also
// z's, the first and third y's: the hash's inner lookups of a shared (j, k)
// are made once, and every sum is the single sample's, in its order.
void LatticeNoise3DThree(int slot, double x, double y, double z, double y2, double z2, double& first,
                         double& second, double& third) {
  const int m = NoiseMask;
  const auto& P = NoisePermutation;
  const std::array<float, NoiseColumnCount>* rows = NoiseValues.data();
  const NoiseAxis ax = AxisOf(x), ay = AxisOf(y), az = AxisOf(z), ay2 = AxisOf(y2), az2 = AxisOf(z2);
  const int ix = ax.cell;
  const double wx = ax.weight;
  // The value along x of lattice row (j, k), blended between ix and ix + 1,
  // from the row's inner hash.
  auto along = [&](int inner) {
    return wx * double(rows[P[(ix + inner) & m]][std::size_t(slot)]) +
           (1 - wx) * double(rows[P[(ix + 1 + inner) & m]][std::size_t(slot)]);
  };
  auto inner = [&](int j, int pk) { return int(P[(j + pk) & m]); };
  // One sample from its y axis and the inner hashes of its two z cells.
  auto sample = [&](const NoiseAxis& ya, const NoiseAxis& za, int pk0, int pk1) {
    const double wz = za.weight;
    const double l0 = wz * along(inner(ya.cell, pk0)) + (1 - wz) * along(inner(ya.cell, pk1));
    const double l1 = wz * along(inner(ya.cell + 1, pk0)) + (1 - wz) * along(inner(ya.cell + 1, pk1));
    return ya.weight * l0 + (1 - ya.weight) * l1;
  };
  const int pz0 = P[az.cell & m], pz1 = P[(az.cell + 1) & m];
  const int pw0 = P[az2.cell & m], pw1 = P[(az2.cell + 1) & m];
  first = sample(ay, az, pz0, pz1);
  second = sample(ay2, az, pz0, pz1);
  third = sample(ay, az2, pw0, pw1);
}

double Noise2D(int slot, double x, double z) {
  return CosineNoise(x, 0, z, true, 1, [](int i, int j, int k) { return LatticeHash(i, j, k); },
                     [slot](int h) { return static_cast<double>(NoiseValues[h][slot]); });
}

double SlotNoise3D(int slot, double x, double y, double z) {
  return CosineNoise(x, y, z, false, 0, [](int i, int j, int k) { return SlotHash(i, j, k); },
                     [slot](int h) { return static_cast<double>(RandomTableValue(slot, h)); });
}

double SlotNoise2D(int slot, double x, double z) {
  return CosineNoise(x, 0, z, true, 0, [](int i, int j, int k) { return SlotHash(i, j, k); },
                     [slot](int h) { return static_cast<double>(RandomTableValue(slot, h)); });
}

double SlotNoise3DLinear(int slot, double x, double y, double z) {
  x = ClampCoordinate(x);
  y = ClampCoordinate(y);
  z = ClampCoordinate(z);
  const int ix = static_cast<int>(std::floor(x));
  const int iy = static_cast<int>(std::floor(y));
  const int iz = static_cast<int>(std::floor(z));
  const double fx = x - ix, fy = y - iy, fz = z - iz;
  auto v = [slot](int i, int j, int k) { return static_cast<double>(RandomTableValue(slot, SlotHash(i, j, k))); };
  auto layer = [&](int j) {
    const double a0 = v(ix, j, iz), b0 = v(ix, j, iz + 1);
    const double a = a0 + (v(ix + 1, j, iz) - a0) * fx;
    const double b = b0 + (v(ix + 1, j, iz + 1) - b0) * fx;
    return a + (b - a) * fz;
  };
  const double l0 = layer(iy);
  const double l1 = layer(iy + 1);
  return l0 + (l1 - l0) * fy;
}

void ComputeNoiseGradient(int slot, double x, double y, double z, double frequency, int octaves,
                          double sx, double sy, double sz, double amplitude, double step,
                          double& gx, double& gy, double& gz) {
  Gradient3D([slot](double a, double b, double c) { return LatticeNoise3D(slot, a, b, c); }, x, y, z,
             frequency, octaves, sx, sy, sz, amplitude, step, gx, gy, gz);
}

void ComputeSlotNoiseGradient(int slot, double x, double y, double z, double frequency,
                              int octaves, double sx, double sy, double sz, double amplitude,
                              double step, double& gx, double& gy, double& gz) {
  Gradient3D([slot](double a, double b, double c) { return SlotNoise3D(slot, a, b, c); }, x, y, z,
             frequency, octaves, sx, sy, sz, amplitude, step, gx, gy, gz);
}

void ComputeSlotNoiseGradient2D(int slot, double x, double z, double frequency, int octaves,
                                double sx, double, double sz, double amplitude, double step,
                                double& gx, double& gy, double& gz) {
  // The plane's two axes in the 3-D form's slots 0 and 2; slot 1 unused.
  auto noise = [slot](double a, double, double c) { return SlotNoise2D(slot, a, c); };
  const double s[3] = {sx, 1, sz};
  const double p1[3] = {x, 0, z};
  const double p3[3] = {x, 0, z + step};
  gx = sx * OctaveSum(noise, p1, s, 0, frequency, octaves, amplitude);
  gz = sz * OctaveSum(noise, p3, s, 2, frequency, octaves, amplitude);
  gy = 0.01;
}

}  // namespace hv
