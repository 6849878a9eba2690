// The frame's structures on their own: view-cone tests and facet clipping,
// cell masks and ray cell masks, the two face trees (limits, splits, a heap
// that runs out), the small-object runs, the parallel preparation and the
// random tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "materials/material_table.h"
#include "raytrace/cast_walks.h"
#include "raytrace/object_prep.h"
#include "raytrace/object_prep_local.h"
#include "raytrace/primitives.h"
#include "raytrace/random_tables.h"
#include "raytrace/scene_cast.h"
#include "raytrace/shadow_rays.h"
#include "raytrace/wide_tests.h"
#include "render_fixture.h"
#include "scene_fixture.h"

namespace hv {
namespace {

using testing::AddAnalytic;
using testing::AddObject;
using testing::MeshData;

// ---- View cone and clipping ------------------------------------------------

TEST(ViewCone, OutcodesAndPlaneTests) {
  View.ViewConeSlopeX = 1;
  View.ViewConeSlopeY = 0.5;
  EXPECT_EQ(ViewConeOutcode(View, 0, 0, 1.001), 0);
  EXPECT_EQ(ClipTestAgainstPlane(View, 5, 0, 0, 1.001), 0);
  EXPECT_EQ(ViewConeOutcode(View, 0, 0, 1.0), 5);
  EXPECT_EQ(ClipTestAgainstPlane(View, 5, 0, 0, 1.0), 5);
  EXPECT_EQ(ViewConeOutcode(View, 0, 5.0005, 10), 0) << "within the tolerance";
  EXPECT_EQ(ClipTestAgainstPlane(View, 1, 0, 5.0005, 10), 1);
  EXPECT_EQ(ClipTestAgainstPlane(View, 3, 0, -5.0005, 10), 3);
  EXPECT_EQ(ViewConeOutcode(View, 20, 20, 10), 1) << "outside top and right: the first test";
  EXPECT_EQ(ViewConeOutcode(View, 0, 0, -1), 1);
  EXPECT_EQ(ViewConeOutcode(View, 0, 0, 0), 5);
  EXPECT_EQ(ClipTestAgainstPlane(View, 2, 10, 0, 10), 0) << "exactly on a side plane";
  EXPECT_EQ(ClipTestAgainstPlane(View, 9, 1e9, 1e9, -1), 0);
}

int ClipTriangle(const Coords3& a, const Coords3& b, const Coords3& c) {
  RayContext& ray = RayContexts[1];
  const Coords3* corners[3] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    ray.Clip.InX[k] = (*corners[k])[0];
    ray.Clip.InY[k] = (*corners[k])[1];
    ray.Clip.InZ[k] = (*corners[k])[2];
  }
  ray.Clip.EdgeMask = 0;
  std::int32_t count = -1;
  ClipPolygonPerThread(1, 0, 0, 1, count);
  return count;
}

TEST(FaceClip, CornerCountsThroughTheCone) {
  View.ViewConeSlopeX = 1;
  View.ViewConeSlopeY = 1;
  EXPECT_EQ(ClipTriangle({0, 0, 5}, {1, 0, 5}, {0, 1, 5}), 3);
  EXPECT_EQ(RayContexts[1].Clip.ResultX[1], 1) << "inside: unchanged and in order";
  EXPECT_EQ(RayContexts[1].Clip.EdgeMask, 0);
  EXPECT_EQ(ClipTriangle({0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}), 0) << "behind the near plane";
  EXPECT_EQ(ClipTriangle({50, 0, 5}, {60, 0, 5}, {50, 1, 5}), 0) << "beyond a side";
  EXPECT_EQ(ClipTriangle({0, 0, 5}, {0.1, 0, 0.5}, {0, 0.1, 0.5}), 3) << "one corner in front";
  EXPECT_DOUBLE_EQ(RayContexts[1].Clip.ResultZ[1], 1.0);
  EXPECT_EQ(ClipTriangle({0, 0, 5}, {0.1, 0, 5}, {0, 0.1, 0.5}), 4) << "two corners in front";
  EXPECT_NE(RayContexts[1].Clip.EdgeMask, 0) << "edges made by clipping are marked";
  EXPECT_EQ(ClipTriangle({0, 0, 1.0005}, {0.1, 0, 1.0005}, {0, 0.1, 1.0005}), 0);
  EXPECT_EQ(ClipTriangle({15, -19, 7}, {-7, -1, 9}, {-9, 13, -3}), 8)
      << "cut by every plane";
}

TEST(FaceClip, ProjectionRoundsHalfToEvenAndClampsFirst) {
  View.FocalFactor = 1;
  View.ProjectionCentreX = 0;
  View.ProjectionCentreY = 0;
  EXPECT_EQ(ProjectToColumn(2.5, 1), 2);
  EXPECT_EQ(ProjectToColumn(3.5, 1), 4);
  EXPECT_EQ(ProjectToRow(2.5, 1), -2);
  EXPECT_EQ(ProjectToColumn(1e300, 1e-300), 2147483647);
  EXPECT_EQ(ProjectToColumn(-1e300, 1e-300), -2147483647 - 1);
  // Rounded before the centre is added, as the views place a point: with
  // an odd centre, rounding the sum 3.5 would give 4.
  View.ProjectionCentreX = 1;
  View.ProjectionCentreY = 1;
  EXPECT_EQ(ProjectToColumn(2.5, 1), 3);
  EXPECT_EQ(ProjectToRow(2.5, 1), -1);
  View.ProjectionCentreX = 100;
  EXPECT_EQ(ProjectToColumn(1e300, 1e-300), 2147483647) << "the sum held in range";
}

// ---- Cell masks ------------------------------------------------------------

MeshData GridOfTriangles(int count, double spacing) {
  MeshData m;
  for (int k = 0; k < count; ++k) {
    const double x = (k % 10) * spacing, y = (k / 10) * spacing;
    const int b = static_cast<int>(m.points.size());
    m.points.push_back({x, y, 100});
    m.points.push_back({x + 1, y, 100});
    m.points.push_back({x, y + 1, 101});
    m.facets.push_back({b, b + 1, b + 2});
  }
  return m;
}

TEST(CellGrid, FacetCountsChooseTheStructure) {
  testing::ResetTraceScene(1);
  const int small = AddObject(KindMesh, GridOfTriangles(39, 10));
  const int gridded = AddObject(KindMesh, GridOfTriangles(40, 10));
  const int big = AddObject(KindMesh, GridOfTriangles(800, 10));
  ObjectQuarterPlanes[small] = {};
  testing::PrepareFrame();
  EXPECT_EQ(ObjectQuarterPlanes[small][0][3], 0) << "no quarter planes below 40 facets";
  EXPECT_NE(ObjectCellMasks[gridded], 0u);
  EXPECT_EQ(CellFaceStart[gridded][65] - CellFaceStart[gridded][0], 40);
  EXPECT_NE(ObjectQuarterPlanes[big][4][3], 0) << "quarter planes from 40 facets on";
  // Each single-cell facet is listed under its cell.
  for (int cell = 0; cell < 64; ++cell)
    for (int k = CellFaceStart[gridded][cell]; k < CellFaceStart[gridded][cell + 1]; ++k)
      EXPECT_EQ(CellMasks[CellSortedFaces[k]], CellMask{1} << cell);
}

TEST(CellGrid, NoFaceMasksWithoutSecondaryRaysOrInAViewport) {
  for (int variant = 0; variant < 2; ++variant) {
    testing::ResetTraceScene(1);
    const int n = AddObject(KindMesh, GridOfTriangles(40, 10));
    ObjectCellMasks[n] = 0;
    if (variant == 0)
      Trace.ShadowsOn = Trace.ReflectionOn = Trace.TransparencyOn = 0;
    else
      Trace.RenderIntoViewportFlag = 1;
    BuildObjectCellGrids();
    EXPECT_EQ(ObjectCellMasks[n], 0u) << variant;
  }
}

TEST(CellGrid, RayMaskHoldsEveryCellPassedBeforeTheLimit) {
  testing::ResetTraceScene(1);
  const int n = AddObject(KindMesh, GridOfTriangles(100, 10));
  testing::PrepareFrame();
  // Straight along +x through the box's middle row of cells.
  const BoxFrame& box = ObjectBoxFrameRender[n];
  const Coords3 origin{box[0][0] - 50, box[0][1] + box[1][1] * 0.4, box[0][2] + box[3][2] * 0.6};
  ASSERT_TRUE(IntersectRayObjectBox(1, n, false, NoHitDistance, origin, {1, 0, 0}));
  EXPECT_EQ(std::popcount(RayCellMask(n, 1)), 4);
  ASSERT_TRUE(IntersectRayObjectBox(1, n, false, 50 + box[2][0] * 0.3, origin, {1, 0, 0}));
  EXPECT_EQ(std::popcount(RayCellMask(n, 1)), 2) << "cells behind the limit are not marked";
  std::uint8_t inside = 0;
  EXPECT_FALSE(IntersectRayBoundingSphere(n, inside, NoHitDistance, origin, {-1, 0, 0}))
      << "a sphere behind the origin";
}

// ---- Face trees ------------------------------------------------------------

TEST(SpaceTree, LeafSizesAndFlatSquareStaysOneLeaf) {
  EXPECT_EQ(SpaceTreeLeafSizeFor(5000), 35);
  EXPECT_EQ(SpaceTreeLeafSizeFor(5001), 50);
  EXPECT_EQ(SpaceTreeLeafSizeFor(1000000), 300);
  EXPECT_EQ(SpaceTreeLeafSizeFor(2000001), 600);
  testing::ResetTraceScene(1);
  MeshData flat;
  for (int k = 0; k < 900; ++k) {
    const double x = (k % 30) * 3.0, y = (k / 30) * 3.0;
    const int b = static_cast<int>(flat.points.size());
    flat.points.push_back({x, y, 50});
    flat.points.push_back({x + 2, y, 50});
    flat.points.push_back({x, y + 2, 50});
    flat.facets.push_back({b, b + 1, b + 2});
  }
  AddObject(KindMesh, flat);
  testing::PrepareFrame();
  EXPECT_EQ(SpaceTreeOn, 255);
  EXPECT_EQ(SpaceTreeNodeCount, 0) << "ties go to z, whose extent is below 0.1";
  EXPECT_EQ(SpaceTreeNodes[0].FaceCount, 900);
}

TEST(SpaceTree, SplitsKeepEveryFacetReachableAndBoundCopies) {
  testing::ResetTraceScene(1);
  AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 40, 50));
  testing::PrepareFrame();
  ASSERT_EQ(SpaceTreeOn, 255);
  EXPECT_GT(SpaceTreeNodeCount, 10);
  EXPECT_LE(TreeDepthReached, 20);
  std::vector<int> seen(FacetV1.size(), 0);
  std::int64_t refs = 0;
  for (int i = 0; i <= SpaceTreeNodeCount; ++i) {
    const SpaceTreeNode& node = SpaceTreeNodes[i];
    for (int k = 0; k < node.FaceCount; ++k) {
      ++seen[node.FaceList[k].Facet];
      EXPECT_LE(node.FaceList[k].Copies, SpaceTreeMaxCopies);
    }
    refs += node.FaceCount;
  }
  EXPECT_EQ(refs, SpaceTreeFaceRefs);
  for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) EXPECT_GE(seen[f], 1) << f;
  FreeRenderTrees();
  EXPECT_EQ(SpaceTreeOn, 0);
  EXPECT_EQ(SpaceTreeNodes.size(), static_cast<std::size_t>(TreePoolNodes));
}

