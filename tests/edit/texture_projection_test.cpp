// Texture projection: the coordinates each layout gives at known points,
// the clamping of values that are not numbers, the group mappings and the
// automatic template size.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "../core/scene_fixture.h"
#include "core/facet_uv.h"
#include "edit/material_layer_choice.h"
#include "edit/texture_projection.h"
#include "edit/texture_projection_panel.h"
#include "persist/undo.h"
#include "raytrace/render_buffers.h"
#include "render/render_control.h"
#include "render/render_settings.h"

namespace hv::testing {
namespace {

class TextureProjectionTest : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    UvProjectionType = UvProjectionVariant = 0;
    UvTemplateWidth = UvTemplateHeight = 512;
    UvTemplateAutoSize = 1;
  }
  // The eight corners of [0,10] x [0,20] x [0,30] and one facet on the -z
  // face: (0,0,0), (0,20,0), (10,0,0).
  static int BoxWithFacet() {
    std::vector<Point3> p;
    for (int i = 0; i < 8; ++i) p.push_back({i & 1 ? 10.0 : 0, i & 2 ? 20.0 : 0, i & 4 ? 30.0 : 0});
    return AddMesh("box", p, {{0, 2, 1}});
  }
  // The octahedron of radius 10 about the origin: +x, -x, +y, -y, +z, -z;
  // facet 1 is (+x, -z, +y).
  static int Octahedron() {
    const std::vector<Point3> p = {{10, 0, 0}, {-10, 0, 0}, {0, 10, 0}, {0, -10, 0}, {0, 0, 10}, {0, 0, -10}};
    return AddMesh("octahedron", p,
                   {{0, 5, 2}, {5, 1, 2}, {1, 4, 2}, {4, 0, 2}, {5, 0, 3}, {1, 5, 3}, {4, 1, 3}, {0, 4, 3}});
  }
  static void Project(int object, int type, int variant) {
    UvProjectionType = std::int16_t(type);
    UvProjectionVariant = std::int16_t(variant);
    GroupActiveObject[std::size_t(CurrentObjectGroup)] = object;
    ApplyUVProjection(1);
  }
};

