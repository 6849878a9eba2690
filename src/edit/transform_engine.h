// The engines of the scale and rotate tools: which objects a transform
// takes, the rotation matrix of the typed angles in world or own axes, the
// scale and rotation of whole objects (points, boxes, frames, material-layer
// placements) or of the selected points, and the world-bound refusal.
//
// A refused transform (some touched box beyond WorldHalfLimit) puts every
// touched array back from a snapshot taken before it, so repeated refusals
// leave no drift. Matrices here are column-vector records (Matrix3x3: x' =
// M11 x + M12 y + M13 z). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/maths.h"
#include "core/scene.h"

namespace hv {

// ---- Tool settings (for the run) ---------------------------------------------

inline std::array<double, 3> ScaleToolFactors{1, 1, 1};   // each 0.01..99.99
inline std::array<double, 3> RotateToolAngles{0, 0, 0};   // degrees, -360..360
// The rotate tool's angles while it is not running: other code may use
// RotateToolAngles meanwhile, and the tool opens with the angles it showed.
inline std::array<double, 3> SavedRotateToolAngles{0, 0, 0};
inline std::int16_t ScalePivotPerObject = 0;
inline std::int16_t ScaleParentOnly = 0;
inline std::int16_t RotatePivotPerObject = 0;
inline std::int16_t RotateParentOnly = 0;
// At an animation frame, 1: a scale also multiplies the top objects' later
// scale keys by its factors; the rotate tool's choice is kept for the turn.
inline std::int16_t ScaleKeysRelative = 0;
inline std::int16_t RotateKeysRelative = 0;
// 1: the rotation is the turn that brings the current object's X and Z axes
// onto the world X and Z axes.
inline std::int16_t AlignToWorldAxes = 0;
// 255: only the current object's axis frame turns (about its origin).
inline std::uint8_t AxisFrameOnly = 0;
// Set by the last refused transform; cleared when the next one starts.
inline std::uint8_t TransformRefused = 0;

// ---- Matrices ------------------------------------------------------------------

// E_k(angle) in the record form: the identity but for the two rows and
// columns of the other axes (E_3 rows (c, s, 0), (-s, c, 0), (0, 0, 1)).
Matrix3x3 ElementaryTurn(int axis, double radians);
Matrix3x3 Product(const Matrix3x3& a, const Matrix3x3& b);  // a * b
Coords3 Apply(const Matrix3x3& m, const Coords3& v);
// The turn of the typed angles: E3(+az) E2(-ay) E1(-ax).
Matrix3x3 TypedAnglesTurn(const std::array<double, 3>& degrees);
// The map A that takes the frame's Z axis onto world +Z and then its X axis
// onto world +X (frame: the object's axis frame).
Matrix3x3 FrameToWorldTurn(const AxisFrame& frame);
// The rotate tool's matrix and pivot (RotationPivot) from RotateToolAngles,
// AxisSystem, the current object and AlignToWorldAxes.
Matrix3x3 BuildToolRotationMatrix();
// The scale matrix of the factors taken in the object's own axes.
Matrix3x3 ScaleMatrixInObjectFrame(int object, const std::array<double, 3>& factors);

// ---- Choice ----------------------------------------------------------------------

struct TakenObject {
  int Object = 0;
  bool Top = false;  // no ancestor is selected
};
// The objects a transform takes, in hierarchy list order: the selected ones
// (with a point selection only those with one), and with no point selection
// the hidden descendants of a selected object. Ambient and parallel lights
// and the background never; forScale also leaves out planes, and in own
// axes a top camera.
std::vector<TakenObject> TakenObjects(bool forScale);

// ---- Engines ------------------------------------------------------------------------

// Scales the selection by ScaleToolFactors (world or own axes by
// AxisSystem) about ToolPivot or each object's origin; false when refused
// at the world bound (the scene is as before and the message is queued).
bool ScaleSelectionWithBoundCheck();
// Turns the selection by m about RotationPivot (or each object's origin
// with RotatePivotPerObject); false when refused at the world bound.
bool RotateSelectionWithBoundCheck(const Matrix3x3& m);

// Whether the object may take the linear map without changing kind: meshes
// and patches always, planes, lights, camera and background never,
// analytic bodies while their axes stay perpendicular with their kind's
// equal lengths.
bool IsShapePreserving(int object, const Matrix3x3& m);

}  // namespace hv
