#include "core/bounds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.h"

namespace hv::testing {
namespace {

using BoundsTest = SceneTest;

TEST_F(BoundsTest, ScansTheChosenPointSet) {
  const int one = AddMesh("one", {{3, -4, 5}}, {});
  ComputeObjectBounds(one);
  EXPECT_EQ(ObjectBoundsMinX, 3);
  EXPECT_EQ(ObjectBoundsMaxX, 3);
  EXPECT_EQ(ObjectBoundsMinY, -4);
  EXPECT_EQ(ObjectBoundsMaxY, -4);
  EXPECT_EQ(ObjectBoundsMinZ, 5);
  EXPECT_EQ(ObjectBoundsMaxZ, 5);

  const int cube = AddCube("cube", -1, 2, -3, 4, -5, 6);
  // Deform the display shape and move the current one: each routine reads
  // its own set.
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) {
    PointDisplayX[p] *= 2;
    PointY[p] += 100;
  }
  ComputeRestObjectBounds(cube);
  EXPECT_EQ(ObjectBoundsMinX, -1);
  EXPECT_EQ(ObjectBoundsMaxY, 4);
  EXPECT_EQ(ObjectBoundsMaxZ, 6);
  ComputeDerivedObjectBounds(cube);
  EXPECT_EQ(ObjectBoundsMinX, -2);
  EXPECT_EQ(ObjectBoundsMaxX, 4);
  EXPECT_EQ(ObjectBoundsMinY, -3);
  ComputeObjectBounds(cube);
  EXPECT_EQ(ObjectBoundsMinX, -1);
  EXPECT_EQ(ObjectBoundsMinY, 97);
  EXPECT_EQ(ObjectBoundsMaxY, 104);
}

// The by-value forms give what the global forms leave, and an object
// without points is empty and leaves the globals as they were.
TEST_F(BoundsTest, ByValueFormsMatchTheGlobalsAndReportEmpty) {
  const int cube = AddCube("cube", -1, 2, -3, 4, -5, 6);
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) {
    PointDisplayZ[p] *= 3;
    PointX[p] -= 10;
  }
  struct Form {
    ObjectBounds (*byValue)(int);
    void (*global)(int);
  };
  for (const Form& form : {Form{ObjectPointBounds, ComputeObjectBounds},
                           Form{ObjectDisplayBounds, ComputeDerivedObjectBounds},
                           Form{ObjectRestBounds, ComputeRestObjectBounds}}) {
    const ObjectBounds b = form.byValue(cube);
    form.global(cube);
    EXPECT_FALSE(b.Empty);
    EXPECT_EQ(b.MinX, ObjectBoundsMinX);
    EXPECT_EQ(b.MaxX, ObjectBoundsMaxX);
    EXPECT_EQ(b.MinY, ObjectBoundsMinY);
    EXPECT_EQ(b.MaxY, ObjectBoundsMaxY);
    EXPECT_EQ(b.MinZ, ObjectBoundsMinZ);
    EXPECT_EQ(b.MaxZ, ObjectBoundsMaxZ);
  }
  EXPECT_EQ(ObjectPointBounds(cube).MinX, -11);
  EXPECT_EQ(ObjectDisplayBounds(cube).MaxZ, 18);

  const int empty = AddMesh("empty", {}, {});
  ComputeObjectBounds(cube);
  for (int object : {empty, 0, -1, ObjectSlotCount}) {
    EXPECT_TRUE(ObjectPointBounds(object).Empty) << object;
    EXPECT_EQ(ObjectPointBounds(object).MaxX, 0) << object;
  }
  ComputeObjectBounds(empty);
  EXPECT_EQ(ObjectBoundsMinX, -11);
  EXPECT_EQ(ObjectBoundsMaxZ, 6);
}

TEST(EdgeBitsTest, ReversingSwapsEdgesOneTwoAndTwoThree) {
  EXPECT_EQ(ReversedEdgeBits(0b001), 0b010);
  EXPECT_EQ(ReversedEdgeBits(0b010), 0b001);
  EXPECT_EQ(ReversedEdgeBits(0b100), 0b100);
  EXPECT_EQ(ReversedEdgeBits(0b111), 0b111);
  EXPECT_EQ(ReversedEdgeBits(0b101), 0b110);
}

// Points 0..5 of one object; facet 0 the neighbour, facet 1 the new one.
class FlipTest : public SceneTest {
 protected:
  int MakeObject(Corners neighbour, Corners fresh) {
    const int n = AddMesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0}},
                          {neighbour, fresh});
    const int f0 = ObjectFirstFacet[n], f1 = f0 + 1;
    FacetFlags[f0] = 0x10;
    FacetFlags[f1] = 0x21;
    FacetEdgeLines[f0] = 0b100;
    FacetEdgeLines[f1] = 0b001;
    FacetSmoothOff[f0] = 0;
    FacetSmoothOff[f1] = 1;
    for (int k = 0; k < 6; ++k) {
      FacetUvA[k][f0] = static_cast<float>(10 + k);
      FacetUvA[k][f1] = static_cast<float>(20 + k);
      FacetUvB[k][f1] = static_cast<float>(30 + k);
    }
    return n;
  }
  int Corner(int f, int k) const { return (k == 0 ? FacetV1 : k == 1 ? FacetV2 : FacetV3)[f] - first_; }
  int first_ = 0;
};

