// The bone mesh (bone_mesh.h).
#include "generators/bone_mesh.h"

#include <algorithm>

#include "core/scene.h"
#include "generators/lathe.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "ui/reports.h"

namespace hv {

// Borrows the lathe builder by overwriting its shared settings, so each one is copied first and
// put back after the build, before success is judged. The return at the object limit comes ahead
// of these changes and has nothing to undo.
bool BuildBoneMesh(double h) {
  if (ObjectCount >= MaxObjectCount) {
    ReportOutOfMemory();
    return false;
  }
  const double angle = LatheAngle;
  const std::int16_t segments = LatheSegments, variant = ProfileEditorVariant;
  const std::int16_t front = ProfileFrontCap, back = ProfileBackCap, open = ProfileOpen, kind = ProfileCreatorKind;
  const std::uint8_t quiet = QuietObjectCreation;
  // The outline runs from base to tip: h = 12 gives (0, 6), (1, 4) and (0, -6).
  double x[3] = {0, h / 12, 0}, y[3] = {h / 2, h / 3, -h / 2};
  if (h < 1) {
    x[1] = 10;
    y[0] = 10, y[1] = 0, y[2] = -10;
  }
  SetSingleProfilePolygon(x, y, 3);
  ProfileEditorVariant = 1;
  ProfileOpen = 0;
  ProfileFrontCap = ProfileBackCap = 0;
  ProfileCreatorKind = 0;
  LatheAngle = 360;
  LatheSegments = 4;
  NewObjectName = "BONE";
  // A chain is built bone by bone: no name window for each.
  QuietObjectCreation = 255;
  const int before = ObjectCount;
  BuildLatheObject();
  QuietObjectCreation = quiet;
  NewObjectName.clear();
  LatheAngle = angle;
  LatheSegments = segments;
  ProfileEditorVariant = variant;
  ProfileFrontCap = front, ProfileBackCap = back, ProfileOpen = open, ProfileCreatorKind = kind;
  // An unchanged count is the only sign that the lathe made nothing.
  if (ObjectCount == before) return false;
  ObjectRecord& record = ObjectRecords[ObjectCount];
  if (h >= 1) {
    // The radii are only ever raised: h = 12 asks for at least 2 and 3.
    record.BoneInnerRadius = std::max(record.BoneInnerRadius, float(h / 6));
    record.BoneOuterRadius = std::max(record.BoneOuterRadius, float(h / 4));
  }
  return true;
}

}  // namespace hv
