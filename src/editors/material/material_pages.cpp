// The material editor's value pages (material_pages.h).
//
// Contents: value access / the rows of each page / texts / building /
// showing values / edits
#include "editors/material/material_pages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <type_traits>

#include "editors/material/material_editor.h"
#include "core/maths.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "editors/colour_map/colour_map_editor.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/file_checks.h"
#include "persist/file_dialogs.h"
#include "persist/project_file.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/surface.h"
#include "raytrace/mapping_frames.h"
#include "raytrace/texture_maps.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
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

// ---- Value access --------------------------------------------------------------------

using Getter = double (*)(std::size_t m);
using Setter = void (*)(std::size_t m, double v);
using ColourGetter = std::array<double, 3> (*)(std::size_t m);
using ColourSetter = void (*)(std::size_t m, const std::array<double, 3>& c);
using Condition = bool (*)(std::size_t m);

// A value of the material table as a getter and setter pair.
#define HV_VALUE(expr)                                          \
  [](std::size_t m) -> double { return double(expr); },         \
      [](std::size_t m, double v) { expr = std::remove_cvref_t<decltype(expr)>(v); }
// The expression is pasted into both lambdas and evaluated again for each component, so it has to
// be free of side effects and may only name the parameter m. Neither lambda captures anything,
// which is what lets it become a plain ColourGetter or ColourSetter pointer.
#define HV_COLOUR(expr)                                                                     \
  [](std::size_t m) -> std::array<double, 3> { return {double(expr[0]), double(expr[1]), double(expr[2])}; }, \
      [](std::size_t m, const std::array<double, 3>& c) {                                   \
        for (std::size_t k = 0; k < 3; ++k) expr[k] = std::remove_cvref_t<decltype(expr[k])>(c[k]); \
      }

// The layer that the landscape rows read and write. It is looked up at every call, so changing
// CurrentLandscapeLayer redirects every Layer(m) getter and setter without touching the row table.
// The clamp keeps the index inside the array.
LandscapeColourLayer& Layer(std::size_t m) {
  return MaterialLandscapeLayers[m][std::size_t(std::clamp<int>(CurrentLandscapeLayer, 0, LandscapeLayerCount - 1))];
}
// Patterns are numbered from 1 to 6, while the pattern combo counts from 0, so code that moves
// between the two adds or subtracts 1.
int Pattern(std::size_t m) { return MaterialTextureBytes[m][1]; }
// Only the exact value 1 counts as on, although the check box that edits this value shows any
// non-zero kind as ticked.
bool TextureOn(std::size_t m) { return MaterialTextureKind[m] == 1; }

// ---- The rows of each page -------------------------------------------------------------

enum class Kind {
  Check,      // a check box; with names set it sits over the next slider row's caption
  Slider,     // caption, slider and value field
  Number,     // a number field with its steppers
  Colour,     // a caption and a colour button
  Radio,      // one choice of a radio group (value = the row's arg)
  Separator,
  Text,       // a tinted caption
  Combo,      // a drop-down list (arg: which)
  Channel,    // a bitmap channel: on check (command), file button (slider), sequence check (arg)
  Ramp,       // the colour-map ramp button
  Button,     // a push button
};
enum ComboId { ComboPattern = 1, ComboBump = 2, ComboLandscapeLayer = 3, ComboProjection = 4 };

// One entry of a page, held as data. BuildMaterialValuePage makes the gadgets from it,
// ShowMaterialPageValues fills them and HandleMaterialPageCommand stores edits, all walking the
// same table. The factories below use designated initialisers, which must follow the order of
// these members.
struct Row {
  int page;
  Kind kind;
  // The number under which Keep files the gadget's id and by which an edit finds its row again.
  // For a slider row it belongs to the value field. 0 means that nothing can be looked up or
  // edited by command.
  int command = 0;
  // The second command of a row: the slider itself on a slider row, the file button on a channel
  // row.
  int slider = 0;
  int caption = 0;  // section x 100 + entry
  // A slider or number row's number (ui/value_rows.h): its slider and field
  // (also `slider` and `command`), range, decimals (0: whole numbers) and
  // step.
  ValueRow value{.holdSlider = true};
  // Only check, radio, slider and number rows fill get and set. The other kinds leave them null,
  // so they may be called only after the kind has been tested.
  Getter get = nullptr;
  Setter set = nullptr;
  Condition shown = nullptr;  // nullptr: always there
  // It decides only about the preview. Changed marks the scene as modified whatever the answer is.
  Condition live = nullptr;   // the preview follows the change (nullptr: always)
  int arg = 0;
  int across = 1;             // rows of a run that share one line
  bool names = false;         // a check box over the next row's caption
  ColourGetter getColour = nullptr;
  ColourSetter setColour = nullptr;
  int dial = 0;               // a number row's dial: the value is an angle wrapped to -180..180
};

// The Live conditions are asked after the new value has been stored, so each one judges the
// material as it stands after the edit.
bool LiveTexture(std::size_t m) { return TextureOn(m); }
bool LiveRandom(std::size_t m) { return TextureOn(m) && MaterialTextureBytes[m][2] != 0; }
bool LiveSine(std::size_t m) { return TextureOn(m) && MaterialTextureBytes[m][3] != 0; }
bool LiveBump(std::size_t m) { return TextureOn(m) && MaterialRecords[m].BumpOn != 0; }
bool LiveInterpolation(std::size_t m) { return TextureOn(m) && MaterialRecords[m].ColourInterpolationOn != 0; }
// Landscape layers do not depend on the texture switch. Both the material's own landscape switch
// and the switch of the layer being edited must be on.
bool LiveLandscape(std::size_t m) { return MaterialRecords[m].LandscapeLayersOn != 0 && Layer(m).On != 0; }
bool LiveWave(std::size_t m) { return MaterialWave[m].On != 0; }
// Bump kinds 4 and 5 have their own set of rows, and PlainBump is the exact opposite, so one of
// the two sets is shown for any kind.
bool NoiseBump(std::size_t m) { return MaterialRecords[m].BumpKind == 4 || MaterialRecords[m].BumpKind == 5; }
bool PlainBump(std::size_t m) { return !NoiseBump(m); }
bool PatternOne(std::size_t m) { return Pattern(m) == 1; }
bool PatternTwoThree(std::size_t m) { return Pattern(m) == 2 || Pattern(m) == 3; }
bool PatternTwo(std::size_t m) { return Pattern(m) == 2; }
bool PatternThree(std::size_t m) { return Pattern(m) == 3; }
bool PatternFour(std::size_t m) { return Pattern(m) == 4; }
bool PatternFive(std::size_t m) { return Pattern(m) == 5; }
bool NotPatternFive(std::size_t m) { return Pattern(m) != 5; }
// These patterns keep an axis in parameter 9. Pattern 1 keeps a size in the same slot, so the axis
// buttons must stay hidden there or they would overwrite it.
bool Directed(std::size_t m) { return Pattern(m) == 2 || Pattern(m) == 3 || Pattern(m) == 5; }
// Patterns 5 and 6 have no interpolation rows; choosing pattern 5 also switches interpolation off.
bool Interpolated(std::size_t m) { return Pattern(m) >= 1 && Pattern(m) <= 4; }

Row Separator(int page, Condition shown = nullptr) { return Row{.page = page, .kind = Kind::Separator, .shown = shown}; }
Row Text(int page, int caption, Condition shown = nullptr) {
  return Row{.page = page, .kind = Kind::Text, .caption = caption, .shown = shown};
}
Row Check(int page, int command, int caption, Getter get, Setter set, Condition live, bool names = false,
          Condition shown = nullptr) {
  return Row{.page = page, .kind = Kind::Check, .command = command, .caption = caption, .get = get, .set = set,
             .shown = shown, .live = live, .names = names};
}
// The row answers to two commands, the slider's and the field's. The step follows from the
// decimals: whole-number rows move by 1, all others by 0.01.
Row Slider(int page, int slider, int field, int caption, double low, double high, int decimals, Getter get,
           Setter set, Condition live, Condition shown = nullptr) {
  return Row{.page = page, .kind = Kind::Slider, .command = field, .slider = slider, .caption = caption,
             .value = {.slider = slider, .field = field, .low = low, .high = high, .decimals = decimals,
                       .step = decimals == 0 ? 1 : 0.01, .holdSlider = true},
             .get = get, .set = set,
             .shown = shown, .live = live};
}
// Row::slider stays 0 here, so Id(row.slider) finds nothing and the code shared with slider rows
// skips the slider.
Row Number(int page, int field, int caption, double low, double high, double step, int decimals, Getter get,
           Setter set, Condition live, Condition shown = nullptr, int across = 1) {
  return Row{.page = page, .kind = Kind::Number, .command = field, .caption = caption,
             .value = {.field = field, .low = low, .high = high, .decimals = decimals, .step = step, .holdSlider = true},
             .get = get, .set = set, .shown = shown, .live = live,
             .across = across};
}
// The buttons of one choice are separate rows with the same getter and setter. They differ in
// `arg`, the value a button stores and against which it is compared when shown.
Row Radio(int page, int command, int caption, int value, Getter get, Setter set, Condition live, int across,
          Condition shown = nullptr) {
  return Row{.page = page, .kind = Kind::Radio, .command = command, .caption = caption, .get = get, .set = set,
             .shown = shown, .live = live, .arg = value, .across = across};
}
Row ColourRow(int page, int command, int caption, ColourGetter get, ColourSetter set, Condition live,
              Condition shown = nullptr) {
  return Row{.page = page, .kind = Kind::Colour, .command = command, .caption = caption, .shown = shown,
             .live = live, .getColour = get, .setColour = set};
}
// A combo row has no command, so HandleMaterialPageCommand cannot reach it. Its edits run through
// the click handler that MakeCombo installs.
Row Combo(int page, int which, int caption) {
  return Row{.page = page, .kind = Kind::Combo, .caption = caption, .arg = which};
}
// Borrows `slider` for the file button's command and `arg` for the sequence box's. HandleSpecial
// finds the channel from these numbers, so a channel row needs no getter or setter.
Row Channel(int page, int on, int file, int sequence, int caption) {
  return Row{.page = page, .kind = Kind::Channel, .command = on, .slider = file, .caption = caption, .arg = sequence};
}

