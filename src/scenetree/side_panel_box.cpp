#include "scenetree/side_panel_box.h"

#include <algorithm>

#include "app/layouts.h"
#include "app/main_window.h"
#include "platform/controls.h"
#include "platform/system.h"
#include "ui/interface_scheme.h"

namespace hv {

namespace {

struct BoxPlace {
  int left = 0, top = 0, width = 0, height = 0;
};

BoxPlace ComputeBoxPlace() {
  const SizeI client = ClientSize(MainWindow);
  const int minimumViewports = ToolPanelWidth + 3 * MinCellWidth;
  SidePanelWidth = std::max(SidePanelMinWidth,
                            std::min(SidePanelWidth, client.width - minimumViewports + 1));
  BoxPlace place;
  place.left = std::max(client.width - SidePanelWidth, minimumViewports) + 3;
  place.top = SidePanelContentTop;
  const int scrollWidth = GetSystemMetric(MetricVScrollWidth);
  const int scrollHeight = GetSystemMetric(MetricHScrollHeight);
  place.width = std::max(1, SidePanelWidth - scrollWidth - 6);
  const int rows = HierarchyRowHeight();
  const int height = std::max(SidePanelListMinHeight,
                              client.height - SidePanelContentTop - BottomBandHeight -
                                  SidePanelListReserve - scrollHeight - 2);
  place.height = std::max(rows, height / rows * rows);
  return place;
}

}  // namespace

int HierarchyRowHeight() { return std::max(UiLineHeight, 16) + 2; }

void CreateHierarchyBox() {
  if (MainWindow == 0 || !WindowExists(MainWindow)) return;
  const BoxPlace place = ComputeBoxPlace();
  if (AusBoxFrame == 0 || !WindowExists(AusBoxFrame))
    AusBoxFrame = CreateControl(MainWindow, ControlSurface, "AusBoxFrame", 1, place.left,
                                place.top, place.width, place.height, ControlBorder);
  if (AusBoxFrame == 0) return;
  SetSurfaceBackground(AusBoxFrame, GetSystemColour(ColourWindow));
  MoveControl(AusBoxFrame, place.left, place.top, place.width, place.height);
  Invalidate(AusBoxFrame, nullptr, true);
}

void ResizeHierarchyBox() {
  if (AusBoxFrame == 0 || !WindowExists(AusBoxFrame)) return;
  const BoxPlace place = ComputeBoxPlace();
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
