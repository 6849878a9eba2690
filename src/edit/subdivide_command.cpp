// The subdivide commands (subdivide_command.h).
#include "edit/subdivide_command.h"

#include "core/requests.h"
#include "edit/hooks.h"
#include "mesh/subdivision.h"
#include "platform/menus.h"
#include "platform/window.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "viewport/viewport_redraw.h"

namespace hv {

// Runs the subdivision under the busy pointer, plain or smoothed, with the pop-up setting
// SubdivKeepHardEdges before the smoothed run.
void SubdivideSelection() {
  SetMousePointer(PointerBusy);
  SubdivideSelectedObjects();
  SetMousePointer(PointerNormal);
}

void SubdivideSmoothed() {
  // The mode is a global that must be set around the call and cleared afterwards, or the next
  // plain subdivision would smooth too.
  SubdivSmoothMode = 255;
  SubdivideSelection();
  SubdivSmoothMode = 0;
  SetAllViewportRedrawFlags(true);
  RedrawAllViewports();
  SceneModified = 255;
}

bool ShowSubdivideMenu(int x, int y) {
  const bool german = LanguageCode == "D";
  const MenuHandle menu = CreatePopupMenu();
  // The first label is split because the c after \xa4 would be read as another hex digit.
  AppendMenu(menu, MenuString, 1,
             german ? "harte Randkanten beibehalten (offene Fl\xc3\xa4" "chen)" : "Keep Hard Edges (Non-Solid Object)");
  AppendMenu(menu, MenuString, 2, german ? "Alle R\xc3\xa4nder mitgl\xc3\xa4tten" : "Include All Edges");
  const PointI at = ClientToScreen(EditMainWindow(), PointI{x, y});
  const int chosen = TrackPopupMenu(menu, TrackLeftButton | TrackReturnCommand, at.x, at.y, EditMainWindow());
  DestroyMenu(menu);
  // A dismissed menu changes nothing.
  if (chosen != 1 && chosen != 2) return false;
  SubdivKeepHardEdges = chosen == 1 ? 255 : 0;
  SubdivideSmoothed();
  return true;
}

}  // namespace hv
