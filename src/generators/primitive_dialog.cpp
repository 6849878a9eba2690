// The primitive dialog (primitive_dialog.h, generator_dialogs.h).
#include "generators/primitive_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/scene.h"
#include "generators/dialog_frame.h"
#include "generators/generator_dialogs.h"
#include "generators/new_object.h"
#include "generators/primitives.h"
#include "scenetree/hierarchy_box.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/gadget_host.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Shows one dialog for fourteen primitives, driven by a table instead of separate windows.
// RunPrimitiveDialog looks up the row, resets the dialog state, and builds fields, slider and
// buttons from the row. HandlePrimitiveDialogCommand collects the entries in g_values and
// g_sliderValue, and on Create passes them to CreatePrimitive, which picks the generator.
// PrimitiveDialogId carries the chosen primitive between these steps. Whether an object came out
// is read from ObjectCount.
constexpr int PrimitiveDialogNumber = PrimitiveOptionsDialogId;
constexpr int SliderCommand = 4;
constexpr int CancelCommand = 20;
constexpr int CreateCommand = 21;

// The command number is also the index into g_values, so it decides which of f1, f2 and f3 the
// field feeds. A closed cylinder uses 1 and 3, leaving the second value free for shapes with two
// radii.
struct FieldLayout {
  int command = 0;  // 0: no field
  int line = 0;
  double value = 0;
};
// The line is the caption's place in the row's language section; the other values are the segment
// range and its start.
struct SliderLayout {
  int line = 0;  // 0: no slider
  int minimum = 0, maximum = 0, start = 0;
};
// The id is the menu item that opens the dialog, section and lines say which language texts to
// load, and width is in characters.
struct PrimitiveLayout {
  int id;
  int section;
  int lines;
  int width;
  const char* picture;
  const char* disabled;
  std::array<FieldLayout, 3> fields;
  SliderLayout slider;
};

const std::array<PrimitiveLayout, 14> Primitives = {{
    {130, 208, 4, 39, "ASPHERE.BMP", "DASPHERE.BMP", {{{1, 4, 50}, {}, {}}}, {}},
    {131, 209, 4, 39, "ADISC.BMP", "DADISC.BMP", {{{1, 4, 50}, {}, {}}}, {}},
    {132, 210, 5, 39, "ACYLCLOSE.BMP", "DACYLCLOSE.BMP", {{{1, 4, 20}, {3, 5, 100}, {}}}, {}},
    {133, 211, 6, 39, "ACYLOPEN.BMP", "DACYLOPEN.BMP", {{{1, 4, 20}, {2, 5, 25}, {3, 6, 100}}}, {}},
    {121, 212, 4, 27, "BOX.BMP", "DBOX.BMP", {{{1, 2, 65}, {2, 3, 65}, {3, 4, 65}}}, {}},
    {55, 221, 3, 27, "BILLB.BMP", "", {{{1, 2, 50}, {2, 3, 100}, {}}}, {}},
    {122, 213, 3, 30, "ASPHERE.BMP", "DASPHERE.BMP", {{{1, 2, 50}, {}, {}}}, {3, 4, 50, 15}},
    {123, 214, 5, 30, "AELLIPSOID.BMP", "DAELLIPSOID.BMP", {{{1, 2, 80}, {2, 3, 50}, {3, 4, 80}}}, {5, 4, 50, 15}},
    {124, 215, 4, 30, "ACYLCLOSE.BMP", "DACYLCLOSE.BMP", {{{1, 2, 20}, {3, 3, 100}, {}}}, {4, 3, 100, 25}},
    {125, 216, 5, 30, "ACYLOPEN.BMP", "DACYLOPEN.BMP", {{{1, 2, 20}, {2, 3, 25}, {3, 4, 100}}}, {5, 3, 100, 25}},
    {127, 217, 4, 30, "ACONE.BMP", "DACONE.BMP", {{{1, 2, 40}, {3, 3, 100}, {}}}, {4, 3, 100, 25}},
    {128, 218, 5, 30, "ATCONE.BMP", "DATCONE.BMP", {{{1, 2, 20}, {2, 3, 40}, {3, 4, 80}}}, {5, 3, 100, 25}},
    {129, 219, 4, 33, "ATORUS.BMP", "DATORUS.BMP", {{{1, 2, 100}, {2, 3, 20}, {}}}, {4, 3, 100, 30}},
    {126, 220, 5, 30, "AHYPERBO.BMP", "DAHYPERBO.BMP", {{{1, 2, 60}, {2, 3, 40}, {3, 4, 100}}}, {5, 4, 50, 12}},
}};

