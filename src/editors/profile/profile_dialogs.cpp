// The profile editor's dialogs (profile_dialogs.h): spring and ellipse,
// helix and tube body, and the pattern lathe.
#include "editors/profile/profile_dialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/scene.h"
#include "editors/profile/profile_editor.h"
#include "editors/profile/profile_viewport.h"
#include "generators/dialog_frame.h"
#include "generators/extrusion.h"
#include "generators/lathe.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "generators/profile_tube.h"
#include "generators/spring.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadget_primitives.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// Runs the spring/ellipse, body and pattern dialogs as modal steps on the profile being edited.
// Each Run function loads its texts, opens the frame through BeginDialog, places gadgets numbered
// by a command enum, and hands a handler to RunGeneratorDialog; the handler returns true to go on
// and false to finish. Typed values go straight into the shared generator settings, so closing
// without building keeps them. A build runs inside the handler, while the dialog is still open,
// and EndDialog then merges the undo flag. The caller has to set SpringDialogVariant or
// ProfileDialogActive first, because layout and build both branch on them.
constexpr int BodyDialogNumber = BodyDialogId;
constexpr int SpringDialogNumber = SpringDialogId;
constexpr int PatternDialogNumber = ProfileOptionsDialogId;

// The field gadget of each command of the open dialog.
std::array<int, 32> g_field{};

// A non-finite GadgetResultNumber stands for text that is not a number; the old value then wins,
// and the caller writes it back over the bad text.
double TypedOr(double fallback) { return std::isfinite(GadgetResultNumber) ? GadgetResultNumber : fallback; }

// Stores the typed value clamped into `value` and shows it in the field.
void TakeReal(int command, double& value, double low, double high) {
  // The stored value and the shown text change together: typing 0.2 where low is 1 stores 1 and
  // shows 1. A command without a field has id 0 in g_field and only the value changes.
  value = std::clamp(TypedOr(value), low, high);
  if (g_field[std::size_t(command)]) SetFieldGadgetText(g_field[std::size_t(command)], TrimmedNumber(value));
}

// Rounds before clamping, so 7.6 becomes 8 and 250 with a high of 100 becomes 100. The range must
// have low <= high, which std::clamp requires; callers with a computed high guard it with
// std::max.
template <typename Int>
void TakeCount(int command, Int& value, double low, double high) {
  value = Int(std::clamp(std::nearbyint(TypedOr(value)), low, high));
  if (g_field[std::size_t(command)]) SetFieldGadgetText(g_field[std::size_t(command)], std::to_string(value));
}

// Remembers the gadget id under its command, which is how TakeReal and TakeCount find the field to
// rewrite. The command indexes g_field unchecked, so it has to stay below 32.
void Field(int command, int x, int y, int width, const std::string& caption, const std::string& value) {
  g_field[std::size_t(command)] =
      CreateNumberFieldGadget(DialogHostWindow, command, 0, 6, x, y, width, caption, value, 1);
}

int DialogButton(int command, int x, int y, const std::string& caption, bool isDefault) {
  return CreateButtonGadget(DialogHostWindow, command, x, y, 12 * UiCharWidth, UiLineHeight + 8, caption,
                            isDefault ? ButtonStyleDefault : ButtonStylePush, 0, "", "");
}

// ---- Spring and ellipse ---------------------------------------------------------------

enum SpringCommand : int {
  // These values serve both as gadget commands and as indexes into g_field, so a new one must be
  // unique within its dialog and below 32.
  SpringRadiusXField = 5,
  SpringRadiusZField = 8,
  SpringSegmentsField = 11,
  EllipseOffsetField = 12,
  SectionPointsField = 15,
  TurnsField = 18,
  PitchField = 21,
  SectionRadiusField = 24,
  SpringCancel = 26,
  SpringBuild = 27,
};