// A node and everything below it, as the walks see it: boxes, lists in
// order, the runs' balls and the shape of the children (not the pool
// numbers).
void DescribeSpaceNode(std::int32_t index, std::vector<double>& out) {
  const SpaceTreeNode& n = SpaceTreeNodes[static_cast<std::size_t>(index)];
  out.insert(out.end(), {n.MinX, n.MinY, n.MinZ, n.MaxX, n.MaxY, n.MaxZ, double(n.FaceCount)});
  for (int k = 0; k < n.FaceCount; ++k) out.insert(out.end(), {double(n.FaceList[k].Facet), double(n.FaceList[k].Copies)});
  out.push_back(n.ChunkSpheres == nullptr ? 0 : 1);
  if (n.ChunkSpheres != nullptr)
    out.insert(out.end(), n.ChunkSpheres, n.ChunkSpheres + 4 * ((n.FaceCount + SpaceChunkFacets - 1) / SpaceChunkFacets));
  for (const std::int32_t child : {n.LowerChild, n.UpperChild}) {
    out.push_back(child == 0 ? -1 : -2);
    if (child != 0) DescribeSpaceNode(child, out);
  }
}

// A mesh big enough for its subtrees to be split, and its runs' balls
// made, on several threads gives the same tree as one thread, node for
// node.
TEST(SpaceTree, SubtreesSplitOnManyThreadsMakeTheSameTree) {
  std::vector<double> trees[3];
  std::int64_t refs[3] = {0, 0, 0};
  int nodes[3] = {0, 0, 0}, depth[3] = {0, 0, 0};
  // The third tree also splits its long lists by ranges on the threads.
  const int threads[3] = {1, 8, 8};
  const std::int64_t longList = SpaceTreeParallelSplit;
  for (int k = 0; k < 3; ++k) {
    SpaceTreeParallelSplit = k == 2 ? 2000 : longList;
    testing::ResetTraceScene(threads[k]);
    AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 128, 160));
    testing::PrepareFrame();
    ASSERT_EQ(SpaceTreeOn, 255);
    DescribeSpaceNode(0, trees[k]);
    refs[k] = SpaceTreeFaceRefs;
    nodes[k] = SpaceTreeNodeCount;
    depth[k] = TreeDepthReached;
    std::int64_t listed = 0;
    for (int i = 0; i <= SpaceTreeNodeCount; ++i) listed += SpaceTreeNodes[i].FaceCount;
    EXPECT_EQ(listed, SpaceTreeFaceRefs) << threads[k];
    FreeRenderTrees();
    EXPECT_EQ(RenderTreeBytes(), TreePoolNodes * sizeof(SpaceTreeNode) + TreePoolNodes * sizeof(ScreenTreeNode))
        << "every list released, " << threads[k] << " threads";
  }
  SpaceTreeParallelSplit = longList;
  EXPECT_GT(nodes[0], 64);
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(nodes[0], nodes[k]) << k;
    EXPECT_EQ(refs[0], refs[k]) << k;
    EXPECT_EQ(depth[0], depth[k]) << k;
    EXPECT_TRUE(trees[0] == trees[k]) << k;
  }
}

// A see-through material: its meshes' facets get mailboxes.
void MakeSeeThrough(int mesh) {
  testing::GiveMaterial(mesh, {1, 1, 1}, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.5f;
  });
}

// The facet mailboxes wrap after 65535 rays of a thread: the wrap clears
// them, so a facet stamped long ago is tested again.
TEST(SpaceTree, MailboxStampsThatWrapStillTestEveryFacet) {
  testing::ResetRenderScene(1);
  MakeSeeThrough(AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 40, 50)));
  testing::PrepareFrame();
  ASSERT_EQ(SpaceTreeOn, 255);
  ASSERT_EQ(SpaceTreeMailboxes, 1);
  CastSecondaryRay(1, {0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(RayContexts[1].HitFlag, 1);
  const double distance = RayContexts[1].NearestDistance;
  for (std::uint16_t& stamp : ThreadFacetStamps[1]) stamp = 1;
  RayContexts[1].RayStamp = 65535;
  CastSecondaryRay(1, {0, 0, 0}, {0, 0, -1});  // away from the sphere; the stamp wraps
  CastSecondaryRay(1, {0, 0, 0}, {0, 0, 1});   // stamp 2 with nothing stale left
  EXPECT_EQ(RayContexts[1].HitFlag, 1);
  EXPECT_EQ(RayContexts[1].NearestDistance, distance);
  EXPECT_EQ(RayContexts[1].RayStamp, 2);
  FreeRenderTrees();
  FreeAllMaterialLayers();
}

// Only a frame whose tree holds a mesh that can be transparent keeps facet
// mailboxes; an opaque one keeps none, tests a copied facet again where
// the ray meets it twice, and finds the same facets at the same distances.
TEST(SpaceTree, OnlyFramesWithTransparentMeshesKeepFacetMailboxes) {
  std::vector<std::pair<int, double>> found[2];
  for (int seeThrough = 0; seeThrough < 2; ++seeThrough) {
    testing::ResetRenderScene(2);
    const int mesh = AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 80, 100));
    if (seeThrough) MakeSeeThrough(mesh);
    testing::PrepareFrame();
    ASSERT_EQ(SpaceTreeOn, 255);
    EXPECT_EQ(SpaceTreeMailboxes, seeThrough);
    for (int t : {1, 2}) EXPECT_EQ(ThreadFacetStamps[static_cast<std::size_t>(t)].empty(), seeThrough == 0) << t;
    std::int64_t copied = 0;
    for (int i = 0; i <= SpaceTreeNodeCount; ++i)
      for (int k = 0; k < SpaceTreeNodes[i].FaceCount; ++k) copied += SpaceTreeNodes[i].FaceList[k].Copies != 0;
    EXPECT_GT(copied, 100) << "the fixture must list facets at several nodes";
    std::mt19937 random(5);
    std::uniform_real_distribution<double> spread(-1, 1);
    for (int k = 0; k < 4000; ++k) {
      // From around the sphere and from inside it, towards points near it.
      const double reach = k % 2 == 0 ? 300 : 50;
      const Coords3 from{reach * spread(random), reach * spread(random), 500 + reach * spread(random)};
      const Coords3 to{120 * spread(random), 120 * spread(random), 500 + 120 * spread(random)};
      Coords3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
      const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      RayContexts[1].SkipObject = 0;
      CastSecondaryRay(1, from, {d[0] / l, d[1] / l, d[2] / l});
      const RayContext& c = RayContexts[1];
      found[seeThrough].emplace_back(c.HitFlag ? c.HitFace : 0, c.HitFlag ? c.NearestDistance : 0);
    }
    FreeRenderTrees();
  }
  int hits = 0;
  for (const auto& [face, distance] : found[0]) hits += face != 0;
  EXPECT_GT(hits, 3000);
  EXPECT_TRUE(found[0] == found[1]);
  FreeAllMaterialLayers();
}

