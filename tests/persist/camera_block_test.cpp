// The camera block: a round trip of every value, the tags of older files,
// and a merge that leaves the file's camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/camera_angles.h"
#include "persist/camera_block.h"
#include "project_fixture.h"

namespace hv::testing {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n\r";
  return text;
}

class CameraBlock : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    FileVersion = 12.01;
    FileObjectCount = 100;
  }
  void TearDown() override {
    FileVersion = 12.01;
    ReplaceScene = 255;
    MergeTakeCamera = 0;
    ProjectTest::TearDown();
  }

  // Reads a camera block after its begin tag; the new camera.
  static int ReadSnippet(double version, const std::vector<std::string>& lines) {
    FileVersion = version;
    OpenDataMemoryForReading(Lines(lines));
    const bool ok = CatchFileReadFailure([] { ReadCameraBlock(); });
    CloseDataFile();
    EXPECT_TRUE(ok);
    return CurrentCamera;
  }
};

TEST_F(CameraBlock, ACameraWrittenAndReadStandsAndLooksTheSame) {
  const int target = AddTetra("Target", 50);
  const int camera = CurrentCamera;
  ASSERT_GT(camera, 0);
  ObjectCentre[camera] = {100, 200, -300};
  ObjectAxisFrame[camera][6] = ObjectCentre[camera];
  CameraAngle1 = 20;
  CameraAngle2 = -35;
  CameraAngle3 = 10;
  SetCameraAxesFromAngles();
  ReadCameraAngles();
  CameraAngle0 = {CameraAngle3, CameraAngle2, CameraAngle1};
  AxisFrame own{};
  for (int k = 0; k < 7; ++k) own[k] = {100.0 + k, 200.0 - k, -300.0 + 2 * k};
  own[6] = {100, 200, -300};
  // Read back, a frame is rebuilt from its origin and its + ends.
  for (int axis = 0; axis < 3; ++axis)
    for (int c = 0; c < 3; ++c) own[2 * axis][c] = 2 * own[6][c] - own[2 * axis + 1][c];
  ObjectOwnAxis[camera] = own;
  StoreObjectBaseState(camera);
  CameraZoom = 250.5;
  ObjectJointAngles[camera] = {1.5, -2.5, 3.25};
  ObjectJointLimits[camera] = {-10, 10, -20, 20, -30, 30};
  ObjectKinLock[camera] = 5;
  ObjectRecord& record = ObjectRecords[camera];
  record.AimOn = record.HiddenInViewportRender = record.AimVerticalAxisOnly = 1;
  record.AimTarget = target;
  const AxisFrame frame = ObjectAxisFrame[camera];
  const double a1 = CameraAngle1, a2 = CameraAngle2, a3 = CameraAngle3;

  // The angles are read back from the frame, whose coordinates the file
  // rounds to 10 places: the first file settles them, after which a file
  // read and written again is the same file.
  Open(Save("settle.qzo"));
  ASSERT_TRUE(LastProjectReadOk);
  const std::string first = Save("first.qzo");
  for (const char* tag : {">CAX", ">CSAX", ">CAMERA_FOCUS\n\r250.5", ">FOY_ON", ">HV_ON", ">KINL\n\r5"})
    EXPECT_NE(first.find(tag), std::string::npos) << tag;
  CameraZoom = 1;
  CameraAngle1 = CameraAngle2 = CameraAngle3 = 0;
  Open(first);
  ASSERT_TRUE(LastProjectReadOk);
  EXPECT_TRUE(SameBytes(Save("second.qzo"), first));

  const int read = CurrentCamera;
  EXPECT_EQ(ObjectKind[read], KindCamera);
  EXPECT_DOUBLE_EQ(CameraZoom, 250.5);
  for (int k = 0; k < 7; ++k)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(ObjectAxisFrame0[read][k][c], frame[k][c], 1e-9) << k;
      EXPECT_NEAR(ObjectOwnAxis0[read][k][c], own[k][c], 1e-9) << k;
    }
  EXPECT_NEAR(ObjectCentre0[read][2], -300, 1e-12);
  EXPECT_NEAR(CameraAngle1, a1, 1e-9);
  EXPECT_NEAR(CameraAngle2, a2, 1e-9);
  EXPECT_NEAR(CameraAngle3, a3, 1e-9);
  EXPECT_EQ(ObjectJointLimits[read][5], 30);
  EXPECT_EQ(ObjectKinLock[read], 5);
  EXPECT_EQ(ObjectName[ObjectRecords[read].AimTarget], "Target");
  EXPECT_EQ(ObjectRecords[read].AimVerticalAxisOnly, 1);
}

TEST_F(CameraBlock, OlderFilesTurnAndZoomTheirOwnWay) {
  const std::vector<std::string> rotate = {">CAMERA_ROTATE", "30;10;0", ">END_OBJECT_CAMERA"};
  int camera = ReadSnippet(10.04, rotate);
  EXPECT_DOUBLE_EQ(CameraAngle1, 30);
  EXPECT_DOUBLE_EQ(CameraAngle2, 10);
  // The frame was rebuilt: its z axis now rises.
  EXPECT_GT(ObjectAxisFrame[camera][5][1], ObjectAxisFrame[camera][6][1] + 1);

  camera = ReadSnippet(10.05, rotate);
  EXPECT_NEAR(CameraAngle1, -5.7105931, 1e-6);
  EXPECT_DOUBLE_EQ(CameraAngle2, 0);

  ReadSnippet(9, {">CAMERA_PERSPECTIVE", "2000", ">CAMERA_ZOOM", "1", ">END_OBJECT_CAMERA"});
  EXPECT_DOUBLE_EQ(CameraZoom, 1);
  ReadSnippet(9, {">CAMERA_ZOOM", "1", ">END_OBJECT_CAMERA"});
  EXPECT_DOUBLE_EQ(CameraZoom, 0);

  // Seven points as they stand, the angles read from them.
  camera = ReadSnippet(8, {">CAM_AXIS", "-40;0;0", "40;0;0", "0;-40;0", "0;40;0", "-40;0;0", "40;0;0",
                           "0;0;0", ">CAMERA_POSITION", "5;6;7", ">END_OBJECT_CAMERA"});
  EXPECT_DOUBLE_EQ(ObjectAxisFrame[camera][5][0], 45);
  EXPECT_DOUBLE_EQ(ObjectCentre[camera][1], 6);
  EXPECT_NEAR(CameraAngle2, -90, 1e-9);
  // Without keys in the block the camera still gets its row and key 0.
  EXPECT_GT(ListPositionOfObject(camera), 0);
  EXPECT_DOUBLE_EQ(ObjectCentre0[camera][2], 7);
}

TEST_F(CameraBlock, AMergeThatLeavesTheCameraKeepsOnlyItsTreeValues) {
  const int before = CurrentCamera;
  const int objects = ObjectCount;
  ReplaceScene = 0;
  MergeTakeCamera = 0;
  ReadSnippet(12, {">NAME", "OTHER", ">OTP", "2;5", ">CAMERA_FOCUS", "999", ">END_OBJECT_CAMERA"});
  EXPECT_EQ(CurrentCamera, before);
  EXPECT_EQ(ObjectCount, objects);
  EXPECT_EQ(SkippedCameraTree, (std::array<std::int16_t, 2>{2, 5}));
  EXPECT_NE(CameraZoom, 999);
}

}  // namespace
}  // namespace hv::testing
