/*
 * Checks the drawing helpers by painting on small in-memory bitmaps and reading pixels back. The
 * shape and text tests create a Canvas, call a helper on its context, then compare single pixels
 * or whole-bitmap colour counts, relying on a fresh bitmap being black. A separate test runs a
 * table of helpers against one context and compares its pen, brush and position afterwards. The
 * last test builds a tiny BMP in memory and loads it both as a packed resource and from disk.
 */
#include "core/draw_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace hv {
namespace {

constexpr Colour Black = Rgb(0, 0, 0);
constexpr Colour Red = Rgb(255, 0, 0);
constexpr Colour Blue = Rgb(0, 0, 255);
constexpr Colour Green = Rgb(0, 255, 0);

// Owns a bitmap and a context that draws on it for the length of a test. The size is not stored,
// so callers of Count pass the width and height they created it with.
struct Canvas {
  Handle bitmap = 0, dc = 0;
  Canvas(int w, int h) {
    bitmap = CreateBitmap(w, h);
    dc = CreateBitmapDc(bitmap);
  }
  ~Canvas() {
    // The context draws on the bitmap, so it goes first.
    DeleteDc(dc);
    DeleteObject(bitmap);
  }
  // Pixels of the given colour.
  int Count(Colour c, int w, int h) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += GetPixel(dc, x, y) == c;
    return n;
  }
};

TEST(FillRectangle, CornersAreInclusiveAndOnePixelIsOnePixel) {
  Canvas canvas(6, 6);
  FillRectangle(canvas.dc, Red, 2, 3, 2, 3);
  EXPECT_EQ(GetPixel(canvas.dc, 2, 3), Red);
  EXPECT_EQ(canvas.Count(Red, 6, 6), 1);
  // Columns 1 to 3 by rows 1 to 2 make 6 pixels. The red pixel at (2, 3) lies just below and does
  // not disturb the count.
  FillRectangle(canvas.dc, Blue, 1, 1, 3, 2);
  EXPECT_EQ(canvas.Count(Blue, 6, 6), 6);
  EXPECT_EQ(GetPixel(canvas.dc, 3, 2), Blue);
  EXPECT_EQ(GetPixel(canvas.dc, 4, 2), Black);
}

TEST(Lines, StopShortOfTheEndAndOutlinesClose) {
  Canvas canvas(8, 8);
  DrawLine(canvas.dc, PenSolid, Red, 0, 0, 3, 0);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, 0), Red) << x;
  EXPECT_EQ(GetPixel(canvas.dc, 3, 0), Black);

  DrawRectOutlineRgb(canvas.dc, PenSolid, 0, 0, 255, 2, 2, 5, 4);
  for (int x = 2; x <= 5; ++x) {
    EXPECT_EQ(GetPixel(canvas.dc, x, 2), Blue) << x;
    EXPECT_EQ(GetPixel(canvas.dc, x, 4), Blue) << x;
  }
  EXPECT_EQ(GetPixel(canvas.dc, 2, 3), Blue);
  EXPECT_EQ(GetPixel(canvas.dc, 5, 3), Blue);
  EXPECT_EQ(GetPixel(canvas.dc, 3, 3), Black);
  // Two full rows of 4 pixels plus the two side pixels in row 3 give 10, so a missing corner or a
  // stray pixel shows up here.
  EXPECT_EQ(canvas.Count(Blue, 8, 8), 10);
}

TEST(Shapes, CirclesFillOrStayHollowInsideTheirInclusiveBox) {
  Canvas canvas(16, 16);
  // The first colour triple is the outline, the second the fill. Centre 7 and radius 4 give a box
  // from 3 to 11 both ways.
  FillCircleRgb(canvas.dc, PenSolid, 255, 0, 0, 0, 255, 0, 7, 7, 4);
  EXPECT_EQ(GetPixel(canvas.dc, 7, 7), Green);
  EXPECT_EQ(GetPixel(canvas.dc, 7, 3), Red);   // top of the box
  EXPECT_EQ(GetPixel(canvas.dc, 7, 11), Red);  // bottom, inclusive
  EXPECT_EQ(GetPixel(canvas.dc, 11, 7), Red);
  EXPECT_EQ(GetPixel(canvas.dc, 7, 12), Black);
  EXPECT_EQ(GetPixel(canvas.dc, 3, 3), Black);

  Canvas hollow(16, 16);
  DrawCircleOutlineRgb(hollow.dc, PenSolid, 0, 0, 255, 7, 7, 4);
  EXPECT_EQ(GetPixel(hollow.dc, 7, 7), Black);
  EXPECT_EQ(GetPixel(hollow.dc, 7, 11), Blue);
  EXPECT_EQ(GetPixel(hollow.dc, 3, 7), Blue);
  // Unlike the circle calls, this one takes two box corners rather than a centre and radius.
  DrawEllipseOutlineRgb(hollow.dc, PenSolid, 255, 0, 0, 0, 0, 15, 5);
  EXPECT_EQ(GetPixel(hollow.dc, 15, 2), Red);
  // This point is inside the ellipse and one row above the top of the blue circle, so it stays
  // black only if the ellipse is not filled.
  EXPECT_EQ(GetPixel(hollow.dc, 7, 2), Black);
}

