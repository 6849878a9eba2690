// Texture projection panel commands (texture_projection_panel.h).
#include "edit/texture_projection_panel.h"

#include <algorithm>
#include <cmath>

#include "core/scene.h"
#include "core/selection.h"
#include "edit/material_layer_choice.h"
#include "edit/texture_projection.h"
#include "persist/undo.h"
#include "scenetree/hierarchy_box.h"
#include "ui/language.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

constexpr int MinTemplateSize = 32;
constexpr int MaxTemplateSize = 12000;

int ActiveObjectOfGroup() { return GroupActiveObject[std::size_t(CurrentObjectGroup)]; }

// The object and bit the panel's mapping names.
bool NamedMapping(int& object, int& bit) {
  const int a = ActiveObjectOfGroup();
  if (a < 1 || a > ObjectCount) return false;
  object = a;
  bit = PickedGroupObject == a ? PickedGroup : 0;
  return true;
}

}  // namespace

int UvVariantCount(int type) { return type == 2 ? 3 : 2; }

void SetUvProjectionType(int type) {
  UvProjectionType = std::int16_t(std::clamp(type, 0, 3));
  if (UvProjectionVariant >= UvVariantCount(UvProjectionType)) UvProjectionVariant = 1;
}

bool UvCanApply() {
  const int a = ActiveObjectOfGroup();
  return a >= 1 && a <= ObjectCount && ObjectKind[a] == KindMesh;
}

bool UvHasMapping() {
  int object = 0, bit = 0;
  if (!NamedMapping(object, bit) || bit < 0 || bit > 30) return false;
  return (ObjectUvFlags[object] & (1u << bit)) != 0;
}

bool UvCanRemove() {
  int object = 0, bit = 0;
  if (!UvHasMapping() || !NamedMapping(object, bit)) return false;
  const int owner = PickedGroupObject == object ? PickedGroupObject : object;
  return ObjectKind[owner] != KindNurbsPatch;
}

void ApplyUVProjectionCommand() {
  if (!UvCanApply()) return;
  ApplyUVProjection(0);
  PushUndoStep(GeneralTexts[83]);
  PostPaintToTexturedViewports();
}

void RemoveUVProjectionCommand() {
  int object = 0, bit = 0;
  if (CurrentLayerObject[0] >= 1 && CurrentLayerObject[0] <= ObjectCount) {
    object = CurrentLayerObject[0];
    bit = CurrentLayerObject[1];
  } else if (PickedGroup != 0 && PickedGroupObject != 0) {
    object = PickedGroupObject;
    bit = PickedGroup;
  } else {
    object = ActiveObjectOfGroup();
  }
  if (object < 1 || object > ObjectCount || bit < 0 || bit > 30) return;
  ObjectUvFlags[object] &= ~(1u << bit);
  DrawHierarchyBox(1);
  PushUndoStep(GeneralTexts[84]);
  PostPaintToTexturedViewports();
}

int SetUvTemplateSize(bool width, double value) {
  const double rounded = std::isfinite(value) ? std::nearbyint(value) : MinTemplateSize;
  const int kept = int(std::clamp(rounded, double(MinTemplateSize), double(MaxTemplateSize)));
  (width ? UvTemplateWidth : UvTemplateHeight) = kept;
  return kept;
}

void HandleUVPanelCommand(int command, double number, bool checked) {
  switch (command) {
    case UvApplyCommand: ApplyUVProjectionCommand(); break;
    case UvWidthCommand: SetUvTemplateSize(true, number); break;
    case UvHeightCommand: SetUvTemplateSize(false, number); break;
    case UvAutoSizeCommand: UvTemplateAutoSize = checked ? 1 : 0; break;
    case UvVariantCommand0:
    case UvVariantCommand0 + 1:
    case UvVariantCommand0 + 2:
      UvProjectionVariant = std::int16_t(std::min(command - UvVariantCommand0, UvVariantCount(UvProjectionType) - 1));
      break;
    case UvRemoveCommand: RemoveUVProjectionCommand(); break;
    case UvAllEdgesCommand: UvTemplateAllEdges = checked ? 1 : 0; break;
    default: break;
  }
}

}  // namespace hv
