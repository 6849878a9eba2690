// The pop-up menu of the boolean operations (ids 224..229).
#pragma once

#include "platform/menus.h"

namespace hv {

// The menu last built (0 when none).
inline MenuHandle BooleanMenu = 0;

// Builds the boolean menu into BooleanMenu: join, a separator, union,
// A minus B, B minus A, intersection, a separator, split (texts of
// language section 233). With buildOnly set it is left for the caller,
// which attaches and destroys it; otherwise it is shown at the screen point
// for the main window, whose menu event gets the choice, and destroyed.
void ShowBooleanMenu(int x, int y, int buildOnly);

}  // namespace hv
