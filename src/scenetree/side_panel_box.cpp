// The side panel's hierarchy box as a control (side_panel_box.h).
#include "scenetree/side_panel_box.h"

#include <algorithm>

#include "platform/controls.h"
#include "platform/system.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hooks.h"
#include "ui/interface_scheme.h"

namespace hv {

namespace {

// Keeps the side panel's box 1 as real controls: a frame and two scroll bars on a host window
// supplied through the hook table. CreateHierarchyBox and ResizeHierarchyBox both ask the hook for
// the place, put frame and bars there, count the page's rows and then draw. The handles are shared
// globals, and a control that is missing or no longer exists is created again. Events are
// forwarded to the common box handlers with box number 1.
WindowId BoxHost() {
  return SceneTreeHookTable.hierarchyBoxHost ? SceneTreeHookTable.hierarchyBoxHost() : WindowId(0);
}

HierarchyBoxPlace ComputeBoxPlace() {
  // Without a hook the box shrinks to one pixel by one row, which still gives the later steps
  // valid sizes.
  if (!SceneTreeHookTable.hierarchyBoxPlace) return HierarchyBoxPlace{0, 0, 1, HierarchyRowHeight()};
  return SceneTreeHookTable.hierarchyBoxPlace(HierarchyRowHeight());
}

// Whole rows below the 2-pixel top margin of the frame's client area.
int PageRowsOf(const HierarchyBoxPlace& place) {
  // The border is read from AusBoxFrame, so the frame has to exist first. At height 204, border 1
  // and pitch 16, 200 usable pixels give 12 whole rows; a tiny box still counts one.
  const int client = place.height - 2 * ControlBorderWidth(AusBoxFrame);
  return std::max(1, (client - 2) / HierarchyRowPitch());
}

void PlaceScrollBar(const HierarchyBoxPlace& place) {
  // A reference to the table entry, so a newly created handle is stored in the shared table at
  // once.
  WindowId& bar = AusBoxVScroll[1];
  const WindowId host = BoxHost();
  const int width = GetSystemMetric(MetricVScrollWidth);
  // A nonzero handle may belong to a control that has since been destroyed, so both tests are
  // needed before reuse.
  if (bar == 0 || !WindowExists(bar)) {
    bar = CreateControl(host, ControlVScroll, "AusBoxVScroll", 1, place.left + place.width, place.top, width,
                        place.height, ControlHidden);
    if (bar == 0) return;
    ControlEvents events;
    events.scroll = [](int value) {
      AusBoxVScroll_VScroll(1, value);
      // A finished scroll hands the focus back to the frame; the `scrolling` handler below leaves
      // it alone.
      if (AusBoxFrame != 0 && WindowExists(AusBoxFrame)) SetFocus(AusBoxFrame);
    };
    events.scrolling = [](int value) { AusBoxVScroll_VScroll(1, value); };
    SetControlEvents(bar, std::move(events));
  }
  MoveControl(bar, place.left + place.width, place.top, width, place.height);
  // The horizontal bar below the frame, in the room the side panel leaves
  // for it.
  WindowId& across = AusBoxHScroll[1];
  const int height = GetSystemMetric(MetricHScrollHeight) + 2;
  if (across == 0 || !WindowExists(across)) {
    across = CreateControl(host, ControlHScroll, "AusBoxHScroll", 1, place.left, place.top + place.height,
                           place.width, height, ControlHidden);
    if (across == 0) return;
    ControlEvents events;
    events.scroll = [](int value) {
      AusBoxHScroll_HScroll(1, value);
      if (AusBoxFrame != 0 && WindowExists(AusBoxFrame)) SetFocus(AusBoxFrame);
    };
    events.scrolling = [](int value) { AusBoxHScroll_HScroll(1, value); };
    SetControlEvents(across, std::move(events));
  }
  MoveControl(across, place.left, place.top + place.height, place.width, height);
}

void AttachFrameEvents() {
  ControlEvents events;
  events.paint = [](const RectI&) { AusBoxFrame_Paint(1); };
  // Only redraws; the rows per page are recounted in ResizeHierarchyBox.
  events.resize = [] { DrawHierarchyBox(1); };
  events.mouseDown = [](int button, int shift, float x, float y) { AusBoxFrame_MouseDown(1, button, shift, x, y); };
  events.mouseUp = [](int button, int shift, float x, float y) { AusBoxFrame_MouseUp(1, button, shift, x, y); };
  events.mouseMove = [](int button, int shift, float x, float y) { AusBoxFrame_MouseMove(1, button, shift, x, y); };
  events.doubleClick = [](int, int, float x, float y) { AusBoxFrame_DblClick(1, x, y); };
  events.mouseWheel = [](int, int delta, float, float) { AusBoxFrame_MouseWheel(1, delta); };
  // Menu and resize events are attached for this box only; the boxes in dialogs do without them.
  events.menu = [](int item) { AusBoxFrame_MenuEvent(1, item); };
  SetControlEvents(AusBoxFrame, std::move(events));
}

}  // namespace

int HierarchyRowHeight() { return HierarchyRowPitch(); }

void CreateHierarchyBox() {
  const WindowId host = BoxHost();
  // Without a host nothing is created, and a later call can try again.
  if (host == 0 || !WindowExists(host)) return;
  const HierarchyBoxPlace place = ComputeBoxPlace();
  // An existing frame is reused, so calling this again just repositions and redraws the box.
  if (AusBoxFrame == 0 || !WindowExists(AusBoxFrame)) {
    AusBoxFrame = CreateControl(host, ControlSurface, "AusBoxFrame", 1, place.left, place.top, place.width,
                                place.height, ControlBorder);
    if (AusBoxFrame == 0) return;
    AttachFrameEvents();
  }
  SetSurfaceBackground(AusBoxFrame, GetSystemColour(ColourWindow));
  MoveControl(AusBoxFrame, place.left, place.top, place.width, place.height);
  // The bars come before the rows are built and the horizontal bar is updated; drawing comes last,
  // when the row list is current.
  PlaceScrollBar(place);
  BuildVisibleRows(1, PageRowsOf(place), 0);
  UpdateHierarchyHScroll(1);
  DrawHierarchyBox(1);
}

void ResizeHierarchyBox() {
  if (AusBoxFrame == 0 || !WindowExists(AusBoxFrame)) return;
  const HierarchyBoxPlace place = ComputeBoxPlace();
  const RectI now = ControlRect(AusBoxFrame);
  // Skips the move when the place is unchanged. The steps after it still run, since the row count
  // also depends on the row pitch.
  if (now.left != place.left || now.top != place.top || now.Width() != place.width ||
      now.Height() != place.height)
    MoveControl(AusBoxFrame, place.left, place.top, place.width, place.height);
  PlaceScrollBar(place);
  BuildVisibleRows(1, PageRowsOf(place), 0);
  UpdateHierarchyHScroll(1);
  DrawHierarchyBox(1);
}

}  // namespace hv
