// The progress window of a running boolean command: the form
// "Boolprogress" with its bar BP_Progress, its label BP_Action and the
// button Bool_Cancel. The cut and the classification (mesh/) name their
// step in the label and poll the Cancel button every ten facets through the
// mesh hooks that InstallEditHooks points here; the run's state is in
// mesh/boolean_steps.h.
//
// Main thread only.
#pragma once

#include <string>

#include "mesh/boolean_steps.h"

namespace hv {

constexpr int BooleanProgressForm = 903;

// Opens the progress window of command id (225..229) for A and B and
// disables the window behind it.
void OpenBooleanProgress(int id, int a, int b);
// Re-enables the window that OpenBooleanProgress disabled and closes the
// form (nothing when it is not open).
void CloseBooleanProgress();
// The window title of command id: its section 234 line and the quoted names.
std::string BooleanProgressTitle(int id, const std::string& a, const std::string& b);
// Shows the step text in BP_Action and sets the bar's maximum.
void SetBooleanStep(const std::string& text, int maximum);
// Sets the bar and lets the interface process pending events (at most
// every 40 ms), and returns whether the user asked to cancel.
bool PollBooleanProgress(int value);
// The Cancel button.
void Bool_Cancel_Click();

}  // namespace hv
