// Scene helpers of the animation tests: turning and moving an object's
// live axis frame the way the edit tools do before keys are set.
#pragma once

#include <cmath>

#include "../core/scene_fixture.h"
#include "animation/evaluation.h"
#include "animation/keys.h"

namespace hv::testing {

class AnimTest : public SceneTest {
 public:
  void TearDown() override {
    CurrentFrame = 0;
    LastEvaluatedFrame = 0;
    LastFrame = 1;
    EvaluateChangedOnly = 0;
    SceneTest::TearDown();
  }
  static int Cube(const char* name, double x0, double x1) {
    const int n = AddCube(name, x0, x1);
    ResetObjectTracks(n);
    return n;
  }
  // Turns the live axis frame by `degrees` about the vertical (+y) through
  // `pivot`: +x goes towards -z.
  static void TurnFrameAboutY(int object, double degrees, const Coords3& pivot) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    for (Coords3& row : ObjectAxisFrame[object]) {
      const double x = row[0] - pivot[0], z = row[2] - pivot[2];
      row[0] = pivot[0] + c * x + s * z;
      row[2] = pivot[2] - s * x + c * z;
    }
  }
  static Coords3 TurnedAboutY(const Coords3& p, double degrees, const Coords3& pivot) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double x = p[0] - pivot[0], z = p[2] - pivot[2];
    return {pivot[0] + c * x + s * z, p[1], pivot[2] - s * x + c * z};
  }
  static void MoveFrame(int object, const Coords3& d) {
    for (Coords3& row : ObjectAxisFrame[object])
      for (int c = 0; c < 3; ++c) row[std::size_t(c)] += d[std::size_t(c)];
  }
  static Coords3 Point(int p) { return {PointX[p], PointY[p], PointZ[p]}; }
  static Coords3 Frame0Point(int p) { return {PointFrame0X[p], PointFrame0Y[p], PointFrame0Z[p]}; }
  static void GoTo(int frame) {
    CurrentFrame = frame;
    EvaluateAnimationAtCurrentFrame();
  }
};

inline void ExpectNear(const Coords3& a, const Coords3& b, double tolerance, const char* what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[std::size_t(c)], b[std::size_t(c)], tolerance) << what << " coordinate " << c;
}

}  // namespace hv::testing
