// The primitive generators and the dialog's counts: points, facets,
// bounds, kinds and names from the generators' own figures.
#include <cmath>
#include <functional>

#include "generator_fixture.h"
#include "generators/primitive_dialog.h"
#include "generators/primitives.h"
#include "materials/material_table.h"

namespace hv::testing {
namespace {

// Runs the generators one after another and reads the result back from global arrays indexed by
// object, point and facet number, where objects and points count from 1. The large table test
// clears the scene before a case so that the new body lands in slot 1; other tests let bodies pile
// up to compare them or to provoke name clashes. Geometry is judged by counts, bounding box, facet
// soundness and, for closed bodies, a closed-mesh check. Tests that open a slot by hand raise
// ObjectCount themselves and lower it again when done.
class PrimitiveTest : public GeneratorTest {};

struct PrimitiveCase {
  const char* name;
  // Stored in PrimitiveDialogId before the generator runs. CreateCylinderConeObject with a second
  // radius of 0 appears once as a cylinder and once as a cone, so the radii alone do not tell
  // which body is wanted.
  int dialogId;
  // Held as a callable so that the body is built inside the loop, after the scene is cleared and
  // the dialog id is set, and not while the table is being filled.
  std::function<void()> create;
  int points, facets;
  std::int16_t kind;
  const char* objectName;
  // True for surfaces with a border, such as the disc, the grid plane or a tube whose two radii
  // are equal and which has a single wall.
  bool open;
  // Low and high bound along X, then Y, then Z: a box of 65 x 40 x 30 gives -32.5, 32.5, -20, 20,
  // -15, 15.
  std::array<double, 6> box;
};

TEST_F(PrimitiveTest, GeneratorTable) {
  // The counts can be worked out by hand. A sphere of 15 has 13 rings of 30 points and 2 poles: 13
  // * 30 + 2 = 392 points and 2 * 30 * 13 = 780 facets. Closed bodies without a hole satisfy
  // facets = 2 * points - 4 (2 * 392 - 4 = 780); the torus and the tubes with a wall thickness
  // satisfy facets = 2 * points.
  const PrimitiveCase cases[] = {
      {"sphere 15", PrimitiveSphere, [] { CreateEllipsoidObject(50, 50, 50, 15); }, 392, 780, 0, "Sphere", false,
       {std::nan(""), 50, -50, 50, std::nan(""), std::nan("")}},
      {"ellipsoid", PrimitiveEllipsoid, [] { CreateEllipsoidObject(80, 50, 40, 15); }, 392, 780, 0, "Ellipsoid", false,
       {std::nan(""), 80, -50, 50, std::nan(""), std::nan("")}},
      {"cylinder 25", PrimitiveCylinder, [] { CreateCylinderConeObject(20, 0, 100, 25); }, 52, 100, 0, "Cylinder",
       false, {std::nan(""), 20, -50, 50, std::nan(""), std::nan("")}},
      {"cone 25", PrimitiveCone, [] { CreateCylinderConeObject(40, 0, 100, 25); }, 52, 100, 0, "Cone", false,
       {std::nan(""), 40, -50, 50, std::nan(""), std::nan("")}},
      {"truncated cone", PrimitiveTruncatedCone, [] { CreateCylinderConeObject(20, 40, 80, 25); }, 52, 100, 0, "Cone",
       false, {std::nan(""), 40, -40, 40, std::nan(""), std::nan("")}},
      {"tube", PrimitiveTube, [] { CreateCylinderConeObject(20, 25, 100, 25); }, 100, 200, 0, "Cylinder", false,
       {std::nan(""), 25, -50, 50, std::nan(""), std::nan("")}},
      {"tube of equal radii", PrimitiveTube, [] { CreateCylinderConeObject(20, 20, 100, 25); }, 50, 50, 0, "Cylinder",
       true, {std::nan(""), 20, -50, 50, std::nan(""), std::nan("")}},
      {"torus 30", PrimitiveTorus, [] { CreateTorusObject(100, 20, 30); }, 30 * 15, 2 * 30 * 15, 0, "Torus", false,
       {-120, 120, std::nan(""), std::nan(""), std::nan(""), std::nan("")}},
      {"hyperboloid 12", PrimitiveHyperboloid, [] { CreateHyperboloidObject(60, 40, 100, 12); }, 2 * 144 + 2, 4 * 144,
       0, "Hyperboloid", false, {std::nan(""), 60, -50, 50, std::nan(""), std::nan("")}},
      {"box", PrimitiveBox, [] { CreateBoxObject(65, 40, 30); }, 8, 12, 0, "Box", false,
       {-32.5, 32.5, -20, 20, -15, 15}},
      {"analytic sphere", 0, [] { CreateAnalyticSphere(50); }, 5 * 12 + 2, 2 * 12 + 4 * 2 * 12, 1, "Sphere", false,
       {-50, 50, -50, 50, -50, 50}},
      {"analytic disc", 0, [] { CreateAnalyticDisc(50); }, 16, 14, 2, "Disc", true, {-50, 50, -50, 50, 0, 0}},
      {"analytic closed cylinder", 0, [] { CreateAnalyticCylinder(20, 0, 100); }, 34, 64, 3, "Cylinder", false,
       {-20, 20, -50, 50, -20, 20}},
      {"analytic open cylinder", 0, [] { CreateAnalyticCylinder(20, 20, 100); }, 32, 32, 4, "Cylinder", true,
       {-20, 20, -50, 50, -20, 20}},
      {"analytic tube", 0, [] { CreateAnalyticCylinder(20, 25, 100); }, 64, 128, 6, "Cylinder", false,
       {-25, 25, -50, 50, -25, 25}},
      {"grid plane 7 x 7", 0, [] { CreateGridPlaneObject(7, 7); }, 49, 72, 5, "PLANE", true,
       {-double(WorldHalfLimit), double(WorldHalfLimit), 0, 0, -double(WorldHalfLimit), double(WorldHalfLimit)}},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScene();
    QuietObjectCreation = 255;
    ResetBuilderParameters();
    PrimitiveDialogId = std::int16_t(c.dialogId);
    c.create();
    // The checks below index slot 1, so a generator that made nothing has to stop the test here.
    ASSERT_EQ(ObjectCount, 1);
    EXPECT_EQ(ObjectPointCount[1], c.points);
    EXPECT_EQ(ObjectFacetCount[1], c.facets);
    EXPECT_EQ(ObjectKind[1], c.kind);
    EXPECT_EQ(ObjectName[1], c.objectName);
    EXPECT_EQ(ObjectOpen[1] != 0, c.open);
    // Lathe bodies reach their extents only where a ring falls; nan skips.
    for (int k = 0; k < 6; ++k)
      if (!std::isnan(c.box[std::size_t(k)])) {
        EXPECT_NEAR(ObjectBox[1][k], c.box[std::size_t(k)], 1e-6) << k;
      }
    ExpectSoundFacets(1);
    // An open surface has border edges that belong to a single facet, so the closed-mesh check
    // would fail on it by design.
    if (!c.open) ExpectClosedMesh(1);
    // The builders' borrowed parameters are given back.
    EXPECT_EQ(LatheSegments, 10);
    EXPECT_EQ(ExtrusionSegments, 1);
    EXPECT_EQ(ProfileCreatorKind, 0);
  }
}

// The material preview's landscape patch: its counts, a surface that faces
// up everywhere (the camera looks at it from above), edges on the preview
// floor and hills above it, flagged closed with flat shading.
TEST_F(PrimitiveTest, PreviewLandscapePatch) {
  QuietObjectCreation = 255;
  LoadPreviewObject();
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectPointCount[1], PreviewPatchPoints);
  EXPECT_EQ(ObjectFacetCount[1], PreviewPatchFacets);
  EXPECT_EQ(ObjectOpen[1], 0);
  EXPECT_EQ(ObjectRecords[1].SmoothShading, 0);
  EXPECT_EQ(ObjectRecords[1].SmoothAngle, 90);
  ExpectSoundFacets(1);
  EXPECT_NEAR(ObjectBox[1][0], -PreviewPatchHalfWidth, 1e-9);
  EXPECT_NEAR(ObjectBox[1][1], PreviewPatchHalfWidth, 1e-9);
  EXPECT_NEAR(ObjectBox[1][2], -50, 1e-9);
  // The floor is at -50, so the highest hill has to rise more than 20 above it.
  EXPECT_GT(ObjectBox[1][3], -50 + 20);
  EXPECT_NEAR(ObjectBox[1][4], -PreviewPatchHalfWidth, 1e-9);
  EXPECT_NEAR(ObjectBox[1][5], PreviewPatchHalfWidth, 1e-9);
  for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) {
    // Edges a (V1 to V2) and b (V1 to V3) span the facet. The sign test needs just the Y part of
    // their cross product, az * bx - ax * bz. With a along +Z and b along +X, both of length 1, it
    // is 1 * 1 - 0 * 0 = 1, facing up. A facet standing upright gives 0 and fails as well.
    const double ax = PointX[FacetV2[f]] - PointX[FacetV1[f]], ay = PointY[FacetV2[f]] - PointY[FacetV1[f]],
                 az = PointZ[FacetV2[f]] - PointZ[FacetV1[f]];
    const double bx = PointX[FacetV3[f]] - PointX[FacetV1[f]], by = PointY[FacetV3[f]] - PointY[FacetV1[f]],
                 bz = PointZ[FacetV3[f]] - PointZ[FacetV1[f]];
    // The same turn as the grid plane's facets, whose normals point up.
    EXPECT_GT(az * bx - ax * bz, 0) << "facet " << f;
    // The heights do not enter the sign test above, so a NaN or infinite height would slip through
    // without this check.
    EXPECT_TRUE(std::isfinite(ay) && std::isfinite(by));
  }
  // Every point lies on or above the floor and inside the square.
  for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p) {
    EXPECT_GE(PointY[p], -50 - 1e-9);
    EXPECT_LE(std::abs(PointX[p]), PreviewPatchHalfWidth + 1e-9);
  }
}

