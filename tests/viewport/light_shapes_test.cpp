// The spot-cone outline of the light symbols and the cone and box meshes a
// volumetric spot takes around a render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../core/scene_fixture.h"
#include "core/camera_angles.h"
#include "core/maths.h"
#include "environment/lights.h"
#include "platform/surface.h"
#include "raytrace/render_lights.h"
#include "ui/interface_scheme.h"
#include "viewport/axis_projection.h"
#include "viewport/view_state.h"
#include "viewport/opengl.h"
#include "viewport/overlays.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"
#include "viewport/spot_cone_mesh.h"

namespace hv {
namespace {

class LightShapesTest : public testing::SceneTest {
 protected:
  // A spot at (100, 0, 0) shining along +x (both angles 0) with a marker of
  // 16 points and 28 facets.
  int AddSpot(double range) {
    std::vector<testing::Point3> points(16, {0, 0, 0});
    std::vector<testing::Corners> facets(28, {0, 1, 2});
    const int o = AddMesh("spot", points, facets, KindLight);
    LightMode[o] = LightSpot;
    RenderLightList[++RenderLightCount] = std::int16_t(o);
    LightObjectReals[o] = {};
    LightObjectReals[o][LightSpotRange] = range;
    ObjectCentreDisplay[o] = {100, 0, 0};
    LightRecords[o].LightRadius = 5;
    LightRecords[o].HaloRadius = 20;
    LightActive[o] = 1;  // in the render set
    return o;
  }
};

TEST_F(LightShapesTest, ConeOutlineShortensAsItWidens) {
  const int o = AddSpot(90);
  BuildSpotConeOutline(o);
  // 90 degrees: 62.5 long with a rim radius of 62.5.
  EXPECT_NEAR(SpotConePoints[0][0], 162.5, 1e-6);
  EXPECT_NEAR(SpotConePoints[0][2], 62.5, 1e-6);
  EXPECT_NEAR(SpotConePoints[3][1], 62.5, 1e-6);
  EXPECT_NEAR(SpotConePoints[12][0], 3100, 1e-6);
  LightObjectReals[o][LightSpotRange] = 200;
  BuildSpotConeOutline(o);
  // 180 and more: a flat disc of radius 80 at the light.
  EXPECT_NEAR(SpotConePoints[0][0], 100, 1e-6);
  EXPECT_NEAR(SpotConePoints[0][2], 80, 1e-6);
}

TEST_F(LightShapesTest, TheSpotAxisFollowsTheDirectionAngles) {
  const int o = AddSpot(40);
  LightObjectReals[o][LightAngle1Display] = 90;  // straight up
  BuildSpotConeOutline(o);
  EXPECT_NEAR(SpotConePoints[12][0], 100, 1e-6);
  EXPECT_NEAR(SpotConePoints[12][1], 3000, 1e-6);
}

TEST_F(LightShapesTest, VolumetricSpotBecomesAConeAndThenABoxAgain) {
  const int o = AddSpot(200);
  LightRecords[o].VolumetricOn = 1;
  const int p = ObjectFirstPoint[o], f = ObjectFirstFacet[o];
  BuildSpotlightConeMeshes(0, true);
  // Apex at the light, the base centre 100000 out, 14 rim points at
  // tan(89.95 degrees) x 100000 from the axis.
  EXPECT_DOUBLE_EQ(PointDisplayX[p], 100);
  EXPECT_DOUBLE_EQ(PointDisplayX[p + 1], 100100);
  const double radius = std::tan(89.95 * DegreesToRadians) * 100000;
  EXPECT_NEAR(PointDisplayZ[p + 2], radius, radius * 1e-9);
  EXPECT_EQ(FacetV3[f], p);           // first side triangle ends at the apex
  EXPECT_EQ(FacetV3[f + 1], p + 1);   // first base triangle at the base centre
  EXPECT_EQ(FacetV1[f + 26], p + 15);  // the closing pair from the last rim point
  EXPECT_EQ(FacetV2[f + 26], p + 2);
  for (int k = f; k < f + 28; ++k) {
    ASSERT_GE(std::min({FacetV1[k], FacetV2[k], FacetV3[k]}), p);
    ASSERT_LE(std::max({FacetV1[k], FacetV2[k], FacetV3[k]}), p + 15);
  }
  BuildSpotlightConeMeshes(1, true);
  // Four rings of four from y = +20 down to -20 around the light.
  EXPECT_DOUBLE_EQ(PointDisplayY[p], 20);
  EXPECT_DOUBLE_EQ(PointDisplayY[p + 12], -20);
  EXPECT_DOUBLE_EQ(PointDisplayX[p], 80);
  EXPECT_EQ(FacetV1[f + 27], p + 12);
  EXPECT_EQ(FacetV3[f + 27], p + 14);
}

TEST_F(LightShapesTest, OtherLightsAndTheSettingOffLeaveTheMeshAlone) {
  const int o = AddSpot(60);
  const int p = ObjectFirstPoint[o];
  BuildSpotlightConeMeshes(0, true);  // not volumetric
  EXPECT_EQ(PointDisplayX[p + 1], 0);
  LightRecords[o].VolumetricOn = 1;
  BuildSpotlightConeMeshes(0, false);
  EXPECT_EQ(PointDisplayX[p + 1], 0);
  LightActive[o] = 0;  // not in the render set
  BuildSpotlightConeMeshes(0, true);
  EXPECT_EQ(PointDisplayX[p + 1], 0);
}

// A lamp's halo in a top view, 12 pixels across its radius: twenty pieces
// of two to four pixels each. Its lit pixels must fall into short dashes
// with gaps of more than one pixel between them all the way round, not a
// circle that is solid but for a pixel here and there.
TEST_F(LightShapesTest, TheHaloIsDashedAllRoundItsCircle) {
  constexpr int Size = 48, Centre = 24, Radius = 12;
  std::vector<std::uint8_t> colour(Size * Size * 3, 0);
  std::vector<std::int32_t> depth(Size * Size, EmptyDepth);
  ViewportRecord& r = ViewportRecords[1];
  r.ClientWidth = r.ClientHeight = Size;
  r.ColourBuffer = colour.data();
  r.DepthBuffer = reinterpret_cast<std::uint8_t*>(depth.data());
  CurrentViewport = 1;
  DrawRegion[1] = {0, Size - 1, 0, Size - 1, Centre, Centre};
  CurrentViewKind = 1;
  ViewScale = 1;
  AxisViewOriginX = AxisViewOriginY = Centre;
  OpenGlOn = 0;
  OverlayDepthOn = 0;
  const int lamp = AddLight("lamp", LightLamp);
  ObjectCentreDisplay[lamp] = {0, 0, 0};
  LightRecords[lamp].HaloRadius = Radius;
  LightRecords[lamp].LightRadius = 3;
  DrawLampSymbol(lamp, 1, 1, 1);

  // The halo's pixels: near its circle and off the two dashed arms of its
  // cross, which end on the circle.
  auto onHalo = [&](int x, int y) {
    const int dx = x - Centre, dy = y - Centre;
    const double d = std::hypot(dx, dy);
    const std::uint8_t* p = &colour[3 * std::size_t(y * Size + x)];
    return d >= Radius - 2 && d <= Radius + 2 && std::abs(dx) > 1 && std::abs(dy) > 1 && (p[0] | p[1] | p[2]) != 0;
  };
  // Its dashes: the 8-connected runs of lit pixels.
  std::vector<int> dashOf(Size * Size, -1);
  std::vector<std::vector<std::pair<int, int>>> dashes;
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      if (!onHalo(x, y) || dashOf[y * Size + x] >= 0) continue;
      dashes.emplace_back();
      std::vector<std::pair<int, int>> open{{x, y}};
      dashOf[y * Size + x] = int(dashes.size()) - 1;
      while (!open.empty()) {
        const auto [px, py] = open.back();
        open.pop_back();
        dashes.back().push_back({px, py});
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            const int nx = px + i, ny = py + j;
            if (nx < 0 || ny < 0 || nx >= Size || ny >= Size || !onHalo(nx, ny) || dashOf[ny * Size + nx] >= 0) continue;
            dashOf[ny * Size + nx] = dashOf[py * Size + px];
            open.push_back({nx, ny});
          }
      }
    }
  std::string picture;
  for (int y = Centre - Radius - 2; y <= Centre + Radius + 2; ++y, picture += '\n')
    for (int x = Centre - Radius - 2; x <= Centre + Radius + 2; ++x) picture += onHalo(x, y) ? '#' : '.';
  SCOPED_TRACE(picture);
  // About 70 pixels round in dashes of three: a dozen lit runs, as many
  // unlit ones between them.
  EXPECT_GE(dashes.size(), 8u);
  for (const auto& dash : dashes) EXPECT_LE(dash.size(), 4u);
  int closest = Size;
  for (std::size_t a = 0; a < dashes.size(); ++a)
    for (std::size_t b = a + 1; b < dashes.size(); ++b)
      for (const auto& p : dashes[a])
        for (const auto& q : dashes[b]) closest = std::min(closest, std::max(std::abs(p.first - q.first), std::abs(p.second - q.second)));
  EXPECT_GE(closest, 3);
  r = ViewportRecord{};
  CurrentViewport = 0;
  CurrentViewKind = 0;
  AxisViewOriginX = AxisViewOriginY = 0;
}

