// The scale tool (state 3) and the rotate tool (state 4): their side panels,
// command handlers and the typed-value rules. The two share one skeleton;
// the engines are in transform_engine.h. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "core/maths.h"

namespace hv {

// Command ids of the panels.
namespace TransformCommand {
constexpr int ObjectsTab = 1, LayerTab = 2, LayerScaleModeBase = 40;
constexpr int LevelFacets = 4, LevelObjects = 7, LevelPoints = 8;
constexpr int WorldAxes = 12, ObjectAxes = 13, LevelAxisFrame = 17;
constexpr int PivotX = 18, PivotY = 20, PivotZ = 22;
constexpr int ScalePivotEach = 19, ScalePivotTool = 21;
constexpr int ScaleWithChildren = 25, ScaleParentAlone = 26;
constexpr int ValueX = 31, ValueY = 34, ValueZ = 37;
constexpr int RotatePivotTool = 46, RotatePivotEach = 47;
constexpr int KeyAngle = 54, ReverseKey = 55;
constexpr int AlignWorld = 60, Reset = 61, Apply = 63;
constexpr int SizeX = 66, SizeY = 67, SizeZ = 68;
constexpr int RotateWithChildren = 66, RotateParentAlone = 67;
constexpr int ScaleKeysAlone = 28, ScaleKeysLater = 29, RotateKeysAlone = 69, RotateKeysLater = 70;
}  // namespace TransformCommand

// A typed factor as the scale tool keeps it: 0.01..99.99.
double ClampScaleFactor(double value);
// A typed size: 0.0001..WorldLimit.
double ClampTypedSize(double value);
// The factor that brings the extent to the size (1 for an extent of 0).
double FactorForSize(double size, double extent);

// A scale drag step's ratios per axis for a movement of (mx, my) world
// units (right and up positive) in a view of the kind: in world axes lock
// 0 both screen directions, 1 horizontal, 2 vertical, 3 uniform, 4 uniform
// in the view plane; in own axes 0..2 one axis, 3 all, 4 Y and Z, 5 X and
// Z, 6 X and Y. A uniform ratio is the smallest when growing, else the
// largest.
std::array<double, 3> ScaleDragRatios(int viewKind, bool ownAxes, int lock, const std::array<double, 3>& extents,
                                      double mx, double my);
// A world-axes rotate drag step's angle deltas (degrees, one a pixel) for a
// movement of (dx, dy) pixels: lock 0 both directions, 1 horizontal, 2
// vertical, 3 about the view axis by the larger movement.
std::array<double, 3> RotateDragDeltas(int viewKind, int lock, double dx, double dy);

// A material layer's scale as typed: 0.01..9999.99.
double ClampLayerScale(double value);
// Stores the current layer's scale value (1 the scale of a plain material,
// 2 and 3 the image width's and height's of a bitmap material; read with
// GetMaterialLayerScale) held within 0.01..9999.99; false without a
// current layer.
bool SetCurrentLayerScale(int value, double scale);
// Turns the current layer's placement axes about its origin by the rotate
// tool's angles (about the world axes, or in own axes about the layer's own
// axes), or with align onto the world axes keeping their lengths. False
// without a current layer or when nothing turned.
bool TurnCurrentLayerPlacement(bool align);
// The same by given angles (about the world axes, or the layer's own), or
// by a turn about the world axes; false without a current layer.
bool TurnCurrentLayerByAngles(const std::array<double, 3>& angles, bool ownAxes);
bool TurnCurrentLayerBy(const Matrix3x3& turn);
// A layer scale drag step's ratios for a movement of m world units (the
// larger of the two directions) over a template of w x h: a bitmap
// material's two image scales by the drag choice (0 the width's alone, 1
// the height's alone, 3 both by one ratio, the smaller when growing), a
// plain material's one scale (in `first`) by the smaller of the two when
// growing, else the larger.
std::pair<double, double> LayerScaleDragRatios(bool bitmap, int mode, double w, double h, double m);

// A typed layer scale value (scale tool) or key angle (rotate tool) waits
// for its undo step, a typed size (scale tool) for its own; the tool's loop
// records them once no mouse button is held, so a held stepper records one
// step for all its ticks.
inline std::uint8_t DragUndoPending = 0;
inline std::uint8_t ScaleUndoPending = 0;
// Records the waiting steps when no mouse button is held (or, leaving the
// tool, at once).
void ServeToolUndoSteps(bool scale, bool leaving);

// The scale tool's constraint kind of the active object: its kind when it
// is an analytic sphere or disc (1, 2, scaled uniformly) or cylinder (3, 4,
// 6: X and Z alike in own axes); 1 for a bone in world axes; else 0.
int GetScaleConstraintKind();
// After a typed factor (which 1..3 for X, Y, Z) or before apply (0): in
// own axes the factors follow the active object's constraint kind (a
// sphere's typed factor goes to all three axes, a cylinder's X and Z go
// together; on apply factors the kind cannot take become 1); then the
// fields show them.
void KeepScaleFactorsConsistent(int which);
// Scales the selection so that its extent on the axis (0..2, along the
// active object's axes in own axes) becomes the typed size, all three axes
// alike for spheres, discs and bones, X and Z together for cylinders.
void ScaleToTypedSize(int axis);
// Constrained kinds force the uniform axis choice at the objects level (a
// sphere or disc in either axis system, a bone in world axes, a cylinder
// unless it is scaled on its Y axis or its X-Z plane), and in own axes the
// choices the kind cannot take are disabled.
void ApplyScaleAxisConstraints();

// The tools' panels in the tool column (the layout of LayerEditing), and
// their removal.
void BuildScaleToolPanel();
void BuildRotateToolPanel();
void DeleteToolPanel();
// The gadget of the built panel that sends the command (0: none).
int ToolPanelGadget(int command);
// The panels' rules: what is shown, enabled and checked by the frame, the
// selection level, the axis system, the axis-frame level, the active
// object's kind and whether there is something to edit. Nothing happens
// while no panel is built; the rotate one serves both layouts.
void UpdateScaleToolbarState();
void UpdateRotateToolbarState();

// The handlers, also driven by the tests with ModeLoopMessage at 273 and
// GadgetResultNumber holding a typed value.
void HandleScaleToolCommand(int command);
void HandleRotateToolCommand(int command);

// The rotate tool's axis-frame level: turns the active object's own axis
// frame (not its points) by the typed angles, or with align onto the world
// axes; own axes only. The camera and lights are refused with their
// message, a keyed object once with the keys message. False when nothing
// turned.
bool TurnActiveObjectAxisFrame(bool align);
// The pivot fields show ToolPivot, the value fields the running totals of
// a drag or the typed values (nothing while no tool panel is built).
void ShowToolPivotFields();
void ShowScaleFactorFields();
// The scale tool's layer page: the current layer's scale values.
void ShowLayerScaleFields();
void ShowRotateAngleFields();
// A band or click changed the selection in the scale or rotate tool: the
// bounds, the pivot and the fields follow it.
void AfterScaleToolBand();
void AfterRotateToolBand();

// The mode procedures (called by RunScaleTool and RunRotateTool).
void RunScaleToolWithPanel();
void RunRotateToolWithPanel();

}  // namespace hv