// The node box test: entry distance, the limit, rays from inside, behind
// and backwards, and rays lying in a face's plane (a zero direction part
// gives NaN for one end of that slab, which must leave the slab open). The
// walks' test of a node's two children at once answers as the test of each
// box alone, to the last bit of the entries, also beside a box the ray
// misses or one that lies in another slab, and where a child is missing.
TEST(SpaceTree, NodeBoxEntryTable) {
  const double box[6] = {0, 0, 0, 1, 1, 1};
  struct Case {
    Coords3 o, d;
    double limit;
    bool enters;
    double entry;
  } cases[] = {
      {{-1, 0.5, 0.5}, {1, 0, 0}, 10, true, 1},     // straight in
      {{-3, 0.5, 0.5}, {1, 0, 0}, 2, false, 0},     // the box lies beyond the limit
      {{-3, 0.5, 0.5}, {1, 0, 0}, 3.5, true, 3},
      {{0.5, 0.5, 0.5}, {0, 0, 1}, 10, true, 0},    // from inside
      {{2, 0.5, 0.5}, {1, 0, 0}, 10, false, 0},     // the box is behind
      {{2, 0.5, 0.5}, {-1, 0, 0}, 10, true, 1},     // backwards along x
      {{-1, 0, 0.5}, {1, 0, 0}, 10, true, 1},       // in the plane of the lower y face
      {{-1, 1, 1}, {1, 0, 0}, 10, true, 1},         // along the upper y and z faces' edge
      {{-1, 2, 0.5}, {1, 0, 0}, 10, false, 0},      // parallel to y, outside it
      {{-1, -1, 0.5}, {0.8, 0.6, 0}, 10, true, 1 / 0.6},  // slanted: y enters last
  };
  for (const Case& c : cases) {
    const Coords3 inverse{1.0 / c.d[0], 1.0 / c.d[1], 1.0 / c.d[2]};
    double entry = -1;
    const bool enters = RayEntersTreeNodeBox(box, c.o, inverse, c.limit, entry);
    EXPECT_EQ(enters, c.enters) << c.o[0] << " " << c.o[1] << " " << c.o[2];
    EXPECT_EQ(IntersectRayTreeNodeBox(box, c.o, inverse, c.limit), c.enters);
    if (enters && c.enters) {
      EXPECT_NEAR(entry, c.entry, 1e-12) << c.o[0] << " " << c.o[1];
    }
    const double others[][6] = {{0, 0, 0, 1, 1, 1},
                                {0.5, -0.5, 0, 2, 0.25, 1},
                                {-2, 0, 0, -1, 1, 1},
                                {0, 1, 1, 3, 2, 2},
                                {-1e9, -1e9, -1e9, 1e9, 1e9, 1e9}};
    for (const double(&other)[6] : others)
      for (int order = 0; order < 4; ++order) {
        const double* boxes[2] = {order & 1 ? other : box, order & 1 ? box : other};
        for (int n = 0; n < 2; ++n) {
          SpaceTreeNode& node = SpaceTreeNodes[static_cast<std::size_t>(1 + n)];
          std::copy_n(boxes[n], 6, &node.MinX);
        }
        // Orders 2 and 3 leave one child out.
        const std::int32_t lower = order == 2 ? 0 : 1, upper = order == 3 ? 0 : 2;
        double entries[2] = {-1, -1}, pair[2] = {-1, -1};
        unsigned expected = 0;
        for (int n = 0; n < 2; ++n)
          if ((n == 0 ? lower : upper) != 0 &&
              RayEntersTreeNodeBox(boxes[n], c.o, inverse, c.limit, entries[n]))
            expected |= 1u << n;
        EXPECT_EQ(RayEntersChildBoxes(lower, upper, c.o, inverse, c.limit, pair[0], pair[1]), expected);
        for (int n = 0; n < 2; ++n)
          if (expected >> n & 1) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(pair[n]), std::bit_cast<std::uint64_t>(entries[n]));
          }
      }
  }
  SpaceTreeNodes[1] = SpaceTreeNodes[2] = SpaceTreeNode{};
}

// The runs' balls let the walks skip facets, never change what a ray finds:
// each ball holds its facets' balls, and rays that graze facet corners and
// edges from near and far find the same facet at the same distance, and the
// same blocked answer, with the balls and the lists' own copies of the
// facets' balls as without them.
TEST(SpaceTree, RunBallsSkipNothingARayCouldMeet) {
  testing::ResetTraceScene(1);
  AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 120, 100));
  testing::PrepareFrame();
  ASSERT_EQ(SpaceTreeOn, 255);
  std::vector<float*> balls, facetBalls;
  int runs = 0;
  for (int i = 0; i <= SpaceTreeNodeCount; ++i) {
    const SpaceTreeNode& node = SpaceTreeNodes[i];
    balls.push_back(node.ChunkSpheres);
    facetBalls.push_back(node.FacetSpheres);
    if (node.ChunkSpheres == nullptr) continue;
    for (int k = 0; k < node.FaceCount; ++k) {
      const int f = node.FaceList[k].Facet;
      const float* ball = node.ChunkSpheres + 4 * (k / SpaceChunkFacets);
      const FacetBall& b = FacetBalls[f];
      const double dx = b.X - ball[0], dy = b.Y - ball[1], dz = b.Z - ball[2];
      ASSERT_LE(std::sqrt(dx * dx + dy * dy + dz * dz) + b.Radius, ball[3]) << f;
    }
    runs += (node.FaceCount + SpaceChunkFacets - 1) / SpaceChunkFacets;
  }
  ASSERT_GT(runs, 100) << "the fixture must give long lists";
  struct Found {
    int hit, face;
    double distance;
    int blocked;
  };
  auto cast = [](const Coords3& o, const Coords3& d) {
    RayContext& c = RayContexts[1];
    c.SkipObject = 0;
    CastSecondaryRay(1, o, d);
    Found r{c.HitFlag, c.HitFace, c.NearestDistance, 0};
    c.ShadowBlocked = c.ShadowFilterRecorded = c.ShadowFilterCount = 0;
    c.SkipObject = 0;
    c.RayLevel = -1;
    c.ShadowLight = 0;
    CastShadowRay(1, 0, 1e6, o, d);
    r.blocked = c.ShadowBlocked;
    return r;
  };
  std::srand(7);
  auto unit = [] { return std::rand() / double(RAND_MAX) - 0.5; };
  std::vector<std::pair<Coords3, Coords3>> rays;
  const int first = ObjectFirstFacet[1], count = ObjectFacetCount[1];
  for (int k = 0; k < 3000; ++k) {
    const int f = first + std::rand() % count;
    const int p = k % 3 == 0 ? FacetV1[f] : k % 3 == 1 ? FacetV2[f] : FacetV3[f];
    // A corner, an edge's middle or a point just off the facet.
    Coords3 target{PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]};
    if (k % 4 == 1) {
      const int q = FacetV2[f] == p ? FacetV3[f] : FacetV2[f];
      target = {(target[0] + PointDisplayX[q]) / 2, (target[1] + PointDisplayY[q]) / 2,
                (target[2] + PointDisplayZ[q]) / 2};
    }
    const double far = k % 2 == 0 ? 1000 : 3;
    const Coords3 from{target[0] + far * unit(), target[1] + far * unit(), target[2] + far * unit()};
    Coords3 d{target[0] - from[0], target[1] - from[1], target[2] - from[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    rays.push_back({from, {d[0] / l, d[1] / l, d[2] / l}});
  }
  rays.push_back({{0, 0, 500}, {0, 0, 1}});  // from inside every ball it starts in
  std::vector<Found> with, without;
  for (const auto& [o, d] : rays) with.push_back(cast(o, d));
  // Without them, and with each facet's ball read from FacetBalls instead
  // of the list's own copy.
  for (int i = 0; i <= SpaceTreeNodeCount; ++i) SpaceTreeNodes[i].ChunkSpheres = SpaceTreeNodes[i].FacetSpheres = nullptr;
  for (const auto& [o, d] : rays) without.push_back(cast(o, d));
  for (int i = 0; i <= SpaceTreeNodeCount; ++i) {
    SpaceTreeNodes[i].ChunkSpheres = balls[i];
    SpaceTreeNodes[i].FacetSpheres = facetBalls[i];
  }
  int hits = 0;
  for (std::size_t k = 0; k < rays.size(); ++k) {
    ASSERT_EQ(with[k].hit, without[k].hit) << k;
    ASSERT_EQ(with[k].face, without[k].face) << k;
    ASSERT_EQ(with[k].distance, without[k].distance) << k;
    ASSERT_EQ(with[k].blocked, without[k].blocked) << k;
    hits += with[k].hit;
  }
  EXPECT_GT(hits, 2000);
  FreeRenderTrees();
}

// The grouping of a list into runs, written plainly: parted at a run
// boundary near the middle along the longest side of the centroids' box
// (ties by facet number), each part again, single runs by facet number.
void GroupLikeThePlainSplits(std::vector<std::pair<std::array<float, 3>, int>>& list, std::size_t first,
                             std::size_t end) {
  constexpr std::size_t S = SpaceChunkFacets;
  if (end - first <= S) {
    std::sort(list.begin() + first, list.begin() + end,
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return;
  }
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::size_t k = first; k < end; ++k)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], double(list[k].first[a]));
      hi[a] = std::max(hi[a], double(list[k].first[a]));
    }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  const std::size_t middle = first + S * ((end - first + S - 1) / S / 2);
  std::nth_element(list.begin() + first, list.begin() + middle, list.begin() + end,
                   [axis](const auto& a, const auto& b) {
                     const double ca = a.first[axis], cb = b.first[axis];
                     return ca < cb || (ca == cb && a.second < b.second);
                   });
  GroupLikeThePlainSplits(list, first, middle);
  GroupLikeThePlainSplits(list, middle, end);
}

