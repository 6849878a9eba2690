// Colour ramps, labels, separators, pictures, texts and text boxes.
#include "ui/static_gadgets.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "gadget_fixture.h"
#include "ui/buttons.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"

namespace hv {
namespace {

const Colour Red = Rgb(255, 0, 0), Green = Rgb(0, 255, 0), Blue = Rgb(0, 0, 255);

struct Key {
  int position;
  Colour colour;
};
// A working block of MaxRampKeys keys as the colour-range editor keeps one.
std::array<std::uint8_t, RampBlockBytes> Block(Colour first, std::initializer_list<Key> keys) {
  std::array<std::uint8_t, RampBlockBytes> block{};
  block[0] = std::uint8_t(1 + keys.size());
  block[1] = std::uint8_t(RedOf(first));
  block[2] = std::uint8_t(GreenOf(first));
  block[3] = std::uint8_t(BlueOf(first));
  int k = 1;
  for (const Key& key : keys) {
    block[4 * k] = std::uint8_t(key.position);
    block[4 * k + 1] = std::uint8_t(RedOf(key.colour));
    block[4 * k + 2] = std::uint8_t(GreenOf(key.colour));
    block[4 * k + 3] = std::uint8_t(BlueOf(key.colour));
    ++k;
  }
  return block;
}

class StaticGadgetsTest : public GadgetTest {
 protected:
  void SetUp() override {
    GadgetTest::SetUp();
    ASSERT_EQ(OpenDialogForm(4), 4);
  }
};

TEST_F(StaticGadgetsTest, RampPutsKeysOnTheirColumnsAndBlendsBetween) {
  // 300 wide at L = 10: the area is columns 11..308, 0 % on column 10.
  auto block = Block(Red, {{50, Green}, {100, Blue}});
  int id = CreateColourRampGadget(4, 10, 5, 300, 20, block.data());
  ASSERT_EQ(GadgetRight[id], 309);
  Canvas canvas(320, 30);
  DrawColourRampGadget(canvas.dc, id);
  EXPECT_EQ(canvas.At(10, 5), UiShadowRgb);  // the sunken frame
  EXPECT_EQ(canvas.At(309, 24), UiHighlightRgb);
  for (int y = 6; y <= 23; ++y) {
    EXPECT_EQ(canvas.At(11, y), Red) << y;     // L + 1: key 1 exactly
    EXPECT_EQ(canvas.At(159, y), Green) << y;  // L + 149
    EXPECT_EQ(canvas.At(308, y), Blue) << y;   // L + 298
  }
  // Halfway through the first segment (j = 74 of 148) each step rounds
  // half to even: 255 - 128 and 0 + 128.
  EXPECT_EQ(canvas.At(85, 10), Rgb(127, 128, 0));
  EXPECT_EQ(canvas.At(160, 10), Green);  // the second starts from the key
  EXPECT_EQ(canvas.At(161, 10), Rgb(0, 253, 2));
}

TEST_F(StaticGadgetsTest, RampEdgeCasesAndTheKeyLimit) {
  Canvas canvas(120, 20);
  auto inside = [&](Colour c) {
    for (int x = 1; x <= 98; ++x)
      for (int y = 1; y <= 8; ++y)
        if (canvas.At(x, y) != c) return false;
    return true;
  };
  auto one = Block(Green, {});
  ASSERT_TRUE(DrawColourRamp(canvas.dc, one.data(), 1, 98, 1, 8));
  EXPECT_TRUE(inside(Green));
  one[0] = 0;  // a count of 0 uses key 1 alone as well
  canvas.Clear();
  ASSERT_TRUE(DrawColourRamp(canvas.dc, one.data(), 1, 98, 1, 8));
  EXPECT_TRUE(inside(Green));

  // Two keys on one position: no segment for the second, and the next
  // segment starts from its colour.
  auto step = Block(Red, {{50, Green}, {50, Blue}, {100, Red}});
  canvas.Clear();
  ASSERT_TRUE(DrawColourRamp(canvas.dc, step.data(), 1, 98, 1, 8));
  EXPECT_EQ(canvas.At(49, 4), Green);
  EXPECT_EQ(canvas.At(50, 4), Blue);
  EXPECT_EQ(canvas.At(98, 4), Red);

  // A full block of 30 keys is read to its end; a count past 30 is
  // refused before a byte beyond the block is touched (the block is sized
  // exactly, so a read past it would stop the sanitised test).
  std::vector<std::uint8_t> exact(RampBlockBytes, 0);
  exact[0] = MaxRampKeys;
  for (int k = 1; k < MaxRampKeys; ++k) {
    exact[4 * k] = std::uint8_t(k * 100 / (MaxRampKeys - 1));
    exact[4 * k + 3] = 255;
  }
  canvas.Clear();
  EXPECT_TRUE(DrawColourRamp(canvas.dc, exact.data(), 1, 98, 1, 8));
  EXPECT_EQ(canvas.At(98, 4), Blue);
  exact[0] = MaxRampKeys + 1;
  canvas.Clear();
  EXPECT_FALSE(DrawColourRamp(canvas.dc, exact.data(), 1, 98, 1, 8));
  EXPECT_TRUE(inside(UiFaceRgb));
  exact[0] = 255;
  EXPECT_FALSE(DrawColourRamp(canvas.dc, exact.data(), 1, 98, 1, 8));

  // Without a block the gadget shows the face inside its frame.
  int empty = CreateColourRampGadget(4, 0, 0, 100, 10, nullptr);
  canvas.Clear();
  DrawColourRampGadget(canvas.dc, empty);
  EXPECT_TRUE(inside(UiFaceRgb));
}

TEST_F(StaticGadgetsTest, RampButtonShowsTheRampInsideItsFace) {
  auto block = Block(Red, {{100, Blue}});
  int id = CreateButtonGadget(4, 1, 10, 10, 60, 22, "", ButtonStyleRamp, 0, "", "");
  GadgetRecords[id].rampBlock = block.data();
  Canvas canvas(100, 50);
  DrawButtonGadget(canvas.dc, id, DrawStateNormal);
  // Area 13..66: key 1 on the first column, the last key on the last.
  EXPECT_EQ(canvas.At(13, 20), Red);
  EXPECT_EQ(canvas.At(65, 20), Rgb(5, 0, 250));  // the last column is the face's rim
  EXPECT_EQ(canvas.At(13, 13), UiFaceLight);  // the face's corner pixels
  GadgetRecords[id].rampBlock = nullptr;
  DrawButtonRamp(canvas.dc, id, 13, 13, 66, 28);
  EXPECT_EQ(canvas.At(40, 20), UiFaceRgb);
}

// A label given its style where the alignment goes (and the reverse) drew
// nothing at all; that order no longer compiles.
template <typename First, typename Second>
constexpr bool LabelTakes = requires(WindowId w, First first, Second second) {
  CreateLabelGadget(w, 0, 0, 1, 1, "", first, second);
};
static_assert(LabelTakes<GadgetAlignment, LabelStyleBits>);
static_assert(LabelTakes<int, int>);
static_assert(!LabelTakes<LabelStyleBits, GadgetAlignment>);

TEST_F(StaticGadgetsTest, LabelStyles) {
  Canvas canvas(200, 80);
  int none = CreateLabelGadget(4, 10, 10, 100, 40, "Hidden", AlignLeft, 0);
  DrawLabelGadget(canvas.dc, none);
  EXPECT_TRUE(canvas.Touched().empty());  // no style bit: nothing

  int framed = CreateLabelGadget(4, 10, 10, 100, 40, "Text", AlignLeft, LabelStyleFramed);
  DrawLabelGadget(canvas.dc, framed);
  EXPECT_EQ(canvas.At(10, 10), UiAccentShadow);
  EXPECT_EQ(canvas.At(109, 49), UiAccentHighlight);
  EXPECT_EQ(canvas.At(11, 11), UiAccentHighlight);  // the inner frame, exchanged
  EXPECT_EQ(canvas.At(108, 48), UiAccentShadow);
  EXPECT_EQ(canvas.At(100, 40), UiFaceRgb);
  EXPECT_EQ(LabelTextColour(), ScaleColour(UiShadowRgb, 0.75));

  // An alignment outside 0..2 is drawn left-aligned.
  Canvas left(200, 80), odd(200, 80);
  GadgetRecords[framed].alignment = AlignLeft;
  DrawLabelGadget(left.dc, framed);
  GadgetRecords[framed].alignment = 3;
  DrawLabelGadget(odd.dc, framed);
  EXPECT_EQ(left.Touched(), odd.Touched());
  for (auto [x, y] : left.Touched()) ASSERT_EQ(left.At(x, y), odd.At(x, y));
  GadgetRecords[framed].alignment = AlignRight;
  Canvas right(200, 80);
  DrawLabelGadget(right.dc, framed);
  int l1, r1, l2, r2;
  Colour text = LabelTextColour();
  // The darkest text pixels move to the right side.
  auto darkest = [&](const Canvas& c, int* l, int* r) {
    *l = 1 << 20;
    *r = -1;
    for (int y = 13; y <= 46; ++y)
      for (int x = 13; x <= 106; ++x)
        if (RedOf(c.At(x, y)) < RedOf(text) + 20) {
          *l = std::min(*l, x);
          *r = std::max(*r, x);
        }
  };
  darkest(left, &l1, &r1);
  darkest(right, &l2, &r2);
  ASSERT_GE(r1, 0);
  EXPECT_LT(l1, 20);
  EXPECT_GT(r2, 95);

  // Own colours equal to the first accent: a vertical gradient inside.
  SetGadgetColours(framed, std::int32_t(UiAccent1), -1, 0);
  DrawLabelGadget(canvas.dc, framed);
  auto start = [](int shift) {
    return int(std::floor(0.7 * ((UiAccent1 >> shift) & 255) + 0.3 * ((UiFaceRgb >> shift) & 255)));
  };
  EXPECT_EQ(canvas.At(12, 12), Rgb(start(0), start(8), start(16)));
}

TEST_F(StaticGadgetsTest, GroupBoxOpensAGapForItsHeading) {
  Canvas canvas(200, 80);
  int m = 10 + UiLineHeight / 2;
  int plain = CreateLabelGadget(4, 10, 10, 150, 50, "", AlignLeft, LabelStyleGroupBox);
  DrawLabelGadget(canvas.dc, plain);
  for (int x = 10; x <= 159; ++x) ASSERT_EQ(canvas.At(x, m), UiAccentShadow) << x;  // unbroken
  EXPECT_EQ(canvas.At(20, 10), UiWindowBack);  // the band above the frame
  EXPECT_EQ(canvas.At(20, m + 1), UiAccentHighlight);

  SetGadgetCaption(plain, "Group");
  int w = GetTextExtent(canvas.dc, "Group").width;
  canvas.Clear();
  DrawLabelGadget(canvas.dc, plain);
  EXPECT_EQ(canvas.At(10 + 3, m), UiAccentShadow);
  for (int x = 10 + 4; x <= 10 + w + 9; ++x) {
    ASSERT_NE(canvas.At(x, m), UiAccentShadow) << x;  // w + 6 columns open
    ASSERT_NE(canvas.At(x, m + 1), UiAccentHighlight) << x;
  }
  EXPECT_EQ(canvas.At(10 + w + 10, m), UiAccentShadow);
  EXPECT_EQ(canvas.At(10 + w + 10, m + 1), UiAccentHighlight);
}

TEST_F(StaticGadgetsTest, SeparatorAndPicture) {
  Canvas canvas(100, 40);
  int line = CreateSeparatorGadget(4, 5, 5, 50);
  EXPECT_EQ(GadgetBottom[line], 6);
  DrawSeparatorGadget(canvas.dc, line);
  EXPECT_EQ(canvas.At(5, 5), UiAccentMid);
  EXPECT_EQ(canvas.At(53, 6), UiAccentMidLight);
  EXPECT_EQ(canvas.At(54, 5), CanvasColour);  // the rows stop short of the right edge
  EXPECT_EQ(canvas.Touched().size(), 98u);

  IconFolderScope icons;
  auto middle = [](int x, int y) { return x >= 1 && x <= 2 && y >= 1 && y <= 2; };
  ASSERT_TRUE(WriteTestBmp(icons.Path("p.bmp"), 4, 4, [&](int x, int y) {
    return middle(x, y) ? Red : Rgb(0, 0, 0);
  }));
  ASSERT_TRUE(WriteTestBmp(icons.Path("m.bmp"), 4, 4, [&](int x, int y) {
    return middle(x, y) ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
  }));
  // Stretched to 8 x 8: the middle becomes columns and rows 2..5.
  int masked = CreatePictureGadget(4, 10, 10, 8, 8, "p.bmp", "m.bmp");
  canvas.Clear(Green);
  DrawPictureGadget(canvas.dc, masked);
  EXPECT_EQ(canvas.At(12, 12), Red);
  EXPECT_EQ(canvas.At(15, 15), Red);
  EXPECT_EQ(canvas.At(11, 11), Green);  // transparent
  EXPECT_EQ(canvas.At(16, 16), Green);
  int plain = CreatePictureGadget(4, 10, 10, 8, 8, "p.bmp", "");
  DrawPictureGadget(canvas.dc, plain);
  EXPECT_EQ(canvas.At(11, 11), Rgb(0, 0, 0));
  int missing = CreatePictureGadget(4, 10, 10, 8, 8, "gone.bmp", "m.bmp");
  canvas.Clear();
  DrawPictureGadget(canvas.dc, missing);
  EXPECT_TRUE(canvas.Touched().empty());
}

TEST_F(StaticGadgetsTest, TextGadgetsSizeToTheirTextAndResizeWithIt) {
  Handle dc = WindowDc(4);
  SizeI size = GetTextExtent(dc, "Hello");
  int id = CreateTextGadget(4, 20, 30, "Hello");
  EXPECT_EQ(GadgetRight[id], 20 + size.width);
  EXPECT_EQ(GadgetBottom[id], 30 + size.height);
  int tinted = CreateTintedTextGadget(4, 0, 0, "x");
  EXPECT_EQ(GadgetRecords[tinted].backColour, std::int32_t(UiFaceRgb));
  EXPECT_EQ(GadgetRecords[tinted].textColour, std::int32_t(LabelTextColour()));

  Canvas canvas(200, 80);
  DrawTextGadget(canvas.dc, id);
  EXPECT_EQ(canvas.At(20, 30), UiFaceRgb);
  EXPECT_FALSE(canvas.PixelsOf(UiFaceRgb).empty());
  auto darkest = [&]() {
    int red = 255;
    for (auto [x, y] : canvas.Touched()) red = std::min(red, RedOf(canvas.At(x, y)));
    return red;
  };
  EXPECT_LT(darkest(), 60);  // the text colour
  SetGadgetEnabled(id, 0);
  canvas.Clear();
  DrawTextGadget(canvas.dc, id);
  EXPECT_GT(darkest(), 60);  // embossed in the shadow and light face colours
  EXPECT_LT(darkest(), RedOf(UiFaceRgb));
  SetGadgetEnabled(id, 1);

  // A longer text grows the rectangle; the window shows the old one erased.
  for (int y = 30; y <= 30 + size.height; ++y)
    for (int x = 20; x <= 20 + size.width; ++x) SetPixel(dc, x, y, Red);
  SetTextGadgetTextAndSize(id, "Hi");
  SizeI small = GetTextExtent(dc, "Hi");
  EXPECT_EQ(GadgetCaption[id], "Hi");
  EXPECT_EQ(GadgetRight[id], 20 + small.width);
  EXPECT_EQ(GetPixel(dc, 20 + size.width, 30 + size.height), UiFaceRgb);
  // Hidden: the text is stored, nothing is drawn.
  HideGadget(id);
  SetPixel(dc, 21, 31, Red);
  SetTextGadgetTextAndSize(id, "Hello again");
  EXPECT_EQ(GadgetCaption[id], "Hello again");
  EXPECT_EQ(GetPixel(dc, 21, 31), Red);
  SetTextGadgetTextInPlace(id, "Still");
  EXPECT_EQ(GadgetCaption[id], "Still");
  ShowGadget(id);
  // Fitted to right - left, by the middle rule.
  int right = GadgetRight[id];
  SetTextGadgetTextFitted(id, "A rather long text for a short gadget", 1);
  EXPECT_EQ(GadgetRight[id], right);
  EXPECT_EQ(GadgetCaption[id],
            FitTextMiddle(dc, "A rather long text for a short gadget", right - 20));
  EXPECT_EQ(GadgetCaption[id].substr(0, 6), "A r...");
}

TEST_F(StaticGadgetsTest, TextBoxIsOneLineWithRoundedLeftCorners) {
  int id = CreateTextBoxGadget(4, 10, 10, 100, "Box");
  EXPECT_EQ(GadgetRight[id], 110);  // 101 pixels wide
  EXPECT_EQ(GadgetBottom[id], 10 + UiLineHeight + 3);
  int bottom = GadgetBottom[id];
  Canvas canvas(150, 50);
  DrawTextBoxGadget(canvas.dc, id);
  EXPECT_EQ(canvas.At(10, 10), UiFaceRgb);
  EXPECT_EQ(canvas.At(10, 11), UiFaceRgb);
  EXPECT_EQ(canvas.At(10, bottom), UiFaceRgb);
  EXPECT_EQ(canvas.At(50, 10), UiHighlightRgb);
  EXPECT_EQ(canvas.At(110, 10), CanvasColour);  // the top row stops short
  EXPECT_EQ(canvas.At(100, 11), UiTintLight1);   // the gradient's top
  EXPECT_EQ(canvas.At(100, bottom), UiTint);     // and its bottom
  SetGadgetEnabled(id, 0);
  DrawTextBoxGadget(canvas.dc, id);
  EXPECT_EQ(canvas.At(100, 11), UiFaceRgb);
  EXPECT_EQ(canvas.At(100, bottom), UiTintPale);
}

}  // namespace
}  // namespace hv
