// The editors' value rows: a row is found by its slider or its field, the
// field's text follows the row's decimals, and an edit of the field is
// held to the range (a whole row's rounded first) while the slider's own
// number is taken as it is unless the row holds it too; a range may follow
// other values at the edit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "ui/value_rows.h"

namespace hv {
namespace {

struct TintRow : ValueRow {
  int tag;
};
const std::array<TintRow, 2> Rows = {{{{11, 12, 0, 1, 2}, 1}, {{0, 22, 1, 10, 0}, 2}}};

TEST(ValueRowsTest, ARowIsFoundByItsSliderOrItsFieldAndNoneByAnotherCommand) {
  ASSERT_NE(FindValueRow(Rows, 11), nullptr);
  EXPECT_EQ(FindValueRow(Rows, 11)->tag, 1);
  EXPECT_EQ(FindValueRow(Rows, 12)->tag, 1);
  EXPECT_EQ(FindValueRow(Rows, 22)->tag, 2);
  // A row without a slider is not found by command 0.
  EXPECT_EQ(FindValueRow(Rows, 0), nullptr);
  EXPECT_EQ(FindValueRow(Rows, 13), nullptr);
}

TEST(ValueRowsTest, TheFieldTextFollowsTheDecimals) {
  EXPECT_EQ(ValueRowText(Rows[0], 0.5), "0.50");
  EXPECT_EQ(ValueRowText(Rows[0], 1.0 / 3), "0.33");
  EXPECT_EQ(ValueRowText(Rows[1], 2.5), "2");  // to the nearest even, as the field rounds
  EXPECT_EQ(ValueRowText(Rows[1], 7.6), "8");
  EXPECT_EQ(ValueRowText(Rows[0], -0.001), "0.00");
}

TEST(ValueRowsTest, AnEditIsHeldToTheRangeFromTheFieldAndTakenAsItIsFromTheSlider) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const ValueRow& row;
    int command;
    double entered, old, expected;
  } cases[] = {
      {Rows[0], 12, 5, 0.2, 1},      // field above the range
      {Rows[0], 12, -1, 0.2, 0},     // below
      {Rows[0], 12, 0.25, 0.2, 0.25},
      {Rows[0], 11, 0.7, 0.2, 0.7},  // the slider's number
      {Rows[0], 12, nan, 0.2, 0.2},  // not a number: the old value stays
      {Rows[1], 22, 4.4, 3, 4},      // a whole row rounds
      {Rows[1], 22, 12, 3, 10},      // held to the range
      {Rows[1], 22, 0.4, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    EXPECT_DOUBLE_EQ(ValueRowEntry(c.row, c.command, c.entered, c.old), c.expected);
  }
  // A range whose high lies below its low holds every entry at the low.
  const ValueRow empty{1, 2, 3, 1, 2};
  EXPECT_DOUBLE_EQ(ValueRowEntry(empty, 2, 7, 0), 3);
}

double g_top = 5;

TEST(ValueRowsTest, ARangeIsNarrowedByTheValuesItFollowsAtTheEditAndAHeldSliderIsRoundedAndHeldAsAFieldIs) {
  ValueRow row{7, 8, 0, 100, 2};
  row.highNow = [] { return g_top; };
  g_top = 5;
  EXPECT_DOUBLE_EQ(ValueRowEntry(row, 8, 9, 1), 5);
  g_top = 20;
  EXPECT_DOUBLE_EQ(ValueRowEntry(row, 8, 9, 1), 9);
  EXPECT_DOUBLE_EQ(ValueRowHigh(row), 20);
  EXPECT_DOUBLE_EQ(ValueRowLow(row), 0);
  row.lowNow = [] { return g_top - 30; };
  EXPECT_DOUBLE_EQ(ValueRowLow(row), 0) << "not below the row's own low";
  EXPECT_DOUBLE_EQ(ValueRowEntry(row, 8, -4, 1), 0);
  g_top = 40;
  EXPECT_DOUBLE_EQ(ValueRowEntry(row, 8, 4, 1), 10) << "the low follows the other value";
  row.lowNow = nullptr;
  // The row's own bound still holds where the other value lies beyond it.
  g_top = 200;
  EXPECT_DOUBLE_EQ(ValueRowEntry(row, 8, 150, 1), 100);
  EXPECT_DOUBLE_EQ(ValueRowHigh(row), 100);
  // A held slider: a whole row's slider rounds and stays in the range.
  ValueRow whole{7, 8, 1, 10, 0};
  EXPECT_DOUBLE_EQ(ValueRowEntry(whole, 7, 4.6, 1), 4.6) << "a slider not held is taken as it is";
  whole.holdSlider = true;
  EXPECT_DOUBLE_EQ(ValueRowEntry(whole, 7, 4.6, 1), 5);
  EXPECT_DOUBLE_EQ(ValueRowEntry(whole, 7, 14, 1), 10);
  // A range given at the edit.
  EXPECT_DOUBLE_EQ(ValueRowHeld(whole, 3.4, 0, 2, 1), 2);
  EXPECT_DOUBLE_EQ(ValueRowHeld(whole, std::nan(""), 0, 2, 1), 1);
}

}  // namespace
}  // namespace hv