// Takes effect field by field: each edit is stored at once, so SpringCancel closes the dialog
// without undoing earlier entries. Messages other than GadgetCommandMessage are passed over and
// keep the dialog running.
bool HandleSpringDialogCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case SpringRadiusXField: TakeReal(command, SpringRadiusX, 1, 9999.9); break;
    case SpringRadiusZField: TakeReal(command, SpringRadiusZ, 1, 9999.9); break;
    case SpringSegmentsField: TakeCount(command, SpringSegments, 3, 100); break;
    case EllipseOffsetField: TakeReal(command, EllipseOffset, 0, 9999.9); break;
    case SectionPointsField: TakeCount(command, SpringSectionPoints, 3, 50); break;
    case TurnsField: TakeCount(command, SpringTurns, 1, 100); break;
    case PitchField: TakeReal(command, SpringPitch, 1, 9999.9); break;
    case SectionRadiusField: TakeReal(command, SpringSectionRadius, 1, 9999.9); break;
    case SpringCancel: return false;
    case SpringBuild:
      SetMousePointer(PointerBusy);
      if (SpringDialogVariant == 1) {
        // The value 2 is set just for the duration of BuildSpringObject and cleared afterwards, so
        // that later code does not find a dialog mode still active.
        ProfileDialogActive = 2;
        BuildSpringObject();
        ProfileDialogActive = 0;
      } else {
        // The ellipse becomes editable points in the profile instead of an object, so the drawing
        // and the side panel have to be refreshed here.
        MakeEllipseProfile();
        RedrawProfileEditor();
        UpdateProfilePanel();
      }
      SetMousePointer(PointerNormal);
      return false;
    default: break;
  }
  return true;
}

// ---- Body (helix and tube) --------------------------------------------------------------

enum BodyCommand : int {
  // HelixSegmentsField and TubeSegmentsField are separate commands because the two layouts differ,
  // yet both edit SpringSegments. BodyBuild, at 31, takes the last index of g_field.
  HelixRadiusXField = 2,
  HelixRadiusZField = 5,
  HelixSegmentsField = 8,
  HelixTurnsField = 11,
  HelixPitchField = 14,
  TubeRadiusField = 22,
  TubeSegmentsField = 25,
  TubeCapsRadio = 27,
  TubeOpenRadio = 28,
  BodyClose = 30,
  BodyBuild = 31,
};

// Mode 1 sweeps the profile with the extrusion builder; other modes build the tube. The sweep
// flags are global, so they are raised around the one call and lowered before returning, or the
// next plain extrusion would be swept too.
void BuildBody() {
  if (ProfileDialogActive == 1) {
    ExtrusionSweepMode = 1;
    ProfileBuildFromEditor = 255;
    const int before = ObjectCount;
    BuildExtrudedObject();
    ExtrusionSweepMode = 0;
    ProfileBuildFromEditor = 0;
    // A count that has not grown means that no object was added, and then no record may be
    // touched. The new object is the last one, at index ObjectCount, and is shaded smooth from 6
    // segments up.
    if (ObjectCount > before && SpringSegments > 5) ObjectRecords[ObjectCount].SmoothShading = 1;
    return;
  }
  // The flattening works on the live profile, so the profile is saved before it and put back after
  // the build; without this pair the user would lose the editable spline points.
  SaveVariantProfile();
  FlattenProfileSplines();
  BuildProfileTubeObject();
  RestoreVariantProfile();
}

bool HandleBodyDialogCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case HelixRadiusXField: TakeReal(command, SpringRadiusX, 1, 9999.9); break;
    case HelixRadiusZField: TakeReal(command, SpringRadiusZ, 1, 9999.9); break;
    case HelixPitchField: TakeReal(command, SpringPitch, 1, 9999.9); break;
    case TubeRadiusField: TakeReal(command, TubeRadius, 1, 9999.9); break;
    case HelixSegmentsField:
    case TubeSegmentsField: TakeCount(command, SpringSegments, 3, 100); break;
    case HelixTurnsField: TakeCount(command, SpringTurns, 1, 100); break;
    case TubeCapsRadio: TubeCaps = 1; break;
    case TubeOpenRadio: TubeCaps = 0; break;
    case BodyClose: return false;
    case BodyBuild:
      SetMousePointer(PointerBusy);
      // The object limit is tested before any build state changes. In either case the dialog
      // closes, since the return below is shared.
      if (ObjectCount >= MaxObjectCount) ReportOutOfMemory();
      else BuildBody();
      SetMousePointer(PointerNormal);
      return false;
    default: break;
  }
  return true;
}

// ---- Pattern ---------------------------------------------------------------------------------

enum PatternCommand : int {
  // The first three values are also the loop numbers 1 to 3 in RunPatternDialog, and PatternMode
  // is the command minus 1, so PatternWaves (3) selects mode 2. Renumbering them breaks both.
  PatternRibs = 1,
  PatternGrooves = 2,
  PatternWaves = 3,
  PatternAmplitudeField = 6,
  PatternPeriodField = 10,
  PatternFirstField = 13,
  PatternLastField = 16,
  PatternClose = 18,
  PatternBuild = 19,
};

