// Recording an object's state into a key, in the least form that the
// scene holds the values for: positions and axes in world coordinates
// (the rest frame of a top-level object is the unit frame), no turn
// between rotation keys, and no light, fire, camera or background values.
#include <algorithm>
#include <cmath>

#include "animation/keys.h"
#include "core/scene.h"
#include "materials/layers.h"

namespace hv {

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
