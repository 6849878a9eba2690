// Feeds arbitrary bytes to the activity log's reader, and to the
// render-settings reader with the block of a log that was accepted. A log
// that is accepted holds at most 99 steps, each with its file named and
// a size of 0 or more; the sanitizers watch the rest. Nothing on disk is
// read, written or deleted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "persist/activity_log.h"
#include "persist/undo.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static bool ready = [] {
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    return true;
  }();
  (void)ready;
  ActivityLogRecord record;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!ParseActivityLog(bytes, record)) return 0;
  if (record.steps.size() > std::size_t(UndoCapacity)) std::abort();
  for (const auto& step : record.steps)
    if (step.file.empty() || step.size < 0) std::abort();
  if (record.frameRate < 0) std::abort();
  ApplyActivityLogSettings(record);
  return 0;
}