// Every long list's runs as the plain grouping makes them from the list's
// facets, and each entry's ball in FacetSpheres, the last run padded with
// zeros. The balls are made up so that the centroids tie on every axis
// and some lie at minus zero; one scene has a list too long for a
// thread's kept room, one a list whose facets come out of facet order.
TEST(SpaceTree, RunsGroupLikeThePlainMedianSplits) {
  for (int scene = 0; scene < 3; ++scene) {
    testing::ResetTraceScene(scene == 1 ? 8 : 1);
    if (scene == 2) {
      // One flat square of 130 x 130 facets stays one leaf of 16900.
      MeshData flat;
      for (int k = 0; k < 130 * 130; ++k) {
        const double x = (k % 130) * 3.0, y = (k / 130) * 3.0;
        const int b = static_cast<int>(flat.points.size());
        flat.points.push_back({x, y, 50});
        flat.points.push_back({x + 2, y, 50});
        flat.points.push_back({x, y + 2, 50});
        flat.facets.push_back({b, b + 1, b + 2});
      }
      AddObject(KindMesh, flat);
    } else {
      AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 60 * (scene + 1), 80));
    }
    testing::PrepareFrame();
    FreeRenderTrees();
    for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) {
      FacetBall& b = FacetBalls[f];
      if (scene == 0) {
        b.X = f % 7 == 0 ? -0.0f : float((f * 7) % 5) - 2;
        b.Y = float(f % 3);
        b.Z = f % 11 == 0 ? 0.0f : -0.0f;
      }
      b.Radius = 1 + float(f % 4);
    }
    BuildSpaceFaceTree();
    ASSERT_EQ(SpaceTreeOn, 255);
    if (scene == 1) {
      // Lists out of facet order (as a build of another order could give).
      int reversed = 0;
      for (int i = 0; i <= SpaceTreeNodeCount; i += 3) {
        SpaceTreeNode& node = SpaceTreeNodes[i];
        if (node.FaceCount < 2 * SpaceChunkFacets) continue;
        std::reverse(node.FaceList, node.FaceList + node.FaceCount);
        ++reversed;
      }
      ASSERT_GT(reversed, 5);
    }
    BuildSpaceTreeChunks();
    int grouped = 0;
    std::int64_t longest = 0;
    for (int i = 0; i <= SpaceTreeNodeCount; ++i) {
      const SpaceTreeNode& node = SpaceTreeNodes[i];
      if (node.FaceCount <= 0) continue;
      ASSERT_NE(node.FacetSpheres, nullptr);
      std::vector<std::pair<std::array<float, 3>, int>> plain;
      for (int k = 0; k < node.FaceCount; ++k) {
        const int f = node.FaceList[k].Facet;  // a copy: the packed record's field is unaligned
        const FacetBall& b = FacetBalls[f];
        plain.push_back({{b.X, b.Y, b.Z}, f});
      }
      if (node.ChunkSpheres != nullptr) {
        std::sort(plain.begin(), plain.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        GroupLikeThePlainSplits(plain, 0, plain.size());
        ++grouped;
        longest = std::max<std::int64_t>(longest, node.FaceCount);
      }
      const int runs = (node.FaceCount + SpaceChunkFacets - 1) / SpaceChunkFacets;
      for (int k = 0; k < runs * SpaceChunkFacets; ++k) {
        const float* run =
            node.FacetSpheres + 4 * SpaceChunkFacets * (k / SpaceChunkFacets) + k % SpaceChunkFacets;
        if (k >= node.FaceCount) {
          for (int a = 0; a < 4; ++a)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(run[a * SpaceChunkFacets]), 0u) << k;
          continue;
        }
        const int listed = node.FaceList[k].Facet;
        ASSERT_EQ(listed, plain[std::size_t(k)].second)
            << "scene " << scene << " node " << i << " entry " << k;
        const FacetBall& b = FacetBalls[listed];
        const float want[4] = {b.X, b.Y, b.Z, b.Radius};
        for (int a = 0; a < 4; ++a)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(run[a * SpaceChunkFacets]),
                    std::bit_cast<std::uint32_t>(want[a]));
      }
    }
    EXPECT_GT(grouped, scene == 2 ? 0 : 20) << scene;
    if (scene == 2) {
      EXPECT_GT(longest, 1 << 12);
    }
    FreeRenderTrees();
  }
}

// A direction spread evenly over the sphere: a point of the cube taken when
// it lies in the shell between 0.1 and 1 from the centre, then made unit.
Coords3 RandomUnitDirection(std::mt19937_64& random, std::uniform_real_distribution<double>& unit) {
  for (;;) {
    const Coords3 v{unit(random), unit(random), unit(random)};
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.1 && l < 1) return Coords3{v[0] / l, v[1] / l, v[2] / l};
  }
}

// The single-precision ball test against the exact answer: rays that pass a
// hair inside or outside balls near and far, from origins near and far from
// the camera, inside the ball and just behind it. A ray that meets a ball
// is never told it misses, one by one or four at a time; one that clearly
// misses is told so.
TEST(SpaceTree, BallTestsMissOnlyWhatTheRayMisses) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(-1, 1);
  auto direction = [&] { return RandomUnitDirection(random, unit); };
  int met = 0, clear = 0;
  for (int k = 0; k < 20000; ++k) {
    const double offset = std::array{0.0, 1e3, 1e4, 1e5}[k % 4];
    const float radius = std::array{1e-4f, 1.0f, 100.0f, 0.0f}[(k / 4) % 4];
    const double along = std::array{1.0, 50.0, 1e3, 3e4}[(k / 16) % 4];
    const double pass = std::array{1 - 1e-6, 1 + 1e-6, 0.5, 2.0, 0.0}[(k / 64) % 5];
    const float centre[4] = {static_cast<float>(offset + 10 * unit(random)),
                             static_cast<float>(-offset + 10 * unit(random)),
                             static_cast<float>(offset + 10 * unit(random)), radius};
    // The line passes the centre at pass x radius; the origin lies `along`
    // before that point, or behind it for every eighth ray, or inside.
    const Coords3 d = direction();
    Coords3 side = direction();
    const double dot = side[0] * d[0] + side[1] * d[1] + side[2] * d[2];
    for (int a = 0; a < 3; ++a) side[a] -= dot * d[a];
    const double sl = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    const double back = k % 8 == 7 ? -along : k % 8 == 6 ? 0.0 : along;
    Coords3 o;
    for (int a = 0; a < 3; ++a)
      o[a] = centre[a] + side[a] / sl * pass * radius - back * d[a];
    // The exact answer.
    long double w[3], ww = 0, b = 0;
    for (int a = 0; a < 3; ++a) {
      w[a] = static_cast<long double>(o[a]) - centre[a];
      ww += w[a] * w[a];
      b += w[a] * static_cast<long double>(d[a]);
    }
    const long double r2 = static_cast<long double>(radius) * radius;
    const bool meets = ww <= r2 || (b < 0 && ww - b * b <= r2);
    const BallRay ray(o.data(), d.data());
    const float* const four[4] = {centre, centre, centre, centre};
    const bool missed = RayMissesBall(centre, ray);
    ASSERT_EQ(RayMissesBalls4(four, ray), missed ? 15u : 0u) << k;
    if (meets) {
      ++met;
      ASSERT_FALSE(missed) << k << " offset " << offset << " radius " << radius << " along "
                           << along << " pass " << pass;
    }
    if (!meets && pass == 2.0 && radius >= 1 && offset <= 1e4 && back > 0) {
      ++clear;
      EXPECT_TRUE(missed) << k;
    }
  }
  EXPECT_GT(met, 5000);
  EXPECT_GT(clear, 200);
}