// The camera's frustum in a front view: the apex at (50, 90), the viewing
// axis straight up the column x = 50 for 60 pixels, drawn dash-dot (9 on,
// 6 off, 3 on, 6 off) while the frustum lines are solid.
TEST(CameraFrustumTest, TheViewingAxisIsDrawnDashDotAndTheFrustumSolid) {
  testing::SceneTest::ClearScene();
  SetDefaultInterfaceColours();
  const int camera = testing::SceneTest::AddMesh("camera", {}, {}, KindCamera);
  CurrentCamera = std::int16_t(camera);
  CurrentObjectGroup = 1;
  ObjectShownInGroup[camera][1] = 1;
  ObjectCentreDisplay[camera] = {0, 0, 0};
  CameraAngleDisplay = {0, 0, 0};
  CurrentViewKind = 2;
  ViewScale = 0.02;
  AxisViewOriginX = 50;
  AxisViewOriginZ = 90;
  const Handle bitmap = CreateBitmap(100, 100);
  CurrentDrawDc = CreateBitmapDc(bitmap);
  DrawCameraFrustum();
  std::string column;
  for (int y = 89; y >= 30; --y) column += GetPixel(CurrentDrawDc, 50, y) != Rgb(0, 0, 0) ? '#' : '.';
  // The first pixels lie under the frustum's apex and box; from there on
  // the pattern repeats every 24 pixels.
  const std::string period = "#########......###......";
  EXPECT_NE(column.find(period + period.substr(0, 12)), std::string::npos) << column;
  // A frustum edge from the apex is solid: every pixel of its first steps.
  EXPECT_NE(GetPixel(CurrentDrawDc, 50, 90), Rgb(0, 0, 0));
  DeleteDc(CurrentDrawDc);
  DeleteObject(bitmap);
  CurrentDrawDc = 0;
  CurrentViewKind = 0;
  ViewScale = 1;
  AxisViewOriginX = AxisViewOriginZ = 0;
  CurrentCamera = 0;
  testing::SceneTest::ClearScene();
}

}  // namespace
}  // namespace hv