// The preview boxes beside the three radio buttons (left, top, right,
// bottom in the dialog's client area).
std::array<std::array<int, 4>, 4> g_previewBoxes{};
// True only while the preview boxes hold the positions of the open dialog; the paint routine draws
// nothing otherwise.
bool g_patternOpen = false;

bool HandlePatternDialogCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  switch (command) {
    case PatternRibs:
    case PatternGrooves:
    case PatternWaves: PatternMode = std::int16_t(command - 1); break;
    case PatternAmplitudeField: TakeReal(command, PatternAmplitude, 1, 9999.9); break;
    case PatternPeriodField: {
      // The period passes through a local int so that TakeCount rounds it and shows it without
      // decimals. The upper limit is the number of lathe segments: with 24 segments, typing 40
      // gives 24. The std::max keeps the range valid for fewer than 2.
      int period = int(PatternPeriod);
      TakeCount(command, period, 2, std::max(2, int(LatheSegments)));
      PatternPeriod = period;
      break;
    }
    // This field and the next keep 1 <= first <= last by limiting each other. With a range of 5 to
    // 12, typing 20 as first gives 12, and typing 3 as last gives 5.
    case PatternFirstField: TakeCount(command, PatternRange[0], 1, std::max(1, PatternRange[1])); break;
    case PatternLastField:
      // The flattened curve's point count is the ceiling. If the curve has fewer points than the
      // first value, that value becomes the ceiling as well, so low cannot exceed high.
      TakeCount(command, PatternRange[1], PatternRange[0], std::max<double>(PatternRange[0], CountProfileCurvePoints()));
      break;
    case PatternClose: return false;
    case PatternBuild:
      SetMousePointer(PointerBusy);
      if (ObjectCount >= MaxObjectCount) {
        ReportOutOfMemory();
      } else {
        // Both flags are in force for this one call. PatternLatheActive has to drop again, or a
        // later plain lathe build would still see the pattern switched on.
        ProfileBuildFromEditor = 255;
        PatternLatheActive = 1;
        BuildLatheObject();
        PatternLatheActive = 0;
        ProfileBuildFromEditor = 0;
      }
      SetMousePointer(PointerNormal);
      return false;
    default: break;
  }
  return true;
}

// The editor records one undo step for everything built while it is open,
// so a dialog keeps the pending flag of the builds before it.
std::uint8_t g_pendingBefore = 0;

// The client height of the spring and body dialogs: a frame of `rows`
// field rows, the button row at rows * row + 2 line heights (UiLineHeight
// + 8 high) and below it a margin like the other dialogs'.
int FieldDialogHeight(int rows, int row) { return (rows + 3) * row; }

// Remembers the undo flag and forgets old field ids before opening. On failure it puts the flag
// back and returns false, and the caller must then skip EndDialog. There is one g_pendingBefore,
// so these dialogs cannot be nested.
bool BeginDialog(int number, const std::string& title, int width, int height) {
  g_pendingBefore = UndoStepPending;
  g_field.fill(0);
  // Registered ahead of the opening so that the previews' paint routine is already in place when
  // the dialog first paints.
  if (number == PatternDialogNumber) RegisterDialogHandlers(number, {.paintOver = PaintPatternDialogPreviews});
  if (OpenGeneratorDialog(number, title, width, height)) return true;
  UndoStepPending = g_pendingBefore;
  return false;
}

// Acts as a logical OR on the undo flag: a build in this dialog leaves it at 1, and an earlier
// build brings it back to 1 even if this dialog was closed without building.
void EndDialog(int number) {
  CloseGeneratorDialog(number);
  g_field.fill(0);
  if (g_pendingBefore) UndoStepPending = 1;
}

}  // namespace

