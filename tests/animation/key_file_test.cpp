// Keys recorded by the animation survive the project file: a saved and
// reopened scene evaluates to the same motion.
#include <gtest/gtest.h>

#include <cmath>

#include "../persist/project_fixture.h"
#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "animation/keys.h"

namespace hv::testing {
namespace {

using KeyFile = ProjectTest;

TEST_F(KeyFile, RecordedKeysRoundTripThroughTheProjectFile) {
  const int mesh = AddTetra("Mover", 0);
  // Frame 12: moved along x and turned a quarter about +y, then keyed; the
  // second ease of key 0 softens the start.
  CurrentFrame = 12;
  AxisFrame& f = ObjectAxisFrame[mesh];
  const Coords3 c = f[6];
  for (Coords3& row : f) {
    const double x = row[0] - c[0], z = row[2] - c[2];
    row = {c[0] + z + 30, row[1], c[2] - x};
  }
  SetKeysAtCurrentFrame(mesh, 1 | 2, true);
  KeyEase(1, 0, mesh - 1, 0) = 50;
  auto sample = [&] {
    std::vector<double> values;
    for (int frame : {1, 4, 7, 12, 20}) {
      CurrentFrame = frame;
      EvaluateAnimationAtCurrentFrame();
      for (int p = ObjectFirstPoint[mesh]; p <= ObjectLastPoint[mesh]; ++p)
        values.insert(values.end(), {PointX[p], PointY[p], PointZ[p]});
    }
    CurrentFrame = 0;
    EvaluateAnimationAtCurrentFrame();
    return values;
  };
  const std::vector<double> before = sample();
  // The motion is not trivial: frame 7 lies between the base and the key.
  CurrentFrame = 7;
  const PathState mid = InterpolatePathAtFrame(mesh, 7, true, true);
  EXPECT_GT(mid.Position[0] - KeyPosition(0, mesh - 1, 0), 1);
  EXPECT_LT(mid.Position[0] - KeyPosition(0, mesh - 1, 0), 29);
  CurrentFrame = 0;
  EvaluateAnimationAtCurrentFrame();

  Open(Save());
  ASSERT_TRUE(LastProjectReadOk);
  ASSERT_EQ(ObjectName[mesh], "Mover");
  EXPECT_EQ(KeyCount[0][mesh - 1], 1);
  EXPECT_EQ(KeyCount[1][mesh - 1], 1);
  const std::vector<double> after = sample();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-6) << "value " << i;
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {
namespace {

// Without keys, the first animation frame shows the scene as modelled.
TEST_F(KeyFile, TheDefaultSceneStaysPutAtTheFirstFrame) {
  const int mesh = AddTetra("Still", 5);
  std::vector<double> before;
  for (int o = 1; o <= ObjectCount; ++o) {
    for (const Coords3& row : ObjectAxisFrame[o]) before.insert(before.end(), row.begin(), row.end());
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) before.insert(before.end(), {PointX[p], PointY[p], PointZ[p]});
  }
  const double zoom = CameraZoom;
  StepCurrentFrame(1);
  std::vector<double> after;
  for (int o = 1; o <= ObjectCount; ++o) {
    for (const Coords3& row : ObjectAxisFrame[o]) after.insert(after.end(), row.begin(), row.end());
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) after.insert(after.end(), {PointX[p], PointY[p], PointZ[p]});
  }
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-6) << "value " << i;
  EXPECT_EQ(CameraZoom, zoom);
  EXPECT_EQ(ObjectKind[mesh], KindMesh);
  StepCurrentFrame(-1);
}

}  // namespace
}  // namespace hv::testing