constexpr int P1 = MaterialPageTexture, P2 = MaterialPageBitmap, P4 = MaterialPageLandscape, P5 = MaterialPageWave;

// Commands of the special controls.
enum : int {
  // Numbers are unique only within a page. 170 is the random switch on the texture page and a
  // channel switch on the bitmap page, and 184 is the bump switch on one and the angle field on
  // the other. A command must therefore be tested together with its page.
  CmdSecondColour = 163, CmdIsColour = 307, CmdColourMap = 260, CmdFit = 262, CmdColourMapRepeat = 263,
  CmdRandomOn = 170, CmdMaskColour = 171, CmdBitmapAngle = 184, CmdSequenceStart = 348,
};

// The bitmap channels' commands: on, file, sequence.
constexpr std::array<std::array<int, 3>, MaterialBitmapChannelCount> ChannelCommands = {
    {{185, 186, 312}, {170, 177, 313}, {237, 238, 314}, {232, 230, 315}, {178, 179, 316}}};

// The table is built once and serves every material, which comes in as m at each call. Its order
// is the layout from top to bottom. Rows that share a line must be neighbours, a named check box
// must come directly before the row it captions, and a command may not be repeated among the shown
// rows of a page, because the first match takes the edit.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> r;
    // Page 1: the procedural texture.
    r.push_back(Check(P1, 76, 6001, HV_VALUE(MaterialTextureKind[m]), nullptr));
    r.push_back(Number(P1, 154, 6002, 0.01, 9999.99, 0.1, 2, HV_VALUE(MaterialTextureScale[m]), nullptr));
    // The pattern decides which of the following rows exist, so a new choice needs a rebuilt page
    // and not just new values.
    r.push_back(Combo(P1, ComboPattern, 6003));
    r.push_back(Separator(P1));
    r.push_back(ColourRow(P1, CmdSecondColour, 6201, HV_COLOUR(MaterialColour2[m]), LiveTexture, NotPatternFive));
    // The ramp takes the place of the second colour for pattern 5. It carries no getter or setter;
    // HandleSpecial opens the colour map editor for its command.
    r.push_back(Row{.page = P1, .kind = Kind::Ramp, .command = CmdColourMap, .caption = 6406, .shown = PatternFive});
    r.push_back(Check(P1, CmdIsColour, 6202, HV_VALUE(MaterialRecords[m].TextureIsMaterialColour), LiveTexture));
    // Pattern 1: three sizes and two offsets.
    r.push_back(Text(P1, 6203, PatternOne));
    // Parameters 7 to 11 change their meaning with the pattern: slot 7 is a size here and the
    // colour map's height for pattern 5. ChooseTexturePattern therefore resets the slots a pattern
    // uses.
    r.push_back(Number(P1, 131, 6208, 0.1, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][7]), LiveTexture, PatternOne, 3));
    r.push_back(Number(P1, 134, 6209, 0.1, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][8]), LiveTexture, PatternOne, 3));
    r.push_back(Number(P1, 137, 6210, 0.1, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][9]), LiveTexture, PatternOne, 3));
    r.push_back(Number(P1, 140, 6205, 0, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][10]), LiveTexture, PatternOne));
    r.push_back(Number(P1, 141, 6207, 0, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][11]), LiveTexture, PatternOne));
    // Patterns 2 and 3: two sizes and an axis.
    r.push_back(Text(P1, 6303, PatternTwo));
    r.push_back(Text(P1, 6304, PatternThree));
    // Both patterns share these two rows and the axis buttons; only the tinted heading above
    // differs.
    r.push_back(Number(P1, 146, 6305, 0.1, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][7]), LiveTexture, PatternTwoThree));
    r.push_back(Number(P1, 143, 6306, 0.1, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][8]), LiveTexture, PatternTwoThree));
    // Pattern 4.
    r.push_back(Text(P1, 6403, PatternFour));
    r.push_back(Number(P1, 153, 6404, 0.1, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][7]), LiveTexture, PatternFour));
    r.push_back(Number(P1, 156, 6405, 0.1, 999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][8]), LiveTexture, PatternFour));
    // Pattern 5: the colour map's height, its fit and repeat.
    r.push_back(Text(P1, 6408, PatternFive));
    // The limits match the clamp in FitColourMapToObject, so a fitted height can be shown and
    // edited here.
    r.push_back(Number(P1, 261, 6409, 0.1, 9999.9, 1, 1, HV_VALUE(MaterialTextureParams[m][7]), LiveTexture, PatternFive));
    r.push_back(Row{.page = P1, .kind = Kind::Button, .command = CmdFit, .caption = 6410, .shown = PatternFive});
    r.push_back(Check(P1, CmdColourMapRepeat, 6412, HV_VALUE(MaterialRecords[m].ColourMapRepeat), LiveTexture, false,
                      PatternFive));
    // The axis of patterns 2, 3 and 5.
    r.push_back(Text(P1, 6307, Directed));
    // The buttons have no caption and are labelled X, Y, Z by their position, while the stored
    // values run 1, 0, 2. The first button, X, stores 1 and the second, Y, stores 0.
    // FitColourMapToObject reads the same code, so the order of these three rows must not be
    // changed alone.
    r.push_back(Radio(P1, 150, 0, 1, HV_VALUE(MaterialTextureParams[m][9]), LiveTexture, 3, Directed));
    r.push_back(Radio(P1, 149, 0, 0, HV_VALUE(MaterialTextureParams[m][9]), LiveTexture, 3, Directed));
    r.push_back(Radio(P1, 151, 0, 2, HV_VALUE(MaterialTextureParams[m][9]), LiveTexture, 3, Directed));
    r.push_back(Separator(P1));
    // Random and sine layers.
    r.push_back(Check(P1, CmdRandomOn, 6101, HV_VALUE(MaterialTextureBytes[m][2]), LiveTexture));
    r.push_back(Number(P1, 172, 6121, 0.01, 1, 0.01, 2, HV_VALUE(MaterialTextureParams[m][3]), LiveRandom));
    r.push_back(Slider(P1, 25, 175, 6103, 0.01, 1, 2, HV_VALUE(MaterialTextureParams[m][4]), LiveRandom));
    r.push_back(Slider(P1, 197, 198, 6104, 1, 7, 0, HV_VALUE(MaterialRecords[m].RandomNoiseIterations), LiveRandom));
    r.push_back(Separator(P1));
    // Uses LiveTexture and not LiveSine. The preview test runs after the value is stored, so
    // LiveSine would already be false when the box is cleared and the preview would not follow.
    r.push_back(Check(P1, 177, 6105, HV_VALUE(MaterialTextureBytes[m][3]), LiveTexture));
    r.push_back(Slider(P1, 26, 179, 6106, 0.01, 1, 2, HV_VALUE(MaterialTextureParams[m][5]), LiveSine));
    r.push_back(Slider(P1, 15, 182, 6107, 0.01, 1, 2, HV_VALUE(MaterialTextureParams[m][6]), LiveSine));
    r.push_back(Separator(P1));
    // The bump.
    r.push_back(Check(P1, 184, 6108, HV_VALUE(MaterialRecords[m].BumpOn), LiveTexture));
    // Caption 0 makes the builder place this combo on the line of the switch above.
    r.push_back(Combo(P1, ComboBump, 0));
    // The bump kind chooses between this set of rows and the plain one below, which is why
    // ChooseBumpKind asks for a rebuild.
    r.push_back(Slider(P1, 296, 297, 6117, 0.01, 1, 3, HV_VALUE(MaterialRecords[m].BumpNoiseGlobalScale), LiveBump, NoiseBump));
    r.push_back(Slider(P1, 251, 252, 6118, 1, 4, 0, HV_VALUE(MaterialRecords[m].BumpIterations), LiveBump, NoiseBump));
    r.push_back(Slider(P1, 299, 300, 6119, 0.01, 1, 2, HV_VALUE(MaterialRecords[m].BumpNoise), LiveBump, NoiseBump));
    r.push_back(Number(P1, 255, 6122, 0, 1, 0.01, 2, HV_VALUE(MaterialRecords[m].BumpNoiseScale[0]), LiveBump, NoiseBump, 3));
    r.push_back(Number(P1, 256, 6123, 0, 1, 0.01, 2, HV_VALUE(MaterialRecords[m].BumpNoiseScale[1]), LiveBump, NoiseBump, 3));
    r.push_back(Number(P1, 257, 6124, 0, 1, 0.01, 2, HV_VALUE(MaterialRecords[m].BumpNoiseScale[2]), LiveBump, NoiseBump, 3));
    r.push_back(Slider(P1, 80, 186, 6115, 0.01, 1, 2, HV_VALUE(MaterialRecords[m].BumpDistance), LiveBump, PlainBump));
    r.push_back(Slider(P1, 136, 189, 6116, -1, 1, 2, HV_VALUE(MaterialRecords[m].BumpScale), LiveBump, PlainBump));
    r.push_back(Separator(P1, Interpolated));
    // This box stands where the next slider's caption would be, so that slider has caption 0. Both
    // rows need the same condition: if only the box were shown, the next slider or number row on
    // the page would lose its caption place.
    r.push_back(Check(P1, 192, 6120, HV_VALUE(MaterialRecords[m].ColourInterpolationOn), LiveTexture, true, Interpolated));
    r.push_back(Slider(P1, 145, 194, 0, 0.01, 1, 2, HV_VALUE(MaterialRecords[m].ColourInterpolationDistance),
                       LiveInterpolation, Interpolated));

    // Page 4: the landscape colour layers.
    r.push_back(Check(P4, 267, 6601, HV_VALUE(MaterialRecords[m].LandscapeLayersOn), nullptr));
    // The next row must be the layer's own switch. The builder places it on this combo's line and
    // then skips it.
    r.push_back(Combo(P4, ComboLandscapeLayer, 6602));
    // Although the combo's case builds the gadget, values and commands still pass through this
    // row. Its live condition is null because LiveLandscape would already be false once the layer
    // is switched off.
    r.push_back(Check(P4, 173, 6605, HV_VALUE(Layer(m).On), nullptr));
    r.push_back(Separator(P4));
    r.push_back(ColourRow(P4, 174, 6606, HV_COLOUR(Layer(m).Colour), LiveLandscape));
    r.push_back(ColourRow(P4, 272, 6607, HV_COLOUR(Layer(m).SecondColour), LiveLandscape));
    r.push_back(Check(P4, 169, 6608, HV_VALUE(Layer(m).Snow), LiveLandscape));
    r.push_back(Separator(P4));
    r.push_back(Slider(P4, 181, 183, 6609, -1, 1, 2, HV_VALUE(Layer(m).Height), LiveLandscape));
    r.push_back(Slider(P4, 220, 221, 6611, 0, 1, 2, HV_VALUE(Layer(m).HeightBlend), LiveLandscape));
    r.push_back(Slider(P4, 190, 199, 6610, 0.1, 90, 1, HV_VALUE(Layer(m).Angle), LiveLandscape));
    r.push_back(Slider(P4, 265, 266, 6611, 0, 1, 2, HV_VALUE(Layer(m).AngleBlend), LiveLandscape));
    r.push_back(Separator(P4));
    r.push_back(Check(P4, 274, 6612, HV_VALUE(Layer(m).RandomOn), LiveLandscape));
    r.push_back(Slider(P4, 275, 276, 6613, 0.01, 1, 2, HV_VALUE(Layer(m).RandomScale), LiveLandscape));
    r.push_back(Separator(P4));
    r.push_back(Check(P4, 279, 6614, HV_VALUE(Layer(m).ColourMixOn), LiveLandscape));
    r.push_back(Slider(P4, 281, 282, 6616, 0.01, 1, 2, HV_VALUE(Layer(m).ColourMixScale), LiveLandscape));
    r.push_back(Slider(P4, 284, 285, 6617, 1, 7, 0, HV_VALUE(Layer(m).ColourMixIterations), LiveLandscape));
    r.push_back(Check(P4, 288, 6618, HV_VALUE(Layer(m).PatchyOn), LiveLandscape));
    r.push_back(Slider(P4, 290, 291, 6619, 0.01, 1, 2, HV_VALUE(Layer(m).Patchiness), LiveLandscape));
    r.push_back(Slider(P4, 293, 294, 6620, 0.01, 1, 2, HV_VALUE(Layer(m).PatchBlend), LiveLandscape));
    r.push_back(Separator(P4));
    r.push_back(Check(P4, 224, 6621, HV_VALUE(Layer(m).NoiseDistortionOn), LiveLandscape));
    // Check has no parameter for this, so it is set afterwards. Both neighbours need the same
    // number, or the builder would not treat them as one run.
    r.back().across = 2;
    r.push_back(Check(P4, 229, 6622, HV_VALUE(Layer(m).NoiseAdd), LiveLandscape));
    r.back().across = 2;
    r.push_back(Slider(P4, 302, 303, 6623, 0.01, 1, 2, HV_VALUE(Layer(m).NoiseDistortionScale), LiveLandscape));
    r.push_back(Slider(P4, 344, 345, 6624, 1, 4, 0, HV_VALUE(Layer(m).NoiseIterations), LiveLandscape));
    r.push_back(Slider(P4, 226, 233, 6625, 0.01, 1, 2, HV_VALUE(Layer(m).NoiseDistortion), LiveLandscape));
    r.push_back(Number(P4, 247, 6626, 0, 1, 0.01, 2, HV_VALUE(Layer(m).NoiseDistortionXyz[0]), LiveLandscape, nullptr, 3));
    r.push_back(Number(P4, 248, 6627, 0, 1, 0.01, 2, HV_VALUE(Layer(m).NoiseDistortionXyz[1]), LiveLandscape, nullptr, 3));
    r.push_back(Number(P4, 249, 6628, 0, 1, 0.01, 2, HV_VALUE(Layer(m).NoiseDistortionXyz[2]), LiveLandscape, nullptr, 3));

    // Page 5: the wave bump.
    r.push_back(Check(P5, 75, 5201, HV_VALUE(MaterialWave[m].On), nullptr));
    r.push_back(Separator(P5));
    r.push_back(Text(P5, 5202));
    r.push_back(Radio(P5, 369, 5212, 0, HV_VALUE(MaterialWave[m].Period), LiveWave, 2));
    r.push_back(Radio(P5, 370, 5213, 1, HV_VALUE(MaterialWave[m].Period), LiveWave, 2));
    r.push_back(Slider(P5, 48, 222, 5203, 0.01, 1, 2, HV_VALUE(MaterialWave[m].HorizontalScale), LiveWave));
    r.push_back(Slider(P5, 377, 378, 5204, 0.01, 1, 2, HV_VALUE(MaterialWave[m].Distance), LiveWave));
    r.push_back(Slider(P5, 40, 225, 5205, 0.01, 1, 2, HV_VALUE(MaterialWave[m].VerticalScale), LiveWave));
    r.push_back(Separator(P5));
    r.push_back(Text(P5, 5206));
    r.push_back(Slider(P5, 364, 365, 5207, 0, 5, 0, HV_VALUE(MaterialWave[m].Iterations), LiveWave));
    r.push_back(Slider(P5, 367, 368, 5208, 0.01, 1, 2, HV_VALUE(MaterialWave[m].FrequencyScale), LiveWave));
    r.push_back(Separator(P5));
    r.push_back(Check(P5, 36, 5209, HV_VALUE(MaterialWave[m].Animated), LiveWave));
    r.push_back(Slider(P5, 35, 38, 5210, 0.01, 1, 2, HV_VALUE(MaterialWave[m].Velocity), LiveWave));
    r.push_back(Number(P5, 188, 5211, -180, 180, 1, 1, HV_VALUE(MaterialWave[m].Direction), LiveWave));
    // A dial number makes the row an angle: entries are wrapped and not limited, and the dial's
    // command leads to the same row as the field's.
    r.back().dial = 187;

    // Page 2: the bitmap channels and mapping (the shared rows follow
    // through the basic page's builder).
    for (int c = 0; c < MaterialBitmapChannelCount; ++c)
      r.push_back(Channel(P2, ChannelCommands[std::size_t(c)][0], ChannelCommands[std::size_t(c)][1],
                          ChannelCommands[std::size_t(c)][2], 6505 + c));
    r.push_back(Check(P2, 99, 6510, HV_VALUE(MaterialBitmaps[m][BitmapAlpha].Invert), nullptr));
    r.push_back(Number(P2, CmdSequenceStart, 6511, 1, 99999, 1, 0, HV_VALUE(MaterialBitmapMapping[m].SequenceStart), nullptr));
    r.push_back(Check(P2, 349, 6512, HV_VALUE(MaterialBitmapMapping[m].SequenceLoop), nullptr));
    r.push_back(Separator(P2));
    // This combo also fixes the place of the grid for the nine side buttons, so they must follow
    // it directly.
    r.push_back(Combo(P2, ComboProjection, 6513));
    // Commands 350 to 358 are the sides 0 to 8. The same nine buttons serve every projection;
    // ShowProjectionSides decides which are visible and what they show.
    for (int k = 0; k < 9; ++k)
      r.push_back(Radio(P2, 350 + k, 0, k, HV_VALUE(MaterialBitmapMapping[m].ProjectionSubMode), nullptr, 3));
    // This first number row after the grid stands beside it, below the combo, and then moves the
    // layout past the grid's bottom.
    r.push_back(Number(P2, CmdBitmapAngle, 6520, 0, 360, 1, 2, HV_VALUE(MaterialBitmapMapping[m].ProjectionAngle), nullptr));
    r.push_back(Separator(P2));
    r.push_back(Check(P2, 332, 6521, HV_VALUE(MaterialBitmapMapping[m].MipMapping), nullptr));
    r.back().across = 2;
    r.push_back(Check(P2, 189, 6522, HV_VALUE(MaterialBitmapMapping[m].Bilinear), nullptr));
    r.back().across = 2;
    r.push_back(Separator(P2));
    r.push_back(Check(P2, 228, 6523, HV_VALUE(MaterialBitmapMapping[m].TilingOn), nullptr));
    // The box takes the caption place of the number row that follows, so that row has caption 0.
    r.push_back(Check(P2, 323, 6524, HV_VALUE(MaterialBitmapMapping[m].TilingXOn), nullptr, true));
    r.push_back(Number(P2, 324, 0, 1, 32767, 1, 0, HV_VALUE(MaterialBitmapMapping[m].TilesX), nullptr));
    r.push_back(Check(P2, 325, 6525, HV_VALUE(MaterialBitmapMapping[m].TilingYOn), nullptr, true));
    r.push_back(Number(P2, 326, 0, 1, 32767, 1, 0, HV_VALUE(MaterialBitmapMapping[m].TilesY), nullptr));
    r.push_back(Separator(P2));
    r.push_back(Check(P2, 239, 6526, HV_VALUE(MaterialBitmapMapping[m].MaskOn), nullptr));
    r.push_back(ColourRow(
        P2, CmdMaskColour, 0,
        [](std::size_t m) -> std::array<double, 3> {
          // The colour is packed with red in the lowest byte, then green, then blue: 0x0000FF
          // reads as {1, 0, 0}.
          const std::int32_t c = MaterialBitmapMapping[m].MaskColour;
          return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
        },
        [](std::size_t m, const std::array<double, 3>& c) {
          // The clamp comes before the scaling, so no component can spill into its neighbour's
          // byte. 0.5 gives 127.5 and is rounded to 128.
          const auto byte = [](double v) { return std::int32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
          MaterialBitmapMapping[m].MaskColour = byte(c[0]) | (byte(c[1]) << 8) | (byte(c[2]) << 16);
        },
        nullptr));
    // The tolerance is stored in whole hundredths but edited as 0 to 0.99. Rounding matters on the
    // way back: 0.29 * 100 comes out just under 29 in floating point, and a plain cast would store
    // 28.
    r.push_back(Slider(P2, 28, 175, 6527, 0, 0.99, 2,
                       [](std::size_t m) { return MaterialBitmapMapping[m].MaskTolerance / 100.0; },
                       [](std::size_t m, double v) { MaterialBitmapMapping[m].MaskTolerance = std::uint8_t(std::lround(v * 100)); },
                       nullptr));
    r.push_back(Separator(P2));
    return r;
  }();
  return rows;
}