// The AVX ball tests answer as the plain ones, ball by ball: rows of run
// balls and runs of side-by-side facet balls of every length, on rays that
// pass a hair inside and outside them, from inside and behind, near and far
// from the origin, with empty, huge and NaN balls among them. The walks then
// find the same hits and blocked answers with either.
TEST(SpaceTree, WideBallTestsAnswerAsThePlainOnes) {
  if (!WideBallTestsAvailable()) GTEST_SKIP() << "the processor has no AVX";
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> unit(-1, 1);
  auto direction = [&] { return RandomUnitDirection(random, unit); };
  int met = 0, missed = 0;
  for (int k = 0; k < 4000; ++k) {
    const double offset = std::array{0.0, 1e3, 1e5}[k % 3];
    const Coords3 d = direction();
    const Coords3 o{offset + unit(random), -offset + unit(random), offset + unit(random)};
    const BallRay ray(o.data(), d.data());
    // 32 balls in a row, each placed so that the ray passes it at `pass`
    // radii, `along` ahead of the origin (behind it for negative values).
    float row[4 * 32], side[4 * 8];
    for (int b = 0; b < 32; ++b) {
      const float radius = std::array{1e-3f, 1.0f, 50.0f, 0.0f}[random() % 4];
      const double pass = std::array{1 - 1e-6, 1 + 1e-6, 0.5, 3.0, 1.0}[random() % 5];
      const double along = std::array{2.0, 300.0, -5.0, 0.0}[random() % 4];
      Coords3 side2 = direction();
      const double dot = side2[0] * d[0] + side2[1] * d[1] + side2[2] * d[2];
      for (int a = 0; a < 3; ++a) side2[a] -= dot * d[a];
      const double sl = std::sqrt(side2[0] * side2[0] + side2[1] * side2[1] + side2[2] * side2[2]);
      for (int a = 0; a < 3; ++a)
        row[4 * b + a] = static_cast<float>(o[a] + along * d[a] + side2[a] / sl * pass * radius);
      row[4 * b + 3] = radius;
    }
    if (k % 7 == 0) row[4 * (k % 32)] = std::numeric_limits<float>::quiet_NaN();
    if (k % 11 == 0) row[4 * ((k + 5) % 32) + 3] = 3e38f;
    for (int count = 1; count <= 32; ++count) {
      const std::uint32_t plain = RunsMetMask(row, count, ray);
      ASSERT_EQ(RayMeetsBallsInRowWide(row, count, ray), plain) << k << " " << count;
    }
    const std::uint32_t all = RunsMetMask(row, 32, ray);
    met += std::popcount(all);
    missed += 32 - std::popcount(all);
    for (int first = 0; first < 32; first += 8) {
      for (int b = 0; b < 8; ++b)
        for (int a = 0; a < 4; ++a) side[8 * a + b] = row[4 * (first + b) + a];
      for (int count = 1; count <= 8; ++count)
        ASSERT_EQ(RayMeetsSideBySideBallsWide(side, count, ray), RunSpheresMetMask(side, count, ray))
            << k << " " << first << " " << count;
    }
  }
  EXPECT_GT(met, 20000);
  EXPECT_GT(missed, 20000);

  testing::ResetTraceScene(1);
  AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 120, 100));
  testing::PrepareFrame();
  ASSERT_EQ(SpaceTreeOn, 255);
  RayContext& c = RayContexts[1];
  auto cast = [&c](const Coords3& o, const Coords3& d) {
    c.SkipObject = 0;
    CastSecondaryRay(1, o, d);
    const std::array<double, 3> hit{static_cast<double>(c.HitFlag ? c.HitFace : -1), c.NearestDistance, 0};
    c.ShadowBlocked = c.ShadowFilterRecorded = c.ShadowFilterCount = 0;
    c.RayLevel = -1;
    c.ShadowLight = 0;
    CastShadowRay(1, 0, 1e6, o, d);
    return std::array<double, 3>{hit[0], hit[1], static_cast<double>(c.ShadowBlocked)};
  };
  const std::uint8_t chosen = WideBallTestsOn;
  int hits = 0;
  for (int k = 0; k < 2000; ++k) {
    const Coords3 o{unit(random) * 300, unit(random) * 300, 500 + unit(random) * 300};
    const Coords3 target{unit(random) * 100, unit(random) * 100, 500 + unit(random) * 100};
    Coords3 d{target[0] - o[0], target[1] - o[1], target[2] - o[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    d = {d[0] / l, d[1] / l, d[2] / l};
    WideBallTestsOn = 0;
    const auto plain = cast(o, d);
    WideBallTestsOn = 1;
    const auto wide = cast(o, d);
    using Bits = std::array<std::uint64_t, 3>;
    ASSERT_EQ(std::bit_cast<Bits>(wide), std::bit_cast<Bits>(plain)) << k;
    hits += plain[0] >= 0;
  }
  WideBallTestsOn = chosen;
  EXPECT_GT(hits, 500);
  FreeRenderTrees();
}

// The coarse corners of the listed facets pass every ray the facet test
// could accept: rays through points just inside and just outside each edge
// and corner, from near and far, head-on and grazing, also from behind,
// on a mesh near the eye and one far from it (with slivers at the poles).
// Rays aimed well outside a facet are mostly turned away by them alone.
TEST(SpaceTree, CoarseCornersRejectOnlyWhatTheFacetTestRejects) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const Coords3 centre : {Coords3{0, 0, 500}, Coords3{3e4, -2e4, 6e4}}) {
    testing::ResetTraceScene(1);
    AddObject(KindMesh, testing::SphereMesh(centre, 100, 60, 50));
    testing::PrepareFrame();
    ASSERT_EQ(SpaceTreeOn, 255);
    RayContext& c = RayContexts[1];
    int accepted = 0, outside = 0, turnedAway = 0, entries = 0;
    for (int i = 0; i <= SpaceTreeNodeCount; ++i) {
      const SpaceTreeNode& node = SpaceTreeNodes[static_cast<std::size_t>(i)];
      if (node.FaceCount == 0) continue;
      ASSERT_NE(node.FacetCorners, nullptr);
      for (int k = 0; k < node.FaceCount; k += 7, ++entries) {
        const int f = node.FaceList[k].Facet;
        const float* ball = node.FacetSpheres + 4 * SpaceChunkFacets * (k / SpaceChunkFacets) + k % SpaceChunkFacets;
        const std::int8_t* corners = node.FacetCorners + FacetCornerBytes * k;
        const int p[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
        auto corner = [&](int n, int a) {
          return a == 0 ? PointDisplayX[p[n]] : a == 1 ? PointDisplayY[p[n]] : PointDisplayZ[p[n]];
        };
        const Coords3 n = FacetNormal(f);
        const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int ray = 0; ray < 144; ++ray) {
          // Weights of the aimed point: on an edge or a corner, a little
          // inside or outside, or well outside.
          const double nudge = std::array{-1e-6, 1e-6, -1e-3, 0.0, -0.2, -1.0}[ray % 6];
          double w[3] = {0.5, 0.5, 0};
          if (ray / 72 == 1) w[0] = 1, w[1] = 0;
          w[2] = nudge;
          w[0] -= nudge / 2, w[1] -= nudge / 2;
          const int turn = static_cast<int>(random() % 3);
          Coords3 target{};
          for (int a = 0; a < 3; ++a)
            for (int m = 0; m < 3; ++m) target[a] += w[m] * corner((m + turn) % 3, a);
          // Head-on, slanted or grazing (a thousandth off the plane).
          const double tilt = std::array{1.0, 0.3, 1e-3}[(ray / 6) % 3];
          Coords3 d{};
          Coords3 lateral{unit(random), unit(random), unit(random)};
          const double ln = (lateral[0] * n[0] + lateral[1] * n[1] + lateral[2] * n[2]) / (nl * nl);
          for (int a = 0; a < 3; ++a) lateral[a] -= ln * n[a];
          const double ll = std::sqrt(lateral[0] * lateral[0] + lateral[1] * lateral[1] + lateral[2] * lateral[2]);
          for (int a = 0; a < 3; ++a) d[a] = tilt * n[a] / nl + lateral[a] / ll;
          const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          for (double& v : d) v /= dl;
          const double back = std::array{3.0, 400.0, -2.0, 2e4}[(ray / 18) % 4];
          const Coords3 o{target[0] - back * d[0], target[1] - back * d[1], target[2] - back * d[2]};
          const bool missed = LineMissesFacetCorners(corners, ball[0], ball[SpaceChunkFacets],
                                                     ball[2 * SpaceChunkFacets], ball[3 * SpaceChunkFacets],
                                                     o.data(), d.data());
          c.HitFlag = 0;
          c.NearestDistance = NoHitDistance;
          IntersectFaceSecondary(1, 1, f, o, d);
          if (c.HitFlag) {
            ++accepted;
            ASSERT_FALSE(missed) << "facet " << f << " ray " << ray;
          }
          if (nudge <= -0.2 && tilt >= 0.3 && back > 0 && back < 1e3) {
            ++outside;
            turnedAway += missed;
          }
        }
      }
    }
    EXPECT_GT(entries, 1000);
    EXPECT_GT(accepted, 10 * entries) << "the rays must test the edges";
    EXPECT_GT(turnedAway, outside * 9 / 10) << outside;
    FreeRenderTrees();
  }
}

// A shadow ray that any blocker ends walks the world tree from its far end;
// it must still be blocked exactly when some facet blocks it, as must a
// weighed one (walked from the near end), whose blocker is then the nearest
// of the first node that holds one. Rays leave the surface of a closed,
// rippled mesh (so that some are blocked by a ripple near their origin and
// some by the far side) and of points inside and outside it.
TEST(SpaceTree, ShadowRaysFromEitherEndOfTheWalkMeetABlockerWhenThereIsOne) {
  testing::ResetTraceScene(1);
  MeshData mesh = testing::SphereMesh({0, 0, 0}, 1, 40, 60);
  for (Coords3& p : mesh.points) {
    const double r = 100 * (1 + 0.08 * std::sin(9 * p[0]) * std::cos(7 * p[1]));
    p = {r * p[0], r * p[1], 500 + r * p[2]};
  }
  AddObject(KindMesh, mesh);
  testing::PrepareFrame();
  ASSERT_EQ(SpaceTreeOn, 255);
  ASSERT_EQ(SpaceTreeOpaque, 1);
  RayContext& c = RayContexts[1];
  auto cast = [&c](const Coords3& o, const Coords3& d, bool weighed) {
    c.ShadowBlocked = c.ShadowFilterRecorded = c.ShadowFilterCount = 0;
    c.SkipObject = 0;
    c.RayLevel = -1;
    c.ShadowLight = 0;
    c.BlockerDistanceWeighed = weighed ? 1 : 0;
    CastShadowRay(1, 0, 1e5, o, d);
    c.BlockerDistanceWeighed = 0;
    return c.ShadowBlocked != 0;
  };
  auto anyFacet = [&c](const Coords3& o, const Coords3& d) {
    c.ShadowBlocked = c.ShadowFilterRecorded = c.ShadowFilterCount = 0;
    c.RayLevel = -1;
    for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1] && c.ShadowBlocked == 0; ++f)
      IntersectFaceShadow(1, 1, f, 1e5, o, d);
    return c.ShadowBlocked != 0;
  };
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(-1, 1);
  int blocked = 0, open = 0;
  for (int k = 0; k < 3000; ++k) {
    const int f = ObjectFirstFacet[1] + static_cast<int>(random() % ObjectFacetCount[1]);
    Coords3 o{};
    for (const int p : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
      o[0] += PointDisplayX[p] / 3;
      o[1] += PointDisplayY[p] / 3;
      o[2] += PointDisplayZ[p] / 3;
    }
    if (k % 3 == 1) o = {unit(random) * 50, unit(random) * 50, 500 + unit(random) * 50};  // inside
    if (k % 3 == 2) o = {unit(random) * 400, unit(random) * 400, 500 + unit(random) * 400};
    Coords3 d{unit(random), unit(random), unit(random)};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    d = {d[0] / l, d[1] / l, d[2] / l};
    const bool expected = anyFacet(o, d);
    ASSERT_EQ(cast(o, d, false), expected) << k;
    ASSERT_EQ(cast(o, d, true), expected) << k;
    blocked += expected;
    open += !expected;
  }
  EXPECT_GT(blocked, 1000);
  EXPECT_GT(open, 300);
  FreeRenderTrees();
}

// Shadow rays cast in rows, as the renderer casts them, start at the world
// tree node where the last one was blocked, at the run of its list that held
// the blocker; each must still get the answer of a ray cast without the
// cache, also when its light lies nearer than the last blocker or the run
// kept is another one (a run at either end of the list, past its end, or
// anywhere), and a ray whose blocker distance is weighed must find the
// first blocker the walk meets.
TEST(SpaceTree, ShadowRaysStartingAtTheLastBlockersNodeGetTheSameAnswers) {
  testing::ResetTraceScene(1);
  AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 120, 100));
  testing::PrepareFrame();
  ASSERT_EQ(SpaceTreeOn, 255);
  ASSERT_EQ(SpaceTreeOpaque, 1);
  RayContext& c = RayContexts[1];
  auto cast = [&c](const Coords3& o, const Coords3& d, double limit, int level, bool weighed) {
    c.ShadowBlocked = c.ShadowFilterRecorded = c.ShadowFilterCount = 0;
    c.SkipObject = 0;
    c.RayLevel = level;
    c.ShadowLight = 0;
    c.BlockerDistanceWeighed = weighed ? 1 : 0;
    CastShadowRay(1, 0, limit, o, d);
    c.BlockerDistanceWeighed = 0;
    return std::pair{c.ShadowBlocked, c.BlockerDistance};
  };
  ClearShadowBlockerCache();
  int blocked = 0, nodes = 0, runs = 0;
  for (int k = 0; k < 4000; ++k) {
    // Rows of origins in front of the sphere, towards a light behind it; every
    // fifth ray's light lies just past the origin.
    const Coords3 o{-120 + 0.5 * (k % 480), -100 + 8.0 * (k / 480), 300};
    Coords3 d{40 - o[0], 30 - o[1], 1500 - o[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    d = {d[0] / l, d[1] / l, d[2] / l};
    const double limit = k % 5 == 4 ? 150 : l;
    ShadowBlockerEntry& kept = ShadowBlockerCache[1][0][0];
    const std::int32_t listRuns =
        (SpaceTreeNodes[kept.Node].FaceCount + SpaceChunkFacets - 1) / SpaceChunkFacets;
    if (k % 4 == 1 && kept.Node > 0 && listRuns > 0)
      kept.Run =
          static_cast<std::uint16_t>(std::array{0, listRuns - 1, listRuns, 65535, k % listRuns}[(k / 4) % 5]);
    const auto cached = cast(o, d, limit, 0, k % 7 == 3);
    nodes += kept.Node > 0;
    runs += kept.Node > 0 && kept.Run > 0;
    const auto plain = cast(o, d, limit, -1, false);
    ASSERT_EQ(cached.first, plain.first) << k;
    blocked += plain.first;
    if (k % 7 == 3 && plain.first) {
      // Weighed, with the blocking facet forgotten and its node kept: the
      // walk's own first blocker, as a weighed ray without the cache finds it.
      ShadowBlockerCache[1][0][0].Object = 0;
      ShadowBlockerCache[1][0][0].Face = 0;
      const double first = cast(o, d, limit, 0, true).second;
      EXPECT_EQ(first, cast(o, d, limit, -1, true).second) << k;
    }
  }
  EXPECT_GT(blocked, 1000);
  EXPECT_GT(nodes, 1000);
  EXPECT_GT(runs, 500) << "the blockers must lie in several runs of their lists";
  FreeRenderTrees();
}

// Every corner of a facet lies in the facet's ball as stored, whether the
// ball was made on its own (small meshes) or in the preparation's pass
// over a big mesh's planes (on one thread and on four).
TEST(SpaceTree, FacetBallsHoldTheirCorners) {
  for (const int threads : {1, 4}) {
    testing::ResetTraceScene(threads);
    AddObject(KindMesh, testing::SphereMesh({30, -20, 900}, 0.01, 20, 20));
    AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 40, 40));
    const int big = AddObject(KindMesh, testing::SphereMesh({-150, 40, 700}, 80, 100, 200));
    ASSERT_GE(ObjectFacetCount[big], 32768);
    testing::PrepareFrame();
    for (int f = 1; f <= ObjectLastFacet[ObjectCount]; ++f) {
      const FacetBall& b = FacetBalls[f];
      for (int p : {FacetV1[f], FacetV2[f], FacetV3[f]})
        ASSERT_LE(std::hypot(PointDisplayX[p] - b.X, PointDisplayY[p] - b.Y, PointDisplayZ[p] - b.Z),
                  b.Radius)
            << f;
    }
    FreeRenderTrees();
  }
}

