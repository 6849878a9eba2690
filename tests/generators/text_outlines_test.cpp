// Glyph outlines from the installed fonts, their layout, and the text
// object built from them.
#include <cmath>

#include "generator_fixture.h"
#include "generators/text_outlines.h"
#include "platform/glyph_outline.h"

namespace hv::testing {
namespace {

// Follows text from a font handle to a finished scene object. ExtractTextOutlines fills global
// rows, with points counted from 1 and contours from 0, and BuildTextObject turns what those rows
// hold into one object. The tests read and change these globals directly, so an extraction has to
// come before any look at the rows, and a test that builds again clears the scene first. Two tests
// use slow, simple versions of the nesting test and of glyph reading as references for the real
// ones.
class TextTest : public GeneratorTest {
 public:
  void SetUp() override {
    GeneratorTest::SetUp();
    font_ = CreateFont("DejaVu Sans", -250);
    // The text settings are globals that tests overwrite, so each test starts by setting them to
    // the same values.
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
  // The counts below belong to this typeface. A substituted font could have others, so the test
  // stops here if the family differs.
  ASSERT_EQ(FontFamilyName(font_), "DejaVu Sans");
  const std::pair<char, int> glyphs[] = {{'l', 1}, {'O', 2}, {'i', 2}, {'a', 2}, {'B', 3}, {'8', 3}, {'%', 5}};
  for (const auto& [c, contours] : glyphs) {
    ExtractTextOutlines(font_, std::string(1, c));
    // LastContour is an index, -1 when there is no contour, hence the + 1. A percent sign has
    // five: two rings of two contours each, and the bar.
    EXPECT_EQ(LastContour + 1, contours) << c;
    EXPECT_EQ(TextCharCount, 1) << c;
    // Every contour is closed without repeating its first point.
    for (int k = 0; k <= LastContour; ++k) {
      const int first = ContourFirst[std::size_t(k)], last = ContourLast[std::size_t(k)];
      // A difference of 2 means at least three points, the fewest that enclose an area.
      EXPECT_GE(last - first, 2) << c;
      EXPECT_FALSE(OutlineX[std::size_t(first)] == OutlineX[std::size_t(last)] &&
                   OutlineY[std::size_t(first)] == OutlineY[std::size_t(last)]);
    }
  }
  std::vector<std::uint8_t> buffer;
  // A blank is a valid glyph without outline data and gives 0, while a null font gives a negative
  // value, so callers can tell the two apart.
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
  // Nine times the steps would give nearly nine times the points if all of them came from curves.
  // The factor 5 leaves room for points that do not grow with the steps.
  EXPECT_GT(OutlinePointCount, 5 * one);
  // The steps are still 9 here, so four points show that straight sides are not divided.
  ExtractTextOutlines(font_, "l");
  EXPECT_EQ(OutlinePointCount, 4);
}

TEST_F(TextTest, LayoutPlacesGlyphsSideBySideAtHeightThousand) {
  ExtractTextOutlines(font_, "l l");
  // The blank counts as a character although it adds no points.
  ASSERT_EQ(TextCharCount, 3);
  double maxY = 0, minX = 1e9;
  for (int p = 1; p <= OutlinePointCount; ++p) maxY = std::max(maxY, OutlineY[std::size_t(p)]), minX = std::min(minX, OutlineX[std::size_t(p)]);
  EXPECT_NEAR(maxY, 1000, 1e-9);
  EXPECT_NEAR(minX, 0, 1e-9);
  // The depth is a fifth of the height. The finished object keeps that ratio: 150 high and 30
  // deep.
  EXPECT_DOUBLE_EQ(TextDepth, 200);
  // The second l starts right of the first, by more than a blank's width.
  const int secondFirst = CharFirst[1][3];
  EXPECT_GT(OutlineX[std::size_t(secondFirst)], OutlineX[std::size_t(CharLast[1][1])] + 50);
}

TEST_F(TextTest, ContourInsideTheOuterOneIsItsHole) {
  ExtractTextOutlines(font_, "O");
  ASSERT_EQ(LastContour, 1);
  OrientCharContours(0, 1);
  // The font may list either contour first, so the outer one is picked as the one whose first
  // point lies farther sideways from x = 500.
  const int outer = std::fabs(OutlineX[std::size_t(ContourFirst[0])] - 500) > std::fabs(OutlineX[std::size_t(ContourFirst[1])] - 500) ? 0 : 1;
  // The answer is 1 when the first contour lies in the second, 2 when the second lies in the
  // first, and 0 when neither is found inside the other.
  EXPECT_EQ(ContourNestingTest(1 - outer, outer), 1);
  EXPECT_EQ(ContourNestingTest(outer, 1 - outer), 2);
}

// The nesting test as a plain walk: a contour's ears clipped one by one,
// the walk starting again at its first triple after each, until one holds
// the point.
bool PlainPointInsideByEars(int b, double tx, double ty) {
  // Place 0 is a filler, so vertices count from 1 and a size of 4 means three are left.
  std::vector<double> x{0}, y{0};
  for (int p = ContourFirst[std::size_t(b)]; p <= ContourLast[std::size_t(b)]; ++p)
    x.push_back(OutlineX[std::size_t(p)]), y.push_back(OutlineY[std::size_t(p)]);
  auto inside = [&](double qx, double qy, int p1, int p2, int p3, double cross) {
    const double dx = qx - x[std::size_t(p2)], dy = qy - y[std::size_t(p2)];
    // With p1 (10, 0), p2 (0, 0) and p3 (0, 10), cross is 100. Point (2, 3) gives a = 20 and bb =
    // 30, and 50 is within 100, so it is inside. Point (6, 6) gives 120 and is outside. Points on
    // the two sides through p2 count as outside, those on the side from p1 to p3 as inside.
    const double a = dx * (y[std::size_t(p3)] - y[std::size_t(p2)]) - dy * (x[std::size_t(p3)] - x[std::size_t(p2)]);
    const double bb = dy * (x[std::size_t(p1)] - x[std::size_t(p2)]) - dx * (y[std::size_t(p1)] - y[std::size_t(p2)]);
    return a > 0 && bb > 0 && a + bb <= cross + 0.0001;
  };
  for (bool clipped = true; clipped && x.size() >= 4;) {
    clipped = false;
    for (std::size_t p1 = 1; p1 + 2 < x.size() && !clipped; ++p1) {
      const std::size_t p2 = p1 + 1, p3 = p1 + 2;
      const double cross = (x[p1] - x[p2]) * (y[p3] - y[p2]) - (x[p3] - x[p2]) * (y[p1] - y[p2]);
      bool ear = cross > 0;
      // Only vertices after the triple can block it. Testing earlier ones too could choose other
      // ears and so change the answers.
      for (std::size_t q = p3 + 1; ear && q < x.size(); ++q) ear = !inside(x[q], y[q], int(p1), int(p2), int(p3), cross);
      if (!ear) continue;
      if (inside(tx, ty, int(p1), int(p2), int(p3), cross)) return true;
      x.erase(x.begin() + std::ptrdiff_t(p2)), y.erase(y.begin() + std::ptrdiff_t(p2));
      clipped = true;
    }
  }
  // Also reached when no ear is left to clip while more than three vertices remain.
  return false;
}

TEST_F(TextTest, NestingAnswersAreThoseOfThePlainEarWalk) {
  for (const char* text : {"%", "@", "8", "B", "Q", "&"}) {
    ExtractTextOutlines(font_, text);
    // Only corners with a positive cross product can be ears, so the contours are oriented before
    // either walk runs.
    OrientCharContours(0, LastContour);
    for (int a = 0; a <= LastContour; ++a)
      for (int b = 0; b <= LastContour; ++b) {
        if (a == b) continue;
        int expected = 0;
        // Pass 1 asks whether a lies in b, pass 2 whether b lies in a; the first hit decides.
        for (int pass = 1; pass <= 2 && expected == 0; ++pass) {
          const int inner = pass == 1 ? a : b, outer = pass == 1 ? b : a;
          // A second point gets a try because the first may fall exactly on an ear's side, where
          // it counts as outside.
          for (int t = 0; t < 2 && expected == 0; ++t) {
            const std::size_t p = std::size_t(ContourFirst[std::size_t(inner)] + t);
            if (PlainPointInsideByEars(outer, OutlineX[p], OutlineY[p])) expected = pass;
          }
        }
        EXPECT_EQ(ContourNestingTest(a, b), expected) << text << " " << a << " " << b;
      }
  }
}

// A glyph met again is laid out from the same contours as a glyph read
// afresh: the outline rows hold the same numbers bit for bit.
TEST_F(TextTest, RepeatedGlyphsGiveTheOutlinesOfFreshReadings) {
  const std::string text = "abBab%aB";
  ExtractTextOutlines(font_, text);
  // Copies are needed because the fresh reading below overwrites the same rows.
  const std::vector<double> x(OutlineX.begin(), OutlineX.begin() + OutlinePointCount + 1);
  const std::vector<double> y(OutlineY.begin(), OutlineY.begin() + OutlinePointCount + 1);
  const std::vector<std::int32_t> first(ContourFirst.begin(), ContourFirst.begin() + LastContour + 1);
  const std::vector<std::int32_t> last(ContourLast.begin(), ContourLast.begin() + LastContour + 1);
  // Every glyph read from its own buffer, then the same layout.
  OutlineX.assign(101, 0), OutlineY.assign(101, 0);
  OutlinePointCount = 0, LastContour = -1, TextCharCount = 0;
  for (unsigned char c : text) {
    std::vector<std::uint8_t> buffer;
    CharWidthsAbc abc{};
    ASSERT_GT(GetGlyphOutlineNative(font_, c, &buffer), 0);
    ASSERT_TRUE(GetCharAbcWidths(font_, c, &abc));
    const int i = ++TextCharCount;
    // The first indices are noted before the read and the last ones after it, since reading
    // appends to the rows and advances both counters.
    CharFirst[1][std::size_t(i)] = OutlinePointCount + 1;
    CharFirst[0][std::size_t(i)] = LastContour + 1;
    ASSERT_TRUE(ReadGlyphOutlineBuffer(buffer));
    CharLast[0][std::size_t(i)] = LastContour, CharLast[1][std::size_t(i)] = OutlinePointCount;
    CharAbcWidths[0][std::size_t(i)] = abc.a, CharAbcWidths[1][std::size_t(i)] = abc.b, CharAbcWidths[2][std::size_t(i)] = abc.c;
  }
  LayoutTextOutlines();
  EXPECT_EQ(std::vector<double>(OutlineX.begin(), OutlineX.begin() + OutlinePointCount + 1), x);
  EXPECT_EQ(std::vector<double>(OutlineY.begin(), OutlineY.begin() + OutlinePointCount + 1), y);
  EXPECT_EQ(std::vector<std::int32_t>(ContourFirst.begin(), ContourFirst.begin() + LastContour + 1), first);
  EXPECT_EQ(std::vector<std::int32_t>(ContourLast.begin(), ContourLast.begin() + LastContour + 1), last);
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
    // Each outline point appears once in front and once at the back, and each bevel adds another
    // ring: 2, 3 or 4 points per outline point.
    EXPECT_EQ(ObjectPointCount[1], outline * (2 + bevels));
    EXPECT_EQ(TextBuildActive, 0);
    ExpectSoundFacets(1);
    ExpectConsistentRanges();
  }
}

// The last object the scene can hold is a whole text: its later parts
// need no object of their own.
TEST_F(TextTest, TextMadeAsTheLastObjectKeepsEveryPart) {
  TextToolText = "HO%";
  ExtractTextOutlines(font_, TextToolText);
  BuildTextObject();
  ASSERT_EQ(ObjectCount, 1);
  const int points = ObjectPointCount[1], facets = ObjectFacetCount[1];
  ClearScene();
  QuietObjectCreation = 255;
  // The scene only claims to be one short of full. Copying the last indices of entry 0 lets the
  // new object's points and facets start where they would in an empty scene.
  ObjectCount = MaxObjectCount - 1;
  ObjectLastPoint[MaxObjectCount - 1] = ObjectLastPoint[0];
  ObjectLastFacet[MaxObjectCount - 1] = ObjectLastFacet[0];
  ExtractTextOutlines(font_, TextToolText);
  BuildTextObject();
  EXPECT_EQ(ObjectCount, MaxObjectCount);
  EXPECT_EQ(ObjectPointCount[MaxObjectCount], points);
  EXPECT_EQ(ObjectFacetCount[MaxObjectCount], facets);
  EXPECT_EQ(ObjectName[MaxObjectCount], "HO%");
  EXPECT_EQ(AlertQueueCount, 0);
  // The objects counted here were never built, so the count is taken back before teardown.
  ObjectCount = 0;
}

// A text is built straight whatever sweep the extrusion tool was left
// with, and gives that sweep back.
TEST_F(TextTest, TextIgnoresAndKeepsTheHelixSweep) {
  TextToolText = "HO";
  ExtractTextOutlines(font_, TextToolText);
  BuildTextObject();
  ASSERT_EQ(ObjectCount, 1);
  std::vector<double> straight;
  for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p) straight.push_back(PointZ[p]);
  ClearScene();
  QuietObjectCreation = 255;
  ExtrusionSweepMode = 1;
  ExtractTextOutlines(font_, TextToolText);
  BuildTextObject();
  EXPECT_EQ(ExtrusionSweepMode, 1);
  // Reset ahead of the ASSERT, which would otherwise leave the test with the sweep still set.
  ExtrusionSweepMode = 0;
  ASSERT_EQ(ObjectCount, 1);
  std::vector<double> built;
  for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p) built.push_back(PointZ[p]);
  EXPECT_EQ(built, straight);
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
  // No extraction runs here, so the rows are sized and the counters emptied by hand before the
  // reader is called directly.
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
