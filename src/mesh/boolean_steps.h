// The state of a running boolean and the ways its steps share the work out
// over threads. The progress window that shows the steps is the boolean
// command's (edit/boolean_progress.h); the steps reach it through the mesh
// hooks (CallShowBooleanStep, CallPollBooleanProgress).
//
// Main thread only, except the work the runners hand to their threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mesh/mesh_state.h"

namespace hv {

// BooleanRunning (mesh_state.h) is 255 from the start to the end of
// RunBooleanCommand.
// Set by the Cancel button; cleared at the end of RunBooleanCommand.
inline std::uint8_t BooleanCancelRequested = 0;
// 255 once IntersectMeshes has written cut geometry back to the scene.
inline std::uint8_t BooleanCutMade = 0;
// 255 when IntersectMeshes found no crossing but one operand encloses the
// other: the classification and deletion then work on the whole operands.
inline std::uint8_t BooleanNestedOperands = 0;

// The texts of language section 235 that the progress window loaded when
// it opened: [0] the cut, [1] the classification.
inline std::string BooleanStepTexts[2];
// Test seam: told of every step as it starts (0 a cut pass, 1 a
// classification pass), as a user watching the label would be.
inline void (*BooleanStepObserver)(int step) = nullptr;

// Runs work(block) for blocks 0 .. blocks - 1 on up to RenderWorkerCount
// threads (at most 8), the main thread among them. work returns how many
// of the step's items the block finished; after each of its own blocks the
// main thread passes the running total to CallPollBooleanProgress and stops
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
