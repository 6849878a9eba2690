// Worker threads as the render pools use them: started with a number, polled
// until they have finished, then closed.
#pragma once

#include <cstdint>
#include <functional>

namespace hv {

using ThreadHandle = std::intptr_t;  // 0 is none

// Starts fn(parameter) on a new thread (the system's default stack, well
// above a megabyte); 0 when the thread cannot be made. An exception leaving
// fn ends the thread with exit code -1.
ThreadHandle StartThread(std::function<int(int)> fn, int parameter);
// True while the thread runs.
bool ThreadRunning(ThreadHandle thread);
// The value fn returned (259 while it still runs; 0 for a closed handle).
int ThreadExitCode(ThreadHandle thread);
// Waits for the thread to end and frees the handle; a closed or unknown
// handle is ignored.
void CloseThread(ThreadHandle thread);

// The main thread is the one that runs the program's static initialisation;
// start-up records it again with RecordMainThread. OnMainThread is the cheap
// test of the procedures that only the main thread may call.
void RecordMainThread();
bool OnMainThread();

}  // namespace hv
