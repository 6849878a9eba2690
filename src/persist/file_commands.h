// The five file commands of the File menu (open, merge, save, save as,
// save selection) for the dispatcher, the recent-file items, the
// command-line file at start-up and the save question of New and Exit.
//
// This is the least form until the file commands are built: projects
// ("*.qzo") are opened, merged and saved through the project reader and
// writer; the import and export formats and the project browser's own
// dialogs are not offered yet.
#pragma once

namespace hv {

// Runs the command of the menu item id. Open asks before a changed scene is
// replaced; with StartFilePresent set it takes StartFile instead of asking
// for a path. Save writes to the current project's file (the first recent
// entry) and asks for a path only when there is none or SaveNeedsFileName
// is set. The path used is left in CurrentFilePath, "" when the dialog was
// cancelled; a save that succeeded clears SceneModified. Failures are
// reported by the reader and writer.
void RunFileCommand(int itemId);
// True when at least one object is shown in the current object group.
bool AnyObjectShownInGroup();

}  // namespace hv
