// The current material layer and the edit mode's refresh
// (material_layer_choice.h).
#include "edit/material_layer_choice.h"

#include <algorithm>

#include "core/scene.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "materials/material_table.h"
#include "persist/view_combos.h"
#include "platform/controls.h"
#include "scenetree/hierarchy_box.h"
#include "ui/hooks.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Decides which material layer the edit tools work on, and keeps the combo box, the side panel's
// picked row and the shared layer state in step. The active object and its slot give a layer
// count, and filling the combo clamps the 1-based choice to it. Resolving the choice then sets the
// target flag, the current object, slot and material, and the image size. RefreshEditModeNow runs
// the two in that order, because resolving drops a choice outside the count instead of clamping
// it.
int ActiveObject() {
  const int a = GroupActiveObject[std::size_t(std::clamp<int>(CurrentObjectGroup, 0, ObjectGroupCount))];
  return a >= 1 && a <= ObjectCount ? a : 0;
}

const void* SlotBlock(int object, int slot) {
  if (object < 1 || object > ObjectCount || slot < 0 || slot >= MaterialSlotCount) return nullptr;
  return ObjectMaterialLayers[object][std::size_t(slot)];
}

int SlotLayerCount(int object, int slot) {
  // The named group count itself is still a valid slot, so slot 0 passes for an object without
  // named groups.
  if (slot > ObjectRecords[object].NamedGroupCount) return 0;
  const void* block = SlotBlock(object, slot);
  return block ? MaterialLayerCount(block) : 0;
}

// The picked layer row of the side panel: its number (0 none).
int PickedLayerNumber() { return PickedLayerWords[2]; }

}  // namespace

bool LayerEditingQualifies(int object) {
  if (object < 1 || object > ObjectCount || object != ActiveObject()) return false;
  return ObjectRecords[object].TextureReferenceObject == 0 &&
         ObjectSelectedInGroup[object][CurrentObjectGroup] == 1 && ObjectKind[object] <= 110 &&
         ObjectRecords[object].FireObject == 0;
}

// A group picked on another object does not count; the object then edits slot 0.
int LayerSlotOf(int object) { return PickedGroupObject == object ? PickedGroup : 0; }

void FillMaterialLayerCombo(WindowId combo) {
  if (combo) ClearItems(combo);
  const int a = ActiveObject();
  const int slot = a ? LayerSlotOf(a) : 0;
  const int count = a && LayerEditingQualifies(a) ? SlotLayerCount(a, slot) : 0;
  if (count == 0) {
    CurrentLayerChoice = 0;
    if (combo && WindowEnabled(combo)) EnableWindow(combo, false);
    return;
  }
  CurrentLayerObject = {a, slot, 0};
  // A row picked in the side panel overrides the earlier choice, and the clamp then brings it into
  // range: with 3 layers a picked 5 becomes 3, and a choice of 0 becomes 1.
  if (PickedLayerNumber() != 0) CurrentLayerChoice = std::int16_t(PickedLayerNumber());
  CurrentLayerChoice = std::int16_t(std::clamp<int>(CurrentLayerChoice, 1, count));
  const void* block = SlotBlock(a, slot);
  for (int k = 1; k <= count; ++k) {
    const int material = GetMaterialLayerEntry(block, k - 1).Material;
    if (combo)
      AddItem(combo, material >= 0 && std::size_t(material) < MaterialName.size() ? MaterialName[std::size_t(material)] : "");
    if (k == CurrentLayerChoice) CurrentLayerObject[2] = material;
  }
  if (combo) {
    SetSelectedIndex(combo, CurrentLayerChoice - 1);
    if (!WindowEnabled(combo)) EnableWindow(combo, true);
  }
}

void ResolveCurrentMaterialLayer() {
  CurrentLayerObject = {0, 0, 0};
  // Cleared before the checks, so that each early return leaves no edit target behind.
  HasEditTarget = 0;
  const int a = ActiveObject();
  if (!LayerEditingQualifies(a)) return;
  LayerImageWidth = LayerImageHeight = 100;
  const int slot = LayerSlotOf(a);
  const int count = SlotLayerCount(a, slot);
  if (CurrentLayerChoice < 1 || CurrentLayerChoice > count) return;
  HasEditTarget = 1;
  // The choice counts from 1, the entries from 0. A count of at least 1 also means that the slot's
  // block is not null.
  const int material = GetMaterialLayerEntry(SlotBlock(a, slot), CurrentLayerChoice - 1).Material;
  CurrentLayerObject = {a, slot, material};
  if (PickedLayerNumber() != CurrentLayerChoice) {
    PickedLayerWords[0] = a;
    PickedLayerWords[1] = slot;
    PickedLayerWords[2] = CurrentLayerChoice;
    PickedLayerWords[3] = material;
    RefreshHierarchyBox();
  }
  if (material < 0 || std::size_t(material) >= MaterialRecords.size() ||
      MaterialRecords[std::size_t(material)].Kind == 0 || std::size_t(material) >= MaterialBitmaps.size())
    return;
  // The first channel with pixels gives the size; without one the 100 x 100 set above stays.
  for (const MaterialBitmapChannel& channel : MaterialBitmaps[std::size_t(material)])
    if (channel.Pixels) {
      LayerImageWidth = channel.Width;
      LayerImageHeight = channel.Height;
      return;
    }
}

bool GetCurrentLayerPlacement(MaterialLayerEntry& entry) {
  return GetMaterialLayerAxis(CurrentLayerObject[0], CurrentLayerObject[1], CurrentLayerChoice, entry);
}

bool SetCurrentLayerPlacement(const MaterialLayerEntry& entry) {
  return SetMaterialLayerAxis(CurrentLayerObject[0], CurrentLayerObject[1], CurrentLayerChoice, entry);
}

void RefreshEditModeNow() {
  if (!EditRefreshPending) return;
  // Cleared before the work, so a refresh requested during it is kept for the next call.
  EditRefreshPending = 0;
  if (EditModeVariant == 2) {
    PendingOffset = {0, 0, 0};
    if (LayerEditing == 0) {
      UpdateSelectionBounds();
      UpdateGizmoExtents();
    } else {
      FillMaterialLayerCombo(LayerCombo);
      ResolveCurrentMaterialLayer();
    }
    ShowSelectionCoordinates(3);
    RedrawUnflaggedViewports();
  } else {
    UpdateSelectionBounds();
    ShowViewCentreFields(3);
  }
}

}  // namespace hv