TEST_F(TextureProjectionTest, LayoutsAtKnownPoints) {
  struct Case {
    const char* name;
    bool octahedron;
    int type, variant;
    float uv[6];
  } cases[] = {
      {"planar", false, 0, 1, {0.02f, 0.98f, 0.02f, 0.02f, 0.98f, 0.98f}},
      {"planar front and back", false, 0, 0, {0.02f, 0.98f, 0.02f, 0.02f, 0.49f, 0.98f}},
      {"box unfolded, -z face", false, 1, 0, {0.3775f, 0.615f, 0.3775f, 0.385f, 0.49f, 0.615f}},
      {"box three views, z block", false, 1, 1, {0.02f, 0.396f, 0.02f, 0.02f, 0.255f, 0.396f}},
      // Octahedron facet 1: +x at u 0.75, -z at u 0.5, both on the equator.
      {"sphere", true, 3, 0, {0.74f, 0.5f, 0.5f, 0.5f, 0, 0}},
      {"sphere sinusoidal", true, 3, 1, {0.74f, 0.5f, 0.5f, 0.5f, 0, 0}},
      {"cylinder side", true, 2, 2, {0.74f, 0.5f, 0.5f, 0.5f, 0, 0}},
      {"cylinder caps stacked", true, 2, 0, {0.74f, 0.5f, 0.5f, 0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    ClearScene();
    const int o = c.octahedron ? Octahedron() : BoxWithFacet();
    Project(o, c.type, c.variant);
    const int f = ObjectFirstFacet[o];
    const int checked = c.octahedron ? 4 : 6;  // the pole corner is moved off the axis
    for (int k = 0; k < checked; ++k) EXPECT_NEAR(FacetUvA[std::size_t(k)][f], c.uv[k], 1e-5) << c.name << " " << k;
    EXPECT_EQ(ObjectUvFlags[o], 1u) << c.name;
    EXPECT_EQ(ObjectChanged[o], 1) << c.name;
  }
}

TEST_F(TextureProjectionTest, AutomaticTemplateHeightFollowsTheLayout) {
  const int o = BoxWithFacet();
  Project(o, 0, 1);  // planar: ex / ey = 10 / 20
  EXPECT_EQ(UvTemplateHeight, 1024);
  Project(o, 3, 0);  // spheres: always 2
  EXPECT_EQ(UvTemplateHeight, 256);
  // Ratios that are not finite positive numbers keep the height.
  UvTemplateHeight = 300;
  for (double r : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
    EXPECT_EQ(AutoTemplateHeight(r), 300) << r;
  EXPECT_EQ(AutoTemplateHeight(1e-9), 12000);
  EXPECT_EQ(AutoTemplateHeight(1e9), 1);
}

TEST_F(TextureProjectionTest, FlatExtentsStoreZeroAndDegenerateFacetsGoToTheFirstFace) {
  // A mesh flat in y: the planar v divides by 0 and stores 0.
  const int flat = AddMesh("flat", {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {{0, 1, 2}});
  Project(flat, 0, 1);
  const int f = ObjectFirstFacet[flat];
  for (int k = 1; k < 6; k += 2) EXPECT_EQ(FacetUvA[std::size_t(k)][f], 0.0f);
  EXPECT_NEAR(FacetUvA[2][f], 0.98f, 1e-6);
  // Collinear corners: all six angles are 90 degrees, the box puts the
  // facet on the -x face (u from z, left column).
  ClearScene();
  const int line = AddMesh("line", {{0, 0, 0}, {5, 5, 5}, {10, 10, 10}}, {{0, 1, 2}});
  Project(line, 1, 0);
  const int g = ObjectFirstFacet[line];
  const double w = 0.9 / 40;
  EXPECT_NEAR(FacetUvA[0][g], w * 10 + 0.02, 1e-6);  // corner 1 at z = 0
  EXPECT_NEAR(FacetUvA[4][g], 0.02, 1e-6);           // corner 3 at z = ez
}

TEST_F(TextureProjectionTest, GroupMappingsUseTheirOwnSet) {
  const int o = BoxWithFacet();
  ObjectRecords[o].NamedGroupCount = 1;
  FacetUvA[0][ObjectFirstFacet[o]] = 0.75f;
  // Group 1 holds no point: nothing happens.
  UvProjectionType = 0;
  UvProjectionVariant = 1;
  ObjectHasSubSelection[o] = 1;
  EXPECT_FALSE(ProjectObjectUV(o, 1, {1, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(ObjectUvFlags[o], 0u);
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) PointFlags[p] |= 2u;
  FacetFlags[ObjectFirstFacet[o]] |= 2u;
  EXPECT_TRUE(ProjectObjectUV(o, 1, {1, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(ObjectUvFlags[o], 2u);
  EXPECT_EQ(FacetUvA[0][ObjectFirstFacet[o]], 0.75f);  // the object's own set untouched
  EXPECT_NEAR(FacetUvB[5][ObjectFirstFacet[o]], 0.98f, 1e-6);
}

TEST_F(TextureProjectionTest, PanelCommands) {
  // Cylindrical layout 2 does not exist for the other types: it becomes 1,
  // and stays 1 when the type goes back to cylindrical.
  SetUvProjectionType(2);
  HandleUVPanelCommand(UvVariantCommand0 + 2, 0, false);
  EXPECT_EQ(UvProjectionVariant, 2);
  SetUvProjectionType(0);
  EXPECT_EQ(UvProjectionVariant, 1);
  SetUvProjectionType(2);
  EXPECT_EQ(UvProjectionVariant, 1);
  // Typed template sizes are kept within 32..12000.
  struct Size {
    double typed;
    int kept;
  } sizes[] = {{5, 32}, {640.4, 640}, {99999, 12000}, {std::nan(""), 32}};
  for (const Size& c : sizes) EXPECT_EQ(SetUvTemplateSize(true, c.typed), c.kept) << c.typed;
  // Apply maps the active mesh with one undo step; Remove clears the bit of
  // the current layer's group slot before the picked group's.
  const int o = BoxWithFacet();
  GroupActiveObject[std::size_t(CurrentObjectGroup)] = o;
  EXPECT_TRUE(UvCanApply());
  EXPECT_FALSE(UvHasMapping());
  HandleUVPanelCommand(UvApplyCommand, 0, false);
  EXPECT_EQ(ObjectUvFlags[o], 1u);
  EXPECT_TRUE(UvCanRemove());
  EXPECT_EQ(UndoCount, 1);
  ObjectUvFlags[o] = 0x7;
  PickedGroupObject = o;
  PickedGroup = 1;
  CurrentLayerObject = {o, 2, 1};
  HandleUVPanelCommand(UvRemoveCommand, 0, false);
  EXPECT_EQ(ObjectUvFlags[o], 0x3u);
  CurrentLayerObject = {0, 0, 0};
  HandleUVPanelCommand(UvRemoveCommand, 0, false);
  EXPECT_EQ(ObjectUvFlags[o], 0x1u);
  PickedGroupObject = PickedGroup = 0;
  // A NURBS patch keeps its mapping.
  ObjectKind[o] = KindNurbsPatch;
  EXPECT_FALSE(UvCanApply());
  EXPECT_FALSE(UvCanRemove());
}

TEST_F(TextureProjectionTest, TemplateImageFillsFacetsAndOutlinesTheirEdges) {
  const int o = BoxWithFacet();
  Project(o, 0, 1);  // planar: corners at (0.02, 0.98), (0.02, 0.02), (0.98, 0.98)
  RenderWidth = 640;
  RenderHeight = 480;
  UvTemplateWidth = 101;
  UvTemplateHeight = 51;
  DrawUVTemplateImage();
  ASSERT_EQ(RenderBuffer.size(), std::size_t(101 * 51 * 3));
  const auto pixel = [](int x, int y) {
    const std::size_t at = 3 * (std::size_t(y) * 101 + std::size_t(x));
    return std::array<int, 3>{RenderBuffer[at], RenderBuffer[at + 1], RenderBuffer[at + 2]};
  };
  // The facet is white (no material layers), its edges in the inverse
  // (black), the rest of the template white.
  EXPECT_EQ(pixel(2, 25), (std::array<int, 3>{0, 0, 0}));       // the edge u = 0.02
  EXPECT_EQ(pixel(10, 40), (std::array<int, 3>{255, 255, 255}));  // inside
  EXPECT_EQ(pixel(90, 10), (std::array<int, 3>{255, 255, 255}));  // outside
  // The render size comes back; the template keeps its own.
  EXPECT_EQ(RenderWidth, 640);
  EXPECT_EQ(RenderHeight, 480);
  EXPECT_EQ(RenderBusy, 0);
  // A template one row high still draws: every v lands on row 0.
  UvTemplateHeight = 1;
  DrawUVTemplateImage();
  ASSERT_EQ(RenderBuffer.size(), std::size_t(101 * 3));
  EXPECT_EQ(RenderBuffer[3 * 2], 0);
}

TEST(FacetUvCopies, MoveRawWordsAndChosenCorners) {
  ASSERT_TRUE(EnsureGeometryCapacity(0, 4));
  for (int k = 0; k < 6; ++k) {
    FacetUvA[std::size_t(k)][1] = float(k) / 10;
    FacetUvB[std::size_t(k)][1] = float(k) / 10 + 0.5f;
  }
  FacetUvA[3][1] = std::nanf("");
  CopyFacetUV(2, 1);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(FacetUvWord(k, 2), FacetUvWord(k, 1)) << k;
  FacetUvRecord record{};
  record.fill(7);
  SaveFacetCornerUV(record, 1, 1, 2, 1);
  EXPECT_EQ(record[0], FacetUvWord(0, 1));
  EXPECT_EQ(record[2], FacetUvWord(2, 1));
  EXPECT_EQ(record[3], FacetUvWord(3, 1));  // the not-a-number word as it was
  EXPECT_EQ(record[4], FacetUvWord(0, 1));
  EXPECT_EQ(record[10], FacetUvWord(6, 1));
  record.fill(7);
  SaveFacetCornerUV(record, 1, 0, 4, 3);  // corners outside 1..3 leave their words
  for (int k : {0, 1, 2, 3, 6, 7, 8, 9}) EXPECT_EQ(record[std::size_t(k)], 7u) << k;
  EXPECT_EQ(record[4], FacetUvWord(4, 1));
  RestoreFacetUV(3, record);
  EXPECT_EQ(FacetUvWord(4, 3), FacetUvWord(4, 1));
  EXPECT_EQ(FacetUvWord(0, 3), 7u);
}

}  // namespace
}  // namespace hv::testing
