// The value rows of the editors' pages: a caption, a slider and a value
// field that show and edit one number of a record within a range. An
// editor keeps its own table of rows, each a ValueRow with what is the
// editor's own added (where the number lives, what a change redraws);
// these procedures are what every such table does with a row: find it by
// its command, show its number, and take an edit of its slider or field.
// Main thread only.
#pragma once

#include <iterator>
#include <string>

namespace hv {

struct ValueRow {
  int slider = 0;             // the slider's command (0: none)
  int field = 0;              // the value field's command (0: none)
  double low = 0, high = 1;   // the range; a high below low counts as low
  int decimals = 2;           // the field's decimals (0: whole numbers)
  double step = 0.01;         // the slider's step
  // A range narrowed by other values: at the time of an edit the low is
  // at least lowNow() and the high at most highNow() (null: low and high
  // as they are).
  double (*lowNow)() = nullptr;
  double (*highNow)() = nullptr;
  // The slider's number is rounded (a whole row) and held to the range as
  // a field's is, where the slider's own range may differ from the row's.
  bool holdSlider = false;
};

// The row's range now: its own, narrowed by lowNow and highNow.
double ValueRowLow(const ValueRow& row);
double ValueRowHigh(const ValueRow& row);

// The row of the table (of ValueRow or rows derived from it) whose slider
// or field has the command; null for none.
template <typename Table>
auto FindValueRow(Table& rows, int command) -> decltype(&*std::begin(rows)) {
  for (auto& row : rows) {
    const ValueRow& head = row;
    if (command != 0 && (head.slider == command || head.field == command)) return &row;
  }
  return nullptr;
}

// The field's text of a number: its decimals fixed (FormatFixed, so no
// "-0.00"), the nearest whole number for a whole row.
std::string ValueRowText(const ValueRow& row, double value);

// Shows the number in the row's slider and field gadgets (0: not built).
void ShowValueRow(const ValueRow& row, double value, int sliderGadget, int fieldGadget);

// The number an edit of the row gives: what the slider reports as it is
// (its own range bounds it) unless the row holds its slider, what the
// field reports (for a whole row rounded first) held to the range as it is
// now. An entry that is not a number keeps `old`.
double ValueRowEntry(const ValueRow& row, int command, double entered, double old);

// The number held to a range given at the edit (for a whole row rounded
// first): the rule of ValueRowEntry where the bounds come from elsewhere.
double ValueRowHeld(const ValueRow& row, double entered, double low, double high, double old);

}  // namespace hv