// Gives null for an id without a row; RunPrimitiveDialog then returns before it changes anything.
const PrimitiveLayout* LayoutOf(int id) {
  for (const PrimitiveLayout& layout : Primitives)
    if (layout.id == id) return &layout;
  return nullptr;
}

// These four have no slider in the table; they get a two-part frame caption and start their
// content one line lower.
bool Analytic(int id) { return id >= 130 && id <= 133; }

// The dialog's state while it is open.
std::array<double, 4> g_values{};  // fields 1..3
// Indexed by command like g_values, with entry 0 unused.
std::array<int, 4> g_fieldGadget{};
int g_slider = 0, g_counts = 0;
double g_sliderValue = 0;
bool g_created = false;

// The content height below the frame's top, by primitive.
int ExtraHeight(int id) {
  // Both the window height and the button position are derived from this value, so they stay in
  // step. The buttons end at 3 * lh + 6 plus this height, one line above the height the window is
  // opened with.
  const int lh = UiLineHeight;
  if (id == 130 || id == 131 || id == 132) return 6 * lh;
  if (id == 133) return 7 * lh;
  if (id == 121 || id == 55) return 4 * lh + 12;
  if (id == 122) return 7 * lh + 8;
  if (id == 123) return 7 * lh + 16;
  return 7 * lh + 12;
}

void ShowPrimitiveCounts() {
  // Without a slider there is no count text, and the number stays 0.
  if (g_counts == 0) return;
  // The slider can stand between whole numbers; the floor taken here is the same one Create uses.
  SetTextGadgetTextAndSize(g_counts, PrimitiveCountText(PrimitiveDialogId, int(std::floor(g_sliderValue)),
                                                        g_values[1], g_values[2]));
}

void BuildPrimitiveDialog(const PrimitiveLayout& layout, int windowWidth) {
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  // Undoes the width sum of RunPrimitiveDialog: a 30-character dialog leaves a frame of 28
  // characters, with one character of margin on each side.
  const int frameWidth = windowWidth - 6 - 2 * cw;
  const int extra = ExtraHeight(layout.id);
  const std::string caption = Analytic(layout.id) ? LanguageTexts[2] + LanguageTexts[3] : "";
  CreateLabelGadget(window, cw, lh, frameWidth, extra, caption, AlignLeft, LabelStyleFramed);
  const int top = lh + (Analytic(layout.id) ? 2 * lh : lh);
  const int pictureX = 2 * cw;
  CreatePictureGadget(window, pictureX, top, 50, 50, layout.picture, layout.disabled);
  const int column = pictureX + 60;
  int y = top;
  for (const FieldLayout& field : layout.fields) {
    if (field.command == 0) continue;
    // The start value is stored at once, so Create works even if a field is never touched.
    g_values[std::size_t(field.command)] = field.value;
    g_fieldGadget[std::size_t(field.command)] =
        CreateNumberFieldGadget(window, field.command, 0, 6, column, y, cw + frameWidth - column - cw,
                                LanguageTexts[std::size_t(field.line)], TrimmedNumber(field.value), 1);
    y += lh + 4;
  }
  if (layout.slider.line != 0) {
    // Placed below whichever reaches lower, the last field or the 50-pixel picture.
    const int sliderY = std::max(y, top + 50) + lh / 2;
    CreateTextBoxGadget(window, pictureX, sliderY, frameWidth - 2 * cw, LanguageTexts[std::size_t(layout.slider.line)]);
    g_sliderValue = layout.slider.start;
    g_slider = CreateSliderGadget(window, SliderCommand, column + 6 * cw, sliderY, (layout.id == 129 ? 21 : 18) * cw - 6 * cw,
                                  lh, layout.slider.minimum, layout.slider.maximum, g_sliderValue, 1, 0);
    g_counts = CreateTextGadget(window, pictureX, sliderY + lh + lh / 2, "");
    ShowPrimitiveCounts();
  }
  // Replaces the primitive's own texts, so it must follow every gadget that takes its caption from
  // them.
  LoadLanguageSection(130, 1, 3);
  // With a 28-character frame each button is 12 characters wide, which leaves a gap of two between
  // them.
  const int buttonWidth = (frameWidth - 4 * cw) / 2;
  const int buttonY = lh + extra + lh;
  CreateButtonGadget(window, CancelCommand, 2 * cw, buttonY, buttonWidth, lh + 6, LanguageTexts[2], ButtonStylePush, 0, "", "");
  CreateButtonGadget(window, CreateCommand, cw + frameWidth - cw - buttonWidth, buttonY, buttonWidth, lh + 6,
                     LanguageTexts[3], ButtonStyleDefault, 0, "", "");
}

bool HandlePrimitiveDialogCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  if (command >= 1 && command <= 3) {
    // Unreadable input counts as 1 and the rest is held to 1..999.99, so sizes typed here are
    // never zero or negative. The value used is written back to the field.
    g_values[std::size_t(command)] = std::clamp(std::isfinite(GadgetResultNumber) ? GadgetResultNumber : 1.0, 1.0, 999.99);
    SetFieldGadgetText(g_fieldGadget[std::size_t(command)], TrimmedNumber(g_values[std::size_t(command)]));
    return true;
  }
  if (command == SliderCommand) {
    // Acts only when the whole number changes: a move from 15.2 to 15.9 is ignored, one to 16.1
    // updates the slider and the counts.
    if (std::floor(GadgetResultNumber) != std::floor(g_sliderValue)) {
      g_sliderValue = GadgetResultNumber;
      SetSliderGadgetValue(g_slider, g_sliderValue);
      ShowPrimitiveCounts();
    }
    return true;
  }
  if (command == CancelCommand) return false;
  if (command != CreateCommand) return true;
  // At the object limit the dialog reports and stays open.
  if (ObjectCount > MaxObjectCount - 1) {
    ReportOutOfMemory();
    return true;
  }
  const int before = ObjectCount;
  CreatePrimitive(PrimitiveDialogId, g_values[1], g_values[2], g_values[3], int(std::floor(g_sliderValue)));
  g_created = ObjectCount > before;
  // With no new object there is nothing to undo, so a pending step is withdrawn. The dialog closes
  // in either case.
  if (!g_created) UndoStepPending = 0;
  return false;
}

}  // namespace

