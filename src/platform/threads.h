// Worker threads as the render pools use them: started with a number, polled
// until they have finished, then closed.
#pragma once

#include <cstdint>
#include <functional>

namespace hv {

using ThreadHandle = std::intptr_t;  // 0 is none

// Starts fn(parameter) on a new thread; 0 when the thread cannot be made.
ThreadHandle StartThread(std::function<int(int)> fn, int parameter);
// True while the thread runs.
bool ThreadRunning(ThreadHandle thread);
// The value fn returned (259 while it still runs).
int ThreadExitCode(ThreadHandle thread);
// Waits for the thread to end and frees the handle.
void CloseThread(ThreadHandle thread);

}  // namespace hv
