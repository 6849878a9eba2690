// Turning the keys of one track into a value at a frame: the pair of keys
// around the frame, the ease profile that warps time inside their interval,
// and the scale, rotation and position of the three transform tracks.
//
// Frame rule: key 0 (the base state) counts as if it lay at frame 1, so
// frames 0 and 1 show key 0 unless a key lies at frame 1 itself.
//
// Main thread for EaseProfile's cache; the rest reads keys through the
// read-only accessors.
#pragma once

#include <array>

#include "core/maths.h"
#include "core/scene.h"

namespace hv {

// The cache of the last recomputing EaseProfile call, shared by all tracks
// (the motion-path drawing reuses it over one interval).
struct EaseCache {
  double K = 0;
  std::int16_t Half1 = 0, Half2 = 0;
  double U0 = 0, S1 = 0, U1 = 0, S2 = 0, Total = 1;
};
inline EaseCache EaseProfileCache;

// The time-warp factor of a point `offset` frames into an interval of
// `interval` frames, with the accelerations a (first half) and b (second
// half) in interval units; 1 at offset = interval and for interval 0.
// Eases are clamped to -1..1 and the factor to 0..1, so no pair of eases can
// overshoot the keys.
double EaseProfile(bool recompute, double a, double b, int offset, int interval);

// The keys around a frame on one track of one object index.
struct KeyPair {
  int A = 0, B = 0;
  int Interval = 0, Offset = 0;
  bool HasKeyAtFrame1 = false;
  double T = 1;  // ease factor; 1 when A == B
};
// Steps 1 and 2 of the rule only: B the first key at or after the frame (the
// last key when all lie before), A = B - 1 when B lies after the frame.
void FindKeysAround(int track, int objectIndex, int frame, int& a, int& b);
// The whole rule: the frame-1 rule, the interval and the ease factor.
KeyPair SurroundingKeys(int track, int objectIndex, int frame);
// The frame-1 rule, interval and ease for keys a and b already found.
KeyPair CompleteKeyPair(int track, int objectIndex, int frame, int a, int b);

// The scale factors of track 2 at the frame.
Coords3 InterpolateScaleAtFrame(int object, int frame);
Coords3 InterpolateScaleAtCurrentFrame(int object);

// Orientation rows (x, y, z axes) and pivot of the keyed path.
struct PathState {
  std::array<Coords3, 3> Rows{};
  Coords3 Position{};
};
// In the object's rest-frame coordinates; rows only when rotation is wanted,
// the position only when position is wanted.
PathState InterpolatePathAtFrame(int object, int frame, bool rotation, bool position);
// At CurrentFrame, in world coordinates: rows times the rest matrix, and
// the position times it plus the rest origin.
PathState InterpolatePathAtCurrentFrame(int object, const MatrixTable& restMatrix);

// Uniform Catmull-Rom curve from p1 (t = 0) to p2 (t = 1).
double CatmullRom(double t, double p0, double p1, double p2, double p3);

// Row vector times the 3x3 part of a table. Inline: the evaluation, the
// skins and the joint search run it over every point.
inline Coords3 RowTimes(const Coords3& v, const MatrixTable& m) {
  Coords3 r;
  for (int j = 0; j < 3; ++j) r[j] = v[0] * m[1][j + 1] + v[1] * m[2][j + 1] + v[2] * m[3][j + 1];
  return r;
}

}  // namespace hv