// Works out the counts by formula, without building the mesh. Ids not listed below, such as the
// box and the analytic shapes, give an empty text.
std::string PrimitiveCountText(int id, int n, double r1, double r2) {
  long points = 0, facets = 0, segments = n;
  switch (id) {
    case PrimitiveSphere:
    case PrimitiveEllipsoid:
      // Two poles plus n - 2 rings of 2n points: n = 15 gives 392 points, 780 facets and 30
      // segments.
      points = 2L * n * (n - 2) + 2, facets = 4L * n * (n - 2), segments = 2 * n;
      break;
    case PrimitiveCylinder:
    case PrimitiveCone:
    case PrimitiveTruncatedCone:
      // Two rings of n points and two centre points: n = 25 gives 52 points and 100 facets.
      points = 2L * n + 2, facets = 4L * n;
      break;
    case PrimitiveTube:
      // Different radii make an inner and an outer wall with joined ends, 100 points and 200
      // facets at n = 25. Equal radii leave a single wall of 50 points and 50 facets.
      if (r1 != r2) points = 4L * n, facets = 8L * n;
      else points = 2L * n, facets = 2L * n;
      break;
    case PrimitiveTorus: {
      const int m = TorusSectionPoints(n);
      // A closed grid of n sections with m points each; it has no border, so there are exactly two
      // facets to a point.
      points = long(n) * m, facets = 2L * n * m;
      break;
    }
    case PrimitiveHyperboloid:
      // n = 12 gives 290 points, 576 facets and 24 segments.
      points = 2L * n * n + 2, facets = 4L * n * n, segments = 2 * n;
      break;
    default:
      return "";
  }
  const std::string label = LanguageCode == "D" ? "Pkt: " : "Pnt: ";
  return label + std::to_string(points) + "     Fac: " + std::to_string(facets) + "     Seg: " + std::to_string(segments);
}

void CreatePrimitive(int id, double f1, double f2, double f3, int s) {
  // Cylinder and cone call the same generator with the same arguments, as do tube and truncated
  // cone, so within this function only the id stored here tells them apart.
  PrimitiveDialogId = std::int16_t(id);
  switch (id) {
    case PrimitiveAnalyticSphere: CreateAnalyticSphere(f1); break;
    case PrimitiveAnalyticDisc: CreateAnalyticDisc(f1); break;
    // A solid shape passes 0 as its second radius; the tube passes f2 in that place.
    case PrimitiveAnalyticCylinder: CreateAnalyticCylinder(f1, 0, f3); break;
    case PrimitiveAnalyticTube: CreateAnalyticCylinder(f1, f2, f3); break;
    case PrimitiveBox: CreateBoxObject(f1, f2, f3); break;
    case PrimitiveBillboard: CreateBillboardObject(f1, f2); break;
    // A sphere is an ellipsoid with three equal radii.
    case PrimitiveSphere: CreateEllipsoidObject(f1, f1, f1, s); break;
    case PrimitiveEllipsoid: CreateEllipsoidObject(f1, f2, f3, s); break;
    case PrimitiveCylinder:
    case PrimitiveCone: CreateCylinderConeObject(f1, 0, f3, s); break;
    case PrimitiveTube:
    case PrimitiveTruncatedCone: CreateCylinderConeObject(f1, f2, f3, s); break;
    case PrimitiveTorus: CreateTorusObject(f1, f2, s); break;
    case PrimitiveHyperboloid: CreateHyperboloidObject(f1, f2, f3, s); break;
    default: break;
  }
}

void RunPrimitiveDialog(int itemId) {
  const PrimitiveLayout* layout = LayoutOf(itemId);
  if (layout == nullptr) return;
  GadgetLastEdited = 0;
  PrimitiveDialogId = std::int16_t(itemId);
  LoadLanguageSection(layout->section, 1, layout->lines);
  const int width = UiCharWidth * layout->width + 6;
  const int height = 4 * UiLineHeight + 6 + ExtraHeight(itemId);
  // Clears what the last opening left behind. A primitive without a slider would otherwise keep an
  // old segment number.
  g_values = {}, g_fieldGadget = {}, g_slider = g_counts = 0, g_sliderValue = 0, g_created = false;
  if (!OpenGeneratorDialog(PrimitiveDialogNumber, LanguageTexts[1], width, height)) return;
  BuildPrimitiveDialog(*layout, width);
  RunGeneratorDialog(Analytic(itemId) ? 35 : 79, HandlePrimitiveDialogCommand);
  CloseGeneratorDialog(PrimitiveDialogNumber);
  g_slider = g_counts = 0;
  // Runs after creating and after cancelling alike, but not when the window could not be opened.
  FinishGeneratorDialog();
}

}  // namespace hv
