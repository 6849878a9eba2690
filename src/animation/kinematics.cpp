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

// Keys on the rotation track for the turned joints at an animation frame,
// then the evaluation that carries their children.
void KeyAndEvaluate(const std::vector<int>& joints, int anyPosition) {
  if (CurrentFrame == 0) return;
  for (int j : joints) {
    KeyCarryFlags = 0;
    SetKeysAtCurrentFrame(j, 2, true);
  }
  const int top = TopLevelPosition(anyPosition);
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

// The sine and cosine of a step of `degrees` at index -6..6, from a table
// while the step is the index's own (not clipped).
void StepSineCosine(int index, double degrees, double& sine, double& cosine) {
  static const auto table = [] {
    std::array<std::array<double, 2>, 13> t{};
    for (int i = -6; i <= 6; ++i) {
      const double angle = KinStepValue(i) * DegreesToRadians;
      t[std::size_t(i + 6)] = {std::sin(angle), std::cos(angle)};
    }
    return t;
  }();
  if (degrees == KinStepValue(index)) {
    sine = table[std::size_t(index + 6)][0], cosine = table[std::size_t(index + 6)][1];
    return;
  }
  const double angle = degrees * DegreesToRadians;
  sine = std::sin(angle), cosine = std::cos(angle);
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
  // The 13 steps of each axis, clipped to the joint's limits. A candidate
  // composes the turns of its three steps in the order JointTurn gives
  // them (the earlier axes first).
  // Filled whole below for every step: 39 of them are made for each joint
  // of each event, so they are not cleared first.
  struct AxisStep {
    bool allowed;
    double value;
    int exact;           // its slot in `exactTurns` once made, else -1
    double near[3][3];   // the turn from one sine and cosine; 0 when none
  };
  // The turns as SetArbitraryAxisRotation makes them, made only for the
  // few steps of candidates measured exactly; past the last slot a turn
  // is made again each time it is asked for.
  constexpr int ExactSlots = 6;
  MatrixTable exactTurns[ExactSlots];
  MatrixTable spareTurn;
  int exactUsed = 0;
  const AxisFrame& f = ObjectAxisFrame[joint];
  AxisStep axis[3][13];
  bool plainAxes = true;
  Coords3 unitAxis[3];
  for (int a = 0; a < 3; ++a) {
    const double d[3] = {f[2 * a + 1][0] - f[2 * a][0], f[2 * a + 1][1] - f[2 * a][1], f[2 * a + 1][2] - f[2 * a][2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 1e-12 && length < 1e150)) plainAxes = false;
    const double u[3] = {d[0] / length, d[1] / length, d[2] / length};
    unitAxis[a] = {u[0], u[1], u[2]};
    for (int i = -6; i <= 6; ++i) {
      AxisStep& step = axis[a][i + 6];
      step.exact = -1;
      step.allowed = ClipKinStep(joint, a, KinStepValue(i), step.value);
      if (!step.allowed || step.value == 0) {
        for (auto& row : step.near) row[0] = row[1] = row[2] = 0;
        continue;
      }
      // The turn about the unit axis u by the angle, as the row-vector
      // tables have it; an unclipped step takes its sine and cosine from
      // the table.
      double c = 0, sn = 0;
      StepSineCosine(i, step.value, sn, c);
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) step.near[r][k] = (r == k ? c : 0) + (1 - c) * u[r] * u[k];
      step.near[0][1] -= sn * u[2], step.near[0][2] += sn * u[1], step.near[1][0] += sn * u[2];
      step.near[1][2] -= sn * u[0], step.near[2][0] -= sn * u[1], step.near[2][1] += sn * u[0];
    }
  }
  auto exact = [&](AxisStep& step, int a) -> const MatrixTable& {
    if (step.exact >= 0) return exactTurns[step.exact];
    MatrixTable& turn = exactUsed < ExactSlots ? exactTurns[exactUsed] : spareTurn;
    SetArbitraryAxisRotation(f[2 * a + 1][0] - f[2 * a][0], f[2 * a + 1][1] - f[2 * a][1],
                             f[2 * a + 1][2] - f[2 * a][2], step.value * DegreesToRadians, turn);
    if (exactUsed < ExactSlots) step.exact = exactUsed++;
    return turn;
  };
  auto then = [&](AxisStep& step, int a, const MatrixTable& before) {
    if (step.value == 0) return before;
    MatrixTable product;
    MultiplyMatrices(exact(step, a), before, product);
    return product;
  };
  auto measure = [&](int i, int j, int k) {
    MatrixTable identity;
    SetIdentityMatrix(identity);
    const MatrixTable turn = then(axis[2][k], 2, then(axis[1][j], 1, then(axis[0][i], 0, identity)));
    const Coords3 moved = TurnAbout(effector, turn, out.Pivot);
    const double cost = Distance(moved, target);
    if (cost < best) {
      best = cost;
      out.Found = true;
      out.Steps = {axis[0][i].value, axis[1][j].value, axis[2][k].value};
      out.Turn = turn;
      out.Effector = moved;
      out.Cost = cost;
    }
  };
  auto allowed = [&](int i, int j, int k) {
    return axis[0][i].allowed && axis[1][j].allowed && axis[2][k].allowed && !(i == 6 && j == 6 && k == 6);
  };
  if (!plainAxes) {
    // An axis of no usable length: every candidate measured as it stands.
    for (int i = 0; i < 13; ++i)
      for (int j = 0; j < 13; ++j)
        for (int k = 0; k < 13; ++k)
          if (allowed(i, j, k)) measure(i, j, k);
    return out;
  }
  // A turn keeps lengths, so |vR - w|^2 = |v|^2 + |w|^2 - 2 (vR).w with v the
  // effector and w the target from the pivot: each candidate is one dot
  // product of v turned by its X and Y steps with w turned back by its Z
  // step. That sum, from turns of one sine and cosine, rounds differently
  // from the distance of the composed turn, so it only narrows the field:
  // every candidate within a generous slack of its least value is measured
  // again exactly as the composed turn moves it, in the search order, and
  // the first strictly nearest of those wins, as a walk over every
  // candidate would choose.
  const Coords3 v{effector[0] - out.Pivot[0], effector[1] - out.Pivot[1], effector[2] - out.Pivot[2]};
  const Coords3 w{target[0] - out.Pivot[0], target[1] - out.Pivot[1], target[2] - out.Pivot[2]};
  auto dot = [](const Coords3& a, const Coords3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // Written straight into its place: a point built on the stack and copied
  // whole stalls on every copy.
  auto times = [](const Coords3& a, const AxisStep& step, Coords3& r) {
    if (step.value == 0) {
      r = a;
      return;
    }
    const double x = a[0], y = a[1], z = a[2];
    for (int c = 0; c < 3; ++c) r[c] = x * step.near[0][c] + y * step.near[1][c] + z * step.near[2][c];
  };
  // w turned back by each Z step, one coordinate to an array.
  double backX[13], backY[13], backZ[13];
  for (int k = 0; k < 13; ++k) {
    const AxisStep& z = axis[2][k];
    Coords3 b = w;
    if (z.allowed && z.value != 0)
      for (int c = 0; c < 3; ++c) b[c] = z.near[c][0] * w[0] + z.near[c][1] * w[1] + z.near[c][2] * w[2];
    backX[k] = b[0], backY[k] = b[1], backZ[k] = b[2];
  }
  const double lengths = dot(v, v) + dot(w, w);
  // A Z step the limits refuse, and the candidate of no step at all, are
  // never near.
  double refused[13];
  for (int k = 0; k < 13; ++k) refused[k] = axis[2][k].allowed ? 0 : INFINITY;
  // The slack covers the narrowing sums' rounding (relative to the arm) and
  // the exact measure's own, which rounds at the scale of the coordinates.
  const double arm = std::sqrt(dot(v, v)) + std::sqrt(dot(w, w));
  double far = 0;
  for (int c = 0; c < 3; ++c)
    far = std::max({far, std::fabs(out.Pivot[c]), std::fabs(effector[c]), std::fabs(target[c])});
  const double off = 1e-12 * (far + arm);
  const double slack = 1e-9 * arm * arm + 4 * (arm + off) * off;
  // No turn about the Z axis brings vR nearer to w than its parts along
  // the axis and across it allow: (vR.u)(w.u) + |vR across| |w across|
  // bounds (vR)Z.w. A row of Z steps whose bound lies beyond the least
  // value found (and the slack, twice) holds no candidate to measure, and
  // is not summed.
  const Coords3& uz = unitAxis[2];
  const double wAlong = dot(w, uz), wAcross = std::sqrt(std::max(0.0, dot(w, w) - wAlong * wAlong));
  // The bound of a row needs only v's part along the Z axis after its X
  // and Y steps: (vXY).u = (vX).(Y u), one dot product a row with u turned
  // back by each Y step. Its part across follows from the length, which
  // the turns keep (their rounding lies far inside the slack). The rows'
  // vectors themselves are made only for the rows that are summed.
  double backUX[13], backUY[13], backUZ[13];
  for (int j = 0; j < 13; ++j) {
    const AxisStep& y = axis[1][j];
    if (y.value == 0) {
      backUX[j] = uz[0], backUY[j] = uz[1], backUZ[j] = uz[2];
      continue;
    }
    backUX[j] = y.near[0][0] * uz[0] + y.near[0][1] * uz[1] + y.near[0][2] * uz[2];
    backUY[j] = y.near[1][0] * uz[0] + y.near[1][1] * uz[1] + y.near[1][2] * uz[2];
    backUZ[j] = y.near[2][0] * uz[0] + y.near[2][1] * uz[1] + y.near[2][2] * uz[2];
  }
  Coords3 afterX[13];
  for (int i = 0; i < 13; ++i) {
    afterX[i] = v;
    if (axis[0][i].allowed) times(v, axis[0][i], afterX[i]);
  }
  const double vv = dot(v, v);
  double along[169];
  for (int i = 0; i < 13; ++i) {
    const double x = afterX[i][0], y = afterX[i][1], z = afterX[i][2];
    for (int j = 0; j < 13; ++j) along[13 * i + j] = x * backUX[j] + y * backUY[j] + z * backUZ[j];
  }
  // A row's bound is lengths - 2 g(along) with g(a) = a wAlong + sqrt(vv - a^2)
  // wAcross, and a row is summed while its bound lies within the least
  // value found and twice the slack. With a = |v| cos phi, g is |v| |w|
  // cos(phi - psi) (cos psi = wAlong / |w|): the rows that may be summed
  // are those of one interval of a, found again whenever the least value
  // falls, so that a row costs two comparisons. The interval is widened a
  // little beyond its rounding: a row too many is summed for nothing, none
  // that holds a near candidate is passed over.
  const double vLength = std::sqrt(vv), wLength = std::sqrt(dot(w, w));
  double lowest = -INFINITY, highest = INFINITY;
  double nearness[13][13][13];
  double rowLeast[13][13];
  double least = INFINITY;
  auto narrow = [&] {
    lowest = -INFINITY, highest = INFINITY;
    const double scale = vLength * wLength;
    if (!(scale > 0) || !std::isfinite(least) || !std::isfinite(scale)) return;
    const double c = (lengths - least - 2 * slack) / (2 * scale);
    if (!(c > -1)) return;
    const double cp = wAlong / wLength, sp = wAcross / wLength;
    const double sn = std::sqrt(std::max(0.0, 1 - c * c));
    const double margin = 1e-6 * vLength;
    if (c >= cp) highest = vLength * (cp * c + sp * sn) + margin;
    if (c >= -cp) lowest = vLength * (cp * c - sp * sn) - margin;
  };
  auto sumRow = [&](int i, int j) {
    Coords3 a;
    times(afterX[i], axis[1][j], a);
    const double x = a[0], y = a[1], z = a[2];
    double* row = nearness[i][j];
    for (int k = 0; k < 13; ++k) row[k] = lengths - 2 * (x * backX[k] + y * backY[k] + z * backZ[k]) + refused[k];
    if (i == 6 && j == 6) row[6] = INFINITY;
    double m = INFINITY;
    for (int k = 0; k < 13; ++k) m = row[k] < m ? row[k] : m;
    rowLeast[i][j] = m;
    if (m < least) {
      least = m;
      narrow();
    }
  };
  // The row first summed is the one of the least bound as near as cheaply
  // told: its part along the axis nearest the one that turns v onto w.
  int first = -1;
  double nearest = INFINITY;
  const double aim = wLength > 0 ? vLength * wAlong / wLength : 0;
  for (int i = 0; i < 13; ++i) {
    if (!axis[0][i].allowed) continue;
    for (int j = 0; j < 13; ++j) {
      const double off = std::fabs(along[13 * i + j] - aim);
      if (axis[1][j].allowed && off < nearest) nearest = off, first = 13 * i + j;
    }
  }
  // The rows within the interval the first row leaves, listed in the
  // search order without a branch a row (which way the test goes cannot
  // be foretold); the list is tested again as the interval narrows.
  bool rowAllowed[169];
  for (int i = 0; i < 13; ++i)
    for (int j = 0; j < 13; ++j) rowAllowed[13 * i + j] = axis[0][i].allowed && axis[1][j].allowed;
  int rows[169];
  int rowCount = 0;
  if (first >= 0) sumRow(first / 13, first % 13);
  for (int r = 0; r < 169; ++r) {
    rows[rowCount] = r;
    rowCount += int(rowAllowed[r] & (along[r] >= lowest) & (along[r] <= highest) & (r != first));
  }
  for (int n = 0; n < rowCount; ++n) {
    const int r = rows[n];
    if (along[r] >= lowest && along[r] <= highest) sumRow(r / 13, r % 13);
    else rowLeast[r / 13][r % 13] = INFINITY;
  }
  const double within = least + slack;
  if (!std::isfinite(within)) {
    for (int i = 0; i < 13; ++i)
      for (int j = 0; j < 13; ++j)
        for (int k = 0; k < 13; ++k)
          if (allowed(i, j, k)) measure(i, j, k);
    return out;
  }
  // In the search order: the first row in its place among the listed ones.
  auto measureRow = [&](int r) {
    const int i = r / 13, j = r % 13;
    if (!(rowLeast[i][j] <= within)) return;
    for (int k = 0; k < 13; ++k)
      if (nearness[i][j][k] <= within) measure(i, j, k);
  };
  bool firstDone = first < 0;
  for (int n = 0; n < rowCount; ++n) {
    if (!firstDone && first < rows[n]) measureRow(first), firstDone = true;
    measureRow(rows[n]);
  }
  if (!firstDone) measureRow(first);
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
