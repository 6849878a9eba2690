// Forward and inverse kinematics: limits, the search reaching its target,
// keys at a frame and the refusal beyond the world bound.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "anim_fixture.h"
#include "animation/interpolation.h"
#include "animation/kinematics.h"
#include "core/tree_rows.h"
#include "ui/alerts.h"

namespace hv::testing {
namespace {

class Kinematics : public AnimTest {
 public:
  void SetUp() override {
    AnimTest::SetUp();
    KinWidePasses = true;
    upper_ = Cube("upper", 0, 10);
    lower_ = Cube("lower", 0, 10);
    MakeChildOfRowAbove(lower_);
    // The lower joint sits at the upper one's end, one arm's length along x.
    MoveFrame(lower_, {20, 0, 0});
    for (int p = ObjectFirstPoint[lower_]; p <= ObjectLastPoint[lower_]; ++p) PointX[p] += 20, PointFrame0X[p] += 20;
    StoreObjectBaseState(lower_);
    ResetObjectTracks(lower_);
    for (int o : {upper_, lower_}) ObjectJointLimits[o] = {-180, 180, -180, 180, -180, 180};
    Select(upper_);
    Select(lower_);
  }
  int upper_ = 0, lower_ = 0;
  static double Distance(const Coords3& a, const Coords3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  }
  // Every candidate tried in order with the turn JointTurn composes, the
  // first strictly nearest kept: the choice the search must make.
  static KinStep WalkEveryCandidate(int joint, const Coords3& effector, const Coords3& target, double best) {
    KinStep out;
    out.Joint = joint;
    out.Pivot = ObjectAxisFrame[joint][6];
    const Coords3 pivot = out.Pivot;
    auto distance = [](const Coords3& a, const Coords3& b) {
      return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    };
    for (int i = -6; i <= 6; ++i)
      for (int j = -6; j <= 6; ++j)
        for (int k = -6; k <= 6; ++k) {
          double s[3];
          if ((i == 0 && j == 0 && k == 0) || !ClipKinStep(joint, 0, KinStepValue(i), s[0]) ||
              !ClipKinStep(joint, 1, KinStepValue(j), s[1]) || !ClipKinStep(joint, 2, KinStepValue(k), s[2]))
            continue;
          const MatrixTable turn = JointTurn(joint, s[0], s[1], s[2]);
          const Coords3 r = RowTimes({effector[0] - pivot[0], effector[1] - pivot[1], effector[2] - pivot[2]}, turn);
          const Coords3 moved{r[0] + pivot[0], r[1] + pivot[1], r[2] + pivot[2]};
          const double cost = distance(moved, target);
          if (cost < best) {
            best = cost;
            out.Found = true;
            out.Steps = {s[0], s[1], s[2]};
            out.Turn = turn;
            out.Effector = moved;
            out.Cost = cost;
          }
        }
    return out;
  }
};

TEST_F(Kinematics, StepsAreClippedToTheLimits) {
  struct Case {
    double angle, lo, hi, step;
    bool ok;
    double clipped;
  };
  const Case cases[] = {
      {26, -30, 30, 10, true, 4},   {30, -30, 30, 5, false, 0},  {30, -30, 30, -5, true, -5},
      {-28, -30, 30, -7.5, true, -2}, {-30, -30, 30, -1, false, 0}, {170, -180, 180, 10, true, 10},
      {0, 0, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    ObjectJointAngles[upper_][0] = c.angle;
    ObjectJointLimits[upper_][0] = c.lo;
    ObjectJointLimits[upper_][1] = c.hi;
    double clipped = 99;
    EXPECT_EQ(ClipKinStep(upper_, 0, c.step, clipped), c.ok) << c.angle << " + " << c.step;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(clipped, c.clipped) << c.angle << " + " << c.step;
    }
  }
  EXPECT_EQ(KinStepValue(-6), -10);
  EXPECT_EQ(KinStepValue(4), 5);
  EXPECT_EQ(KinStepValue(5), 7.5);
}

// The search narrows its field by a cheaper measure; what it picks must be
// what trying every candidate in order picks, to the bit, near the origin
// and far from it, with and without limits, in pairs and four-wide.
TEST_F(Kinematics, TheJointSearchPicksWhatTryingEveryCandidatePicks) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24);
  };
  const double offsets[] = {0, 0, 1e6, 8e6};
  for (int round = 0; round < 40; ++round) {
    const double far = offsets[round % 4];
    const Coords3 shift{far, -far / 2, far / 3};
    MoveFrame(lower_, shift);
    TurnFrameAboutY(lower_, 37, ObjectAxisFrame[lower_][6]);
    for (int a = 0; a < 3; ++a) {
      const bool limited = (round + a) % 3 == 0;
      ObjectJointLimits[lower_][2 * a] = limited ? -40 * next() : -180;
      ObjectJointLimits[lower_][2 * a + 1] = limited ? 40 * next() : 180;
      ObjectJointAngles[lower_][a] = limited ? 30 * (next() - 0.5) : 0;
    }
    const Coords3 pivot = ObjectAxisFrame[lower_][6];
    // Targets close by (small turns win) and across the joint (the largest).
    const double reach = round % 5 == 0 ? 0.01 : 20;
    const Coords3 effector{pivot[0] + 15 * next() - 5, pivot[1] + 15 * next() - 5, pivot[2] + 10 * next()};
    const Coords3 target{effector[0] + reach * (next() - 0.5), effector[1] + reach * (next() - 0.5),
                         effector[2] + reach * (next() - 0.5)};
    const double start = std::sqrt((effector[0] - target[0]) * (effector[0] - target[0]) +
                                    (effector[1] - target[1]) * (effector[1] - target[1]) +
                                    (effector[2] - target[2]) * (effector[2] - target[2]));
    const KinStep expected = WalkEveryCandidate(lower_, effector, target, start);
    for (const bool wide : {false, true}) {
      KinWidePasses = wide;
      const KinStep found = SearchJointStep(lower_, effector, target, start);
      ASSERT_EQ(found.Found, expected.Found) << "round " << round << " wide " << wide;
      EXPECT_EQ(found.Steps, expected.Steps) << "round " << round << " wide " << wide;
      EXPECT_EQ(found.Cost, expected.Cost) << "round " << round << " wide " << wide;
      EXPECT_EQ(found.Effector, expected.Effector) << "round " << round << " wide " << wide;
      if (expected.Found) {
        // The cost to beat just above the winner's leaves it the only one
        // to find; at the winner's own cost nothing beats it.
        const KinStep barely =
            SearchJointStep(lower_, effector, target, std::nextafter(expected.Cost, INFINITY));
        EXPECT_TRUE(barely.Found && barely.Steps == expected.Steps && barely.Cost == expected.Cost)
            << "round " << round << " wide " << wide;
        EXPECT_FALSE(SearchJointStep(lower_, effector, target, expected.Cost).Found)
            << "round " << round << " wide " << wide;
      }
    }
    MoveFrame(lower_, {-shift[0], -shift[1], -shift[2]});
  }
  KinWidePasses = true;
}

