// The scene tree's side-panel box as the application frame calls it:
// hiding the hierarchy box around the full-window profile editor.
#pragma once

namespace hv {

// Hide, or show and re-place, the main hierarchy box.
void HideHierarchyBox();
void ShowHierarchyBox();
// Releases the box's controls and its back buffer (at exit).
void ReleaseHierarchyBox();

}  // namespace hv
