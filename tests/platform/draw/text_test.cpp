// Text: font lookup, metrics, extents against the drawn ink, alignment,
// line breaking, "&" prefixes, background modes, clipping and ellipses.
// Anti-aliased edges make exact pixels fragile, so most checks are about
// where ink lands and how much of it there is.

#include <gtest/gtest.h>

#include "canvas.h"

namespace hv {
namespace {

using test::Canvas;
using test::PointSet;

// A font selected into a canvas for the scope of a test.
struct WithFont {
  // Declaration order matters: members are initialised in this order, and previous comes from
  // selecting font, which must exist by then.
  Handle dc, font, previous;
  WithFont(Handle d, std::string_view family, int height, int weight = 400, bool italic = false,
           bool underline = false)
      : dc(d), font(CreateFont(family, height, weight, italic, underline)),
        previous(SelectObject(d, font)) {}
  // The old font goes back first, so the font is no longer selected in dc when it is deleted. Two
  // of these on one canvas must end in reverse order, which nested scopes see to.
  ~WithFont() {
    SelectObject(dc, previous);
    DeleteObject(font);
  }
};

// Pixels that differ from the background: the ink.
RectI Ink(const Canvas& c) { return test::Bounds(c.Changed()); }

TEST(SurfaceText, ArialFindsItsMetricTwinAndUnknownFamiliesTheDefault) {
  Handle arial = CreateFont("Arial", -12);
  EXPECT_EQ(FontFamilyName(arial), "Liberation Sans");
  Handle unknown = CreateFont("No Such Family 4711", -12);
  std::string fallback = FontFamilyName(unknown);
  EXPECT_TRUE(fallback == "Liberation Sans" || fallback == "DejaVu Sans") << fallback;
  std::string gui = FontFamilyName(GetStockObject(DefaultGuiFont));
  EXPECT_TRUE(gui == "Liberation Sans" || gui == "DejaVu Sans") << gui;
  EXPECT_EQ(FontFamilyName(0), "");
  DeleteObject(arial);
  DeleteObject(unknown);
}

TEST(SurfaceText, DefaultFontHasADesktopLineHeight) {
  Canvas c(4, 4);
  TextMetrics m = GetTextMetrics(c.dc);
  EXPECT_GE(m.height, 12);
  EXPECT_LE(m.height, 15);
  EXPECT_EQ(m.height, m.ascent + m.descent);
  EXPECT_GE(m.averageCharWidth, 4);
  EXPECT_LE(m.averageCharWidth, 7);
  EXPECT_GE(m.maxCharWidth, m.averageCharWidth);
}

TEST(SurfaceText, HeightRulesForEmAndCell) {
  Canvas c(4, 4);
  {
    WithFont f(c.dc, "Arial", -20);
    TextMetrics m = GetTextMetrics(c.dc);
    // A negative height asks for the em, here 20 pixels; the cell is taller, and internal leading
    // is the difference. A cell of 23 would give 3.
    EXPECT_EQ(m.internalLeading, m.height - 20);
    EXPECT_GT(m.height, 20);
  }
  // A positive height asks for the whole cell instead. The font may come out up to two pixels
  // smaller but not larger: 20 accepts 18 to 20.
  for (int cell : {13, 20, 31}) {
    WithFont f(c.dc, "Arial", cell);
    TextMetrics m = GetTextMetrics(c.dc);
    EXPECT_LE(m.height, cell);
    EXPECT_GE(m.height, cell - 2);
  }
  WithFont f(c.dc, "Arial", 0);
  EXPECT_EQ(GetTextMetrics(c.dc).height, GetTextMetrics(c.dc).ascent + GetTextMetrics(c.dc).descent);
}

TEST(SurfaceText, ExtentsAddUpAndMatchTheDrawnInk) {
  Canvas c(200, 40);
  WithFont f(c.dc, "Arial", -16);
  SizeI ab = GetTextExtent(c.dc, "Halvestra");
  // Holds only if a letter's advance does not depend on its neighbours, at least across the split
  // between v and e.
  EXPECT_EQ(ab.width, GetTextExtent(c.dc, "Halv").width + GetTextExtent(c.dc, "estra").width);
  EXPECT_EQ(ab.height, GetTextMetrics(c.dc).height);
  EXPECT_EQ(GetTextExtent(c.dc, "").width, 0);
  EXPECT_GT(GetTextExtent(c.dc, "&").width, 0);  // counted as a character
  SetBackgroundMode(c.dc, Transparent);
  ASSERT_TRUE(TextOut(c.dc, 10, 5, "Halvestra"));
  RectI ink = Ink(c);
  // The tolerances allow for side bearings and soft edges: the ink may start up to two pixels
  // late, end three early or run one over.
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.left, 12);
  EXPECT_LE(ink.right, 10 + ab.width + 1);
  EXPECT_GE(ink.right, 10 + ab.width - 3);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.bottom, 5 + ab.height);
  // The cap height sits below the top of the cell, the baseline at ascent.
  EXPECT_LE(ink.bottom, 5 + GetTextMetrics(c.dc).ascent + 1);
}