// ---- Texts ---------------------------------------------------------------------------

std::string Caption(int key) {
  // Each section is loaded once and copied. LanguageTexts is one buffer for all loads, so a text
  // has to be taken out before the next LoadLanguageSection call replaces it.
  static std::map<int, std::array<std::string, 40>> sections;
  if (key <= 0) return "";
  // For example, 6208 is entry 8 of section 62.
  const int section = key / 100, entry = key % 100;
  auto found = sections.find(section);
  if (found == sections.end()) {
    // Entry 0 is never filled, and neither are entries past the section's count, so such keys give
    // an empty caption.
    std::array<std::string, 40> texts{};
    // Every section's exact line count.
    static const std::map<int, int> counts = {{52, 13}, {60, 8}, {61, 24}, {62, 10}, {63, 7}, {64, 12}, {65, 34}, {66, 28}};
    const auto known = counts.find(section);
    // A section that is not listed loads a single line. A new section, or one that grows, needs
    // its count in the table above, and a count has to stay below 40 to fit the array.
    const int count = known == counts.end() ? 1 : known->second;
    LoadLanguageSection(section, 1, count);
    for (int n = 1; n <= count; ++n) texts[std::size_t(n)] = LanguageTexts[std::size_t(n)];
    found = sections.emplace(section, texts).first;
  }
  return entry < 40 ? found->second[std::size_t(entry)] : "";
}

