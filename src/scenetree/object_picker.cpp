// The object picker window and the dialogs' hierarchy boxes
// (object_picker.h).
#include "scenetree/object_picker.h"

#include <algorithm>
#include <cmath>

#include "core/hooks.h"
#include "core/scene.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hierarchy_input.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {

// Decides which objects a dialog may choose, builds the hierarchy boxes inside dialogs and runs
// the picker window around box 4. PickObjectInHierarchyWindow stores the calling dialog's id,
// installs the row filter, opens the window and loops until HandlePickerCommand or the close box
// returns false. The result travels through the shared PickerChoice, which is cleared on entry and
// on cancelling. The filter has to be in place before the box is built and drawn, and it is
// removed on the way out.
bool IsPlaceableObject(int object) {
  if (object < 1 || object > ObjectCount) return false;
  if (ObjectKind[std::size_t(object)] == KindBackground) return false;
  return !CallIsAmbientOrParallelLight(object);
}

bool PickerOffersObject(int dialogId, int object) {
  if (object < 1 || object > ObjectCount) return false;
  const ObjectRecord& r = ObjectRecords[std::size_t(object)];
  switch (dialogId) {
    case 46: return ObjectKind[std::size_t(object)] == KindMesh && r.BoneKind == 0 && r.IsNullObject == 0;
    // This compares kind numbers, so renumbering the kinds changes what is offered here.
    case 12: return ObjectKind[std::size_t(object)] < KindLight;
    case 53: return IsPlaceableObject(object);
    default: return false;
  }
}

// ---- The dialogs' boxes ----------------------------------------------------------------

void CreateDialogHierarchyBox(int box, WindowId window, int x, int y, int width, int height, int pageRows,
                              int reveal) {
  // Box 1 is refused because the side panel creates and keeps its controls itself.
  if (box < 2 || box > HierarchyBoxCount) return;
  const auto b = std::size_t(box);
  // Any earlier controls of this box go first, because their handles are overwritten below and
  // could not be destroyed afterwards.
  DestroyDialogHierarchyBox(box);
  const WindowId frame = CreateControl(window, ControlSurface, "AusBoxFrame", box, x, y, width, height, ControlBorder);
  if (frame == 0) return;
  HierarchyBoxFrames[b] = frame;
  SetSurfaceBackground(frame, Rgb(255, 255, 255));
  ControlEvents events;
  // The handlers capture the box number by value, since they run long after this function has
  // returned.
  events.paint = [box](const RectI&) { AusBoxFrame_Paint(box); };
  events.mouseDown = [box](int button, int shift, float px, float py) { AusBoxFrame_MouseDown(box, button, shift, px, py); };
  events.mouseUp = [box](int button, int shift, float px, float py) { AusBoxFrame_MouseUp(box, button, shift, px, py); };
  events.mouseMove = [box](int button, int shift, float px, float py) { AusBoxFrame_MouseMove(box, button, shift, px, py); };
  events.doubleClick = [box](int, int, float px, float py) { AusBoxFrame_DblClick(box, px, py); };
  events.mouseWheel = [box](int, int delta, float, float) { AusBoxFrame_MouseWheel(box, delta); };
  SetControlEvents(frame, std::move(events));
  const int sv = GetSystemMetric(MetricVScrollWidth) + 2;
  const int sh = GetSystemMetric(MetricHScrollHeight) + 2;
  AusBoxVScroll[b] = CreateControl(window, ControlVScroll, "AusBoxVScroll", box, x + width, y, sv, height, ControlHidden);
  if (AusBoxVScroll[b] != 0) {
    ControlEvents bar;
    bar.scroll = [box](int value) { AusBoxVScroll_VScroll(box, value); };
    bar.scrolling = [box](int value) { AusBoxVScroll_VScroll(box, value); };
    SetControlEvents(AusBoxVScroll[b], std::move(bar));
  }
  AusBoxHScroll[b] = CreateControl(window, ControlHScroll, "AusBoxHScroll", box, x, y + height, width, sh, ControlHidden);
  if (AusBoxHScroll[b] != 0) {
    ControlEvents bar;
    bar.scroll = [box](int value) { AusBoxHScroll_HScroll(box, value); };
    bar.scrolling = [box](int value) { AusBoxHScroll_HScroll(box, value); };
    SetControlEvents(AusBoxHScroll[b], std::move(bar));
  }
  // The rows are counted once the frame and bars have been created, and the horizontal range is
  // updated after that.
  BuildVisibleRows(box, pageRows, reveal);
  UpdateHierarchyHScroll(box);
}

