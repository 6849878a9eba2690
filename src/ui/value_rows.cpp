// The editors' value rows (value_rows.h).
#include "ui/value_rows.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"

namespace hv {

// Turns what a row's slider or field reports into a number that fits the row's range at that
// moment, and formats numbers for the gadgets; ValueRowEntry lets a free slider's value through
// and hands the rest to ValueRowHeld.
double ValueRowLow(const ValueRow& row) { return row.lowNow ? std::max(row.low, row.lowNow()) : row.low; }
double ValueRowHigh(const ValueRow& row) { return row.highNow ? std::min(row.high, row.highNow()) : row.high; }

std::string ValueRowText(const ValueRow& row, double value) { return FormatFixed(value, std::max(row.decimals, 0)); }

void ShowValueRow(const ValueRow& row, double value, int sliderGadget, int fieldGadget) {
  if (sliderGadget != 0) SetSliderGadgetValue(sliderGadget, value);
  if (fieldGadget != 0) SetFieldGadgetText(fieldGadget, ValueRowText(row, value));
}

double ValueRowHeld(const ValueRow& row, double entered, double low, double high, double old) {
  if (!std::isfinite(entered)) return old;
  const double value = row.decimals <= 0 ? std::nearbyint(entered) : entered;
  // std::clamp needs its low bound not above its high one, so the high is raised first: with low 5
  // and high 3 an entry of 4 gives 5.
  return std::clamp(value, low, std::max(low, high));
}

double ValueRowEntry(const ValueRow& row, int command, double entered, double old) {
  if (!std::isfinite(entered)) return old;
  if (command == row.slider && !row.holdSlider) return entered;
  return ValueRowHeld(row, entered, ValueRowLow(row), ValueRowHigh(row), old);
}

}  // namespace hv
