// Which material layer the edit mode's layer page (and the layer pages of
// the scale and rotate tools) works on: the active object's layers of the
// slot of the named group picked in the side panel, the combo box that
// lists them, and the edit mode's refresh after a change.
#pragma once

#include <array>
#include <cstdint>

#include "materials/layers.h"
#include "platform/window.h"

namespace hv {

// The current layer itself (CurrentLayerChoice, CurrentLayerObject) lives
// with the layers (materials/layers.h).
// Pixel size of the current layer's image (100 x 100 without one).
inline std::int32_t LayerImageWidth = 100;
inline std::int32_t LayerImageHeight = 100;
// The edit mode's layer combo (0 while the layer page is not built).
inline WindowId LayerCombo = 0;
// Set by edits; RefreshEditMode does its work only while it is set.
inline std::uint8_t EditRefreshPending = 0;

// The object qualifies for layer editing: the group's active object,
// selected, a mesh or analytic object, no fire object, and no material
// reference object; and the slot whose layers it edits.
bool LayerEditingQualifies(int object);
int LayerSlotOf(int object);

// Fills the combo with the names of the layers (the current one chosen) and
// enables it, or empties and disables it; 0 for no combo.
void FillMaterialLayerCombo(WindowId combo);
// Sets CurrentLayerObject and HasEditTarget from the choice.
void ResolveCurrentMaterialLayer();
// The current layer's entry (false when there is none).
bool GetCurrentLayerPlacement(MaterialLayerEntry& entry);
bool SetCurrentLayerPlacement(const MaterialLayerEntry& entry);

// The edit mode's refresh (only while EditRefreshPending is set).
void RefreshEditModeNow();

}  // namespace hv