void RunSpringDialog() {
  GadgetLastEdited = 0;
  LoadLanguageSection(78, 1, 13);
  // The texts are copied because LanguageTexts is one shared table that the next
  // LoadLanguageSection call can refill. Slot 0 stays empty so that indexes match the text
  // numbers.
  const std::array<std::string, 14> t = [] {
    std::array<std::string, 14> texts;
    for (int i = 1; i <= 13; ++i) texts[std::size_t(i)] = LanguageTexts[std::size_t(i)];
    return texts;
  }();
  const bool spring = SpringDialogVariant == 1;
  const int cw = UiCharWidth, lh = UiLineHeight, row = lh + 6;
  // Three fields are common to both variants; the spring adds four and the ellipse one. The count
  // has to match the Field calls below, as it sets the frame, the button row and the dialog
  // height.
  const int rows = spring ? 7 : 4;
  if (!BeginDialog(SpringDialogNumber, t[spring ? 2 : 1], 31 * cw + 6, FieldDialogHeight(rows, row))) return;
  const WindowId w = DialogHostWindow;
  CreateLabelGadget(w, cw, lh / 2, 29 * cw, rows * row + lh, "", AlignLeft, LabelStyleFramed);
  int y = lh;
  const int x = 2 * cw, width = 27 * cw;
  Field(SpringRadiusXField, x, y, width, t[3], TrimmedNumber(SpringRadiusX));
  Field(SpringRadiusZField, x, y += row, width, t[4], TrimmedNumber(SpringRadiusZ));
  Field(SpringSegmentsField, x, y += row, width, t[spring ? 7 : 5], std::to_string(SpringSegments));
  if (!spring) {
    Field(EllipseOffsetField, x, y += row, width, t[6], TrimmedNumber(EllipseOffset));
  } else {
    Field(SectionPointsField, x, y += row, width, t[8], std::to_string(SpringSectionPoints));
    Field(TurnsField, x, y += row, width, t[9], std::to_string(SpringTurns));
    Field(PitchField, x, y += row, width, t[10], TrimmedNumber(SpringPitch));
    Field(SectionRadiusField, x, y += row, width, t[11], TrimmedNumber(SpringSectionRadius));
  }
  // With a line height of 16, row is 22, and 7 rows put the buttons at 186. They are 24 high and
  // end at 210, which leaves 10 below them in the 220 that FieldDialogHeight gives.
  y = rows * row + 2 * lh;
  DialogButton(SpringCancel, 2 * cw, y, t[12], false);
  DialogButton(SpringBuild, 17 * cw, y, t[13], true);
  RunGeneratorDialog(spring ? 100 : 31, HandleSpringDialogCommand);
  EndDialog(SpringDialogNumber);
}

void RunProfileBodyDialog() {
  GadgetLastEdited = 0;
  // Both bevels are switched off while the dialog runs, so the sweep is built without them. They
  // are restored after the if block, which also covers a dialog that failed to open.
  const std::int16_t front = ExtrusionFrontBevel, back = ExtrusionBackBevel;
  ExtrusionFrontBevel = ExtrusionBackBevel = 0;
  const bool helix = ProfileDialogActive == 1;
  LoadLanguageSection(helix ? 76 : 77, 1, helix ? 8 : 7);
  std::array<std::string, 9> t;
  for (int i = 1; i <= (helix ? 8 : 7); ++i) t[std::size_t(i)] = LanguageTexts[std::size_t(i)];
  const int cw = UiCharWidth, lh = UiLineHeight, row = lh + 6;
  const int rows = helix ? 5 : 4;
  if (BeginDialog(BodyDialogNumber, t[1], 29 * cw + 6, FieldDialogHeight(rows, row))) {
    const WindowId w = DialogHostWindow;
    CreateLabelGadget(w, cw, lh / 2, 27 * cw, rows * row + lh, "", AlignLeft, LabelStyleFramed);
    int y = lh;
    const int x = 2 * cw, width = 25 * cw;
    if (helix) {
      Field(HelixRadiusXField, x, y, width, t[2], TrimmedNumber(SpringRadiusX));
      Field(HelixRadiusZField, x, y += row, width, t[3], TrimmedNumber(SpringRadiusZ));
      Field(HelixSegmentsField, x, y += row, width, t[4], std::to_string(SpringSegments));
      Field(HelixTurnsField, x, y += row, width, t[5], std::to_string(SpringTurns));
      Field(HelixPitchField, x, y += row, width, t[6], TrimmedNumber(SpringPitch));
    } else {
      Field(TubeRadiusField, x, y, width, t[2], TrimmedNumber(TubeRadius));
      Field(TubeSegmentsField, x, y += row, width, t[3], std::to_string(SpringSegments));
      // One group number for both buttons makes them exclude each other. TubeCaps decides which
      // starts checked.
      const int group = GetFreeRadioGroupNumber(w);
      CreateButtonGadget(w, TubeCapsRadio, x, y += row, 20 * cw, lh + 2, t[4],
                         ButtonStyleRadio | (TubeCaps == 1 ? ButtonStyleChecked : 0), group, "", "");
      CreateButtonGadget(w, TubeOpenRadio, x, y += row, 20 * cw, lh + 2, t[5],
                         ButtonStyleRadio | (TubeCaps == 0 ? ButtonStyleChecked : 0), group, "", "");
    }
    y = rows * row + 2 * lh;
    DialogButton(BodyClose, 2 * cw, y, t[helix ? 7 : 6], true);
    DialogButton(BodyBuild, 15 * cw, y, t[helix ? 8 : 7], false);
    RunGeneratorDialog(helix ? 27 : 28, HandleBodyDialogCommand);
    EndDialog(BodyDialogNumber);
  }
  ExtrusionFrontBevel = front;
  ExtrusionBackBevel = back;
}

