// What the mesh operations ask of the folders above them: the boolean
// command's progress window while a boolean runs, and the generators'
// finishing of an object a mesh operation made. Filled at start-up by the
// owners (InstallEditHooks, InstallAllHooks); a null entry gives the answer
// named beside it, so the operations and their tests run without a window.
// Main thread only.
#pragma once

#include <string>

#include "mesh/boolean_steps.h"

namespace hv {

struct MeshHooks {
  // A boolean step starts: its text in the progress window's label and the
  // bar's maximum. Null: nothing is shown.
  void (*showBooleanStep)(const std::string& text, int maximum) = nullptr;
  // Sets the bar and lets the interface process pending events, and answers
  // whether the user asked to cancel. Null: BooleanCancelRequested.
  bool (*pollBooleanProgress)(int value) = nullptr;
  // Closes the progress window before the cut's own message (no crossing,
  // no room) or after a cancel. Null: nothing.
  void (*closeBooleanProgress)() = nullptr;
  // Finishes object ObjectCount, whose points, facets and name are in place
  // and whose bounds are in the running bounds, as a generator's new object
  // (box, axes, defaults, hierarchy row), keeping its name and asking for
  // no name and no undo step. Null: only its box is stored.
  void (*finishNewObject)() = nullptr;
};

inline MeshHooks MeshHookTable;

inline void CallShowBooleanStep(const std::string& text, int maximum) {
  if (MeshHookTable.showBooleanStep) MeshHookTable.showBooleanStep(text, maximum);
}
inline bool CallPollBooleanProgress(int value) {
  return MeshHookTable.pollBooleanProgress ? MeshHookTable.pollBooleanProgress(value) : BooleanCancelRequested != 0;
}
inline void CallCloseBooleanProgress() {
  if (MeshHookTable.closeBooleanProgress) MeshHookTable.closeBooleanProgress();
}

}  // namespace hv
