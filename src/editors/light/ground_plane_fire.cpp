// The ground-plane and fire dialogs (light_editor.h); the objects they make
// are built by generators/environment_objects.h.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/capacity.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/objects.h"
#include "core/scene.h"
#include "editors/background/background_values.h"
#include "editors/light/light_editor.h"
#include "environment/background.h"
#include "generators/dialog_frame.h"
#include "generators/environment_objects.h"
#include "generators/new_object.h"
#include "persist/undo.h"
#include "ui/buttons.h"
#include "ui/dialog_hosts.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"

namespace hv {

// ---- Ground plane -------------------------------------------------------------------

namespace {

// Runs two modal dialogs that add objects to the scene, one for a ground plane at a chosen level
// and one for a fire of a chosen radius and height. In each, the handler limits an edited number,
// stores it and writes it back to its field, and returns false to end the loop. The make command
// builds the objects inside the handler; the work that follows waits until the window is closed.
// The ground plane signals success through g_planeMade, the fire through a higher ObjectCount.
constexpr int GroundSection = 75, GroundHelp = 56;
enum : int { CmdLevel = 46, CmdLowest = 48, CmdMake = 49, CmdCancel = 50 };
int g_levelField = 0;
bool g_planeMade = false;

std::string LevelText() { return TrimmedNumber(GridPlaneLevel); }

// Edits go straight into GridPlaneLevel, so a level entered here remains after Cancel; that
// command only skips making the plane.
bool HandleGroundPlaneCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  const double h = WorldHalfLimit;
  switch (command) {
    case CmdLevel:
      // Rounds to a whole number, with halves going to the even neighbour under the default
      // rounding mode: 2.5 gives 2 and 3.5 gives 4. Input that is not finite keeps the old level,
      // and the next line puts it back in the field.
      if (std::isfinite(GadgetResultNumber)) GridPlaneLevel = std::clamp(std::nearbyint(GadgetResultNumber), -h, h);
      SetFieldGadgetText(g_levelField, LevelText());
      return true;
    case CmdLowest:
      // An empty scene has no lowest point, so the level stays.
      if (ObjectCount == 0) return true;
      // Not rounded, unlike a typed level, so the field may show a fraction.
      GridPlaneLevel = std::clamp(LowestSceneLevel(), -h, h);
      SetFieldGadgetText(g_levelField, LevelText());
      return true;
    case CmdMake:
      g_planeMade = MakeGroundPlane();
      return false;
    case CmdCancel: return false;
    default: return true;
  }
}

}  // namespace

