#include "core/capacity.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "scene_fixture.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/pointer.h"

namespace hv::testing {
namespace {

using CapacityTest = SceneTest;

// A scene whose last object ends at point 350 and facet 600.
void FillTo350And600() {
  std::vector<Point3> points(350, Point3{1, 2, 3});
  std::vector<Corners> facets(600, Corners{0, 1, 2});
  SceneTest::AddMesh("big", points, facets);
}

TEST_F(CapacityTest, FitWithoutFlagsGivesExactBounds) {
  FillTo350And600();
  ASSERT_TRUE(EnsureGeometryCapacity(1000, 5000));
  EXPECT_EQ(PointCapacity(), 1350);
  ASSERT_TRUE(EnsureGeometryCapacity(0, 0));
  EXPECT_EQ(PointCapacity(), 350);
  EXPECT_EQ(FacetCapacity(), 600);
  EXPECT_EQ(GeometryWorkCapacity(), 600);
  EXPECT_EQ(FacetThreadMarks.size(), 601u * static_cast<std::size_t>(FacetThreadColumns));
  // Contents up to the bound survive the shrink.
  EXPECT_EQ(PointY[350], 2);
}

// Small growths clear the new elements by writing them, large ones by
// handing their pages back or, in a block kept through the shrink, by
// writing the pages still in memory (large_blocks.h): all must read 0.
TEST_F(CapacityTest, RegrownElementsReadZeroWhereCreatorsRelyOnIt) {
  for (const int extra : {1000, 200000}) {
    SCOPED_TRACE(extra);
    FillTo350And600();
    ASSERT_TRUE(EnsureGeometryCapacity(extra, extra));
    const std::size_t p = 350 + extra / 2, f = 600 + extra / 2;
    const std::size_t mark = f * static_cast<std::size_t>(FacetThreadColumns);
    // Values left beyond the bound by a shrink must not come back on growth.
    PointFlags[p] = 9;
    FacetFlags[f] = FacetEdgeLines[f] = FacetSmoothOff[f] = 7;
    FacetUvA[3][f] = FacetUvB[5][f] = 2.5f;
    FacetThreadMarks[mark] = 3;
    ASSERT_TRUE(EnsureGeometryCapacity(0, 0));
    ASSERT_TRUE(EnsureGeometryCapacity(extra, extra));
    EXPECT_EQ(PointFlags[p], 0u);
    EXPECT_EQ(FacetFlags[f], 0u);
    EXPECT_EQ(FacetEdgeLines[f], 0);
    EXPECT_EQ(FacetSmoothOff[f], 0);
    EXPECT_EQ(FacetUvA[3][f], 0.0f);
    EXPECT_EQ(FacetUvB[5][f], 0.0f);
    EXPECT_EQ(FacetThreadMarks[mark], 0);
    // Growth keeps what lies below the old bound.
    EXPECT_EQ(PointY[350], 2);
    EXPECT_EQ(FacetV2[600], 2);
    ClearScene();
  }
}

TEST_F(CapacityTest, ResetGivesStartSizeAndDropsPointsBeyond) {
  FillTo350And600();
  for (int facets : {0, 7, -1}) {
    ASSERT_TRUE(EnsureGeometryCapacity(-1, facets));
    EXPECT_EQ(PointCapacity(), 100);
    EXPECT_EQ(FacetCapacity(), 200);
    EXPECT_EQ(GeometryWorkCapacity(), 200);
  }
}

TEST_F(CapacityTest, ImportGrowsByAtLeastTheStepsAndFitsFreeOfCharge) {
  AddCube("a", 0, 1);
  ImportActive = 1;
  ASSERT_TRUE(EnsureGeometryCapacity(10, 10));
  EXPECT_GE(PointCapacity(), 8 + 1000);
  EXPECT_GE(FacetCapacity(), 12 + 2000);
  const int points = PointCapacity(), facets = FacetCapacity();
  // A request that fits changes nothing and needs no memory at all.
  SetAvailableMemoryOverride(0);
  EXPECT_TRUE(EnsureGeometryCapacity(500, 1000));
  EXPECT_EQ(PointCapacity(), points);
  EXPECT_EQ(FacetCapacity(), facets);
  // Only growth while the flag is up: a (0, 0) request does not shrink.
  SetAvailableMemoryOverride(std::int64_t{1} << 30);
  EXPECT_TRUE(EnsureGeometryCapacity(0, 0));
  EXPECT_EQ(PointCapacity(), points);
  ImportActive = 0;
  EXPECT_TRUE(EnsureGeometryCapacity(0, 0));
  EXPECT_EQ(PointCapacity(), 8);
}

TEST_F(CapacityTest, ImportGrowthIsGeometric) {
  // Reading n points one small request at a time re-dimensions the arrays
  // O(log n) times, not n / 1000 times.
  ImportActive = 1;
  const int n = AddMesh("import", {}, {});
  int redimensions = 0;
  int bound = PointCapacity();
  for (int i = 0; i < 100000; i += 100) {
    ASSERT_TRUE(EnsureGeometryCapacity(100, 100));
    ObjectPointCount[n] += 100;
    ObjectLastPoint[n] += 100;
    ObjectFacetCount[n] += 100;
    ObjectLastFacet[n] += 100;
    if (PointCapacity() != bound) ++redimensions;
    bound = PointCapacity();
  }
  EXPECT_GE(PointCapacity(), 100000);
  EXPECT_LT(redimensions, 30);
}

TEST_F(CapacityTest, RenderFlagAndReservationKeepTheRoomAndGrowByTheRequestAlone) {
  // The animation render's flag and a reserve-once hold behave alike: a
  // fitting request (a fit included) changes nothing, a larger one grows
  // by exactly what it asks, and the fit after them shrinks again. A hold
  // inside another ends with the outer one only.
  auto keepsTheRoom = [this](const char* name, const std::function<void()>& hold,
                             const std::function<void()>& release) {
    ClearScene();
    FillTo350And600();
    ASSERT_TRUE(EnsureGeometryCapacity(500, 900));
    hold();
    EXPECT_TRUE(EnsureGeometryCapacity(0, 0));
    EXPECT_TRUE(EnsureGeometryCapacity(400, 800));
    EXPECT_EQ(PointCapacity(), 850) << name;
    EXPECT_EQ(FacetCapacity(), 1500) << name;
    ASSERT_TRUE(EnsureGeometryCapacity(600, 10));
    EXPECT_EQ(PointCapacity(), 950) << name;
    EXPECT_EQ(FacetCapacity(), 1500) << name;
    release();
    ASSERT_TRUE(EnsureGeometryCapacity(0, 0));
    EXPECT_EQ(PointCapacity(), 350) << name;
    EXPECT_EQ(FacetCapacity(), 600) << name;
  };
  keepsTheRoom("render flag", [] { GeometryKeepSpareRoom = 255; }, [] { GeometryKeepSpareRoom = 0; });
  std::optional<GeometryReservation> outer, inner;
  keepsTheRoom(
      "nested holds",
      [&] {
        outer.emplace();
        inner.emplace();
      },
      [&] {
        inner.reset();
        EXPECT_TRUE(EnsureGeometryCapacity(0, 0));
        EXPECT_EQ(PointCapacity(), 950) << "after the inner hold";
        outer.reset();
      });
}

TEST_F(CapacityTest, PointToolsGrowBySteps) {
  AddCube("a", 0, 1);
  PointEditActive = 1;
  ASSERT_TRUE(EnsureGeometryCapacity(1, 1));
  EXPECT_EQ(PointCapacity(), 8 + 100);
  EXPECT_EQ(FacetCapacity(), 12 + 200);
}

TEST_F(CapacityTest, RefusalLeavesEveryArrayAsItWas) {
  FillTo350And600();
  SetAvailableMemoryOverride(4194304 + 1000);
  EXPECT_FALSE(EnsureGeometryCapacity(100, 100));
  EXPECT_EQ(PointCapacity(), 350);
  EXPECT_EQ(FacetCapacity(), 600);
  EXPECT_EQ(FacetUvB[5].size(), 601u);
  EXPECT_EQ(WorkRealZ.size(), 601u);
}

TEST_F(CapacityTest, PriceIsComputedIn64Bits) {
  // 30 million points price at about 2.3e9 bytes: past what 32 bits hold and
  // past any available figure, which is capped at 2^31 - 1.
  SetAvailableMemoryOverride(std::int64_t{64} << 30);
  EXPECT_FALSE(EnsureGeometryCapacity(30000000, 0));
  EXPECT_EQ(PointCapacity(), 100);
}

TEST_F(CapacityTest, ThreadMarksFollowTheWorkerCount) {
  FillTo350And600();
  FacetThreadMarks[600 * FacetThreadColumns] = 7;  // facet 600, thread column 0
  const int saved = RenderWorkerCount;
  RenderWorkerCount = 4;
  ASSERT_TRUE(EnsureGeometryCapacity(0, 10));
  EXPECT_EQ(FacetThreadColumns, 4);
  EXPECT_EQ(FacetThreadMarks.size(), 611u * 4);
  EXPECT_EQ(FacetThreadMarks[600 * 4], 7);
  RenderWorkerCount = saved;
  ASSERT_TRUE(EnsureGeometryCapacity(0, 0));
}

struct KeyGrowthCase {
  int capacity;
  int keyMax;
  bool fit;
  int expected;
};

TEST_F(CapacityTest, KeyCapacityGrowsAndShrinksInSteps) {
  const KeyGrowthCase cases[] = {
      {20, 25, false, 40}, {20, 45, false, 45},  // growth at least 20
      {60, 4, true, 20},   {35, 4, true, 20},    // a fit shrinks to at least 20
      {22, 4, true, 22},                         // excess below 20 stays
      {60, 4, false, 60},                        // no shrink without fit
  };
  for (const KeyGrowthCase& c : cases) {
    ASSERT_TRUE(EnsureKeyCapacity(50, -1, 29, false));
    KeyCapacity = static_cast<std::int16_t>(c.capacity);
    EXPECT_TRUE(EnsureKeyCapacity(50, static_cast<std::int16_t>(c.keyMax), 29, c.fit));
    EXPECT_EQ(KeyCapacity, c.expected) << c.capacity << " -> " << c.keyMax;
    if (c.expected != c.capacity) {
      EXPECT_LE(SceneKeys.size(), static_cast<std::size_t>(c.expected) + 1);
    }
  }
}

// The scene keys hold the keys written, within the bounds: a capacity
// asked for does not fill them, and a shrink drops the keys beyond it.
TEST_F(CapacityTest, SceneKeysHoldOnlyTheKeysWrittenWithinTheCapacity) {
  ASSERT_TRUE(EnsureKeyCapacity(50, -1, 29, false));
  ASSERT_TRUE(EnsureKeyCapacity(50, 5000, 29, false));
  EXPECT_GE(KeyCapacity, 5000);
  EXPECT_TRUE(SceneKeys.empty());
  KeyCameraZoom(30) = 2.5;
  KeyCameraZoom(4000) = 3.5;
  EXPECT_EQ(SceneKeys.size(), 4001u);
  ASSERT_TRUE(EnsureKeyCapacity(50, 40, 29, true));
  EXPECT_EQ(SceneKeys.size(), std::size_t(KeyCapacity) + 1);
  EXPECT_EQ(ReadSceneKey(30).CameraZoom, 2.5);
  EXPECT_EQ(ReadSceneKey(4000).CameraZoom, 0);
  ASSERT_TRUE(EnsureKeyCapacity(50, -1, 29, false));
  EXPECT_EQ(SceneKeys.capacity(), 0u) << "a reset frees the scene keys";
}

TEST_F(CapacityTest, FitKeyCapacityAsksForLargestCountPlusOne) {
  const int a = AddCube("a", 0, 1);
  KeyCount[2][a - 1] = 3;
  ASSERT_TRUE(EnsureKeyCapacity(50, 60, 29, false));
  ASSERT_EQ(KeyCapacity, 60);
  FitKeyCapacity();
  EXPECT_EQ(KeyCapacity, 20);
  // 22 keys in use: the capacity may not drop below 23.
  KeyCount[2][a - 1] = 22;
  ASSERT_TRUE(EnsureKeyCapacity(50, 60, 29, false));
  FitKeyCapacity();
  EXPECT_EQ(KeyCapacity, 60 - 37);
}

TEST_F(CapacityTest, ObjectCapacityFollowsTheObjectCount) {
  struct Case {
    int start, objects, expected;
  } cases[] = {{50, 100, 149}, {150, 10, 59}, {50, 4990, 4999}, {50, 30, 49}};
  for (const Case& c : cases) {
    ASSERT_TRUE(EnsureKeyCapacity(c.start, -1, 29, false));
    ASSERT_EQ(KeyObjectCapacity, c.start - 1);
    EXPECT_TRUE(EnsureKeyCapacity(c.objects, KeyCapacity, 29, false));
    EXPECT_EQ(KeyObjectCapacity, c.expected) << c.start << " / " << c.objects;
  }
}

TEST_F(CapacityTest, FailedKeyGrowthReportsAndKeepsBothCapacities) {
  // The busy pointer is shown program-wide once the main window exists; a
  // failed growth must take it away again.
  ResetWindowing();
  OpenForm(1, "main", 0, 0, 400, 300, FormMainStyle, 0, 0);
  const int a = AddCube("a", 0, 1);
  KeyFrame(0, a - 1, 5) = 77;
  for (int mode : {0, 29, 5}) {
    SetAvailableMemoryOverride(4194304);
    AlertQueueCount = 0;
    EXPECT_FALSE(EnsureKeyCapacity(200, 80, mode, false));
    EXPECT_EQ(KeyCapacity, 20);
    EXPECT_EQ(KeyObjectCapacity, 49);
    EXPECT_EQ(AlertQueueCount, mode == 5 ? 0 : 1) << "report mode " << mode;
    EXPECT_EQ(ScreenPointer(), 0);
    EXPECT_EQ(PointerShape, PointerNormal);
  }
  // A shrink that cannot be afforded keeps the keys too.
  SetAvailableMemoryOverride(std::int64_t{1} << 30);
  ASSERT_TRUE(EnsureKeyCapacity(50, 60, 29, false));
  SetAvailableMemoryOverride(0);
  EXPECT_FALSE(EnsureKeyCapacity(50, 4, 0, true));
  EXPECT_EQ(KeyCapacity, 60);
  EXPECT_EQ(KeyFrame(0, a - 1, 5), 77);
  ResetWindowing();
}

TEST_F(CapacityTest, KeyStorePaysOnlyForKeysWritten) {
  SetAvailableMemoryOverride(std::int64_t{4} << 30);
  ASSERT_TRUE(EnsureKeyCapacity(5000, 500, 29, false));
  EXPECT_EQ(KeyObjectCapacity, 4999);
  KeyPosition(1, 4999, 3) = 2.5;  // object 5000, key 3
  std::size_t stored = 0;
  for (const ObjectKeyTracks& tracks : KeyStore)
    stored += tracks.Position.size() + tracks.Rotation.size() + tracks.Scale.size() + tracks.Kind.size() +
              tracks.OnOff.size() + tracks.Deform.size() + tracks.LayerMask.size();
  EXPECT_EQ(stored, 4u);
  EXPECT_EQ(KeyPosition(1, 4999, 3), 2.5);
  EXPECT_EQ(KeyPosition(1, 4999, 2), 0.0);
  // A shrink of the key capacity drops keys beyond it.
  KeyFrame(0, 0, 400) = 9;
  ASSERT_TRUE(EnsureKeyCapacity(5000, 30, 29, true));
  EXPECT_EQ(KeyCapacity, 30);
  EXPECT_LE(KeyStore[0].Position.size(), 31u);
  EXPECT_EQ(KeyPosition(1, 4999, 3), 2.5);
}

}  // namespace
}  // namespace hv::testing
