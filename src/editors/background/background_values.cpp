// The background editor's value rows and their edit rules
// (background_values.h).
#include "editors/background/background_values.h"

#include <algorithm>
#include <cmath>

#include "animation/keys.h"
#include "core/maths.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/scene.h"
#include "environment/background.h"
#include "environment/lights.h"

namespace hv {

namespace {

using Row = BackgroundValueRow;
using C = BackgroundControl;

// Accessors and the switches below are functions, not stored values, so a row that uses them as
// its preview condition tests the state at the moment of the edit.
BackgroundValues& B() { return BackgroundSettings; }
// The clamp keeps a stray layer index inside the array, so a row can be read at any time. With
// CloudLayerMax layers the index runs from 0 to CloudLayerMax - 1.
CloudLayerRecord& Layer() { return CloudLayers[std::size_t(std::clamp<int>(CloudLayerCurrent, 0, CloudLayerMax - 1))]; }

bool Haze() { return B().AtmosphereOn != 0; }
bool GroundFog() { return B().GroundFogOn != 0; }
bool AnyFog() { return Haze() || GroundFog(); }
bool Volume() { return GroundFog() && B().GroundFogVolumeOn != 0; }
bool Clouds() { return CloudsOn != 0; }

// A slider with its field.
Row Pair(int page, int slider, int field, int caption, StoredType type, void* (*where)(), double low, double high,
         bool keyed, bool (*when)() = nullptr) {
  // One row serves two control ids: the slider and the number field edit the same storage, and
  // ApplyBackgroundValue tells them apart by the id it receives.
  Row r;
  r.Page = page;
  r.slider = slider;
  r.field = field;
  r.holdSlider = true;
  r.Kind = C::Field;
  r.Caption = caption;
  r.Type = type;
  r.Where = where;
  r.low = low;
  r.high = high;
  r.Keyed = keyed;
  r.PreviewWhen = when;
  return r;
}
// A check has no slider, so its own id goes into the field slot, which is also the id the edit
// result lists for refreshing.
Row Check(int page, int id, int caption, StoredType type, void* (*where)(), bool (*when)() = nullptr) {
  Row r;
  r.Page = page;
  r.field = id;
  r.Kind = C::Check;
  r.Caption = caption;
  r.Type = type;
  r.Where = where;
  r.low = 0;
  r.high = 1;
  r.decimals = 0;
  r.PreviewWhen = when;
  return r;
}
Row Swatch(int page, int id, int caption, void* (*where)(), bool keyed, bool (*when)() = nullptr) {
  // The address must be the first of three consecutive doubles in red, green, blue order. Read on
  // such a row would give the red part alone, so colour edits work on the pointer directly.
  Row r = Check(page, id, caption, StoredType::F64, where, when);
  r.Kind = C::Colour;
  r.Keyed = keyed;
  return r;
}
Row NumberRow(int page, int id, int caption, StoredType type, void* (*where)(), double low, double high, int decimals,
              double step, bool keyed, bool (*when)() = nullptr) {
  // Slider id 0 means there is no slider. BackgroundRowOf rejects ids of 0 and below, so that
  // placeholder can never be matched.
  Row r = Pair(page, 0, id, caption, type, where, low, high, keyed, when);
  r.Kind = C::Number;
  r.decimals = decimals;
  r.step = step;
  return r;
}
// Changes only the decimals. Whether the stored value itself becomes whole depends on the row's
// storage type: an F64 row is not rounded by AsStored.
Row Whole(Row r) {
  r.decimals = 0;
  return r;
}

// Wraps an expression in a captureless lambda, which converts to the plain function pointer a row
// holds. The expression runs again at each call, so a Layer() row follows the current cloud layer
// although the table is built only once. The storage type given beside it must match the variable,
// because the void pointer drops the type and Read casts by the row's tag.
#define AT(expr) [] { return static_cast<void*>(&(expr)); }

std::vector<Row> MakeRows() {
  const double h = WorldHalfLimit;
  std::vector<Row> rows;
  auto add = [&rows](Row r) { rows.push_back(r); };
  // The colour-range angle of mode 0.
  {
    Row r = NumberRow(-1, 11, 2, StoredType::F64, AT(BackgroundGradientAngle), -180, 180, 1, 1.0, true);
    // The dial id leads to the same row as the field, so turning dial 9 and typing in field 11
    // share one edit path. Wrap makes angles beyond the range come round instead of stopping at
    // the end.
    r.Dial = 9;
    r.Wrap = true;
    add(r);
  }
  // Page 0: sky colour.
  const auto sun = [] { return B().SunDistortion != 0; };
  const auto crt = [] { return B().ColourRangeTexture != 0; };
  add(Check(0, 103, 7, StoredType::I16, AT(B().SunDistortion)));
  add(Pair(0, 105, 106, 8, StoredType::F64, AT(B().SunDistortionAngle), 0.01, 1, true, sun));
  add(Pair(0, 108, 109, 9, StoredType::F64, AT(B().SunDistortionFilter), 0.01, 1, true, sun));
  add(Check(0, 280, 10, StoredType::U8, AT(B().ColourRangeTexture)));
  {
    Row r = Pair(0, 282, 283, 11, StoredType::F32, AT(B().ColourRangeTextureRandom), 0.01, 1, false, crt);
    // SliderRounds2 trims slider positions to two decimals, while typed numbers keep their digits.
    // Noise makes Finish also raise the request to rebuild the noise.
    r.SliderRounds2 = r.Noise = true;
    add(r);
    r = Pair(0, 285, 286, 12, StoredType::F32, AT(B().ColourRangeTextureScale), 0.01, 1, false, crt);
    r.SliderRounds2 = true;
    add(r);
    r = Pair(0, 288, 289, 13, StoredType::I32, AT(B().ColourRangeTextureIterations), 2, 5, false, crt);
    // A typed 3.7 is floored to 3 before the range rules apply. A slider position skips the floor
    // and becomes whole in AsStored, which rounds to the nearest integer because the storage is
    // I32.
    r.WholeFloor = true;
    r.decimals = 0;
    r.step = 1;
    add(r);
    r = Pair(0, 291, 292, 14, StoredType::F32, AT(B().ColourRangeTextureSt), 0.01, 1, false, crt);
    r.SliderRounds2 = true;
    add(r);
  }
  // Page 1: clouds of the current layer.
  const auto moving = [] { return Clouds() && Layer().CloudMovementOn != 0; };
  const auto stripes = [] { return Clouds() && Layer().CloudStripesOn != 0; };
  {
    add(Swatch(1, 23, 2, AT(Layer().CloudColour[0]), true, Clouds));
    Row r = Pair(1, 29, 59, 6, StoredType::F64, AT(Layer().CloudSeed), 0.01, 1, false, Clouds);
    r.SliderRounds2 = r.Noise = true;
    add(r);
    add(Pair(1, 60, 61, 7, StoredType::F64, AT(Layer().CloudHeight), 0.01, 1, true, Clouds));
    r = Pair(1, 64, 74, 8, StoredType::F64, AT(Layer().CloudFrequency), 0.01, 1, false, Clouds);
    r.Noise = true;
    add(r);
    r = Pair(1, 75, 76, 9, StoredType::F64, AT(Layer().CloudDensity), 0.01, 1, true, Clouds);
    // The range 0.01 to 1 on this row is the shown one. The layer stores 0.5 to 5, and
    // DensityShown and DensityStored convert between them.
    r.DensityScale = true;
    add(r);
    add(Pair(1, 77, 78, 10, StoredType::F64, AT(Layer().CloudTransparency), 0, 1, true, Clouds));
    add(Pair(1, 79, 80, 11, StoredType::F64, AT(Layer().CloudTurbulence), 0, 1, true, Clouds));
    add(Pair(1, 81, 82, 12, StoredType::F64, AT(Layer().CloudCrispness), 0, 1, true, Clouds));
    add(Pair(1, 94, 95, 13, StoredType::F64, AT(Layer().CloudStep), 0.01, 1, true, Clouds));
    add(Pair(1, 97, 98, 14, StoredType::F64, AT(Layer().CloudScale), 0.01, 1, true, Clouds));
    add(Pair(1, 83, 84, 15, StoredType::F64, AT(Layer().CloudAmbient), 0.01, 1, true, Clouds));
    add(Check(1, 47, 16, StoredType::I16, AT(Layer().CloudMovementOn), Clouds));
    add(Check(1, 48, 17, StoredType::I16, AT(Layer().CloudMoveTurbulenceOn), moving));
    // The preview depends on this direction even with clouds off, as long as precipitation is on
    // and the wind force is above 0. With clouds on, either movement or stripes is enough.
    r = NumberRow(1, 41, 18, StoredType::F64, AT(Layer().CloudDirection), -180, 180, 1, 1.0, true, [] {
      const bool wind = B().PrecipitationOn != 0 && B().WindForce > 0;
      return wind || (Clouds() && (Layer().CloudMovementOn != 0 || Layer().CloudStripesOn != 0));
    });
    r.Dial = 58;
    r.Wrap = true;
    add(r);
    r = Pair(1, 85, 86, 19, StoredType::F64, AT(Layer().CloudVelocity), 0, 1, true, moving);
    r.decimals = 3;
    add(r);
    add(Check(1, 199, 20, StoredType::I16, AT(Layer().CloudStripesOn), Clouds));
    add(Whole(NumberRow(1, 201, 21, StoredType::F64, AT(Layer().StripeWidth), 1, h, 0, 10, false, stripes)));
    add(Whole(NumberRow(1, 202, 22, StoredType::F64, AT(Layer().StripeLength), 1, h, 0, 100, false, stripes)));
    add(Whole(NumberRow(1, 203, 23, StoredType::F64, AT(Layer().StripeX), -h, h, 0, 100, false, stripes)));
    add(Whole(NumberRow(1, 204, 24, StoredType::F64, AT(Layer().StripeZ), -h, h, 0, 100, false, stripes)));
  }
  // Page 2: atmosphere colour filters.
  {
    const auto first = [] { return AnyFog() && B().AtmosphereBOn != 0; };
    const auto second = [] { return AnyFog() && B().AtmosphereROn != 0; };
    add(Check(2, 43, 32, StoredType::I16, AT(B().AtmosphereBOn), AnyFog));
    add(Swatch(2, 118, 0, AT(B().AtmosphereColourB[0]), true, first));
    add(Pair(2, 87, 88, 33, StoredType::F64, AT(B().AtmosphereB), 0.01, 1, true, first));
    add(Check(2, 171, 34, StoredType::I16, AT(B().AtmosphereROn), AnyFog));
    add(Swatch(2, 172, 0, AT(B().AtmosphereColourR[0]), true, second));
    add(Pair(2, 174, 175, 35, StoredType::F64, AT(B().AtmosphereR), 0.01, 1, true, second));
  }
  // Page 3: haze and ground fog.
  {
    add(Check(3, 129, 36, StoredType::I16, AT(B().AtmosphereOn)));
    add(Swatch(3, 73, 37, AT(B().HazeColour[0]), true, AnyFog));
    add(Check(3, 152, 38, StoredType::I16, AT(B().FogShadeOn), AnyFog));
    add(Pair(3, 89, 90, 39, StoredType::F64, AT(B().AerialFogDensity), 0.01, 1, true, Haze));
    // Each lower height stays at least 1 below its upper one.
    Row ground = NumberRow(3, 134, 40, StoredType::F64, AT(B().AerialFogGroundHeight), -h, h, 1, 10, true, Haze);
    // Asked at edit time, so the limit moves with the upper height: with an upper height of 50 the
    // lower one can be set to 49 at most. The upper row has no matching lower limit;
    // KeepHeightPairs pushes the lower height down instead.
    ground.highNow = [] { return B().AerialFogHeight - 1; };
    add(ground);
    add(NumberRow(3, 135, 42, StoredType::F64, AT(B().AerialFogHeight), -h, h, 1, 10, true, Haze));
    add(Check(3, 137, 43, StoredType::I16, AT(B().GroundFogOn)));
    add(Pair(3, 154, 155, 44, StoredType::F64, AT(B().GroundFogDensity), 0.01, 1, true, GroundFog));
    const auto lower = [] { return GroundFog() && B().GroundFogGroundHeightOn != 0; };
    add(Check(3, 139, 45, StoredType::I16, AT(B().GroundFogGroundHeightOn), GroundFog));
    ground = NumberRow(3, 138, 46, StoredType::F64, AT(B().GroundFogGroundHeight), -h, h, 1, 10, true, lower);
    ground.highNow = [] { return B().GroundFogHeight - 1; };
    add(ground);
    add(NumberRow(3, 136, 48, StoredType::F64, AT(B().GroundFogHeight), -h, h, 1, 10, true, GroundFog));
    add(Check(3, 120, 49, StoredType::I16, AT(B().GroundFogVolumeOn), GroundFog));
    add(Pair(3, 166, 167, 50, StoredType::F64, AT(B().GroundFogRandom), 0.01, 1, false, Volume));
    add(Pair(3, 141, 142, 51, StoredType::F64, AT(B().VolumeQuality), 0.01, 1, false, Volume));
    add(Pair(3, 144, 145, 52, StoredType::F64, AT(B().VolumeScale), 0.01, 1, false, Volume));
    // The same 2 to 5 rule as the texture iterations, but this count is stored as I16, so the type
    // tag differs.
    Row r = Pair(3, 147, 148, 53, StoredType::I16, AT(B().VolumeIterations), 2, 5, false, Volume);
    r.WholeFloor = true;
    r.decimals = 0;
    r.step = 1;
    add(r);
    add(Pair(3, 150, 151, 54, StoredType::F64, AT(B().VolumeThinOut), 0.01, 1, false, Volume));
    add(Pair(3, 164, 165, 55, StoredType::F64, AT(B().VolumeTurbulence), 0.01, 1, true, Volume));
    add(Pair(3, 169, 170, 56, StoredType::F64, AT(B().GroundFogDiffusion), 0.01, 1, false,
             [] { return Volume() && B().FogShadeOn != 0; }));
    add(Check(3, 156, 57, StoredType::I16, AT(B().GroundFogAnimationOn), Volume));
    add(Pair(3, 161, 162, 59, StoredType::F64, AT(B().GroundFogVelocity), 0, 1, true, Volume));
  }
  // Page 4: rainbows.
  {
    const auto on = [] { return B().RainbowOn != 0; };
    add(Check(4, 117, 60, StoredType::I16, AT(B().RainbowOn)));
    add(Pair(4, 184, 185, 61, StoredType::F64, AT(B().RainbowIntensity), 0, 1, true, on));
    add(Pair(4, 187, 188, 62, StoredType::F64, AT(B().RainbowCaustic), 0.01, 1, true, on));
    Row r = Pair(4, 196, 197, 63, StoredType::F64, AT(B().RainbowHeight), 0.1, 90, true, on);
    r.decimals = 1;
    r.step = 0.1;
    add(r);
    add(Check(4, 190, 64, StoredType::I16, AT(B().SecondRainbowOn), on));
    add(Pair(4, 192, 193, 65, StoredType::F64, AT(B().SecondRainbowIntensity), 0.01, 1, true,
             [] { return B().RainbowOn != 0 && B().SecondRainbowOn != 0; }));
  }
  // Page 5: rain and snow.
  {
    const auto on = [] { return B().PrecipitationOn != 0; };
    add(Check(5, 206, 67, StoredType::I32, AT(B().PrecipitationOn)));
    add(Whole(NumberRow(5, 207, 70, StoredType::I32, AT(B().PrecipitationCount), 0, 100000, 0, 100, true, on)));
    add(Pair(5, 210, 211, 71, StoredType::F64, AT(B().PrecipitationIntensity), 0.01, 1, false, on));
    add(Pair(5, 223, 224, 72, StoredType::F64, AT(B().PrecipitationT), 0.01, 1, false, on));
    add(Pair(5, 213, 214, 73, StoredType::F64, AT(B().PrecipitationVelocity), 0, 1, true, on));
    add(Pair(5, 217, 218, 74, StoredType::F64, AT(B().WindForce), 0, 1, true,
             [] { return B().PrecipitationOn != 0 && B().WindForce > 0; }));
    add(Pair(5, 226, 227, 75, StoredType::F64, AT(B().PrecipitationTurbulence), 0.01, 1, true, on));
  }
  // Page 6: stars.
  {
    const auto on = [] { return B().StarsOn != 0; };
    add(Check(6, 216, 1, StoredType::I16, AT(B().StarsOn)));
    add(Pair(6, 262, 263, 6, StoredType::F64, AT(B().StarIntensity), 0, 1, true, on));
    // The constant false means an edit here marks the scene as modified but does not ask for a
    // preview refresh. The velocity row below does the same.
    add(Check(6, 264, 7, StoredType::I16, AT(B().StarFieldMoving), [] { return false; }));
    add(Pair(6, 266, 267, 8, StoredType::F64, AT(B().StarVelocity), 0, 1, true, [] { return false; }));
    add(Pair(6, 270, 271, 9, StoredType::F64, AT(B().StarRandom), 0.01, 1, false, on));
    // The star classes' counts, colours and deviations (not animated).
    const std::array<void* (*)(), 4> counts = {AT(StarClasses[0].Count), AT(StarClasses[1].Count),
                                                AT(StarClasses[2].Count), AT(StarClasses[3].Count)};
    const std::array<void* (*)(), 4> colours = {AT(StarClasses[0].Colour[0]), AT(StarClasses[1].Colour[0]),
                                                 AT(StarClasses[2].Colour[0]), AT(StarClasses[3].Colour[0])};
    const std::array<void* (*)(), 4> deviations = {
        AT(StarClasses[0].ColourDeviation), AT(StarClasses[1].ColourDeviation), AT(StarClasses[2].ColourDeviation),
        AT(StarClasses[3].ColourDeviation)};
    for (int k = 0; k < 4; ++k) {
      // Each class takes a block of four ids starting at 244 + 4 * k. For k = 2 the count is 253,
      // the colour 254 and the deviation 255; the block's first id, 252, is the on/off button
      // handled in ApplyBackgroundCommand.
      add(Whole(NumberRow(6, 245 + 4 * k, 3, StoredType::I32, counts[std::size_t(k)], 1, 99999, 0, 1, false, on)));
      add(Swatch(6, 246 + 4 * k, 0, colours[std::size_t(k)], false, on));
      add(NumberRow(6, 247 + 4 * k, 4, StoredType::F64, deviations[std::size_t(k)], 0, 1, 2, 0.01, false, on));
    }
  }
  return rows;
}

#undef AT

// Widens every storage type to double so the edit rules can work on one number type. I32 and F32
// values fit a double exactly, so nothing is lost.
double Read(const Row& r) {
  void* p = r.Where();
  switch (r.Type) {
    case StoredType::F64: return *static_cast<double*>(p);
    case StoredType::F32: return *static_cast<float*>(p);
    case StoredType::I16: return *static_cast<std::int16_t*>(p);
    case StoredType::I32: return *static_cast<std::int32_t*>(p);
    case StoredType::U8: return *static_cast<std::uint8_t*>(p);
  }
  return 0;
}

// The value as the storage keeps it (f32 rounding, whole types).
double AsStored(const Row& r, double v) {
  // Lets an edit be compared with what is already stored. For example 0.1 as a float is not the
  // double 0.1, so without this step entering 0.1 again in an F32 row would count as a change each
  // time.
  switch (r.Type) {
    case StoredType::F64: return v;
    case StoredType::F32: return double(float(v));
    default: return std::nearbyint(v);
  }
}

void Write(const Row& r, double v) {
  void* p = r.Where();
  switch (r.Type) {
    case StoredType::F64: *static_cast<double*>(p) = v; break;
    case StoredType::F32: *static_cast<float*>(p) = float(v); break;
    case StoredType::I16: *static_cast<std::int16_t*>(p) = std::int16_t(std::nearbyint(v)); break;
    case StoredType::I32: *static_cast<std::int32_t*>(p) = std::int32_t(std::nearbyint(v)); break;
    // On is stored as 0xff, not 1. Check edits therefore compare whether values are zero, never
    // the numbers themselves.
    case StoredType::U8: *static_cast<std::uint8_t*>(p) = v != 0 ? 0xff : 0; break;
  }
}

// Linear map from stored to shown: 0.5 gives 0.01, 2.75 gives 0.505 and 5 gives 1.
double DensityShown(double density) { return (density - 0.5) / 4.5 * 0.99 + 0.01; }
// Exact inverse of DensityShown in its formula; a change to one constant has to be made in both.
double DensityStored(double shown) { return (shown - 0.01) / 0.99 * 4.5 + 0.5; }

// Without a background object no keys are set, so there is always room. Callers ask before they
// write anything, so a refusal leaves the values as they were.
bool RoomForKeys() { return BackgroundObject <= 0 || EnsureKeyRoomForObject(BackgroundObject, 8); }
// Called after the new values are in place, and does nothing when there is no background object.
void SetKeys() {
  if (BackgroundObject > 0) SetKeysAtCurrentFrame(BackgroundObject, 8, true);
}

// Runs after the write, so PreviewWhen sees the new state. A row without a condition always
// refreshes the preview; one whose condition fails, such as a cloud value with clouds off, still
// marks the scene as modified.
void Finish(const Row& r, BackgroundEditResult& result) {
  result.Changed = true;
  SceneModified = 255;
  if (r.Noise) NoiseRebuildRequest = 0xff;
  if (!r.PreviewWhen || r.PreviewWhen()) {
    PreviewRefreshPending = 0xff;
    result.Preview = true;
  }
}

// The height pairs: each lower height stays at least 1 below its upper one.
void KeepHeightPairs(int id, BackgroundEditResult& result) {
  BackgroundValues& b = B();
  // Reacts only to the two upper height fields. Lowering the haze's upper height to 30 while the
  // lower one is 40 moves the lower one to 29, and adding 134 to the refresh list lets its field
  // show the new number.
  if (id == 135 && b.AerialFogHeight - 1 < b.AerialFogGroundHeight) {
    b.AerialFogGroundHeight = b.AerialFogHeight - 1;
    result.Refresh.push_back(134);
  }
  if (id == 136 && b.GroundFogHeight - 1 < b.GroundFogGroundHeight) {
    b.GroundFogGroundHeight = b.GroundFogHeight - 1;
    result.Refresh.push_back(138);
  }
}

}  // namespace

const std::vector<BackgroundValueRow>& BackgroundValueRows() {
  // Built on first use and never altered afterwards, so the row pointers BackgroundRowOf hands out
  // stay valid.
  static const std::vector<BackgroundValueRow> rows = MakeRows();
  return rows;
}

const BackgroundValueRow* BackgroundRowOf(int id) {
  // Needed because rows without a slider hold slider id 0; a lookup of 0 would otherwise return
  // the first of them.
  if (id <= 0) return nullptr;
  // Slider, field and dial ids share one number space, and the first match in table order wins, so
  // an id must not be used by two rows.
  for (const Row& r : BackgroundValueRows())
    if (r.slider == id || r.field == id || r.Dial == id) return &r;
  return nullptr;
}

double ShownBackgroundValue(const BackgroundValueRow& row) {
  const double v = Read(row);
  return row.DensityScale ? DensityShown(v) : v;
}

std::string BackgroundValueText(const BackgroundValueRow& row) { return ValueRowText(row, ShownBackgroundValue(row)); }

BackgroundEditResult ApplyBackgroundValue(int id, double number) {
  // Handled stays false when no row owns the id, which tells the caller to look elsewhere.
  BackgroundEditResult result;
  const Row* row = BackgroundRowOf(id);
  if (!row) return result;
  const Row& r = *row;
  result.Handled = true;
  // Listed before any test, so a refused or unchanged entry also makes the field go back to
  // showing the stored value.
  result.Refresh.push_back(r.field);
  // Infinity and NaN are handled but store nothing; NaN would slip through range comparisons.
  if (!std::isfinite(number)) return result;
  if (r.Kind == C::Check) {
    const double v = number != 0 ? 1 : 0;
    // Compares on or off only, so a stored 0xff and an incoming 1 are the same state and cause no
    // change.
    if ((Read(r) != 0) == (v != 0)) return result;
    Write(r, v);
    Finish(r, result);
    return result;
  }
  if (r.Kind == C::Colour) {
    double* c = static_cast<double*>(r.Where());
    // Red is the lowest byte, then green, then blue. 0x0080FF gives red 255/255 = 1, green
    // 128/255, about 0.502, and blue 0.
    const auto packed = static_cast<std::uint32_t>(number);
    const double red = (packed & 255) / 255.0, green = ((packed >> 8) & 255) / 255.0, blue = ((packed >> 16) & 255) / 255.0;
    // An exact comparison works for colours stored by this function, since the same byte gives the
    // same quotient. A stored part that is not a multiple of 1/255 counts as changed.
    if (c[0] == red && c[1] == green && c[2] == blue) return result;
    // Asked before the first part is written, so the colour is never left half changed.
    if (r.Keyed && !RoomForKeys()) return result;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    if (r.Keyed) SetKeys();
    Finish(r, result);
    return result;
  }
  // A dial id counts as a typed entry here, not as a slider.
  const bool slider = id == r.slider;
  double v = number;
  // Angles skip the rounding and range rules below, since a clamp would stop the dial at the ends
  // instead of letting it turn through.
  if (r.Wrap) {
    v = WrapAngle180(v);
  } else {
    // A slider position of 0.4567 becomes 0.46.
    if (slider && r.SliderRounds2) v = std::nearbyint(v * 100) / 100;
    if (!slider && r.WholeFloor) v = std::floor(v);
    v = ValueRowEntry(r, id, v, v);
  }
  // Up to here the number is in shown units. The clamp comes before the conversion because a shown
  // 0 would give about 0.45, below the lowest stored density of 0.5.
  if (r.DensityScale) v = DensityStored(std::clamp(v, 0.01, 1.0));
  // The lower heights keep below their upper heights even where that lies
  // below the row's own range.
  if (r.highNow) v = std::min(v, ValueRowHigh(r));
  // Rounding to the storage type has to come before the comparison, so that an entry which ends up
  // as the stored value sets no keys and reports no change.
  v = AsStored(r, v);
  if (v == Read(r)) return result;
  if (r.Keyed && !RoomForKeys()) return result;
  Write(r, v);
  if (r.Keyed) SetKeys();
  // Needs the new upper height already written, as it compares the two stored heights.
  KeepHeightPairs(id, result);
  Finish(r, result);
  return result;
}

double LowestSceneLevel() {
  // Starts at the upper world limit so that any box below it replaces the value. The found flag
  // separates a real result from this start value, giving 0 when nothing qualifies.
  double lowest = WorldLimit;
  bool found = false;
  for (int o = 1; o <= ObjectCount; ++o) {
    // Skips kinds from KindLight upwards and objects not shown in the current group, so neither
    // can pull the level down.
    if (ObjectKind[o] >= KindLight || ObjectShownInGroup[o][CurrentObjectGroup] == 0) continue;
    lowest = std::min(lowest, ObjectBox[o][2]);
    found = true;
  }
  return found ? lowest : 0;
}

BackgroundEditResult ApplyBackgroundCommand(int id) {
  BackgroundEditResult result;
  BackgroundValues& b = B();
  // Shared ending for commands that bypass the rows and therefore Finish. The caller decides about
  // the preview, usually by whether the feature is switched on.
  const auto done = [&result](bool preview) {
    result.Handled = result.Changed = true;
    SceneModified = 255;
    if (preview) {
      PreviewRefreshPending = 0xff;
      result.Preview = true;
    }
  };
  if (id == 177 || id == 178) {
    result.Handled = true;
    // 177 selects mode 0 and 178 mode 1. Choosing the active mode again is handled but changes
    // nothing.
    const std::int16_t mode = std::int16_t(id - 177);
    if (b.ColourRangeMode == mode) return result;
    b.ColourRangeMode = mode;
    result.RebuildPage = true;
    done(true);
    return result;
  }
  if (id == 228 || id == 229) {
    b.PrecipitationType = id - 228;
    done(b.PrecipitationOn != 0);
    return result;
  }
  if (id >= 230 && id <= 232) {
    result.Handled = true;
    // One check up front covers the whole preset, so either all of its values are stored or none.
    if (!RoomForKeys()) return result;
    struct Preset {
      int Type, Count;
      double Velocity, Intensity, T, Wind, Turbulence;
    };
    // Ids 230 to 232 pick entries 0 to 2. The last two share type 1 but differ widely: 25000
    // particles at velocity 0.1 against 1000 at velocity 0.
    static constexpr Preset presets[3] = {{0, 30000, 0.35, 0.7, 0.6, 0.2, 0.1},
                                          {1, 25000, 0.1, 1.0, 0.2, 0.1, 0.2},
                                          {1, 1000, 0, 1.0, 0.5, 0.1, 0.2}};
    const Preset& p = presets[id - 230];
    b.PrecipitationType = p.Type;
    b.PrecipitationCount = p.Count;
    b.PrecipitationVelocity = p.Velocity;
    b.PrecipitationIntensity = p.Intensity;
    b.PrecipitationT = p.T;
    b.WindForce = p.Wind;
    b.PrecipitationTurbulence = p.Turbulence;
    // One call after all fields are set, rather than one per field. The preset does not switch
    // precipitation on, so with it off the values are stored without a preview.
    SetKeys();
    result.RebuildPage = true;
    done(b.PrecipitationOn != 0);
    return result;
  }
  // Only the first id of each block of four passes: 244, 248, 252 and 256. So 248 gives (248 -
  // 244) / 4 = class 1, while 249 to 251 belong to that class's value rows.
  if (id >= 244 && id <= 259 && (id - 244) % 4 == 0) {
    StarClassRecord& star = StarClasses[std::size_t((id - 244) / 4)];
    star.On = star.On ? 0 : 1;
    result.Refresh.push_back(id);
    done(b.StarsOn != 0);
    return result;
  }
  if (id == 274) {
    ResetSkyMode();
    done(true);
    return result;
  }
  if (id == 92 || id == 121) {
    result.Handled = true;
    // An empty scene keeps its height; without this test the fallback level of 0 would be written.
    if (ObjectCount == 0) return result;
    // Goes through the normal edit path, so the height limits, keys and field refresh apply. With
    // a lowest level of 120 and an upper height of 100, the lower height ends at 99.
    return ApplyBackgroundValue(id == 92 ? 134 : 138, LowestSceneLevel());
  }
  return result;
}

}  // namespace hv
