// Object-level commands of the edit menu, the viewport and hierarchy-box
// context menus and the mode key handlers. They work on the current object
// group; each that changes something redraws and records one undo step
// titled with a general text; one that finds nothing to change ends
// silently.
#pragma once

#include <cstdint>

namespace hv {

// ---- Selection and visibility (undo title: general text 77) -----------------

// Deselects every object and clears the active object and the point/facet
// selection (the latter always).
void DeselectAllObjects();
// Shows every hidden object, selecting one whose ancestor is selected.
void ShowAllObjects();
// Selects every shown object; makes one active when the group has none.
void SelectAllVisibleObjects();
// Hides the selected objects (or the active one under ContextMenuObjectOnly).
void HideSelectedObjects();
// Hides every shown object.
void HideAllObjects();

// ---- Duplicate and delete ----------------------------------------------------

// type 0 plain copy, 1 mirrored in y, 2 mirrored in x, 3 copy of the
// displayed shape (other values keep the last mode). Undo title: general
// text 45 when copies were made, else 77.
void DuplicateObjects(int type);
// The Delete menu item and the Delete key.
void HandleDeleteMenuItem();
void HandleDeleteKey();

// ---- Hide flags ----------------------------------------------------------------

// Stores value (0 or 1) in the hide-in-viewports (">HV_ON") or hide-in-render
// (">HR_ON") flag of one object (object != 0), of the active object under
// ContextMenuObjectOnly, or of the selected objects; the pair of a fire
// object and its fire light follows. withUndo records a step (general text
// 77). The background never takes the viewport flag; the camera, the
// background and null objects never take the render flag.
void SetHideInViewportsOfSelected(std::uint8_t value, int object, bool withUndo);
void SetHideInRenderOfSelected(std::uint8_t value, int object, bool withUndo);

// The view-centre commands live with the edit mode's tools
// (app/view_commands.h), and grouping with the helper object
// (generators/group_command.h).

}  // namespace hv
