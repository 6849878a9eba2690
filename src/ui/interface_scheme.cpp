// The interface colours derived from the system colours, and the layout
// units measured from the interface font.
#include "ui/interface_scheme.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "platform/system.h"

namespace hv {

namespace {

struct Channels {
  int r, g, b;
};

// Colours are unpacked to ints so that sums and products can pass 255 without spilling into the
// neighbouring channel. Pack them again only once each channel is back in 0..255.
Channels Split(Colour c) { return {RedOf(c), GreenOf(c), BlueOf(c)}; }
Colour Pack(const Channels& c) { return Rgb(c.r, c.g, c.b); }

int Nint(double v) { return RoundToInt32(v); }
int Cap(int v) { return std::clamp(v, 0, 255); }

// With lift and grey factor 0 only the multiplication and the limit of 255 remain.
Colour Scaled(Colour c, double a, double b, double cc) { return AdjustColour(c, a, b, cc, 0, 0); }

// The per-channel mean, rounded down.
Colour Mean(Colour x, Colour y) {
  Channels p = Split(x), q = Split(y);
  return Pack({(p.r + q.r) / 2, (p.g + q.g) / 2, (p.b + q.b) / 2});
}

}  // namespace

// The steps run in a fixed order: scale, lift, grey mix. The grey is therefore that of the scaled
// and lifted colour, not of the argument.
Colour AdjustColour(Colour colour, double a, double b, double c, int lift, double greyFactor) {
  Channels ch = Split(colour);
  ch.r = std::min(255, Nint(ch.r * a));
  ch.g = std::min(255, Nint(ch.g * b));
  ch.b = std::min(255, Nint(ch.b * c));
  if (lift > 0) {
    // A lift of 10 is a plain addition, as the factor is then 755/755. Larger lifts are damped:
    // 100 lifted by 50 gives 150 * 715 / 755, rounded to 142.
    auto lifted = [lift](int v) { return std::min(255, Nint((v + lift) * (765.0 - lift) / 755.0)); };
    ch.r = lifted(ch.r);
    ch.g = lifted(ch.g);
    ch.b = lifted(ch.b);
  }
  // The grey is taken over 755, not 765, so it comes out slightly light.
  int grey = std::min(255, Nint((ch.r + ch.g + ch.b) * 255.0 / 755.0));
  // The grey is captured by value before a channel changes, so all three mix with the same one. A
  // factor of 0.5 takes 200 and grey 100 to 150.
  auto mixed = [grey, greyFactor](int v) {
    return Cap(Nint(v * (1 - greyFactor) + grey * greyFactor));
  };
  ch.r = mixed(ch.r);
  ch.g = mixed(ch.g);
  ch.b = mixed(ch.b);
  return Pack(ch);
}

void BuildColourScheme() { BuildColourSchemeFrom(GetSystemColour); }

void BuildColourSchemeFrom(const std::function<Colour(int id)>& system) {
  Colour caption = system(ColourActiveCaption);
  Colour face = system(ColourButtonFace);
  UiCaptionRgb = caption;
  UiFaceLight = Scaled(face, 1.08, 1.1, 1.1);
  UiFaceDim1 = Scaled(face, 0.97, 0.98, 0.98);
  // Starts from the dimmed face, so the factors compound: a face red of 200 becomes 194, then 180.
  UiFaceDim2 = Scaled(UiFaceDim1, 0.93, 0.95, 0.95);
  UiShadowRgb = Scaled(system(ColourButtonShadow), 0.9, 0.95, 0.95);
  UiTextRgb = system(ColourButtonText);
  UiHighlightRgb = system(ColourButtonHighlight);
  UiSelectionRgb = system(ColourHighlight);
  UiSelectionTextRgb = system(ColourHighlightText);
  UiWindowBack = Scaled(face, 1.02, 1.04, 1.04);
  UiWindowBack2 = Scaled(UiWindowBack, 1.01, 1.02, 1.02);
  UiFaceRgb = Scaled(face, 0.98, 1, 1);

  // A dark caption gets strong lifts and a touch of grey, a light one mild
  // lifts.
  Channels cap = Split(caption);
  // The limit is half of the full sum 765: a channel sum of 382 is dark, 383 is light.
  bool dark = (cap.r + cap.g + cap.b) / 765.0 < 0.5;
  double k = dark ? 1.66 : 0.4;
  double g0 = dark ? 0.1 : 0;
  // The rounded lifts are 50 and then 25 for a dark caption, 12 and then 6 for a light one. Each
  // accent is built on the one before, so the order matters: black gives 47, then 75.
  UiAccent1 = AdjustColour(caption, 1, 1, 1, Nint(30 * k), g0);
  UiAccent2 = AdjustColour(UiAccent1, 1.1, 1.1, 1.1, Nint(15 * k), 0);
  UiAccent3 = AdjustColour(UiAccent2, 1.1, 1.1, 1.1, Nint(15 * k), 0);
  UiAccent4 = AdjustColour(UiAccent3, 1.1, 1.1, 1.1, Nint(15 * k), 0);
  // Needs UiShadowRgb and the accents set above. The grey factor 0.5 takes away half of the colour
  // cast.
  UiAccentShadow = AdjustColour(Mean(UiAccent1, UiShadowRgb), 1, 1, 1, 0, 0.5);
  UiAccentHighlight = AdjustColour(Mean(UiAccent4, UiHighlightRgb), 1, 1, 1, 0, 0.5);
  UiAccentMid = Mean(UiAccentHighlight, UiAccentShadow);
  UiAccentMidLight = Mean(UiAccentMid, UiAccentHighlight);

  Channels f = Split(UiFaceRgb);
  // The face weighs three times as much as the caption, and dividing by 3.5 instead of 2 darkens
  // the result: caption 100 and face 240 give 410 / 3.5, so 117.
  auto tint = [](int c, int fc) { return std::min(255, Nint((c * 0.5 + fc * 1.5) / 3.5)); };
  Channels t{tint(cap.r, f.r), tint(cap.g, f.g), tint(cap.b, f.b)};
  UiTint = Pack(t);
  if (t.r + t.g + t.b < 640) {
    UiTintText = Pack({std::min(255, Nint(t.r * 3.0)), std::min(255, Nint(t.g * 3.0)),
                       std::min(255, Nint(t.b * 3.0))});
  } else {
    UiTintText = Pack({t.r / 4, t.g / 4, t.b / 4});
  }
  // One tenth tint and nine tenths face: tint 117 and face 240 give 455, halved with the fraction
  // dropped to 227.
  auto pale = [](int tc, int fc) { return std::min(255, Nint(tc * 0.2 + fc * 1.8) / 2); };
  Channels p{pale(t.r, f.r), pale(t.g, f.g), pale(t.b, f.b)};
  UiTintPale = Pack(p);
  UiTintPaleShade = Pack({int(std::floor(p.r * 0.8)), int(std::floor(p.g * 0.85)),
                          int(std::floor(p.b * 0.85))});
  UiTintLight1 = AdjustColour(UiTint, 1.2, 1.2, 1.2, 10, 0);
  UiTintLight2 = AdjustColour(UiTint, 1.25, 1.35, 1.25, 10, 0);
  UiTintLight3 = AdjustColour(UiTint, 1.4, 1.5, 1.4, 75, 0);
  UiTintLight4 = AdjustColour(UiTint, 1.5, 1.6, 1.5, 100, 0);
  UiTintDark = Scaled(UiTint, 0.8, 0.8, 0.8);

  Colour window = system(ColourWindow);
  UiWindowRgb = window;
  Channels w = Split(window);
  // Unequal offsets colour even a neutral window: white becomes 233, 255, 210.
  UiWindowTint = Pack({Cap(Nint(w.r * 0.6 + 80)), Cap(Nint(w.g * 0.6 + 102)),
                       Cap(Nint(w.b * 0.6 + 56.8))});
  UiWindowTextRgb = system(ColourWindowText);
}

// The four units change together or not at all, since the height is checked before the first
// write.
void MeasureLayoutUnits(Handle dc) {
  TextMetrics metrics = GetTextMetrics(dc);
  if (metrics.height <= 0) return;  // no font: keep the units as they are
  UiCharWidth = metrics.averageCharWidth + 3;
  UiLineHeight = metrics.height + 2;
  SizeI digit = GetTextExtent(dc, "0");
  DigitTextWidth = digit.width;
  DigitTextHeight = digit.height;
}

void UpdateInterfaceColourBytes() {
  for (int entry = 1; entry <= InterfaceColourCount; ++entry)
    for (int c = 0; c < 3; ++c) {
      const double value = std::nearbyint(InterfaceColours[entry][c] * 255.0);
      // The limits are tested on the double, before the cast, because casting a value too large
      // for the integer is undefined. An entry of 1.5 ends as 255.
      InterfaceColourBytes[entry][c] = static_cast<std::int32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
}

void SetDefaultInterfaceColours() {
  // Clearing first makes the entries not assigned below black, whatever they held before.
  InterfaceColours = {};
  InterfaceColours[1] = {1, 1, 1};
  InterfaceColours[2] = {1, 0, 0};
  InterfaceColours[3] = {0, 1, 0};
  InterfaceColours[4] = {0.25, 0.25, 0.25};
  InterfaceColours[6] = {1, 1, 0};
  InterfaceColours[7] = {1, 0.5, 0};
  InterfaceColours[8] = {0.31, 0.25, 0.125};
  UpdateInterfaceColourBytes();
}

}  // namespace hv
