// Value tracks: interpolation kinds, colour-map blending and the per-kind
// operations.
#include "animation/value_tracks.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "core/camera_angles.h"
#include "core/maths.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "materials/layers.h"

namespace hv {

namespace {

// Objects count from 1 but the key tables from 0, hence the object - 1 in the bound and in the key
// reads.
bool KeyedObject(int object) { return object >= 1 && object <= ObjectCount && object - 1 <= KeyObjectIndexMax; }

double Real(double a, double b, double t) { return a + t * (b - a); }

template <class I>
I Integer(I a, I b, double t) {
  // The step is rounded, not the sum, so the result moves in whole steps from a: 11 to 12 at t 0.5
  // gives 0.5, rounded to 0, and stays 11. Subtracting as doubles avoids integer overflow.
  return static_cast<I>(a + RoundHalfEven(t * (double(b) - double(a))));
}

// The signed shortest turn from a to b in -180..180.
double AngleDiff(double b, double a) { return WrapAngle180(b - a); }

// From 170 to -170 the difference -340 wraps to 20, so t 0.25 gives 175 instead of swinging back
// through 0.
double Angle(double a, double b, double t) { return WrapAngle180(a + t * AngleDiff(b, a)); }

void ColourWord(std::uint32_t a, std::uint32_t b, double t, std::array<float, 3>& out) {
  for (int c = 0; c < 3; ++c) {
    // Component 0 is the lowest byte and the top byte is ignored: 0xFF8000 reads as 0, 0.502 and
    // 1.
    const double ca = ((a >> (8 * c)) & 255) / 255.0, cb = ((b >> (8 * c)) & 255) / 255.0;
    out[std::size_t(c)] = static_cast<float>(Real(ca, cb, t));
  }
}

// The colour words of a light key (word 1, the halo, only for lights) and
// the falloff distance.
void BlendLightWords(LightRecord& l, const KindKey& ka, const KindKey& kb, double t, bool halo) {
  ColourWord(ka.Colours[0], kb.Colours[0], t, l.LightColour);
  if (halo) ColourWord(ka.Colours[1], kb.Colours[1], t, l.HaloColour);
  ColourWord(ka.Colours[2], kb.Colours[2], t, l.SecondColour);
  l.LightMaxDistance = Integer<std::int32_t>(std::int32_t(ka.Colours[3]), std::int32_t(kb.Colours[3]), t);
}

// The key pair's ease factor with the frame-1 rule.
double EaseOf(int track, int object, int& a, int& b) {
  const KeyPair k = CompleteKeyPair(track, object - 1, CurrentFrame, a, b);
  // The pair returned replaces the caller's a and b, so keys must be read only after this call.
  a = k.A;
  b = k.B;
  return k.T;
}

}  // namespace

double RoundHalfEven(double v) { return std::nearbyint(v); }

void BlendColourMaps(const std::uint8_t* p, int stopsP, const std::uint8_t* q, int stopsQ, double t,
                     std::array<std::uint8_t, 120>& out) {
  const int np = std::clamp<int>(p[0], 1, stopsP), nq = std::clamp<int>(q[0], 1, stopsQ);
  // The longer map sets the number of stops; 30 stops of 4 bytes fill the 120 bytes of out.
  const int n = std::min(std::max(np, nq), 30);
  out.fill(0);
  int pp = 0, pq = 0, cp[3] = {0, 0, 0}, cq[3] = {0, 0, 0};
  // pp, pq, cp and cq keep their last values once a map runs out, so with 2 stops against 4, stops
  // 3 and 4 blend with the shorter map's stop 2.
  for (int s = 1; s <= n; ++s) {
    const int i = 4 * (s - 1);
    if (s <= np) {
      // Byte 0 of a map is its count, not a position, so the first stop's position stays 0.
      if (s > 1) pp = p[i];
      for (int c = 0; c < 3; ++c) cp[c] = p[i + 1 + c];
    }
    if (s <= nq) {
      if (s > 1) pq = q[i];
      for (int c = 0; c < 3; ++c) cq[c] = q[i + 1 + c];
    }
    out[std::size_t(i)] = static_cast<std::uint8_t>(s == 1 ? n : std::clamp(RoundHalfEven(pp + t * (pq - pp)), 0.0, 255.0));
    for (int c = 0; c < 3; ++c)
      out[std::size_t(i + 1 + c)] =
          static_cast<std::uint8_t>(std::clamp(RoundHalfEven(cp[c] + t * (cq[c] - cp[c])), 0.0, 255.0));
  }
  // Consecutive stops at one position merge into the later one.
  const int count = out[0];
  if (count < 2) return;
  // r reads and w writes. Stops at 0, 100, 100 and 200: the second equals the third, so the count
  // drops to 3 and w stays, the third overwrites the second, and 200 moves up one place. The loop
  // runs to the original count because out[0] shrinks meanwhile.
  int r = 0, w = 0;
  for (int s = 1; s <= count; ++s) {
    if (r != w) {
      if (w != 0) out[std::size_t(w)] = out[std::size_t(r)];
      for (int c = 1; c <= 3; ++c) out[std::size_t(w + c)] = out[std::size_t(r + c)];
    }
    if (s < count) {
      const int position = s == 1 ? 0 : out[std::size_t(r)];
      if (position == out[std::size_t(r + 4)]) {
        --out[0];
      } else {
        w += 4;
      }
      r += 4;
    }
  }
}

void EvaluateJointAngleTrack(int object, int a, int b) {
  if (!KeyedObject(object)) return;
  const double t = EaseOf(1, object, a, b);
  const RotationKey& ka = ReadRotationKey(object - 1, a);
  const RotationKey& kb = ReadRotationKey(object - 1, b);
  // Plain linear blending, not the short way round, so keys at 0 and 360 make a full turn.
  for (int c = 0; c < 3; ++c) ObjectJointAngles[object][c] = Real(ka.JointAngles[c], kb.JointAngles[c], t);
}

void EvaluateLightTrack(int object, int a, int b) {
  if (!KeyedObject(object)) return;
  const double t = EaseOf(3, object, a, b);
  const KindKey& ka = ReadKindKey(object - 1, a);
  const KindKey& kb = ReadKindKey(object - 1, b);
  LightRecord& l = LightRecords[object];
  BlendLightWords(l, ka, kb, t, true);
  l.GlobalScale = Real(ka.Reals[3], kb.Reals[3], t);
  // The gap at index 5 is the star angle, which must turn the short way and is blended below.
  std::int16_t* shorts[7] = {&l.HaloRadius, &l.StarSize, &l.RingRadius, &l.RingWidth, &l.FlareSpotSize, nullptr,
                             &l.LightRadius};
  for (int c = 0; c < 7; ++c)
    if (shorts[c]) *shorts[c] = Integer<std::int16_t>(ka.Shorts[c], kb.Shorts[c], t);
  // From 170 to -170 at t 0.75 the turn is 15, and 185 wraps to -175.
  const double turn = RoundHalfEven(t * AngleDiff(kb.Shorts[5], ka.Shorts[5]));
  l.StarAngle = static_cast<std::int16_t>(RoundHalfEven(WrapAngle180(ka.Shorts[5] + turn)));
  l.StarWidth = Integer<std::uint8_t>(ka.Bytes[0], kb.Bytes[0], t);
  l.LensFlareIntensity = Integer<std::uint8_t>(ka.Bytes[1], kb.Bytes[1], t);
  LightFlareSpots[object][FlareSpotIntensity] = Integer<std::uint8_t>(ka.Bytes[2], kb.Bytes[2], t);
  std::array<double, 5>& reals = LightObjectReals[object];
  // Only the values of the light's current mode are written; those of the other modes keep what
  // they had.
  switch (LightMode[object]) {
    case LightParallel:
      reals[LightAngle1] = Angle(ka.Reals[0], kb.Reals[0], t);
      reals[LightAngle2] = Angle(ka.Reals[1], kb.Reals[1], t);
      SetLightDirection(object, reals[LightAngle1], reals[LightAngle2]);
      break;
    case LightSpot:
      reals[LightSpotRange] = Angle(ka.Reals[2], kb.Reals[2], t);
      break;
    case LightAmbient:
      BlendColourMaps(ka.Block.data(), 10, kb.Block.data(), 10, t, ObjectColourMap[object]);
      break;
    default:
      break;
  }
}

void EvaluateAreaLightTrack(int object, int a, int b) {
  if (!KeyedObject(object)) return;
  const double t = EaseOf(3, object, a, b);
  const KindKey& ka = ReadKindKey(object - 1, a);
  const KindKey& kb = ReadKindKey(object - 1, b);
  BlendLightWords(LightRecords[object], ka, kb, t, false);
}

void EvaluateFireColourMapTrack(int object, int a, int b) {
  if (!KeyedObject(object) || ObjectRecords[object].FireObject == 0) return;
  const double t = EaseOf(3, object, a, b);
  BlendColourMaps(ReadKindKey(object - 1, a).Block.data(), 10, ReadKindKey(object - 1, b).Block.data(), 10, t,
                  ObjectColourMap[object]);
}

void EvaluateCameraZoomTrack(int object, int a, int b) {
  if (!KeyedObject(object)) return;
  const double t = EaseOf(3, object, a, b);
  // Scene keys are found by key number alone; the object only supplies the track whose keys set
  // the easing.
  CameraZoom = Real(ReadSceneKey(a).CameraZoom, ReadSceneKey(b).CameraZoom, t);
}

std::span<const BackgroundKeySlot> BackgroundKeySlots() {
  BackgroundValues& v = BackgroundSettings;
  // Built once on the first call, so the pointers rely on BackgroundSettings staying at one
  // address. Each slot number is an index into the keys' BackgroundReals, so changing one would
  // read another value from existing keys.
  static BackgroundKeySlot slots[] = {
      {3, &v.HazeColour[0]},          {4, &v.HazeColour[1]},          {5, &v.HazeColour[2]},
      {6, &BackgroundGradientAngle},  {7, &v.AtmosphereR},            {8, &v.AerialFogDensity},
      {10, &v.SunDistortionAngle},    {11, &v.SunDistortionFilter},   {12, &v.AtmosphereColourR[0]},
      {13, &v.AtmosphereColourR[1]},  {14, &v.AtmosphereColourR[2]},  {15, &v.AerialFogHeight},
      {16, &v.GroundFogHeight},       {17, &v.GroundFogGroundHeight}, {18, &v.GroundFogDensity},
      {19, &v.AerialFogGroundHeight}, {20, &v.GroundFogVelocity},     {21, &v.VolumeTurbulence},
      {22, &v.AtmosphereB},           {23, &v.AtmosphereColourB[0]},  {24, &v.AtmosphereColourB[1]},
      {25, &v.AtmosphereColourB[2]},  {27, &v.PrecipitationVelocity}, {28, &v.WindForce},
      {29, &v.PrecipitationTurbulence}, {30, &v.RainbowIntensity},    {31, &v.SecondRainbowIntensity},
      {32, &v.RainbowCaustic},        {33, &v.RainbowHeight},         {34, &v.StarVelocity},
      {35, &v.StarIntensity},
  };
  return slots;
}

double& CloudKeyValue(int layer, int value) {
  CloudLayerRecord& r = CloudLayers[std::size_t(layer)];
  double* values[12] = {&r.CloudHeight,    &r.CloudTransparency, &r.CloudColour[0], &r.CloudColour[1],
                        &r.CloudColour[2], &r.CloudAmbient,      &r.CloudDensity,   &r.CloudCrispness,
                        &r.CloudTurbulence, &r.CloudVelocity,    &r.CloudStep,      &r.CloudScale};
  // The index is also the row of a scene key's CloudLayers, so the order of the table must match
  // the keys. The value is clamped, the layer is not: the caller must pass a valid one.
  return *values[std::clamp(value, 0, 11)];
}

void EvaluateBackgroundTrack(int object, int a, int b) {
  if (!KeyedObject(object)) return;
  const double t = EaseOf(3, object, a, b);
  const SceneKey& ka = ReadSceneKey(a);
  const SceneKey& kb = ReadSceneKey(b);
  for (const BackgroundKeySlot& s : BackgroundKeySlots()) {
    const double va = ka.BackgroundReals[std::size_t(s.Slot)], vb = kb.BackgroundReals[std::size_t(s.Slot)];
    // The colour-range angle turns the short way, across 180 if need be.
    *s.Value = s.Slot == BackgroundGradientAngleSlot ? Angle(va, vb, t) : Real(va, vb, t);
  }
  // The count is an integer: the first key's count to a whole number, then
  // the rounded step from it towards the second key's (counts from a file
  // are kept within range first).
  const auto inRange = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, double(INT32_MAX / 2)) : 0.0; };
  // A count of 100.4 becomes 100; towards 201 at t 0.5 the step 50.5 rounds to 50, giving 150. The
  // limit of half INT32_MAX leaves room for the sum in 32 bits, and a count that is not finite is
  // taken as 0.
  const double first = RoundHalfEven(inRange(ka.BackgroundReals[BackgroundPrecipitationSlot]));
  const double second = inRange(kb.BackgroundReals[BackgroundPrecipitationSlot]);
  BackgroundSettings.PrecipitationCount = static_cast<std::int32_t>(first + RoundHalfEven(t * (second - first)));
  BlendColourMaps(ka.BackgroundBytes.data(), 30, kb.BackgroundBytes.data(), 30, t, BackgroundColourMap);
  for (int layer = 0; layer <= CloudLayerLast && layer < CloudLayerMax; ++layer)
    for (int value = 0; value < 12; ++value)
      CloudKeyValue(layer, value) =
          Real(ka.CloudLayers[std::size_t(value)][std::size_t(layer)], kb.CloudLayers[std::size_t(value)][std::size_t(layer)], t);
}

