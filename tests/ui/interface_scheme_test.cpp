// The interface colours derived from the system colours, and the layout
// units of the interface font.
#include "ui/interface_scheme.h"

#include <gtest/gtest.h>

#include "platform/system.h"

namespace hv {
namespace {

TEST(InterfaceScheme, AdjustColourScalesLiftsAndMixesWithGrey) {
  const Colour c = Rgb(100, 50, 200);
  EXPECT_EQ(AdjustColour(c, 1, 1, 1, 0, 0), c);  // unchanged
  EXPECT_EQ(AdjustColour(c, 1.1, 2, 0.5, 0, 0), Rgb(110, 100, 100));
  EXPECT_EQ(AdjustColour(c, 3, 3, 3, 0, 0), Rgb(255, 150, 255));  // capped
  // Lift 12: (v + 12) x 753 / 755.
  EXPECT_EQ(AdjustColour(c, 1, 1, 1, 12, 0), Rgb(112, 62, 211));
  // Half way to the grey of 350 x 255 / 755 = 118.
  EXPECT_EQ(AdjustColour(c, 1, 1, 1, 0, 0.5), Rgb(109, 84, 159));
  EXPECT_EQ(AdjustColour(Rgb(255, 255, 255), 1, 1, 1, 12, 1), Rgb(255, 255, 255));
}

// A theme that differs from the built-in one only in the caption colour.
void BuildWithCaption(Colour caption) {
  BuildColourSchemeFrom([caption](int id) {
    return id == ColourActiveCaption ? caption : GetSystemColour(id);
  });
}

TEST(InterfaceScheme, TheCaptionsBrightnessChoosesTheAccentLifts) {
  // Sum 382 is below half of 765: strong lifts (50, 25) and a tenth of grey.
  BuildWithCaption(Rgb(127, 127, 128));
  EXPECT_EQ(UiAccent1, Rgb(168, 168, 169));
  Colour darkAccent2 = AdjustColour(UiAccent1, 1.1, 1.1, 1.1, 25, 0);
  EXPECT_EQ(UiAccent2, darkAccent2);
  // Sum 383: mild lifts (12, 6), no grey.
  BuildWithCaption(Rgb(127, 128, 128));
  EXPECT_EQ(UiAccent1, Rgb(139, 140, 140));
  EXPECT_EQ(UiAccent2, AdjustColour(UiAccent1, 1.1, 1.1, 1.1, 6, 0));
  EXPECT_EQ(UiAccent4, AdjustColour(UiAccent3, 1.1, 1.1, 1.1, 6, 0));
  EXPECT_EQ(UiCaptionRgb, Rgb(127, 128, 128));
}

TEST(InterfaceScheme, BuiltInThemeColours) {
  BuildColourScheme();
  // Button face (212, 208, 200), shadow (128, 128, 128), white highlight.
  EXPECT_EQ(UiFaceRgb, Rgb(208, 208, 200));
  EXPECT_EQ(UiFaceLight, Rgb(229, 229, 220));
  EXPECT_EQ(UiFaceDim1, Rgb(206, 204, 196));
  EXPECT_EQ(UiShadowRgb, Rgb(115, 122, 122));
  EXPECT_EQ(UiHighlightRgb, Rgb(255, 255, 255));
  EXPECT_EQ(UiWindowBack, Rgb(216, 216, 208));
  // The accent shadow mixes half of its grey in.
  Colour mean = Rgb((RedOf(UiAccent1) + 115) / 2, (GreenOf(UiAccent1) + 122) / 2,
                    (BlueOf(UiAccent1) + 122) / 2);
  EXPECT_EQ(UiAccentShadow, AdjustColour(mean, 1, 1, 1, 0, 0.5));
  // The tint: (caption x 0.5 + face x 1.5) / 3.5 per channel, its text
  // three times as bright while the tint is dark.
  EXPECT_EQ(UiTint, Rgb(91, 94, 101));
  EXPECT_EQ(UiTintText, Rgb(255, 255, 255));
  // The window tint from the white window: 0.6 x 255 plus 80, 102, 56.8.
  EXPECT_EQ(UiWindowTint, Rgb(233, 255, 210));
}

TEST(InterfaceScheme, LayoutUnitsComeFromTheFont) {
  Handle dc = CreateCompatibleDc(0);
  TextMetrics metrics = GetTextMetrics(dc);
  ASSERT_GT(metrics.height, 0);
  MeasureLayoutUnits(dc);
  EXPECT_EQ(UiLineHeight, metrics.height + 2);
  EXPECT_EQ(UiCharWidth, metrics.averageCharWidth + 3);
  EXPECT_EQ(DigitTextWidth, GetTextExtent(dc, "0").width);
  DeleteDc(dc);
}

}  // namespace
}  // namespace hv
