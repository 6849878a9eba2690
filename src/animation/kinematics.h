// Forward and inverse kinematics by search: for each joint every
// combination of small angle steps about its own X, Y and Z axes
// (2196 candidates) is tried, within the joint's limits, and the one that
// brings the dragged point (the effector) nearest to the target wins. A
// joint turns about its axis frame's origin and carries its subtree. At
// frame 0 the objects turn in place; at an animation frame the joints'
// axis frames turn, rotation keys are set and the scene is evaluated again.
//
// Main thread only.
#pragma once

#include <array>
#include <vector>

#include "core/maths.h"
#include "core/scene.h"

namespace hv {

// Steps in degrees by index -6..6.
double KinStepValue(int index);

// The step s on an axis clipped to the joint's limits (limit indices
// 2 axis, 2 axis + 1); false when the candidate is rejected.
bool ClipKinStep(int object, int axis, double s, double& clipped);

// The turn by (sx, sy, sz) degrees about the object's own X, then Y, then Z
// axes, as a row-vector table (pivot: the axis frame's origin).
MatrixTable JointTurn(int object, double sx, double sy, double sz);

// The best step of one joint: the clipped steps, the turn, the effector
// turned by it and its distance to the target; found false when no
// candidate comes strictly nearer than `best`.
struct KinStep {
  bool Found = false;
  int Joint = 0;
  std::array<double, 3> Steps{};
  MatrixTable Turn;
  Coords3 Pivot{};
  Coords3 Effector{};
  double Cost = 0;
};
KinStep SearchJointStep(int joint, const Coords3& effector, const Coords3& target, double best);

// The joint search takes its lists four entries at a time where the
// processor has AVX2 and this is on (the default), else in pairs; both
// give the same results to the bit, and the tests run both.
inline bool KinWidePasses = true;

// The dragged point of the running drag, in world coordinates.
inline Coords3 KinEffector{};

// One IK event: the current object and its selected ancestors (locked
// joints passed over) each take their best step, lowest first. A result
// beyond the world bound is refused whole with the bound message. Returns
// the number of joints turned.
int RunInverseKinematics(int object, const Coords3& target);
// One FK event: the object (unless locked) takes its best step.
int RunForwardKinematics(int object, const Coords3& target);

}  // namespace hv
