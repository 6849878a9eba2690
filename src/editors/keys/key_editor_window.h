// The animation key editor window (dialog 35 in host window 4): the
// editor's tree box (hierarchy box 3) on the left, the key area with its
// frame ruler beside it, the command panel on the right and the render,
// length, path and motion-blur groups below. Its commands are those of
// animation/key_editor.h, its undo steps and clipboard those of
// editors/keys/key_editor_files.h; the length dialog is key_length_dialog.h.
//
// Main thread only.
#pragma once

#include "platform/window.h"

namespace hv {

// Runs the editor until it is closed; on a change the scene is evaluated
// at the current frame and one project undo step is recorded.
void ShowAnimationEditor();

// What the dialog host hands the open editor: a press in its window (the
// ruler and the splitter), a choice of its pop-up menu, and the paint of
// its frame before the gadgets.
void HandleAnimRulerClick(int button, int shift);
void HandleAnimEditorMenu(int item);
void PaintAnimEditorFrame(WindowId window);

// Draws the ruler and the key area (after any change of keys, selection,
// range, zoom or scroll; the tree box calls it when it scrolls).
void DrawAnimEditorTracks();
void DrawAnimEditorRuler();

}  // namespace hv