TEST_F(PrimitiveTest, TorusSectionAndCountTexts) {
  // The section takes half the ring count, held within 3 to 30. Halves go to the even neighbour: 7
  // gives 3.5 and so 4, 9 gives 4.5 and so 4, 11 gives 5.5 and so 6. 4 would give 2 and is raised
  // to 3; 100 would give 50 and is cut to 30.
  const std::pair<int, int> sections[] = {{3, 3}, {4, 3}, {7, 4}, {9, 4}, {11, 6}, {60, 30}, {100, 30}};
  for (const auto& [n, m] : sections) EXPECT_EQ(TorusSectionPoints(n), m) << n;
  EXPECT_EQ(PrimitiveCountText(PrimitiveSphere, 15, 50, 50), "Pnt: 392     Fac: 780     Seg: 30");
  // Equal radii leave a single wall: two rings of 25 points and 25 quads of two facets, the same
  // figures as the equal-radii tube in the table above.
  EXPECT_EQ(PrimitiveCountText(PrimitiveTube, 25, 20, 20), "Pnt: 50     Fac: 50     Seg: 25");
  EXPECT_EQ(PrimitiveCountText(PrimitiveBox, 25, 20, 20), "");
}

TEST_F(PrimitiveTest, HyperboloidRadiiInEitherOrderGiveTheSameBody) {
  CreateHyperboloidObject(40, 60, 100, 12);
  CreateHyperboloidObject(60, 40, 100, 12);
  ASSERT_EQ(ObjectCount, 2);
  // The two bodies occupy different point ranges, so points are paired by their offset from the
  // first point of their own object.
  for (int k = 0; k < ObjectPointCount[1]; ++k) {
    EXPECT_DOUBLE_EQ(PointX[ObjectFirstPoint[1] + k], PointX[ObjectFirstPoint[2] + k]);
    EXPECT_DOUBLE_EQ(PointY[ObjectFirstPoint[1] + k], PointY[ObjectFirstPoint[2] + k]);
  }
  EXPECT_EQ(ObjectName[2], "Hyperboloid 1");
}

