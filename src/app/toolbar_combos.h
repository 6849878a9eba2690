// The event subs of two combos of the main window: the zoom of
// the axis views and the current object group.
#pragma once

namespace hv {

// The zoom list's choice: the axis views' zoom becomes its number / 100 and
// the axis views are drawn again.
void ZoomCombo_Click();
// The object-group combo's choice: its group ("S0".."S7") becomes the
// current one; the scene tree and the views follow and an undo step is
// recorded.
void SetCombo_Click();

}  // namespace hv