// A heap that gives out `budget` lists, then nothing.
int ListBudget = 0;
void* LimitedHeap(std::size_t bytes) { return ListBudget-- > 0 ? std::malloc(bytes) : nullptr; }

TEST(SpaceTree, ExhaustedHeapStopsTheRenderAndFreesThePartialTree) {
  for (int budget : {0, 1, 5, 40}) {
    testing::ResetTraceScene(1);
    AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 40, 50));
    const std::size_t before = RenderTreeBytes();
    ListBudget = budget;
    AllocateTreeList = LimitedHeap;
    BuildSpaceFaceTree();
    AllocateTreeList = nullptr;
    EXPECT_TRUE(TraceStopRequested.load()) << budget;
    EXPECT_EQ(SpaceTreeOn, 0) << budget;
    EXPECT_EQ(TreeBuildFailed, 0) << budget;
    EXPECT_EQ(RenderTreeBytes(), before) << "every list released, budget " << budget;
  }
}

// The same with the subtrees split on eight threads: a list refused in the
// top levels or inside a subtree stops the render and frees every list.
std::atomic<int> SharedListBudget{0};
void* SharedLimitedHeap(std::size_t bytes) { return SharedListBudget.fetch_sub(1) > 0 ? std::malloc(bytes) : nullptr; }

TEST(SpaceTree, ExhaustedHeapWhileSplittingOnManyThreadsFreesEveryList) {
  for (int budget : {3, 20, 200, 600}) {
    testing::ResetTraceScene(8);
    AddObject(KindMesh, testing::SphereMesh({0, 0, 500}, 100, 128, 160));
    const std::size_t before = RenderTreeBytes();
    SharedListBudget = budget;
    AllocateTreeList = SharedLimitedHeap;
    BuildSpaceFaceTree();
    AllocateTreeList = nullptr;
    EXPECT_TRUE(TraceStopRequested.load()) << budget;
    EXPECT_EQ(SpaceTreeOn, 0) << budget;
    EXPECT_EQ(RenderTreeBytes(), before) << "every list released, budget " << budget;
  }
}

bool SubtreeHolds(int index, int f) {
  if (index == 0) return false;
  const ScreenTreeNode& node = ScreenTreeNodes[index];
  for (int k = 0; k < node.FaceCount; ++k)
    if (node.FaceList[k] == f) return true;
  return SubtreeHolds(node.FirstChild, f) || SubtreeHolds(node.SecondChild, f);
}

TEST(ScreenTree, SmallListStaysAtTheRootAndSplitsRespectTheMiddle) {
  testing::ResetTraceScene(1);
  RenderRegion[0] = 0;
  RenderRegion[1] = 99;
  RenderRegion[2] = 0;
  RenderRegion[3] = 49;
  SizeRenderFacetArrays();
  EnsureGeometryCapacity(0, 200);
  SizeRenderFacetArrays();
  for (int k = 0; k < 200; ++k) {
    const int f = k + 1;
    ScreenFaceList[k] = f;
    const auto x = static_cast<std::int16_t>((k * 7) % 95), y = static_cast<std::int16_t>((k * 3) % 45);
    FacetScreenRects[f] = {x, static_cast<std::int16_t>(x + 3), y, static_cast<std::int16_t>(y + 3)};
  }
  // A facet ending on the middle column goes to the first child only.
  FacetScreenRects[1].MinX = 40;
  FacetScreenRects[1].MaxX = 49;
  BuildScreenFaceTree(50);
  EXPECT_EQ(ScreenTreeNodeCount, 0);
  EXPECT_EQ(ScreenTreeNodes[0].FaceCount, 50);
  FreeRenderTrees();
  BuildScreenFaceTree(200);
  ASSERT_GT(ScreenTreeNodeCount, 0);
  const ScreenTreeNode& root = ScreenTreeNodes[0];
  const ScreenTreeNode& first = ScreenTreeNodes[root.FirstChild];
  const ScreenTreeNode& second = ScreenTreeNodes[root.SecondChild];
  EXPECT_TRUE(SubtreeHolds(root.FirstChild, 1));
  EXPECT_FALSE(SubtreeHolds(root.SecondChild, 1));
  EXPECT_LE(first.X1, 49);
  EXPECT_GE(second.X0, 50);
  FreeRenderTrees();
}

// A big mesh's facets are projected on the render threads: a ball that
// crosses the left and right sides of the view (so some of its facets are
// clipped in their place in the list) gives the same list, rectangles,
// traced region and screen tree on one thread and on eight.
TEST(ScreenTree, FacetsProjectedOnManyThreadsGiveTheSameListAndTree) {
  struct Frame {
    std::vector<std::int32_t> list;
    std::vector<std::int16_t> rects;
    std::vector<std::int32_t> tree;
    std::array<std::int16_t, 4> region{};
  } frames[3];
  // The third frame also splits the tree's long lists by ranges on the
  // threads.
  const int threads[3] = {1, 8, 8};
  const std::int64_t longList = SpaceTreeParallelSplit;
  int clipped = 0;
  for (int k = 0; k < 3; ++k) {
    SpaceTreeParallelSplit = k == 2 ? 2000 : longList;
    testing::ResetTraceScene(threads[k]);
    AddObject(KindMesh, testing::SphereMesh({0, 0, 320}, 260, 100, 200));
    testing::PrepareFrame();
    Frame& frame = frames[k];
    for (int i = 0; i < ScreenFaceCount; ++i) {
      const int f = ScreenFaceList[i];
      frame.list.push_back(f);
      const ScreenRect& r = FacetScreenRects[f];
      frame.rects.insert(frame.rects.end(), {r.MinX, r.MaxX, r.MinY, r.MaxY});
      if (k == 0) {
        bool outside = false;
        for (int p : {FacetV1[f], FacetV2[f], FacetV3[f]})
          outside = outside || ViewConeOutcode(View, PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]) != 0;
        clipped += outside;
        if (!outside) continue;
        // A clipped facet's rectangle: the shared clipper's polygon, a pixel
        // wider on every side, within the drawn columns.
        std::int32_t corners = 0;
        ProjectFaceClipped(f, corners);
        ASSERT_GT(corners, 2) << f;
        ComputeScreenBoundingBox(corners);
        const auto& draw = View.DrawRegion;
        EXPECT_EQ(r.MinX, std::max<int>(draw[0], ProjectedBoxMinX - 1)) << f;
        EXPECT_EQ(r.MaxX, std::min<int>(draw[1], ProjectedBoxMaxX + 1)) << f;
        EXPECT_EQ(r.MinY, ProjectedBoxMinY - 1) << f;
        EXPECT_EQ(r.MaxY, ProjectedBoxMaxY + 1) << f;
      }
    }
    // Every facet the clipper keeps is listed, and only those.
    if (k == 0) {
      std::vector<char> listed(FacetV1.size(), 0);
      for (int i = 0; i < ScreenFaceCount; ++i) listed[static_cast<std::size_t>(ScreenFaceList[i])] = 1;
      int kept = 0, keptListed = 0;
      for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) {
        bool ahead = false, outside = false;
        for (int p : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
          ahead = ahead || PointDisplayZ[p] > 1;
          outside = outside || ViewConeOutcode(View, PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]) != 0;
        }
        if (!outside || !ahead || !(FacetPlanes[f].Offset < 0)) continue;
        std::int32_t corners = 0;
        ProjectFaceClipped(f, corners);
        kept += corners > 2;
        keptListed += corners > 2 && listed[static_cast<std::size_t>(f)];
      }
      EXPECT_EQ(kept, clipped);
      EXPECT_EQ(keptListed, clipped);
    }
    std::copy(std::begin(RenderRegion), std::end(RenderRegion), frame.region.begin());
    // The tree by its shape and lists, depth first.
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
      const ScreenTreeNode& node = ScreenTreeNodes[static_cast<std::size_t>(stack.back())];
      stack.pop_back();
      frame.tree.insert(frame.tree.end(), {node.X0, node.X1, node.Y0, node.Y1, node.FaceCount});
      frame.tree.insert(frame.tree.end(), node.FaceList, node.FaceList + node.FaceCount);
      for (const std::int32_t child : {node.SecondChild, node.FirstChild})
        if (child != 0) stack.push_back(child);
    }
    FreeRenderTrees();
  }
  SpaceTreeParallelSplit = longList;
  EXPECT_GT(frames[0].list.size(), 5000u);
  EXPECT_GT(clipped, 100) << "facets crossing the view's sides";
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(frames[0].list, frames[k].list) << k;
    EXPECT_EQ(frames[0].rects, frames[k].rects) << k;
    EXPECT_EQ(frames[0].region, frames[k].region) << k;
    EXPECT_EQ(frames[0].tree, frames[k].tree) << k;
  }
}

