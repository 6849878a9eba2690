// A small scene builder for the scene-model tests: an empty scene with
// known capacities and free memory, and helpers that append meshes, lights
// and the camera the way the object creators do.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "animation/bones.h"
#include "animation/evaluation.h"
#include "app/install.h"
#include "app/modes.h"
#include "core/bounds.h"
#include "core/capacity.h"
#include "core/objects.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/state_owners.h"
#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "mesh/subdivision_cache.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "platform/system.h"
#include "raytrace/texture_maps.h"
#include "render/particles.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv::testing {

// A position in scene coordinates; AddMesh writes it unchanged to the current, frame 0 and display
// points.
struct Point3 {
  double x, y, z;
};
// Corner numbers count from the object's own first point, so the same list serves wherever AddMesh
// places the object.
struct Corners {
  int a, b, c;  // 0-based within the object
};

// The scene lives in globals, so the fixture holds no data and its helpers are static. Each test
// starts and ends with a cleared scene, and objects are numbered from 1 in the order they are
// added.
class SceneTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Set ahead of ClearScene, so that its capacity calls already run under the fixed figure of
    // 2^30.
    SetAvailableMemoryOverride(std::int64_t{1} << 30);
    ClearScene();
  }
  void TearDown() override {
    // The scene is cleared while the override still holds; nullopt then removes it.
    ClearScene();
    SetAvailableMemoryOverride(std::nullopt);
  }

  // The real resets: every owner's program-start state and an empty
  // scene; then the words of the surroundings the tests read.
  static void ClearScene() {
    // The scene reset below is written ::hv::ClearScene because the plain name would find this
    // member and recurse without end.
    InstallAllHooks();
    ResetOwnersForProgram();
    ::hv::ClearScene();
    ObjectCount = 0;
    ClearUndoHistory();
    UndoCount = UndoCurrent = 0;
    SceneModified = 0;
    TextureMapsStale = 0;
    for (int i = 0; i <= GeneralTextMax; ++i) GeneralTexts[i] = "general " + std::to_string(i);
    // ASSERT needs a function returning void, as this one is. A fatal failure here during SetUp
    // makes GoogleTest skip the test body.
    ASSERT_TRUE(EnsureGeometryCapacity(-1, 0));
    ASSERT_TRUE(EnsureKeyCapacity(50, -1, 29, false));
  }

  // Appends a mesh with its points (frame 0 = current = display) and facets,
  // shown in the current group, with its hierarchy row.
  static int AddMesh(const std::string& name, const std::vector<Point3>& points,
                     const std::vector<Corners>& facets, std::int16_t kind = KindMesh) {
    // Room is made before any array is written. EXPECT is used because ASSERT cannot appear in a
    // function that returns a value.
    EXPECT_TRUE(EnsureGeometryCapacity(static_cast<int>(points.size()), static_cast<int>(facets.size())));
    const int n = ObjectCount + 1;
    ResetObjectSlot(n);
    ObjectCount = n;
    ObjectKind[n] = kind;
    ObjectName[n] = name;
    ObjectPointCount[n] = static_cast<int>(points.size());
    // Ranges continue from the slot before. If that one ends at point 7, eight new points take 8
    // to 15. With no points the range is 8 to 7, and the next object starts at 8 again. Facets
    // follow the same rule.
    ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
    ObjectLastPoint[n] = ObjectFirstPoint[n] + ObjectPointCount[n] - 1;
    ObjectFacetCount[n] = static_cast<int>(facets.size());
    ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
    ObjectLastFacet[n] = ObjectFirstFacet[n] + ObjectFacetCount[n] - 1;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const int p = ObjectFirstPoint[n] + static_cast<int>(i);
      PointX[p] = PointFrame0X[p] = PointDisplayX[p] = points[i].x;
      PointY[p] = PointFrame0Y[p] = PointDisplayY[p] = points[i].y;
      PointZ[p] = PointFrame0Z[p] = PointDisplayZ[p] = points[i].z;
      PointFlags[p] = 0;
    }
    for (std::size_t i = 0; i < facets.size(); ++i) {
      const int f = ObjectFirstFacet[n] + static_cast<int>(i);
      // Object corners become scene-wide point numbers: with a first point of 8, corners {0, 1, 3}
      // are stored as 8, 9 and 11.
      FacetV1[f] = ObjectFirstPoint[n] + facets[i].a;
      FacetV2[f] = ObjectFirstPoint[n] + facets[i].b;
      FacetV3[f] = ObjectFirstPoint[n] + facets[i].c;
      FacetFlags[f] = 0;
      FacetEdgeLines[f] = FacetSmoothOff[f] = 0;
      for (int k = 0; k < 6; ++k) FacetUvA[k][f] = FacetUvB[k][f] = 0;
    }
    // An object without points, such as a light, has no bounds to compute and keeps the box,
    // centre and axes left by ResetObjectSlot.
    if (!points.empty()) {
      // The result arrives in the shared ObjectBounds globals, so it is copied to this object's
      // slot straight away.
      ComputeObjectBounds(n);
      ObjectBox[n] = {ObjectBoundsMinX, ObjectBoundsMaxX, ObjectBoundsMinY,
                      ObjectBoundsMaxY, ObjectBoundsMinZ, ObjectBoundsMaxZ};
      ObjectBoxDisplay[n] = ObjectBox[n];
      const Coords3 centre{(ObjectBoundsMinX + ObjectBoundsMaxX) / 2, (ObjectBoundsMinY + ObjectBoundsMaxY) / 2,
                           (ObjectBoundsMinZ + ObjectBoundsMaxZ) / 2};
      ObjectCentre[n] = ObjectCentre0[n] = ObjectCentreDisplay[n] = centre;
      // Each axis gets a pair of points, 5 units either side of the centre. For a centre of (5, 5,
      // 5), entries 0 and 1 are (0, 5, 5) and (10, 5, 5).
      AxisFrame frame{};
      for (auto& p : frame) p = centre;
      for (int a = 0; a < 3; ++a) {
        frame[2 * a][a] -= 5;
        frame[2 * a + 1][a] += 5;
      }
      ObjectAxisFrame[n] = ObjectAxisFrame0[n] = ObjectAxisFrameDisplay[n] = frame;
      ObjectOwnAxis[n] = ObjectOwnAxis0[n] = frame;
    }
    ObjectShownInGroup[n][CurrentObjectGroup] = 1;
    AppendHierarchyRow();
    return n;
  }

  // An axis-aligned box of 8 points and 12 facets.
  static int AddCube(const std::string& name, double x0, double x1, double y0 = 0, double y1 = 10,
                     double z0 = 0, double z1 = 10) {
    std::vector<Point3> points;
    // The bits of i choose the corner: bit 0 picks x, bit 1 y and bit 2 z. Point 5 (binary 101) is
    // therefore (x1, y0, z1).
    for (int i = 0; i < 8; ++i) points.push_back({i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0});
    // Two facets per side. With each lower bound below its upper one, the right-hand normals of
    // all twelve point into the box; swapping the bounds of one axis turns them outward.
    const std::vector<Corners> facets = {{0, 1, 3}, {0, 3, 2}, {4, 7, 5}, {4, 6, 7}, {0, 4, 5}, {0, 5, 1},
                                         {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    return AddMesh(name, points, facets);
  }

  // A light takes an object number and a hierarchy row like a mesh, but empty point and facet
  // ranges. The count is raised before the store, so the list fills from the entry after the
  // current count.
  static int AddLight(const std::string& name, std::int16_t mode) {
    const int n = AddMesh(name, {}, {}, KindLight);
    LightMode[n] = mode;
    RenderLightList[++RenderLightCount] = static_cast<std::int16_t>(n);
    return n;
  }

  // Selecting also shows the object in the current group; deselecting leaves it shown.
  static void Select(int object, bool on = true) {
    ObjectSelectedInGroup[object][CurrentObjectGroup] = on ? 1 : 0;
    if (on) ObjectShownInGroup[object][CurrentObjectGroup] = 1;
  }

  // Makes the object's row a child of the row above it (a freshly
  // appended row keeps its key).
  static void MakeChildOfRowAbove(int object) {
    // Needs a row above the object's own. The row goes one level deeper and takes over the block
    // number of the row above: under a row of depth 0 in block 2 it becomes depth 1 in block 2.
    // The block count is then read from the last row, so if that is in block 2, the count is 3.
    const int p = ListPositionOfObject(object);
    ObjectTreeDepth[0][p] = static_cast<std::int16_t>(ObjectTreeDepth[0][p - 1] + 1);
    ObjectTreeDepth[1][p] = ObjectTreeDepth[1][p - 1];
    TreeBlockCount = ObjectTreeDepth[1][ObjectCount] + 1;
  }

  // Ranges follow the object order without gaps and corners stay inside
  // their own object's points.
  static void ExpectConsistentRanges() {
    // Object 1 is checked against slot 0, whose last point and facet are where the numbering
    // starts.
    for (int n = 1; n <= ObjectCount; ++n) {
      EXPECT_EQ(ObjectFirstPoint[n], ObjectLastPoint[n - 1] + 1) << "object " << n;
      EXPECT_EQ(ObjectLastPoint[n], ObjectFirstPoint[n] + ObjectPointCount[n] - 1) << "object " << n;
      EXPECT_EQ(ObjectFirstFacet[n], ObjectLastFacet[n - 1] + 1) << "object " << n;
      EXPECT_EQ(ObjectLastFacet[n], ObjectFirstFacet[n] + ObjectFacetCount[n] - 1) << "object " << n;
      // Not entered for an object without facets, whose last facet is one below its first.
      for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f)
        for (int v : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
          EXPECT_GE(v, ObjectFirstPoint[n]) << "facet " << f;
          EXPECT_LE(v, ObjectLastPoint[n]) << "facet " << f;
        }
    }
  }

  // No block (material layers, subdivision cache, bone points) is named by
  // two slots, and no slot beyond ObjectCount names one.
  static void ExpectNoSharedBlocks() {
    // Layer blocks and caches share one set of addresses, so a clash between the two kinds is
    // caught as well. Bone blocks are named by number and need their own set.
    std::set<const void*> seen;
    std::set<std::int32_t> bones;
    // Runs over every slot, not just the used ones, to find blocks left behind after ObjectCount
    // dropped.
    for (int slot = 0; slot < ObjectSlotCount; ++slot) {
      for (void* block : ObjectMaterialLayers[slot]) {
        if (!block) continue;
        EXPECT_LE(slot, ObjectCount) << "a vacated slot holds a layer block";
        EXPECT_TRUE(seen.insert(block).second) << "layer block shared, slot " << slot;
      }
      if (const SubdivisionCache* cache = ObjectSubdivCache[slot].get()) {
        EXPECT_LE(slot, ObjectCount);
        EXPECT_TRUE(seen.insert(cache).second) << "cache shared, slot " << slot;
      }
      // Zero means the slot names no bone block, so any number of slots may hold it.
      if (const std::int32_t bone = ObjectRecords[slot].BonePointList) {
        EXPECT_LE(slot, ObjectCount);
        EXPECT_TRUE(bones.insert(bone).second) << "bone block shared, slot " << slot;
      }
    }
  }
};

}  // namespace hv::testing
