// The bone tool (main-loop state 10): a tool panel with two pages. The
// bones page places the 3-D cursor and builds bones from a start point (or
// from the current bone's joint, chained under it) to the cursor; the
// points page binds the skin's points to the current bone, by selection or
// by distance, and gives them weights. The tool works at frame 0: entered
// at an animation frame it goes to frame 0 first, and it is left when the
// frame moves off 0 again.
//
// The tool's lasting state (page, modes, weight, current skin, start point)
// is the animation's (animation/bones.h). Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/maths.h"
#include "platform/window.h"

namespace hv {

// Point picks and bands act on the current skin's points.
inline std::uint8_t HasPointTarget = 0;
// The editor mode the tool was entered from, the selection level it found,
// and the axis lock chosen in the tool (0 both axes, 1 horizontal only,
// 2 vertical only).
inline std::int16_t BoneModeReturnMode = 1;
inline std::int16_t BoneModeSelectionBefore = 0;
inline std::int16_t BoneModeAxisLock = 0;

// The mode procedure, its command handler and its panel refresh.
void RunBoneMode();
void HandleBoneModeCommand(int command);
void RefreshBonePanel();
// The viewport handler of a drag step or a click in state 10.
void BoneModeMouseDrag(WindowId window);
// After the skin's point selection changed: mode 2 keeps only bound points
// selected; mode 1 rewrites the bone's list from the selection at once.
void RefreshBoneBinding();

// The tool's selection rule: the current bone (the active bone, the first
// selected bone, or the first bone below an active skin) becomes the active
// object, its skin is selected with it, and so is every bone of the skin's
// rig. Sets CurrentSkin and the bone set's rows.
void SelectCurrentBoneAndSkin();

// Builds a bone from the start point to CursorPoint, chained under the
// current bone when it starts at its joint; records the undo step. Returns
// the new object or 0 (no start point, the object limit).
int CreateBone();
// The turn that takes a new bone's axis from base to tip (its -y) onto d,
// keeping its x axis horizontal, as a row-vector matrix (p' = p * M).
MatrixTable BoneAimMatrix(const std::array<double, 3>& d);

// The points page's operations (each does nothing without CurrentSkin).
void LoadBoneWeightWork();
void SyncWeightWorkWithSelection();
void CommitPointSelection();
void KeepSelectedBoundPoints();
void ApplyWeightToSelection();
void MarkBoundPoints();

// The weight field's value (0.01..1) as a stored weight (rounded).
std::int16_t BoneWeightFromField(double value);
// The radius fields: which 0 inner, 1 outer; clamped to 0.1..WorldHalfLimit,
// and the other radius follows so that inner <= outer.
void SetBoneRadius(int bone, int which, double value);

}  // namespace hv