TEST(Shapes, ArcRunsCounterClockwiseBetweenItsRays) {
  Canvas canvas(16, 16);
  // From the ray to the right round to the ray upwards: the upper right
  // quarter of the circle in the box 3..11.
  DrawArcRgb(canvas.dc, PenSolid, 255, 0, 0, 7, 7, 4, 15, 7, 7, 0);
  // Without a minimum count, an arc that drew nothing would pass the loop below.
  EXPECT_GT(canvas.Count(Red, 16, 16), 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (GetPixel(canvas.dc, x, y) == Red) {
        EXPECT_GE(x, 7) << x << "," << y;
        EXPECT_LE(y, 7) << x << "," << y;
        EXPECT_LE(x, 11) << x << "," << y;
        EXPECT_GE(y, 3) << x << "," << y;
      }
  // The pixel just above the starting ray, on the circle's right edge, shows that the arc really
  // begins there.
  EXPECT_EQ(GetPixel(canvas.dc, 11, 6), Red);
}

TEST(Shapes, PolygonsWithAndWithoutOutline) {
  const PointI square[4] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}};
  Canvas plain(8, 8);
  FillPolygon(plain.dc, Green, 4, square);
  EXPECT_EQ(GetPixel(plain.dc, 3, 3), Green);
  EXPECT_EQ(plain.Count(Red, 8, 8), 0);
  Canvas outlined(8, 8);
  FillPolygonOutlined(outlined.dc, Green, Red, 4, square);
  EXPECT_EQ(GetPixel(outlined.dc, 3, 3), Green);
  EXPECT_EQ(GetPixel(outlined.dc, 1, 1), Red);
  EXPECT_EQ(GetPixel(outlined.dc, 6, 4), Red);
  // A count of 0 draws nothing.
  Canvas none(8, 8);
  FillPolygon(none.dc, Green, 0, square);
  EXPECT_EQ(none.Count(Black, 8, 8), 64);
}

TEST(Text, DrawTextInRectLeavesItsColoursSetAndTheModeAlone) {
  Canvas canvas(120, 30);
  SetBackgroundMode(canvas.dc, Transparent);
  DrawTextInRect(canvas.dc, 0, 0, 120, 30, Red, Blue, "Halvestra", TextLeft);
  EXPECT_EQ(GetTextColour(canvas.dc), Red);
  EXPECT_EQ(GetBackColour(canvas.dc), Blue);
  EXPECT_EQ(GetBackgroundMode(canvas.dc), Transparent);
  EXPECT_GT(canvas.Count(Red, 120, 30), 0);
  // Blue was set as the background colour, but in transparent mode it must not be painted behind
  // the letters.
  EXPECT_EQ(canvas.Count(Blue, 120, 30), 0);
}

