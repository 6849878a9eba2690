// The scene around a load (scene_reset.h).
//
// Contents: clearing / default objects / hierarchy / degenerate facets /
// object groups / old fire objects / camera rotation
#include "persist/scene_reset.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "core/camera_angles.h"
#include "core/capacity.h"
#include "core/maths.h"
#include "core/hooks.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/state_owners.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/persist_local.h"
#include "persist/project_blocks.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "raytrace/texture_maps.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy.h"
#include "viewport/viewport_records.h"

namespace hv {

// ---- Clearing ------------------------------------------------------------------

void ClearScene() {
  // Every owner's blocks and per-read state, then every slot the old scene
  // used, so nothing of it shows through in the objects the file brings.
  // An undo snapshot keeps what lasts the project (its file state, the
  // object group, the texture maps, the depth-of-field object).
  ResetOwnersForRead();
  if (!UndoMode) ResetOwnersForProject();
  // A reader that is about to fill the tables again keeps them (it holds a
  // GeometryReservation around the clearing).
  if (GeometryReservations <= 0) EnsureGeometryCapacity(-1, 0);
  EnsureKeyCapacity(50, -1, -1, true);

  ModeRefreshRequest = 1;
  CallSetAllViewportRedrawFlags(true);
  CallRedrawAllViewports();
}

// ---- Default objects -------------------------------------------------------------

void CreateDefaultSceneObjects() {
  NewDefaultCamera();
  // A new scene's background takes part in its renders: the sky shows. Its
  // marker is never drawn or picked in a view, so being shown in the group
  // shows nothing but the sky.
  if (const int background = NewBackgroundObject(); background != 0 && !CreateForFileRead)
    ObjectShownInGroup[background][std::size_t(CurrentObjectGroup)] = 1;
  NewLightObject(LightAmbient);
  const int sun = NewLightObject(LightParallel);
  if (sun != 0) {
    LightRecord& record = LightRecords[sun];
    record.LightIsSun = 1;
    record.LightVisible = 1;
    record.LightRadius = 50;
    record.HaloRadius = 500;
    record.LensFlareIntensity = 33;
    // Its base key describes the sun as it now is.
    if (!CreateForFileRead) ResetObjectTracks(sun);
  }
  CurrentLightListEntry = 1;
  if (MaterialCount == 0) AddMaterial(0);
  SceneModified = 0;
}

// ---- Hierarchy -------------------------------------------------------------------

void StoreObjectTreeEntry(int object, int depth, int sequence) {
  if (object < 1 || object > HierarchyPositionMax) return;
  depth = std::clamp(depth, 0, 32767);
  if (!ReplaceScene) sequence += MergeTreeOffset;
  sequence = std::clamp(sequence, 0, 32767);
  ObjectTreeDepth[0][object] = std::int16_t(depth);
  ObjectTreeDepth[1][object] = std::int16_t(sequence);
  if (depth >= TreeDepthCount) TreeDepthCount = depth + 1;
  if (sequence >= TreeBlockCount) TreeBlockCount = sequence + 1;
  ObjectTreeOrder[object] = std::int16_t(object);
}

void SortObjectsByTreePosition() {
  const int n = ObjectCount;
  if (n < 1) return;
  // A stable sort by (sequence, depth) gives the order of the two bubble
  // sorts (first by sequence, then equal sequences by depth) in n log n.
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [](int a, int b) {
    if (ObjectTreeDepth[1][a] != ObjectTreeDepth[1][b])
      return ObjectTreeDepth[1][a] < ObjectTreeDepth[1][b];
    return ObjectTreeDepth[0][a] < ObjectTreeDepth[0][b];
  });
  std::vector<std::int16_t> treeOrder(std::size_t(n) + 1), depths(std::size_t(n) + 1),
      sequences(std::size_t(n) + 1);
  std::vector<std::array<std::uint8_t, 5>> expand(std::size_t(n) + 1);
  for (int p = 1; p <= n; ++p) {
    const int from = order[std::size_t(p - 1)];
    treeOrder[std::size_t(p)] = ObjectTreeOrder[from];
    depths[std::size_t(p)] = ObjectTreeDepth[0][from];
    sequences[std::size_t(p)] = ObjectTreeDepth[1][from];
    expand[std::size_t(p)] = ObjectTreeExpand[from];
  }
  // A row lies at most one level below the row above it, and the first row
  // at the top: depths from a file could claim a parent that is not there.
  depths[1] = 0;
  for (int p = 2; p <= n; ++p)
    depths[std::size_t(p)] = std::int16_t(
        std::clamp<int>(depths[std::size_t(p)], 0, depths[std::size_t(p - 1)] + 1));
  int deepest = 0;
  for (int p = 1; p <= n; ++p) {
    ObjectTreeOrder[p] = treeOrder[std::size_t(p)];
    ObjectTreeDepth[0][p] = depths[std::size_t(p)];
    ObjectTreeDepth[1][p] = sequences[std::size_t(p)];
    ObjectTreeExpand[p] = expand[std::size_t(p)];
    deepest = std::max<int>(deepest, depths[std::size_t(p)]);
  }
  TreeDepthCount = deepest + 1;
  if (UndoMode) return;

