// The object picker window (object_picker.h).
#include "editors/object/object_picker.h"

#include <algorithm>
#include <cmath>

#include "core/hooks.h"
#include "core/scene.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hierarchy_input.h"
#include "scenetree/hooks.h"
#include "scenetree/object_pick.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {

// Decides which objects a dialog may pick and runs the nested window that picks one. The opener
// notes the calling dialog and installs a row filter, then blocks in its own loop until a command
// or the close box ends it. The result travels through the shared PickerChoice, which starts at 0,
// so a window that fails to open reads like a cancel. The filter depends on that noted dialog and
// is taken out again at the end.
bool PickerOffersObject(int dialogId, int object) {
  if (object < 1 || object > ObjectCount) return false;
  const ObjectRecord& r = ObjectRecords[std::size_t(object)];
  switch (dialogId) {
    case 46: return ObjectKind[std::size_t(object)] == KindMesh && r.BoneKind == 0 && r.IsNullObject == 0;
    case 12: return ObjectKind[std::size_t(object)] < KindLight;
    case 53: return IsPlaceableObject(object);
    default: return false;
  }
}

// ---- The picker ------------------------------------------------------------------------------

namespace {

// Lets the row filter, which is handed only an object, know which dialog's rule to apply.
int g_callerDialog = 0;

bool OffersToCaller(int object) { return PickerOffersObject(g_callerDialog, object); }

bool HandleMessage(int message, int command) {
  if (message != GadgetCommandMessage || command < 0) return true;
  return HandlePickerCommand(command);
}

}  // namespace

bool HandlePickerCommand(int command) {
  if (command == PickerCancelCommand) {
    PickerChoice = 0;
    return false;
  }
  // Accept ends the loop with PickerChoice untouched; other commands keep it running.
  return command != PickerAcceptCommand;
}

void PickObjectInHierarchyWindow() {
  PickerChoice = 0;
  // Read before the window opens, while CurrentDialogId still names the caller.
  g_callerDialog = CurrentDialogId;
  PickerRowEnabled = OffersToCaller;
  HierarchyPageRows[4] = 20;
  GadgetLastEdited = 0;
  LoadLanguageSection(ObjectPickerDialogId, 1, 3);
  // Copied out, since the next section load refills LanguageTexts.
  const std::string title = LanguageTexts[1], cancel = LanguageTexts[2], accept = LanguageTexts[3];
  const int pitch = HierarchyRowPitch();
  const int c = UiCharWidth, l = UiLineHeight;
  const int sv = GetSystemMetric(MetricVScrollWidth);
  const int sh = GetSystemMetric(MetricHScrollHeight);
  const int width = int(std::lround(37.0 * c + sv + 7));
  // Twenty rows, matching HierarchyPageRows[4] and the box below; a pitch of 16 gives 326.
  const int frameHeight = 20 * pitch + 6;
  const int height = DialogCaptionAndFrameHeight() + frameHeight + 6 + sh + 2 * l + 12;
  const WindowId window = OpenDialogHost(NestedDialogHostWindow, ObjectPickerDialogId, title, width,
                                                            height, DialogHostWindow);
  if (window != 0) {
    CreateDialogHierarchyBox(4, NestedDialogHostWindow, 0, 0, 37 * c, frameHeight, 20, 0);
    const int y = frameHeight + sh + l / 2 + 4;
    // Two buttons of 18 characters with one between them span the box's 37.
    CreateButtonGadget(NestedDialogHostWindow, PickerCancelCommand, (sv + 2) / 2, y, 18 * c, l + 8, cancel,
                       ButtonStylePush, 0, "", "");
    CreateButtonGadget(NestedDialogHostWindow, PickerAcceptCommand, (sv + 2) / 2 + 19 * c, y, 18 * c, l + 8, accept,
                       ButtonStyleDefault, 0, "", "");
    DrawHierarchyBox(4);
    if (HierarchyBoxFrames[4] != 0) SetFocus(HierarchyBoxFrames[4]);
    RunDialogHostLoop(NestedDialogHostWindow, 0, HandleMessage, [] {
      // The close box cancels, whatever was clicked.
      PickerChoice = 0;
      return false;
    });
    DestroyDialogHierarchyBox(4);
    CloseDialogHost(NestedDialogHostWindow, ObjectPickerDialogId, DialogHostWindow);
  }
  PickerRowEnabled = nullptr;
  g_callerDialog = 0;
}

}  // namespace hv
