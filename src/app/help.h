// Help, New project and Exit: the help pages opened by topic in the
// desktop's browser, the New command and the Exit command with the save
// question they share.
//
// The help is a folder of HTML pages beside the program (help/), one page
// per topic, with the start page index.html. Every dialog's F1 and the Help
// menu open a page; a missing page or browser is reported with the page's
// path, also when the opener fails only seconds later.
//
// Main thread only.
//
// Contents: help / the save question / New and Exit
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// ---- Help ------------------------------------------------------------------

// ShowHelp's code for a page by context number (the dialogs' F1).
constexpr int HelpContextCode = 1;
// The message shown when no program opened a help page (its path follows).
constexpr int HelpNotOpenedSection = 299;
// The code that closes every help window; nothing assigns it, so it is 0.
inline std::int16_t HelpCloseAllCode = 0;
// The context that the Help menu's context-help item opens.
constexpr int ContextHelpContext = 250;

// Code 1: the page of the context; MenuItemHelpContents: the start page;
// MenuItemHelpContext: context 250; HelpCloseAllCode: closes the help
// (nothing to do for pages shown by the desktop's browser). Any other code
// does nothing.
void ShowHelp(int code, int context);
// Queues the "not opened" message for every help page whose opener failed
// only after ShowHelp had counted it as started (an opener that takes
// seconds to find no browser). Every loop pass calls it.
void ReportLateHelpFailures();
// The page file of a context number (relative to HelpFolder), "" for a
// context without a page of its own (ShowHelp then opens the start page).
std::string HelpPageOfContext(int context);
// Every context number that has a page of its own, ascending.
const int* HelpContexts(int* count);

// ---- The save question -----------------------------------------------------

enum SaveQuestionResult : int {
  SaveQuestionCancel = 0,    // the command does nothing more
  SaveQuestionContinue = 1,  // saved, discarded or nothing to save
};
// Asks whether to save the changed project (nothing is asked when the scene
// is unchanged). Yes saves through the Save command and continues only when
// the save succeeded: a cancelled file dialog, a refused path or a failed
// write keeps everything as it is and cancels the command.
int AskToSaveChanges();

// ---- New and Exit ------------------------------------------------------------

// The New command: after the save question, an empty scene with the default
// camera, background and lights, the default project name in the folder of
// the previous project, and an undo step.
void NewProject();
// The Exit command (also the end of the desktop session): after the save
// question, shutdown. While a render, the UV template image or an AVI
// export is busy it stops that work and posts the Exit command again, so
// that the question is asked once the work has unwound.
void ExitProgram();

}  // namespace hv