TEST(SurfaceText, BoldIsWiderAndItalicDiffers) {
  Canvas c(10, 10);
  int regular, bold;
  {
    WithFont f(c.dc, "Arial", -14);
    regular = GetTextExtent(c.dc, "Interface").width;
  }
  {
    WithFont f(c.dc, "Arial", -14, 700);
    bold = GetTextExtent(c.dc, "Interface").width;
  }
  EXPECT_GT(bold, regular);
  Canvas upright(80, 24), slanted(80, 24);
  WithFont a(upright.dc, "Arial", -16), b(slanted.dc, "Arial", -16, 400, true);
  TextOut(upright.dc, 2, 2, "lll");
  TextOut(slanted.dc, 2, 2, "lll");
  EXPECT_NE(upright.Pixels(), slanted.Pixels());
}

TEST(SurfaceText, GlyphsBlendTowardsTheTextColour) {
  Canvas c(60, 40, test::kWhite);
  WithFont f(c.dc, "Arial", -30);
  SetTextColour(c.dc, Rgb(200, 0, 0));
  SetBackgroundMode(c.dc, Transparent);
  TextOut(c.dc, 5, 2, "H");
  int full = 0;
  for (auto [x, y] : c.Changed()) {
    Colour p = c.At(x, y);
    // Every pixel lies between the white background and the text colour.
    EXPECT_GE(RedOf(p), 200);
    // Both ends of the blend, white and (200, 0, 0), have equal green and blue, so each mixture
    // has too; half coverage gives about (228, 128, 128). Smoothing each channel separately would
    // break this.
    EXPECT_EQ(GreenOf(p), BlueOf(p));
    if (p == Rgb(200, 0, 0)) ++full;
  }
  EXPECT_GT(full, 40);  // the stems are solid
}

TEST(SurfaceText, OpaqueModeFillsTheCellAndTransparentDoesNot) {
  Canvas c(100, 30, test::kWhite);
  WithFont f(c.dc, "Arial", -14);
  SetBackColour(c.dc, test::kGreen);
  SetBackgroundMode(c.dc, Opaque);
  TextOut(c.dc, 10, 4, "Text");
  SizeI e = GetTextExtent(c.dc, "Text");
  // The opaque cell is exactly the measured extent, so these checks need no tolerance, unlike
  // those on bare glyphs.
  EXPECT_EQ(Ink(c).left, 10);
  EXPECT_EQ(Ink(c).top, 4);
  EXPECT_EQ(Ink(c).right, 10 + e.width);
  EXPECT_EQ(Ink(c).bottom, 4 + e.height);
  EXPECT_EQ(c.At(10, 4), test::kGreen);
  c.Clear(test::kWhite);
  SetBackgroundMode(c.dc, Transparent);
  TextOut(c.dc, 10, 4, "Text");
  EXPECT_TRUE(c.Where(test::kGreen).empty());
  EXPECT_FALSE(c.Changed().empty());
}