// ---- Building ------------------------------------------------------------------------

struct Combos {
  // These are windows and not gadgets, so they are kept here instead of in the frame's id table. 0
  // means that the combo is not on the current page.
  WindowId pattern = 0, bump = 0, layer = 0, projection = 0;
} g_combos;

// A copy of the caller's frame, kept after the build because showing values and handling edits
// look up gadgets through it. The lists it points to belong to the caller and must last as long as
// the page does.
MaterialPageFrame g_frame;

// The gadget built for a command, or 0 if there is none. Command 0 also gives 0, so rows without a
// slider or dial can be looked up without a test first.
int Id(int command) {
  return g_frame.ids != nullptr && command > 0 && command < 400 ? (*g_frame.ids)[std::size_t(command)] : 0;
}
// The projection-side markers of the bitmap page while it stands.
std::array<int, 3> g_sideMarkers{};

// The first picture is taken as the sign for the whole set; the other names are not tested.
bool SidePicturesAvailable() { return FileExists(IconFolder + "bpro0.bmp"); }

// The side buttons by projection kind: kind 0 the nine sides of a box
// face, kind 2 nine sides of its own, the others three; the markers only
// for kind 0.
void ShowProjectionSides(int projection) {
  const bool pictures = SidePicturesAvailable();
  for (int k = 0; k < 9; ++k) {
    const int id = Id(350 + k);
    if (id == 0) continue;
    // Kinds 0 and 2 use all nine buttons; the others keep sides 0 to 2, the first line of the
    // grid.
    if (k >= 3 && projection != 0 && projection != 2) HideGadget(id);
    else ShowGadget(id);
    if (!pictures) continue;
    std::string name;
    // The buttons count along the lines of the grid, but the pictures of kind 0 count down its
    // columns, so the index is transposed: button 1 takes picture 3 and button 5 takes picture 3 *
    // 2 + 1 = 7. Kind 2 counts as the buttons do. For the other kinds the hidden buttons repeat
    // picture 2, so no name goes past it.
    if (projection == 0) name = "bpro" + std::to_string(3 * (k % 3) + k / 3) + ".bmp";
    else if (projection == 2) name = "bzpro" + std::to_string(k) + ".bmp";
    else name = "bz1pro" + std::to_string(std::min(k, 2)) + ".bmp";
    SetGadgetBitmaps(id, name, "d" + name);
  }
  // The marker ids are remembered apart from the id table, because the markers have no command. An
  // id that is 0 or no longer in use is passed over.
  for (int id : g_sideMarkers)
    if (id != 0 && GadgetInUse[std::size_t(id)]) {
      if (projection == 0) ShowGadget(id);
      else HideGadget(id);
    }
}

// Files a new gadget in the page's list and, if it has a command, in the id table that Id reads.
// Captions and separators pass 0. The id is handed back so that a create call can be wrapped in
// place; a failed creation gives 0 and leaves no trace in either list.
int Keep(int command, int id) {
  if (id == 0) return 0;
  if (g_frame.gadgets != nullptr) g_frame.gadgets->push_back(id);
  if (g_frame.ids != nullptr && command > 0 && command < 400) (*g_frame.ids)[std::size_t(command)] = id;
  return id;
}

bool Shown(const Row& row, std::size_t m) { return row.shown == nullptr || row.shown(m); }

// Needs a getter, so it is meant for slider and number rows. Fields and dials both take their text
// from here and therefore show the same rounding.
std::string FieldText(const Row& row, std::size_t m) { return ValueRowText(row.value, row.get(m)); }

