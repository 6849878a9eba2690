// Camera navigation: the mouse step's deltas by zoom and kind, moves in
// world and camera axes with the world bound, the orbit about the
// selection centre, aiming, and the 3 x 3 inverse.
#include "edit/camera_navigation.h"

#include "core/camera_angles.h"
#include "edit/viewport_mouse.h"
#include "edit_fixture.h"

namespace hv::testing {
namespace {

class CameraNavigation : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    camera_ = AddCube("CAMERA", -15, 15, 85, 115, -1015, -985);  // centre (0, 100, -1000)
    ObjectKind[camera_] = KindCamera;
    CurrentCamera = std::int16_t(camera_);
    CameraAngle1 = CameraAngle2 = CameraAngle3 = 0;
    SyncCameraFromAngles();
  }
  void TearDown() override {
    CameraNavigationKind = 1;
    EditTest::TearDown();
  }
  int camera_ = 0;
};

TEST_F(CameraNavigation, TheMouseStepsDeltaFollowsZoomAndKind) {
  struct Case {
    int kind;
    bool depth;
    double dx, dy, zoom;
    Coords3 delta;
  };
  const Case cases[] = {
      {1, false, 10, 0, 100, {5, 0, 0}},      // half a unit per pixel at 100 %
      {1, false, 10, 0, 200, {2.5, 0, 0}},
      {0, true, 0, 8, 100, {0, 0, 4}},        // Alt: vertical motion along z
      {2, false, 12, 5, 100, {12, 0, 0}},     // orbit: the larger part, in degrees
      {2, false, 3, -5, 100, {0, -5, 0}},
      {2, true, 4, -6, 100, {0, 0, -3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NavigationDelta(c.kind, c.depth, c.dx, c.dy, c.zoom), c.delta) << c.kind << " " << c.dx;
}

TEST_F(CameraNavigation, MovesInCameraAxesAndStopsAtTheWorldBound) {
  CameraAngle2 = 90;  // heading 90 looks along -x; its right is +z
  SyncCameraFromAngles();
  CameraNavigationKind = 1;
  NavigateCamera(5, 0, 0);
  EXPECT_NEAR(CameraPosition()[0], 0, 1e-9);
  EXPECT_NEAR(CameraPosition()[2], -995, 1e-9);
  NavigateCamera(0, 0, 10);  // ahead along -x
  EXPECT_NEAR(CameraPosition()[0], -10, 1e-9);
  CameraNavigationKind = 0;
  NavigateCamera(0, 3 * double(WorldHalfLimit), 0);
  EXPECT_EQ(CameraPosition()[1], WorldHalfLimit);
  NavigateCamera(1, 0, 0);
  EXPECT_NEAR(CameraPosition()[0], -9, 1e-9);
  EXPECT_EQ(CameraPosition()[1], WorldHalfLimit);
}

TEST_F(CameraNavigation, AnOrbitTurnsAboutTheVerticalThroughTheSelectionCentre) {
  const int target = AddCube("target", 90, 110, 90, 110, -10, 10);  // centre (100, 100, 0)
  Select(target);
  CameraNavigationKind = 2;
  // 12 right and 5 up: only the horizontal part, 12 degrees.
  const Coords3 d = NavigationDelta(2, false, 12, 5, CameraZoom);
  NavigateCamera(d[0], d[1], d[2]);
  EXPECT_NEAR(CameraAngle2, 12, 1e-9);
  const Coords3 p = CameraPosition();
  EXPECT_NEAR(std::hypot(p[0] - 100, p[2] - 0), std::hypot(100.0, 1000.0), 1e-6);
  EXPECT_NEAR(p[1], 100, 1e-9);
  // Without a selection the orbit turns about the world origin.
  Select(target, false);
  OrbitAngle = 30;
  OrbitCamera(2);
  EXPECT_NEAR(std::hypot(CameraPosition()[0], CameraPosition()[2]), std::hypot(p[0], p[2]), 1e-6);
}

TEST_F(CameraNavigation, AimingAndTheInverse) {
  AimCameraAt(1000, 100, 0);  // from (0, 100, -1000): half way between +z and +x
  EXPECT_NEAR(CameraAngle2, -45, 1e-9);
  EXPECT_NEAR(CameraAngle1, 0, 1e-9);
  MatrixTable m{};
  m[1][1] = 2;
  m[2][2] = 4;
  m[3][3] = 5;
  m[1][2] = 1;
  InvertMatrix3x3(m);
  EXPECT_DOUBLE_EQ(InverseDeterminant, 40);
  EXPECT_DOUBLE_EQ(m[1][1], 0.5);
  EXPECT_DOUBLE_EQ(m[1][2], -0.125);
  EXPECT_DOUBLE_EQ(m[2][2], 0.25);
  MatrixTable singular{};
  singular[1][1] = 1;
  singular[2][1] = 2;
  InvertMatrix3x3(singular);
  EXPECT_EQ(InverseDeterminant, 0);
  EXPECT_EQ(singular[1][1], 1);
}

}  // namespace
}  // namespace hv::testing