TEST(SurfaceText, HorizontalAlignmentInTheBox) {
  struct Case {
    unsigned format;
  } cases[] = {{TextLeft}, {TextCentre}, {TextRight}};
  int lefts[3], rights[3];
  for (int i = 0; i < 3; ++i) {
    Canvas c(200, 30);
    WithFont f(c.dc, "Arial", -14);
    SetBackgroundMode(c.dc, Transparent);
    RectI box{20, 5, 180, 25};
    DrawText(c.dc, "Menu", &box, cases[i].format | TextSingleLine);
    lefts[i] = Ink(c).left;
    rights[i] = Ink(c).right;
  }
  EXPECT_LE(lefts[0] - 20, 2);
  EXPECT_LE(180 - rights[2], 3);
  // Centred: the margins on both sides differ by at most a pixel or two of
  // side bearing.
  int marginLeft = lefts[1] - 20, marginRight = 180 - rights[1];
  EXPECT_LE(std::abs(marginLeft - marginRight), 3);
  // Alignment may only shift the text by whole pixels; a fractional start could change the soft
  // edges and with them the ink width.
  EXPECT_EQ(rights[0] - lefts[0], rights[1] - lefts[1]);
  EXPECT_EQ(rights[0] - lefts[0], rights[2] - lefts[2]);
}

TEST(SurfaceText, VerticalPlacementOfASingleLine) {
  int tops[3];
  unsigned formats[] = {0, TextVCentre, TextBottom};
  int height = 0;
  for (int i = 0; i < 3; ++i) {
    Canvas c(100, 60);
    WithFont f(c.dc, "Arial", -14);
    height = GetTextMetrics(c.dc).height;
    // No call sets the background mode, so this relies on opaque being what a new canvas starts
    // with.
    SetBackColour(c.dc, test::kGreen);  // opaque: the ink is the whole cell
    RectI box{0, 10, 100, 50};
    DrawText(c.dc, "Mid", &box, formats[i] | TextSingleLine);
    tops[i] = Ink(c).top;
  }
  EXPECT_EQ(tops[0], 10);
  // The box is 40 high. With a line height of 15 the centred top is 10 + 25 / 2 = 22, the odd
  // pixel going below, and the bottom one starts at 35.
  EXPECT_EQ(tops[1], 10 + (40 - height) / 2);
  EXPECT_EQ(tops[2], 50 - height);
}

// Greedy breaking measured with GetTextExtent: the number of lines the text
// should take in a box `width` wide.
int ExpectedLines(Handle dc, const std::vector<std::string>& words, int width) {
  int lines = 1;
  std::string line;
  for (const std::string& w : words) {
    std::string candidate = line.empty() ? w : line + " " + w;
    // A line that is still empty takes any word, however wide, and an exact fit stays on the line.
    // DrawText breaks a too wide word inside, so the two agree only where each word fits the box.
    if (!line.empty() && GetTextExtent(dc, candidate).width > width) {
      ++lines;
      line = w;
    } else {
      line = candidate;
    }
  }
  return lines;
}

TEST(SurfaceText, WordBreakLineCounts) {
  Canvas c(300, 300);
  WithFont f(c.dc, "Arial", -13);
  int h = GetTextMetrics(c.dc).height;
  std::vector<std::string> words = {"The", "quick", "brown", "fox", "jumps", "over", "the",
                                    "lazy", "dog"};
  std::string text = "The quick brown fox jumps over the lazy dog";
  for (int width : {40, 70, 100, 150, 400}) {
    SCOPED_TRACE(width);
    // The box starts with no height: TextCalcRect writes the measured bottom and right back into
    // it.
    RectI box{0, 0, width, 0};
    int got = DrawText(c.dc, text, &box, TextWordBreak | TextCalcRect);
    EXPECT_EQ(got, ExpectedLines(c.dc, words, width) * h);
    EXPECT_EQ(box.bottom, got);
    EXPECT_LE(box.right, std::max(width, GetTextExtent(c.dc, "quick").width));
  }
  // A word wider than the box is broken inside, and no letter is lost.
  RectI box{0, 0, GetTextExtent(c.dc, "abc").width, 0};
  int lines = DrawText(c.dc, "abcdefghijkl", &box, TextWordBreak | TextCalcRect) / h;
  // The box is three letters wide, so twelve letters need about four lines; fewer would mean
  // letters lost, while wider letters may take up to six.
  EXPECT_GE(lines, 4);
  EXPECT_LE(lines, 6);
  // Explicit breaks in every spelling.
  RectI wide{0, 0, 300, 0};
  EXPECT_EQ(DrawText(c.dc, "a\r\nb\nc\rd", &wide, TextCalcRect), 4 * h);
  // Counting \r\n as two breaks would have given five lines above. TextSingleLine ignores breaks
  // altogether and leaves one.
  EXPECT_EQ(DrawText(c.dc, "a\r\nb\nc\rd", &wide, TextCalcRect | TextSingleLine), h);
  // Without word break a long line stays one line, and CalcRect widens.
  RectI narrow{0, 0, 10, 0};
  EXPECT_EQ(DrawText(c.dc, text, &narrow, TextCalcRect), h);
  EXPECT_EQ(narrow.right, GetTextExtent(c.dc, text).width);
}

