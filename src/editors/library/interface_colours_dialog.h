// The interface colours dialog (dialog 14 in host window 4): the seven
// edited InterfaceColours and the facets-in-object-colour option; on close
// the byte copies are refreshed, the settings file is written and, after a
// change, every viewport is redrawn in the new colours.
#pragma once

#include <array>
#include <cstdint>

#include "ui/dialog_ids.h"
#include "ui/interface_scheme.h"

namespace hv {

constexpr int InterfaceColoursHelpContext = 40;

// The dialog's commands: the check box, the seven swatch buttons, restore
// and OK.
enum InterfaceColoursCommand : int {
  ColoursFacetOption = 1,
  ColoursFacetsButton = 2,
  ColoursObjectWireButton = 4,
  ColoursSelectedWireButton = 6,
  ColoursWindowButton = 8,
  ColoursFrameWindowButton = 9,
  ColoursActiveObjectButton = 12,
  ColoursSelectedFacetsButton = 15,
  ColoursRestore = 22,
  ColoursOk = 23,
};

// The colour (1..8) a swatch button edits, 0 for another command.
int InterfaceColourOfCommand(int command);

// The colours as they were when the dialog opened (valid while it is open).
inline std::array<std::array<double, 3>, InterfaceColourCount + 1> InterfaceColoursAtOpen{};
// Set when the open dialog changed a colour or the facet option.
inline std::uint8_t DialogChanged = 0;

// Opens the dialog, runs it and applies the result.
void EditInterfaceColors();

// The dialog's parts (EditInterfaceColors runs them in order).
void BuildInterfaceColoursControls();
void RunInterfaceColoursLoop();
// One command; false ends the loop (OK).
bool HandleInterfaceColoursCommand(int command);
// Paints the swatch of `colour` (1..8), or of every edited colour when all.
void ShowInterfaceColourSwatches(bool all, int colour = 0);
// Refreshes InterfaceColourBytes of colours 1..4 and 6..8, channel x 255
// rounded half up.
void RefreshInterfaceColourBytes();

}  // namespace hv
