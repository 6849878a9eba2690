// Recording an object's state into a key: positions and axes in world
// coordinates (the rest frame of a top-level object is the unit frame), no
// turn between rotation keys, and the kind values of lights, area lights,
// fire objects and the background. The camera's zoom key is the camera
// block's to record.
#include <algorithm>
#include <cmath>

#include "animation/keys.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "materials/layers.h"

namespace hv {

namespace {

// r + 256 g + 65536 b of components 0..1, each times 255 to the nearest
// integer (halves to even).
std::uint32_t PackedColour(const std::array<float, 3>& colour) {
  std::uint32_t word = 0;
  for (int c = 2; c >= 0; --c) {
    const double v = std::nearbyint(std::clamp(double(colour[std::size_t(c)]), 0.0, 1.0) * 255.0);
    word = word * 256 + std::uint32_t(v);
  }
  return word;
}

// The first 4n bytes of a colour map, n its stop count (at most `stops`).
template <std::size_t Size, class Byte>
void CopyColourMapStops(const std::array<std::uint8_t, 120>& map, int stops, Byte&& byteOf) {
  const int n = std::min<int>(map[0], stops);
  for (int b = 0; b < 4 * n && b < int(Size); ++b) byteOf(b) = map[std::size_t(b)];
}

void RecordLightKey(int object, int index, int key) {
  const LightRecord& light = LightRecords[object];
  KeyKindReals(0, index, key) = LightObjectReals[object][LightAngle1];
  KeyKindReals(1, index, key) = LightObjectReals[object][LightAngle2];
  KeyKindReals(2, index, key) = LightObjectReals[object][LightSpotRange];
  KeyKindReals(3, index, key) = light.GlobalScale;
  KeyKindColours(0, index, key) = PackedColour(light.LightColour);
  KeyKindColours(1, index, key) = PackedColour(light.HaloColour);
  KeyKindColours(2, index, key) = PackedColour(light.SecondColour);
  KeyKindColours(3, index, key) = std::uint32_t(light.LightMaxDistance);
  const std::int16_t shorts[7] = {light.HaloRadius, light.StarSize,   light.RingRadius, light.RingWidth,
                                  light.FlareSpotSize, light.StarAngle, light.LightRadius};
  for (int c = 0; c < 7; ++c) KeyKindShorts(c, index, key) = shorts[c];
  KeyKindBytes(0, index, key) = light.StarWidth;
  KeyKindBytes(1, index, key) = light.LensFlareIntensity;
  KeyKindBytes(2, index, key) = LightFlareSpots[object][FlareSpotIntensity];
  CopyColourMapStops<40>(ObjectColourMap[object], 10,
                         [&](int b) -> std::uint8_t& { return KeyKindBlock(b, index, key); });
}

void RecordBackgroundKey(int key) {
  const BackgroundValues& v = BackgroundSettings;
  // Slots 0, 1, 2 and 9 are not recorded: they keep what they held.
  const std::pair<int, double> reals[] = {
      {3, v.HazeColour[0]},          {4, v.HazeColour[1]},          {5, v.HazeColour[2]},
      {6, BackgroundGradientAngle},  {7, v.AtmosphereR},            {8, v.AerialFogDensity},
      {10, v.SunDistortionAngle},    {11, v.SunDistortionFilter},   {12, v.AtmosphereColourR[0]},
      {13, v.AtmosphereColourR[1]},  {14, v.AtmosphereColourR[2]},  {15, v.AerialFogHeight},
      {16, v.GroundFogHeight},       {17, v.GroundFogGroundHeight}, {18, v.GroundFogDensity},
      {19, v.AerialFogGroundHeight}, {20, v.GroundFogVelocity},     {21, v.VolumeTurbulence},
      {22, v.AtmosphereB},           {23, v.AtmosphereColourB[0]},  {24, v.AtmosphereColourB[1]},
      {25, v.AtmosphereColourB[2]},  {26, double(v.PrecipitationCount)},
      {27, v.PrecipitationVelocity}, {28, v.WindForce},             {29, v.PrecipitationTurbulence},
      {30, v.RainbowIntensity},      {31, v.SecondRainbowIntensity}, {32, v.RainbowCaustic},
      {33, v.RainbowHeight},         {34, v.StarVelocity},          {35, v.StarIntensity},
  };
  for (const auto& [slot, value] : reals) KeyBackgroundReals(slot, key) = value;
  CopyColourMapStops<120>(BackgroundColourMap, 30,
                          [&](int b) -> std::uint8_t& { return KeyBackgroundBytes(b, key); });
  for (int layer = 0; layer <= CloudLayerLast && layer < CloudLayerMax; ++layer) {
    const CloudLayerRecord& r = CloudLayers[std::size_t(layer)];
    const double values[12] = {r.CloudHeight,    r.CloudTransparency, r.CloudColour[0], r.CloudColour[1],
                               r.CloudColour[2], r.CloudAmbient,      r.CloudDensity,   r.CloudCrispness,
                               r.CloudTurbulence, r.CloudVelocity,    r.CloudStep,      r.CloudScale};
    for (int value = 0; value < 12; ++value) KeyCloudLayers(value, layer, key) = values[value];
  }
}

void RecordKindKey(int object, int index, int key) {
  const int kind = ObjectKind[object];
  const ObjectRecord& record = ObjectRecords[object];
  if (kind == KindLight) {
    RecordLightKey(object, index, key);
  } else if (kind == KindBackground) {
    RecordBackgroundKey(key);
  } else if (kind <= 110 && record.FireObject != 0) {
    CopyColourMapStops<40>(ObjectColourMap[object], 10,
                           [&](int b) -> std::uint8_t& { return KeyKindBlock(b, index, key); });
  } else if (kind <= 110 && record.AreaLightOn == 1) {
    const LightRecord& light = LightRecords[object];
    KeyKindColours(0, index, key) = PackedColour(light.LightColour);
    KeyKindColours(2, index, key) = PackedColour(light.SecondColour);
    KeyKindColours(3, index, key) = std::uint32_t(light.LightMaxDistance);
  }
}

}  // namespace

void RecordKeyFromObject(int object, int key, int trackMask, int track, bool movedDirectly,
                         bool newKey) {
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax || key < 0) return;
  const int index = object - 1;
  const AxisFrame& frame = ObjectAxisFrame[object];
  switch (track) {
    case 0:
      for (int c = 0; c < 3; ++c) KeyPosition(c, index, key) = frame[6][c];
      break;
    case 1:
      // An existing rotation key is rewritten only for an object that was
      // itself edited with the rotation track in the mask.
      if (!newKey && !(movedDirectly && (trackMask & 2))) break;
      for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
          KeyRotationFrame(c, row, index, key) = frame[2 * row + 1][c] - frame[2 * row][c];
      for (int c = 0; c < 3; ++c) KeyJointAngles(c, index, key) = ObjectJointAngles[object][c];
      break;
    case 2:
      for (int axis = 0; axis < 3; ++axis) {
        const double dx = frame[2 * axis + 1][0] - frame[2 * axis][0];
        const double dy = frame[2 * axis + 1][1] - frame[2 * axis][1];
        const double dz = frame[2 * axis + 1][2] - frame[2 * axis][2];
        KeyScale(axis, index, key) = std::sqrt(dx * dx + dy * dy + dz * dz);
      }
      break;
    case 3:
      RecordKindKey(object, index, key);
      break;
    case 4: {
      // Setting an on/off key switches the state from that frame on; the
      // later switches keep their order.
      if (!newKey || key == 0) break;
      KeyOnOff(index, key) = KeyOnOff(index, key - 1) != 0 ? 0 : 1;
      for (int k = key + 1; k <= KeyCount[4][index]; ++k)
        KeyOnOff(index, k) = KeyOnOff(index, k) != 0 ? 0 : 1;
      break;
    }
    case 5:
      KeyDeformReals(0, index, key) = ObjectDeform[object].BendScale;
      KeyDeformReals(1, index, key) = ObjectDeform[object].TwistAngle;
      KeyDeformReals(2, index, key) = ObjectDeform[object].CurveScale;
      break;
    case 6: {
      const int groups = std::min<int>(ObjectRecords[object].NamedGroupCount, MaterialSlotCount - 1);
      for (int slot = 0; slot <= groups; ++slot)
        KeyDeformValues(slot, index, key) = static_cast<std::int16_t>(ObjectLayerOffBits[object][slot]);
      break;
    }
    default:
      break;
  }
}

}  // namespace hv