TEST(SurfaceText, AmpersandUnderlinesTheNextLetter) {
  auto draw = [](std::string_view text, unsigned format, Canvas& c) {
    WithFont f(c.dc, "Arial", -14);
    SetBackgroundMode(c.dc, Transparent);
    RectI box{2, 2, 118, 28};
    DrawText(c.dc, text, &box, format);
    // Read here because f puts the old font back when the lambda ends; the caller could no longer
    // measure this one.
    return GetTextMetrics(c.dc);
  };
  Canvas plain(120, 30), marked(120, 30), literal(120, 30), doubled(120, 30), amp(120, 30);
  draw("File", 0, plain);
  TextMetrics m = draw("&File", 0, marked);
  draw("&File", TextNoPrefix, literal);
  draw("A&&B", 0, doubled);
  draw("A&B", TextNoPrefix, amp);
  // The marked text is the plain text plus a short underline below the
  // baseline under the first letter.
  PointSet extra;
  for (auto p : marked.Changed())
    if (!plain.Changed().count(p)) extra.insert(p);
  ASSERT_FALSE(extra.empty());
  RectI u = test::Bounds(extra);
  EXPECT_GE(u.top, 2 + m.ascent);
  EXPECT_LE(u.bottom, 2 + m.height);
  EXPECT_LE(u.left, 3);
  EXPECT_LT(u.right, Ink(plain).right - 10);
  // The swallowed & takes no room: each pixel of the plain text is found at the same place in the
  // marked one, which is also what makes the difference above the underline alone.
  for (auto p : plain.Changed()) EXPECT_TRUE(marked.Changed().count(p));
  // Without prefixes the "&" is drawn, so the text starts with its ink.
  EXPECT_NE(literal.Pixels(), marked.Pixels());
  EXPECT_GT(Ink(literal).right, Ink(marked).right);
  // "&&" is one "&".
  EXPECT_EQ(doubled.Pixels(), amp.Pixels());
}

TEST(SurfaceText, UnderlinedFontsUnderlineTheWholeText) {
  Canvas plain(120, 30), under(120, 30);
  WithFont a(plain.dc, "Arial", -14), b(under.dc, "Arial", -14, 400, false, true);
  SetBackgroundMode(plain.dc, Transparent);
  SetBackgroundMode(under.dc, Transparent);
  TextOut(plain.dc, 4, 4, "under");
  TextOut(under.dc, 4, 4, "under");
  int width = GetTextExtent(under.dc, "under").width;
  int ascent = GetTextMetrics(under.dc).ascent;
  int row = -1;
  for (int y = 4 + ascent; y < 30 && row < 0; ++y) {
    bool full = true;
    // Gaps between and inside letters keep an ordinary row from being black across the full width,
    // so the first such row from the baseline down is the underline.
    for (int x = 4; x < 4 + width; ++x) full = full && under.At(x, y) == test::kBlack;
    if (full) row = y;
  }
  EXPECT_GT(row, 4 + ascent - 1);
  EXPECT_LT(row, 4 + GetTextMetrics(under.dc).height);
}

TEST(SurfaceText, ClippedToTheBoxUnlessNoClip) {
  Canvas c(200, 40);
  WithFont f(c.dc, "Arial", -16);
  SetBackgroundMode(c.dc, Transparent);
  RectI box{10, 5, 40, 30};
  DrawText(c.dc, "A rather long caption", &box, TextSingleLine);
  RectI ink = Ink(c);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 40);
  c.Clear(test::kWhite);
  DrawText(c.dc, "A rather long caption", &box, TextSingleLine | TextNoClip);
  // Shows that the text really is longer than the box, without which the clipped check above would
  // prove little.
  EXPECT_GT(Ink(c).right, 60);
}

