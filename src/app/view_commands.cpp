// The view-centre commands (view_commands.h).
#include "app/view_commands.h"

#include "animation/evaluation.h"
#include "app/modes.h"
#include "app/redraw.h"
#include "core/camera_angles.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "environment/lights.h"
#include "persist/undo.h"
#include "ui/language.h"

namespace hv {

namespace {

// Three commands that work on the selection and the view, each ending in one undo step when it had
// something to act on. The two centre commands share AlignSelectionWithViewCentre: they borrow the
// global mode words around the call and put the user's values back before RefreshAfterEdit runs.
// The camera command instead computes a target point, turns the camera and writes its keys.
std::uint8_t& Shown(int object) { return ObjectShownInGroup[object][CurrentObjectGroup]; }
std::uint8_t& Selected(int object) { return ObjectSelectedInGroup[object][CurrentObjectGroup]; }

}  // namespace

void MoveSelectionToViewCentre() {
  const std::int16_t mode = EditorMode, variant = EditModeVariant, selection = SelectionMode;
  const std::int16_t anySub = AnySubSelection;
  const std::uint8_t relative = MoveRelative;
  EditorMode = 1;
  EditModeVariant = 2;
  SelectionMode = 0;
  AnySubSelection = 0;
  MoveRelative = 0;
  SuppressMoveRefresh = 1;
  UpdateSelectionBounds();
  // Read while the borrowed mode words are in force. The restore below runs with or without a
  // target, so an empty selection keeps the user's mode and records no step.
  const bool present = HasEditTarget == 1;
  if (present) AlignSelectionWithViewCentre();
  EditorMode = mode;
  EditModeVariant = variant;
  SelectionMode = selection;
  AnySubSelection = anySub;
  MoveRelative = relative;
  SuppressMoveRefresh = 0;
  if (!present) return;
  RefreshAfterEdit();
  PushUndoStep(GeneralTexts[4]);
}

void CentreViewOnSelection() {
  bool found = false;
  // One shown and selected object of the current group is enough; ambient and parallel lights and
  // the background do not count.
  for (int object = 1; object <= ObjectCount && !found; ++object)
    found = Shown(object) == 1 && Selected(object) == 1 && !IsAmbientOrParallelLight(object) &&
            ObjectKind[object] != KindBackground;
  if (!found) return;
  const std::int16_t mode = EditorMode, variant = EditModeVariant, selection = SelectionMode;
  EditorMode = 2;
  EditModeVariant = 1;
  if (!AnySubSelection && SelectionMode != 0) SelectionMode = 0;
  UpdateSelectionBounds();
  AlignSelectionWithViewCentre();
  EditorMode = mode;
  EditModeVariant = variant;
  SelectionMode = selection;
  RefreshAfterEdit();
  PushUndoStep(GeneralTexts[3]);
}

void AimCameraAtSelection() {
  double x = 0, y = 0, z = 0;
  if (!ComputeSelectionCentre(x, y, z)) return;
  // Asked before the camera turns, so that a refusal leaves its angles and keys as they were.
  EnsureKeyRoomForHierarchy(CurrentCamera, 2);
  if (!KeyRoomAvailable) return;
  if (CurrentCamera >= 1 && CurrentCamera <= ObjectCount) ObjectChanged[CurrentCamera] = 1;
  AimCameraAt(x, y, z);
  SetCameraAxesFromAngles();
  KeyRecordRelative = 0;
  SetCameraKeys(2);
  RedrawAfterCameraMove();
  PushUndoStep(GeneralTexts[21]);
}

}  // namespace hv