// Creates a window control, fills its list and gives it a click handler that stores the choice
// itself. The handlers read CurrentMaterial when they run and do not keep the material the page
// was built for. Returns 0 if the control could not be created.
WindowId MakeCombo(const Row& row, int x, int y, int width) {
  const WindowId combo =
      CreateControl(g_frame.window, ControlCombo, "MaterialPageCombo" + std::to_string(row.arg), 0, x, y, width,
                    UiLineHeight + 8, 0);
  if (combo == 0) return 0;
  const std::size_t m = std::size_t(CurrentMaterial);
  ControlEvents events;
  switch (row.arg) {
    case ComboPattern:
      for (int n = 3; n <= 8; ++n) AddItem(combo, Caption(6000 + n));
      events.click = [combo] {
        const int index = SelectedIndex(combo);
        // While PreviewRenderFlag is set the choice is refused, and the list goes back to the
        // stored pattern.
        if (PreviewRenderFlag) {
          SetSelectedIndex(combo, Pattern(std::size_t(CurrentMaterial)) - 1);
          return;
        }
        ChooseTexturePattern(index + 1);
      };
      g_combos.pattern = combo;
      break;
    case ComboBump: {
      const int pattern = Pattern(m);
      // The entries must stay in the order of BumpKindsOfPattern, because a click turns the list
      // index into a kind through that function. Kind 3 has caption 6111 here but 6112 for pattern
      // 5.
      const std::array<int, 5> all = {9, 10, 11, 13, 14};
      if (pattern == 5) {
        for (int n : {12, 13, 14}) AddItem(combo, Caption(6100 + n));
      } else if (pattern == 6) {
        AddItem(combo, Caption(6114));
      } else {
        for (int n : all) AddItem(combo, Caption(6100 + n));
      }
      events.click = [combo] {
        // The kinds are looked up at the click. With pattern 5 the list is {3, 4, 5}, so index 1
        // means kind 4.
        const std::vector<int> kinds = BumpKindsOfPattern(Pattern(std::size_t(CurrentMaterial)));
        const int index = std::clamp(SelectedIndex(combo), 0, int(kinds.size()) - 1);
        if (PreviewRenderFlag) {
          // The refused choice is undone by showing the stored values again, which also sets this
          // combo's selection.
          ShowMaterialPageValues(MaterialPageTexture);
          return;
        }
        ChooseBumpKind(kinds[std::size_t(index)]);
      };
      g_combos.bump = combo;
      break;
    }
    case ComboLandscapeLayer:
      for (int n = 2; n <= 4; ++n) AddItem(combo, Caption(6600 + n));
      events.click = [combo] {
        const int index = std::clamp(SelectedIndex(combo), 0, LandscapeLayerCount - 1);
        if (index == CurrentLandscapeLayer) return;
        // Choosing a layer only changes what the page edits, so the scene is not marked as
        // modified.
        CurrentLandscapeLayer = index;
        ShowMaterialPageValues(MaterialPageLandscape);
        if (LiveLandscape(std::size_t(CurrentMaterial))) PreviewRefreshPending = 255;
        // No landscape row has a condition that depends on the layer. New values in the existing
        // gadgets are enough, and a rebuild is not needed.
        MaterialPageRebuildPending = 0;
      };
      g_combos.layer = combo;
      break;
    case ComboProjection:
      for (int n = 14; n <= 19; ++n) AddItem(combo, Caption(6500 + n));
      events.click = [combo] {
        const std::size_t mm = std::size_t(CurrentMaterial);
        const int kind = std::clamp(SelectedIndex(combo), 0, 5);
        if (kind == MaterialBitmapMapping[mm].Projection) return;
        MaterialBitmapMapping[mm].Projection = std::uint8_t(kind);
        SceneModified = 255;
        PreviewRefreshPending = 255;
        // The gadgets are the same for every projection and are only shown, hidden or disabled, so
        // the page needs no rebuild.
        ShowMaterialPageValues(MaterialPageBitmap);
      };
      g_combos.projection = combo;
      break;
    default: break;
  }
  SetComboListHeight(combo, 6);
  if (events.click) {
    // The handler is copied into the new one before it is replaced; a call to events.click from
    // inside would run itself without end. MaterialPageEdited is called after every click, even
    // one that changed nothing.
    events.click = [edit = events.click] {
      edit();
      if (MaterialPageEdited != nullptr) MaterialPageEdited();
    };
  }
  // Installed only now, so that the control gets the wrapped handler.
  SetControlEvents(combo, events);
  if (g_frame.controls != nullptr) g_frame.controls->push_back(combo);
  return combo;
}

}  // namespace

