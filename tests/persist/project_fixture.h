// A scene and a private folder for the project file tests: the language
// file loaded, plenty of free memory, a default scene (camera, background,
// two lights), and helpers that add meshes the way the generators do and
// read files back as bytes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "app/install.h"
#include "core/camera_angles.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "persist/hooks.h"
#include "persist/object_block.h"
#include "persist/persist_local.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "platform/system.h"
#include "scenetree/hierarchy.h"
#include "ui/alerts.h"
#include "ui/dialog_hosts.h"
#include "ui/language.h"

namespace hv::testing {

struct Point3 {
  double x, y, z;
};

class ProjectTest : public ::testing::Test {
 public:
  void SetUp() override {
    InstallAllHooks();
    ResetOwnersForProgram();
    // A merge asks its options: closed at once, as a user who takes none
    // of the file's camera, background, grid planes or lights.
    DialogLoopPassHook = [](int host) {
      if (host == NestedDialogHostWindow) CloseForm(host);
    };
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    char pattern[] = "/tmp/hv-persist-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    UndoMode = 0;
    ReplaceScene = 255;
    ReadingBackgroundPreset = 0;
    UndoStepFailed = 0;
    ClearScene();
    CreateDefaultSceneObjects();
    // A level camera: its angles are read back from its axes, and only
    // axes of whole numbers give back the very same angles after rounding.
    CameraAngle1 = 0;
    SetCameraAxesFromAngles();
    InitObjectKeys(CurrentCamera);
    AlertQueueCount = 0;
  }
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    UndoMode = 0;
    ReplaceScene = 255;
    SetFreeSpaceQueryForTests(nullptr);
    SetWriteFaultForTests(-1);
    ClearScene();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    SetAvailableMemoryOverride(std::nullopt);
  }

  // A mesh of the points with facets given by corners counted from 1,
  // shown in object group 1, at the end of the hierarchy.
  static int AddMesh(const std::string& name, const std::vector<Point3>& points,
                     const std::vector<std::array<int, 3>>& facets) {
    EXPECT_TRUE(EnsureGeometryCapacity(std::int32_t(points.size()), std::int32_t(facets.size())));
    const int object = AppendSceneObject(KindMesh, name);
    const int firstPoint = ObjectFirstPoint[object];
    ObjectPointCount[object] = int(points.size());
    ObjectLastPoint[object] = firstPoint + int(points.size()) - 1;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::size_t p = std::size_t(firstPoint) + i;
      PointX[p] = points[i].x;
      PointY[p] = points[i].y;
      PointZ[p] = points[i].z;
    }
    const int firstFacet = ObjectFirstFacet[object];
    ObjectFacetCount[object] = int(facets.size());
    ObjectLastFacet[object] = firstFacet + int(facets.size()) - 1;
    for (std::size_t i = 0; i < facets.size(); ++i) {
      const std::size_t f = std::size_t(firstFacet) + i;
      FacetV1[f] = firstPoint - 1 + facets[i][0];
      FacetV2[f] = firstPoint - 1 + facets[i][1];
      FacetV3[f] = firstPoint - 1 + facets[i][2];
      FacetEdgeLines[f] = 0;
      FacetSmoothOff[f] = 0;
      FacetFlags[f] = 0;
    }
    ObjectShownInGroup[object][1] = 1;
    AppendHierarchyRow();
    InitObjectKeys(object);
    return object;
  }

  // A tetrahedron-like mesh of four points and four facets at an offset.
  static int AddTetra(const std::string& name, double offset) {
    return AddMesh(name,
                   {{offset, 0, 0}, {offset + 10, 0, 0}, {offset, 10, 0}, {offset, 0, 10}},
                   {{1, 2, 3}, {1, 2, 4}, {2, 3, 4}, {1, 3, 4}});
  }

  std::string Path(const std::string& name) const { return folder_ + name; }

  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  // The scene as a whole-scene project file.
  std::string Save(const std::string& name = "scene.qzo") {
    CurrentFilePath = Path(name);
    WriteProjectFile(1);
    return FileBytes(CurrentFilePath);
  }
  // Replaces the scene by the file's bytes.
  void Open(const std::string& bytes, const std::string& name = "open.qzo") {
    PutFile(Path(name), bytes);
    CurrentFilePath = Path(name);
    ReplaceScene = 255;
    ReadProjectFile();
  }

  // Equal bytes, or the first difference with some context.
  static ::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
    if (a == b) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = at > 40 ? at - 40 : 0;
    return ::testing::AssertionFailure()
           << "sizes " << a.size() << " and " << b.size() << ", first difference at " << at
           << ":\n  " << ::testing::PrintToString(a.substr(from, 100)) << "\n  "
           << ::testing::PrintToString(b.substr(from, 100));
  }

  // The message texts waiting in the alert queue.
  static std::vector<std::string> Alerts() {
    std::vector<std::string> texts;
    for (int i = 1; i <= AlertQueueCount; ++i) texts.push_back(AlertQueue[std::size_t(i)]);
    return texts;
  }

  std::string folder_;
};

}  // namespace hv::testing
