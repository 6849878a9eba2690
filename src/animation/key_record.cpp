// Recording an object's state into a key: position and axes relative to the
// object's rest frame (the unit frame for a top-level object), each rotation
// key with the turn from the key before it, and the kind values of lights,
// area lights, fire objects, the camera and the background.
#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "animation/keys.h"
#include "animation/rest_frame.h"
#include "animation/value_tracks.h"
#include "core/camera_angles.h"
#include "core/frames.h"
#include "core/scene.h"
#include "core/tree_rows.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "materials/layers.h"

namespace hv {

namespace {

// r + 256 g + 65536 b of components 0..1, each times 255 to the nearest
// integer (halves to even).
std::uint32_t PackedColour(const std::array<float, 3>& colour) {
  std::uint32_t word = 0;
  // Walking from component 2 down to 0 leaves red in the lowest byte. For {1, 0.5, 0} the word
  // goes 0, then 128 (127.5 rounds to the even 128), then 128 * 256 + 255 = 33023.
  for (int c = 2; c >= 0; --c) {
    const double v = std::nearbyint(std::clamp(double(colour[std::size_t(c)]), 0.0, 1.0) * 255.0);
    word = word * 256 + std::uint32_t(v);
  }
  return word;
}

// The first 4n bytes of a colour map, n its stop count (at most `stops`).
template <std::size_t Size, class Byte>
void CopyColourMapStops(const std::array<std::uint8_t, 120>& map, int stops, Byte&& byteOf) {
  // A count byte from a file may pass what the key holds: at least one stop,
  // at most `stops`, and the key's count says what was copied.
  const int n = std::clamp<int>(map[0], 1, stops);
  // Byte 0 of the map is the stop count itself, so it is copied here and then replaced by the
  // clamped n. A count of 200 with 10 stops copies 40 bytes and stores 10; a count of 0 stores 1.
  // Bytes past 4n keep what the key held.
  for (int b = 0; b < 4 * n && b < int(Size); ++b) byteOf(b) = map[std::size_t(b)];
  byteOf(0) = static_cast<std::uint8_t>(n);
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
  // Word 3 of the colour words carries the light's maximum distance as a plain number, so it must
  // not be unpacked as a colour. The area light branch of RecordKindKey uses the same slot.
  KeyKindColours(3, index, key) = std::uint32_t(light.LightMaxDistance);
  // The place in this list is the channel number in KeyKindShorts, so a reordering would change
  // the meaning of every key already recorded.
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
  // Slots 0, 1, 2 and 9 are not recorded: they keep what they held.
  for (const BackgroundKeySlot& slot : BackgroundKeySlots()) KeyBackgroundReals(slot.Slot, key) = *slot.Value;
  KeyBackgroundReals(BackgroundPrecipitationSlot, key) = double(BackgroundSettings.PrecipitationCount);
  CopyColourMapStops<120>(BackgroundColourMap, 30,
                          [&](int b) -> std::uint8_t& { return KeyBackgroundBytes(b, key); });
  // Layers above CloudLayerLast are not written, so a key keeps whatever its slots held for them.
  for (int layer = 0; layer <= CloudLayerLast && layer < CloudLayerMax; ++layer)
    for (int value = 0; value < 12; ++value) KeyCloudLayers(value, layer, key) = CloudKeyValue(layer, value);
}

void RecordKindKey(int object, int index, int key) {
  const int kind = ObjectKind[object];
  const ObjectRecord& record = ObjectRecords[object];
  if (kind == KindLight) {
    RecordLightKey(object, index, key);
  } else if (kind == KindCamera) {
    KeyCameraZoom(key) = CameraZoom;
  } else if (kind == KindBackground) {
    RecordBackgroundKey(key);
  } else if (kind <= 110 && record.FireObject != 0) {
    CopyColourMapStops<40>(ObjectColourMap[object], 10,
                           [&](int b) -> std::uint8_t& { return KeyKindBlock(b, index, key); });
  } else if (kind <= 110 && record.AreaLightOn == 1) {
    const LightRecord& light = LightRecords[object];
    // Word 1, the halo colour of a real light, is left out here, and CopyKeyData moves just words
    // 0, 2 and 3 for such objects. The two lists have to stay in step.
    KeyKindColours(0, index, key) = PackedColour(light.LightColour);
    KeyKindColours(2, index, key) = PackedColour(light.SecondColour);
    KeyKindColours(3, index, key) = std::uint32_t(light.LightMaxDistance);
  }
}

// Rows 0..2 of a rotation key.
std::array<Coords3, 3> KeyRows(int index, int key) {
  // KeyRotationFrame takes the component first and the row second, the reverse of the array built
  // here.
  std::array<Coords3, 3> rows;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rows[r][c] = KeyRotationFrame(c, r, index, key);
  return rows;
}

// The turn that carries key `from`'s rows onto key `to`'s, stored as the
// angle and axis (row 3) of key `to`.
void StoreTurn(int index, int from, int to) {
  double angle = 0;
  Coords3 axis{};
  // Both keys' rows must already be stored, since the turn is worked out from the key arrays and
  // not from the object. Row 3 of key `to` is overwritten; its rows 0 to 2 stay.
  TurnBetweenRows(KeyRows(index, from), KeyRows(index, to), angle, axis);
  KeyRotationAngle(index, to) = angle;
  for (int c = 0; c < 3; ++c) KeyRotationFrame(c, 3, index, to) = axis[c];
}

}  // namespace

void TurnBetweenRows(const std::array<Coords3, 3>& from, const std::array<Coords3, 3>& to, double& angle,
                     Coords3& axis) {
  FrameAxes a, b;
  for (int r = 0; r < 3; ++r) {
    a[r] = {from[r][0], from[r][1], from[r][2]};
    b[r] = {to[r][0], to[r][1], to[r][2]};
  }
  // If either frame fails UsableAxes, no turn is computed and the default result stands in for it.
  const FrameToFrameResult turn = UsableAxes(a) && UsableAxes(b) ? FrameToFrame(a, b, FrameComputeRotation)
                                                                  : FrameToFrameResult{};
  angle = turn.RotationAngle;
  axis = {turn.RotationAxis.x, turn.RotationAxis.y, turn.RotationAxis.z};
  // A turn this small has no sense worth choosing, so the sign test below is skipped.
  if (std::fabs(angle) <= 1e-12) return;
  // The turn is applied to row vectors (rows times the axis rotation);
  // keep the sense that carries the first frame onto the second.
  auto error = [&](double a2) {
    // Each trial turns the first frame's rows by a2 and sums how far their directions miss the
    // second frame's. Dividing by the lengths keeps a scale difference between the two frames out
    // of the sum, and rows of almost no length are left out.
    MatrixTable m;
    SetArbitraryAxisRotation(axis[0], axis[1], axis[2], a2, m);
    double e = 0;
    for (int r = 0; r < 3; ++r) {
      const Coords3 v = RowTimes(from[r], m);
      double lf = 0, lt = 0;
      for (int c = 0; c < 3; ++c) lf += v[c] * v[c], lt += to[r][c] * to[r][c];
      lf = std::sqrt(lf), lt = std::sqrt(lt);
      if (lf < 1e-12 || lt < 1e-12) continue;
      for (int c = 0; c < 3; ++c) e += std::fabs(v[c] / lf - to[r][c] / lt);
    }
    return e;
  };
  // On a tie, as with a half turn where both senses end in the same place, the angle keeps its
  // sign.
  if (error(-angle) < error(angle)) angle = -angle;
}

void RecordPositionKey(int object, int key) {
  const int index = object - 1;
  MatrixTable r;
  WorldToRestMatrix(object, r);
  const Coords3& origin = ObjectAxisFrame[object][6];
  const Coords3& rest = ObjectRestAxisFrame[object][6];
  // The rest origin is taken off before the turn into rest axes. With unturned rest axes, an
  // origin at (5, 2, 0) and a rest origin at (1, 2, 0) give the key (4, 0, 0).
  const Coords3 local = RowTimes({origin[0] - rest[0], origin[1] - rest[1], origin[2] - rest[2]}, r);
  for (int c = 0; c < 3; ++c) KeyPosition(c, index, key) = local[c];
  if (KeyCarryFlags & 1) {
    // The move goes into every later key too, in rest coordinates.
    const Coords3 move = RowTimes(KeyCarryMove, r);
    // The move is a difference between two places, so it is turned into rest axes without the rest
    // origin. Adding it to each later key shifts the rest of the path as a whole and keeps its
    // shape.
    for (int k = key + 1; k <= KeyCount[0][index]; ++k)
      for (int c = 0; c < 3; ++c) KeyPosition(c, index, k) += move[c];
  }
}

namespace {

// The first key of the track after the current frame, 0 when none.
int FirstKeyAfterCurrentFrame(int track, int index) {
  // The search starts at key 1, so the base key 0 is never carried and 0 is free to mean none. A
  // key exactly at the current frame does not count as later.
  for (int k = 1; k <= KeyCount[track][index]; ++k)
    if (ReadKeyHeader(track, index, k).Frame > CurrentFrame) return k;
  return 0;
}

Coords3 TurnedAboutPivot(const Coords3& w) {
  // TransformPoint changes its arguments in place with the transform in force at the time, so that
  // transform and KeyCarryPivot must both be set before a rotation is carried.
  double x = w[0] - KeyCarryPivot[0], y = w[1] - KeyCarryPivot[1], z = w[2] - KeyCarryPivot[2];
  TransformPoint(x, y, z);
  return {x + KeyCarryPivot[0], y + KeyCarryPivot[1], z + KeyCarryPivot[2]};
}

}  // namespace

void CarryRotationIntoPositionKeys(int object) {
  const int index = object - 1;
  const int first = FirstKeyAfterCurrentFrame(0, index);
  if (first == 0) return;
  MatrixTable r, q;
  WorldToRestMatrix(object, r);
  RestToWorldMatrix(object, q);
  const Coords3& rest = ObjectRestAxisFrame[object][6];
  for (int k = first; k <= KeyCount[0][index]; ++k) {
    const Coords3 local{KeyPosition(0, index, k), KeyPosition(1, index, k), KeyPosition(2, index, k)};
    // Each key goes from rest axes to world axes, gets the rest origin added, is turned about the
    // pivot and then takes the same steps backwards. The pivot is a world point, so turning the
    // stored local values directly would use the wrong centre.
    Coords3 w = RowTimes(local, q);
    for (int c = 0; c < 3; ++c) w[c] += rest[c];
    const Coords3 turned = TurnedAboutPivot(w);
    const Coords3 back = RowTimes({turned[0] - rest[0], turned[1] - rest[1], turned[2] - rest[2]}, r);
    for (int c = 0; c < 3; ++c) KeyPosition(c, index, k) = back[c];
  }
}

void CarryRotationIntoRotationKeys(int object) {
  const int index = object - 1;
  const int first = FirstKeyAfterCurrentFrame(1, index);
  if (first == 0) return;
  MatrixTable r, q;
  WorldToRestMatrix(object, r);
  RestToWorldMatrix(object, q);
  for (int k = first; k <= KeyCount[1][index]; ++k)
    for (int row = 0; row < 4; ++row) {
      // Rows 0 to 2 are the key's axes and row 3 is its turn axis. All four are directions in rest
      // coordinates, so neither the rest origin nor the pivot enters, unlike in the position keys.
      Coords3 v = RowTimes({KeyRotationFrame(0, row, index, k), KeyRotationFrame(1, row, index, k),
                            KeyRotationFrame(2, row, index, k)},
                           q);
      TransformPoint(v[0], v[1], v[2]);
      const Coords3 back = RowTimes(v, r);
      for (int c = 0; c < 3; ++c) KeyRotationFrame(c, row, index, k) = back[c];
    }
}

void RecordRotationKey(int object, int key, int trackMask, bool movedDirectly, bool newKey) {
  const int index = object - 1;
  // An existing key is rewritten only when the object itself was moved and the mask names track 1;
  // a forced track alone does not rewrite it. The return below also leaves the joint angles as
  // they were.
  const bool split = movedDirectly && (trackMask & 2);
  if (!newKey && !split) return;
  MatrixTable r;
  WorldToRestMatrix(object, r);
  const AxisFrame& frame = ObjectAxisFrame[object];
  for (int row = 0; row < 3; ++row) {
    // Points 2 * row and 2 * row + 1 of the axis frame are the two ends of one axis. Their
    // difference drops the position but keeps the axis length, which TurnBetweenRows allows for.
    const Coords3 v = RowTimes({frame[2 * row + 1][0] - frame[2 * row][0], frame[2 * row + 1][1] - frame[2 * row][1],
                                frame[2 * row + 1][2] - frame[2 * row][2]},
                               r);
    for (int c = 0; c < 3; ++c) KeyRotationFrame(c, row, index, key) = v[c];
  }
  const int count = KeyCount[1][index];
  // This path needs a later key whose turn can be shared out. A new last key, or a key of an
  // object moved directly, takes the other path, where the turns are computed from the stored
  // rows.
  if (newKey && key < count && !split && key > 0) {
    // A key set between two keys lies on the turn of the later one.
    for (int c = 0; c < 3; ++c) KeyRotationFrame(c, 3, index, key) = KeyRotationFrame(c, 3, index, key + 1);
    // At frame 1 the new key gets no turn and the later key keeps its whole angle.
    if (CurrentFrame == 1) {
      KeyRotationAngle(index, key) = 0;
    } else {
      // The later key's angle is divided by time. With neighbours at frames 10 and 30 and a new
      // key at 15, f is 5 / 20 = 0.25, so a turn of 80 becomes 20 here and 60 on the later key.
      int span = KeyFrame(1, index, key + 1) - KeyFrame(1, index, key - 1);
      int elapsed = CurrentFrame - KeyFrame(1, index, key - 1);
      // Before key 1 lies the base key at frame 0, but the turn is counted from frame 1. With the
      // later key at frame 11 and the new one at 6, f is 5 / 10 and not 6 / 11.
      if (key == 1) --span, --elapsed;
      const double f = span > 0 ? double(elapsed) / span : 1.0;
      // The new key's share has to be taken first, because the next line reduces the angle it is
      // taken from.
      KeyRotationAngle(index, key) = KeyRotationAngle(index, key + 1) * f;
      KeyRotationAngle(index, key + 1) = KeyRotationAngle(index, key + 1) * (1 - f);
    }
  } else {
    // New rows change two turns: the one arriving at this key and the one leaving it, which is
    // stored on the next key. Key 0 has no arriving turn and the last key no leaving one.
    if (key != 0) StoreTurn(index, key - 1, key);
    if (key < count) StoreTurn(index, key, key + 1);
    if (KeyCarryFlags & 2) {
      CarryRotationIntoPositionKeys(object);
      CarryRotationIntoRotationKeys(object);
    }
  }
  for (int c = 0; c < 3; ++c) KeyJointAngles(c, index, key) = ObjectJointAngles[object][c];
}

void RecomputeKeyTurn(int object, int key) {
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax) return;
  const int index = object - 1;
  // Key 0 is refused because it has no predecessor. The rows of both keys are used as stored;
  // nothing is read from the object.
  if (key >= 1 && key <= KeyCount[1][index]) StoreTurn(index, key - 1, key);
}