TEST(SurfaceText, EndEllipsisFitsTheBox) {
  Canvas c(200, 40);
  WithFont f(c.dc, "Arial", -14);
  SetBackgroundMode(c.dc, Transparent);
  const char* text = "A caption far too long for its box";
  RectI measure{10, 5, 70, 30};
  DrawText(c.dc, text, &measure, TextSingleLine | TextEndEllipsis | TextCalcRect);
  EXPECT_LE(measure.right, 70);
  EXPECT_GE(measure.right, 70 - GetTextExtent(c.dc, "W").width);
  // A fresh box, since the measuring call has overwritten right in the other; TextNoClip keeps the
  // clip from hiding a text that is too long.
  RectI box{10, 5, 70, 30};
  DrawText(c.dc, text, &box, TextSingleLine | TextEndEllipsis | TextNoClip);
  EXPECT_LE(Ink(c).right, 70);
  // The dots are there: the ink ends in three small marks on the baseline.
  int base = 5 + GetTextMetrics(c.dc).ascent - 1;
  int dots = 0;
  bool inDot = false;
  // Goes column by column. A dot is ink in the two rows above the baseline with nothing higher up;
  // inDot makes neighbouring columns count once. Only columns from about where the three dots
  // should begin are counted, as letters can have such columns too.
  for (int x = 10; x < 70; ++x) {
    bool ink = false;
    for (int y = base - 1; y <= base; ++y) ink = ink || c.At(x, y) != test::kWhite;
    bool above = false;
    for (int y = 5; y < base - 3; ++y) above = above || c.At(x, y) != test::kWhite;
    if (x > measure.right - GetTextExtent(c.dc, "...").width - 1) {
      if (ink && !above && !inDot) ++dots;
      inDot = ink && !above;
    }
  }
  EXPECT_EQ(dots, 3);
}

TEST(SurfaceText, TabsExpandToEightAverageCharacters) {
  Canvas c(300, 30);
  WithFont f(c.dc, "Arial", -13);
  int average = GetTextMetrics(c.dc).averageCharWidth;
  RectI box{0, 0, 300, 0};
  DrawText(c.dc, "a\tb", &box, TextCalcRect | TextExpandTabs | TextSingleLine);
  // The a is narrower than the first tab stop, so b starts right at it: with an average width of
  // 6, at 48.
  EXPECT_EQ(box.right, 8 * average + GetTextExtent(c.dc, "b").width);
}

TEST(SurfaceText, WindowsCodePage) {
  EXPECT_EQ(CodePageToUnicode('A'), U'A');
  // Windows-1252 departs from Latin-1 between 0x80 and 0x9F, so these bytes need a mapping and not
  // just a widening cast.
  EXPECT_EQ(CodePageToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(CodePageToUnicode(0x85), U'\u2026');
  EXPECT_EQ(CodePageToUnicode(0x9F), U'\u0178');
  // 0x81 has no character in this code page and passes through as its own number, as 0xE9 does
  // because the page agrees with Latin-1 there.
  EXPECT_EQ(CodePageToUnicode(0x81), char32_t(0x81));
  EXPECT_EQ(CodePageToUnicode(0xE9), U'\u00E9');
  // Accented letters of the code page have real glyphs.
  Canvas c(40, 30);
  SetBackgroundMode(c.dc, Transparent);
  TextOut(c.dc, 2, 2, "\xE9\x80");
  EXPECT_GT(c.Changed().size(), 10u);
}

TEST(SurfaceText, DrawTextReturnsTheHeightAndHandlesEmptyText) {
  Canvas c(100, 100);
  int h = GetTextMetrics(c.dc).height;
  RectI box{0, 0, 100, 100};
  EXPECT_EQ(DrawText(c.dc, "one\ntwo", &box, 0), 2 * h);
  RectI empty{5, 5, 50, 50};
  EXPECT_EQ(DrawText(c.dc, "", &empty, TextCalcRect), 0);
  EXPECT_EQ(empty.right, 5);
  // Neither a null box nor handle 0 may crash; both report a height of 0.
  EXPECT_EQ(DrawText(c.dc, "x", nullptr, 0), 0);
  EXPECT_EQ(DrawText(0, "x", &box, 0), 0);
}

}  // namespace
}  // namespace hv
