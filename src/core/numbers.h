// Numbers as text, rounding to whole numbers, and the free-memory figure of
// the capacity checks. All of it holds no state and may run on any thread
// (GetAvailableMemory reads the system's figure).
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// The decimal digits of |value|, padded on the left with "0" to `width`
// digits (never cut when longer). With signFlag 1 a "-" (value < 0) or "+"
// (value >= 0) goes in front, outside the width.
std::string FormatPaddedInt(int signFlag, int width, std::int64_t value);

// The value rounded to `decimals` places (halves to even), trailing zeros
// dropped; an integral result ends in ".0" ("3.0", "-3.0", "0.5"). Always
// "." as the decimal point, whatever the locale. Decimals are limited to
// 0..100; a value that is not finite gives "nan", "inf" or "-inf".
std::string FormatReal(double value, int decimals);
// The value with exactly `decimals` places (0..20), as a field shows it:
// "20.00", "0.50". Always "." as the decimal point.
std::string FormatFixed(double value, int decimals);

// The nearest integer, halves to even, limited to -2^31 .. 2^31 - 1; not a
// number gives 0.
std::int32_t RoundToInt32(double x);

// Free physical memory plus half the free swap, in bytes, at most 2^31 - 1.
std::int32_t GetAvailableMemory();

}  // namespace hv
