// Worker threads for the render pools: std::thread with a finished flag and
// an exit code that the starting thread polls.
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "platform/threads.h"

namespace hv {

namespace {

constexpr int kStillActive = 259;

struct Worker {
  std::thread thread;
  std::atomic<bool> finished{false};
  std::atomic<int> exitCode{kStillActive};
};

// Handles are checked against the live set, so a handle used after
// CloseThread reads as a finished thread instead of freed memory.
std::mutex g_workersMutex;
std::unordered_set<Worker*> g_workers;

Worker* Find(ThreadHandle handle) {
  auto* worker = reinterpret_cast<Worker*>(handle);
  std::lock_guard lock(g_workersMutex);
  return g_workers.count(worker) ? worker : nullptr;
}

// Written before any worker exists, read by every thread.
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};

}  // namespace

void RecordMainThread() { g_mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

bool OnMainThread() { return g_mainThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

ThreadHandle StartThread(std::function<int(int)> fn, int parameter) {
  if (!fn) return 0;
  auto* worker = new (std::nothrow) Worker;
  if (!worker) return 0;
  try {
    std::lock_guard lock(g_workersMutex);
    g_workers.insert(worker);
  } catch (const std::bad_alloc&) {
    delete worker;
    return 0;
  }
  try {
    worker->thread = std::thread([worker, fn = std::move(fn), parameter] {
      int code = -1;
      // An exception must not end the whole program from a worker; it
      // reads as exit code -1.
      try {
        code = fn(parameter);
      } catch (...) {
      }
      worker->exitCode.store(code, std::memory_order_relaxed);
      worker->finished.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    std::lock_guard lock(g_workersMutex);
    g_workers.erase(worker);
    delete worker;
    return 0;
  }
  return reinterpret_cast<ThreadHandle>(worker);
}

bool ThreadRunning(ThreadHandle thread) {
  Worker* worker = Find(thread);
  return worker && !worker->finished.load(std::memory_order_acquire);
}

int ThreadExitCode(ThreadHandle thread) {
  Worker* worker = Find(thread);
  if (!worker) return 0;
  if (!worker->finished.load(std::memory_order_acquire)) return kStillActive;
  return worker->exitCode.load(std::memory_order_relaxed);
}

void CloseThread(ThreadHandle thread) {
  Worker* worker = Find(thread);
  if (!worker) return;
  if (worker->thread.joinable()) worker->thread.join();
  std::lock_guard lock(g_workersMutex);
  g_workers.erase(worker);
  delete worker;
}

}  // namespace hv