// Takes and returns components from 0 to 1, but the dialog works in bytes. Accepting without a
// change can still move a value: 0.5 goes in as 128 and comes back as 128 / 255, about 0.502. On
// cancel neither rgb nor the custom colours are changed.
bool ChooseMaterialColour(std::array<double, 3>& rgb) {
  const auto byte = [](double v) { return int(std::clamp(std::lround(v * 255), 0L, 255L)); };
  Colour colour = Rgb(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
  // The dialog works on a local copy, so changes to the custom colours are kept only when it is
  // accepted. Copying 16 entries back and forth requires CustomColours to hold exactly 16.
  std::array<Colour, 16> custom{};
  std::copy(CustomColours.begin(), CustomColours.end(), custom.begin());
  if (!ColourDialog(DialogHostWindow, &colour, custom.data())) return false;
  std::copy(custom.begin(), custom.end(), CustomColours.begin());
  rgb = {RedOf(colour) / 255.0, GreenOf(colour) / 255.0, BlueOf(colour) / 255.0};
  return true;
}

// The material's kind outranks the request: any kind but 0 gets the bitmap page. A kind 0 material
// cannot open that page, and such a request ends on the basic page, like any unknown one.
int MaterialPageFor(int material, int requested) {
  if (material >= 1 && material <= MaterialCount && MaterialRecords[std::size_t(material)].Kind != 0)
    return MaterialPageBitmap;
  return requested == MaterialPageTexture || requested == MaterialPageLandscape || requested == MaterialPageWave
             ? requested
             : MaterialPageBasic;
}

// The position in this list is the index in the bump combo. A change here needs the same change to
// the captions that MakeCombo adds.
std::vector<int> BumpKindsOfPattern(int pattern) {
  if (pattern == 5) return {3, 4, 5};
  if (pattern == 6) return {5};
  return {1, 2, 3, 4, 5};
}

// To be called when the page's controls go away, since ShowMaterialPageValues would otherwise set
// selections on windows that no longer exist. The gadget id table is left as it is.
void ForgetMaterialPageControls() { g_combos = {}; }

// Lays out the shown rows of a page from frame.top downwards and returns the first free y below
// them, so that a caller can continue there. Without a valid material nothing is built and
// frame.top comes back.
int BuildMaterialValuePage(int page, const MaterialPageFrame& frame) {
  g_frame = frame;
  // Cleared before the material is checked, so that even a page left empty keeps no combos from
  // the page before.
  g_combos = {};
  if (CurrentMaterial < 1 || CurrentMaterial > MaterialCount) return frame.top;
  const std::size_t m = std::size_t(CurrentMaterial);
  const WindowId w = frame.window;
  const int cw = UiCharWidth, lh = UiLineHeight, L = frame.left, width = frame.width;
  int y = frame.top;
  int runIndex = 0, radioGroup = 0;
  // gridLeft is non-zero from the projection combo until its last side button, and gridBottom from
  // there until the next number row. Between them they tell the radio and number cases that they
  // stand at the grid.
  int gridLeft = 0, gridTop = 0, gridBottom = 0;
  const std::vector<Row>& rows = Rows();
  // Set by a named check box, which leaves y unchanged, and used up by the next slider or number
  // row, which then leaves out its caption and shares the line.
  bool namedNext = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (row.page != page || !Shown(row, m)) continue;
    // Rows of a run share a line, `across` to a line.
    const bool inRun = row.across > 1;
    const int column = inRun ? runIndex % row.across : 0;
    // One character width separates the columns. With width 300, cw 8 and three to a line, a
    // column is (300 - 16) / 3 = 94 wide and they start at 0, 102 and 204.
    const int columnWidth = inRun ? (width - (row.across - 1) * cw) / row.across : width;
    const int x = L + column * (columnWidth + cw);
    // A run ends where the next row in the table differs in kind or in `across`, belongs to
    // another page or is hidden. Testing for the end of the table first keeps rows[i + 1] in
    // range. Two runs of the same kind and width need another row between them, or they merge.
    const bool runEnds = !inRun || i + 1 == rows.size() || rows[i + 1].kind != row.kind ||
                         rows[i + 1].across != row.across || rows[i + 1].page != page || !Shown(rows[i + 1], m);
    // Only the last row of a line moves y down; the others leave it for their neighbours.
    const bool lastOfLine = !inRun || column == row.across - 1 || runEnds;
    switch (row.kind) {
      case Kind::Separator:
        y += lh / 2 - 2;
        Keep(0, CreateSeparatorGadget(w, L, y, width));
        y += lh / 2 + 2;
        break;
      case Kind::Text:
        Keep(0, CreateTintedTextGadget(w, L, y + 2, Caption(row.caption)));
        y += lh + 4;
        break;
      case Kind::Check:
        Keep(row.command, CreateButtonGadget(w, row.command, row.names ? L + 1 : x, y + 2,
                                             row.names ? 10 * cw : std::min(columnWidth, 30 * cw), lh,
                                             Caption(row.caption),
                                             ButtonStyleCheckBox | (row.names ? ButtonStyleTinted : 0), 0, "", ""));
        if (row.names) {
          namedNext = true;
        } else if (lastOfLine) {
          y += lh + 6;
        }
        break;
      case Kind::Slider:
        // The caption is left out when a check box already stands in its place.
        if (!namedNext) Keep(0, CreateTextBoxGadget(w, L, y, 10 * cw, Caption(row.caption)));
        namedNext = false;
        Keep(row.slider, CreateSliderGadget(w, row.slider, L + 11 * cw, y, 13 * cw, lh + 4, row.value.low,
                                            row.value.high, row.value.low, row.value.step,
                                            row.value.decimals == 0 ? 0 : 1));
        Keep(row.command, CreateTextFieldGadget(w, row.command, 0, 0, 5, 4, L + 25 * cw, 0, y, "", FieldText(row, m),
                                                GadgetKindValueField, 1));
        y += lh + 4;
        break;
      case Kind::Number: {
        // Behind a named check box the field starts where a slider would, at 11 characters.
        const int fieldX = namedNext ? L + 11 * cw : x;
        const int fieldWidth = namedNext ? width - 11 * cw
                               : row.dial != 0 ? std::min(width, 20 * cw)
                               : inRun        ? columnWidth
                                              : std::min(width, 24 * cw);
        namedNext = false;
        // The grid starts at 17 characters, so a field beside it is held to 16.
        const int limited = gridBottom != 0 ? std::min(fieldWidth, 16 * cw) : fieldWidth;
        // A dial stands over the field's value part, three lines high.
        if (row.dial != 0) y += 3 * lh;
        const int field = Keep(row.command, CreateNumberFieldGadget(w, row.command, 0,
                                                                    row.dial != 0 ? 6 : row.value.decimals == 0 ? 5 : 7,
                                                                    fieldX, y, limited, Caption(row.caption),
                                                                    FieldText(row, m), row.value.step));
        if (row.dial != 0 && field != 0) {
          // The field must exist first: its caption's right edge sets where the dial starts, and
          // the remaining width sets the dial's size. y already lies three lines lower, which
          // makes the room above the field.
          const int left = GadgetCaptionRight[std::size_t(field)];
          Keep(row.dial, CreateDialGadget(w, row.dial, left, y - 3 * lh, GadgetRight[std::size_t(field)] - left,
                                          3 * lh, "", FieldText(row, m), 0, DialArrow, AlignCentre));
        }
        if (lastOfLine) y += lh + 8;
        if (gridBottom != 0) {
          // Below the projection grid again.
          y = std::max(y, gridBottom + 4);
          // Only the first number row after the grid has to be moved past it.
          gridBottom = 0;
        }
        break;
      }
      case Kind::Colour: {
        const std::string text = Caption(row.caption);
        if (!text.empty()) Keep(0, CreateTextGadget(w, L, y + 4, text));
        // Without a caption the button stands beside the switch above it.
        if (text.empty()) y -= lh + 8;
        const int id = Keep(row.command, CreateButtonGadget(w, row.command, L + 11 * cw, y, 9 * cw, lh + 6, "",
                                                            ButtonStyleTintedFrame, 0, "", ""));
        LoadLanguageSection(130, 4, 4);
        if (id != 0) GadgetTooltip[id] = LanguageTexts[4];
        y += lh + 10;
        break;
      }
      case Kind::Radio: {
        // A new group starts only at the first radio row after some other kind. Side 3 of the
        // projection also stands in column 0, but the row before it is a radio too, so all nine
        // sides stay in one group.
        if (column == 0 && (i == 0 || rows[i - 1].kind != Kind::Radio)) radioGroup = GetFreeRadioGroupNumber(w);
        // Buttons without a caption are named X, Y and Z by their place in the run and not by the
        // value they store.
        const std::string text = row.caption ? Caption(row.caption) : std::string(1, "XYZ"[std::min(runIndex, 2)]);
        const std::string shownText = page == MaterialPageBitmap ? std::to_string(row.arg + 1) : text;
        const int radioWidth = page == MaterialPageBitmap ? 5 * cw : std::max(6 * cw, columnWidth / 2);
        if (gridLeft != 0) {
          // The projection sides: three rows of three beside the projection
          // combo, with a marker picture beside each row. They show the
          // side pictures when the icon folder has them, else numbers.
          const int k = row.arg, sideRow = k / 3, sideColumn = k % 3;
          const bool pictures = SidePicturesAvailable();
          Keep(row.command, CreateButtonGadget(w, row.command, gridLeft + sideColumn * 33, gridTop + sideRow * 25, 33, 25,
                                               pictures ? "" : std::to_string(k + 1),
                                               ButtonStyleRadio | (pictures ? ButtonStyleImage : 0), radioGroup, "",
                                               ""));
          // After the last side the markers are added and the grid is closed. y is not moved here,
          // so the angle field lands beside the grid. With gridTop 200 the grid ends at 275, and
          // the rows after the angle field start at 279 or lower.
          if (runEnds) {
            for (int r3 = 0; r3 < 3; ++r3)
              g_sideMarkers[std::size_t(r3)] = Keep(
                  0, CreatePictureGadget(w, gridLeft + 99 + cw, gridTop + r3 * 25 + 2, 17, 21, "bpro.bmp", "Dbpro.bmp"));
            gridBottom = gridTop + 3 * 25;
            gridLeft = 0;
          }
          break;
        }
        const int radioX = L + column * (radioWidth + cw);
        Keep(row.command, CreateButtonGadget(w, row.command, radioX, y + 2, radioWidth, lh + 2, shownText,
                                             ButtonStyleRadio, radioGroup, "", ""));
        if (lastOfLine) y += lh + 6;
        break;
      }
      case Kind::Combo: {
        int comboX = L, comboWidth = std::min(width, 24 * cw);
        if (!row.caption) {
          // The bump combo stands beside the bump switch above it.
          y -= lh + 6;
          comboX = L + 16 * cw;
          comboWidth = width - 16 * cw;
        } else if (row.arg == ComboLandscapeLayer || row.arg == ComboProjection) {
          if (row.arg == ComboProjection) {
            Keep(0, CreateTintedTextGadget(w, L, y + 2, Caption(row.caption)));
            y += lh + 4;
          }
          comboWidth = 15 * cw;
        }
        MakeCombo(row, comboX, y, comboWidth);
        // The grid's top is level with the combo; the side buttons place themselves from here by
        // their `arg`.
        if (row.arg == ComboProjection) {
          gridLeft = L + 17 * cw;
          gridTop = y;
        }
        if (row.arg == ComboLandscapeLayer) {
          // The layer's own switch follows on the same line.
          const Row& next = rows[i + 1];
          Keep(next.command, CreateButtonGadget(w, next.command, L + 16 * cw, y + 4, width - 16 * cw, lh,
                                                Caption(next.caption), ButtonStyleCheckBox, 0, "", ""));
          // The switch has been built on this line, so the loop must not build it a second time.
          ++i;
        }
        y += lh + 12;
        break;
      }
      case Kind::Channel: {
        Keep(row.command, CreateButtonGadget(w, row.command, L, y + 2, 11 * cw, lh, Caption(row.caption),
                                             ButtonStyleCheckBox, 0, "", ""));
        // Created without a caption; ShowMaterialPageValues writes the file's name on it.
        Keep(row.slider, CreateButtonGadget(w, row.slider, L + 12 * cw, y, width - 16 * cw, lh + 4, "",
                                            ButtonStylePush, 0, "", ""));
        Keep(row.arg, CreateButtonGadget(w, row.arg, L + width - 3 * cw, y + 2, 3 * cw, lh, "", ButtonStyleCheckBox,
                                         0, "", ""));
        y += lh + 7;
        break;
      }
      case Kind::Ramp: {
        Keep(0, CreateTextGadget(w, L, y + 4, Caption(row.caption)));
        const int id = Keep(row.command, CreateButtonGadget(w, row.command, L + 11 * cw, y, width - 11 * cw, lh + 8,
                                                            "", ButtonStyleRamp, 0, "", ""));
        if (id != 0) {
          // The gadget draws straight from the material's own colour map, so after an edit it
          // needs only a redraw.
          GadgetRecords[std::size_t(id)].rampBlock = MaterialColourMap[m].data();
          LoadLanguageSection(130, 5, 5);
          GadgetTooltip[id] = LanguageTexts[5];
        }
        y += lh + 12;
        break;
      }
      case Kind::Button:
        Keep(row.command, CreateButtonGadget(w, row.command, L, y, 17 * cw, lh + 4, Caption(row.caption),
                                             ButtonStylePush, 0, "", ""));
        y += lh + 8;
        break;
    }
    runIndex = runEnds ? 0 : runIndex + 1;
  }
  // Runs after the loop because it finds the gadgets through the ids that Keep has filed. It also
  // sets the checks, colours, combo selections and disabled states, which the creation above
  // leaves open.
  ShowMaterialPageValues(page);
  return y;
}

