// Objects: handles, selection and deletion, memory and bitmap contexts,
// saved states, stock objects, bitmaps and their dirty areas, and the table
// under several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "canvas.h"

namespace hv {
namespace {

using test::Canvas;

// Each round frees its pen and brush before the next round creates more, so a table that recycled
// freed numbers would hand out a repeat, and insert would then return false in its second member.
TEST(SurfaceObjects, HandlesAreNeverReused) {
  std::set<Handle> seen;
  for (int i = 0; i < 200; ++i) {
    Handle pen = CreatePen(PenSolid, 1, Rgb(i, 0, 0));
    Handle brush = CreateSolidBrush(Rgb(0, i, 0));
    ASSERT_NE(pen, 0);
    EXPECT_TRUE(seen.insert(pen).second);
    EXPECT_TRUE(seen.insert(brush).second);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    // A freed handle stays dead.
    EXPECT_FALSE(DeleteObject(pen));
  }
  // Every handle in the set has been deleted by now, so whichever one begin() gives is dead, and
  // SelectObject answers 0 instead of a previous object.
  Canvas c(2, 2);
  EXPECT_EQ(SelectObject(c.dc, *seen.begin()), 0);
}

// DeleteObject refuses an object while a context has it selected. The pen can be freed only once
// the old one is selected in its place.
TEST(SurfaceObjects, SelectedObjectsAreNotFreed) {
  Canvas c(4, 4);
  Handle pen = CreatePen(PenSolid, 1, test::kRed);
  Handle old = SelectObject(c.dc, pen);
  EXPECT_EQ(old, GetStockObject(BlackPen));
  EXPECT_FALSE(DeleteObject(pen));
  // The canvas's own context draws on this bitmap, which counts as having it selected.
  EXPECT_FALSE(DeleteObject(c.bitmap));
  EXPECT_EQ(SelectObject(c.dc, old), pen);
  EXPECT_TRUE(DeleteObject(pen));
  // Stock objects survive DeleteObject and stay usable.
  EXPECT_TRUE(DeleteObject(GetStockObject(WhiteBrush)));
  // The return value is the brush selected before, so nonzero means that the stock brush was still
  // accepted.
  EXPECT_NE(SelectObject(c.dc, GetStockObject(WhiteBrush)), 0);
  EXPECT_EQ(GetStockObject(99), 0);
  EXPECT_FALSE(DeleteObject(c.dc));  // contexts go through DeleteDc
}

// A context made from handle 0 starts with a black 1x1 bitmap of its own. SelectObject returns
// that one when a larger bitmap replaces it, and the test keeps it to put back at the end.
TEST(SurfaceObjects, MemoryAndBitmapContexts) {
  Handle dc = CreateCompatibleDc(0);
  Handle first = DcBitmap(dc);
  EXPECT_EQ(BitmapSize(first).width, 1);
  EXPECT_EQ(BitmapSize(first).height, 1);
  EXPECT_EQ(GetPixel(dc, 0, 0), test::kBlack);
  Handle bitmap = CreateCompatibleBitmap(dc, 5, 3);
  EXPECT_EQ(SelectObject(dc, bitmap), first);
  EXPECT_EQ(DcBitmap(dc), bitmap);
  SetPixel(dc, 4, 2, test::kRed);
  EXPECT_EQ(GetPixel(dc, 4, 2), test::kRed);
  // A window's context keeps its bitmap.
  Handle windowBitmap = CreateBitmap(8, 8);
  Handle windowDc = CreateBitmapDc(windowBitmap);
  EXPECT_EQ(SelectObject(windowDc, bitmap), 0);
  EXPECT_EQ(DcBitmap(windowDc), windowBitmap);
  EXPECT_TRUE(DeleteDc(windowDc));
  EXPECT_FALSE(DeleteDc(windowDc));
  EXPECT_TRUE(DeleteObject(windowBitmap));
  // Putting the first bitmap back releases the larger one; while it was selected, DeleteObject
  // would have returned false.
  SelectObject(dc, first);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDc(dc));
  EXPECT_EQ(CreateBitmapDc(bitmap), 0);
}

TEST(SurfaceObjects, FreshContextDefaults) {
  Canvas c(2, 2);
  EXPECT_EQ(GetTextColour(c.dc), test::kBlack);
  EXPECT_EQ(GetBackColour(c.dc), test::kWhite);
  EXPECT_EQ(GetBackgroundMode(c.dc), Opaque);
  EXPECT_EQ(GetMixMode(c.dc), MixCopyPen);
  // Selecting another font is how the test learns the default one, since SelectObject returns what
  // it replaced.
  Handle font = SelectObject(c.dc, GetStockObject(SystemFont));
  EXPECT_EQ(font, GetStockObject(DefaultGuiFont));
  // An unknown mode returns 0 and leaves the current one in force, as the last check confirms for
  // the mix mode.
  EXPECT_EQ(SetMixMode(c.dc, 99), 0);
  EXPECT_EQ(SetBackgroundMode(c.dc, 5), 0);
  EXPECT_EQ(GetMixMode(c.dc), MixCopyPen);
}

// Saved states form a stack and SaveDc returns the new depth. RestoreDc takes either such a level
// or -1 for the most recent save.
TEST(SurfaceObjects, SaveAndRestoreTheWholeState) {
  Canvas c(10, 10);
  Handle red = CreatePen(PenSolid, 1, test::kRed);
  Handle brush = CreateSolidBrush(test::kBlue);
  int level = SaveDc(c.dc);
  EXPECT_EQ(level, 1);
  SelectObject(c.dc, red);
  SelectObject(c.dc, brush);
  SetTextColour(c.dc, test::kGreen);
  SetBackgroundMode(c.dc, Transparent);
  SetMixMode(c.dc, MixNot);
  MoveTo(c.dc, 7, 8);
  RectI clip{1, 1, 3, 3};
  SetClipRect(c.dc, &clip);
  EXPECT_EQ(SaveDc(c.dc), 2);
  SetTextColour(c.dc, test::kRed);
  // This undoes only the change to red: the state saved at level 2 already had green text.
  EXPECT_TRUE(RestoreDc(c.dc, -1));
  EXPECT_EQ(GetTextColour(c.dc), test::kGreen);
  EXPECT_TRUE(RestoreDc(c.dc, level));
  EXPECT_EQ(GetTextColour(c.dc), test::kBlack);
  EXPECT_EQ(GetBackgroundMode(c.dc), Opaque);
  EXPECT_EQ(GetMixMode(c.dc), MixCopyPen);
  EXPECT_EQ(CurrentPosition(c.dc).x, 0);
  // No clip rectangle was set when level 1 was saved, so after the restore there is none to
  // report.
  EXPECT_FALSE(GetClipRect(c.dc, &clip));
  // The saved pen and brush are back, so ours are free to go.
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(RestoreDc(c.dc, 1));  // nothing saved any more
  EXPECT_FALSE(RestoreDc(c.dc, -1));
}

// A saved state does not keep its pen alive: with the black pen selected, the red one can be
// deleted although level 1 still refers to it. The restore must succeed all the same, and the
// black pixel shows that a stock pen drew the line.
TEST(SurfaceObjects, RestoringAFreedObjectFallsBackToStock) {
  Canvas c(10, 10);
  Handle pen = CreatePen(PenSolid, 1, test::kRed);
  SelectObject(c.dc, pen);
  SaveDc(c.dc);
  SelectObject(c.dc, GetStockObject(BlackPen));
  ASSERT_TRUE(DeleteObject(pen));
  ASSERT_TRUE(RestoreDc(c.dc, 1));
  test::Line(c.dc, 0, 0, 5, 0);
  EXPECT_EQ(c.At(0, 0), test::kBlack);
}

TEST(SurfaceObjects, BitmapsResizeAndReportTheirDirtyArea) {
  EXPECT_EQ(CreateBitmap(0, 5), 0);
  EXPECT_EQ(CreateBitmap(5, -1), 0);
  EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20), 0);
  Canvas c(4, 3, test::kRed);
  RectI dirty;
  // The Canvas constructor fills the bitmap and then takes the dirty mark, so the area starts out
  // empty.
  EXPECT_FALSE(TakeBitmapDirty(c.bitmap, &dirty));
  MarkBitmapDirty(c.bitmap, RectI{1, 1, 2, 2});
  MarkBitmapDirty(c.bitmap, RectI{3, 0, 10, 1});  // clipped to the bitmap
  // The two boxes merge into the one that encloses both: 1,1..2,2 and the clipped 3,0..4,1 give
  // 1,0..4,2.
  ASSERT_TRUE(TakeBitmapDirty(c.bitmap, &dirty));
  EXPECT_EQ(dirty.left, 1);
  EXPECT_EQ(dirty.top, 0);
  EXPECT_EQ(dirty.right, 4);
  EXPECT_EQ(dirty.bottom, 2);

  // Going from 4x3 to 6x2 keeps the shared 4x2 corner red, makes the new columns black and drops
  // row 2. The canvas still holds its old width of 4, by which At() finds rows, so the pixels are
  // read with GetPixel from here on.
  ASSERT_TRUE(ResizeBitmap(c.bitmap, 6, 2));
  EXPECT_EQ(BitmapSize(c.bitmap).width, 6);
  EXPECT_EQ(GetPixel(c.dc, 3, 1), test::kRed);
  EXPECT_EQ(GetPixel(c.dc, 4, 0), test::kBlack);
  EXPECT_EQ(GetPixel(c.dc, 3, 2), InvalidColour);
  ASSERT_TRUE(TakeBitmapDirty(c.bitmap, &dirty));
  EXPECT_EQ(dirty.right, 6);
  EXPECT_FALSE(ResizeBitmap(c.bitmap, 0, 2));
  EXPECT_EQ(BitmapPixels(0), nullptr);
}

