// The Options dialog (options_dialog.h).
//
// Contents: state / frame / pages / loop and commands / folders / closing /
// opening

#include "app/options_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/defaults.h"
#include "ui/dialog_hosts.h"
#include "app/layouts.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/redraw.h"
#include "app/startup.h"
#include "core/numbers.h"
#include "edit/viewport_mouse.h"
#include "persist/file_checks.h"
#include "persist/file_dialogs.h"
#include "persist/project_file.h"
#include "persist/settings_file.h"
#include "persist/undo.h"
#include "persist/undo_history.h"
#include "persist/undo_limits.h"
#include "platform/files.h"
#include "raytrace/texture_maps.h"
#include "ui/alerts.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"

namespace hv {

// ---- State ------------------------------------------------------------------------

namespace {

constexpr int OptionsHelpContext = 660;
// The text array has one element more than this, so that a text's index equals its line number in
// the section.
constexpr int OptionsTextCount = 12;
// The buttons edit BitmapPaths[0] to [5]. Slot 6 lies outside them, as AddRecentFile keeps the
// project's path there.
constexpr int BitmapFolderButtons = 6;

// Lines 1..12 of the dialog's language section, kept while it is open: the
// folder dialog and the messages reload the shared text table.
std::array<std::string, OptionsTextCount + 1> g_texts;
// The gadget of each command of the dialog (0 while it is not shown).
std::array<int, OptionsOk + 1> g_gadget{};
// The tinted texts of the general and folders pages (no command).
int g_tempText = 0;
int g_foldersText = 0;

// All positions are computed from the character width and the line height, so the layout grows
// with the interface font. With a line height of 16 the frame starts at 37, the first row at 53,
// and rows are 20 apart.
int Cw() { return UiCharWidth; }
int Lh() { return UiLineHeight; }
int FrameTop() { return Lh() * 2 + 5; }
int FirstRowY() { return FrameTop() + Lh(); }
int RowPitch() { return Lh() + 4; }
int PageX() { return Cw() * 2; }
int PageRight() { return Cw() * 42; }

// Clearing the entry matters as much as deleting the gadget: the other functions take a nonzero
// entry to mean that the gadget is on screen. A command that is not shown is passed over.
void Forget(int command) {
  if (g_gadget[std::size_t(command)] != 0) DeleteGadget(g_gadget[std::size_t(command)]);
  g_gadget[std::size_t(command)] = 0;
}

void ForgetText(int* id) {
  if (*id != 0) DeleteGadget(*id);
  *id = 0;
}

// The gadget is filed under its command, which is how ShowNumber and Forget find it later.
int NumberField(int command, int textLine, int y, int value) {
  const int id = CreateNumberFieldGadget(DialogHostWindow, command, 0, 5, PageX(), y, Cw() * 40,
                                         g_texts[std::size_t(textLine)], std::to_string(value), 1);
  g_gadget[std::size_t(command)] = id;
  return id;
}

// Writes the value actually stored back into the field, so that an entry outside the range is seen
// to be corrected.
void ShowNumber(int command, int value) {
  if (g_gadget[std::size_t(command)] != 0)
    SetFieldGadgetText(g_gadget[std::size_t(command)], std::to_string(value));
}

void ShowTempFolder() {
  const int button = g_gadget[OptionsTempFolder];
  if (button == 0) return;
  // Without the right to use an own folder the button stays blank, whatever TempFolder holds.
  if (!AdministratorOrOldSystem) {
    SetGadgetCaption(button, "");
    return;
  }
  SetGadgetCaption(button, GetTextFittedToGadget(button, TempFolder));
  InvalidateGadget(DialogHostWindow, button);
}

// The whole part of the field's number, in the range.
int WholeInRange(double value, int low, int high) {
  // A value that is not finite counts as the lower limit. The clamp is done on the double, before
  // the conversion, because converting a number too large for int is undefined. 12.9 becomes 12.
  const double whole = std::floor(std::isfinite(value) ? value : low);
  return int(std::clamp(whole, double(low), double(high)));
}

}  // namespace

// ---- Frame ------------------------------------------------------------------------------

void BuildOptionsFrame() {
  const int cw = Cw(), lh = Lh();
  const int group = GetFreeRadioGroupNumber(DialogHostWindow);
  // Each tab is a quarter of the frame's width, and neighbours overlap by one pixel to share an
  // edge. With characters 8 wide the tabs are 86 wide and start at 8, 93 and 178.
  const int tabWidth = (cw * 43) / 4;
  for (int page = 0; page < 3; ++page) {
    const int command = OptionsFirstTab + page;
    int style = ButtonStyleTab | ButtonStyleRadio;
    // The page number outlives the dialog, so the tab marked is the one last open.
    if (page == OptionsPage) style |= ButtonStyleChecked;
    g_gadget[std::size_t(command)] =
        CreateButtonGadget(DialogHostWindow, command, cw + page * (tabWidth - 1), lh, tabWidth, lh + 5,
                           g_texts[std::size_t(2 + page)], style, group, "", "");
  }
  // ShowOptionsDialog computes its window height from the same 14 lines and 8 pixels; the two have
  // to change together.
  const int frameBottom = lh * 14 + 8;
  CreateLabelGadget(DialogHostWindow, cw, FrameTop(), cw * 43, frameBottom - FrameTop() + 1, "",
                    AlignLeft, LabelStyleFramed);
  g_gadget[OptionsOk] = CreateButtonGadget(DialogHostWindow, OptionsOk, cw, frameBottom + lh / 2 + 2,
                                           cw * 43, lh + 4, AlertButtonText, ButtonStyleDefault, 0,
                                           "", "");
}

// ---- Pages ----------------------------------------------------------------------------------

void ShowOptionsGeneralTab(int mode) {
  // Mode 0 takes the page's gadgets away, any other mode creates them. The current settings are
  // read at creation, so a page shown again has the present values.
  if (mode == 0) {
    for (int command : {OptionsRecentLength, OptionsUndoSteps, OptionsUndoMemory, OptionsSystemTemp,
                        OptionsOwnTemp, OptionsTempFolder})
      Forget(command);
    ForgetText(&g_tempText);
    return;
  }
  const int lh = Lh();
  const int y = FirstRowY();
  // RecentCount is a last index and UndoMax counts one state more than the steps, so the fields
  // show them shifted by one. HandleOptionsCommand undoes the shift.
  NumberField(OptionsRecentLength, 5, y, RecentCount + 1);
  NumberField(OptionsUndoSteps, 6, y + RowPitch(), UndoMax - 1);
  NumberField(OptionsUndoMemory, 7, y + 2 * RowPitch(), UndoMemoryMax);
  const int textY = y + 2 * RowPitch() + lh * 2 + 4;
  g_tempText = CreateTintedTextGadget(DialogHostWindow, PageX(), textY, g_texts[8]);
  // Both radio buttons get this one group number, so that choosing one releases the other.
  const int group = GetFreeRadioGroupNumber(DialogHostWindow);
  const int radioY = textY + lh + 4;
  g_gadget[OptionsSystemTemp] =
      CreateButtonGadget(DialogHostWindow, OptionsSystemTemp, PageX(), radioY, 0, lh + 4, g_texts[9],
                         ButtonStyleRadio | (OwnTempFolderOn == 0 ? ButtonStyleChecked : 0), group, "", "");
  const int ownY = radioY + lh + 4;
  const int own =
      CreateButtonGadget(DialogHostWindow, OptionsOwnTemp, PageX(), ownY, 0, lh + 4, g_texts[10],
                         ButtonStyleRadio | (OwnTempFolderOn == 1 ? ButtonStyleChecked : 0), group, "", "");
  g_gadget[OptionsOwnTemp] = own;
  // The folder button starts one character right of the radio button's real edge, which depends on
  // its translated text. It ends at the page's right margin but stays at least one character wide,
  // however long that text is.
  const int left = (own != 0 ? GadgetRight[own] : PageX()) + Cw();
  g_gadget[OptionsTempFolder] = CreateButtonGadget(DialogHostWindow, OptionsTempFolder, left, ownY - 2,
                                                   std::max(PageRight() - left, Cw()), lh + 4, "",
                                                   ButtonStylePush, 0, "", "");
  // Only those who may write the program folder get an own temporary
  // folder.
  if (!AdministratorOrOldSystem) {
    SetGadgetEnabled(own, 0);
    SetGadgetEnabled(g_gadget[OptionsTempFolder], 0);
  }
  // The caption is set last because fitting the path needs the finished button.
  ShowTempFolder();
}

void ShowOptionsFoldersTab(int mode) {
  if (mode == 0) {
    for (int k = 0; k < BitmapFolderButtons; ++k) Forget(OptionsFirstBitmapFolder + k);
    ForgetText(&g_foldersText);
    return;
  }
  const int lh = Lh();
  const int textY = FrameTop() + lh;
  g_foldersText = CreateTintedTextGadget(DialogHostWindow, PageX(), textY, g_texts[11]);
  for (int k = 0; k < BitmapFolderButtons; ++k) {
    const int command = OptionsFirstBitmapFolder + k;
    // With a line height of 16 the six buttons start at 70 and follow every 24 pixels. The last
    // ends at 210, inside the frame's bottom edge at 232.
    const int id = CreateButtonGadget(DialogHostWindow, command, PageX(), textY + lh + 1 + k * (lh + 8),
                                      Cw() * 40, lh + 4, "", ButtonStylePush, 0, "", "");
    g_gadget[std::size_t(command)] = id;
    // The path is fitted to the button's width, so the gadget must exist before its caption can be
    // worked out.
    if (id != 0) SetGadgetCaption(id, GetTextFittedToGadget(id, BitmapPaths[std::size_t(k)]));
  }
}

void ShowOptionsImageTab(int mode) {
  if (mode == 0) {
    Forget(OptionsJpgQuality);
    return;
  }
  NumberField(OptionsJpgQuality, 12, FirstRowY(), JpgQuality);
}

namespace {

void ShowPage(int page, int mode) {
  // Any page other than 0 and 1 counts as the image page; ShowOptionsDialog limits the remembered
  // number beforehand.
  if (page == 0) ShowOptionsGeneralTab(mode);
  else if (page == 1) ShowOptionsFoldersTab(mode);
  else ShowOptionsImageTab(mode);
}

}  // namespace

// ---- Folders ---------------------------------------------------------------------------------

std::string ChooseFolder(const std::string& folder) {
  // This overwrites the shared text table, which is why the dialog works from its own copy in
  // g_texts.
  LoadLanguageSection(88, 1, 1);
  const std::string title = LanguageTexts[1];
  // The folder dialog starts in the given folder.
  const std::string kept = LastDialogPath;
  // The path is changed only for this one call and put back afterwards, so other file dialogs
  // still start where they last were.
  LastDialogPath = FolderOf(folder) + "*.*";
  ShowFileDialog(DialogHostWindow, FileDialogFolder, "*", title);
  LastDialogPath = kept;
  // When no path comes back, or one that the check does not accept, the caller gets its old folder
  // and can assign the result without a test of its own.
  if (CurrentFilePath.empty() || ValidateFilePath(CurrentFilePath, false, false) != 1) return folder;
  return FolderOf(CurrentFilePath);
}

void CheckTempFolder() {
  // Keeps the rule that the own folder is on only while TempFolder names an existing folder.
  // Otherwise the path is emptied, the setting returns to the system folder, and the radio button
  // follows if it is shown.
  if (TempFolder.empty() || !FolderExists(TempFolder)) {
    TempFolder.clear();
    if (OwnTempFolderOn == 1) {
      OwnTempFolderOn = 0;
      if (g_gadget[OptionsSystemTemp] != 0) SelectRadioGadget(g_gadget[OptionsSystemTemp], 1);
    }
  }
  ShowTempFolder();
}

// ---- Loop and commands -------------------------------------------------------------------------

bool HandleOptionsCommand(int command) {
  switch (command) {
    case OptionsJpgQuality:
      // The quality is rounded to the nearest whole number, whereas the other number fields cut
      // the fraction off.
      JpgQuality = std::int16_t(std::clamp<std::int32_t>(RoundToInt32(GadgetResultNumber), JpgQualityMin,
                                                         JpgQualityMax));
      ShowNumber(command, JpgQuality);
      break;
    case OptionsFirstTab:
    case OptionsFirstTab + 1:
    case OptionsFirstTab + 2:
      // A click on the open tab changes nothing. Otherwise the old page must go before OptionsPage
      // changes, because that number says which gadgets to delete.
      if (OptionsPage != command - OptionsFirstTab) {
        ShowPage(OptionsPage, 0);
        OptionsPage = std::int16_t(command - OptionsFirstTab);
        ShowPage(OptionsPage, 1);
      }
      break;
    case OptionsRecentLength: {
      const int length = WholeInRange(GadgetResultNumber, RecentLengthMin, RecentLengthMax);
      ShowNumber(command, length);
      // Only the limit changes here: a length of 5 is stored as 4. The entries beyond it are
      // removed when the dialog closes, so a length lowered and raised again loses nothing.
      RecentCount = length - 1;
      break;
    }
    case OptionsUndoSteps: {
      const int steps = WholeInRange(GadgetResultNumber, UndoStepsMin, UndoStepsMax);
      ShowNumber(command, steps);
      // One more than the steps is stored, because the count includes the current state. Steps
      // over the limit are dropped at closing.
      UndoMax = steps + 1;
      break;
    }
    case OptionsUndoMemory:
      UndoMemoryMax = WholeInRange(GadgetResultNumber, UndoMemoryMinMb, UndoMemoryMaxMb);
      ShowNumber(command, UndoMemoryMax);
      break;
    case OptionsSystemTemp:
      OwnTempFolderOn = 0;
      break;
    case OptionsOwnTemp:
      OwnTempFolderOn = 1;
      // The setting is switched on first and then tested: if it is off again after the check,
      // there was no usable folder.
      CheckTempFolder();
      if (OwnTempFolderOn == 0) {
        // No folder yet: the user chooses one, and the own folder is on
        // once there is one.
        TempFolder = ChooseFolder(TempFolder);
        CheckTempFolder();
        // The first check moved the mark to the system folder's radio button, so it has to be set
        // back here. If the user chose nothing, TempFolder is still empty and the system folder
        // stays selected.
        if (!TempFolder.empty() && g_gadget[OptionsOwnTemp] != 0) {
          OwnTempFolderOn = 1;
          SelectRadioGadget(g_gadget[OptionsOwnTemp], 1);
        }
      }
      break;
    case OptionsTempFolder:
      TempFolder = ChooseFolder(TempFolder);
      CheckTempFolder();
      break;
    case OptionsOk:
      // This is the one command that answers false; every other one, even an unknown number, keeps
      // the dialog open.
      return false;
    default:
      if (command >= OptionsFirstBitmapFolder && command < OptionsFirstBitmapFolder + BitmapFolderButtons) {
        std::string& path = BitmapPaths[std::size_t(command - OptionsFirstBitmapFolder)];
        path = ChooseFolder(path);
        if (g_gadget[std::size_t(command)] != 0) SetGadgetCaptionFitted(g_gadget[std::size_t(command)], path);
        // Maps that are not loaded yet will be read from the new folder anyway, so only loaded
        // ones need the flag that CloseOptionsDialog acts on.
        if (TextureMapsLoaded) ChangeMade = 255;
      }
      break;
  }
  return true;
}

void RunOptionsDialogLoop() {
  // Messages other than gadget commands, and negative command numbers, are answered with true and
  // change nothing. The last function gives the same answer as the OK button.
  RunDialogHostLoop(
      DialogHostWindow, OptionsHelpContext,
      [](int message, int command) {
        if (message != GadgetCommandMessage || command < 0) return true;
        return HandleOptionsCommand(command);
      },
      [] { return HandleOptionsCommand(OptionsOk); });
}

// ---- Closing ------------------------------------------------------------------------------------

void CloseOptionsDialog(int recentCountAtOpening) {
  // Only a shortened list needs work. Going from last index 9 to 4 empties slot 5 and all after
  // it, so that the dropped paths are neither shown nor come back if the list is lengthened later.
  if (RecentCount < recentCountAtOpening) {
    for (int i = RecentCount + 1; i < RecentProjectSlots; ++i) RecentProjects[std::size_t(i)].clear();
    RebuildRecentFileMenu(recentCountAtOpening);
  }
  // The oldest steps go until the new limit holds; the current step keeps
  // naming the state the scene is in.
  while (UndoCount > UndoMax) {
    const int before = UndoCount;
    DropOldestUndoStep();
    // If a call removes no step the loop gives up, since it would otherwise never end.
    if (UndoCount >= before) break;
  }
  // The memory limit comes second, so it is applied to the steps that the count limit has left.
  TrimUndoToMemoryLimit();
  // The log must not name the files of the steps dropped.
  UpdateUndoControls();
  WriteActivityLog();
  SaveSettingsFile(0);
  // The page's gadgets are deleted while their window still exists; the table is cleared
  // afterwards so that no id outlives the dialog.
  ShowPage(OptionsPage, 0);
  CloseDialogHost(DialogHostWindow, OptionsDialogId, MainFormNumber);
  g_gadget.fill(0);
  if (ChangeMade) {
    // The image maps come from other folders now: they are loaded again
    // before the next render, and the textured views are drawn again.
    TextureMapsStale = 255;
    for (int v = 1; v <= ViewportCount; ++v) {
      const ViewportRecord& record = ViewportRecords[std::size_t(v)];
      if (record.Window == 0 || !WindowExists(record.Window)) continue;
      // Views in a display mode up to 1, or with textures off, do not show the image maps and need
      // no repaint.
      if (record.DisplayMode <= 1 || record.Textures == 0) continue;
      MarkViewport(v, true);
      PostPaintToViewport(v);
    }
  }
}

// ---- Opening --------------------------------------------------------------------------------------

void ShowOptionsDialog() {
  // Taken before the dialog can change RecentCount; closing compares against it to see whether the
  // list became shorter.
  const int recentAtOpening = RecentCount;
  GadgetLastEdited = 0;
  LoadLanguageSection(204, 1, OptionsTextCount);
  for (int line = 1; line <= OptionsTextCount; ++line) g_texts[std::size_t(line)] = LanguageTexts[std::size_t(line)];
  const int cw = Cw(), lh = Lh();
  const int width = cw * 45 + 6;
  // With a line height of 16 the inner height is 273. The OK button ends at 262, which leaves 11
  // pixels below it.
  const int height = DialogCaptionAndFrameHeight() + (lh + lh * 13 + 8) + lh / 2 + lh / 2 + lh + 9;
  // If the window cannot be opened, no setting has been touched yet and there is nothing to close.
  if (OpenDialogHost(DialogHostWindow, OptionsDialogId, g_texts[1], width, height, MainFormNumber) == 0)
    return;
  // Cleared so that closing reacts only to folders changed during this opening.
  ChangeMade = 0;
  g_gadget.fill(0);
  // The number may come from earlier use; it is limited to the three pages before it selects a tab
  // and a page.
  OptionsPage = std::int16_t(std::clamp<int>(OptionsPage, 0, 2));
  BuildOptionsFrame();
  ShowPage(OptionsPage, 1);
  RunOptionsDialogLoop();
  // Most settings were already changed while the loop ran; this call trims the lists to the new
  // limits and saves.
  CloseOptionsDialog(recentAtOpening);
}

}  // namespace hv