void ShowGroundPlaneDialog() {
  GadgetLastEdited = 0;
  LoadLanguageSection(GroundSection, 1, 5);
  std::array<std::string, 6> text;
  for (int n = 1; n <= 5; ++n) text[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  const int c = UiCharWidth, h = UiLineHeight;
  g_planeMade = false;
  if (!OpenGeneratorDialog(GroundPlaneDialogId, text[1], int(std::nearbyint(33 * c + 6)), 8 * h + 8)) return;
  const WindowId w = DialogHostWindow;
  CreateLabelGadget(w, c, h, 31 * c, 4 * h, "", AlignLeft, LabelStyleFramed);
  CreateTintedTextGadget(w, 2 * c, h + h / 2, text[1]);
  CreateTintedTextGadget(w, 18 * c, h + h / 2, text[5]);
  g_levelField = CreateNumberFieldGadget(w, CmdLevel, 1, 10, 2 * c, 3 * h + 4, 12 * c + 2 * h, "&Y  ", LevelText(), 10);
  CreateButtonGadget(w, CmdLowest, 14 * c + 2 * h, 3 * h + 2, 11 * c, h + 6, text[2], ButtonStylePush, 0, "", "");
  CreateButtonGadget(w, CmdCancel, 3 * c, 6 * h, 11 * c, h + 8, text[3], ButtonStyleDefault, 0, "", "");
  CreateButtonGadget(w, CmdMake, 18 * c, 6 * h, 11 * c, h + 8, text[4], ButtonStylePush, 0, "", "");
  RunGeneratorDialog(GroundHelp, HandleGroundPlaneCommand);
  CloseGeneratorDialog(GroundPlaneDialogId);
  g_levelField = 0;
  // Runs only after the dialog has closed, and only when MakeGroundPlane reported success.
  if (g_planeMade) FinishGeneratorDialog();
  UndoStepPending = 0;
}

// ---- Fire objects ----------------------------------------------------------------------

namespace {

constexpr int FireSection = 266, FireHelp = 38;
// The radius and height commands also serve as indexes into g_fire and g_fireField. That is why
// both arrays have four slots, of which 0 and 2 stay unused; renumbering these commands means
// resizing the arrays.
enum : int { CmdRadius = 1, CmdHeight = 3, CmdFireCancel = 20, CmdFireMake = 21 };
std::array<double, 4> g_fire{};
std::array<int, 4> g_fireField{};
int g_fireLamp = 0;

bool HandleFireCommand(int message, int command) {
  if (message != GadgetCommandMessage) return true;
  if (command == CmdRadius || command == CmdHeight) {
    // A value that is not finite counts as 1. The limits then turn 0.2 into 1 and 5000 into
    // 999.99, and the field is rewritten so that it shows the value in use.
    const double v = std::isfinite(GadgetResultNumber) ? GadgetResultNumber : 1.0;
    g_fire[std::size_t(command)] = std::clamp(v, 1.0, 999.99);
    SetFieldGadgetText(g_fireField[std::size_t(command)], FormatFixed(g_fire[std::size_t(command)], 2));
    return true;
  }
  if (command == CmdFireCancel) return false;
  if (command != CmdFireMake) return true;
  g_fireLamp = MakeFireObjects(g_fire[CmdRadius], g_fire[CmdHeight]);
  return false;
}

}  // namespace

void CreateFireObject(int ownerWindow) {
  // Asks for at least two free object slots: with a maximum of 100, a scene of 98 objects may go
  // on and one of 99 is refused.
  if (ObjectCount >= MaxObjectCount - 1) {
    ReportOutOfMemory();
    return;
  }
  // Over another dialog it opens in the nested host, else in the first one.
  const int host = ownerWindow == DialogHostWindow ? NestedDialogHostWindow : DialogHostWindow;
  const int owner = ownerWindow > 0 ? ownerWindow : MainWindowNumber;
  GadgetLastEdited = 0;
  LoadLanguageSection(130, 1, 2);
  const std::string ok = LanguageTexts[1], cancel = LanguageTexts[2];
  LoadLanguageSection(FireSection, 1, 5);
  std::array<std::string, 6> text;
  for (int n = 1; n <= 5; ++n) text[std::size_t(n)] = LanguageTexts[std::size_t(n)];
  const int c = UiCharWidth, h = UiLineHeight;
  // Radius 20 in slot 1 and height 100 in slot 3. The field texts "20.00" and "100.00" below
  // repeat these values and must change with them.
  g_fire = {0, 20, 0, 100};
  g_fireLamp = 0;
  // Objects count from 1, so before + 1 is the first one the fire adds; its name goes into the
  // undo step.
  const int before = ObjectCount;
  const int width = int(std::nearbyint(39 * c + 6));
  const int frame = DialogCaptionAndFrameHeight();
  if (OpenDialogHost(host, FireDialogId, text[1], width, 11 * h + h / 2 + 6 + frame, owner) == 0) return;
  const WindowId w = host;
  const int textWidth = width - 6 - 2 * c;
  // The description is a tinted text box 7.5 lines high, with the picture
  // and the two fields in its lower part.
  if (const int description = CreateLabelGadget(w, c, h, textWidth, h * 15 / 2, text[3] + text[2], AlignLeft,
                                                LabelStylePlain)) {
    GadgetRecords[std::size_t(description)].backColour = std::int32_t(UiFaceRgb);
    GadgetRecords[std::size_t(description)].textColour = std::int32_t(LabelTextColour());
  }
  // The picture is 27 wide and the fields start 47 from its left edge, which leaves a gap of 20.
  CreatePictureGadget(w, 2 * c, 4 * h + h / 2, 27, 50, "fire.bmp", "");
  g_fireField[CmdRadius] =
      CreateNumberFieldGadget(w, CmdRadius, 1, 6, 2 * c + 47, 4 * h + h / 2, textWidth - 47 - 2 * c, text[4], "20.00", 1);
  g_fireField[CmdHeight] = CreateNumberFieldGadget(w, CmdHeight, 1, 6, 2 * c + 47, 5 * h + h / 2 + 8,
                                                   textWidth - 47 - 2 * c, text[5], "100.00", 1);
  // Both buttons lie one character inside the box with two characters between them: for a
  // textWidth of 300 and c of 8, each is 134 wide, Cancel runs from 16 to 150 and OK from 166 to
  // 300.
  const int bw = (textWidth - 4 * c) / 2;
  CreateButtonGadget(w, CmdFireCancel, c + c, 9 * h + h / 2, bw, h + 6, cancel, ButtonStylePush, 0, "", "");
  CreateButtonGadget(w, CmdFireMake, c + textWidth - c - bw, 9 * h + h / 2, bw, h + 6, ok, ButtonStyleDefault, 0, "", "");
  RunDialogHostLoop(host, FireHelp, HandleFireCommand);
  CloseDialogHost(host, FireDialogId, owner);
  g_fireField = {};
  // A cancelled dialog leaves the count unchanged, so there is no refresh and no undo step, and
  // the scene is not marked as modified.
  if (ObjectCount > before) {
    RefreshAfterEdit();
    // Inside the light editor its own step covers the fire.
    if (host == DialogHostWindow) PushUndoStep(GeneralTexts[54] + ObjectName[before + 1]);
    SceneModified = 255;
  }
  UndoStepPending = 0;
}

}  // namespace hv