void RecordKeyFromObject(int object, int key, int trackMask, int track, bool movedDirectly,
                         bool newKey) {
  // Only the key's data is written by this function. The frame number, ease and path spline belong
  // to the caller, who must also see that the arrays hold slot `key`, since no upper limit is
  // tested here.
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax || key < 0) return;
  const int index = object - 1;
  const AxisFrame& frame = ObjectAxisFrame[object];
  switch (track) {
    case 0:
      RecordPositionKey(object, key);
      break;
    case 1:
      RecordRotationKey(object, key, trackMask, movedDirectly, newKey);
      break;
    case 2:
      for (int axis = 0; axis < 3; ++axis) {
        const double dx = frame[2 * axis + 1][0] - frame[2 * axis][0];
        const double dy = frame[2 * axis + 1][1] - frame[2 * axis][1];
        const double dz = frame[2 * axis + 1][2] - frame[2 * axis][2];
        // The scale kept is the length of each axis, not a factor: an axis from (0, 0, 0) to (3,
        // 4, 0) records 5. Evaluation therefore compares it with key 0's length.
        KeyScale(axis, index, key) = std::sqrt(dx * dx + dy * dy + dz * dz);
      }
      // Lengths are carried by multiplying, where position keys have the move added.
      if (KeyCarryFlags & 4)
        for (int k = key + 1; k <= KeyCount[2][index]; ++k)
          for (int axis = 0; axis < 3; ++axis) KeyScale(axis, index, k) *= KeyCarryScale[axis];
      break;
    case 3:
      RecordKindKey(object, index, key);
      break;
    case 4: {
      // Setting an on/off key switches the state from that frame on; the
      // later switches keep their order.
      if (!newKey || key == 0) break;
      // Inverting the later keys keeps the states alternating. With states on, off, on, a key
      // inserted after the second gives on, off, on, off. Setting a key again where one exists
      // must not switch anything, hence the newKey test.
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
      // Slot 0 is stored as well as one slot per named group, and the limit keeps the last slot
      // inside the material slots.
      const int groups = std::min<int>(ObjectRecords[object].NamedGroupCount, MaterialSlotCount - 1);
      for (int slot = 0; slot <= groups; ++slot)
        KeyDeformValues(slot, index, key) = static_cast<std::int16_t>(ObjectLayerOffBits[object][slot]);
      break;
    }
    default:
      break;
  }
}

