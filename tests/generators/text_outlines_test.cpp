// Glyph outlines from the installed fonts, their layout, and the text
// object built from them.
#include <cmath>

#include "generator_fixture.h"
#include "generators/text_outlines.h"
#include "platform/glyph_outline.h"

namespace hv::testing {
namespace {

class TextTest : public GeneratorTest {
 public:
  void SetUp() override {
    GeneratorTest::SetUp();
    font_ = CreateFont("DejaVu Sans", -250);
    TextSplineSteps = 3;
    TextFrontBevel = TextBackBevel = 0;
    TextBevelPercent = 10;
  }
  void TearDown() override {
    DeleteObject(font_);
    GeneratorTest::TearDown();
  }
  Handle font_ = 0;
};

TEST_F(TextTest, DejaVuGlyphsHaveTheirContourCounts) {
  ASSERT_EQ(FontFamilyName(font_), "DejaVu Sans");
  const std::pair<char, int> glyphs[] = {{'l', 1}, {'O', 2}, {'i', 2}, {'a', 2}, {'B', 3}, {'8', 3}, {'%', 5}};
  for (const auto& [c, contours] : glyphs) {
    ExtractTextOutlines(font_, std::string(1, c));
    EXPECT_EQ(LastContour + 1, contours) << c;
    EXPECT_EQ(TextCharCount, 1) << c;
    // Every contour is closed without repeating its first point.
    for (int k = 0; k <= LastContour; ++k) {
      const int first = ContourFirst[std::size_t(k)], last = ContourLast[std::size_t(k)];
      EXPECT_GE(last - first, 2) << c;
      EXPECT_FALSE(OutlineX[std::size_t(first)] == OutlineX[std::size_t(last)] &&
                   OutlineY[std::size_t(first)] == OutlineY[std::size_t(last)]);
    }
  }
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(GetGlyphOutlineNative(font_, ' ', &buffer), 0);
  EXPECT_LT(GetGlyphOutlineNative(0, 'a', &buffer), 0);
}

TEST_F(TextTest, StepsSetThePointsPerCurve) {
  // "l" has straight sides only; "O" is all curves.
  TextSplineSteps = 1;
  ExtractTextOutlines(font_, "O");
  const int one = OutlinePointCount;
  TextSplineSteps = 9;
  ExtractTextOutlines(font_, "O");
  EXPECT_GT(OutlinePointCount, 5 * one);
  ExtractTextOutlines(font_, "l");
  EXPECT_EQ(OutlinePointCount, 4);
}

TEST_F(TextTest, LayoutPlacesGlyphsSideBySideAtHeightThousand) {
  ExtractTextOutlines(font_, "l l");
  ASSERT_EQ(TextCharCount, 3);
  double maxY = 0, minX = 1e9;
  for (int p = 1; p <= OutlinePointCount; ++p) maxY = std::max(maxY, OutlineY[std::size_t(p)]), minX = std::min(minX, OutlineX[std::size_t(p)]);
  EXPECT_NEAR(maxY, 1000, 1e-9);
  EXPECT_NEAR(minX, 0, 1e-9);
  EXPECT_DOUBLE_EQ(TextDepth, 200);
  // The second l starts right of the first, by more than a blank's width.
  const int secondFirst = CharFirst[1][3];
  EXPECT_GT(OutlineX[std::size_t(secondFirst)], OutlineX[std::size_t(CharLast[1][1])] + 50);
}

TEST_F(TextTest, ContourInsideTheOuterOneIsItsHole) {
  ExtractTextOutlines(font_, "O");
  ASSERT_EQ(LastContour, 1);
  OrientCharContours(0, 1);
  const int outer = std::fabs(OutlineX[std::size_t(ContourFirst[0])] - 500) > std::fabs(OutlineX[std::size_t(ContourFirst[1])] - 500) ? 0 : 1;
  EXPECT_EQ(ContourNestingTest(1 - outer, outer), 1);
  EXPECT_EQ(ContourNestingTest(outer, 1 - outer), 2);
}

TEST_F(TextTest, TextObjectIs150HighCentredAndThirtyDeep) {
  for (int bevels = 0; bevels <= 2; ++bevels) {
    SCOPED_TRACE(bevels);
    ClearScene();
    QuietObjectCreation = 255;
    TextFrontBevel = bevels >= 1 ? 1 : 0;
    TextBackBevel = bevels == 2 ? 1 : 0;
    TextToolText = "HO";
    ExtractTextOutlines(font_, TextToolText);
    const int outline = OutlinePointCount;
    BuildTextObject();
    ASSERT_EQ(ObjectCount, 1);
    EXPECT_NEAR(ObjectBox[1][3] - ObjectBox[1][2], 150, 1e-6);
    EXPECT_NEAR(ObjectBox[1][5] - ObjectBox[1][4], 30, 1e-6);
    EXPECT_NEAR(ObjectBox[1][0] + ObjectBox[1][1], 0, 1e-6);
    EXPECT_EQ(ObjectName[1], "HO");
    EXPECT_EQ(ObjectPointCount[1], outline * (2 + bevels));
    EXPECT_EQ(TextBuildActive, 0);
    ExpectSoundFacets(1);
    ExpectConsistentRanges();
  }
}

TEST_F(TextTest, TextWithoutGlyphsMakesNothing) {
  ExtractTextOutlines(font_, "   ");
  EXPECT_EQ(OutlinePointCount, 0);
  BuildTextObject();
  EXPECT_EQ(ObjectCount, 0);
  // A blank alone gives no height: nothing is scaled by it.
  ExtractTextOutlines(font_, " ");
  EXPECT_EQ(TextDepth, 0);
}

TEST_F(TextTest, MalformedOutlineRecordsAreReadOnlyWithinTheBuffer) {
  OutlineX.assign(101, 0);
  OutlineY.assign(101, 0);
  ContourFirst.assign(302, 0);
  ContourLast.assign(302, 0);
  OutlinePointCount = 0;
  LastContour = -1;
  const std::vector<std::vector<std::uint8_t>> bad = {
      {40, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                          // size past the end
      {8, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                           // size below the head
      {24, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 200, 0, 0, 0, 0, 0},  // 200 points in 4 bytes
  };
  for (const auto& buffer : bad) EXPECT_FALSE(ReadGlyphOutlineBuffer(buffer));
}

}  // namespace
}  // namespace hv::testing
