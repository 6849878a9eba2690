// The editors' value rows (value_rows.h).
#include "ui/value_rows.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"

namespace hv {

std::string ValueRowText(const ValueRow& row, double value) { return FormatFixed(value, std::max(row.decimals, 0)); }

void ShowValueRow(const ValueRow& row, double value, int sliderGadget, int fieldGadget) {
  if (sliderGadget != 0) SetSliderGadgetValue(sliderGadget, value);
  if (fieldGadget != 0) SetFieldGadgetText(fieldGadget, ValueRowText(row, value));
}

double ValueRowEntry(const ValueRow& row, int command, double entered, double old) {
  if (!std::isfinite(entered)) return old;
  if (command == row.slider) return entered;
  const double value = row.decimals <= 0 ? std::nearbyint(entered) : entered;
  return std::clamp(value, row.low, std::max(row.low, row.high));
}

}  // namespace hv
