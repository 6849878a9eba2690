// Picking whole objects (object_pick.h).
#include "scenetree/object_pick.h"

#include "core/hooks.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"

namespace hv {

namespace {

// Applies the pick of one whole object to the shown and selected flags of the current object
// group. ShownFlag and SelectedFlag return references into tables indexed by object and
// CurrentObjectGroup, so other groups keep their state. ApplyObjectPick changes these flags
// together with the group's active object and marks the texture maps stale when visibility
// changes.
std::uint8_t& ShownFlag(int object) {
  return ObjectShownInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)];
}
std::uint8_t& SelectedFlag(int object) {
  return ObjectSelectedInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)];
}
bool NeverActive(int object) {
  return ObjectKind[std::size_t(object)] == KindBackground || CallIsAmbientOrParallelLight(object);
}

// Shows a hidden object; the texture maps of a newly shown one may be
// missing.
void Show(int object) {
  // The old flag is tested before it is overwritten, so picking an object that is already shown
  // does not mark the texture maps stale.
  if (ShownFlag(object) != 1) TextureMapsStale = 0xFF;
  ShownFlag(object) = 1;
}

}  // namespace

void ApplyObjectPick(int mode, int kind, int object) {
  if (object < 1 || object > ObjectCount) return;
  auto& active = GroupActiveObject[std::size_t(CurrentObjectGroup)];
  if (mode == 1 && (kind == 1 || kind == 4)) {
    if (ShownFlag(object) == 1) {
      ShownFlag(object) = 0;
      SelectedFlag(object) = 0;
      TextureMapsStale = 0xFF;
      // A hidden object must not stay active; 0 means that the group has no active object.
      if (active == object) active = 0;
      ClearObjectSubSelection(object);
    } else {
      Show(object);
      // An object reappearing below a selected ancestor joins the selection.
      if (IsAncestorSelected(object)) SelectedFlag(object) = 1;
    }
    return;
  }
  if (mode == 1 && kind == 2) {
    if (NeverActive(object)) return;
    Show(object);
    SelectedFlag(object) = 1;
    active = object;
    const int position = ListPositionOfObject(object);
    // Position 0 skips the loop. With position 3 and subtree end 5, positions 4 and 5 are visited;
    // hidden ones stay unselected.
    for (int p = position + 1; position != 0 && p <= SubtreeEndPosition(position); ++p) {
      const int child = ObjectTreeOrder[std::size_t(p)];
      if (ShownFlag(child) == 1) SelectedFlag(child) = 1;
    }
    return;
  }
  if (mode != 2) return;
  for (int o = 1; o <= ObjectCount; ++o) {
    SelectedFlag(o) = 0;
    ClearObjectSubSelection(o);
  }
  Show(object);
  SelectedFlag(object) = 1;
  active = NeverActive(object) ? 0 : object;
}

bool IsPlaceableObject(int object) {
  if (object < 1 || object > ObjectCount) return false;
  if (ObjectKind[std::size_t(object)] == KindBackground) return false;
  return !CallIsAmbientOrParallelLight(object);
}

}  // namespace hv
