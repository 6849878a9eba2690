// The full-window profile editor of main-loop states 5 (extrusion) and 8
// (lathe), with its own control over the viewport area and its own menu
// bar (whose item words are in app/menu_bar.h).
//
// This is the least form until the editor is built: it runs the frame's
// loop protocol until its menu's "leave" item or a mode change ends it.
#pragma once

namespace hv {

// Creates the editor's control over the viewport area and its back buffer.
void CreateProfileViewport();
// Deletes the control with its background picture and back buffer (at
// exit while the editor is open).
void DestroyProfileViewport();
// Runs the editor until it is left; ProfileEditorVariant chooses the kind.
void RunProfileEditor();

}  // namespace hv