void DestroyDialogHierarchyBox(int box) {
  if (box < 2 || box > HierarchyBoxCount) return;
  const auto b = std::size_t(box);
  for (WindowId* control : {&HierarchyBoxFrames[b], &AusBoxVScroll[b], &AusBoxHScroll[b]}) {
    // A control may already have gone with its parent window, so its existence is checked. The
    // handle is zeroed either way, which makes a second call harmless.
    if (*control != 0 && WindowExists(*control)) DestroyControl(*control);
    *control = 0;
  }
}

// ---- The picker ------------------------------------------------------------------------------

namespace {

int g_callerDialog = 0;

// The row filter receives only an object, so the dialog it answers for comes from g_callerDialog.
bool OffersToCaller(int object) { return PickerOffersObject(g_callerDialog, object); }

bool HandleMessage(int message, int command) {
  // True keeps the loop running, so messages that are not gadget commands, and negative commands,
  // are passed over.
  if (message != GadgetCommandMessage || command < 0) return true;
  return HandlePickerCommand(command);
}

}  // namespace

// Cancel clears the choice and ends the loop; accept ends it too but leaves PickerChoice as the
// box set it. Other commands return true and the loop goes on.
bool HandlePickerCommand(int command) {
  if (command == PickerCancelCommand) {
    PickerChoice = 0;
    return false;
  }
  return command != PickerAcceptCommand;
}

void PickObjectInHierarchyWindow() {
  // Cleared first, so a window that fails to open reports 0, just like a cancelled one.
  PickerChoice = 0;
  // Taken before the picker opens, so the filter keeps answering for the caller while the picker
  // itself is the open dialog.
  g_callerDialog = CurrentDialogId;
  PickerRowEnabled = OffersToCaller;
  HierarchyPageRows[4] = 20;
  GadgetLastEdited = 0;
  LoadLanguageSection(ObjectPickerDialogId, 1, 3);
  // These are copies, so they do not depend on what is loaded into LanguageTexts later.
  const std::string title = LanguageTexts[1], cancel = LanguageTexts[2], accept = LanguageTexts[3];
  const int pitch = HierarchyRowPitch();
  const int c = UiCharWidth, l = UiLineHeight;
  const int sv = GetSystemMetric(MetricVScrollWidth);
  const int sh = GetSystemMetric(MetricHScrollHeight);
  // With a character width of 7 and a bar width of 17 this gives 259 + 17 + 7 = 283. The buttons
  // below then span 9 to 135 and 142 to 268.
  const int width = int(std::lround(37.0 * c + sv + 7));
  const int frameHeight = 20 * pitch + 6;
  const int height = DialogCaptionAndFrameHeight() + frameHeight + 6 + sh + 2 * l + 12;
  const WindowId window = OpenDialogHost(NestedDialogHostWindow, ObjectPickerDialogId, title, width,
                                                            height, DialogHostWindow);
  if (window != 0) {
    CreateDialogHierarchyBox(4, NestedDialogHostWindow, 0, 0, 37 * c, frameHeight, 20, 0);
    const int y = frameHeight + sh + l / 2 + 4;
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
  // Reached whether or not the window opened, so the filter does not outlive this call.
  PickerRowEnabled = nullptr;
  g_callerDialog = 0;
}

}  // namespace hv