// Threads making, drawing on and freeing their own objects while others do
// the same: the table must hold, and each thread sees only its own pixels.
TEST(SurfaceObjects, TheTableIsSafeAcrossThreads) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 150; ++i) {
        Handle bitmap = CreateBitmap(16, 16);
        Handle dc = CreateBitmapDc(bitmap);
        // The colour differs for each thread and round, so a pixel drawn with another thread's pen
        // would show up in the check below.
        Handle pen = CreatePen(PenSolid, 1, Rgb(t * 50, i, 7));
        Handle old = SelectObject(dc, pen);
        MoveTo(dc, 0, 3);
        LineTo(dc, 16, 3);
        if (GetPixel(dc, 9, 3) != Rgb(t * 50, i, 7)) ++failures;
        SelectObject(dc, old);
        // The context goes before the bitmap, which cannot be freed while a context holds it.
        if (!DeleteObject(pen) || !DeleteDc(dc) || !DeleteObject(bitmap)) ++failures;
      }
    });
  }
  // The threads hold a reference to the counter, so they must finish before it is read and goes
  // out of scope.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// Workers filling the rows they own of one shared bitmap (rows y with
// y % 4 == worker): every pixel lands where its row says, and rows outside
// the bitmap are refused.
TEST(SurfaceObjects, WorkersWriteTheirOwnRows) {
  // 13 rows do not divide evenly by 4: worker 0 gets rows 0, 4, 8 and 12, the others three each.
  constexpr int width = 7, height = 13, workers = 4;
  Handle bitmap = CreateBitmap(width, height);
  ASSERT_NE(bitmap, 0);
  EXPECT_EQ(SurfaceRow(bitmap, -1), nullptr);
  EXPECT_EQ(SurfaceRow(bitmap, height), nullptr);
  EXPECT_EQ(SurfaceRow(0, 0), nullptr);
  // Rows lie one after another without padding, so row 2 starts 14 pixels in.
  EXPECT_EQ(SurfaceRow(bitmap, 2), BitmapPixels(bitmap) + 2 * width);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([w, bitmap] {
      for (int y = w; y < height; y += workers) {
        std::uint32_t* row = SurfaceRow(bitmap, y);
        // The row number goes into the green byte and the column into the blue: x 3 in row 2
        // stores 0xFF000203, which GetPixel must return as Rgb(0, 2, 3).
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | std::uint32_t(y << 8 | x);
      }
    });
  }
  for (auto& th : threads) th.join();
  MarkBitmapDirty(bitmap, RectI{0, 0, width, height});
  Handle dc = CreateBitmapDc(bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) EXPECT_EQ(GetPixel(dc, x, y), Rgb(0, y, x)) << x << "," << y;
  DeleteDc(dc);
  DeleteObject(bitmap);
}

}  // namespace
}  // namespace hv
