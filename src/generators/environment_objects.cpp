// The ground plane and the fire objects, built without their dialogs
// (environment_objects.h).
#include "generators/environment_objects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "animation/keys.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/move_selection.h"
#include "environment/background.h"
#include "environment/colour_maps.h"
#include "environment/lights.h"
#include "persist/view_combos.h"
#include "generators/new_object.h"
#include "generators/primitives.h"
#include "scenetree/hierarchy_box.h"
#include "ui/reports.h"

namespace hv {

// ---- Ground plane -------------------------------------------------------------------

bool MakeGroundPlane() {
  // Seven by seven points make 49, and six by six cells of two triangles make 72 facets.
  if (ObjectCount >= MaxObjectCount || !EnsureGeometryCapacity(49, 72)) {
    ReportOutOfMemory();
    return false;
  }
  const int before = ObjectCount;
  NewObjectName = "PLANE";
  GridPlaneHeight = GridPlaneLevel;
  CreateGridPlaneObject(7, 7);
  NewObjectName.clear();
  return ObjectCount > before;
}

// ---- Fire objects ----------------------------------------------------------------------

namespace {

// The lamp becomes the first child of the cylinder at the position before.
void MakeChildOfPrevious(int position) {
  // The first position has no predecessor to hang from.
  if (position < 2) return;
  // The child goes one level deeper in the same block: below a cylinder at depth 0 in block 3 it
  // gets depth 1 and block 3, and the block count becomes 4. The count is right only while
  // position is the last row.
  ObjectTreeDepth[0][std::size_t(position)] = std::int16_t(ObjectTreeDepth[0][std::size_t(position - 1)] + 1);
  ObjectTreeDepth[1][std::size_t(position)] = ObjectTreeDepth[1][std::size_t(position - 1)];
  TreeBlockCount = ObjectTreeDepth[1][std::size_t(position)] + 1;
  if (ObjectTreeDepth[0][std::size_t(position - 1)] == 0)
    for (int box = 1; box <= 4; ++box) ObjectTreeExpand[std::size_t(position - 1)][std::size_t(box)] = 2;
}

}  // namespace

int MakeFireObjects(double radius, double height) {
  // Two free slots are needed, for the cylinder and its lamp.
  if (ObjectCount >= MaxObjectCount - 1) {
    ReportOutOfMemory();
    return 0;
  }
  // Non-finite input is replaced first, because clamp would let a NaN through.
  radius = std::clamp(std::isfinite(radius) ? radius : 20.0, 1.0, 999.99);
  height = std::clamp(std::isfinite(height) ? height : 100.0, 1.0, 999.99);
  // Half the smaller measure, rounded down and at least 1: radius 20 and height 100 give 10, and a
  // halo of 80 below. The largest input gives 499 and 3992, which still fit 16 bits.
  const int lampRadius = int(std::floor(std::max(1.0, std::min(radius, height) / 2)));
  // These flags and the quiet setting are shared, so every path from here must reach the resets at
  // the end.
  CreatingFireLight = 1;
  CreatingFireLamp = 1;
  const std::uint8_t quiet = QuietObjectCreation;
  QuietObjectCreation = 255;
  const int first = ObjectCount;
  NewObjectName = "FIRE";
  CreateAnalyticCylinder(radius, 0, height);
  NewObjectName.clear();
  int lamp = 0;
  if (ObjectCount > first) {
    const int cylinder = ObjectCount;
    // The flames' colours.
    ObjectColourMap[std::size_t(cylinder)] = DefaultFireColourMap;
    if (CurrentFrame == 0) StoreObjectBaseState(cylinder);
    std::vector<std::string> names;
    // The cylinder's own name is left out, or it would count as taken.
    for (int o = 1; o < cylinder; ++o) names.push_back(ObjectName[o]);
    ObjectName[cylinder] = MakeUniqueName("FIRE", names);
    SelectOnlyObject(cylinder);
    lamp = CreateLightObject(LightLamp);
    if (lamp != 0) {
      ObjectSelectedInGroup[lamp][CurrentObjectGroup] = 1;
      // Passing ObjectCount relies on the lamp being the newest object, directly after the
      // cylinder.
      MakeChildOfPrevious(ObjectCount);
      LightRecords[lamp].LightRadius = std::int16_t(lampRadius);
      LightRecords[lamp].HaloRadius = std::int16_t(std::nearbyint(8.0 * lampRadius));
      ResizeLightMarker(lamp);
      const std::int32_t frame = CurrentFrame;
      // The offset is the cylinder's centre minus the lamp's, so the move brings the two together.
      for (int k = 0; k < 3; ++k) PendingOffset[std::size_t(k)] = ObjectAxisFrame[cylinder][6][std::size_t(k)] - ObjectAxisFrame[lamp][6][std::size_t(k)];
      // The move and the animation setup run at frame 0; the user's frame returns before the
      // lamp's base state is stored.
      CurrentFrame = 0;
      MoveObjectByDelta(lamp, true, true);
      PendingOffset = {};
      InitObjectAnimation(lamp);
      CurrentFrame = frame;
      StoreObjectBaseState(lamp);
    }
    RefreshHierarchyBox();
  }
  QuietObjectCreation = quiet;
  CreatingFireLamp = 0;
  CreatingFireLight = 0;
  // Still 0 if either object failed; a cylinder already made then stays without a lamp.
  return lamp;
}

}  // namespace hv