bool AnimatedScaleAtFrame(int object, Coords3& base, Coords3& now) {
  if (object < 1 || object > ObjectCount || object - 1 > KeyObjectIndexMax || !TrackAppliesToObject(object, 2))
    return false;
  // Key 0 holds the scale the object was built with. Lengths near zero are refused in both results
  // because the caller divides one by the other; base and now may have been written even when
  // false is returned.
  base = ReadScaleKey(object - 1, 0).Scale;
  if (base[0] <= 1e-9 || base[1] <= 1e-9 || base[2] <= 1e-9) return false;
  now = InterpolateScaleAtCurrentFrame(object);
  if (now[0] <= 1e-9 || now[1] <= 1e-9 || now[2] <= 1e-9) return false;
  return std::fabs(now[0] - base[0]) > 1e-9 || std::fabs(now[1] - base[1]) > 1e-9 ||
         std::fabs(now[2] - base[2]) > 1e-9;
}

void ApplyParentScalesToPoint(int object, Coords3& vector) {
  if (CurrentFrame == 0 || object < 1 || object > ObjectCount) return;
  const int position = ListPositionOfObject(object);
  if (position < 1 || ObjectTreeDepth[0][std::size_t(position)] == 0) return;
  // A broken tree never loops: no walk is longer than the list.
  int steps = 0;
  // The walk begins at the parent, so the object's own scale is not touched, and goes from the
  // nearest ancestor to the top.
  for (int p = ParentListPosition(position); p >= 1 && steps++ < ObjectCount; p = ParentListPosition(p)) {
    const int a = ObjectTreeOrder[std::size_t(p)];
    Coords3 base, now;
    if (!AnimatedScaleAtFrame(a, base, now)) continue;
    MatrixTable m;
    // The factor base / now undoes the ancestor's animated scale: an axis length of 2 at key 0 and
    // 4 now gives 0.5.
    BuildScaleMatrixInObjectFrame(a, base[0] / now[0], base[1] / now[1], base[2] / now[2], m);
    vector = RowTimes(vector, m);
  }
}

}  // namespace hv
