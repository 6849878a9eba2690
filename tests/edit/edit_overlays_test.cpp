// The edit overlays drawn into an off-screen picture: the selection box one
// pixel larger than the box with its corner brackets, the pivot marker and
// its contrast colour, and inverted strokes that a second drawing removes.
#include "edit/edit_overlays.h"

#include "edit_fixture.h"
#include "ui/interface_scheme.h"
#include "viewport/object_colours.h"

namespace hv::testing {
namespace {

class EditOverlays : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    SetDefaultInterfaceColours();
    bitmap_ = CreateBitmap(200, 100);
    dc_ = CreateBitmapDc(bitmap_);
    const Handle brush = CreateSolidBrush(Back());
    FillRect(dc_, RectI{0, 0, 200, 100}, brush);
    DeleteObject(brush);
    cube_ = AddCube("cube", -20, 20, -10, 10, -10, 10);
    Select(cube_);
    GroupActiveObject[1] = cube_;
    UpdateSelectionBounds();
    PrepareOverlayProjection(1);
  }
  void TearDown() override {
    DeleteDc(dc_);
    DeleteObject(bitmap_);
    EditTest::TearDown();
  }
  static Colour Back() {
    const ColourBytes w = WindowColourBytes();
    return Rgb(w[0], w[1], w[2]);
  }
  static Colour Interface(int n) {
    const auto& c = InterfaceColourBytes[std::size_t(n)];
    return Rgb(c[0], c[1], c[2]);
  }
  Colour At(int x, int y) const { return GetPixel(dc_, x, y); }
  Handle bitmap_ = 0, dc_ = 0;
  int cube_ = 0;
};

TEST_F(EditOverlays, TheSelectionBoxIsOnePixelLargerWithItsBrackets) {
  DrawSelectionBox(dc_);
  // The box spans columns 80..120 and rows 40..60; the outline lies one
  // pixel outside, the brackets start at its corners.
  EXPECT_EQ(At(79, 39), Interface(6));
  EXPECT_EQ(At(121, 61), Interface(6));
  EXPECT_EQ(At(79, 42), Interface(6));  // the bracket along the left side
  EXPECT_EQ(At(78, 39), Back());
  EXPECT_EQ(At(80, 40), Back());
  // Between the brackets the outline is dotted in the selected colour.
  int dotted = 0;
  for (int x = 88; x <= 112; ++x) dotted += At(x, 39) == Interface(2);
  EXPECT_GT(dotted, 5);
  EXPECT_LT(dotted, 25);
  // A pending move shifts it.
  PendingOffset = {10, 0, 0};
  DrawSelectionBox(dc_);
  EXPECT_EQ(At(131, 61), Interface(6));
}

TEST_F(EditOverlays, ThePivotMarkerAndItsContrastColour) {
  EXPECT_EQ(ContrastChannel(185), 255);
  EXPECT_EQ(ContrastChannel(186), 116);
  EXPECT_EQ(ContrastChannel(0), 70);
  MovePivotPoint = 8;
  DrawPivotMarker(dc_);
  EXPECT_EQ(At(99, 49), MarkerFill);
  EXPECT_EQ(At(100, 48), MarkerBlue);
  const Colour b = Back();
  const Colour contrast = Rgb(ContrastChannel(RedOf(b)), ContrastChannel(GreenOf(b)), ContrastChannel(BlueOf(b)));
  EXPECT_EQ(At(103, 50), contrast);
  // Without an edit target nothing is drawn.
  const Handle brush = CreateSolidBrush(b);
  FillRect(dc_, RectI{0, 0, 200, 100}, brush);
  DeleteObject(brush);
  Select(cube_, false);
  UpdateSelectionBounds();
  DrawPivotMarker(dc_);
  EXPECT_EQ(At(99, 49), b);
}

TEST_F(EditOverlays, TheCrosshairsInvertedCentreGoesAwayWhenDrawnTwice) {
  const Colour before = At(90, 50);
  DrawCrosshair(dc_, {0, 0, 0});
  const Colour once = At(90, 50);
  EXPECT_NE(once, before);
  EXPECT_EQ(At(60, 50), AxisColourX);  // the solid arm beyond the gap
  EXPECT_EQ(At(100, 20), AxisColourY);
  DrawCrosshair(dc_, {0, 0, 0});
  EXPECT_EQ(At(90, 50), before);
  EXPECT_EQ(At(60, 50), AxisColourX);
}

}  // namespace
}  // namespace hv::testing
