// The state and the progress window of a running boolean command: the
// form "Boolprogress" with its bar BP_Progress, its label BP_Action and the
// button Bool_Cancel. The cut and the classification name their step in
// the label and poll the Cancel button every ten facets.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "edit/mesh_edit_state.h"

namespace hv {

// BooleanRunning (mesh_edit_state.h) is 255 from the start to the end of
// RunBooleanCommand.
// Set by the Cancel button; cleared at the end of RunBooleanCommand.
inline std::uint8_t BooleanCancelRequested = 0;
// 255 once IntersectMeshes has written cut geometry back to the scene.
inline std::uint8_t BooleanCutMade = 0;
// 255 when IntersectMeshes found no crossing but one operand encloses the
// other: the classification and deletion then work on the whole operands.
inline std::uint8_t BooleanNestedOperands = 0;

constexpr int BooleanProgressForm = 903;

// The texts of language section 235 loaded when the window opened: [0] the
// cut, [1] the classification.
inline std::string BooleanStepTexts[2];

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
// Test seam: told of every step as it starts (0 a cut pass, 1 a
// classification pass), as a user watching the label would be.
inline void (*BooleanStepObserver)(int step) = nullptr;
// Sets the bar and lets the interface process pending events (at most
// every 40 ms), and returns whether the user asked to cancel.
bool PollBooleanProgress(int value);
// The Cancel button.
void Bool_Cancel_Click();

// Runs work(block) for blocks 0 .. blocks - 1 on up to RenderWorkerCount
// threads (at most 8), the main thread among them. work returns how many
// of the step's items the block finished; after each of its own blocks the
// main thread passes the running total to PollBooleanProgress and stops
// handing out blocks once the user cancels. A block must write only its
// own results, so that they are the same at any thread count. False when
// cancelled.
bool RunBooleanBlocks(int blocks, const std::function<int(int)>& work);
// Runs work(block) for blocks 0 .. blocks - 1 on up to `threads` threads
// (at most 8), the calling thread among them, with no progress and no
// cancel: for short steps, on any thread. A block must write only its own
// results.
void RunQuietBlocks(int blocks, int threads, const std::function<void(int)>& work);
// Runs beside() and here() at the same time on the pool (core/parallel.h)
// and returns when both are done; both on the calling thread when
// RenderWorkerCount is 1 or no worker is free. The two must write nothing
// the other reads.
void RunSideBySide(const std::function<void()>& beside, const std::function<void()>& here);

}  // namespace hv
