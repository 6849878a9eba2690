// The mouse pointer: the program-wide busy shapes, the form pointers and
// the shape the gadgets under the mouse ask for.
#include "ui/pointer.h"

#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"

namespace hv {

namespace {

// SetMousePointer puts these two on the whole screen and returns before it stores PointerShape, so
// the form shape survives a busy spell.
bool IsBusyShape(int shape) { return shape == PointerBusy || shape == PointerArrowBusy; }

// The forms that follow the main window's pointer while one of them is
// active.
constexpr int PointerForms[] = {DialogHostWindow, PromptHostWindow, NestedDialogHostWindow,
                                RenderWindowNumber};

// The main window is tested apart from the list because SetMousePointer has already set its
// pointer when it asks here.
bool PointerFormIsActive() {
  const int active = ActiveForm();
  if (active == MainWindowNumber) return true;
  for (int form : PointerForms)
    if (active == form) return true;
  return false;
}

// Sets a shape unless it is the one set last.
void SetPointerIfNew(int shape) {
  // Busy shapes leave PointerShape alone, so asking again for the shape set before them is skipped
  // here and the busy pointer stays.
  if (PointerShape != shape) SetMousePointer(shape);
}

}  // namespace

void SetMousePointer(int shape) {
  if (!FormExists(MainWindowNumber)) return;
  // Tested before the busy branch, so during a preview render even PointerArrowBusy cannot replace
  // PointerBusy.
  if (PreviewRenderFlag && ScreenPointer() == PointerBusy) return;
  if (IsBusyShape(shape)) {
    SetScreenPointer(shape);
    return;
  }
  // Removing the screen-wide shape lets the form pointers show again.
  if (ScreenPointer() != 0) SetScreenPointer(0);
  SetWindowPointer(MainWindowNumber, shape);
  PointerShape = std::int16_t(shape);
  if (!PointerFormIsActive()) return;
  for (int form : PointerForms)
    if (FormExists(form)) SetWindowPointer(form, shape);
}

void GetMousePositionInWindow(WindowId window, int* x, int* y) {
  PointI p = ScreenToClient(window, CursorPosition());
  // Narrowed to 16 bits first and then copied out, so the caller's x and y agree with PopupPoint.
  PopupPoint = {std::int16_t(p.x), std::int16_t(p.y)};
  if (x) *x = PopupPoint.x;
  if (y) *y = PopupPoint.y;
}

void UpdatePointerOverGadgets(WindowId window) {
  if (ViewportPlaybackActive || GadgetPressHeld) return;
  int x = 0, y = 0;
  GetMousePositionInWindow(window, &x, &y);
  int shape = PointerArrow;
  // Rows count from 1, and the search stops at the first gadget that asks for another shape; where
  // gadgets overlap the lower row wins.
  for (int row = 1; row <= GadgetCount && shape == PointerArrow; ++row) {
    if (GadgetRegistry[row][RegistryWindow] != window) continue;
    const int id = GadgetRegistry[row][RegistryId];
    // The range test must come first, as the id indexes the gadget arrays below.
    if (!GadgetIdInRange(id) || !GadgetEnabled[id]) continue;
    const int kind = GadgetKind[id];
    const bool editable = kind == GadgetKindValueField || kind == GadgetKindTextField ||
                          (kind == GadgetKindNumberField && !GadgetValueText[id].empty());
    if (editable && y >= GadgetTop[id] + 1 && y <= GadgetBottom[id] - 1 &&
        x >= GadgetValueLeft[id] && x <= GadgetValueRight[id])
      shape = PointerIBeam;
    // Both ends count: a thumb at 40 that is 8 wide reacts from x 40 to 47.
    const int thumb = GadgetRecords[id].thumbLeft;
    if (kind == GadgetKindSlider && y >= GadgetTop[id] && y <= GadgetBottom[id] && x >= thumb &&
        x <= thumb + GadgetThumbWidth - 1)
      shape = PointerSizeWE;
  }
  // Splitters and the divider are tried when no gadget claimed the pointer, so gadgets take
  // precedence over them.
  if (shape == PointerArrow) {
    int splitterShape = PointerSizeWE;
    if (window == MainWindowNumber && !ProfileEditorShown() && UiHookTable.splitterHitTest &&
        UiHookTable.splitterHitTest(x, y, &splitterShape)) {
      SetPointerIfNew(splitterShape);
      return;
    }
    if (CurrentDialogId == AnimKeyEditorDialogId && window == DialogHostWindow &&
        UiHookTable.animEditorDividerAt && UiHookTable.animEditorDividerAt(x, y)) {
      SetPointerIfNew(PointerSizeWE);
      return;
    }
  }
  SetPointerIfNew(shape);
}

}  // namespace hv