TEST_F(PrimitiveTest, AnalyticCylinderCapsAreFlat) {
  CreateAnalyticCylinder(20, 0, 100);
  ASSERT_EQ(ObjectCount, 1);
  // The closed cylinder has 64 facets, so q is 16: two caps of 16 and a wall of 32. One cap comes
  // first, which is why the first facet is flat and the one at offset q, the first of the wall, is
  // smooth.
  const int q = ObjectFacetCount[1] / 4;
  int flat = 0;
  for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) flat += FacetSmoothOff[f] & 1;
  EXPECT_EQ(flat, 2 * q);
  EXPECT_EQ(FacetSmoothOff[ObjectFirstFacet[1]], 1);
  EXPECT_EQ(FacetSmoothOff[ObjectFirstFacet[1] + q], 0);
}

TEST_F(PrimitiveTest, BillboardReusesItsMaterials) {
  CreateBillboardObject(50, 100);
  ASSERT_EQ(ObjectCount, 1);
  // Taken after the first billboard, so an unchanged count at the end means the second one added
  // no material.
  const int materials = MaterialCount;
  EXPECT_GE(materials, 2);
  EXPECT_EQ(ObjectFacetCount[1], 2);
  EXPECT_EQ(ObjectRecords[1].AimOn, 1);
  EXPECT_EQ(ObjectRecords[1].SmoothShading, 0);
  CreateBillboardObject(50, 100);
  ASSERT_EQ(ObjectCount, 2);
  EXPECT_EQ(MaterialCount, materials);
}