  // Renumber: the sequence grows at every row not deeper than the one
  // above it.
  int sequence = 0;
  ObjectTreeDepth[1][1] = 0;
  for (int p = 2; p <= n; ++p) {
    if (ObjectTreeDepth[0][p] <= ObjectTreeDepth[0][p - 1]) ++sequence;
    ObjectTreeDepth[1][p] = std::int16_t(sequence);
  }
  TreeBlockCount = ObjectTreeDepth[1][n] + 1;

  for (int p = 1; p <= n; ++p) {
    const bool hasChildren = p < n && ObjectTreeDepth[0][p + 1] > ObjectTreeDepth[0][p];
    for (int box = 1; box <= 4; ++box) {
      std::uint8_t& state = ObjectTreeExpand[p][std::size_t(box)];
      if (!hasChildren)
        state = 0;
      else if (!(FolderStatesRead && state != 0))
        state = 2;
      else
        state = std::uint8_t(std::min<int>(state, 2));
    }
  }
}

// ---- Object groups ---------------------------------------------------------------------

void ResetGroupActiveObjects() {
  const std::int16_t current = CurrentObjectGroup;
  for (int group = 1; group <= ObjectGroupCount; ++group) {
    CurrentObjectGroup = std::int16_t(group);
    const int active = GroupActiveObject[group];
    if (active < 0 || active > ObjectCount || ObjectKind[active] == KindBackground ||
        (ObjectKind[active] == KindLight &&
         (LightMode[active] == LightAmbient || LightMode[active] == LightParallel)))
      GroupActiveObject[group] = 0;
    EnsureActiveObject(0);
  }
  CurrentObjectGroup = current;
}

// ---- Old fire objects -------------------------------------------------------------------

void ConvertLegacyFireObject(int position, int object) {
  if (position < 1 || position >= ObjectCount || object < 1 || object > ObjectCount) return;
  const int lamp = ObjectTreeOrder[position + 1];
  if (lamp < 1 || lamp > ObjectCount || !ObjectRecords[lamp].IsFireChild) return;
  Coords3 offset{};
  for (int c = 0; c < 3; ++c) offset[c] = ObjectAxisFrame[lamp][6][c] - ObjectAxisFrame[object][6][c];
  for (int point = 0; point < 7; ++point)
    for (int c = 0; c < 3; ++c) {
      ObjectAxisFrame[object][point][c] += offset[c];
      ObjectOwnAxis[object][point][c] += offset[c];
    }
}

// ---- Camera rotation ------------------------------------------------------------------------

void UpdateCameraRotation() {
  constexpr double radians = 0.017453292519943295;
  SetAxisRotationMatrix(1, -CameraAngle1 * radians, CameraRotation[0]);
  SetAxisRotationMatrix(2, -CameraAngle2 * radians, CameraRotation[1]);
  SetAxisRotationMatrix(3, CameraAngle3 * radians, CameraRotation[2]);
}

}  // namespace hv
