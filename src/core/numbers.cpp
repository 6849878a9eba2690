/*
 * Writes integers and reals as text and narrows wide values to 32 bits, limiting them at the ends
 * of the range instead of letting them overflow. Both real formatters write through std::to_chars
 * into a stack buffer and tidy the text afterwards; FormatFixed passes non-finite input to
 * FormatReal, which alone spells those values.
 */
#include "core/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/system.h"

namespace hv {

std::string FormatPaddedInt(int signFlag, int width, std::int64_t value) {
  // The magnitude in unsigned arithmetic, so the most negative value has one.
  const std::uint64_t magnitude =
      value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
  std::string digits = std::to_string(magnitude);
  // Only digits count towards the width because the sign is added afterwards: width 3, signFlag 1
  // and value -7 give "007" and then "-007".
  if (width > int(digits.size())) digits.insert(0, std::size_t(width) - digits.size(), '0');
  if (signFlag == 1) digits.insert(digits.begin(), value < 0 ? '-' : '+');
  return digits;
}

std::string FormatReal(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  decimals = std::clamp(decimals, 0, 100);
  // to_chars rounds the exact binary value to the nearest, ties to even, and
  // ignores the locale; the largest double has 309 integer digits.
  char buffer[512];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  const std::size_t point = text.find('.');
  if (point != std::string::npos) {
    // The point goes as well when no decimals are left: "2.500" becomes "2.5", while "3.00"
    // becomes "3" and gets ".0" below.
    std::size_t end = text.size();
    while (end > point + 1 && text[end - 1] == '0') --end;
    text.resize(end == point + 1 ? point : end);
  }
  // A value that rounds to zero keeps no sign.
  if (text == "-0") text = "0";
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return FormatReal(value, 0);
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    std::clamp(decimals, 0, 20));
  std::string text(buffer, result.ptr);
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

std::int32_t RoundToInt32(double x) {
  if (std::isnan(x)) return 0;
  // Infinities leave through these two tests; further down, subtracting the floor would turn them
  // into NaN.
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  const double below = std::floor(x);
  const double fraction = x - below;
  double rounded = below;
  // 2.5 stays at 2 and 3.5 becomes 4; for -2.5 the floor is -3, which is odd, so the result is -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0)) rounded = below + 1;
  return std::int32_t(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

std::int32_t GetAvailableMemory() {
  const std::int64_t bytes = AvailableMemoryBytes();
  return std::int32_t(std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace hv
