// The thumbnail browser every library window shares: the cell geometry's
// hit tests and scroll limits, and what the frame does with a press, a
// double click, the wheel and its scroll bar for a library with or without
// its own click, and while the library is busy.
#include <gtest/gtest.h>

#include <vector>

#include "ui/interface_scheme.h"
#include "ui/thumbnail_browser.h"

namespace hv {
namespace {

// Exercises the browser on two levels: plain functions that turn a pixel into an item number or
// limit the first row, and mouse handlers that take the same record and call back through its
// Events. Items are numbered from 1 in rows of three, and 0 means no item was hit. FirstRow and
// Selected carry over from one call to the next, so the steps inside a test depend on their order.
// The fixture's 19 items in 5 visible rows make 2 the last first row.
TEST(ThumbnailBrowserTest, HitTestsFollowTheCellGeometry) {
  ThumbnailBrowserRecord b;
  b.Count = 19;
  b.Rows = 6;
  const int lh = 15;
  // Cells start at x = 10 and just below y = 5, 90 pixels apart across and 60 + 15 + 7 = 82 down.
  // The second column begins at x = 100, so x = 95 is still in the gap. y = 5 + 2 * 82 + 62 lies
  // 62 pixels into the third row, past the 60 of the picture, and its second column gives 2 * 3 +
  // 2 = 8.
  const int pitchX = 90, pitchY = 60 + lh + 7;
  struct Case {
    const char* name;
    float x, y;
    int first, item;
  };
  const Case cases[] = {
      {"first cell", 15, 10, 0, 1},
      {"5 pixels into the gap left of a cell", pitchX + 5, 10, 0, 0},
      {"the caption selects its cell", 2 * pitchX + 20, 5 + 60 + 5, 0, 3},
      {"the gap below a caption", 20, 5 + 60 + lh + 4, 0, 0},
      {"the caption of the third row", pitchX + 20, 5 + 2 * pitchY + 62, 0, 8},
      {"the top edge", 20, 5, 0, 0},
      {"scrolled by a row", 15, 10, 1, 4},
      {"past the count", pitchX + 20, 5 + 6 * pitchY + 10, 0, 0},
      {"right of the third column", 3 * pitchX + 20, 10, 0, 0},
  };
  for (const Case& c : cases) {
    b.FirstRow = c.first;
    EXPECT_EQ(BrowserItemAt(b, c.x, c.y, lh), c.item) << c.name;
  }
}

TEST(ThumbnailBrowserTest, TheLastFirstRowAndTheWheel) {
  ThumbnailBrowserRecord b;
  const struct {
    // last is the number of rows the items need, count / 3 rounded up, less the rows shown. 19
    // items need 7 rows, so 6 shown rows leave 1; 11 items need 4, which gives -2. A negative
    // result means that everything fits.
    int count, rows, last;
  } cases[] = {{11, 6, -2}, {11, 5, -1}, {19, 6, 1}, {19, 5, 2}, {0, 6, -6}};
  for (const auto& c : cases) {
    b.Count = c.count;
    b.Rows = c.rows;
    EXPECT_EQ(LastBrowserFirstRow(b), c.last) << c.count << " in " << c.rows;
  }
  b.Count = 19;
  b.Rows = 5;
  b.FirstRow = 0;
  EXPECT_FALSE(ScrollBrowserByWheel(b, 120));
  EXPECT_TRUE(ScrollBrowserByWheel(b, -120));
  // The sign of the delta decides and its size does not: 0 counts as a turn down and moves from
  // row 1 to row 2, and a delta of 1 further on moves up a whole row. The result tells whether the
  // first row changed.
  EXPECT_TRUE(ScrollBrowserByWheel(b, 0));
  EXPECT_FALSE(ScrollBrowserByWheel(b, -120));
  EXPECT_EQ(b.FirstRow, 2);
  EXPECT_TRUE(ScrollBrowserByWheel(b, 1));
  EXPECT_EQ(b.FirstRow, 1);
}

class ThumbnailSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiLineHeight = 15;
    browser.Count = 19;
    browser.Rows = 5;
  }
  // The centre of the first visible row's cell in column c.
  static float CellX(int c) { return float(10 + c * 90 + 40); }
  // Lies within the first visible row's picture, so the item hit depends only on the column and
  // FirstRow.
  static constexpr float RowY = 30;

  ThumbnailBrowserRecord browser;
};

