// The scale tool (state 3) and the rotate tool (state 4): their side panels,
// command handlers and the typed-value rules. The two share one skeleton;
// the engines are in transform_engine.h. Main thread only.
#pragma once

#include <array>

namespace hv {

// Command ids of the panels.
namespace TransformCommand {
constexpr int LevelFacets = 4, LevelObjects = 7, LevelPoints = 8;
constexpr int WorldAxes = 12, ObjectAxes = 13;
constexpr int PivotX = 18, PivotY = 20, PivotZ = 22;
constexpr int ScalePivotEach = 19, ScalePivotTool = 21;
constexpr int ScaleWithChildren = 25, ScaleParentAlone = 26;
constexpr int ValueX = 31, ValueY = 34, ValueZ = 37;
constexpr int RotatePivotTool = 46, RotatePivotEach = 47;
constexpr int AlignWorld = 60, Reset = 61, Apply = 63;
constexpr int SizeX = 66, SizeY = 67, SizeZ = 68;
constexpr int RotateWithChildren = 66, RotateParentAlone = 67;
}  // namespace TransformCommand

// A typed factor as the scale tool keeps it: 0.01..99.99.
double ClampScaleFactor(double value);
// A typed size: 0.0001..WorldLimit.
double ClampTypedSize(double value);
// The factor that brings the extent to the size (1 for an extent of 0).
double FactorForSize(double size, double extent);

// The handlers, also driven by the tests with ModeLoopMessage at 273 and
// GadgetResultNumber holding a typed value.
void HandleScaleToolCommand(int command);
void HandleRotateToolCommand(int command);

// The mode procedures (called by RunScaleTool and RunRotateTool).
void RunScaleToolWithPanel();
void RunRotateToolWithPanel();

}  // namespace hv
