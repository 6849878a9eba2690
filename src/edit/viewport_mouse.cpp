// The least form of the modes' mouse handlers (viewport_mouse.h).
#include "edit/viewport_mouse.h"

#include "core/numbers.h"
#include "ui/gesture_state.h"
#include "ui/language.h"

namespace hv {

namespace {

// A drag step of a mode: the gesture is a drag from now on.
void MarkDragStep() {
  DragMoved = 255;
  FirstDragStep = 0;
}

}  // namespace

std::string CameraModeNumberText(double value) { return FormatReal(value, 2); }

void HandleCameraModeMouse(WindowId) {
  if (!ViewportPressActive && !BothButtonDrag) return;
  // A navigation step: the release records it under the camera move title.
  MarkDragStep();
  PendingUndo = 255;
  PendingUndoTitle = GeneralTexts[19];
}
void HandleEditModeMouse(WindowId) { MarkDragStep(); }
void PickObjectAtMouse(WindowId) {}
void DragViewCentre(WindowId) {}
void ApplyPendingOffsets() {}
void ShowSelectionCoordinates(int) {}

void GrabCrosshairAtMouse(WindowId) {}
void HandleScaleToolMouse(WindowId) { MarkDragStep(); }
void HandleRotateToolMouse(WindowId) { MarkDragStep(); }
void HandleMeshEditMouse(WindowId, int flag) {
  if (flag != 0 && !SubPickClickCall) MarkDragStep();
}

void PickPointAtClick(const SubPickRecord&) {}
void PickFacetAtClick(const SubPickRecord&) {}
void UnpickPointAtClick(const SubPickRecord&) {}
void UnpickFacetAtClick(const SubPickRecord&) {}

}  // namespace hv