TEST_F(ThumbnailSheetTest, APressSelectsADoubleClickActsAndTheWheelAndBarScroll) {
  std::vector<int> activated;
  browser.Events.activate = [&](int item) {
    EXPECT_EQ(browser.Selected, item) << "the item is selected before it is acted on";
    activated.push_back(item);
  };
  ThumbnailSheetMouseDown(browser, 1, 0, CellX(1), RowY);
  EXPECT_EQ(browser.Selected, 2);
  ThumbnailSheetMouseDown(browser, 2, 0, CellX(2), RowY);
  EXPECT_EQ(browser.Selected, 2) << "the right button selects nothing";
  ThumbnailSheetMouseDown(browser, 1, 0, 5, RowY);
  EXPECT_EQ(browser.Selected, 2) << "a gap selects nothing";
  // No press on item 3 came before this, so the double click has to move the selection from 2 to 3
  // itself before it calls activate.
  ThumbnailSheetDoubleClick(browser, 1, CellX(2), RowY);
  ThumbnailSheetDoubleClick(browser, 1, 5, RowY);
  EXPECT_EQ(activated, std::vector<int>{3});

  ThumbnailSheetWheel(browser, -120);
  EXPECT_EQ(browser.FirstRow, 1);
  // With FirstRow at 1 the first column holds item 1 * 3 + 1 = 4.
  ThumbnailSheetMouseDown(browser, 1, 0, CellX(0), RowY);
  EXPECT_EQ(browser.Selected, 4) << "the first visible cell after a wheel turn";
  ThumbnailSheetScrolled(browser, 2);
  EXPECT_EQ(browser.FirstRow, 2);
  ThumbnailSheetWheel(browser, -120);
  EXPECT_EQ(browser.FirstRow, 2) << "the last first row holds";
}

TEST_F(ThumbnailSheetTest, ALibrarysOwnClickReplacesTheSelectionAndABusyLibraryIgnoresTheMouse) {
  std::vector<std::pair<int, int>> clicks;
  browser.Events.click = [&](int item, int shift) { clicks.emplace_back(item, shift); };
  int activated = 0;
  browser.Events.activate = [&](int) { ++activated; };
  // The selection starts at 1 and would become 3 if the frame still made its own. The shift
  // argument is handed on to the callback unchanged.
  ThumbnailSheetMouseDown(browser, 1, 1, CellX(2), RowY);
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{3, 1}}));
  EXPECT_EQ(browser.Selected, 1) << "the library's click makes its own selection";
  ThumbnailSheetDoubleClick(browser, 1, CellX(2), RowY);
  EXPECT_EQ(activated, 1);

  bool busy = true;
  // The callback captures busy by reference, so clearing the flag further down lets the mouse
  // through again without a new callback.
  browser.Events.busy = [&] { return busy; };
  ThumbnailSheetMouseDown(browser, 1, 0, CellX(0), RowY);
  ThumbnailSheetDoubleClick(browser, 1, CellX(0), RowY);
  ThumbnailSheetWheel(browser, -120);
  ThumbnailSheetScrolled(browser, 2);
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(browser.FirstRow, 0);
  busy = false;
  ThumbnailSheetWheel(browser, -120);
  EXPECT_EQ(browser.FirstRow, 1);
}

TEST_F(ThumbnailSheetTest, APictureIsCopiedIntoItsCellOnlyWhenItFits) {
  browser.CellWidth = browser.CellHeight = 4;
  // Comes after the cell size is set, so that the sheet is reset for cells of 4 x 4 before
  // pictures are copied in.
  ResetBrowserSheet(browser);
  const std::vector<std::uint8_t> picture(4 * 4 * 3, 200), large(5 * 5 * 3, 100);
  CopyPictureToBrowserCell(browser, 12, picture.data(), 4, 4);
  CopyPictureToBrowserCell(browser, 13, large.data(), 5, 5);
  CopyPictureToBrowserCell(browser, 40, picture.data(), 4, 4);
  const std::uint8_t* twelve = BrowserCellPixels(browser, 12);
  ASSERT_NE(twelve, nullptr);
  // Sheet rows are three bytes a pixel with no padding, so the cell's pixel (3, 3) starts at 3 *
  // stride + 9 and its last channel is 2 bytes on.
  const std::size_t stride = std::size_t(browser.SheetWidth) * 3;
  EXPECT_EQ(twelve[0], 200);
  EXPECT_EQ(twelve[3 * stride + 3 * 3 + 2], 200) << "the cell's last pixel";
  EXPECT_EQ(twelve[3 * 4], 0) << "the next cell is left alone";
  EXPECT_EQ(BrowserCellPixels(browser, 13)[0], 0) << "a picture larger than the cell is refused";
}

}  // namespace
}  // namespace hv