// Everything an event at frame 0 leaves, as bit patterns: the points and
// their base state, the frames, centres, boxes and joint angles.
std::vector<std::uint64_t> SceneBits() {
  std::vector<std::uint64_t> bits;
  auto add = [&bits](double v) { bits.push_back(std::bit_cast<std::uint64_t>(v)); };
  auto rows = [&add](const auto& table) {
    for (const Coords3& row : table)
      for (double v : row) add(v);
  };
  for (int o = 1; o <= ObjectCount; ++o) {
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p)
      for (double v : {PointX[p], PointY[p], PointZ[p], PointFrame0X[p], PointFrame0Y[p], PointFrame0Z[p]}) add(v);
    rows(ObjectAxisFrame[o]), rows(ObjectAxisFrame0[o]), rows(ObjectOwnAxis[o]), rows(ObjectOwnAxis0[o]);
    rows(ObjectBoxFrame[o]), rows(ObjectBoxFrame0[o]);
    for (double v : ObjectCentre[o]) add(v);
    for (double v : ObjectCentre0[o]) add(v);
    for (double v : ObjectBox[o]) add(v);
    for (double v : ObjectJointAngles[o]) add(v);
  }
  return bits;
}

// A chain event must turn each joint, lowest first, by the step the walk
// over every candidate picks for the effector as the joints below left it,
// and carry its subtree by plain turns of every object: three joints, their
// frames turned off the world axes, far from the origin and near it, with
// and without limits, targets across the reach and next to the effector,
// the search in pairs and four-wide by turns.
TEST_F(Kinematics, AChainEventEndsAsTheFullWalkAndPlainTurnsLeaveIt) {
  // The hand a box with one corner cut away: seven points, an odd count,
  // so that points are turned both two at a time and alone.
  std::vector<Point3> corners;
  for (int i = 0; i < 7; ++i) corners.push_back({i & 1 ? 10.0 : 0.0, i & 2 ? 10.0 : 0.0, i & 4 ? 10.0 : 0.0});
  const int hand = AddMesh("hand", corners, {{0, 1, 3}, {0, 3, 2}, {0, 4, 5}, {0, 5, 1}, {0, 2, 6}, {0, 6, 4}});
  ResetObjectTracks(hand);
  MakeChildOfRowAbove(hand);
  MoveFrame(hand, {40, 0, 0});
  for (int p = ObjectFirstPoint[hand]; p <= ObjectLastPoint[hand]; ++p) PointX[p] += 40, PointFrame0X[p] += 40;
  StoreObjectBaseState(hand);
  ObjectJointLimits[hand] = {-180, 180, -180, 180, -180, 180};
  Select(hand);
  const int chain[3] = {hand, lower_, upper_};
  auto turnAbout = [](const Coords3& p, const MatrixTable& m, const Coords3& pivot) {
    const Coords3 v = RowTimes({p[0] - pivot[0], p[1] - pivot[1], p[2] - pivot[2]}, m);
    return Coords3{v[0] + pivot[0], v[1] + pivot[1], v[2] + pivot[2]};
  };
  // The plain turn of one object at frame 0, box and base state after it.
  auto plainTurn = [&](int o, const MatrixTable& m, const Coords3& pivot) {
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
      const Coords3 q = turnAbout({PointX[p], PointY[p], PointZ[p]}, m, pivot);
      PointX[p] = q[0], PointY[p] = q[1], PointZ[p] = q[2];
    }
    for (Coords3& row : ObjectAxisFrame[o]) row = turnAbout(row, m, pivot);
    for (Coords3& row : ObjectOwnAxis[o]) row = turnAbout(row, m, pivot);
    ObjectCentre[o] = turnAbout(ObjectCentre[o], m, pivot);
    ObjectBoxFrame[o][0] = turnAbout(ObjectBoxFrame[o][0], m, pivot);
    for (int k = 1; k <= 3; ++k) ObjectBoxFrame[o][k] = RowTimes(ObjectBoxFrame[o][k], m);
    RebuildObjectBoxFromPoints(o);
    StoreObjectBaseState(o);
  };
  std::uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24);
  };
  int improved = 0;
  for (int round = 0; round < 24; ++round) {
    // A new pose: each joint's frame turned a little, some axes limited.
    const double far = round % 3 == 2 ? 1e6 : 0;
    for (int o : chain) {
      const Coords3 pivot = ObjectAxisFrame[o][6];
      MatrixTable tilt = JointTurn(o, 40 * next() - 20, 40 * next() - 20, 40 * next() - 20);
      for (Coords3& row : ObjectAxisFrame[o]) row = turnAbout(row, tilt, pivot);
      for (int a = 0; a < 3; ++a) {
        const bool limited = (round + a + o) % 4 == 0;
        ObjectJointLimits[o][2 * a] = limited ? -25 * next() : -180;
        ObjectJointLimits[o][2 * a + 1] = limited ? 25 * next() : 180;
        ObjectJointAngles[o][a] = limited ? 20 * (next() - 0.5) : 0;
      }
    }
    for (int o : chain) MoveFrame(o, {far, -far, far / 2});
    const int tip = ObjectLastPoint[hand];
    const Coords3 effector = Point(tip);
    const double reach = round % 4 == 1 ? 0.05 : 30;
    const Coords3 target{effector[0] + far + reach * (next() - 0.5), effector[1] - far + reach * (next() - 0.5),
                         effector[2] + far / 2 + reach * (next() - 0.5)};
    const Coords3 moved{effector[0] + far, effector[1] - far, effector[2] + far / 2};
    // The points follow their frames' move, so the scene is whole again.
    for (int o : chain) {
      for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) PointX[p] += far, PointY[p] -= far, PointZ[p] += far / 2;
      RebuildObjectBoxFromPoints(o);
      StoreObjectBaseState(o);
    }
    const std::vector<std::uint64_t> before = SceneBits();
    const auto anglesBefore = ObjectJointAngles;
    const auto framesBefore = ObjectAxisFrame;
    const auto ownBefore = ObjectOwnAxis;
    const auto centresBefore = ObjectCentre;
    const auto boxFramesBefore = ObjectBoxFrame;
    std::vector<double> pointsBefore;
    for (int p = 1; p <= ObjectLastPoint[hand]; ++p) pointsBefore.insert(pointsBefore.end(), {PointX[p], PointY[p], PointZ[p]});
    auto restore = [&] {
      ObjectJointAngles = anglesBefore, ObjectAxisFrame = framesBefore, ObjectOwnAxis = ownBefore;
      ObjectCentre = centresBefore, ObjectBoxFrame = boxFramesBefore;
      for (int p = 1; p <= ObjectLastPoint[hand]; ++p)
        PointX[p] = pointsBefore[std::size_t(3 * (p - 1))], PointY[p] = pointsBefore[std::size_t(3 * (p - 1) + 1)],
        PointZ[p] = pointsBefore[std::size_t(3 * (p - 1) + 2)];
      for (int o : chain) RebuildObjectBoxFromPoints(o), StoreObjectBaseState(o);
    };
    // The reference: every candidate walked, then plain turns.
    Coords3 carried = moved;
    double best = Distance(carried, target);
    std::vector<KinStep> steps;
    for (int j : chain) {
      const KinStep step = WalkEveryCandidate(j, carried, target, best);
      if (!step.Found) continue;
      steps.push_back(step);
      best = step.Cost, carried = step.Effector;
    }
    for (const KinStep& step : steps) {
      for (int a = 0; a < 3; ++a) ObjectJointAngles[step.Joint][a] += step.Steps[a];
      const int p = ListPositionOfObject(step.Joint);
      for (int q = p; q <= SubtreeEndPosition(p); ++q) plainTurn(ObjectTreeOrder[q], step.Turn, step.Pivot);
    }
    const std::vector<std::uint64_t> expected = SceneBits();
    restore();
    ASSERT_EQ(SceneBits(), before) << "round " << round;
    KinEffector = moved;
    KinWidePasses = round % 2 == 0;  // the four-wide passes and the pairs by turns
    const int turned = RunInverseKinematics(hand, target);
    KinWidePasses = true;
    EXPECT_EQ(turned, int(steps.size())) << "round " << round;
    EXPECT_TRUE(SceneBits() == expected) << "round " << round;
    EXPECT_EQ(KinEffector, target);
    improved += turned > 0;
    // Back near the origin for the next pose.
    for (int o : chain) {
      MoveFrame(o, {-far, far, -far / 2});
      for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) PointX[p] -= far, PointY[p] += far, PointZ[p] -= far / 2;
      RebuildObjectBoxFromPoints(o);
      StoreObjectBaseState(o);
    }
  }
  // Most poses let some joint come nearer; the others turned nothing.
  EXPECT_GT(improved, 10);
}

