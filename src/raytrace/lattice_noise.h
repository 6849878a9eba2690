// Value noise on the integer lattice: every procedural variation of the
// program (textures, bump, waves, landscape layers, clouds, fog, fire and
// the terrain generator) is made of it. A lattice point takes a value from
// one column ("slot") of a value table, found through a permutation hash of
// its integer coordinates; between lattice points the values are blended
// with a cosine weight from a table.
//
// Two table sets:
// - the start-up tables: a permutation of 0..1023 and 13 columns of 1024
//   values (LatticeNoise3D, Noise2D, ComputeNoiseGradient);
// - the render tables: a permutation of 0..255 and the columns of the
//   render random table (random_tables.h) filled for each render
//   (SlotNoise3D, SlotNoise2D, SlotNoise3DLinear and their gradients).
//
// The routines are pure functions of their arguments and the tables, so
// every render thread may call them at once; the tables change only on the
// main thread while no worker runs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hv {

constexpr int NoiseMask = 1023;
constexpr int NoiseColumnCount = 13;
// Column 10 belongs to the terrain generator, 11 to the wave bump, 12 to
// the sky turbulence; 0..9 to the cloud layers.
constexpr int LandscapeNoiseSlot = 10;
constexpr int WaveNoiseSeed = 11;
constexpr int SkyTurbulenceSlot = 12;

// A permutation of 0..1023.
inline std::array<std::int16_t, NoiseMask + 1> NoisePermutation{};
// [value 0..1023][column 0..12], values in -1..1.
inline std::vector<std::array<float, NoiseColumnCount>> NoiseValues;
// A permutation of 0..255 for the render tables.
inline std::array<std::int32_t, 256> SlotPermutation{};
// Entry k = (1 + cos(k x 0.01 degrees)) / 2 for k = 0..18000: the weight of
// the lower lattice corner at fraction k / 18000.
inline std::vector<double> NoiseBlendWeights;
// Entry i (2..12) = 0.5^(i - 1); octave 1 has weight 1.
inline std::array<double, 13> NoiseOctaveWeights{};

// Draws both permutations (generator seeded with 99), fills column 11 with
// 1 - 2r (seeded with 999) and the blend and octave tables. Idempotent:
// the same tables in every run.
void BuildLatticeNoiseTables();
// Builds the tables when they were never built (callers outside the
// program's start-up: tools, tests, the landscape generator).
void EnsureLatticeNoiseTables();

// The hash of lattice point (i, j, k) on the start-up tables.
int LatticeHash(int i, int j, int k);
// NoiseValues of the hashed point in the slot's column.
double LatticeValue(int slot, int i, int j, int k);

// Start-up tables, cosine blend; the result lies within the column's range.
double LatticeNoise3D(int slot, double x, double y, double z);
// LatticeNoise3D at (x, y, z), (x, y2, z) and (x, y, z2) at once, each as
// the single call gives it (the particles' turbulence takes all three).
void LatticeNoise3DThree(int slot, double x, double y, double z, double y2, double z2, double& first,
                         double& second, double& third);
// LatticeNoise3D on the lattice layer y = 1.
double Noise2D(int slot, double x, double z);

// Render tables (column `slot` of the render random table), cosine blend.
double SlotNoise3D(int slot, double x, double y, double z);
// SlotNoise3D on the lattice layer y = 0.
double SlotNoise2D(int slot, double x, double z);
// Render tables, plain trilinear blend with the fractions (the fog).
double SlotNoise3DLinear(int slot, double x, double y, double z);

// Three independent octave sums, one per axis, each sampled `step` apart;
// see the source for the sampling rule. Start-up tables.
void ComputeNoiseGradient(int slot, double x, double y, double z, double frequency, int octaves,
                          double sx, double sy, double sz, double amplitude, double step,
                          double& gx, double& gy, double& gz);
// The same on the render tables.
void ComputeSlotNoiseGradient(int slot, double x, double y, double z, double frequency,
                              int octaves, double sx, double sy, double sz, double amplitude,
                              double step, double& gx, double& gy, double& gz);
// The x-z form with SlotNoise2D; gy is always 0.01.
void ComputeSlotNoiseGradient2D(int slot, double x, double z, double frequency, int octaves,
                                double sx, double sy, double sz, double amplitude, double step,
                                double& gx, double& gy, double& gz);

}  // namespace hv