TEST_F(PrimitiveTest, NamesAreMadeUnique) {
  CreateAnalyticSphere(10);
  CreateAnalyticSphere(10);
  CreateAnalyticSphere(10);
  ASSERT_EQ(ObjectCount, 3);
  EXPECT_EQ(ObjectName[2], "Sphere 1");
  EXPECT_EQ(ObjectName[3], "Sphere 2");
  ObjectName[3] = "Box2";
  CreateBoxObject(10, 10, 10);
  // "Box2" does not block "Box": names are compared whole, so the plain name is still free.
  EXPECT_EQ(ObjectName[4], "Box");
  // A preset name that exists loses its digits and is numbered from 1.
  NewObjectName = "Box2";
  ResetObjectSlot(5);
  ObjectCount = 5;
  EXPECT_EQ(ProposedObjectName(), "Box 1");
  // The fifth slot was opened just to ask for a name; it is given up again and the preset cleared
  // so that neither affects later creations.
  ObjectCount = 4;
  NewObjectName.clear();
}

TEST_F(PrimitiveTest, FinishingGivesBoxAxesAndDefaults) {
  CreateBoxObject(20, 20, 20);
  ASSERT_EQ(ObjectCount, 1);
  // The box spans -10 to 10, so the axis ends lie at -10 - 5 = -15 and 10 + 5 = 15.
  const AxisFrame& frame = ObjectAxisFrame[1];
  // Half-length round(round(20 * 0.2) + 1) = 5 beyond the box.
  EXPECT_DOUBLE_EQ(frame[0][0], -15);
  EXPECT_DOUBLE_EQ(frame[1][0], 15);
  EXPECT_DOUBLE_EQ(frame[5][2], 15);
  EXPECT_DOUBLE_EQ(frame[6][1], 0);
  EXPECT_EQ(ObjectShownInGroup[1][CurrentObjectGroup], 1);
  EXPECT_EQ(ObjectSelectedInGroup[1][CurrentObjectGroup], 0);
  EXPECT_EQ(UndoStepPending, 255);
  EXPECT_EQ(SceneModified, 0xff);
  EXPECT_EQ(ObjectJointLimits[1][1], 180);

  // A mesh whose points all coincide: a zero box and half-length 1.
  ResetObjectSlot(2);
  ObjectCount = 2;
  // The order matters: the bounds are opened, widened by the one point, then turned into the box
  // and axes of the new object. With an extent of 0 the half-length is round(0 * 0.2) + 1 = 1, so
  // the X axis is 2 long.
  OpenRunningBounds();
  WidenRunningBounds(3, 3, 3);
  SetNewObjectBoxAndAxes();
  EXPECT_DOUBLE_EQ(ObjectAxisFrame[2][1][0] - ObjectAxisFrame[2][0][0], 2);
  ObjectCount = 1;
}

TEST_F(PrimitiveTest, BlanksBecomeUnderscores) {
  // Both blanks are replaced, not just the first.
  EXPECT_EQ(SpacesToUnderscores("Sphere 1 a"), "Sphere_1_a");
  EXPECT_EQ(SpacesToUnderscores(""), "");
}

}  // namespace
}  // namespace hv::testing