TEST_F(Kinematics, AJointLimitedOnTwoAxesTurnsOnlyAboutTheThird) {
  ObjectJointLimits[lower_] = {0, 0, -180, 180, 0, 0};
  KinEffector = {35, 5, 5};
  const Coords3 target = {25, 5, 20};
  ASSERT_EQ(RunForwardKinematics(lower_, target), 1);
  EXPECT_EQ(ObjectJointAngles[lower_][0], 0);
  EXPECT_EQ(ObjectJointAngles[lower_][2], 0);
  EXPECT_NE(ObjectJointAngles[lower_][1], 0);
  EXPECT_LE(std::fabs(ObjectJointAngles[lower_][1]), 10);
  // A locked joint is never turned by FK.
  ObjectKinLock[lower_] = 1;
  EXPECT_EQ(RunForwardKinematics(lower_, {25, 5, 30}), 0);
}

TEST_F(Kinematics, AnInverseChainReachesItsTarget) {
  const int tip = ObjectLastPoint[lower_];  // (30, 10, 10)
  const Coords3 target = {12, 24, 10};
  ASSERT_LT(Distance(target, ObjectAxisFrame[upper_][6]), 28);  // within reach
  // The dragged point is the tip itself at every event.
  for (int event = 0; event < 60; ++event) {
    KinEffector = Point(tip);
    RunInverseKinematics(lower_, target);
  }
  EXPECT_LT(Distance(Point(tip), target), 1.0);
  // Both joints took part, and the lower joint kept its place on the upper.
  EXPECT_NE(ObjectJointAngles[upper_], (std::array<double, 3>{}));
  EXPECT_NE(ObjectJointAngles[lower_], (std::array<double, 3>{}));
  // At frame 0 the base state follows.
  EXPECT_EQ(PointFrame0X[tip], PointX[tip]);
  // An unselected parent ends the chain at the current object.
  Select(upper_, false);
  const auto upperAngles = ObjectJointAngles[upper_];
  KinEffector = Point(tip);
  for (int event = 0; event < 5; ++event) RunInverseKinematics(lower_, {12, -10, 10});
  EXPECT_EQ(ObjectJointAngles[upper_], upperAngles);
}

