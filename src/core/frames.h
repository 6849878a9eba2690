// Composite transforms made of the axis rotations of core/maths.h: rotation
// about an arbitrary axis, the rotation (and scale) that carries one axis
// frame onto another, the orientation given by two axis vectors, scale and
// rotation in an object's own axes, and points between world and a local
// frame.
//
// Sequences below are written in the order in which they act on a point;
// Rx, Ry, Rz are the rotations about axes 1, 2, 3 with the sense of
// core/maths.h (positive Rz takes +x towards -y).
//
// Threads: ComputeFrameToFrameMatrix (its state below) and
// BuildRotationInObjectFrame (the loaded matrix) use shared globals and are
// main-thread only; FrameToFrame is their by-value twin. Everything else
// here writes only its arguments and locals, so any thread may call it.
//
// Contents: frame-to-frame state / frame-to-frame / arbitrary axis /
// orientation / object frames / local frames
#pragma once

#include <array>
#include <cstdint>

#include "core/maths.h"

namespace hv {

// ---- Frame-to-frame state (main thread) -------------------------------------

// Inputs: the axes S1..S3 of the frame to start from and T1..T3 of the frame
// to arrive at. They are working storage: a call may normalise them and may
// change S1.x and S1.y (see ComputeFrameToFrameMatrix); callers set all six
// before every call.
inline Vector3 FrameFromAxes[3];
inline Vector3 FrameToAxes[3];

enum FrameMatrixFlag : std::int32_t {
  FrameComputeRotation = 1,
  FrameComputeScale = 2,
  FrameWriteMatrix = 8,
};
// Which of FrameMatrixFlag to do; other bits are ignored.
inline std::int32_t FrameMatrixFlags = 0;

// Outputs: the rotation angle in radians (0..pi) and its axis (not
// necessarily of unit length), and with FrameWriteMatrix the matrix.
inline double FrameRotationAngle = 0;
inline Vector3 FrameRotationAxis;
inline MatrixTable FrameToFrameMatrix;

// ---- Frame-to-frame ---------------------------------------------------------

// With FrameComputeRotation: the rotation that turns each Sk onto the
// direction of Tk (for orthogonal frames of the same handedness) into
// FrameRotationAngle and FrameRotationAxis. Axis pairs within about 0.08
// degrees of parallel (or antiparallel) count as aligned.
// With FrameComputeScale: the length ratios |Tk| / |Sk| applied along the
// starting frame's own axes; ratios within 1e-9 of 1 give the identity.
// With FrameWriteMatrix: FrameToFrameMatrix = the scale first, then the
// rotation (either alone when only one is asked for).
// Side effects callers may see: when the rotation reached the general case
// all six vectors are left of unit length; a scale with a ratio other than 1
// replaces S1.x and S1.y by S1 turned into the starting frame's orientation.
void ComputeFrameToFrameMatrix();

// The same on copies of the axes, for any thread: the flags given, the
// results returned. What the flags do not ask for reads 0 (the angle and
// axis) or the identity (the matrix).
using FrameAxes = std::array<Vector3, 3>;
struct FrameToFrameResult {
  double RotationAngle = 0;
  Vector3 RotationAxis;
  MatrixTable Matrix;
};
FrameToFrameResult FrameToFrame(const FrameAxes& from, const FrameAxes& to, std::int32_t flags);

// ---- Arbitrary axis ---------------------------------------------------------

// Rotation about the axis (ax, ay, az) through the origin by the angle in
// radians: Rz(e), Ry(f), Rz(angle), Ry(-f), Rz(-e), where Rz(e) then Ry(f)
// turns the axis onto +z. The axis need not be of unit length; the zero
// axis gives Rz(angle).
void SetArbitraryAxisRotation(double ax, double ay, double az, double angle, MatrixTable& result);
// The same in two parts, for many angles about one axis: what depends on
// the axis alone (its two arctangents and four sines and cosines), made
// once, then the turn by an angle given as its cosine and sine as std::cos
// and std::sin give them. The result is SetArbitraryAxisRotation's to the
// bit.
struct ArbitraryAxisParts {
  MatrixTable Onto;      // Rz(e) then Ry(f), as the chain composes them
  MatrixTable TiltBack;  // Ry(-f)
  MatrixTable SpinBack;  // Rz(-e)
};
void MakeArbitraryAxisParts(double ax, double ay, double az, ArbitraryAxisParts& parts);
void ArbitraryAxisRotationFrom(const ArbitraryAxisParts& parts, double cosine, double sine, MatrixTable& result);
// The same in record form; touches nothing but its arguments (any thread).
void SetArbitraryAxisRotation3x3(double ax, double ay, double az, double angle, Matrix3x3& out);

// ---- Orientation ------------------------------------------------------------

// The rotation that turns N onto +z and U into the half-plane y = 0, x >= 0:
// Rz(alpha), Ry(beta), Rz(gamma).
void OrientationFromAxes(double ux, double uy, double uz, double nx, double ny, double nz,
                         MatrixTable& result);
// Its inverse: Rz(-gamma), Ry(-beta), Rz(-alpha).
void InverseOrientationFromAxes(double ux, double uy, double uz, double nx, double ny, double nz,
                                MatrixTable& result);

// ---- Object frames ----------------------------------------------------------

// Scale by sx, sy, sz along the object's own x, y, z axes (its current axis
// frame), about the origin.
void BuildScaleMatrixInObjectFrame(int object, double sx, double sy, double sz,
                                   MatrixTable& result);
// The rotation Rx(-a1), Ry(-a2), Rz(+a3) (degrees; the camera's sign
// pattern) performed about the object's own axes. The callers pass
// TransformMatrix as the result; CurrentMatrix is left holding a partial
// product, so call LoadTransformMatrix before transforming points.
void BuildRotationInObjectFrame(int object, double a1, double a2, double a3, MatrixTable& result);

// ---- Local frames -----------------------------------------------------------

// Twelve reals: the origin, then three axis vectors. The local conversions
// read the origin, the first axis (local x direction) and the third (local z
// direction); the second axis is not used. Material-layer placements have
// this layout.
struct OrientationRecord {
  Vector3 origin;
  Vector3 axis[3];
};

// The point's coordinates in the record's frame: the third axis becomes +z,
// the first lies in the local x-z half-plane with x >= 0. Leaves
// TransformMatrix and CurrentMatrix untouched.
void WorldToLocalPoint(const OrientationRecord& frame, double& x, double& y, double& z);
// Back from the record's frame to world coordinates.
void LocalToWorldPoint(const OrientationRecord& frame, double& x, double& y, double& z);

}  // namespace hv
