#include "core/runtime_utils.h"

#include <cmath>

#include "platform/system.h"

namespace hv {

bool SkipFileBytes(Channel channel, std::int64_t n) { return FileSkip(channel, n); }

void WaitSeconds(double seconds) {
  // A wait that can never end (not a number) or has nothing to wait for
  // returns at once instead of hanging the caller.
  if (std::isnan(seconds) || seconds < 0) return;
  const double start = TimerSeconds();
  while (!(TimerSeconds() - start > seconds)) SleepMs(1);
}

}  // namespace hv
