// Object and window colours of the viewports (object_colours.h).
#include "viewport/object_colours.h"

#include <algorithm>
#include <cmath>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "animation/mode_mouse.h"
#include "core/scene.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"

namespace hv {

namespace {

// Chooses the colours the viewport drawers use, in two parallel forms: real channels 0..1 and
// integer channels 0..255. Wire colours start from an interface colour picked by the object's
// place in the current group and are then mixed in the bone mode; the fades and the grid colour
// start from the window colour, which depends on whether CurrentFrame is above 0. Results follow
// the global group, frame and editor mode at the moment of the call, so a caller must not keep
// them across a change of these.
ColourReal Interface(int k) {
  const auto& c = InterfaceColours[std::size_t(k)];
  return {c[0], c[1], c[2]};
}

ColourBytes InterfaceBytes(int k) {
  const auto& c = InterfaceColourBytes[std::size_t(k)];
  return {c[0], c[1], c[2]};
}

bool ValidObject(int o) { return o >= 1 && o < ObjectSlotCount; }

// An invalid group or object falls back to 1 before either array is indexed. The active object is
// tested first, so it gets 6 even when it is also selected.
int WireColourIndex(int o) {
  const int group = CurrentObjectGroup;
  if (group < 1 || group > ObjectGroupCount || !ValidObject(o)) return 1;
  if (GroupActiveObject[std::size_t(group)] == o) return 6;
  return ObjectSelectedInGroup[std::size_t(o)][std::size_t(group)] == 1 ? 2 : 1;
}

}  // namespace

bool IsBoneObject(int o) { return ValidObject(o) && ObjectRecords[std::size_t(o)].BoneKind != 0; }
bool IsSkinObject(int o) { return ValidObject(o) && ObjectRecords[std::size_t(o)].IsSkin != 0; }

bool ActiveOrSelected(int o) {
  const int group = CurrentObjectGroup;
  if (group < 1 || group > ObjectGroupCount || !ValidObject(o)) return false;
  return GroupActiveObject[std::size_t(group)] == o || ObjectSelectedInGroup[std::size_t(o)][std::size_t(group)] == 1;
}

bool BoundPointsShown(int o) {
  const int group = CurrentObjectGroup;
  // The order of the tests matters: IsSkinObject and the group range must pass before
  // ObjectSelectedInGroup is indexed.
  return RunningEditorMode() == BoneEditorMode && BoneSkinPointMode == 1 && o == CurrentSkin && IsSkinObject(o) &&
         group >= 1 && group <= ObjectGroupCount && ObjectSelectedInGroup[std::size_t(o)][std::size_t(group)] == 1 &&
         !PointBoundMarks.empty();
}

bool BoundPointMarked(int o, int p) {
  // A point before the object's first one gives a negative difference that wraps to a huge
  // unsigned value, so the one size test rejects both ends. The object itself is not checked and
  // must be valid.
  const std::size_t i = std::size_t(p - ObjectFirstPoint[std::size_t(o)]);
  return i < PointBoundMarks.size() && PointBoundMarks[i] != 0;
}

ColourReal WindowColour() { return Interface(CurrentFrame > 0 ? 8 : 4); }
ColourBytes WindowColourBytes() { return InterfaceBytes(CurrentFrame > 0 ? 8 : 4); }

ColourReal ObjectWireColour(int o) {
  ColourReal c = Interface(WireColourIndex(o));
  if (RunningEditorMode() == BoneEditorMode && !IsBoneObject(o)) {
    const ColourReal w = Interface(4);
    for (std::size_t k = 0; k < 3; ++k) c[k] = (c[k] + w[k]) * 0.5;
    if (IsSkinObject(o))
      for (auto& channel : c) channel = std::min(channel + 0.2, 1.0);
  }
  return c;
}

ColourBytes ObjectWireColourBytes(int o) {
  ColourBytes c = InterfaceBytes(WireColourIndex(o));
  if (RunningEditorMode() == BoneEditorMode && !IsBoneObject(o)) {
    const ColourBytes w = InterfaceBytes(4);
    // The shift halves and rounds down: 200 and 101 give 150.
    for (std::size_t k = 0; k < 3; ++k) c[k] = (c[k] + w[k]) >> 1;
    if (IsSkinObject(o))
      for (auto& channel : c) channel = std::min(channel + 50, 255);
  }
  return c;
}

void GetObjectWireColour(int object, double& r, double& g, double& b) {
  const ColourReal c = ObjectWireColour(object);
  r = c[0];
  g = c[1];
  b = c[2];
}

void GetObjectWireColourBytes(int object, int& r, int& g, int& b) {
  const ColourBytes c = ObjectWireColourBytes(object);
  r = c[0];
  g = c[1];
  b = c[2];
}

ColourReal FadedColour(const ColourReal& c) {
  const ColourReal w = WindowColour();
  return {0.2 * c[0] + 0.8 * w[0], 0.2 * c[1] + 0.8 * w[1], 0.2 * c[2] + 0.8 * w[2]};
}

ColourBytes FadedColourBytes(const ColourBytes& c) {
  const ColourBytes w = WindowColourBytes();
  ColourBytes out{};
  // With channel 200 over window channel 101 the sum is 40 + 80.8 = 120.8, stored as 120.
  for (std::size_t k = 0; k < 3; ++k) out[k] = int(std::floor(0.2 * c[k] + 0.8 * w[k]));
  return out;
}

void SelectedFacetColour(double& r, double& g, double& b) {
  const ColourReal s = Interface(7);
  r = std::min(0.2 * r + 0.8 * s[0] + 0.15, 1.0);
  g = std::min(0.2 * g + 0.8 * s[1] + 0.15, 1.0);
  b = std::min(0.2 * b + 0.8 * s[2] + 0.15, 1.0);
}

ColourBytes SubdivisionSurfaceColourBytes(const ColourBytes& c) {
  ColourBytes out{};
  // The split at 170 keeps channels in range: 170 becomes 255, 171 becomes 86.
  for (std::size_t k = 0; k < 3; ++k) out[k] = c[k] <= 170 ? c[k] + 85 : c[k] - 85;
  return out;
}

std::uint32_t GetViewportGridColour() {
  const ColourBytes w = WindowColourBytes();
  std::uint32_t packed = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const int c = w[k] <= 210 ? w[k] + 45 : w[k] - 45;
    packed |= std::uint32_t(c & 255) << (8 * k);
  }
  return packed;
}

bool IsObjectHiddenAtFrame(int object) {
  if (CurrentFrame <= 0 || !ValidObject(object)) return false;
  const int index = object - 1;
  if (index > KeyObjectIndexMax) return false;
  const int n = KeyCount[4][std::size_t(index)];
  if (n <= 0) return false;
  // Keys count from 1 and must ascend by frame. The scan stops at the first key at or after
  // CurrentFrame, or at the last key.
  int i = 1;
  while (ReadOnOffKey(index, i).Frame < CurrentFrame && i < n) ++i;
  // A key still ahead is not in force yet: with keys at 5 and 10, frame 7 stops at key 2 and steps
  // back to key 1. Before key 1 this reads entry 0.
  if (ReadOnOffKey(index, i).Frame > CurrentFrame) --i;
  return ReadOnOffKey(index, i).OnOff == 0;
}

}  // namespace hv
