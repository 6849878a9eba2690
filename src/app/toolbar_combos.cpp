/*
 * Applies the user's choice in two combos. Each handler reads the selected index, remembers it for
 * ShowToolbarComboSelections, changes the global setting behind it and redraws; a missing combo or
 * an unusable index changes nothing.
 */
#include "app/toolbar_combos.h"

#include <string>

#include "app/redraw.h"
#include "app/toolbars.h"
#include "persist/view_combos.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "raytrace/texture_maps.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/language.h"

namespace hv {

void ZoomCombo_Click() {
  if (ZoomCombo == 0) return;
  const int index = SelectedIndex(ZoomCombo);
  if (index < 0) return;
  // The entry's leading number ("75%" is 75).
  const std::string text = ItemText(ZoomCombo, index);
  // "150%" builds up 1, 15, 150 and stops at the percent sign. An entry without a leading digit
  // leaves 0 and is rejected below.
  int percent = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    percent = percent * 10 + (c - '0');
  }
  if (percent <= 0) return;
  ZoomComboSelection = index;
  ViewScale = percent / 100.0;
  RedrawAxisViewports();
}

void SetCombo_Click() {
  if (SetCombo == 0) return;
  const int index = SelectedIndex(SetCombo);
  if (index < 0 || index >= ObjectGroupCount) return;
  SetComboSelection = index;
  // Groups count from 1 and list entries from 0, so entry 0 selects group 1.
  CurrentObjectGroup = std::int16_t(index + 1);
  TextureMapsStale = 1;
  EnsureActiveObject(0);
  UpdateSubSelectionFlag();
  DrawHierarchyBox(1);
  RefreshAfterEdit();
  PushUndoStep(GeneralTexts[77]);
}

}  // namespace hv