void EvaluateDeformerTrack(int object, int a, int b) {
  if (!KeyedObject(object)) return;
  const double t = EaseOf(5, object, a, b);
  const DeformKey& ka = ReadDeformKey(object - 1, a);
  const DeformKey& kb = ReadDeformKey(object - 1, b);
  ObjectDeformRecord& d = ObjectDeform[object];
  d.BendScale = static_cast<float>(Real(ka.Reals[0], kb.Reals[0], t));
  d.TwistAngle = static_cast<float>(Real(ka.Reals[1], kb.Reals[1], t));
  d.CurveScale = static_cast<float>(Real(ka.Reals[2], kb.Reals[2], t));
}

void ApplyLayerMasks(int object, int a, int b) {
  if (!KeyedObject(object)) return;
  const double t = EaseOf(6, object, a, b);
  const LayerMaskKey& ka = ReadLayerMaskKey(object - 1, a);
  const LayerMaskKey& kb = ReadLayerMaskKey(object - 1, b);
  // Group 0 comes on top of the named groups, hence the <= below; the cap keeps g within the
  // MaterialSlotCount slots.
  const int groups = std::min<int>(ObjectRecords[object].NamedGroupCount, MaterialSlotCount - 1);
  for (int g = 0; g <= groups; ++g) {
    const int ma = ka.Values[std::size_t(g)], mb = kb.Values[std::size_t(g)];
    // The mask bits cannot be blended, so key A's hold until the pair changes; only the alpha
    // below fades. They are stored even when the group has no layer block.
    ObjectLayerOffBits[object][std::size_t(g)] = static_cast<std::int16_t>(ma);
    void* block = ObjectMaterialLayers[object][std::size_t(g)];
    if (!block) continue;
    const int count = std::min(MaterialLayerCount(block), MaterialLayerMax);
    for (int j = 0; j < count; ++j) {
      MaterialLayerEntry entry = GetMaterialLayerEntry(block, j);
      const double alpha = entry.Alpha;
      // A set bit counts as alpha 1. With Alpha 0.2 and the bit set only in key A, t 0.5 gives 1 +
      // 0.5 * (0.2 - 1) = 0.6.
      const double va = (ma >> j) & 1 ? 1.0 : alpha, vb = (mb >> j) & 1 ? 1.0 : alpha;
      entry.EffectiveAlpha = static_cast<float>(va == vb ? va : va + t * (vb - va));
      // entry is a copy, so it must be written back; Alpha itself stays unchanged, so the next
      // evaluation starts from the same base.
      SetMaterialLayerEntry(block, j, entry);
    }
  }
}

void EvaluateLayerMaskTrack(int object) {
  if (!KeyedObject(object)) return;
  int a = 0, b = 0;
  FindKeysAround(6, object - 1, CurrentFrame, a, b);
  ApplyLayerMasks(object, a, b);
}

}  // namespace hv
