// The Options dialog of the File menu: three pages (general: the length of
// the recent-file list, the undo limits and the temporary folder; folders:
// the six image search folders; image: the JPG quality), on dialog host 4.
// There is no Cancel: the close box acts as OK, every change made stays
// and the settings file is written when the dialog closes. Out-of-range
// numbers are clamped and shown clamped.
//
// Also the path shortener of the menus and messages.
//
// Main thread only.
//
// Contents: state / the dialog / path text
#pragma once

#include "ui/dialog_ids.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hv {

// ---- State -------------------------------------------------------------------

// The page shown (0 general, 1 folders, 2 image), kept for the next opening.
inline std::int16_t OptionsPage = 0;

// Fixed gadget ids (commands) of the dialog.
enum OptionsGadgetId : int {
  OptionsJpgQuality = 1,
  OptionsFirstTab = 2,  // 2, 3, 4
  OptionsRecentLength = 6,
  OptionsUndoSteps = 7,
  OptionsUndoMemory = 8,
  OptionsSystemTemp = 9,
  OptionsOwnTemp = 10,
  OptionsTempFolder = 12,
  OptionsFirstBitmapFolder = 13,  // 13..18
  OptionsOk = 50,
};

// The ranges the dialog keeps its values in.
constexpr int RecentLengthMin = 1;
constexpr int RecentLengthMax = 10;
constexpr int UndoStepsMin = 5;
constexpr int UndoStepsMax = 98;
constexpr int UndoMemoryMinMb = 128;
constexpr int UndoMemoryMaxMb = 2047;
constexpr int JpgQualityMin = 1;
constexpr int JpgQualityMax = 100;

// ---- The dialog ------------------------------------------------------------------

void ShowOptionsDialog();
// Builds the tabs, the page frame and the OK button.
void BuildOptionsFrame();
// mode 1 creates the page's gadgets, 0 deletes them.
void ShowOptionsGeneralTab(int mode);
void ShowOptionsFoldersTab(int mode);
void ShowOptionsImageTab(int mode);
void RunOptionsDialogLoop();
// One command of the dialog; false once it ends the dialog (OK, close box).
bool HandleOptionsCommand(int command);
// An empty or missing temporary folder switches the own folder off.
void CheckTempFolder();
// The folder dialog started at the folder; the folder chosen (with its
// trailing separator), or the given one when nothing usable was chosen.
std::string ChooseFolder(const std::string& folder);
// The steps after the loop: the recent list, the undo limits, the settings
// file, the window, the image maps.
void CloseOptionsDialog(int recentCountAtOpening);

// ---- Path text ----------------------------------------------------------------------

// The text as it is when it has at most n characters, else its first 6
// characters, "..." and its last n - 9 characters (n in all). Header-only,
// so that the exporters' messages use it too.
inline std::string ShortenPathText(std::string_view text, int n) {
  if (int(text.size()) <= n) return std::string(text);
  // Too short a limit for the "..." form: the head alone.
  if (n < 9) return std::string(text.substr(0, std::size_t(n < 0 ? 0 : n)));
  std::string shortened(text.substr(0, 6));
  shortened += "...";
  shortened += text.substr(text.size() - std::size_t(n - 9));
  return shortened;
}

}  // namespace hv
