// The background editor, as the menus and toolbars call it: a modal dialog
// on the dialog host window that records one undo step on close when
// something changed.
#pragma once

namespace hv {

void ShowBackgroundEditor();

// The recent-folder choice of the background editor's preset library.
void SelectRecentBackgroundFolder(int item);

// One command of the open background editor (a button, tab, check box,
// slider, field or swatch id with GadgetResultNumber); false ends it.
bool HandleBackgroundEditorCommand(int command);

}  // namespace hv
