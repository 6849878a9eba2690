#include "scenetree/side_panel_box.h"

#include <algorithm>

#include "platform/controls.h"
#include "platform/system.h"
#include "scenetree/hooks.h"
#include "ui/interface_scheme.h"

namespace hv {

namespace {

WindowId BoxHost() {
  return SceneTreeHookTable.hierarchyBoxHost ? SceneTreeHookTable.hierarchyBoxHost() : WindowId(0);
}

HierarchyBoxPlace ComputeBoxPlace() {
  if (!SceneTreeHookTable.hierarchyBoxPlace) return HierarchyBoxPlace{0, 0, 1, HierarchyRowHeight()};
  return SceneTreeHookTable.hierarchyBoxPlace(HierarchyRowHeight());
}

}  // namespace

int HierarchyRowHeight() { return std::max(UiLineHeight, 16) + 2; }

void CreateHierarchyBox() {
  const WindowId host = BoxHost();
  if (host == 0 || !WindowExists(host)) return;
  const HierarchyBoxPlace place = ComputeBoxPlace();
  if (AusBoxFrame == 0 || !WindowExists(AusBoxFrame))
    AusBoxFrame = CreateControl(host, ControlSurface, "AusBoxFrame", 1, place.left,
                                place.top, place.width, place.height, ControlBorder);
  if (AusBoxFrame == 0) return;
  SetSurfaceBackground(AusBoxFrame, GetSystemColour(ColourWindow));
  MoveControl(AusBoxFrame, place.left, place.top, place.width, place.height);
  Invalidate(AusBoxFrame, nullptr, true);
}

void ResizeHierarchyBox() {
  if (AusBoxFrame == 0 || !WindowExists(AusBoxFrame)) return;
  const HierarchyBoxPlace place = ComputeBoxPlace();
  const RectI now = ControlRect(AusBoxFrame);
  if (now.left == place.left && now.top == place.top && now.Width() == place.width &&
      now.Height() == place.height)
    return;
  MoveControl(AusBoxFrame, place.left, place.top, place.width, place.height);
  Invalidate(AusBoxFrame, nullptr, true);
}

int HierarchyRowAt(int /*instance*/, int /*x*/, int /*y*/) { return 0; }

void AusBoxFrame_MouseDown(int, int, int, float, float) {}
void AusBoxFrame_MouseUp(int, int, int, float, float) {}

}  // namespace hv
