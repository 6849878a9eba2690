// Button gadgets: measured widths, every face's rims and states, marks,
// image buttons with masks, and the bitmap setter.
#include "ui/buttons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gadget_fixture.h"
#include "platform/system.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"

namespace hv {
namespace {

// Draws button gadgets into an off-screen canvas and compares single pixels with the colours of
// the interface scheme. A test creates a gadget on form 4, sets its state through the setters or
// through shared globals such as GadgetHeldId and GadgetPressedDrawn, then paints it and probes
// points given relative to these four edges. The edges are inclusive, and a probe that expects
// CanvasColour proves that the drawing left that pixel alone. The image tests build on the same
// fixture and add small bitmaps written to an icon folder.
constexpr int L = 20, T = 20, R = 79, B = 41;

struct Probe {
  int x, y;
  Colour colour;
};

// The editor mode the toolkit is told of.
int EditorMode = 1;

// The editorMode hook reads EditorMode at each call, so a test changes the mode by plain
// assignment. TearDown restores the globals this fixture's tests change before the base class
// takes its own state down.
class ButtonsTest : public GadgetTest {
 protected:
  void SetUp() override {
    GadgetTest::SetUp();
    UiHookTable.editorMode = [] { return EditorMode; };
    ASSERT_EQ(OpenDialogForm(4), 4);
  }
  void TearDown() override {
    EditorMode = 1;
    UiHookTable.editorMode = nullptr;
    AnimationButton = 0;
    GadgetTest::TearDown();
  }
  int Button(int style, const char* caption = "") {
    // The edges are inclusive, so the size is one more than their difference: 79 - 20 + 1 = 60
    // wide and 41 - 20 + 1 = 22 high.
    return CreateButtonGadget(4, 1, L, T, R - L + 1, B - T + 1, caption, style, 1, "", "");
  }
  static void ExpectProbes(const Canvas& canvas, std::initializer_list<Probe> probes,
                           const char* what) {
    for (const Probe& p : probes) {
      EXPECT_EQ(canvas.At(p.x, p.y), p.colour) << what << " at " << p.x << "," << p.y;
    }
  }
};

TEST_F(ButtonsTest, CreationMeasuresTheWidthOfMarkTextAndFlatButtons) {
  Handle dc = WindowDc(4);
  // The expected widths are built from a measurement on the form's own device context, so the test
  // does not depend on the font's actual size.
  int w = GetTextExtent(dc, "Abc").width;
  ASSERT_GT(w, 0);
  auto right = [](int style, const char* caption) {
    // The requested width of 200 is a decoy for the styles that measure themselves: a gadget that
    // kept it would end at 10 + 200 - 1 = 209.
    int id = CreateButtonGadget(4, 1, 10, 5, 200, 16, caption, style, 0, "", "");
    return int(GadgetRight[id]);
  };
  EXPECT_EQ(right(ButtonStyleCheckBox, "&Abc"), 10 + w + 16 + 3);
  EXPECT_EQ(right(ButtonStyleRadio, "A&bc"), 10 + w + 16 + 3);
  // With no caption the text adds nothing, which leaves 10 + 16 + 3 = 29.
  EXPECT_EQ(right(ButtonStyleCheckBox, ""), 29);
  // A text button gets no allowance beyond its caption, while a flat one gets two character
  // widths.
  EXPECT_EQ(right(ButtonStyleText, "&Abc"), 10 + w);
  EXPECT_EQ(right(ButtonStyleFlat, "&Abc"), 10 + w + 2 * UiCharWidth);
  EXPECT_EQ(GetGadgetTextWidth(4, "&Abc"), w + 2 * UiCharWidth);
  // Only the first "&" goes: "&&" leaves one to measure.
  EXPECT_EQ(GetGadgetTextWidth(4, "&&"), GetTextExtent(dc, "&").width + 2 * UiCharWidth);
  EXPECT_EQ(right(ButtonStylePush, "&Abc"), 209);
  EXPECT_EQ(right(ButtonStyleTab | ButtonStyleCheckBox, "&Abc"), 209);  // tabs keep theirs
  int checked = CreateButtonGadget(4, 1, 0, 0, 50, 16, "x", ButtonStyleCheckBox | ButtonStyleChecked,
                                   0, "", "");
  // The checked style bit given at creation ends up as the gadget's checked state, without a call
  // to SetGadgetChecked.
  EXPECT_EQ(GadgetChecked[checked], 1);
  EXPECT_EQ(GadgetBottom[checked], 15);
}

TEST_F(ButtonsTest, PushButtonFaces) {
  int id = Button(ButtonStylePush);
  Canvas canvas(100, 70);
  DrawButtonGadget(canvas.dc, id, DrawStateNormal);
  // The probes walk from the outer rim inwards. Corner pixels are painted in the face colour here,
  // and the last probe shows that a button without a ring paints nothing left of its rectangle.
  ExpectProbes(canvas,
               {{L, T, UiFaceRgb},  // corners without a ring
                {R, B, UiFaceRgb},
                {L + 5, T, UiAccentShadow},
                {L, T + 5, UiAccentShadow},
                {L + 1, T, UiAccentMid},  // rounding
                {R, B - 1, UiAccentMid},
                {L + 1, T + 1, UiAccentShadow},
                {L + 2, T + 1, UiAccentHighlight},
                {R - 3, T + 1, UiAccentHighlight},
                {R - 2, T + 1, UiAccentMid},
                {L + 1, T + 6, UiFaceLight},
                {R - 3, T + 6, UiFaceLight},
                {L + 10, T + 2, UiFaceDim1},  // the gradient's top row
                {L + 10, B - 3, UiFaceLight},  // its flat lower half
                {L + 10, B - 2, UiAccentHighlight},
                {R - 2, T + 5, UiAccentHighlight},
                {L + 10, B - 1, UiAccentMid},
                {R - 1, T + 5, UiAccentMid},
                {L - 1, T, CanvasColour}},
               "normal");
  canvas.Clear();
  DrawButtonGadget(canvas.dc, id, DrawStatePressed);
  // The pressed highlight is two pixels deep at the top and left, but at the bottom only row B - 1
  // has it: B - 2 already belongs to the gradient.
  ExpectProbes(canvas,
               {{L + 5, T + 1, UiAccentHighlight},
                {L + 5, T + 2, UiAccentHighlight},
                {L + 1, T + 8, UiAccentHighlight},
                {L + 2, T + 8, UiAccentHighlight},
                {R - 1, T + 8, UiAccentHighlight},
                {L + 5, B - 1, UiAccentHighlight},
                {L + 10, B - 2, UiFaceRgb},  // the gradient's flat half
                {L + 1, T + 1, UiAccentShadow}},
               "pressed");
  canvas.Clear();
  SetGadgetEnabled(id, 0);
  DrawButtonGadget(canvas.dc, id, DrawStateNormal);
  // The rounding pixels of a disabled button take the mean of face and shadow, worked out per
  // channel with integer division.
  Colour halfway = Rgb((RedOf(UiFaceRgb) + RedOf(UiShadowRgb)) / 2,
                       (GreenOf(UiFaceRgb) + GreenOf(UiShadowRgb)) / 2,
                       (BlueOf(UiFaceRgb) + BlueOf(UiShadowRgb)) / 2);
  ExpectProbes(canvas,
               {{L + 5, T, UiShadowRgb},
                {L + 1, T, halfway},
                {L + 1, T + 1, UiShadowRgb},
                {L + 5, T + 1, UiFaceRgb},  // the gradient's top
                {L + 5, B - 1, UiFaceLight},
                {R - 1, T + 5, UiFaceLight},
                {L + 5, B - 2, UiTintPale}},
               "disabled");
}

TEST_F(ButtonsTest, DefaultRingChangesItsColoursWithThePress) {
  int id = Button(ButtonStyleDefault);
  struct Case {
    int state;
    Colour first, second, third;
  };
  const Case cases[] = {{DrawStateNormal, UiAccent2, UiAccent1, UiAccentMid},
                        {DrawStatePressed, UiAccent3, UiAccent2, UiAccentHighlight}};
  for (const Case& c : cases) {
    // A fresh canvas for each state, so that no ring pixel of the normal drawing can satisfy a
    // probe of the pressed one.
    Canvas canvas(100, 70);
    DrawButtonGadget(canvas.dc, id, c.state);
    // The ring lies outside the gadget's rectangle and reaches two pixels out: with L = 20 it
    // covers x = 18 and leaves x = 17 alone. It also takes over the corner pixels (L, T) and (R,
    // B), which a plain push button paints in the face colour. Whoever repaints or invalidates
    // such a button has to allow for this margin.
    ExpectProbes(canvas,
                 {{L + 5, T - 1, c.first},
                  {L - 1, T + 5, c.first},
                  {R + 1, B - 1, c.first},
                  {L, T, c.first},
                  {R, B, c.first},
                  {L + 5, B + 2, c.second},
                  {R + 2, T + 1, c.second},
                  {L - 1, T, c.second},
                  {R, B + 1, c.second},
                  {L - 2, T, c.third},
                  {L - 1, T - 1, c.third},
                  {R + 1, B + 1, c.third},
                  {R, B + 2, c.third},
                  {L - 2, T - 2, CanvasColour},
                  {L - 3, T + 5, CanvasColour}},
                 c.state == DrawStateNormal ? "normal" : "pressed");
  }
}

// The box around the caption's dark pixels (text is anti-aliased, so its
// darkest pixels stand for it) inside the face.
bool CaptionBounds(const Canvas& canvas, int* l, int* t, int* r, int* b) {
  *l = *t = 1 << 20;
  *r = *b = -1;
  // Three pixels are left out on each side so that the rims, which can be dark too, do not count
  // as caption.
  for (int y = T + 3; y <= B - 3; ++y) {
    for (int x = L + 3; x <= R - 3; ++x) {
      if (RedOf(canvas.At(x, y)) >= 100) continue;
      *l = std::min(*l, x);
      *r = std::max(*r, x);
      *t = std::min(*t, y);
      *b = std::max(*b, y);
    }
  }
  // r keeps its start value of -1 when no dark pixel was found. The bounds are then meaningless,
  // so callers assert the result before comparing them.
  return *r >= 0;
}

TEST_F(ButtonsTest, APressedCaptionMovesOnePixelRightAndDown) {
  int id = Button(ButtonStylePush, "Go");
  Canvas normal(100, 70), pressed(100, 70);
  DrawButtonGadget(normal.dc, id, DrawStateNormal);
  DrawButtonGadget(pressed.dc, id, DrawStatePressed);
  int l1, t1, r1, b1, l2, t2, r2, b2;
  ASSERT_TRUE(CaptionBounds(normal, &l1, &t1, &r1, &b1));
  ASSERT_TRUE(CaptionBounds(pressed, &l2, &t2, &r2, &b2));
  // All four sides must move by one: checking only left and top would miss a caption that was
  // stretched or clipped instead of shifted.
  EXPECT_EQ(l2, l1 + 1);
  EXPECT_EQ(t2, t1 + 1);
  EXPECT_EQ(r2, r1 + 1);
  EXPECT_EQ(b2, b1 + 1);
  // Centred in the caption box.
  EXPECT_NEAR((l1 + r1) / 2.0, (L + 2 + R - 2) / 2.0, 2.0);
  // The press handling's held gadget is drawn pressed whatever is asked.
  GadgetHeldId = id;
  // Both globals are needed for the held look: the id names the gadget and this flag says that it
  // is currently drawn down.
  GadgetPressedDrawn = 1;
  Canvas held(100, 70);
  DrawButtonGadget(held.dc, id, DrawStateNormal);
  int l3, t3, r3, b3;
  ASSERT_TRUE(CaptionBounds(held, &l3, &t3, &r3, &b3));
  // The state asked for was normal, yet the caption sits where the pressed drawing had it.
  EXPECT_EQ(l3, l2);
  EXPECT_EQ(t3, t2);
}

TEST_F(ButtonsTest, CheckBoxMarkShowsWhenCheckedOrHeld) {
  // The width of 0 does not matter, as a check box measures itself: an empty caption gives a right
  // edge of L + 19.
  int id = CreateButtonGadget(4, 1, L, T, 0, 16, "", ButtonStyleCheckBox, 0, "", "");
  // Each call paints a new canvas, so a mark from an earlier state cannot linger and be taken for
  // the present one.
  auto draw = [&](int state) {
    auto canvas = std::make_unique<Canvas>(100, 70);
    DrawButtonGadget(canvas->dc, id, state);
    return canvas;
  };
  const Colour black = Rgb(0, 0, 0);
  auto unchecked = draw(DrawStateNormal);
  EXPECT_EQ(unchecked->At(L + 1, T + 1), UiAccentShadow);  // the square's outline
  EXPECT_EQ(unchecked->At(L + 14, T + 1), UiAccentShadow);
  EXPECT_EQ(unchecked->At(L + 1, T + 14), UiAccentShadow);
  // The caption is empty, so black pixels can come only from the mark; their absence means no
  // mark.
  EXPECT_TRUE(unchecked->PixelsOf(black).empty());
  SetGadgetChecked(id, 1, 0);
  auto checked = draw(DrawStateNormal);  // drawn pressed: the mark shows
  EXPECT_GE(checked->PixelsOf(black).size(), 6u);
  EXPECT_FALSE(checked->PixelsOf(UiAccent1).empty());
  // The mark's strokes: p = L + 4, q = L + 11, m = L + 6, v = T + 11; the
  // black pair has base row v - 1.
  EXPECT_EQ(checked->At(L + 6, T + 10), black);
  // Both strokes rise at 45 degrees from the low point (L + 6, T + 10). The left end is 2 columns
  // away and so 2 rows higher, at T + 8; the right end is 5 columns away and 5 rows higher, at T +
  // 5.
  EXPECT_EQ(checked->At(L + 4, T + 8), black);
  EXPECT_EQ(checked->At(L + 11, T + 5), black);
  SetGadgetChecked(id, 5, 0);  // anything but 1 is unchecked
  EXPECT_TRUE(draw(DrawStateNormal)->PixelsOf(black).empty());

  // Held and unchecked: the mark already shows, in the held colours.
  SetGadgetChecked(id, 0, 0);
  GadgetHeldId = id;
  GadgetPressedDrawn = 1;
  auto held = draw(DrawStateNormal);
  // The held mark has the same shape but no black: its upper part is in the shadow colour and the
  // row two below in UiAccent4.
  EXPECT_TRUE(held->PixelsOf(black).empty());
  EXPECT_EQ(held->At(L + 6, T + 10), UiShadowRgb);
  EXPECT_EQ(held->At(L + 6, T + 12), UiAccent4);
  // The held state is ended first, so that the disabled look is tested by itself.
  GadgetPressedDrawn = 0;
  // Disabled: only a checked box shows its mark, all in the shadow colour.
  SetGadgetEnabled(id, 0);
  // Asking for the pressed state does not bring up the mark on a disabled, unchecked box. The
  // count also shows that the square's outline avoids the shadow colour, which the mark checks
  // below rely on.
  EXPECT_TRUE(draw(DrawStatePressed)->PixelsOf(UiShadowRgb).empty());
  SetGadgetChecked(id, 1, 0);
  auto disabled = draw(DrawStateNormal);
  EXPECT_EQ(disabled->At(L + 6, T + 11), UiShadowRgb);
  EXPECT_EQ(disabled->At(L + 6, T + 10), UiShadowRgb);
  // Row T + 12, coloured in the held mark, is plain face here: the disabled mark has no third
  // tone.
  EXPECT_EQ(disabled->At(L + 6, T + 12), UiFaceRgb);
}

TEST_F(ButtonsTest, RadioMarkDotForCheckedNoDotWhileHeldUnchecked) {
  // Height 16: diameter 14, radius 7, centre (L + 9, T + 8).
  int id = CreateButtonGadget(4, 1, L, T, 0, 16, "", ButtonStyleRadio, 1, "", "");
  // With L = T = 20 the centre is (29, 28), and the radius of 7 puts the circle's top at y = 21,
  // one pixel inside the gadget.
  const int cx = L + 9, cy = T + 8;
  auto centre = [&](int state) {
    Canvas canvas(100, 70);
    DrawButtonGadget(canvas.dc, id, state);
    return canvas.At(cx, cy);
  };
  EXPECT_EQ(centre(DrawStateNormal), UiWindowBack);
  SetGadgetChecked(id, 1, 0);
  EXPECT_EQ(centre(DrawStateNormal), UiAccent1);  // the dot
  GadgetPressedDrawn = 1;
  GadgetHeldId = id;
  EXPECT_EQ(centre(DrawStateNormal), UiAccent2);  // held, checked: the dot in the held tone
  SetGadgetChecked(id, 0, 0);
  // This differs from the check box, which shows its mark as soon as it is held: a radio button
  // gets its dot only from being checked.
  EXPECT_EQ(centre(DrawStatePressed), UiWindowBack);  // held, unchecked: no dot
  GadgetPressedDrawn = 0;
  // Disabled: an embossed ring, nothing filled.
  SetGadgetEnabled(id, 0);
  Canvas canvas(100, 70);
  // Cleared to the face colour, as on a form, so an unfilled centre reads as face and any fill
  // would stand out.
  canvas.Clear(UiFaceRgb);
  DrawButtonGadget(canvas.dc, id, DrawStateNormal);
  EXPECT_EQ(canvas.At(cx, cy), UiFaceRgb);
  // The ring's rightmost point, one radius from the centre: x = 29 + 7 = 36.
  EXPECT_EQ(canvas.At(cx + 7, cy), UiShadowRgb);
}

TEST_F(ButtonsTest, TabOpensIntoThePanelAndGlowsWhenSelected) {
  int id = Button(ButtonStyleTab);
  Canvas canvas(100, 70);
  // For a tab the pressed state means selected.
  DrawButtonGadget(canvas.dc, id, DrawStatePressed);
  // The selected tab paints one row below its rectangle, but only at the right edge: (L + 5, B +
  // 1) stays untouched. The two glow columns at the left are fixed colours, not taken from the
  // scheme.
  ExpectProbes(canvas,
               {{L, T + 10, UiShadowRgb},
                {L + 2, T + 2, UiShadowRgb},
                {L + 10, T, UiShadowRgb},
                {R - 1, T + 3, UiShadowRgb},
                {R, B + 1, UiShadowRgb},  // the right edge runs into the panel
                {L + 5, B + 1, CanvasColour},
                {L + 1, T + 10, Rgb(230, 220, 160)},
                {L + 2, T + 10, Rgb(245, 240, 182)},
                {L + 10, T + 3, UiHighlightRgb},
                {L + 4, T + 6, UiHighlightRgb}},
               "selected");
  canvas.Clear();
  DrawButtonGadget(canvas.dc, id, DrawStateNormal);
  // Unselected, the glow gives way to a plain highlight column at L + 1, and row B carries a
  // highlight line.
  ExpectProbes(canvas,
               {{L + 1, T + 10, UiHighlightRgb},
                {R - 1, T + 10, UiFaceRgb},
                {L + 10, T + 3, UiFaceRgb},
                {L + 10, T + 1, UiHighlightRgb},
                {L + 10, B, UiHighlightRgb}},
               "not selected");
}

TEST_F(ButtonsTest, TextFlatAndCaptionColouredFaces) {
  int text = Button(ButtonStyleText, "Link");
  // The first colour is the background, the second the text. They are chosen so that the
  // brightened underline runs into the channel limit.
  SetGadgetColours(text, Rgb(10, 20, 30), Rgb(100, 50, 250), 0);
  Canvas canvas(300, 70);
  DrawButtonGadget(canvas.dc, text, DrawStatePressed);
  // The right edge is read back because a text button replaces the requested width with its
  // measured one, so R does not apply. The canvas is 300 wide to leave room for that.
  const int right = GadgetRight[text];
  // Each channel is scaled and capped: 100 becomes 120, 50 becomes 60, and 250 would become 300
  // but stops at 255.
  EXPECT_EQ(canvas.At(L + 1, B), Rgb(120, 60, 255));  // underline, text colour x 1.2
  EXPECT_EQ(canvas.At(right, B), Rgb(10, 20, 30));     // the underline stops short
  EXPECT_EQ(canvas.At(right, T), Rgb(10, 20, 30));
  canvas.Clear();
  DrawButtonGadget(canvas.dc, text, DrawStateNormal);  // a plain text gadget
  EXPECT_EQ(canvas.At(L + 1, B), Rgb(10, 20, 30));

  int flat = Button(ButtonStyleFlat, "Item");
  canvas.Clear();
  DrawButtonGadget(canvas.dc, flat, DrawStateNormal);
  EXPECT_EQ(canvas.At(L, T), GetSystemColour(ColourButtonFace));
  // There is no clear in between, so the highlight has to cover the earlier face by itself.
  DrawButtonGadget(canvas.dc, flat, DrawStatePressed);
  EXPECT_EQ(canvas.At(L, T), GetSystemColour(ColourHighlight));
  // With this value set, a flat button is highlighted even though the normal state is asked for.
  // It goes back to 0 below so that the later drawings are not affected.
  GadgetMenuOpen = 255;
  canvas.Clear();
  DrawButtonGadget(canvas.dc, flat, DrawStateNormal);
  EXPECT_EQ(canvas.At(L, T), GetSystemColour(ColourHighlight));
  GadgetMenuOpen = 0;

  int caption = Button(ButtonStyleCaptionColoured, "");
  canvas.Clear();
  DrawButtonGadget(canvas.dc, caption, DrawStatePressed);
  EXPECT_EQ(canvas.At(L + 5, T + 5), GetSystemColour(ColourActiveCaption));
  EXPECT_EQ(canvas.At(L + 1, T + 1), UiShadowRgb);  // sunken
  EXPECT_EQ(canvas.At(L, T), CanvasColour);         // the outer ring is left alone
  DrawButtonGadget(canvas.dc, caption, DrawStateNormal);
  EXPECT_EQ(canvas.At(L + 5, T + 5), GetSystemColour(ColourInactiveCaption));
  EXPECT_EQ(canvas.At(L + 1, T + 1), UiHighlightRgb);  // raised

  HideGadget(caption);
  canvas.Clear();
  DrawButtonGadget(canvas.dc, caption, DrawStateNormal);
  // A hidden gadget must not paint a single pixel, even when it is drawn directly.
  EXPECT_TRUE(canvas.Touched().empty());
}

// Adds an icon folder with two 4 x 4 bitmaps, which the gadgets then load by bare file name. The
// folder is made after the base SetUp and lives in a member, so it outlasts TearDown and goes away
// with the fixture.
class ImageButtonsTest : public ButtonsTest {
 protected:
  void SetUp() override {
    ButtonsTest::SetUp();
    icons = std::make_unique<IconFolderScope>();
    // A 4 x 4 image: red on its 2 x 2 middle, black (transparent) around;
    // its mask black on the middle, white around.
    auto middle = [](int x, int y) { return x >= 1 && x <= 2 && y >= 1 && y <= 2; };
    ASSERT_TRUE(WriteTestBmp(icons->Path("img.bmp"), 4, 4, [&](int x, int y) {
      return middle(x, y) ? Rgb(255, 0, 0) : Rgb(0, 0, 0);
    }));
    ASSERT_TRUE(WriteTestBmp(icons->Path("mask.bmp"), 4, 4, [&](int x, int y) {
      return middle(x, y) ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
    }));
  }
  std::unique_ptr<IconFolderScope> icons;
};

TEST_F(ImageButtonsTest, MaskedImageAndTheEmbossedDisabledLook) {
  int id = CreateButtonGadget(4, 1, L, T, 40, 22, "", ButtonStyleImage, 0, "img.bmp", "mask.bmp");
  // Slot 0 holds the image and slot 1 the mask. Without a loaded mask the gadget would be painted
  // the unmasked way tested at the end.
  ASSERT_NE(GadgetBitmaps[1][id], 0);
  Canvas canvas(100, 70);
  DrawButtonGadget(canvas.dc, id, DrawStateNormal);
  // The red middle covers pixels 1 to 2 of the image, so with the origin at L + 2 it lands on L +
  // 3 and L + 4.
  EXPECT_EQ(canvas.At(L + 3, T + 3), Rgb(255, 0, 0));  // image at (L + 2, T + 2)
  EXPECT_EQ(canvas.At(L + 4, T + 4), Rgb(255, 0, 0));
  EXPECT_NE(canvas.At(L + 2, T + 2), Rgb(0, 0, 0));  // transparent: the face stays
  EXPECT_EQ(canvas.At(L + 5, T), UiFaceRgb);
  canvas.Clear();
  DrawButtonGadget(canvas.dc, id, DrawStatePressed);
  // With the origin moved to L + 3 the red covers L + 4 and L + 5, and L + 3 falls on the
  // transparent border.
  EXPECT_EQ(canvas.At(L + 5, T + 5), Rgb(255, 0, 0));  // one pixel on: (L + 3, T + 3)
  EXPECT_NE(canvas.At(L + 3, T + 3), Rgb(255, 0, 0));

  // Disabled: the mask's black part twice through the brush operation, a
  // highlight copy at (L + 2, T + 2) under a shadow copy at (L + 1, T + 1).
  SetGadgetEnabled(id, 0);
  canvas.Clear();
  DrawButtonGadget(canvas.dc, id, DrawStateNormal);
  Colour shadow = GetSystemColour(ColourButtonShadow);
  // The shadow copy covers L + 2 to L + 3 and the highlight copy L + 3 to L + 4, in both
  // directions. They overlap only at (L + 3, T + 3), where shadow must win because it is painted
  // last.
  ExpectProbes(canvas,
               {{L + 2, T + 2, shadow},
                {L + 3, T + 3, shadow},
                {L + 4, T + 4, UiHighlightRgb},
                {L + 4, T + 3, UiHighlightRgb},
                {L + 3, T + 4, UiHighlightRgb}},
               "disabled");
  EXPECT_TRUE(canvas.PixelsOf(Rgb(255, 0, 0)).empty());
  // Without a mask a disabled image is painted as it is.
  int plain = CreateButtonGadget(4, 1, L, T, 40, 22, "", ButtonStyleImage, 0, "img.bmp", "");
  SetGadgetEnabled(plain, 0);
  canvas.Clear();
  DrawButtonGadget(canvas.dc, plain, DrawStateNormal);
  // The black border now shows: transparency comes from the mask, not from the colour black.
  EXPECT_EQ(canvas.At(L + 2, T + 2), Rgb(0, 0, 0));
  EXPECT_EQ(canvas.At(L + 3, T + 3), Rgb(255, 0, 0));
}

TEST_F(ImageButtonsTest, FacesByHoverHoldAndTheAnimationButton) {
  // Neither button has a bitmap, so the canvas shows the bare face.
  int id = CreateButtonGadget(4, 1, L, T, 40, 22, "", ButtonStyleImage, 0, "", "");
  int other = CreateButtonGadget(4, 1, L, T, 40, 22, "", ButtonStyleImage, 0, "", "");
  AnimationButton = id;
  struct Case {
    int button, mode, state;
    bool held, hover;
    Colour topEdge;
  };
  // The rows pair the animation button with an ordinary one. Its own hover colour appears in mode
  // 1 but not in mode 5, and its own held colour in mode 1 but not in mode 8, while pressed
  // without being held it is red even in mode 8.
  const Case cases[] = {
      {id, 1, DrawStateNormal, false, true, Rgb(225, 118, 22)},
      {id, 5, DrawStateNormal, false, true, UiAccent2},  // not special in the profile editor
      {other, 1, DrawStateNormal, false, true, UiAccent2},
      {other, 1, DrawStateNormal, false, false, UiFaceRgb},
      {id, 1, DrawStatePressed, true, false, Rgb(200, 64, 16)},
      {id, 8, DrawStatePressed, true, false, UiAccent1},
      {id, 8, DrawStatePressed, false, false, Rgb(205, 105, 124)},  // red in any mode
      {other, 1, DrawStatePressed, false, false, UiAccent3},
  };
  for (const Case& c : cases) {
    EditorMode = std::int16_t(c.mode);
    Canvas canvas(100, 70);
    // Called directly because hover and held are arguments here, so the combinations need no
    // pointer movement or held-gadget globals.
    DrawBitmapButtonGadget(c.button, canvas.dc, c.state, c.held, c.hover);
    EXPECT_EQ(canvas.At(L + 5, T), c.topEdge)
        << c.button << " mode " << c.mode << " state " << c.state << " held " << c.held
        << " hover " << c.hover;
  }
  // An image radio button that is checked is painted pressed, not held.
  EditorMode = 1;
  GadgetStyle[other] = ButtonStyleImage | ButtonStyleRadio;
  SetGadgetChecked(other, 1, 0);
  Canvas canvas(100, 70);
  DrawButtonGadget(canvas.dc, other, DrawStateNormal);
  // The same edge as the table's last row, pressed and not held.
  EXPECT_EQ(canvas.At(L + 5, T), UiAccent3);
  // With its own background the whole rectangle takes it.
  SetGadgetChecked(other, 0, 0);
  SetGadgetColours(other, Rgb(7, 8, 9), -1, 0);
  DrawButtonGadget(canvas.dc, other, DrawStateNormal);
  EXPECT_EQ(canvas.At(L, T), Rgb(7, 8, 9));
}

TEST_F(ImageButtonsTest, SetBitmapsReloadsOnlyForANewFirstName) {
  int id = CreateButtonGadget(4, 1, L, T, 40, 22, "", ButtonStyleImage, 0, "img.bmp", "mask.bmp");
  Handle first = GadgetBitmaps[0][id], second = GadgetBitmaps[1][id];
  // Clears the form's pending update, so that the one found below can come only from
  // SetGadgetBitmaps.
  Validate(4);
  // The first name alone decides whether anything is reloaded. As it is unchanged, the new second
  // name is dropped as well: neither the mask nor its stored name changes.
  SetGadgetBitmaps(id, "img.bmp", "other.bmp");
  EXPECT_EQ(GadgetBitmaps[0][id], first);
  EXPECT_EQ(GadgetBitmaps[1][id], second);
  EXPECT_EQ(GadgetBitmapName2[id], "mask.bmp");
  RectI area;
  EXPECT_TRUE(PendingUpdate(4, &area));  // repainted all the same
  // A new first name replaces both slots, and the empty second name leaves the mask slot at 0
  // instead of keeping the old mask.
  SetGadgetBitmaps(id, "mask.bmp", "");
  EXPECT_NE(GadgetBitmaps[0][id], 0);
  EXPECT_EQ(GadgetBitmaps[1][id], 0);
  // Deleting a handle that is already gone fails, so a false result here shows that the setter
  // released it.
  EXPECT_FALSE(DeleteObject(first));  // the old ones were freed
  EXPECT_FALSE(DeleteObject(second));
  EXPECT_EQ(GadgetBitmapName[id], "mask.bmp");
}

}  // namespace
}  // namespace hv
