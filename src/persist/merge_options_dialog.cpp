// The merge-options dialog (merge_options_dialog.h).
#include "persist/merge_options_dialog.h"

#include <array>
#include <cstdint>

#include "persist/project_blocks.h"
#include "persist/project_library.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// A check box: its command, its text line, the choice it sets and the
// pre-scan flag without which it is greyed.
struct MergeBox {
  int command;
  int textLine;
  // Points at the MergeTake* value itself, so a click stores the choice at once and OK has nothing
  // left to copy.
  std::int16_t* choice;
  const std::uint8_t* fileHas;
};
// The order is the order on screen: the index picks the row offset in BuildMergeOptionsControls
// and the slot in g_boxGadget, so entries and offsets have to change together.
const std::array<MergeBox, 5> MergeBoxes = {{
    {MergeCameraBox, 3, &MergeTakeCamera, &FileHasCamera},
    {MergeBackgroundBox, 4, &MergeTakeBackground, &FileHasBackground},
    {MergeGridPlanesBox, 5, &MergeTakeGridPlanes, &FileHasGridPlane},
    {MergeParallelLightsBox, 6, &MergeTakeParallelLights, &FileHasParallelLight},
    {MergeAmbientLightBox, 7, &MergeTakeAmbientLight, &FileHasAmbientLight},
}};
// Gadget numbers by MergeBoxes index; 0 means that there is no gadget, which the loop and the
// command handler both test for.
std::array<int, 5> g_boxGadget{};

int OwnerForm() {
  return CurrentDialogId == ProjectBrowserDialogId ? DialogHostWindow : MainWindowNumber;
}

// True keeps the dialog loop running, so messages other than gadget commands are passed over;
// false comes from MergeOptionsOk alone.
bool HandleMessage(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  return HandleMergeOptionsCommand(command);
}

}  // namespace

void BuildMergeOptionsControls() {
  const WindowId window = NestedDialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int h = lh + 4;
  CreateLabelGadget(window, cw, lh, 48 * cw, 9 * h, "", AlignLeft, LabelStyleFramed);
  CreateTextGadget(window, 2 * cw, lh + lh / 2, LanguageTexts[2]);
  // Camera and background, a gap, then the objects that stay or go.
  const std::array<int, 5> steps = {0, 1, 3, 4, 5};
  // With a line height of 16 the row pitch h is 20: background sits at 48 + 20 = 68 and grid
  // planes at 48 + 60 = 108, which leaves the row at 88 empty.
  for (std::size_t n = 0; n < MergeBoxes.size(); ++n) {
    const MergeBox& box = MergeBoxes[n];
    g_boxGadget[n] = CreateButtonGadget(window, box.command, 2 * cw, 3 * lh + steps[n] * h, 44 * cw, lh,
                                        LanguageTexts[std::size_t(box.textLine)], ButtonStyleCheckBox, 0,
                                        "", "");
  }
  CreateTextGadget(window, 2 * cw, 3 * lh + 6 * h, LanguageTexts[8]);
  CreateButtonGadget(window, MergeOptionsOk, 17 * cw, lh + 9 * h + lh / 2, 16 * cw, lh + 6,
                     LanguageTexts[9], ButtonStyleDefault, 0, "", "");
}

bool HandleMergeOptionsCommand(int command) {
  if (command == MergeOptionsOk) return false;
  for (std::size_t n = 0; n < MergeBoxes.size(); ++n) {
    if (MergeBoxes[n].command != command) continue;
    // The state is read back from the gadget instead of being toggled here, so the choice cannot
    // drift from what the box shows.
    const int id = g_boxGadget[n];
    *MergeBoxes[n].choice = std::int16_t(id != 0 && GadgetChecked[id] == 1 ? 1 : 0);
  }
  return true;
}

// Runs after BuildMergeOptionsControls, which supplies the gadget numbers. Each choice is cleared
// before its box, so one that the user leaves alone counts as not taken.
void RunMergeOptionsLoop() {
  for (std::size_t n = 0; n < MergeBoxes.size(); ++n) {
    *MergeBoxes[n].choice = 0;
    if (g_boxGadget[n] != 0) {
      SetGadgetChecked(g_boxGadget[n], 0, 0);
      SetGadgetEnabled(g_boxGadget[n], *MergeBoxes[n].fileHas ? 1 : 0);
    }
  }
  RunDialogHostLoop(NestedDialogHostWindow, MergeOptionsHelpContext, HandleMessage);
}

void ShowMergeOptionsDialog() {
  SetMousePointer(PointerNormal);
  // Read again here: whatever ran since the merge command may have loaded
  // other texts.
  LoadLanguageSection(MergeOptionsSection, 1, 9);
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int frame = DialogCaptionAndFrameHeight();
  // For a line height of 16 this is the frame plus 16 + 180 + 32 + 10 = 238; the OK button ends at
  // 204 + 22 = 226, inside it.
  const int height = frame + lh + 9 * (lh + 4) + 2 * lh + 10;
  const int owner = OwnerForm();
  if (OpenDialogHost(NestedDialogHostWindow, MergeOptionsDialogId, LanguageTexts[1],
                                      50 * cw + 6, height, owner) != 0) {
    BuildMergeOptionsControls();
    RunMergeOptionsLoop();
    // The numbers belong to the gadgets of the window being closed, so they are dropped with it.
    g_boxGadget.fill(0);
    CloseDialogHost(NestedDialogHostWindow, MergeOptionsDialogId, owner);
  }
  SetMousePointer(PointerBusy);
}

}  // namespace hv