// Copies stored values into the gadgets and never changes the material. It can be called after an
// edit, after a refused choice or after a switch of layer. Gadgets that were not built have id 0
// and are skipped.
void ShowMaterialPageValues(int page) {
  if (CurrentMaterial < 1 || CurrentMaterial > MaterialCount) return;
  const std::size_t m = std::size_t(CurrentMaterial);
  for (const Row& row : Rows()) {
    if (row.page != page || !Shown(row, m)) continue;
    const int id = Id(row.command);
    switch (row.kind) {
      case Kind::Check:
        if (id) SetGadgetChecked(id, row.get(m) != 0 ? 1 : 0, 1);
        break;
      case Kind::Radio:
        // Radio values may be stored in floating-point parameters, so they are rounded before the
        // comparison with the whole number in `arg`.
        if (id) SetGadgetChecked(id, std::lround(row.get(m)) == row.arg ? 1 : 0, 1);
        break;
      case Kind::Slider:
        // A slider row sets its slider first and then falls through to share the field's code with
        // number rows.
        if (const int s = Id(row.slider)) SetSliderGadgetValue(s, row.get(m));
        [[fallthrough]];
      case Kind::Number:
        if (id) SetFieldGadgetText(id, FieldText(row, m));
        if (const int d = Id(row.dial)) SetDialGadgetValue(d, FieldText(row, m));
        break;
      case Kind::Colour:
        if (id) {
          const auto c = row.getColour(m);
          const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
          SetGadgetColours(id, std::int32_t(Rgb(byte(c[0]), byte(c[1]), byte(c[2]))), -1, 1);
          // The second colour and the ramp can be edited only while TextureIsMaterialColour is
          // off.
          if (row.command == CmdSecondColour) SetGadgetEnabled(id, MaterialRecords[m].TextureIsMaterialColour ? 0 : 1);
        }
        break;
      case Kind::Ramp:
        if (id) {
          // Set again because the page may now show another material than the one it was built
          // for.
          GadgetRecords[std::size_t(id)].rampBlock = MaterialColourMap[m].data();
          SetGadgetEnabled(id, MaterialRecords[m].TextureIsMaterialColour ? 0 : 1);
        }
        break;
      case Kind::Channel: {
        // The switch's command leads back to the channel's index. It is always found, because the
        // channel rows are made from the same table.
        const int c = int(std::find_if(ChannelCommands.begin(), ChannelCommands.end(),
                                       [&](const auto& k) { return k[0] == row.command; }) -
                          ChannelCommands.begin());
        if (id) SetGadgetChecked(id, MaterialBitmaps[m][std::size_t(c)].On ? 1 : 0, 1);
        if (const int s = Id(row.arg)) SetGadgetChecked(s, MaterialBitmaps[m][std::size_t(c)].Sequence ? 1 : 0, 1);
        if (const int f = Id(row.slider)) {
          const std::string& path = MaterialBitmapFiles[m][std::size_t(c)];
          // Only the name is shown, with either slash accepted: "maps/wood.bmp" gives "wood.bmp".
          // The stored path stays whole.
          const std::size_t slash = path.find_last_of("/\\");
          SetGadgetCaptionEllipsis(f, slash == std::string::npos ? path : path.substr(slash + 1));
        }
        break;
      }
      default: break;
    }
  }
  if (page == MaterialPageTexture) {
    UpdateColourMapFitButton();
    if (g_combos.pattern) SetSelectedIndex(g_combos.pattern, std::clamp(Pattern(m), 1, 6) - 1);
    if (g_combos.bump) {
      const std::vector<int> kinds = BumpKindsOfPattern(Pattern(m));
      // A stored kind that the pattern does not offer shows the first entry, and the stored value
      // is left alone.
      const auto at = std::find(kinds.begin(), kinds.end(), int(MaterialRecords[m].BumpKind));
      SetSelectedIndex(g_combos.bump, at == kinds.end() ? 0 : int(at - kinds.begin()));
      // Pattern 6 offers a single kind, so there is nothing to choose.
      EnableWindow(g_combos.bump, Pattern(m) != 6);
    }
  } else if (page == MaterialPageLandscape) {
    if (g_combos.layer) SetSelectedIndex(g_combos.layer, std::clamp<int>(CurrentLandscapeLayer, 0, 2));
  } else if (page == MaterialPageBitmap) {
    const BitmapMappingRecord& map = MaterialBitmapMapping[m];
    if (g_combos.projection) SetSelectedIndex(g_combos.projection, std::clamp<int>(map.Projection, 0, 5));
    // Tiling means nothing to the object's own texture coordinates.
    for (int command : {228, 323, 324, 325, 326})
      if (const int id = Id(command)) SetGadgetEnabled(id, map.Projection != 4 ? 1 : 0);
    // The mask switch, its colour button and the tolerance slider with its field can be used only
    // while the colour channel is on.
    const bool colour = MaterialBitmaps[m][BitmapColour].On != 0;
    for (int command : {239, int(CmdMaskColour), 28, 175})
      if (const int id = Id(command)) SetGadgetEnabled(id, colour ? 1 : 0);
    ShowProjectionSides(map.Projection);
    for (int k = 0; k < 9; ++k)
      if (const int id = Id(350 + k)) SetGadgetEnabled(id, map.Projection != 4 ? 1 : 0);
    if (const int angle = Id(CmdBitmapAngle)) {
      // The angle applies to projection kind 0 only. The field is always built and merely hidden,
      // so a change of projection can bring it back without a rebuild.
      if (map.Projection == 0) ShowGadget(angle);
      else HideGadget(angle);
    }
  }
}

// Enables the fit button only if FitColourMapToObject would find something to fit: the texture is
// on, a layer material is picked, and the picked object still has a whole-object layer of that
// material. The page is checked first because the same ids are filed anew for each page.
void UpdateColourMapFitButton() {
  if (MaterialEditorPage != MaterialPageTexture || CurrentMaterial < 1 || CurrentMaterial > MaterialCount) return;
  const int id = Id(CmdFit);
  if (id == 0) return;
  const int object = PickedLayerObject;
  bool usable = TextureOn(std::size_t(CurrentMaterial)) && PickedLayerMaterial != 0 && object >= 1 &&
                object <= ObjectCount;
  if (usable) {
    const void* block = ObjectMaterialLayers[std::size_t(object)][0];
    usable = false;
    for (int k = 0; k < MaterialLayerCount(block) && !usable; ++k)
      usable = GetMaterialLayerEntry(block, k).Material == PickedLayerMaterial;
  }
  SetGadgetEnabled(id, usable ? 1 : 0);
}

// Returns the text of the stored value, not what the user is typing. The command must be the
// field's; a slider's or dial's number gives an empty string, as does any other kind of row.
// Hidden rows are answered too.
std::string MaterialPageFieldText(int page, int command) {
  if (CurrentMaterial < 1 || CurrentMaterial > MaterialCount) return "";
  for (const Row& row : Rows())
    if (row.page == page && row.command == command && (row.kind == Kind::Slider || row.kind == Kind::Number))
      return FieldText(row, std::size_t(CurrentMaterial));
  return "";
}

void ChooseTexturePattern(int pattern) {
  if (CurrentMaterial < 1 || CurrentMaterial > MaterialCount || pattern < 1 || pattern > 6) return;
  const std::size_t m = std::size_t(CurrentMaterial);
  // Choosing the same pattern again must not reset the sizes the user has set.
  if (pattern == Pattern(m)) return;
  MaterialTextureBytes[m][1] = std::int16_t(pattern);
  MaterialTextureScale[m] = 1;
  auto& p = MaterialTextureParams[m];
  MaterialRecord& r = MaterialRecords[m];
  switch (pattern) {
    case 1: p[7] = p[8] = p[9] = 15; p[10] = p[11] = 0; break;
    case 2:
    // Direction 0 is the y axis, so the middle of the three axis buttons is selected.
    case 3: p[7] = p[8] = 10; p[9] = 0; break;
    case 4: p[7] = p[8] = 10; break;
    case 5:
      p[7] = 100;
      p[9] = 0;
      // Pattern 5 hides the interpolation rows, so the switch could not be turned off later. Bump
      // kind 4 is one of the kinds this pattern offers.
      r.ColourInterpolationOn = 0;
      r.BumpOn = 0;
      r.BumpKind = 4;
      break;
    case 6:
      // The random layer is part of this pattern, and HandleMaterialPageCommand refuses to switch
      // it off afterwards.
      MaterialTextureBytes[m][2] = 1;
      p[4] = 0.3;
      r.RandomNoiseIterations = 4;
      // A bump that already has kind 5 stays as it was; any other is switched off before its kind
      // is replaced. The test has to come before the next line, which overwrites the kind.
      if (r.BumpKind != 5) r.BumpOn = 0;
      r.BumpKind = 5;
      break;
    default: break;
  }
  SceneModified = 255;
  if (TextureOn(m)) PreviewRefreshPending = 255;
  // The page is only marked for rebuilding, because this can run inside the click handler of a
  // combo on that page.
  MaterialPageRebuildPending = 255;
}

// Accepts any kind from 1 to 5 without asking whether the pattern offers it; the combo gets its
// kinds from BumpKindsOfPattern. Going from kind 3 to 4 exchanges the plain rows for the noise
// rows, hence the rebuild.
void ChooseBumpKind(int kind) {
  if (CurrentMaterial < 1 || CurrentMaterial > MaterialCount || kind < 1 || kind > 5) return;
  const std::size_t m = std::size_t(CurrentMaterial);
  if (kind == MaterialRecords[m].BumpKind) return;
  MaterialRecords[m].BumpKind = std::uint8_t(kind);
  SceneModified = 255;
  if (LiveBump(m)) PreviewRefreshPending = 255;
  MaterialPageRebuildPending = 255;
}