TEST_F(Kinematics, AtAFrameTheJointsAreKeyedAndTheChildrenFollow) {
  CurrentFrame = 12;
  EvaluateAnimationAtCurrentFrame();
  const int tip = ObjectLastPoint[lower_];
  KinEffector = Point(tip);
  const Coords3 target = {25, 20, 10};
  for (int event = 0; event < 10; ++event) {
    KinEffector = Point(tip);
    RunInverseKinematics(lower_, target);
  }
  EXPECT_EQ(KeyCount[1][std::size_t(upper_ - 1)], 1);
  EXPECT_EQ(KeyFrame(1, upper_ - 1, 1), 12);
  EXPECT_LT(Distance(Point(tip), target), Distance(Frame0Point(tip), target));
  // Evaluating the frame again gives the same pose from the keys.
  const Coords3 posed = Point(tip);
  GoTo(12);
  ExpectNear(Point(tip), posed, 1e-6, "from the keys");
  GoTo(0);
  ExpectNear(Point(tip), Frame0Point(tip), 0, "frame 0");
}

TEST_F(Kinematics, AStepBeyondTheWorldBoundIsRefusedWhole) {
  const int far = AddCube("far", 8388000, 8388004, 3000000, 3000004, 0, 4);
  ResetObjectTracks(far);
  // The far cube hangs from the upper joint: turning it about z brings its
  // x beyond the bound.
  ObjectTreeDepth[0][ListPositionOfObject(far)] = 1;
  ObjectTreeDepth[1][ListPositionOfObject(far)] = ObjectTreeDepth[1][ListPositionOfObject(lower_)] + 1;
  ObjectJointLimits[upper_] = {0, 0, 0, 0, -180, 180};
  const Coords3 pivot = ObjectAxisFrame[upper_][6];
  const int p = ObjectFirstPoint[far];
  const double a = 10 * M_PI / 180;
  const double x = PointX[p] - pivot[0], y = PointY[p] - pivot[1];
  const Coords3 target = {pivot[0] + std::cos(a) * x + std::sin(a) * y, pivot[1] - std::sin(a) * x + std::cos(a) * y, PointZ[p]};
  KinEffector = Point(p);
  const Coords3 before = Point(p);
  const int alerts = AlertQueueCount;
  EXPECT_EQ(RunForwardKinematics(upper_, target), 0);
  EXPECT_GT(AlertQueueCount, alerts);
  ExpectNear(Point(p), before, 1e-6, "unchanged");
  EXPECT_EQ(ObjectJointAngles[upper_], (std::array<double, 3>{}));
}

}  // namespace
}  // namespace hv::testing