// ---- Small-object group ----------------------------------------------------

TEST(SmallObjectGroup, TwentyFourObjectsNoGroupTwentyFiveGroupAndRuns) {
  for (int count : {24, 25}) {
    testing::ResetTraceScene(1);
    for (int k = 0; k < count; ++k)
      AddAnalytic(KindSphere, testing::CubeAround({-300.0 + 25 * k, 0, 300.0 + 10 * k}, 5));
    MeshData plane;
    plane.points = {{-10, -50, -10}, {10, -50, -10}, {10, -50, 10}};
    plane.facets = {{0, 1, 2}};
    const int ground = AddObject(KindGridPlane, plane);
    testing::PrepareFrame();
    EXPECT_EQ(SmallObjectGroupOn, count == 25 ? 1 : 0);
    if (count == 24) continue;
    ASSERT_GT(SmallObjectCellRunCount, 1);
    int last = -1;
    for (int run = 1; run <= SmallObjectCellRunCount; ++run) {
      EXPECT_GT(SmallObjectCellRuns[2][run], last) << "runs in ascending cell order";
      last = SmallObjectCellRuns[2][run];
    }
    EXPECT_EQ(SmallObjectCellRuns[2][SmallObjectCellRunCount], 65);
    EXPECT_EQ(SmallObjectCellList[SmallObjectCellRuns[0][SmallObjectCellRunCount]], ground);
  }
}

// ---- Parallel preparation --------------------------------------------------

TEST(ObjectPreparation, SameResultOnOneAndFourThreadsAndSmoothRules) {
  // Six small spheres go to the threads one object each; one sphere of
  // 40,000 facets (some of them user-flat, a narrow smoothing angle) is
  // split by facet and point ranges, over one thread or four. Both come to
  // the bits of each object prepared whole by the per-object steps
  // (threads 0 below). The sphere's facets in the order of its points let
  // each range of points list its corners from a short stretch of facets;
  // shuffled, they are dealt to the ranges.
  for (const int kind : {0, 1, 2}) {
    const bool large = kind > 0;
    std::vector<double> reference;
    for (int threads : {0, 1, 4}) {
      testing::ResetTraceScene(std::max(threads, 1));
      if (large) {
        MeshData sphere = testing::SphereMesh({0, 0, 800}, 100, 100, 200);
        if (kind == 2) std::shuffle(sphere.facets.begin(), sphere.facets.end(), std::mt19937(11));
        const int o = AddObject(KindMesh, sphere);
        ASSERT_GE(ObjectFacetCount[o], 32768);
        ObjectRecords[o].SmoothAngle = 3;
        for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; f += 97) FacetSmoothOff[f] = 1;
      } else {
        for (int k = 0; k < 6; ++k)
          AddObject(KindMesh, testing::SphereMesh({k * 300.0, 0, 800}, 100, 8, 10));
      }
      if (threads == 0)
        for (int o = 1; o <= ObjectCount; ++o) PrepareObjectForRender(o);
      else PrepareObjectsParallel();
      std::vector<double> values;
      auto record = [&] {
        for (int f = 1; f <= ObjectLastFacet[ObjectCount]; ++f) {
          for (int k = 0; k < 9; ++k) values.push_back(FacetCornerNormals[k][f]);
          values.insert(values.end(), {FacetPlanes[f].NormalX, FacetPlanes[f].NormalY, FacetPlanes[f].NormalZ,
                                       FacetPlanes[f].Offset, double(FacetSmoothOff[f])});
        }
      };
      record();
      // The views prepare what faces their viewer: a side view, then the
      // camera view, whose facets facing away keep their marks (here every
      // one left as an earlier view that joined nothing would leave it).
      for (int o = 1; o <= ObjectCount; ++o) ObjectRenderFlag[o] = 16;
      for (const int kind : {3, 0}) {
        if (kind == 0)
          for (int f = 1; f <= ObjectLastFacet[ObjectCount]; ++f)
            if (FacetSmoothOff[f] == 0) FacetSmoothOff[f] = 2;
        ViewportPrepView view;
        view.ViewKind = kind;
        if (threads == 0)
          for (int o = 1; o <= ObjectCount; ++o) PrepareObjectForViewport(o, kind);
        else EXPECT_FALSE(PrepareObjectsForViewport(view));
        record();
      }
      if (reference.empty())
        reference = values;
      else EXPECT_EQ(values, reference) << "kind " << kind << ", threads " << threads;
    }
  }
  // Two coplanar facets stay marked flat; a user-flat facet takes no part.
  testing::ResetTraceScene(1);
  MeshData square;
  square.points = {{0, 0, 10}, {1, 0, 10}, {1, 1, 10}, {0, 1, 10}, {0.5, 0.5, 11}};
  square.facets = {{0, 1, 2}, {0, 2, 3}, {2, 4, 3}};
  const int n = AddObject(KindMesh, square);
  FacetSmoothOff[ObjectFirstFacet[n] + 2] = 1;
  PrepareObjectForRender(n);
  EXPECT_EQ(FacetSmoothOff[ObjectFirstFacet[n]], 2);
  EXPECT_EQ(FacetSmoothOff[ObjectFirstFacet[n] + 1], 2);
  EXPECT_EQ(FacetSmoothOff[ObjectFirstFacet[n] + 2], 1);
  ObjectRecords[n].SmoothAngle = 180;
  FacetSmoothOff[ObjectFirstFacet[n] + 2] = 0;
  PrepareObjectForRender(n);
  for (int f = ObjectFirstFacet[n]; f <= ObjectLastFacet[n]; ++f) EXPECT_EQ(FacetSmoothOff[f], 0);
}

// The gathered join of a point's few facets and the plain one, from the
// same start at every point of a mesh with the hard cases: a sphere's
// coplanar quad halves, a jittered flat grid (fans of coplanar facets with
// narrow, right and wide corners), a sliver, a facet with two corners on
// one point, and pairs of coplanar corners over and under the flat-face
// angle. Corner normals and smooth marks must agree to the bit.
// The start the preparation gives a smooth facet's corners: its unit
// normal, in floats.
void StartCornersAsUnitNormal(int f) {
  double u[3] = {};
  UnitFacetNormal(f, u[0], u[1], u[2]);
  for (int k = 0; k < 9; ++k) FacetCornerNormals[k][f] = static_cast<float>(u[k % 3]);
}

TEST(ObjectPreparation, GatheredCornerJoinsComeToThePlainJoinsBits) {
  testing::ResetTraceScene(1);
  MeshData mesh = testing::SphereMesh({0, 0, 800}, 100, 12, 16);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-0.35, 0.35);
  const int base = static_cast<int>(mesh.points.size());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) mesh.points.push_back({300 + x + jitter(random), y + jitter(random), 900});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const int a = base + y * 6 + x;
      mesh.facets.push_back({a, a + 1, a + 7});
      mesh.facets.push_back({a, a + 7, a + 6});
    }
  const int sliver = static_cast<int>(mesh.points.size());
  mesh.points.push_back({300, 0, 900.001});
  mesh.points.push_back({310, 0.001, 900});
  mesh.facets.push_back({base, sliver, sliver + 1});
  mesh.facets.push_back({base + 1, base + 1, sliver + 1});
  // Two coplanar corners of 70 degrees beside a tilted facet (together a
  // flat face's 140), and two of 55 (110, not flat).
  for (const double corner : {70.0, 55.0}) {
    const int hub = static_cast<int>(mesh.points.size());
    const double x = corner == 70 ? 600 : 700, step = corner * 3.141592653589793 / 180;
    mesh.points.push_back({x, 0, 900});
    for (int k = 0; k < 3; ++k) mesh.points.push_back({x + 5 * std::cos(k * step), 5 * std::sin(k * step), 900});
    mesh.points.push_back({x, -2, 904});
    mesh.facets.push_back({hub, hub + 1, hub + 2});
    mesh.facets.push_back({hub, hub + 2, hub + 3});
    mesh.facets.push_back({hub, hub + 3, hub + 4});
  }
  // Lone corners (no coplanar facet beside them) of a right angle and of
  // wider ones either side of the flat-face angle, each beside two facets
  // tilted within the smoothing angle: (hub point, facet of the corner,
  // whether the corner is flat).
  struct LoneCorner {
    int Hub, Facet;
    bool Flat;
  };
  std::vector<LoneCorner> lone;
  for (const double corner : {90.0, 100.0, 119.9, 120.1, 150.0}) {
    const int hub = static_cast<int>(mesh.points.size());
    const double x = 800 + 20 * static_cast<double>(lone.size()), a = corner * 3.141592653589793 / 180;
    const double across = (a + 2 * 3.141592653589793) / 2;
    mesh.points.push_back({x, 0, 900});
    mesh.points.push_back({x + 5, 0, 900});
    mesh.points.push_back({x + 5 * std::cos(a), 5 * std::sin(a), 900});
    mesh.points.push_back({x + 5 * std::cos(across), 5 * std::sin(across), 901});
    lone.push_back({hub, static_cast<int>(mesh.facets.size()), corner >= 120});
    mesh.facets.push_back({hub, hub + 1, hub + 2});
    mesh.facets.push_back({hub, hub + 2, hub + 3});
    mesh.facets.push_back({hub, hub + 3, hub + 1});
  }
  const int o = AddObject(KindMesh, mesh);
  PrepareObjectForRender(o);
  std::vector<std::vector<std::int32_t>> at(static_cast<std::size_t>(ObjectLastPoint[o] + 1));
  for (int f = ObjectFirstFacet[o]; f <= ObjectLastFacet[o]; ++f)
    for (const int p : {FacetV1[f], FacetV2[f], FacetV3[f]}) at[static_cast<std::size_t>(p)].push_back(f);
  int points = 0, marked = 0, cleared = 0;
  for (const auto& [c, joinAll] : std::vector<std::pair<double, bool>>{{std::cos(0.6), false}, {0.2, false}, {-1, true}})
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      const std::vector<std::int32_t>& facets = at[static_cast<std::size_t>(p)];
      if (facets.size() < 2) continue;
      auto join = [&](auto method) {
        for (const int f : facets) {
          FacetSmoothOff[f] = 2;
          StartCornersAsUnitNormal(f);
        }
        method(p, facets.data(), facets.size(), c, joinAll);
        std::vector<std::uint32_t> bits;
        for (const int f : facets) {
          bits.push_back(FacetSmoothOff[f]);
          for (int k = 0; k < 9; ++k) bits.push_back(std::bit_cast<std::uint32_t>(FacetCornerNormals[k][f]));
        }
        return bits;
      };
      const std::vector<std::uint32_t> plain = join(JoinPointFacetsDirect);
      EXPECT_EQ(join(JoinPointFacets), plain) << "point " << p << ", cosine " << c;
      ++points;
      for (std::size_t k = 0; k < plain.size(); k += 10) (plain[k] == 2 ? marked : cleared) += 1;
    }
  EXPECT_GT(points, 200);
  EXPECT_GT(marked, 20) << "coplanar facets left marked flat";
  EXPECT_GT(cleared, 200);
  // A flat corner keeps its facet's own normal; a narrower one sums its
  // tilted neighbours' in.
  for (const LoneCorner& corner : lone) {
    const int f = ObjectFirstFacet[o] + corner.Facet, p = ObjectFirstPoint[o] + corner.Hub;
    const std::vector<std::int32_t>& facets = at[static_cast<std::size_t>(p)];
    for (const int g : facets) StartCornersAsUnitNormal(g);
    JoinPointFacets(p, facets.data(), facets.size(), std::cos(0.6), false);
    double ux = 0, uy = 0, uz = 0;
    UnitFacetNormal(f, ux, uy, uz);
    const bool own = FacetCornerNormals[0][f] == static_cast<float>(ux) &&
                     FacetCornerNormals[1][f] == static_cast<float>(uy) &&
                     FacetCornerNormals[2][f] == static_cast<float>(uz);
    EXPECT_EQ(own, corner.Flat) << "corner of facet " << corner.Facet;
  }
}

