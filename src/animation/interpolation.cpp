// Key pairs, the ease profile and the transform-track interpolation.
#include "animation/interpolation.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "core/frames.h"

namespace hv {

namespace {

// Turns the key tracks into values for a given frame. FindKeysAround brackets the frame with two
// keys, CompleteKeyPair converts them to an interval, an offset and an eased fraction T, and the
// scale and path functions blend the two keys by T. Paths come out relative to the object's rest
// frame; InterpolatePathAtCurrentFrame takes them on to world space. Equal key numbers A and B
// mean that one key is used as it stands.
bool KeyedObject(int object) { return object >= 1 && object <= ObjectCount && object - 1 <= KeyObjectIndexMax; }

}  // namespace

// Maps an offset to a fraction of the way, with constant acceleration a in the first half and b in
// the second, divided by the total distance so that it ends at 1. With a = b = 0 and interval 10,
// offset 3 gives 0.3. With a = 1 and b = 0 motion starts at rest: S1 is 0.125, Total 0.375, and
// offset 5 gives one third.
double EaseProfile(bool recompute, double a, double b, int offset, int interval) {
  // Keys with no time between them count as arrived, which also avoids dividing by zero below.
  if (interval == 0) return 1.0;
  a = std::clamp(a, -1.0, 1.0);
  b = std::clamp(b, -1.0, 1.0);
  EaseCache& c = EaseProfileCache;
  // Without recompute the speeds and distances of the previous computing call are reused, but a
  // and b still enter the formulas below, so they and the interval must match that call.
  if (recompute) {
    const double n = interval;
    c.K = 1.0 / (n * n);
    c.Half1 = static_cast<std::int16_t>(interval / 2);
    // The remainder, not another halving, so an odd interval is fully covered: 7 splits into 3 and
    // 4.
    c.Half2 = static_cast<std::int16_t>(interval - c.Half1);
    c.U0 = a >= 0 ? (1 - a) / n : 1 / n;
    c.S1 = c.U0 * c.Half1 + 0.5 * a * c.K * c.Half1 * c.Half1;
    c.U1 = c.U0 + a * c.K * c.Half1;
    c.S2 = c.U1 * c.Half2 + 0.5 * b * c.K * c.Half2 * c.Half2;
    c.Total = c.S1 + c.S2;
  }
  // A profile that travels no distance (or backwards) has no shape to keep:
  // fall back to even time.
  if (!(c.Total > 1e-12)) return std::clamp(double(offset) / interval, 0.0, 1.0);
  double t;
  if (offset <= c.Half1) {
    t = (c.U0 * offset + 0.5 * a * c.K * offset * offset) / c.Total;
  } else {
    const double e = offset - c.Half1;
    t = (c.S1 + c.U1 * e + 0.5 * b * c.K * e * e) / c.Total;
  }
  return std::clamp(t, 0.0, 1.0);
}

void FindKeysAround(int track, int objectIndex, int frame, int& a, int& b) {
  b = FirstKeyAtOrAfter(track, objectIndex, frame);
  // A key exactly on the frame gives a == b, as does a found key that lies before it. If key 2 at
  // frame 20 is found for frame 14, a becomes 1.
  a = (b > 0 && ReadKeyHeader(track, objectIndex, b).Frame > frame) ? b - 1 : b;
}

KeyPair CompleteKeyPair(int track, int objectIndex, int frame, int a, int b) {
  KeyPair pair;
  pair.A = a;
  pair.B = b;
  const int count = (track >= 0 && track < TrackCount && objectIndex >= 0 && objectIndex <= KeyObjectIndexMax)
                        ? KeyCount[track][objectIndex]
                        : 0;
  pair.HasKeyAtFrame1 = count > 0 && ReadKeyHeader(track, objectIndex, 1).Frame == 1;
  // Frame 1 shows key 0 unchanged unless it has a key of its own.
  if (frame == 1 && !pair.HasKeyAtFrame1) pair.B = pair.A;
  if (pair.A == pair.B) return pair;
  const KeyHeader& ka = ReadKeyHeader(track, objectIndex, pair.A);
  const KeyHeader& kb = ReadKeyHeader(track, objectIndex, pair.B);
  pair.Interval = kb.Frame - ka.Frame;
  pair.Offset = frame - ka.Frame;
  // Key 0 is the modelling state and takes up no playing time, so motion towards key 1 counts from
  // frame 1. With key 1 at frame 11, frame 6 gives offset 5 of interval 10.
  if (pair.A == 0 && pair.B == 1) {
    --pair.Interval;
    --pair.Offset;
  }
  // The ease on leaving A and the ease on arriving at B shape this stretch; both are stored as
  // percentages.
  pair.T = EaseProfile(true, ka.Ease[1] * 0.01, kb.Ease[0] * 0.01, pair.Offset, pair.Interval);
  return pair;
}

KeyPair SurroundingKeys(int track, int objectIndex, int frame) {
  int a = 0, b = 0;
  FindKeysAround(track, objectIndex, frame, a, b);
  return CompleteKeyPair(track, objectIndex, frame, a, b);
}

Coords3 InterpolateScaleAtFrame(int object, int frame) {
  if (!KeyedObject(object)) return {1, 1, 1};
  const int index = object - 1;
  const KeyPair k = SurroundingKeys(2, index, frame);
  const Coords3& sa = ReadScaleKey(index, k.A).Scale;
  if (k.A == k.B) return sa;
  const Coords3& sb = ReadScaleKey(index, k.B).Scale;
  Coords3 s;
  for (int c = 0; c < 3; ++c) s[c] = sa[c] + k.T * (sb[c] - sa[c]);
  return s;
}

Coords3 InterpolateScaleAtCurrentFrame(int object) { return InterpolateScaleAtFrame(object, CurrentFrame); }

// Passes through p1 at t = 0 and p2 at t = 1, while p0 and p3 shape the tangents. Evenly spaced
// values 0, 10, 20, 30 give 15 at t = 0.5.
double CatmullRom(double t, double p0, double p1, double p2, double p3) {
  const double t2 = t * t, t3 = t2 * t;
  return p1 + t * (p2 - p0) / 2 + t2 * (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3) +
         t3 * (1.5 * (p1 - p2) + 0.5 * (p3 - p0));
}

namespace {

Coords3 BlendSplinePosition(int index, const KeyPair& k, double w) {
  // When a key sits on frame 1 the path starts there, so key 0 must not bend it. The clamp below
  // repeats the end keys: with low 1, the pair 1 and 2 uses keys 1, 1, 2, 3.
  const int low = k.HasKeyAtFrame1 ? 1 : 0;
  const int high = KeyCount[0][index];
  Coords3 p[4];
  for (int i = 0; i < 4; ++i) p[i] = ReadPositionKey(index, std::clamp(k.A - 1 + i, low, high)).Position;
  // Two equal keys mean a pause. Without this test the outer keys would make the curve swing away
  // and come back.
  if (std::fabs(p[1][0] - p[2][0]) < 1e-7 && std::fabs(p[1][1] - p[2][1]) < 1e-7 &&
      std::fabs(p[1][2] - p[2][2]) < 1e-7)
    return p[2];
  Coords3 out;
  for (int c = 0; c < 3; ++c) {
    const double curve = CatmullRom(k.T, p[0][c], p[1][c], p[2][c], p[3][c]);
    out[c] = w * curve + (1 - w) * (p[1][c] + k.T * (p[2][c] - p[1][c]));
  }
  return out;
}

}  // namespace

PathState InterpolatePathAtFrame(int object, int frame, bool rotation, bool position) {
  PathState out;
  if (!KeyedObject(object)) return out;
  const int index = object - 1;
  if (rotation) {
    const KeyPair k = SurroundingKeys(1, index, frame);
    const RotationKey& ka = ReadRotationKey(index, k.A);
    // Key frames hold axes in columns, while PathState holds them in rows so that RowTimes can be
    // applied.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out.Rows[r][c] = ka.RotationFrame[c][r];
    if (k.A != k.B) {
      const RotationKey& kb = ReadRotationKey(index, k.B);
      // Key B carries the turn that leads to it, with the axis in column 3 and its angle beside
      // it. Applying T times the angle to A's axes keeps them rigid, which blending the matrices
      // would not.
      if (std::fabs(kb.RotationAngle) > 1e-9) {
        MatrixTable turn;
        SetArbitraryAxisRotation(kb.RotationFrame[0][3], kb.RotationFrame[1][3], kb.RotationFrame[2][3],
                                 kb.RotationAngle * k.T, turn);
        for (Coords3& row : out.Rows) row = RowTimes(row, turn);
      }
    }
  }
  if (position) {
    // Position looks up its own pair, since its keys may lie on other frames than the rotation
    // keys.
    const KeyPair k = SurroundingKeys(0, index, frame);
    const PositionKey& pa = ReadPositionKey(index, k.A);
    if (k.A == k.B) {
      out.Position = pa.Position;
    } else {
      const PositionKey& pb = ReadPositionKey(index, k.B);
      if (KeyCount[0][index] < 2 || (pa.PathSpline == 0 && pb.PathSpline == 0)) {
        for (int c = 0; c < 3; ++c) out.Position[c] = pa.Position[c] + k.T * (pb.Position[c] - pa.Position[c]);
      } else {
        // The curve's share moves from A's setting to B's: 100 at A and 0 at B with T = 0.25 give
        // w = 0.75.
        const double w = (pb.PathSpline * k.T + pa.PathSpline * (1 - k.T)) * 0.01;
        out.Position = BlendSplinePosition(index, k, w);
      }
    }
  }
  return out;
}

PathState InterpolatePathAtCurrentFrame(int object, const MatrixTable& restMatrix) {
  PathState out = InterpolatePathAtFrame(object, CurrentFrame, true, true);
  // Axes are directions and take the matrix alone; the position also needs the rest frame's origin
  // added. restMatrix must therefore belong to the same, already moved rest frame.
  for (Coords3& row : out.Rows) row = RowTimes(row, restMatrix);
  out.Position = RowTimes(out.Position, restMatrix);
  const Coords3& origin = ObjectRestAxisFrame[object][6];
  for (int c = 0; c < 3; ++c) out.Position[c] += origin[c];
  return out;
}

}  // namespace hv
