// The scene tree's dialogs and its side-panel box as the application frame
// calls them: object properties, and hiding the hierarchy box around the
// full-window profile editor.
#pragma once

namespace hv {

// Each runs its modal dialog and records an undo step when something
// changed.
void ShowObjectPropertiesDialog();
// Hide, or show and re-place, the main hierarchy box.
void HideHierarchyBox();
void ShowHierarchyBox();
// Releases the box's controls and its back buffer (at exit).
void ReleaseHierarchyBox();

}  // namespace hv