// Every drawing helper puts back the pen, brush and position it found.
TEST(DrawingHelpers, LeaveTheContextAsItWas) {
  const PointI triangle[3] = {{2, 2}, {12, 3}, {5, 11}};
  const std::function<void(Handle)> calls[] = {
      [](Handle dc) { DrawLineRgb(dc, PenDot, 1, 2, 3, 0, 0, 9, 9); },
      [](Handle dc) { DrawLine(dc, PenSolid, Red, 0, 5, 9, 5); },
      [](Handle dc) { FillRectangle(dc, Red, 1, 1, 4, 4); },
      [](Handle dc) { DrawEllipseOutlineRgb(dc, PenSolid, 9, 9, 9, 0, 0, 10, 6); },
      [](Handle dc) { DrawRectOutlineRgb(dc, PenDot, 9, 9, 9, 1, 1, 8, 8); },
      [](Handle dc) { DrawRectOutline(dc, PenSolid, Blue, 1, 1, 8, 8); },
      [](Handle dc) { FillCircleRgb(dc, PenSolid, 1, 1, 1, 2, 2, 2, 7, 7, 3); },
      [](Handle dc) { DrawCircleOutlineRgb(dc, PenSolid, 1, 1, 1, 7, 7, 3); },
      [](Handle dc) { DrawArcRgb(dc, PenSolid, 1, 1, 1, 7, 7, 5, 12, 7, 7, 2); },
      [&](Handle dc) { FillPolygon(dc, Green, 3, triangle); },
      [&](Handle dc) { FillPolygonOutlined(dc, Green, Red, 3, triangle); },
  };
  Canvas canvas(16, 16);
  // A pen and brush made here differ from the context's initial ones, so a helper that put back a
  // default instead of what it found would be caught.
  const Handle pen = CreatePen(PenSolid, 1, Rgb(10, 20, 30));
  const Handle brush = CreateSolidBrush(Rgb(40, 50, 60));
  const Handle firstPen = SelectObject(canvas.dc, pen);
  const Handle firstBrush = SelectObject(canvas.dc, brush);
  int index = 0;
  for (const auto& call : calls) {
    SCOPED_TRACE(index++);
    // None of the calls uses (13, 14) as a coordinate pair, so a position left behind by a helper
    // cannot match by accident.
    MoveTo(canvas.dc, 13, 14);
    call(canvas.dc);
    const PointI position = CurrentPosition(canvas.dc);
    EXPECT_EQ(position.x, 13);
    EXPECT_EQ(position.y, 14);
    // Selecting the originals back returns what is selected now.
    EXPECT_EQ(SelectObject(canvas.dc, pen), pen);
    EXPECT_EQ(SelectObject(canvas.dc, brush), brush);
  }
  // The test's pen and brush are still selected at this point; the first ones go back in before
  // the two are deleted.
  SelectObject(canvas.dc, firstPen);
  SelectObject(canvas.dc, firstBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// A 2 x 2 24-bit BMP: top row red, blue; bottom row green, white.
std::vector<unsigned char> SmallBmp() {
  // 14 bytes of file header and 40 of info header make 54. A row is 2 x 3 = 6 bytes padded to 8,
  // so two rows take 16.
  std::vector<unsigned char> b(54 + 16, 0);
  // Writes the low byte first, as BMP requires, whatever the host's byte order: 54 becomes 54, 0,
  // 0, 0.
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 255;
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, std::uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  // A positive height means the rows are stored bottom-up.
  put32(22, 2);
  b[26] = 1;
  b[28] = 24;
  put32(34, 16);
  // Rows bottom-up, BGR, padded to 4 bytes.
  const unsigned char rows[16] = {0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0};
  std::copy(rows, rows + 16, b.begin() + 54);
  return b;
}

// Takes over the bitmap and deletes it after the checks, so callers pass a fresh handle and do not
// use it again. A failed ASSERT returns from this function alone; the calling test carries on.
void ExpectSmallBmp(Handle bitmap) {
  ASSERT_NE(bitmap, 0);
  const SizeI size = BitmapSize(bitmap);
  ASSERT_EQ(size.width, 2);
  ASSERT_EQ(size.height, 2);
  const Handle dc = CreateCompatibleDc(0);
  const Handle old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), Red);
  EXPECT_EQ(GetPixel(dc, 1, 0), Blue);
  EXPECT_EQ(GetPixel(dc, 0, 1), Green);
  EXPECT_EQ(GetPixel(dc, 1, 1), Rgb(255, 255, 255));
  SelectObject(dc, old);
  DeleteDc(dc);
  DeleteObject(bitmap);
}

// Counts direct entries without descending into subfolders. An error ends the loop instead of
// throwing, so a folder that cannot be opened counts as 0.
std::size_t EntriesIn(const std::string& folder) {
  std::error_code error;
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++n;
  return n;
}

TEST(LoadBitmapFile, PackedAndPlainFiles) {
  // Registration is given a pointer and a size, so static storage keeps the bytes in place after
  // the test returns.
  static const std::vector<unsigned char> bmp = SmallBmp();
  RegisterPackedResource("hv_test_small_bmp", bmp.data(), bmp.size());
  // Starts with the BMP signature, so a check of the first two bytes alone would not reject it.
  static const unsigned char junk[] = "BM not really a bitmap";
  RegisterPackedResource("hv_test_junk_bmp", junk, sizeof junk);

  // The system's temporary folder is shared with every other program (the
  // other tests among them), so for the count it is one of this test's own.
  std::string own = (std::filesystem::temp_directory_path() / "hv-draw-utils-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, which is why the name is held in a writable
  // string.
  ASSERT_NE(mkdtemp(own.data()), nullptr);
  const char* oldTemp = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the text getenv returned. Later oldTemp serves just
  // to tell an unset variable from one that was set.
  const std::string savedTemp = oldTemp ? oldTemp : "";
  setenv("TMPDIR", own.c_str(), 1);
  // Has to follow setenv, since temp_directory_path consults TMPDIR when called.
  const std::string folders[] = {PrivateTempFolder(), std::filesystem::temp_directory_path()};
  const std::size_t before[] = {EntriesIn(folders[0]), EntriesIn(folders[1])};
  ExpectSmallBmp(LoadBitmapFile(":hv_test_small_bmp"));
  EXPECT_EQ(LoadBitmapFile(":hv_test_missing"), 0);
  EXPECT_EQ(LoadBitmapFile(":hv_test_junk_bmp"), 0);
  // One successful load and two failed ones must leave no extra file in either folder.
  EXPECT_EQ(EntriesIn(folders[0]), before[0]);
  EXPECT_EQ(EntriesIn(folders[1]), before[1]);
  if (oldTemp) setenv("TMPDIR", savedTemp.c_str(), 1);
  else unsetenv("TMPDIR");
  std::error_code ignored;
  std::filesystem::remove_all(own, ignored);

  const std::string path = PrivateTempFolder() + "hv_draw_utils_small.bmp";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bmp.data(), 1, bmp.size(), file);
  std::fclose(file);
  ExpectSmallBmp(LoadBitmapFile(path));
  std::remove(path.c_str());
  // The same path loaded a moment ago, so the 0 here comes from the file being gone.
  EXPECT_EQ(LoadBitmapFile(path), 0);
}

}  // namespace
}  // namespace hv