TEST(ObjectPreparation, AViewPreparesWhatItMarkedAndStopsADragOverTheBudget) {
  testing::ResetTraceScene(1);
  const int shown = AddObject(KindMesh, testing::SphereMesh({0, 0, 800}, 100, 8, 10));
  const int unmarked = AddObject(KindMesh, testing::SphereMesh({300, 0, 800}, 100, 8, 10));
  ObjectRenderFlag[shown] = 16;
  ObjectRenderFlag[unmarked] = 0;
  auto clear = [] {
    for (int f = 1; f <= ObjectLastFacet[ObjectCount]; ++f) {
      FacetSmoothOff[f] = 0;
      FacetPlanes[f].Offset = 0;
      for (int k = 0; k < 9; ++k) FacetCornerNormals[k][f] = 0;
    }
  };
  clear();
  ViewportPrepView camera;
  camera.ViewKind = 0;  // points in camera space, the eye at the origin
  EXPECT_FALSE(PrepareObjectsForViewport(camera));
  // Only the facets facing the eye took part in the smoothing (and a
  // sphere's front facets all have smooth neighbours); the far side and the
  // unmarked object were left as they were.
  int front = 0, back = 0;
  for (int f = ObjectFirstFacet[shown]; f <= ObjectLastFacet[shown]; ++f) {
    if (std::hypot(FacetPlanes[f].NormalX, FacetPlanes[f].NormalY, FacetPlanes[f].NormalZ) < 1e-6)
      continue;  // at a pole
    const bool facing = FacetPlanes[f].Offset < 0;
    front += facing;
    back += !facing;
    const double length = std::hypot(FacetCornerNormals[0][f], FacetCornerNormals[1][f], FacetCornerNormals[2][f]);
    if (facing) EXPECT_GT(length, 0.5) << f;
    else EXPECT_EQ(length, 0.0) << f;
  }
  EXPECT_GT(front, 0);
  EXPECT_GT(back, 0);
  for (int f = ObjectFirstFacet[unmarked]; f <= ObjectLastFacet[unmarked]; ++f)
    EXPECT_EQ(FacetCornerNormals[0][f], 0.0f);

  // During a drag in display mode 4 the smooth facets are counted: three
  // objects of 72,000 pass 200,000 at the third, which is not prepared.
  testing::ResetTraceScene(1);
  for (int k = 0; k < 3; ++k) {
    const int n = AddObject(KindMesh, testing::SphereMesh({k * 300.0, 0, 800}, 100, 200, 180));
    ObjectRenderFlag[n] = 16;
  }
  clear();
  ASSERT_EQ(ObjectFacetCount[1], 72000);
  ViewportPrepView drag = camera;
  drag.Interactive = true;
  drag.DisplayMode = 4;
  const int middle = ObjectFirstFacet[3] + ObjectFacetCount[3] / 2;  // not at a pole
  EXPECT_TRUE(PrepareObjectsForViewport(drag));
  EXPECT_EQ(FacetPlanes[middle].Offset, 0.0);
  drag.DisplayMode = 3;  // flat shading: no budget
  EXPECT_FALSE(PrepareObjectsForViewport(drag));
  EXPECT_NE(FacetPlanes[middle].Offset, 0.0);
}

// ---- Random tables ---------------------------------------------------------

TEST(RandomTables, SameSeedSameColumnsAndNoStaleSlots) {
  testing::ResetTraceScene(1);
  const int fire = AddAnalytic(KindClosedCylinder, testing::CubeAround({0, 0, 100}, 10));
  const int other = AddAnalytic(KindClosedCylinder, testing::CubeAround({0, 0, 200}, 10));
  ObjectRecords[fire].FireObject = 1;
  ObjectRecords[fire].FireRandom = 1.25f;
  ObjectRecords[other].RandomSlot = 7;  // left from an earlier render
  BuildRenderRandomTables();
  ASSERT_EQ(RandomSlotCount, 1);
  EXPECT_EQ(ObjectRecords[fire].RandomSlot, 1);
  EXPECT_EQ(ObjectRecords[other].RandomSlot, 0);
  std::vector<float> first(256);
  for (int i = 0; i < 256; ++i) {
    first[static_cast<std::size_t>(i)] = RandomTableValue(1, i);
    EXPECT_GE(first[static_cast<std::size_t>(i)], -1.0f);
    EXPECT_LE(first[static_cast<std::size_t>(i)], 1.0f);
  }
  FreeRenderRandomTables();
  EXPECT_EQ(RandomSlotCount, 0);
  BuildRenderRandomTables();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(RandomTableValue(1, i), first[static_cast<std::size_t>(i)]);
  EXPECT_EQ(RandomTableValue(7, 3), 0.0f) << "a column not given out reads 0";
  ObjectRecords[fire].FireRandom = 2.5f;
  BuildRenderRandomTables();
  int same = 0;
  for (int i = 0; i < 256; ++i) same += RandomTableValue(1, i) == first[static_cast<std::size_t>(i)];
  EXPECT_LT(same, 5);
  ObjectRecords[fire].FireObject = 0;
  BuildRenderRandomTables();
  EXPECT_EQ(RandomSlotCount, 0);
  FreeRenderRandomTables();
}

TEST(RandomTables, CongruentialGenerator) {
  LcgSeed = 0;
  EXPECT_DOUBLE_EQ(NextLcgRandom(), 374441.0 / 1771875.0);
  LcgSeed = 1771874;
  const double v = NextLcgRandom();
  EXPECT_GE(v, 0.0);
  EXPECT_LT(v, 1.0);
  EXPECT_EQ(LcgSeed, static_cast<std::int32_t>((1771874LL * 2416 + 374441) % 1771875));
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

// ---- Camera space ----------------------------------------------------------

TEST(CameraSpace, RoundTripAndTheViewAxisTest) {
  testing::ResetTraceScene(1);
  const int around = AddObject(KindMesh, testing::SphereMesh({10, 20, 30}, 200, 6, 8));
  const int ahead = AddObject(KindMesh, testing::SphereMesh({50, -40, 900}, 20, 4, 6));
  ObjectRenderFlag[around] = 0;  // culled: every box corner lies outside the cone
  const double a = 0.4;
  LoadedMatrix m;
  m.m11 = std::cos(a); m.m13 = -std::sin(a);
  m.m31 = std::sin(a); m.m33 = std::cos(a);
  CurrentMatrix = m;
  ViewCameraPosX = 5;
  ViewCameraPosY = -7;
  ViewCameraPosZ = 11;
  std::vector<double> before;
  for (int p = 1; p <= ObjectLastPoint[ahead]; ++p)
    before.insert(before.end(), {PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]});
  TransformSceneToCamera();
  EXPECT_EQ(ObjectRenderFlag[around], 16) << "the view axis meets its box";
  const int p0 = ObjectFirstPoint[ahead];
  EXPECT_NE(PointDisplayX[p0], before[3 * static_cast<std::size_t>(p0 - 1)]);
  TransformSceneToWorld();
  for (int p = 1; p <= ObjectLastPoint[ahead]; ++p) {
    const std::size_t k = 3 * static_cast<std::size_t>(p - 1);
    EXPECT_NEAR(PointDisplayX[p], before[k], 1e-9);
    EXPECT_NEAR(PointDisplayY[p], before[k + 1], 1e-9);
    EXPECT_NEAR(PointDisplayZ[p], before[k + 2], 1e-9);
  }
}

}  // namespace
}  // namespace hv
