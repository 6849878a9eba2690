// The four emitter pages of the particle systems dialog (particle_dialog.h).
// One table per page lists its gadgets top to bottom with the value each
// edits, its range and format; the builder, the refresh and the value
// handler all walk it, so a value cannot drift between them. A second
// table keeps each value above its variance.
//
// Contents: values / page tables / variances / building / refresh /
// handling
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <type_traits>

#include "core/particle_systems.h"
#include "core/requests.h"
#include "core/scene.h"
#include "editors/particles/particle_dialog.h"
#include "editors/particles/particle_dialog_local.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/surface.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"
#include "ui/value_rows.h"

namespace hv {

namespace {

// ---- Values --------------------------------------------------------------------------

// Reads and writes one value of a system slot.
struct Value {
  // Plain function pointers work here because the lambdas below capture nothing: the member they
  // reach is a template argument, so a page table entry carries no state beyond two addresses. An
  // item without a value, such as a text or the colour button, leaves both null, so the kind must
  // be checked before calling them.
  double (*get)(std::size_t s) = nullptr;
  void (*set)(std::size_t s, double v) = nullptr;
};

// Turns the dialog's double into the stored type. Whole types round to the nearest number with
// halves away from zero (2.5 gives 3, -2.5 gives -3), where a plain cast would cut 2.9 to 2. No
// range is checked, so the caller must hold the value to what the stored type can take.
template <class T>
T Narrow(double v) {
  if constexpr (std::is_floating_point_v<T>) return T(v);
  else return T(std::lround(v));
}

// Accessor for an array with one entry per system. The getter casts to double because the lambda
// must return exactly double to convert to the function pointer, whatever the element type is.
template <auto Member>
Value Array() {
  return {[](std::size_t s) { return double((ParticleSystemArrays.*Member)[s]); },
          [](std::size_t s, double v) {
            auto& slot = (ParticleSystemArrays.*Member)[s];
            // decltype of a reference variable is a reference type; decay_t strips it so that
            // Narrow is instantiated with the element type itself.
            slot = Narrow<std::decay_t<decltype(slot)>>(v);
          }};
}

// Accessor for one component of a per-system vector. Neither lambda casts, so it compiles just for
// components that are double; an array of another type needs a cast in the getter and Narrow in
// the setter, as in Array.
template <auto Member, int Component>
Value Part() {
  return {[](std::size_t s) { return (ParticleSystemArrays.*Member)[s][Component]; },
          [](std::size_t s, double v) { (ParticleSystemArrays.*Member)[s][Component] = v; }};
}

// The same accessor for values kept in the per-system record instead of in the parallel arrays;
// the page tables mix both sources freely.
template <auto Field>
Value Record() {
  return {[](std::size_t s) { return double(ParticleSystemRecords[s].*Field); },
          [](std::size_t s, double v) {
            auto& field = ParticleSystemRecords[s].*Field;
            field = Narrow<std::decay_t<decltype(field)>>(v);
          }};
}

using T = ParticleSystemArrayTable;
using R = ParticleSystemRecord;

// Bound of the emission extents, drop heights and vector distance in the page tables; it is 2 to
// the power 23.
constexpr double WorldHalfLimit = 8388608;

// ---- Page tables -----------------------------------------------------------------------

enum ItemKind { PageTextItem, PageNumberItem, PageCheckItem, PageComboItem, PageSliderItem, PageValueItem, PageColourItem, PageBoxItem };

// One line of a page table. The builder uses the position, size and caption, the refresh reads
// through the value, and the handlers find the item again by command and kind. Since x = 0 stands
// for the left edge, a column of zero can't be asked for.
struct PageItem {
  ItemKind kind = PageTextItem;
  int command = 0;             // gadget command; a combo's control id
  int text = 0;                // entry of the page's section, 0 none
  const char* caption = "";    // built-in caption
  double length = 0;           // field characters; widths in C for lists, boxes, sliders
  double x = 0;                // column in C (0: the page's left edge)
  bool sameRow = false;        // on the row of the item before
  Value value{};
  // A number's range, decimals (0: whole numbers) and step
  // (ui/value_rows.h); the slider or field is the item's command.
  ValueRow row{.low = 0, .high = 0, .decimals = 1, .step = 1, .holdSlider = true};
  const char* entries[6] = {}; // built-in entries of a combo
  int entryTexts[3] = {};      // entries of a combo from the section
};

PageItem Text(int text, double x = 0, bool same = false) {
  PageItem i;
  i.text = text;
  i.x = x;
  i.sameRow = same;
  return i;
}

// Builds a number field item. Its range is the one the entry is held to, except that a variance
// listed in VariancePairs gets its limits from its value when it is entered.
PageItem Number(int command, int text, const char* caption, double length, double x, bool same, Value value,
                double low, double high, int decimals, double step, bool whole = false) {
  PageItem i;
  i.kind = PageNumberItem;
  i.command = command;
  i.text = text;
  i.caption = caption;
  i.length = length;
  i.x = x;
  i.sameRow = same;
  i.value = value;
  i.row.field = command;
  i.row.low = low;
  i.row.high = high;
  // The whole flag wins over the decimals argument: the emission extents pass -1 together with
  // true and end up with 0. That zero is also what makes WholeHalvesAway round an entry before it
  // is stored.
  i.row.decimals = whole ? 0 : decimals;
  i.row.step = step;
  return i;
}

PageItem Check(int command, int text, Value value, double x = 0, bool same = false) {
  PageItem i;
  i.kind = PageCheckItem;
  i.command = command;
  i.text = text;
  i.value = value;
  i.x = x;
  i.sameRow = same;
  return i;
}

// The stored value is the index of the chosen entry, so the order in which a caller fills the
// entries is part of the data's meaning. There is no column parameter; a caller that wants one
// sets x afterwards.
PageItem Combo(int control, double width, Value value, bool same) {
  PageItem i;
  i.kind = PageComboItem;
  i.command = control;
  i.length = width;
  i.value = value;
  i.sameRow = same;
  return i;
}

// A framed text box with the slider and the value field of one value on
// its row; the slider's command is the field's minus one.
void SliderRow(std::vector<PageItem>& items, int boxText, int slider, double sliderX, double sliderWidth,
               Value value, double low, double high, double step, int decimals, bool whole) {
  // The box goes first and opens the row; the slider and field that follow share its row through
  // sameRow, so the three must stay in this order.
  PageItem box;
  box.kind = PageBoxItem;
  box.text = boxText;
  box.length = 26;
  items.push_back(box);
  PageItem s;
  s.kind = PageSliderItem;
  s.command = slider;
  s.x = sliderX;
  s.length = sliderWidth;
  s.sameRow = true;
  s.value = value;
  s.row.slider = slider;
  s.row.low = low;
  s.row.high = high;
  s.row.step = step;
  // A slider keeps the default of one decimal unless it is whole; the builder looks just at
  // whether this is zero, while the shown text is formatted from the field's own row.
  if (whole) s.row.decimals = 0;
  items.push_back(s);
  // The fixed distance of one between the two commands is how MoveSlider finds the field and
  // EnterSliderValue finds the slider. For example, the transparency slider is 118 and its field
  // 119.
  PageItem field = Number(slider + 1, 0, "", whole ? 1 : 4, 61, true, value, low, high, decimals, 0, whole);
  // Number fills in the range and format, then the kind is changed so that entries go to
  // EnterSliderValue, which moves the slider along, rather than to StoreNumber.
  field.kind = PageValueItem;
  items.push_back(field);
}

// The table for page 0. The commands here are also named in VariancePairs and, for 170 to 173, in
// StoreNumber, so renumbering one means changing those places as well.
std::vector<PageItem> EmissionPage() {
  std::vector<PageItem> p;
  p.push_back(Text(1));
  p.push_back(Number(103, 0, "X \xB1 ", 6, 0, false, Part<&T::EmissionExtent, 0>(), 0, WorldHalfLimit, -1, 1, true));
  p.push_back(Number(106, 0, "Y \xB1 ", 6, 0, false, Part<&T::EmissionExtent, 1>(), 0, WorldHalfLimit, -1, 1, true));
  p.push_back(Number(109, 0, "Z \xB1 ", 6, 0, false, Part<&T::EmissionExtent, 2>(), 0, WorldHalfLimit, -1, 1, true));
  p.push_back(Check(114, 2, Array<&T::EllipsoidEmission>()));
  p.push_back(Check(130, 3, Array<&T::DropOn>()));
  // The lower edge has the even command and the upper edge the next one, for heights (170, 171)
  // and for angles (172, 173); StoreNumber relies on this to keep the ranges in order.
  p.push_back(Number(170, 4, "", 6, 0, false, Part<&T::DropHeightRange, 0>(), -WorldHalfLimit, WorldHalfLimit, -1, 1, true));
  p.push_back(Number(171, 5, "", 6, 55, true, Part<&T::DropHeightRange, 1>(), -WorldHalfLimit, WorldHalfLimit, -1, 1, true));
  p.push_back(Number(172, 6, "", 6, 0, false, Part<&T::DropAngleRange, 0>(), 0, 89, 1, 1));
  p.push_back(Number(173, 7, "", 6, 55, true, Part<&T::DropAngleRange, 1>(), 0, 89, 1, 1));
  p.push_back(Check(131, 8, Array<&T::PlaceAlongVector>()));
  p.push_back(Text(9));
  PageItem axis = Combo(128, 5.5, Array<&T::EmissionAxis>(), true);
  axis.x = 50;
  // The position in this list is the number stored as the emission axis: +X is 0, +Z is 2 and -Z
  // is 5. Reordering it would change what existing systems mean.
  const char* axes[6] = {"+X", "+Y", "+Z", "-X", "-Y", "-Z"};
  std::copy(std::begin(axes), std::end(axes), axis.entries);
  p.push_back(axis);
  p.push_back(Text(10, 57, true));
  p.push_back(Number(175, 11, "", 5, 0, false, Array<&T::VectorDistance>(), 0, WorldHalfLimit, -1, 1, true));
  p.push_back(Number(158, 12, "", 3, 50, true, Array<&T::ConeAngle>(), 0, 180, 0, 1, true));
  p.push_back(Text(13));
  p.push_back(Number(152, 0, "", 5, 0, false, Array<&T::Velocity>(), 0, 999.9, 1, 1));
  p.push_back(Number(155, 0, "\xB1 ", 5, 50, true, Array<&T::VelocityVariance>(), 0, 999.9, 1, 1));
  p.push_back(Check(157, 14, Array<&T::AddObjectMovement>()));
  p.push_back(Text(15));
  p.push_back(Text(16, 47, true));
  // The rotation rows hold three fields: a start rotation with no variance partner, then a speed
  // and its variance, which VariancePairs ties together for X, Y and Z.
  p.push_back(Number(113, 0, "X \xB1 ", 5, 0, false, Part<&T::StartRotation, 0>(), 0, 180, 1, 1));
  p.push_back(Number(135, 0, "", 4, 47, true, Part<&T::RotationSpeed, 0>(), 0, 90, 1, 1));
  p.push_back(Number(144, 0, "\xB1 ", 4, 57, true, Part<&T::RotationSpeedVariance, 0>(), 0, 90, 1, 1));
  p.push_back(Number(116, 0, "Y \xB1 ", 5, 0, false, Part<&T::StartRotation, 1>(), 0, 180, 1, 1));
  p.push_back(Number(138, 0, "", 4, 47, true, Part<&T::RotationSpeed, 1>(), 0, 90, 1, 1));
  p.push_back(Number(147, 0, "\xB1 ", 4, 57, true, Part<&T::RotationSpeedVariance, 1>(), 0, 90, 1, 1));
  p.push_back(Number(119, 0, "Z \xB1 ", 5, 0, false, Part<&T::StartRotation, 2>(), 0, 180, 1, 1));
  p.push_back(Number(141, 0, "", 4, 47, true, Part<&T::RotationSpeed, 2>(), 0, 90, 1, 1));
  p.push_back(Number(150, 0, "\xB1 ", 4, 57, true, Part<&T::RotationSpeedVariance, 2>(), 0, 90, 1, 1));
  p.push_back(Number(122, 17, "", 5, 0, false, Array<&T::StartScale>(), 0.01, 99.99, 2, 0.01));
  p.push_back(Number(125, 0, "\xB1 ", 5, 55, true, Array<&T::StartScaleVariance>(), 0, 99.99, 2, 0.01));
  p.push_back(Check(148, 18, Record<&R::GrowthOn>()));
  p.push_back(Number(142, 19, "", 5, 0, false, Record<&R::Growth>(), 0.01, 99.99, 2, 0.01));
  p.push_back(Number(143, 0, "\xB1 ", 5, 55, true, Record<&R::GrowthVariance>(), 0, 99.99, 2, 0.01));
  p.push_back(Number(145, 20, "", 5, 0, false, Record<&R::GrowthTime>(), 1, 9999, 0, 1, true));
  p.push_back(Number(146, 0, "\xB1 ", 5, 55, true, Record<&R::GrowthTimeVariance>(), 0, 9999, 0, 1, true));
  return p;
}

// The table for page 1. Commands repeat between pages: 103 is the acceleration here but the X
// extent on page 0, so a command has a meaning just together with its page.
std::vector<PageItem> MotionPage() {
  std::vector<PageItem> p;
  p.push_back(Text(1));
  p.push_back(Number(103, 0, "", 5, 0, false, Array<&T::Acceleration>(), -99.9, 99.9, 1, 1));
  p.push_back(Number(106, 0, "\xB1 ", 4, 47, true, Array<&T::AccelerationVariance>(), 0, 99.9, 1, 1));
  p.push_back(Text(2));
  PageItem direction = Combo(109, 31, Array<&T::AccelerationDirection>(), false);
  direction.entryTexts[0] = 3;
  direction.entryTexts[1] = 4;
  direction.entryTexts[2] = 5;
  p.push_back(direction);
  p.push_back(Number(111, 6, "", 6, 0, false, Array<&T::Friction>(), 0, 1, 4, 0.001));
  // The turbulence row is put together by hand instead of with SliderRow, because its box has no
  // text of its own and a check box sits inside it. The slider and field still use neighbouring
  // commands, 118 and 119.
  PageItem box;
  box.kind = PageBoxItem;
  box.length = 26;
  p.push_back(box);
  p.push_back(Check(117, 7, Array<&T::TurbulenceOn>(), 0, true));
  PageItem strength;
  strength.kind = PageSliderItem;
  strength.command = 118;
  strength.x = 47;
  strength.length = 13;
  strength.sameRow = true;
  strength.value = Array<&T::TurbulenceStrength>();
  strength.row.slider = 118;
  strength.row.low = 0.01;
  strength.row.high = 1;
  strength.row.step = 0.01;
  p.push_back(strength);
  // The field gets the slider's accessor and the same limits, 0.01 to 1, so both edit one stored
  // number.
  PageItem strengthField = Number(119, 0, "", 4, 61, true, strength.value, 0.01, 1, 2, 0);
  strengthField.kind = PageValueItem;
  p.push_back(strengthField);
  SliderRow(p, 9, 146, 47, 13, Record<&R::TurbulenceScale>(), 0.01, 1, 0.01, 2, false);
  p.push_back(Check(121, 10, Array<&T::WhirlwindOn>()));
  p.push_back(Text(11));
  PageItem sense = Combo(123, 24, Array<&T::WhirlwindOrientation>(), false);
  sense.entryTexts[0] = 12;
  sense.entryTexts[1] = 13;
  p.push_back(sense);
  p.push_back(Text(14));
  p.push_back(Number(126, 15, "", 4, 0, false, Array<&T::WhirlwindInnerVelocity>(), 0, 90, 1, 1));
  p.push_back(Number(129, 0, "\xB1 ", 4, 54, true, Array<&T::WhirlwindInnerVelocityVariance>(), 0, 90, 1, 1));
  p.push_back(Number(132, 16, "", 4, 0, false, Array<&T::WhirlwindOuterVelocity>(), 0, 90, 1, 1));
  p.push_back(Number(135, 0, "\xB1 ", 4, 54, true, Array<&T::WhirlwindOuterVelocityVariance>(), 0, 90, 1, 1));
  p.push_back(Check(148, 17, Record<&R::FadeOut>()));
  SliderRow(p, 18, 150, 45, 15, Record<&R::FadeOutStart>(), 0, 0.99, 0.01, 2, false);
  p.push_back(Check(137, 19, Array<&T::IntensityDecreaseOn>()));
  p.push_back(Text(20));
  // The field steps by 0.01 but shows three decimals; its variance pair works with 0.001, so a
  // decrease of 0.05 allows a variance up to 0.049.
  p.push_back(Number(139, 0, "", 5, 0, false, Array<&T::IntensityDecrease>(), 0.001, 1, 3, 0.01));
  p.push_back(Number(142, 0, "\xB1 ", 5, 47, true, Array<&T::IntensityDecreaseVariance>(), 0, 1, 3, 0.01));
  p.push_back(Check(144, 21, Array<&T::PulseOn>()));
  return p;
}

std::vector<PageItem> CollisionPage() {
  std::vector<PageItem> p;
  p.push_back(Check(101, 1, Array<&T::CollisionTestOn>()));
  p.push_back(Text(2));
  PageItem mode = Combo(103, 22, Array<&T::CollisionTestMode>(), false);
  mode.entryTexts[0] = 3;
  mode.entryTexts[1] = 4;
  p.push_back(mode);
  p.push_back(Text(5));
  p.push_back(Number(105, 0, "", 4, 0, false, Array<&T::Reflexion>(), 0, 9.99, 2, 0.01));
  p.push_back(Number(108, 0, "\xB1 ", 4, 46, true, Array<&T::ReflexionVariance>(), 0, 9.99, 2, 0.01));
  return p;
}

std::vector<PageItem> AppearancePage() {
  std::vector<PageItem> p;
  p.push_back(Text(1));
  p.push_back(Text(2));
  // The colour item has no accessor, since it stands for three channels of the record; the refresh
  // and ChooseColour read them directly.
  PageItem colour;
  colour.kind = PageColourItem;
  colour.command = 116;
  colour.x = 50;
  colour.length = 10;
  colour.sameRow = true;
  p.push_back(colour);
  SliderRow(p, 3, 118, 45, 15, Record<&R::Transparency>(), 0, 0.99, 0.01, 2, false);
  // A whole slider from 1 to 5, so its field needs room for a single digit.
  SliderRow(p, 4, 125, 45, 15, Record<&R::SpriteSize>(), 1, 5, 1, 0, true);
  return p;
}

// The tables are built once, on the first call, and stay put afterwards, which keeps the pointers
// returned by FindItem valid. They hold text numbers rather than language texts, so they needn't
// be rebuilt when the texts are loaded anew. A page outside 0 to 3 gets the nearest table.
const std::vector<PageItem>& PageTable(int page) {
  static const std::vector<PageItem> tables[4] = {EmissionPage(), MotionPage(), CollisionPage(), AppearancePage()};
  return tables[std::clamp(page, 0, 3)];
}

// Looks up an item by command and kind together, so a caller that expects a number field gets null
// rather than an item whose value is handled differently.
const PageItem* FindItem(int page, int command, ItemKind kind) {
  for (const PageItem& item : PageTable(page))
    if (item.command == command && item.kind == kind) return &item;
  return nullptr;
}

// ---- Variances --------------------------------------------------------------------------

// When the value changes, its variance is corrected when the condition
// holds: Above, variance - |value| >= 1e-9; Reaches, |value| - variance <=
// 1e-9; Whole, variance >= value. The variance then becomes, and may be
// entered up to, max(0, |value| - step).
enum VarianceRule { Above, Reaches, Whole };

// The value and variance are commands of the given page, and the page must be compared too: 135 is
// a variance on page 1 but a rotation speed, and so a value, on page 0.
struct VariancePair {
  int page, value, variance;
  double step;
  VarianceRule rule;
};

constexpr VariancePair VariancePairs[] = {
    {0, 152, 155, 0.1, Above},   {0, 135, 144, 0.1, Above},   {0, 138, 147, 0.1, Above},
    {0, 141, 150, 0.1, Above},   {0, 122, 125, 0.01, Reaches}, {0, 142, 143, 0.01, Reaches},
    {0, 145, 146, 1, Whole},     {1, 103, 106, 0.1, Above},   {1, 126, 129, 0.1, Above},
    {1, 132, 135, 0.1, Above},   {1, 139, 142, 0.001, Above}, {2, 105, 108, 0.01, Reaches},
};

// A velocity of 5 gives 4.9 and an acceleration of -3 gives 2.9. A value of 0 would give -0.1,
// which the maximum turns into 0.
double VarianceBound(const VariancePair& pair, double value) {
  return std::max(0.0, std::abs(value) - pair.step);
}

bool VarianceNeedsCorrection(const VariancePair& pair, double value, double variance) {
  switch (pair.rule) {
    // A variance equal to its value is left alone: with 5 and 5 the difference is 0, while 5.1 is
    // corrected to 4.9. The small tolerance keeps binary rounding noise from counting as a
    // difference.
    case Above: return variance - std::abs(value) >= 1e-9;
    // Stricter than Above, because equality counts too: a scale of 1.00 with a variance of 1.00 is
    // corrected to 0.99.
    case Reaches: return std::abs(value) - variance <= 1e-9;
    // Whole numbers need no tolerance: a growth time of 10 with a variance of 10 brings the
    // variance down to 9.
    case Whole: return variance >= value;
  }
  return false;
}

std::string Shown(const PageItem& item, double value) { return ValueRowText(item.row, value); }

// ---- Building ----------------------------------------------------------------------------

std::array<WindowId, 4> g_combos{};
std::array<int, 4> g_comboIds{};
// The colour chooser's custom colours, kept for the run.
Colour g_customColours[16] = {};

// Pages 0 to 3 take their texts from language sections 43 to 46; the text numbers in a page table
// count within that section.
int PageSection(int page) { return 43 + page; }

}  // namespace

// Clears the page in three passes: gadgets with a page command, then static ones found by their
// position, then the drop-down lists, which are window controls and not in the gadget table. The
// fixed half stays.
void DeleteParticlePageGadgets() {
  // Starts at 101, just past the close button, so the fixed part's gadgets and their table entries
  // aren't touched.
  for (int command = ParticleClose + 1; command < ParticleCommandSlots; ++command) {
    if (const int id = ParticleGadget[std::size_t(command)]; id != 0) DeleteGadget(id);
    ParticleGadget[std::size_t(command)] = 0;
  }
  // The page's static gadgets (texts, frames) carry command 0: they are
  // the gadgets of the window left of no command that lie right of the
  // fixed half.
  std::vector<int> statics;
  // The ids are gathered first and deleted afterwards, so the registry isn't changed while this
  // loop walks it by row.
  for (int row = 1; row <= GadgetCount; ++row) {
    const auto& entry = GadgetRegistry[std::size_t(row)];
    if (entry[RegistryWindow] != DialogHostWindow || entry[RegistryCommand] != 0) continue;
    const int id = entry[RegistryId];
    // The left limit is where BuildParticlePage puts the page frame, and the frame's top at two
    // lines plus 5 lies below the height limit, so the frame goes too. A new static gadget of the
    // page must lie within these limits or it would stay behind after a page change.
    if (GadgetLeft[std::size_t(id)] >= 34 * UiCharWidth && GadgetTop[std::size_t(id)] > UiLineHeight + 6)
      statics.push_back(id);
  }
  for (int id : statics) DeleteGadget(id);
  for (WindowId& combo : g_combos) {
    if (combo != 0 && WindowExists(combo)) DestroyControl(combo);
    combo = 0;
  }
  g_comboIds.fill(0);
}

// Creates the gadgets of the current page's table with placeholder contents; RefreshParticleDialog
// must follow to show the system's values. The old page's gadgets must be deleted first, since the
// table entries are overwritten here.
void BuildParticlePage() {
  GadgetLastEdited = 0;
  const int page = ParticleDialogPage;
  const std::vector<PageItem>& items = PageTable(page);
  int lastText = 0;
  for (const PageItem& item : items) {
    // Finds the highest text number used by captions and combo entries alike, so that the load
    // below covers them. A page that uses texts 1 to 5 loads five.
    lastText = std::max(lastText, item.text);
    for (int e : item.entryTexts) lastText = std::max(lastText, e);
  }
  LoadLanguageSection(PageSection(page), 1, std::max(lastText, 1));
  const int c = UiCharWidth, l = UiLineHeight;
  const WindowId window = DialogHostWindow;
  const int boxTop = 2 * l + 5;
  // The frame is a gadget without a command, so it isn't entered in ParticleGadget; its position
  // is what gets it deleted later.
  CreateLabelGadget(window, 34 * c, boxTop, 33 * c, ParticlePageAreaHeight - l - l / 2 - 6, "", AlignLeft,
                    LabelStyleFramed);
  const int pitch = l + l / 2 + 1;
  // Starts one pitch too high because the first item, not being on a shared row, adds the pitch at
  // once. With a line height of 16 the pitch is 25 and y starts at 28, which puts the first row at
  // 53, three lines plus 5.
  int y = 3 * l + 5 - pitch;
  int combos = 0;
  for (const PageItem& item : items) {
    if (!item.sameRow) y += pitch;
    // Column 35 is one character inside the frame's left edge at 34. Columns may be fractional, so
    // the pixel position is rounded.
    const int x = int(std::lround((item.x > 0 ? item.x : 35) * c));
    const std::string text = item.text != 0 ? LanguageTexts[std::size_t(item.text)] : std::string(item.caption);
    // Stays 0 for texts, boxes and drop-down lists, which keeps them out of the command table at
    // the end of the loop.
    int id = 0;
    switch (item.kind) {
      case PageTextItem: CreateTextGadget(window, x, y + 3, text); break;
      case PageBoxItem: CreateTextBoxGadget(window, x, y + 1, int(item.length * c), text); break;
      case PageNumberItem:
      case PageValueItem: {
        // Two characters past the value box: rows of two fields end inside
        // the page frame.
        const int width = GetGadgetTextWidth(window, text) + int((item.length + 2) * c);
        // A number field includes its caption and the stepping, while a slider's value field is a
        // plain numeric text field with neither.
        id = item.kind == PageNumberItem
                 ? CreateNumberFieldGadget(window, item.command, 0, int(item.length), x, y, width, text, "0", item.row.step)
                 : CreateTextFieldGadget(window, item.command, 0, 0, int(item.length) + 2, item.length, x,
                                         int((item.length + 1) * c), y, "", "0", GadgetKindValueField, CharSetNumber);
        break;
      }
      case PageCheckItem:
        // A check box that shares a row sits inside a framed box, as for turbulence, and is moved
        // 4 right and 2 down to clear the frame.
        id = CreateButtonGadget(window, item.command, x + (item.sameRow ? 4 : 0), y + (item.sameRow ? 2 : 0), 0, l + 4,
                                text, ButtonStyleCheckBox, 0, "", "");
        break;
      case PageSliderItem:
        // The low end is just a starting position; the refresh sets the real value.
        id = CreateSliderGadget(window, item.command, x, y, int(item.length * c), l + 4, item.row.low, item.row.high,
                                item.row.low, item.row.step, item.row.decimals <= 0 ? 0 : 1);
        break;
      case PageColourItem:
        id = CreateButtonGadget(window, item.command, x, y - 2, int(item.length * c), l + 8, "",
                                ButtonStylePush | ButtonStyleTintedFrame, 0, "", "");
        break;
      case PageComboItem: {
        // The combo arrays have four places. The break leaves the switch, not the loop, so the
        // rest of the page is still built.
        if (combos >= 4) break;
        static const char* names[] = {"d13h128Combo", "d13h109Combo", "d13h123Combo", "d13h103Combo"};
        const char* name = item.command == 128 ? names[0] : item.command == 109 ? names[1]
                           : item.command == 123 ? names[2] : names[3];
        const WindowId combo = CreateControl(window, ControlCombo, name, 0, x, y, int(item.length * c), l + 6);
        if (combo == 0) break;
        // Unused places are null or 0 and are skipped. A combo here fills one of the two lists, so
        // the index in the control equals the index in the table and can be stored as it is.
        for (const char* entry : item.entries)
          if (entry != nullptr) AddItem(combo, entry);
        for (int e : item.entryTexts)
          if (e != 0) AddItem(combo, LanguageTexts[std::size_t(e)]);
        const int control = item.command;
        ControlEvents events;
        // The handler runs long after this loop, so the control id and window are captured by
        // value. It doesn't capture the system: ChooseParticleComboEntry looks up the current one
        // at the time of the click.
        events.click = [control, combo] { ChooseParticleComboEntry(control, SelectedIndex(combo)); };
        // Typed characters change no entry.
        events.keyPress = [](int* character) {
          if (character) *character = ' ';
        };
        SetControlEvents(combo, std::move(events));
        g_combos[std::size_t(combos)] = combo;
        g_comboIds[std::size_t(combos)] = control;
        ++combos;
        break;
      }
    }
    // Registers the gadget so that the refresh and handlers can reach it by command; the range
    // check keeps the index inside the table.
    if (id != 0 && item.command > ParticleClose && item.command < ParticleCommandSlots)
      ParticleGadget[std::size_t(item.command)] = id;
  }
}

// Returns early when the page is already current, so the first page of a session has to be built
// with BuildParticlePage directly.
void SwitchParticlePage(int page) {
  page = std::clamp(page, 0, 3);
  if (page == ParticleDialogPage) return;
  DeleteParticlePageGadgets();
  // The page number must change before building, as the builder and the refresh both read it, and
  // the refresh must come last because it writes into the new gadgets.
  ParticleDialogPage = std::int16_t(page);
  BuildParticlePage();
  RefreshParticleDialog(0);
  Invalidate(DialogHostWindow, nullptr, true);
}

// ---- Refresh ----------------------------------------------------------------------------------

void RefreshParticleDialog(int full) {
  // Slot 0 is let through here, though the handlers demand at least 1: it can be shown but not
  // edited.
  const int system = CurrentParticleSystem();
  if (system < 0 || system > ParticleSystemCapacity) return;
  const std::size_t s = std::size_t(system);
  const ParticleSystemArrayTable& a = ParticleSystemArrays;
  if (full != 0) {
    const ParticleSystemRecord& r = ParticleSystemRecords[s];
    ShowParticleCheck(ParticleSystemSwitch, r.On != 0);
    ShowParticleField(ParticleName, a.Name[s]);
    ShowParticleField(ParticleText, a.Description[s]);
    // The reference is shown as a caption naming the object. An index outside 1 to ObjectCount,
    // such as 0 for none, gives an empty caption instead of reading past the names.
    if (const int id = ParticleGadgetOf(ParticleReference); id != 0) {
      const int object = a.ReferenceObject[s];
      SetGadgetCaption(id, object >= 1 && object <= ObjectCount ? ObjectName[std::size_t(object)] : std::string());
      InvalidateGadget(DialogHostWindow, id);
    }
    ShowParticleCheck(ParticleTwoD, r.TwoD != 0);
    // Gathers counts and times as long long so that one loop can show them whatever their stored
    // types.
    const std::pair<int, long long> wholes[] = {
        {ParticleEmitCount, a.EmissionCount[s]},          {ParticleEmitCountVariance, a.EmissionCountVariance[s]},
        {ParticleStartFrame, a.StartFrame[s]},        {ParticleEndFrame, a.EndFrame[s]},
        {ParticleInterval, a.EmissionInterval[s]},    {ParticleIntervalVariance, a.EmissionIntervalVariance[s]},
        {ParticleSpread, a.EmissionSpread[s]},        {ParticleSpreadVariance, a.EmissionSpreadVariance[s]},
        {ParticleLifetime, a.Lifetime[s]},            {ParticleLifetimeVariance, a.LifetimeVariance[s]},
    };
    for (const auto& [command, value] : wholes) ShowParticleField(command, std::to_string(value));
    ShowParticleField(ParticleSeed, ParticleNumberText(a.RandomSeed[s], 2));
  }
  int combo = 0;
  // Walks the same table as the builder, so a value added to a page table is refreshed without
  // further code here.
  for (const PageItem& item : PageTable(ParticleDialogPage)) {
    const int id = item.command > ParticleClose ? ParticleGadgetOf(item.command) : 0;
    switch (item.kind) {
      case PageNumberItem:
      case PageValueItem: ShowParticleField(item.command, Shown(item, item.value.get(s))); break;
      case PageCheckItem: ShowParticleCheck(item.command, item.value.get(s) != 0); break;
      case PageSliderItem:
        if (id != 0) SetSliderGadgetValue(id, item.value.get(s));
        break;
      case PageComboItem:
        if (combo < 4 && g_combos[std::size_t(combo)] != 0)
          SetSelectedIndex(g_combos[std::size_t(combo)], int(item.value.get(s)));
        ++combo;
        break;
      case PageColourItem:
        if (id != 0) {
          const ParticleSystemRecord& r = ParticleSystemRecords[s];
          // Channels are stored as 0 to 1 and shown as 0 to 255: 0.5 becomes 127.5 and rounds to
          // 128. Clamping keeps a channel outside that range from producing an invalid byte.
          const auto byte = [](float channel) { return int(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255)); };
          SetGadgetColours(id, std::int32_t(Rgb(byte(r.Red), byte(r.Green), byte(r.Blue))), std::int32_t(Rgb(0, 0, 0)), 1);
          InvalidateGadget(DialogHostWindow, id);
        }
        break;
      default: break;
    }
  }
}