namespace {

// Must be called after the setter, because the live condition has to see the new value.
void Changed(const Row& row, std::size_t m) {
  SceneModified = 255;
  if (row.live == nullptr || row.live(m)) PreviewRefreshPending = 255;
}

// The gadget already shows the new state when its command arrives, so that state is the answer.
// Without a gadget the command acts as a toggle of the stored value: 0 becomes on, anything else
// off.
bool CheckedState(int command, double stored) {
  const int id = Id(command);
  return id != 0 ? GadgetChecked[id] == 1 : stored == 0;
}

// The colour map fitted along the texture's axis to the picked layer's
// object: every whole-object layer of the picked material gets its origin
// at the object's frame-0 centre, and the height covers the object's
// extent along the axis in that layer's frame (the last such layer
// decides it).
void FitColourMapToObject(std::size_t m) {
  const int object = PickedLayerObject;
  if (PickedLayerMaterial == 0 || object < 1 || object > ObjectCount) return;
  void* block = ObjectMaterialLayers[std::size_t(object)][0];
  if (block == nullptr) return;
  const Coords3 centre = ObjectCentre0[std::size_t(object)];
  for (int k = 0; k < MaterialLayerCount(block); ++k) {
    MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
    if (entry.Material != PickedLayerMaterial) continue;
    entry.Origin = centre;
    // The entry is a local copy, so the new origin takes effect only once it is written back.
    SetMaterialLayerEntry(block, k, entry);
    std::array<Coords3, 3> axes = {entry.Axis1, entry.Axis2, entry.Axis3};
    // After the inversion, a point's offset from the centre multiplied by column `component` gives
    // its coordinate along that axis of the layer, even if the layer is turned.
    InvertMatrix3x3(axes);
    // The first point replaces both limits. Without any points low stays above high, and the
    // height is left unchanged.
    double low = 1e300, high = -1e300;
    const int axis = int(std::lround(MaterialTextureParams[m][9]));
    // Direction 0 is y, 1 x, 2 z.
    const int component = axis == 0 ? 1 : axis == 1 ? 0 : axis == 2 ? 2 : -1;
    // An unknown direction gives component -1 and skips the points. The layer's origin has been
    // moved all the same.
    for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object] && component >= 0; ++p) {
      const Coords3 d = {PointFrame0X[p] - centre[0], PointFrame0Y[p] - centre[1], PointFrame0Z[p] - centre[2]};
      double v = 0;
      for (int j = 0; j < 3; ++j) v += d[std::size_t(j)] * axes[std::size_t(j)][std::size_t(component)];
      // With limits of -5 and 5 the height below becomes 5 + 1.01 * 5 = 10.05, slightly more than
      // the extent.
      low = std::min(low, v);
      high = std::max(high, v);
    }
    // A flat extent would give no height or a negative one.
    if (component >= 0 && high >= low) MaterialTextureParams[m][7] = std::clamp(high - 1.01 * low, 0.1, 9999.9);
    MaterialTextureScale[m] = 1;
  }
}

// Handles the commands that no getter and setter pair can express. It returns true when the
// command was dealt with, even if a dialog was cancelled and nothing changed; false sends the
// command on to the row table.
bool HandleSpecial(int page, int command, std::size_t m) {
  if (page == MaterialPageTexture) {
    switch (command) {
      case CmdColourMap: {
        if (!EditColorMap(int(DialogHostWindow), MaterialColourMap[m], ColorMapMaxStops)) return true;
        if (const int id = Id(command)) InvalidateGadget(DialogHostWindow, id);
        SceneModified = 255;
        if (TextureOn(m)) PreviewRefreshPending = 255;
        return true;
      }
      case CmdFit:
        FitColourMapToObject(m);
        // The fit changes the height parameter, which has a field on this page.
        ShowMaterialPageValues(page);
        SceneModified = 255;
        if (TextureOn(m)) PreviewRefreshPending = 255;
        return true;
      default: break;
    }
  }
  if (page != MaterialPageBitmap) return false;
  for (int c = 0; c < MaterialBitmapChannelCount; ++c) {
    const auto& k = ChannelCommands[std::size_t(c)];
    MaterialBitmapChannel& channel = MaterialBitmaps[m][std::size_t(c)];
    if (command == k[0] || command == k[2]) {
      // The switch and the sequence box differ only in the flag they set, so one reference serves
      // both.
      std::uint8_t& flag = command == k[0] ? channel.On : channel.Sequence;
      flag = CheckedState(command, flag) ? 1 : 0;
    } else if (command == k[1]) {
      // The whole path is kept: the renderer opens it where it was chosen,
      // and looks for its name in the image folders once that is gone.
      std::string name, path;
      // Cancelling, or picking the file already in use, ends here and leaves the channel's switch
      // as it was.
      if (!ChooseImageFileName(4, 0, name, path) || path == MaterialBitmapFiles[m][std::size_t(c)]) return true;
      MaterialBitmapFiles[m][std::size_t(c)] = path;
      channel.On = 1;
      // A colour image with its own alpha channel: offer that channel as
      // the material's alpha bitmap.
      if (c == BitmapColour && ImageHasAlphaChannel(path)) {
        // These lines lie beyond the 34 that Caption keeps for section 65, so they are loaded
        // directly.
        LoadLanguageSection(65, 35, 37);
        if (QuestionBox(LanguageTexts[36] + "\r" + LanguageTexts[37], LanguageTexts[35], QuestionYesNo, IconInformation,
                        1) == AnswerYes) {
          MaterialBitmaps[m][BitmapAlpha].On = 1;
          MaterialBitmapFiles[m][BitmapAlpha] = path;
        }
      }
    } else {
      // Only a command that matched this channel reaches the flags below.
      continue;
    }
    TextureMapsStale = 255;
    SceneModified = 255;
    PreviewRefreshPending = 255;
    // A full refresh, because switching the colour channel also enables or disables the mask
    // controls and one file choice can change two channels.
    ShowMaterialPageValues(page);
    return true;
  }
  return false;
}

}  // namespace

// Stores the edit behind a gadget's command and returns whether the command belonged to this page.
// HandleSpecial goes first, and the first shown row with the command takes what is left. Commands
// of 0 or below are turned away, since rows without a command carry 0.
bool HandleMaterialPageCommand(int page, int command) {
  if (CurrentMaterial < 1 || CurrentMaterial > MaterialCount || command <= 0) return false;
  const std::size_t m = std::size_t(CurrentMaterial);
  if (HandleSpecial(page, command, m)) return true;
  for (const Row& row : Rows()) {
    if (row.page != page || !Shown(row, m)) continue;
    // A field, its slider and its dial all lead to the same row. The kind is tested because
    // channel rows use `slider` for their file button.
    const bool isSlider = (row.kind == Kind::Slider && row.slider == command) || (row.dial != 0 && row.dial == command);
    if (row.command != command && !isSlider) continue;
    switch (row.kind) {
      case Kind::Check: {
        const double stored = row.get(m);
        const bool on = CheckedState(command, stored);
        if (page == MaterialPageTexture && command == CmdRandomOn && Pattern(m) == 6 && !on) {
          // The noise pattern is the random layer: it stays on.
          row.set(m, 1);
          if (const int id = Id(command)) SetGadgetChecked(id, 1, 1);
          return true;
        }
        row.set(m, on ? 1 : 0);
        Changed(row, m);
        // This switch also decides whether the second colour and the ramp can be edited, so the
        // page is marked for rebuilding.
        if (command == CmdIsColour) MaterialPageRebuildPending = 255;
        return true;
      }
      case Kind::Radio:
        // Clicking the button that is already chosen leaves the scene unmodified.
        if (std::lround(row.get(m)) != row.arg) {
          row.set(m, row.arg);
          Changed(row, m);
        }
        if (const int id = Id(command)) SelectRadioGadget(id, 1);
        return true;
      case Kind::Slider:
      case Kind::Number: {
        const double stored = row.get(m);
        // An angle goes round; the stored angle is a float.
        const double value = row.dial == 0                         ? ValueRowEntry(row.value, command, GadgetResultNumber, stored)
                             : std::isfinite(GadgetResultNumber) ? double(float(WrapAngle180(GadgetResultNumber)))
                                                                 : stored;
        // Wrapping turns an entry of 190 into -170. The cast to float before this comparison
        // matters: 0.1 as a double differs from the stored 0.1, and typing the same angle again
        // would count as a change.
        if (value != stored) {
          row.set(m, value);
          Changed(row, m);
        }
        // All parts are rewritten even if nothing changed, so an entry that was limited or not
        // accepted gives way to the stored value. The value is read again because the setter
        // converts it to the stored type.
        if (const int s = Id(row.slider)) SetSliderGadgetValue(s, row.get(m));
        if (const int d = Id(row.dial)) SetDialGadgetValue(d, FieldText(row, m));
        if (const int id = Id(row.command)) SetFieldGadgetText(id, FieldText(row, m));
        return true;
      }
      case Kind::Colour: {
        std::array<double, 3> colour = row.getColour(m);
        // On cancel the material is untouched and no flag is set.
        if (ChooseMaterialColour(colour)) {
          row.setColour(m, colour);
          Changed(row, m);
          // The landscape colours and the second colour also mark the shaded views as stale; the
          // mask colour does not.
          if (page == MaterialPageLandscape || row.command == CmdSecondColour) ShadedViewsStale = 255;
          ShowMaterialPageValues(page);
        }
        return true;
      }
      // The remaining kinds are edited through HandleSpecial or through a combo's own handler.
      default: return false;
    }
  }
  return false;
}

}  // namespace hv
