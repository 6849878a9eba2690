// Joint-step search, limits and the turning of joint subtrees.
#include "animation/kinematics.h"

#include <algorithm>
#include <cmath>

#include "animation/evaluation.h"
#include "animation/interpolation.h"
#include "animation/keys.h"
#include "core/frames.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "ui/reports.h"

namespace hv {

namespace {

bool ValidObject(int object) { return object >= 1 && object <= ObjectCount; }

double Distance(const Coords3& a, const Coords3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

Coords3 TurnAbout(const Coords3& p, const MatrixTable& m, const Coords3& pivot) {
  const Coords3 v = RowTimes({p[0] - pivot[0], p[1] - pivot[1], p[2] - pivot[2]}, m);
  return {v[0] + pivot[0], v[1] + pivot[1], v[2] + pivot[2]};
}

MatrixTable Inverted(const MatrixTable& m) {
  // A rotation: its inverse is its transpose.
  MatrixTable t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t[i][j] = m[j][i];
  return t;
}

// Turns one object about the pivot: everything at frame 0 (and its base
// state), only the joint's axes at an animation frame.
void TurnObject(int o, const MatrixTable& m, const Coords3& pivot, bool joint) {
  ObjectChanged[o] = 1;
  if (CurrentFrame > 0) {
    if (!joint) return;
    for (int k = 0; k < 6; ++k) ObjectAxisFrame[o][k] = TurnAbout(ObjectAxisFrame[o][k], m, pivot);
    return;
  }
  for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) {
    const Coords3 q = TurnAbout({PointX[p], PointY[p], PointZ[p]}, m, pivot);
    PointX[p] = q[0], PointY[p] = q[1], PointZ[p] = q[2];
  }
  for (Coords3& row : ObjectAxisFrame[o]) row = TurnAbout(row, m, pivot);
  for (Coords3& row : ObjectOwnAxis[o]) row = TurnAbout(row, m, pivot);
  ObjectCentre[o] = TurnAbout(ObjectCentre[o], m, pivot);
  BoxFrame& b = ObjectBoxFrame[o];
  b[0] = TurnAbout(b[0], m, pivot);
  for (int k = 1; k <= 3; ++k) b[k] = RowTimes(b[k], m);
  RebuildObjectBoxFromPoints(o);
  StoreObjectBaseState(o);
}

void TurnSubtree(int joint, const MatrixTable& m, const Coords3& pivot) {
  const int p = ListPositionOfObject(joint);
  if (p == 0) {
    TurnObject(joint, m, pivot, true);
    return;
  }
  const int e = SubtreeEndPosition(p);
  for (int q = p; q <= e; ++q)
    if (ValidObject(ObjectTreeOrder[q])) TurnObject(ObjectTreeOrder[q], m, pivot, q == p);
}

bool BeyondWorldBound() {
  for (int o = 1; o <= ObjectCount; ++o) {
    if (!ObjectChanged[o]) continue;
    for (double v : ObjectBox[o])
      if (std::floor(std::fabs(v)) > WorldHalfLimit) return true;
  }
  return false;
}

int TopLevelOf(int position) {
  while (position > 1 && ObjectTreeDepth[0][position] > 0) --position;
  return position;
}

// Keys on the rotation track for the turned joints at an animation frame,
// then the evaluation that carries their children.
void KeyAndEvaluate(const std::vector<int>& joints, int anyPosition) {
  if (CurrentFrame == 0) return;
  for (int j : joints) {
    KeyCarryFlags = 0;
    SetKeysAtCurrentFrame(j, 2, true);
  }
  const int top = TopLevelOf(anyPosition);
  const int end = SubtreeEndPosition(top);
  for (int q = top; q <= end; ++q) {
    const int o = ObjectTreeOrder[q];
    if (!ValidObject(o)) continue;
    ObjectChanged[o] = 1;
    if (ForceTrackTree == 1 && std::find(joints.begin(), joints.end(), o) == joints.end()) {
      KeyCarryFlags = 0;
      SetKeysAtCurrentFrame(o, 2, false);
    }
  }
  EvaluateChangedOnly = EvaluateChangedAngles = 255;
  EvaluateAnimationAtCurrentFrame();
  EvaluateChangedOnly = EvaluateChangedAngles = 0;
}

// Applies the steps lowest joint first; refuses them all beyond the bound.
int ApplySteps(const std::vector<KinStep>& steps) {
  if (steps.empty()) return 0;
  std::vector<std::array<double, 3>> anglesBefore;
  std::vector<int> joints;
  for (const KinStep& s : steps) {
    anglesBefore.push_back(ObjectJointAngles[s.Joint]);
    for (int a = 0; a < 3; ++a) ObjectJointAngles[s.Joint][a] += s.Steps[a];
    TurnSubtree(s.Joint, s.Turn, s.Pivot);
    joints.push_back(s.Joint);
  }
  const int anchor = std::max(1, ListPositionOfObject(steps.front().Joint));
  KeyAndEvaluate(joints, anchor);
  if (!BeyondWorldBound()) return int(steps.size());
  ReportWorldBoundExceeded();
  for (std::size_t i = steps.size(); i-- > 0;) {
    TurnSubtree(steps[i].Joint, Inverted(steps[i].Turn), steps[i].Pivot);
    ObjectJointAngles[steps[i].Joint] = anglesBefore[i];
  }
  KeyAndEvaluate(joints, anchor);
  return 0;
}

bool JointCarriesOn(int j) {
  const int g = CurrentObjectGroup;
  return ValidObject(j) && (ObjectSelectedInGroup[j][g] == 1 || (ObjectShownInGroup[j][g] == 0 && IsAncestorSelected(j)));
}

}  // namespace

double KinStepValue(int index) {
  static constexpr double steps[7] = {0, 1, 2, 3, 5, 7.5, 10};
  const int i = std::clamp(index, -6, 6);
  return i < 0 ? -steps[-i] : steps[i];
}

bool ClipKinStep(int object, int axis, double s, double& clipped) {
  const double lo = ObjectJointLimits[object][2 * axis], hi = ObjectJointLimits[object][2 * axis + 1];
  const double a = ObjectJointAngles[object][axis];
  clipped = s;
  if (s == 0 || (lo <= -179.99 && hi >= 179.99)) return true;
  if (s > 0) {
    if (a >= hi) return false;
    if (a + s > hi) clipped = hi - a;
  } else {
    if (a <= lo) return false;
    if (a + s < lo) clipped = lo - a;
  }
  return true;
}

MatrixTable JointTurn(int object, double sx, double sy, double sz) {
  const AxisFrame& f = ObjectAxisFrame[object];
  MatrixTable result;
  SetIdentityMatrix(result);
  const double steps[3] = {sx, sy, sz};
  for (int a = 0; a < 3; ++a) {
    if (steps[a] == 0) continue;
    MatrixTable turn, product;
    SetArbitraryAxisRotation(f[2 * a + 1][0] - f[2 * a][0], f[2 * a + 1][1] - f[2 * a][1], f[2 * a + 1][2] - f[2 * a][2],
                             steps[a] * DegreesToRadians, turn);
    MultiplyMatrices(turn, result, product);  // the earlier turns first
    result = product;
  }
  return result;
}

KinStep SearchJointStep(int joint, const Coords3& effector, const Coords3& target, double best) {
  KinStep out;
  out.Joint = joint;
  out.Pivot = ObjectAxisFrame[joint][6];
  // The 13 steps of each axis, clipped to the joint's limits, and their
  // turns, made once: each candidate composes the turns of its three steps
  // in the order JointTurn gives them (the earlier axes first).
  struct AxisStep {
    bool allowed = false;
    double value = 0;
    MatrixTable turn{};
  };
  const AxisFrame& f = ObjectAxisFrame[joint];
  AxisStep axis[3][13];
  for (int a = 0; a < 3; ++a)
    for (int i = -6; i <= 6; ++i) {
      AxisStep& step = axis[a][i + 6];
      step.allowed = ClipKinStep(joint, a, KinStepValue(i), step.value);
      if (step.allowed && step.value != 0)
        SetArbitraryAxisRotation(f[2 * a + 1][0] - f[2 * a][0], f[2 * a + 1][1] - f[2 * a][1],
                                 f[2 * a + 1][2] - f[2 * a][2], step.value * DegreesToRadians, step.turn);
    }
  auto then = [](const AxisStep& step, const MatrixTable& before) {
    if (step.value == 0) return before;
    MatrixTable product;
    MultiplyMatrices(step.turn, before, product);
    return product;
  };
  MatrixTable identity;
  SetIdentityMatrix(identity);
  for (int i = -6; i <= 6; ++i) {
    const AxisStep& x = axis[0][i + 6];
    if (!x.allowed) continue;
    const MatrixTable afterX = then(x, identity);
    for (int j = -6; j <= 6; ++j) {
      const AxisStep& y = axis[1][j + 6];
      if (!y.allowed) continue;
      const MatrixTable afterY = then(y, afterX);
      for (int k = -6; k <= 6; ++k) {
        const AxisStep& z = axis[2][k + 6];
        if ((i == 0 && j == 0 && k == 0) || !z.allowed) continue;
        const MatrixTable turn = then(z, afterY);
        const Coords3 moved = TurnAbout(effector, turn, out.Pivot);
        const double cost = Distance(moved, target);
        if (cost < best) {
          best = cost;
          out.Found = true;
          out.Steps = {x.value, y.value, z.value};
          out.Turn = turn;
          out.Effector = moved;
          out.Cost = cost;
        }
      }
    }
  }
  return out;
}

int RunInverseKinematics(int object, const Coords3& target) {
  if (!ValidObject(object)) return 0;
  EnsureKeyRoomForSelection(2, true);
  if (!KeyRoomAvailable) return 0;
  std::vector<KinStep> steps;
  Coords3 effector = KinEffector;
  double best = Distance(effector, target);
  for (int j = object; ValidObject(j);) {
    if (ObjectKinLock[j] == 0) {
      const KinStep step = SearchJointStep(j, effector, target, best);
      if (step.Found) {
        steps.push_back(step);
        best = step.Cost;
        effector = step.Effector;
      }
    }
    j = ParentOfObject(j);
    if (!JointCarriesOn(j)) break;
  }
  const int turned = ApplySteps(steps);
  KinEffector = target;
  return turned;
}

int RunForwardKinematics(int object, const Coords3& target) {
  if (!ValidObject(object) || ObjectKinLock[object] != 0) return 0;
  const KinStep step = SearchJointStep(object, KinEffector, target, Distance(KinEffector, target));
  int turned = 0;
  if (step.Found) {
    EnsureKeyRoomForSelection(2, false);
    if (KeyRoomAvailable) turned = ApplySteps({step});
  }
  KinEffector = target;
  return turned;
}

}  // namespace hv