// ---- Handling -----------------------------------------------------------------------------------

namespace {

// Sets the flag that EndParticleDialogSession tests to decide on an undo step, so any handler that
// alters particle data has to call this.
void Changed() { SceneModified = 0xFF; }

// A whole number's halves round away from zero here.
double WholeHalvesAway(const PageItem& item, double entered) {
  // Rounding comes before the range check, so a rounded number is still held to the limits
  // afterwards. Rows with decimals pass through unchanged.
  return item.row.decimals <= 0 ? std::round(entered) : entered;
}

// A value of the page's number fields, with its variance and drop-range
// partner rules.
void StoreNumber(int page, const PageItem& item, std::size_t s, double entered) {
  // Starts from the row's own limits; they are replaced below when the command turns out to be a
  // variance.
  double low = ValueRowLow(item.row), high = ValueRowHigh(item.row);
  const VariancePair* asVariance = nullptr;
  const VariancePair* asValue = nullptr;
  for (const VariancePair& pair : VariancePairs) {
    if (pair.page != page) continue;
    if (pair.variance == item.command) asVariance = &pair;
    if (pair.value == item.command) asValue = &pair;
  }
  // A variance is limited by its current value instead of by its row: with a velocity of 20 it may
  // be 0 to 19.9, though the row alone would allow 999.9. Should the value's item not be found,
  // the variance is held to 0.
  if (asVariance != nullptr) {
    const PageItem* value = FindItem(page, asVariance->value, PageNumberItem);
    low = 0;
    high = value ? VarianceBound(*asVariance, value->value.get(s)) : 0;
  }
  // Must come before the partner rules, which read the stored result rather than the raw entry.
  item.value.set(s, ValueRowHeld(item.row, WholeHalvesAway(item, entered), low, high, item.value.get(s)));
  ShowParticleField(item.command, Shown(item, item.value.get(s)));
  if (asValue != nullptr) {
    if (const PageItem* variance = FindItem(page, asValue->variance, PageNumberItem)) {
      const double value = item.value.get(s);
      // Lowering a velocity from 20 to 5 with a variance of 12 ends here: 12 - 5 is above the
      // tolerance, so the variance becomes 4.9 and its field is updated. Raising the value leaves
      // the variance as it is.
      if (VarianceNeedsCorrection(*asValue, value, variance->value.get(s))) {
        variance->value.set(s, VarianceBound(*asValue, value));
        ShowParticleField(variance->command, Shown(*variance, variance->value.get(s)));
      }
    }
  }
  // Drop ranges stay ordered.
  if (page == 0 && item.command >= 170 && item.command <= 173) {
    const bool heights = item.command <= 171;
    // The conditional yields a reference just because both arrays have the same element type; with
    // different types this line wouldn't compile.
    auto& range = heights ? ParticleSystemArrays.DropHeightRange[s] : ParticleSystemArrays.DropAngleRange[s];
    // The edge just entered wins and pushes the other one. With a range of 0 to 20, entering 50 as
    // the lower edge gives 50 to 50, and entering -10 as the upper edge gives -10 to -10.
    const bool lowEdited = item.command == 170 || item.command == 172;
    if (lowEdited) range[1] = std::max(range[0], range[1]);
    else range[0] = std::min(range[0], range[1]);
    // Both fields are shown again, since the edge that wasn't entered may have moved too.
    const int first = heights ? 170 : 172;
    for (int command : {first, first + 1})
      if (const PageItem* edge = FindItem(page, command, PageNumberItem))
        ShowParticleField(command, Shown(*edge, edge->value.get(s)));
  }
  Changed();
}

// Stores a slider movement and carries it over to the value field beside it.
void MoveSlider(const PageItem& item, std::size_t s, double moved) {
  const double before = item.value.get(s);
  item.value.set(s, ValueRowEntry(item.row, item.command, WholeHalvesAway(item, moved), before));
  const double stored = item.value.get(s);
  // A movement that rounds or is held back to the old value ends here, so it doesn't mark the
  // scene as changed.
  if (stored == before) return;
  // Puts the slider on the stored value, which may differ from where it was dragged.
  if (const int id = ParticleGadgetOf(item.command); id != 0) SetSliderGadgetValue(id, stored);
  if (const PageItem* field = FindItem(ParticleDialogPage, item.command + 1, PageValueItem))
    ShowParticleField(field->command, Shown(*field, stored));
  Changed();
}

// The counterpart of MoveSlider for the typed number. It updates the slider one command below.
void EnterSliderValue(const PageItem& item, std::size_t s, double entered) {
  const double before = item.value.get(s);
  // The finite test is needed because NaN compares unequal to everything and would otherwise pass
  // as a new entry.
  if (std::isfinite(entered) && entered != before) {
    item.value.set(s, ValueRowEntry(item.row, item.command, WholeHalvesAway(item, entered), before));
    if (const int id = ParticleGadgetOf(item.command - 1); id != 0) SetSliderGadgetValue(id, item.value.get(s));
    if (item.value.get(s) != before) Changed();
  }
  // Runs for refused entries too, so the field returns to the stored value instead of keeping what
  // was typed.
  ShowParticleField(item.command, Shown(item, item.value.get(s)));
}

// Edits the sprite colour through the system's colour dialog, which works in bytes while the
// record keeps fractions.
void ChooseColour(std::size_t s) {
  ParticleSystemRecord& r = ParticleSystemRecords[s];
  const auto byte = [](float channel) { return int(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255)); };
  Colour chosen = Rgb(byte(r.Red), byte(r.Green), byte(r.Blue));
  // Cancelling leaves the record and the modified flag untouched.
  if (!ColourDialog(DialogHostWindow, &chosen, g_customColours)) return;
  // The channels come back in steps of 1/255, so confirming the dialog on a stored 0.5 turns it
  // into 128/255, about 0.502.
  r.Red = float(RedOf(chosen) / 255.0);
  r.Green = float(GreenOf(chosen) / 255.0);
  r.Blue = float(BlueOf(chosen) / 255.0);
  RefreshParticleDialog(0);
  Changed();
}

}  // namespace