// Runs at each opening, so a range typed earlier is not carried over to a changed profile. The
// period is only ever lowered. An empty profile gives the range 1 to 1, which keeps the clamps in
// the handler valid.
void ResetPatternRange() {
  if (PatternPeriod > LatheSegments) PatternPeriod = LatheSegments;
  PatternRange[0] = 1;
  PatternRange[1] = std::max<std::int32_t>(1, CountProfileCurvePoints());
}

void RunPatternDialog() {
  GadgetLastEdited = 0;
  LoadLanguageSection(79, 1, 7);
  std::array<std::string, 8> t;
  for (int i = 1; i <= 7; ++i) t[std::size_t(i)] = LanguageTexts[std::size_t(i)];
  ResetPatternRange();
  const int cw = UiCharWidth, lh = UiLineHeight, row = lh + 8;
  if (!BeginDialog(PatternDialogNumber, t[1], 41 * cw + 6, 7 * row)) return;
  const WindowId w = DialogHostWindow;
  CreateLabelGadget(w, cw, lh / 2, 12 * cw, 4 * row + lh / 2, "", AlignLeft, LabelStyleFramed);
  const int group = GetFreeRadioGroupNumber(w);
  for (int k = 1; k <= 3; ++k) {
    const int y = lh / 2 + (k - 1) * row + row / 2;
    // The loop number is the command itself, and the caption "&1" to "&3" makes the digit the
    // keyboard shortcut. The preview box takes the button's top and height, from 6 to 11 character
    // widths across.
    CreateButtonGadget(w, k, 2 * cw, y, 4 * cw, lh + 2, "&" + std::to_string(k),
                       ButtonStyleRadio | (PatternMode == k - 1 ? ButtonStyleChecked : 0), group, "", "");
    g_previewBoxes[std::size_t(k)] = {6 * cw, y, 11 * cw, y + lh + 2};
  }
  CreateLabelGadget(w, 14 * cw, lh / 2, 26 * cw, 4 * row + lh / 2, "", AlignLeft, LabelStyleFramed);
  const int x = 15 * cw, width = 24 * cw;
  int y = lh;
  Field(PatternAmplitudeField, x, y, width, t[2], TrimmedNumber(PatternAmplitude));
  Field(PatternPeriodField, x, y += row, width, t[3], std::to_string(int(PatternPeriod)));
  Field(PatternFirstField, x, y += row, width, t[4], std::to_string(PatternRange[0]));
  Field(PatternLastField, x, y += row, width, t[5], std::to_string(PatternRange[1]));
  y = 4 * row + lh + lh / 2;
  DialogButton(PatternClose, 3 * cw, y, t[6], true);
  DialogButton(PatternBuild, 22 * cw, y, t[7], false);
  // Set once the boxes are filled in; the Invalidate that follows then asks for a paint that
  // includes them, because an earlier one would have skipped the previews.
  g_patternOpen = true;
  Invalidate(w, nullptr, false);
  RunGeneratorDialog(32, HandlePatternDialogCommand);
  g_patternOpen = false;
  EndDialog(PatternDialogNumber);
}

void PaintPatternDialogPreviews(Handle dc) {
  if (!g_patternOpen) return;
  for (int k = 1; k <= 3; ++k) {
    const auto& r = g_previewBoxes[std::size_t(k)];
    DrawSunkenFrame(dc, r[0], r[1], r[2], r[3]);
    // The dots are given a rectangle one pixel smaller on each side, so they stay inside the
    // sunken frame drawn just before.
    DrawOptionPreviewDots(dc, k, r[0] + 1, r[1] + 1, r[2] - 1, r[3] - 1);
  }
}

}  // namespace hv
