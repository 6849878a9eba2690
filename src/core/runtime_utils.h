// Small runtime services: skipping bytes of an open file channel and a
// short wait on the program's timer.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace hv {

// Moves the channel's position forward by n bytes; false (and no move) when
// n is negative or passes the end of the file.
bool SkipFileBytes(Channel channel, std::int64_t n);

// Returns once TimerSeconds() has advanced by more than `seconds`; at once
// when `seconds` is negative or not a number. The thread sleeps in short
// steps rather than spinning.
void WaitSeconds(double seconds);

}  // namespace hv