// Sends an entered value to the routine for its kind of item. Fixed commands up to 100 and
// commands not on the current page fall through without effect, so it can be called for any
// command.
void HandleParticlePageCommand(int command) {
  const int system = CurrentParticleSystem();
  if (system < 1 || system > ParticleSystemCapacity || command <= ParticleClose) return;
  const std::size_t s = std::size_t(system);
  const int page = ParticleDialogPage;
  for (const PageItem& item : PageTable(page)) {
    // Combos are passed over because their choices arrive through ChooseParticleComboEntry; their
    // ids share the number range of the commands but are control ids.
    if (item.command != command || item.kind == PageTextItem || item.kind == PageBoxItem || item.kind == PageComboItem) continue;
    switch (item.kind) {
      case PageNumberItem: StoreNumber(page, item, s, GadgetResultNumber); break;
      case PageCheckItem:
        // Stores 1 or 0 whatever the field's type, matching the refresh, which shows any nonzero
        // value as checked.
        item.value.set(s, ParticleCheckedOf(command) ? 1 : 0);
        Changed();
        break;
      case PageSliderItem: MoveSlider(item, s, GadgetResultNumber); break;
      case PageValueItem: EnterSliderValue(item, s, GadgetResultNumber); break;
      case PageColourItem: ChooseColour(s); break;
      default: break;
    }
    return;
  }
}

// Called from the click handler that BuildParticlePage attaches. A negative index, meaning no
// entry is selected, is ignored so that it can't be stored.
void ChooseParticleComboEntry(int control, int index) {
  const int system = CurrentParticleSystem();
  if (system < 1 || system > ParticleSystemCapacity || index < 0) return;
  for (const PageItem& item : PageTable(ParticleDialogPage)) {
    if (item.kind != PageComboItem || item.command != control) continue;
    // Stores the index without a range check, relying on the list holding just the entries from
    // the table.
    item.value.set(std::size_t(system), index);
    Changed();
    return;
  }
}

}  // namespace hv
