// The value tracks at the current frame: joint angles (track 1), light,
// area-light, fire, camera and background values (track 3), deformer values
// (track 5) and material-layer masks (track 6). Each operation takes the
// object and the keys A and B around CurrentFrame (FindKeysAround) and
// writes the interpolated values into the live fields.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace hv {

void EvaluateJointAngleTrack(int object, int a, int b);
void EvaluateLightTrack(int object, int a, int b);
void EvaluateAreaLightTrack(int object, int a, int b);
void EvaluateFireColourMapTrack(int object, int a, int b);
void EvaluateCameraZoomTrack(int object, int a, int b);
void EvaluateBackgroundTrack(int object, int a, int b);
void EvaluateDeformerTrack(int object, int a, int b);
void ApplyLayerMasks(int object, int a, int b);
// Finds the keys of track 6 itself (for the material code).
void EvaluateLayerMaskTrack(int object);

// The blend of two colour maps (count byte first, stops of 4 bytes) into
// `out`; `stopsP`/`stopsQ` are the capacities of the two sources, which
// bound their count bytes (at least one stop is read).
void BlendColourMaps(const std::uint8_t* p, int stopsP, const std::uint8_t* q, int stopsQ, double t,
                     std::array<std::uint8_t, 120>& out);

// Rounding to the nearest integer, halves to even.
double RoundHalfEven(double v);

// The background values that track 3 keys, by key slot (the particle
// count, an integer, is slot 26 and not in this list).
struct BackgroundKeySlot {
  int Slot;
  double* Value;
};
std::span<const BackgroundKeySlot> BackgroundKeySlots();
// The colour-range angle (degrees, interpolated as an angle) and the count.
constexpr int BackgroundGradientAngleSlot = 6;
constexpr int BackgroundPrecipitationSlot = 26;
// The cloud-layer values of key value v (0..11) of a layer.
double& CloudKeyValue(int layer, int value);

}  // namespace hv