TEST_F(FlipTest, OppositeNeighbourKeepsOrderButTakesItsPlace) {
  // New (0, 1, 2) beside (1, 0, 3): the neighbour runs 1 to 0, the new facet
  // 0 to 1 - already consistent.
  const int n = MakeObject({1, 0, 3}, {0, 1, 2});
  first_ = ObjectFirstPoint[n];
  const int f0 = ObjectFirstFacet[n], f1 = f0 + 1;
  FlipFacetEdge(n, f1);
  EXPECT_EQ(SharedEdge[1] - first_, 1);
  EXPECT_EQ(SharedEdge[2] - first_, 0);
  EXPECT_EQ(Corner(f0, 0), 0);
  EXPECT_EQ(Corner(f0, 1), 1);
  EXPECT_EQ(Corner(f0, 2), 2);
  EXPECT_EQ(Corner(f1, 0), 1);
  EXPECT_EQ(Corner(f1, 1), 0);
  EXPECT_EQ(Corner(f1, 2), 3);
  // Flags, edges, smoothing and texture coordinates travel with each facet.
  EXPECT_EQ(FacetFlags[f0], 0x21u);
  EXPECT_EQ(FacetFlags[f1], 0x10u);
  EXPECT_EQ(FacetEdgeLines[f0], 0b001);
  EXPECT_EQ(FacetSmoothOff[f0], 1);
  EXPECT_EQ(FacetUvA[0][f0], 20);
  EXPECT_EQ(FacetUvB[3][f0], 33);
  EXPECT_EQ(FacetUvA[0][f1], 10);
  EXPECT_EQ(FacetUvB[3][f1], 0);
}

TEST_F(FlipTest, SameDirectionReversesWithCornersAndTheirCoordinates) {
  // Beside (0, 1, 4) the new (0, 1, 2) runs the same way and is stored as
  // (2, 1, 0).
  const int n = MakeObject({0, 1, 4}, {0, 1, 2});
  first_ = ObjectFirstPoint[n];
  const int f0 = ObjectFirstFacet[n], f1 = f0 + 1;
  FlipFacetEdge(n, f1);
  EXPECT_EQ(Corner(f0, 0), 2);
  EXPECT_EQ(Corner(f0, 1), 1);
  EXPECT_EQ(Corner(f0, 2), 0);
  EXPECT_EQ(FacetEdgeLines[f0], 0b010);
  // Corner 1 is now the old corner 3: its u, v came along.
  EXPECT_EQ(FacetUvA[0][f0], 24);
  EXPECT_EQ(FacetUvA[1][f0], 25);
  EXPECT_EQ(FacetUvA[2][f0], 22);
  EXPECT_EQ(FacetUvA[4][f0], 20);
  EXPECT_EQ(FacetUvB[4][f0], 30);
  EXPECT_EQ(FacetFlags[f0], 0x21u);
  EXPECT_EQ(Corner(f1, 2), 4);
  EXPECT_EQ(FacetFlags[f1], 0x10u);
}

TEST_F(FlipTest, NoSharedEdgeChangesNothing) {
  const int n = MakeObject({0, 3, 4}, {0, 1, 2});  // one corner in common
  first_ = ObjectFirstPoint[n];
  const int f1 = ObjectFirstFacet[n] + 1;
  FlipFacetEdge(n, f1);
  EXPECT_EQ(Corner(f1, 0), 0);
  EXPECT_EQ(Corner(f1, 2), 2);
  EXPECT_EQ(FacetFlags[f1], 0x21u);
  EXPECT_EQ(FacetUvA[0][f1], 20);
}

// A point that is no number in one coordinate moves neither end of that
// coordinate, unless it comes first, when that coordinate's ends stay no
// number; the least and greatest of the others are found in any order.
TEST_F(BoundsTest, APointThatIsNoNumberMovesNeitherEnd) {
  const double nan = std::nan("");
  const int middle = AddMesh("middle", {{2, 5, -1}, {nan, 9, 0}, {-3, nan, 4}, {7, -6, nan}, {1, 1, 1}}, {});
  const ObjectBounds b = ObjectPointBounds(middle);
  EXPECT_EQ(b.MinX, -3);
  EXPECT_EQ(b.MaxX, 7);
  EXPECT_EQ(b.MinY, -6);
  EXPECT_EQ(b.MaxY, 9);
  EXPECT_EQ(b.MinZ, -1);
  EXPECT_EQ(b.MaxZ, 4);
  const int first = AddMesh("first", {{nan, 3, 3}, {5, -2, 8}, {-5, 4, 1}}, {});
  const ObjectBounds f = ObjectPointBounds(first);
  EXPECT_TRUE(std::isnan(f.MinX) && std::isnan(f.MaxX));
  EXPECT_EQ(f.MinY, -2);
  EXPECT_EQ(f.MaxY, 4);
  EXPECT_EQ(f.MinZ, 1);
  EXPECT_EQ(f.MaxZ, 8);
}

}  // namespace
}  // namespace hv::testing
