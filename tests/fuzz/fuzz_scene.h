// Set-up shared by the fuzz targets that read into the scene, and the small
// scene that the seed writers and the undo file target build.
//
// A load or import that succeeds records its undo step in a file, as in the
// program. Those files, and the key editor's, go to a state and runtime
// folder of the run's own in memory (not the user's, where every save would
// also scan the files left by others), and the activity log is off: it
// would rewrite the user's log on every input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "animation/key_editor.h"
#include "animation/keys.h"
#include "app/install.h"
#include "core/capacity.h"
#include "core/scene.h"
#include "core/selection.h"
#include "persist/activity_log.h"
#include "editors/keys/key_editor_files.h"
#include "persist/persist_local.h"
#include "persist/scene_reset.h"
#include "platform/system.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy.h"

namespace hv::fuzz {

inline void PrepareSceneReader() {
  static std::string state = access("/dev/shm", W_OK) == 0 ? "/dev/shm/hv-fuzz-XXXXXX" : "/tmp/hv-fuzz-XXXXXX";
  if (!mkdtemp(state.data())) std::abort();
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", state.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
  });
  InstallAllHooks();
  ActivityLogOn = 0;
  SetAvailableMemoryOverride(std::int64_t{1} << 31);
}

// A closed tetrahedron of 4 points and 4 facets, shown in group 1, with its
// hierarchy row and base keys.
inline int AddSeedTetra(const std::string& name, double offset) {
  EnsureGeometryCapacity(4, 4);
  const int object = AppendSceneObject(KindMesh, name);
  const int p = ObjectFirstPoint[object];
  ObjectPointCount[object] = 4;
  ObjectLastPoint[object] = p + 3;
  const double points[4][3] = {{offset, 0, 0}, {offset + 10, 0, 0}, {offset, 10, 0}, {offset, 0, 10}};
  for (int i = 0; i < 4; ++i) {
    PointX[std::size_t(p + i)] = points[i][0];
    PointY[std::size_t(p + i)] = points[i][1];
    PointZ[std::size_t(p + i)] = points[i][2];
  }
  const int f = ObjectFirstFacet[object];
  ObjectFacetCount[object] = 4;
  ObjectLastFacet[object] = f + 3;
  const int corners[4][3] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
  for (int i = 0; i < 4; ++i) {
    FacetV1[std::size_t(f + i)] = p + corners[i][0];
    FacetV2[std::size_t(f + i)] = p + corners[i][1];
    FacetV3[std::size_t(f + i)] = p + corners[i][2];
  }
  ObjectShownInGroup[object][1] = 1;
  AppendHierarchyRow();
  InitObjectKeys(object);
  return object;
}

// The default scene and two tetrahedra: a mesh with named groups, a
// sub-selection and old fire and area-light flags, and a bone that skins
// it, one level below it in the tree. Returns the mesh; the bone follows it.
inline int BuildSeedScene() {
  ClearScene();
  CreateDefaultSceneObjects();
  const int a = AddSeedTetra("Mesh", 0);
  const int b = AddSeedTetra("Skinned bone", 20);
  ObjectRecords[a].NamedGroupCount = 2;
  ObjectGroupNames[a][0] = "Points";
  ObjectGroupNames[a][1] = "Facets";
  ObjectGroupBits[a] = 4;
  PointFlags[std::size_t(ObjectFirstPoint[a])] = 3;
  FacetFlags[std::size_t(ObjectFirstFacet[a])] = 5;
  ObjectHasSubSelection[a] = 1;
  AnySubSelection = 1;
  ObjectUvFlags[a] = 5;
  ObjectRecords[a].FireObject = 1;
  ObjectColourMap[a] = {2, 255, 0, 0, 100, 0, 0, 255};
  ObjectRecords[a].AreaLightOn = 1;
  ObjectKind[b] = 4;
  ObjectRecords[b].BoneKind = 1;
  ObjectRecords[b].BoneSkin = a;
  ObjectRecords[b].BonePointCount = 2;
  ObjectRecords[b].BonePointList = NewBonePointBlock(16);
  const std::int32_t offsets[2] = {1, 3};
  std::memcpy(BonePointBlock(ObjectRecords[b].BonePointList), offsets, 8);
  ObjectRecords[a].AimTarget = b;
  const int pb = ListPositionOfObject(b);
  ObjectTreeDepth[0][pb] = 1;
  ObjectTreeDepth[1][pb] = ObjectTreeDepth[1][pb - 1];
  return a;
}

// The seed scene as the key editor shows it: position keys on the mesh and
// a scale key on the bone, both objects marked with every track shown and
// selected, and the edit range over frames 1..20.
inline void BuildKeyEditorSeedScene() {
  const int a = BuildSeedScene();
  const int b = a + 1;
  AnimEditorSelected.fill(0);
  const int frames[3] = {5, 10, 18};
  KeyCount[0][std::size_t(a - 1)] = 3;
  for (int k = 1; k <= 3; ++k) {
    KeyFrame(0, a - 1, k) = frames[k - 1];
    KeyPosition(0, a - 1, k) = frames[k - 1];
    KeyPosition(1, a - 1, k) = 0.5;
    KeyEase(0, 0, a - 1, k) = 25;
  }
  KeyCount[2][std::size_t(b - 1)] = 1;
  KeyFrame(2, b - 1, 1) = 8;
  for (int c = 0; c < 3; ++c) KeyScale(c, b - 1, 1) = 1.5;
  for (const int object : {a, b}) {
    AnimEditorSelected[std::size_t(object)] = 1;
    ObjectRecords[object].ShownTrackMask = ObjectRecords[object].SelectedTrackMask = 127;
    ObjectRecords[object].ShownTrackCount = TrackCount;
  }
  LastFrame = 100;
  RenderStartFrame = 1;
  RenderEndFrame = 100;
  CurrentFrame = 1;
  MarkedFrame = 20;
  PasteCount = 1;
  PastePositionRelative = PasteRotationRelative = 0;
}

}  // namespace hv::fuzz
