// The merge-options dialog (dialog 43 in host window 8): which of the
// scene-wide objects the pre-scan found in a merged file (camera,
// background, grid planes, parallel lights, ambient light) the merge takes
// over. It sets the MergeTake* choices (project_blocks.h); what the file
// does not hold is greyed and stays 0.
#pragma once

#include "ui/dialog_ids.h"

namespace hv {

constexpr int MergeOptionsHelpContext = 6;
// The language section the merge command loads before the read.
constexpr int MergeOptionsSection = 101;

enum MergeOptionsCommand : int {
  MergeGridPlanesBox = 2,
  MergeCameraBox = 3,
  MergeBackgroundBox = 4,
  MergeAmbientLightBox = 5,
  MergeParallelLightsBox = 7,
  MergeOptionsOk = 10,
};

// Shows the dialog modally with the normal pointer (the busy one after)
// over the project browser when it is open, else over the main window.
void ShowMergeOptionsDialog();

// The dialog's parts: the gadgets; the loop (all choices 0 and the boxes of
// what the file lacks greyed on entry, the close box as OK); one command
// (false for OK).
void BuildMergeOptionsControls();
void RunMergeOptionsLoop();
bool HandleMergeOptionsCommand(int command);

}  // namespace hv
