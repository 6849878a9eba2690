// The deformation mode (deform_mode.h).
//
// Contents: the deform object / values / marking and keys / panel /
// commands / drags / the mode
#include "edit/deform_mode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "animation/keys.h"
#include "animation/time_bar.h"
#include "core/maths.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "core/tree_rows.h"
#include "edit/edit_mode.h"
#include "edit/hooks.h"
#include "edit/selection_bounds.h"
#include "edit/viewport_mouse.h"
#include "environment/lights.h"
#include "persist/undo.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/gesture_state.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "ui/static_gadgets.h"
#include "viewport/display_options.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Runs a tool panel that edits the axis, bend, twist and taper settings of one object.
// RunDeformMode picks the target with FindDeformObject, builds the panel and hands the command,
// refresh and button-up functions to the mode loop. Typed values pass through StoreDeformValue and
// drags through DeformDragStep; both limit the value, and MarkDeformChangedAndKey then marks the
// subtree and redraws, at once or when the mouse buttons are up. CurrentDeformObject and
// DeformPage are shared by these paths, so the target is looked up again before the panel is
// enabled. g_commands links command numbers to the gadgets that currently exist.
constexpr int PanelSection = 229;
constexpr int PageSection = 230;

// Runs of neighbouring values are used in arithmetic: command - CmdAxisX is the axis, and 8 <<
// (command - CmdBendBoth) the bend end. The members of such a run must stay consecutive and in
// order.
enum DeformCommand : int {
  CmdAxisX = 2, CmdAxisY = 3, CmdAxisZ = 4,
  CmdBendValue = 5,
  CmdSelection = 6,
  CmdBendBoth = 7, CmdBendUpper = 8, CmdBendLower = 9,
  CmdBendAboutX = 12, CmdBendAboutY = 13, CmdBendAboutZ = 14,
  CmdPageBend = 15, CmdPageTwist = 21, CmdPageCurve = 23,
  CmdTwistValue = 22,
  CmdCurveValue = 24,
  CmdCurveFirst = 25,  // 25..29: curve modes 1, 2, 4, 8, 16
  CmdTwistFirst = 30,  // 30..32: twist modes 1, 2, 4
};

bool IsBone(int object) { return ObjectRecords[std::size_t(object)].BoneKind != 0; }

// Despite the name this tests nothing but the range 1..ObjectCount. It guards the table accesses
// below, and 0, meaning no object, fails it.
bool Keyed(int object) { return object >= 1 && object <= ObjectCount; }

}  // namespace

// ---- The deform object --------------------------------------------------------------

int FindDeformObject() {
  const int g = CurrentObjectGroup;
  const int a = GroupActiveObject[std::size_t(g)];
  // Being active is not enough: the object must also be selected in the current group.
  if (!Keyed(a) || ObjectSelectedInGroup[std::size_t(a)][std::size_t(g)] != 1 || IsBone(a)) return 0;
  const int kind = ObjectKind[std::size_t(a)];
  if (kind != KindMesh && kind != KindNurbsPatch) return 0;
  // One unsuitable object in the selection rejects the whole selection, not just itself.
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectSelectedInGroup[std::size_t(o)][std::size_t(g)] != 1 || o == a) continue;
    const int k = ObjectKind[std::size_t(o)];
    if (k == KindGridPlane || k == KindBackground || IsAmbientOrParallelLight(o)) return 0;
    // Climbs from the selected object to the root. A grandchild of a reaches a and passes; a
    // sibling of a climbs past it to 0 and makes the result 0.
    int up = ParentOfObject(o);
    while (up != 0 && up != a) up = ParentOfObject(up);
    if (up != a) return 0;
  }
  return a;
}

void SetDeformAxis(int object, int axis) {
  if (!Keyed(object) || axis < 0 || axis > 2) return;
  ObjectDeformRecord& d = ObjectDeform[std::size_t(object)];
  d.Axis = static_cast<std::uint8_t>(axis);
  // The low three bits (1, 2, 4) hold the axis the bend turns about; the bits in 56 (8, 16, 32)
  // hold the bend ends and are kept. Example: options 10 (8 + 2) with the deform axis set to 1
  // clash on bit 2 and become 9, a bend about x.
  const int about = d.BendOptions & 7;
  // A bend may never turn about the deform axis itself.
  if (about == (1 << axis)) d.BendOptions = static_cast<std::uint8_t>((d.BendOptions & 56) | (axis == 0 ? 2 : 1));
}

double LimitDeformValue(int page, double value) {
  // This has to come before the clamp, because std::clamp hands a NaN back unchanged. Infinities
  // also become the neutral value instead of a range end.
  if (!std::isfinite(value)) value = page == 2 ? 1 : 0;
  if (page == 0) return std::clamp(value, -1.0, 1.0);
  if (page == 1) return WrapAngle180(value);
  return std::clamp(value, 0.01, 99.99);
}

namespace {

// Returns a reference into the record, so callers write the stored value through it. Callers check
// the object and the page first; a page other than 0 or 1 gives CurveScale.
float& PageValue(int object, int page) {
  ObjectDeformRecord& d = ObjectDeform[std::size_t(object)];
  return page == 0 ? d.BendScale : page == 1 ? d.TwistAngle : d.CurveScale;
}

// Shows the deformations when they are switched off (a change must be seen).
void DisplayOn() {
  if (DeformerDisplayOn == 0) ToggleDeformerDisplay(true);
}

}  // namespace

// ---- Marking and keys -------------------------------------------------------------------

void MarkDeformChangedAndKey(bool keys) {
  const int object = CurrentDeformObject;
  if (!Keyed(object)) return;
  // An object without a list position has no row range to walk, so it is marked alone further
  // down.
  const int position = ListPositionOfObject(object);
  if (position != 0) {
    const int end = SubtreeEndPosition(position);
    for (int p = position; p <= end; ++p) {
      const int o = ObjectTreeOrder[std::size_t(p)];
      if (Keyed(o)) ObjectChanged[std::size_t(o)] = 1;
    }
  } else {
    ObjectChanged[std::size_t(object)] = 1;
  }
  // At frame 0 no keys are set, even when keys is true. The mask 32 is 1 << 5, the deformer track,
  // and the same mask goes to EnsureKeyRoomForObject before a value changes.
  if (keys && CurrentFrame != 0) SetKeysForTopLevelTree(object, 32);
  UpdateSelectionBounds();
  RedrawAllViewports();
}

bool StoreDeformValue(int page, double value) {
  const int object = CurrentDeformObject;
  if (!Keyed(object) || page < 0 || page > 2) return false;
  // Narrowed to float before the comparison: a typed 0.1 as a double differs from the stored 0.1f
  // and would count as a change each time.
  const float limited = static_cast<float>(LimitDeformValue(page, value));
  float& stored = PageValue(object, page);
  if (limited == stored) return false;
  // Tested before anything is altered, so a refusal leaves both the value and the display switch
  // as they were.
  if (!EnsureKeyRoomForObject(object, 32)) return false;
  DisplayOn();
  stored = limited;
  // With ShowAsBox set, the value is stored but not yet marked, keyed or redrawn;
  // DeformButtonUpActions catches up when ShowAsBox is 1. InteractiveRedraw is raised just for the
  // duration of the marking call.
  if (ShowAsBox == 0) {
    InteractiveRedraw = 1;
    MarkDeformChangedAndKey(true);
    InteractiveRedraw = 0;
  }
  return true;
}

double DeformDragStep(int page, int dx, int dy) {
  const int object = CurrentDeformObject;
  if (!Keyed(object) || page < 0 || page > 2) return 0;
  // A tie goes to dy. Example: dx 3 and dy -7 give f = -7, which takes a bend of 0.5 to 0.43 and a
  // twist of 0.5 degrees to -6.5.
  const int f = std::abs(dy) < std::abs(dx) ? dx : dy;
  float& stored = PageValue(object, page);
  const double next = page == 1 ? stored + f : stored + 0.01 * f;
  // Bend and taper stop at their limits here, while a twist dragged past 180 wraps round and goes
  // on.
  stored = static_cast<float>(LimitDeformValue(page, next));
  return stored;
}

// ---- Panel -------------------------------------------------------------------------------------

namespace {

// Gadget ids in two lists, because a page change replaces the lower part and leaves the upper part
// standing.
std::vector<int> g_upper, g_lower;
// The value field of the page shown, or 0 while the lower part does not exist.
int g_valueField = 0;
std::vector<std::pair<int, int>> g_commands;  // command, gadget id
// Set by the first typed change and cleared once the mouse buttons are up, so several changes made
// while a button is held share one undo step.
bool g_valueUndoPending = false;
std::string g_valueUndoTitle;

// Returns 0 for a command without a gadget, such as one belonging to a page not shown; callers
// test for that.
int IdOf(int command) {
  for (const auto& [c, id] : g_commands)
    if (c == command) return id;
  return 0;
}

// Records a created gadget for later removal and, when command is not 0, for lookup by IdOf.
// Labels pass 0. A failed creation (id 0) is not recorded but still returned, so callers can test
// it.
int Make(std::vector<int>& list, int command, int id) {
  if (id != 0) {
    list.push_back(id);
    if (command != 0) g_commands.push_back({command, id});
  }
  return id;
}

// The pictures of the bend ends, the twist modes and the taper modes.
constexpr std::array<const char*, 3> BendPictures = {"BEND1.BMP", "BEND2.BMP", "BEND3.BMP"};
// In these picture tables entry i belongs to the page's first command + i and to the mode bit 1 <<
// i, so their order matters.
constexpr std::array<const char*, 3> TwistPictures = {"BEND9.BMP", "BEND10.BMP", "BEND11.BMP"};
constexpr std::array<const char*, 5> TaperPictures = {"BEND4.BMP", "BEND5.BMP", "BEND6.BMP", "BEND7.BMP", "BEND8.BMP"};

int PanelTop() { return EditToolColumnTop() + 4; }
// One pixel below the page buttons: the title, the selection group with its
// picture, the axis group and the page buttons stacked as BuildDeformPanel
// places them.
int LowerTop() {
  // Each bracket repeats one step of y in BuildDeformPanel, so a spacing changed there must be
  // changed here too. With h = 16 the sum is 33 + 58 + 44 + 22 + 1 = 158 pixels below PanelTop.
  const int h = UiLineHeight;
  return PanelTop() + (h * 3 / 2 + 9) + (h + 42) + (2 * h + 12) + (h + 6) + 1;
}

void BuildLowerPart() {
  const WindowId window = EditMainWindow();
  if (window == 0) return;
  const int w = UiCharWidth, h = UiLineHeight;
  const int x = w + w / 2;
  int y = LowerTop();
  LoadLanguageSection(PageSection, 1, 15);
  auto radio = [&](int command, int px, int py, int width, const std::string& caption, int group, bool on) {
    Make(g_lower, command,
         CreateButtonGadget(window, command, px, py, width, h + 2, caption, ButtonStyleRadio | (on ? ButtonStyleChecked : 0),
                            group, "", ""));
  };
  // The picture choices: 28 x 28, 28 pixels apart, "D" in front of the
  // disabled picture's name, the text as the tooltip.
  auto picture = [&](int command, int px, int py, const std::string& name, const std::string& tooltip, int group,
                     bool on) {
    const int id = Make(g_lower, command,
                        CreateButtonGadget(window, command, px, py, 28, 28, "",
                                           ButtonStyleImage | ButtonStyleRadio | (on ? ButtonStyleChecked : 0), group,
                                           name, "D" + name));
    if (id != 0) GadgetTooltip[std::size_t(id)] = tooltip;
  };
  // The height does not depend on the page, so the frame keeps its size when the page changes.
  const int frameHeight = 2 * 28 + 3 * h + 30;
  Make(g_lower, 0, CreateLabelGadget(window, w / 2, y, 18 * w, frameHeight, "", AlignLeft, LabelStyleGroupBox));
  y += h / 2 + 4;
  // Without a target a default record stands in, so the page can be built and its gadgets still
  // get a state.
  const ObjectDeformRecord d = Keyed(CurrentDeformObject) ? ObjectDeform[std::size_t(CurrentDeformObject)] : ObjectDeformRecord{};
  if (DeformPage == 0) {
    // The bend ends and the bend axes get separate radio groups, since one choice from each holds
    // at the same time.
    const int ends = GetFreeRadioGroupNumber(window);
    for (int i = 0; i < 3; ++i)
      picture(CmdBendBoth + i, x + 28 * i, y, BendPictures[std::size_t(i)], LanguageTexts[std::size_t(5 + i)], ends, (d.BendOptions & (8 << i)) != 0);
    y += 28 + 6;
    Make(g_lower, 0, CreateTintedTextGadget(window, x, y, LanguageTexts[1]));
    y += h + 2;
    const int about = GetFreeRadioGroupNumber(window);
    const char* names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) radio(CmdBendAboutX + i, x + 5 * w * i, y, 4 * w, names[i], about, (d.BendOptions & (1 << i)) != 0);
    y += h + 6;
    g_valueField = Make(g_lower, CmdBendValue,
                        CreateNumberFieldGadget(window, CmdBendValue, 1, 5, x, y, 16 * w, LanguageTexts[2],
                                                FormatReal(d.BendScale, 2), 0.01));
  } else if (DeformPage == 1) {
    const int modes = GetFreeRadioGroupNumber(window);
    for (int i = 0; i < 3; ++i)
      picture(CmdTwistFirst + i, x + 28 * i, y, TwistPictures[std::size_t(i)], LanguageTexts[std::size_t(8 + i)], modes, d.TwistMode == (1 << i));
    y += 28 + 6;
    g_valueField = Make(g_lower, CmdTwistValue,
                        CreateNumberFieldGadget(window, CmdTwistValue, 1, 6, x, y, 16 * w, LanguageTexts[3],
                                                FormatReal(d.TwistAngle, 2), 1.0));
  } else {
    const int modes = GetFreeRadioGroupNumber(window);
    // Three in the first row, two below.
    for (int i = 0; i < 5; ++i)
      picture(CmdCurveFirst + i, x + 28 * (i % 3), y + 28 * (i / 3), TaperPictures[std::size_t(i)], LanguageTexts[std::size_t(11 + i)], modes,
              d.CurveMode == (1 << i));
    y += 2 * 28 + 6;
    g_valueField = Make(g_lower, CmdCurveValue,
                        CreateNumberFieldGadget(window, CmdCurveValue, 1, 5, x, y, 16 * w, LanguageTexts[4],
                                                FormatReal(d.CurveScale, 2), 0.01));
  }
}

// Also drops the matching g_commands entries, so that IdOf cannot return the id of a deleted
// gadget.
void RemoveGadgets(std::vector<int>& list) {
  for (int id : list) {
    DeleteGadget(id);
    g_commands.erase(std::remove_if(g_commands.begin(), g_commands.end(), [id](const auto& e) { return e.second == id; }),
                     g_commands.end());
  }
  list.clear();
}

void RemoveLowerPart() {
  RemoveGadgets(g_lower);
  // With the field id at 0, ShowDeformValue does nothing until BuildLowerPart creates the next
  // field.
  g_valueField = 0;
}

// Building appends to the gadget lists without emptying them, so a build must be followed by a
// removal before the next one, as RunDeformMode does.
void BuildDeformPanel(bool build) {
  if (!build) {
    RemoveLowerPart();
    RemoveGadgets(g_upper);
    g_commands.clear();
    return;
  }
  const WindowId window = EditMainWindow();
  if (window == 0) return;
  const int w = UiCharWidth, h = UiLineHeight;
  const int x = w + w / 2;
  int y = PanelTop();
  LoadLanguageSection(PanelSection, 1, 10);
  // Copied because BuildLowerPart loads another section into the same LanguageTexts; the copies
  // keep these captions under their own indexes.
  const std::string t[11] = {"", LanguageTexts[1], LanguageTexts[2], LanguageTexts[3], LanguageTexts[4], LanguageTexts[5],
                             LanguageTexts[6], LanguageTexts[7], LanguageTexts[8], LanguageTexts[9], LanguageTexts[10]};
  Make(g_upper, 0, CreateLabelGadget(window, 0, y, 19 * w, h * 3 / 2 + 6, t[1], AlignCentre, LabelStyleFramed));
  y += h * 3 / 2 + 9;
  Make(g_upper, 0, CreateLabelGadget(window, w / 2, y, 18 * w, h + 38, t[2], AlignLeft, LabelStyleGroupBox));
  const int selection = Make(g_upper, CmdSelection,
                             CreateButtonGadget(window, CmdSelection, x, y + h + 2, 28, 28, "",
                                                ButtonStyleImage | ButtonStyleCheckBox |
                                                    (SelectionMode == 0 ? ButtonStyleChecked : 0),
                                                0, "SelOb.bmp", "DSelOb.bmp"));
  if (selection != 0) GadgetTooltip[std::size_t(selection)] = t[3];
  y += h + 42;
  Make(g_upper, 0, CreateLabelGadget(window, w / 2, y, 18 * w, 2 * h + 8, t[4], AlignLeft, LabelStyleGroupBox));
  const int axes = GetFreeRadioGroupNumber(window);
  // Without a target the y axis is shown as chosen.
  const int axis = Keyed(CurrentDeformObject) ? ObjectDeform[std::size_t(CurrentDeformObject)].Axis : 1;
  const char* names[3] = {"&X", "&Y", "&Z"};
  for (int i = 0; i < 3; ++i)
    Make(g_upper, CmdAxisX + i,
         CreateButtonGadget(window, CmdAxisX + i, x + 5 * w * i, y + h + 2, 4 * w, h + 2, names[i],
                            ButtonStyleRadio | (axis == i ? ButtonStyleChecked : 0), axes, "", ""));
  y += 2 * h + 12;
  const int pages = GetFreeRadioGroupNumber(window);
  // The page commands are not consecutive (15, 21, 23), so the page number needs this table.
  const int pageCommands[3] = {CmdPageBend, CmdPageTwist, CmdPageCurve};
  // The tabs are 6 * w wide but placed 6 * w - 1 apart, so neighbours overlap by one pixel. With w
  // = 8 they start at 4, 51 and 98 and are 48 wide.
  for (int i = 0; i < 3; ++i) {
    const int id = Make(g_upper, pageCommands[i],
                        CreateButtonGadget(window, pageCommands[i], w / 2 + i * (6 * w - 1), y, 6 * w, h + 6, t[5 + i],
                                           ButtonStyleTab | ButtonStyleRadio | (DeformPage == i ? ButtonStyleChecked : 0),
                                           pages, "", ""));
    if (id != 0) GadgetTooltip[std::size_t(id)] = t[8 + i];
  }
  BuildLowerPart();
}

// Calls SetGadgetEnabled just when the state differs; a command without a gadget is ignored.
void SetCommandEnabled(int command, bool on) {
  const int id = IdOf(command);
  if (id != 0 && (GadgetEnabled[std::size_t(id)] != 0) != on) SetGadgetEnabled(id, on ? 1 : 0);
}

// Disables the bend direction equal to the deform axis, the combination SetDeformAxis also rules
// out. With axis y, X and Z stay enabled; without a target all three are disabled.
void EnableBendDirections() {
  if (DeformPage != 0) return;
  const int axis = Keyed(CurrentDeformObject) ? ObjectDeform[std::size_t(CurrentDeformObject)].Axis : -1;
  for (int i = 0; i < 3; ++i) SetCommandEnabled(CmdBendAboutX + i, Keyed(CurrentDeformObject) && axis != i);
}

void UpdateDeformPanelEnabled() {
  CurrentDeformObject = FindDeformObject();
  const bool on = Keyed(CurrentDeformObject);
  for (const auto& [command, id] : g_commands) {
    // The selection button and the page tabs stay usable without a target.
    if (command == CmdSelection || command == CmdPageBend || command == CmdPageTwist || command == CmdPageCurve) continue;
    SetCommandEnabled(command, on);
  }
  // Must follow the loop, which has just enabled the forbidden bend direction along with the rest.
  EnableBendDirections();
}

void ShowDeformValue() {
  if (g_valueField == 0) return;
  // The value that leaves the shape alone: a scale of 1 for taper, 0 for bend and twist.
  const double neutral = DeformPage == 2 ? 1 : 0;
  const double v = Keyed(CurrentDeformObject) ? PageValue(CurrentDeformObject, DeformPage) : neutral;
  SetFieldGadgetText(g_valueField, FormatReal(v, 2));
}

// Leaves the buttons as they are without a target. For the bend, the lowest set bit of each half
// of BendOptions decides which button is selected.
void ShowDeformRadioStates() {
  if (!Keyed(CurrentDeformObject)) return;
  const ObjectDeformRecord& d = ObjectDeform[std::size_t(CurrentDeformObject)];
  auto select = [](int command) {
    if (const int id = IdOf(command)) SelectRadioGadget(id, 1);
  };
  select(CmdAxisX + d.Axis);
  if (DeformPage == 0) {
    for (int i = 0; i < 3; ++i)
      if (d.BendOptions & (8 << i)) {
        select(CmdBendBoth + i);
        break;
      }
    for (int i = 0; i < 3; ++i)
      if (d.BendOptions & (1 << i)) {
        select(CmdBendAboutX + i);
        break;
      }
  } else if (DeformPage == 1) {
    for (int i = 0; i < 3; ++i)
      if (d.TwistMode == (1 << i)) select(CmdTwistFirst + i);
  } else {
    for (int i = 0; i < 5; ++i)
      if (d.CurveMode == (1 << i)) select(CmdCurveFirst + i);
  }
}

// ---- Commands ------------------------------------------------------------------------------------

void ModeUndoStep(int line) { PushUndoStep(GeneralTexts[std::size_t(line)]); }

// Takes the number from GadgetResultNumber. The field is rewritten even when nothing was stored,
// so a bend typed as 3 shows the limit 1 and a refused value gives way to the stored one.
void ValueCommand(int page, int undoLine) {
  const double limited = LimitDeformValue(page, GadgetResultNumber);
  const bool pendingBefore = g_valueUndoPending;
  if (StoreDeformValue(page, limited)) {
    // The first change of a pending series sets the undo title; later ones keep it.
    if (!pendingBefore) {
      g_valueUndoPending = true;
      g_valueUndoTitle = GeneralTexts[std::size_t(undoLine)];
    }
  }
  ShowDeformValue();
}

void HandleDeformCommand(int command) {
  const int object = CurrentDeformObject;
  // Shared path of the mode buttons: change the record, mark it without setting keys and push the
  // undo step at once. Without a target it does nothing.
  auto modeChange = [&](auto change, int undoLine) {
    if (!Keyed(object)) return;
    DisplayOn();
    change(ObjectDeform[std::size_t(object)]);
    MarkDeformChangedAndKey(false);
    ModeUndoStep(undoLine);
  };
  switch (command) {
    case CmdAxisX:
    case CmdAxisY:
    case CmdAxisZ:
      if (!Keyed(object)) break;
      DisplayOn();
      // Comes before the two panel updates, because it may also move the bend to another axis and
      // they show the result.
      SetDeformAxis(object, command - CmdAxisX);
      EnableBendDirections();
      ShowDeformRadioStates();
      MarkDeformChangedAndKey(false);
      ModeUndoStep(23);
      break;
    case CmdBendValue: ValueCommand(0, 26); break;
    case CmdTwistValue: ValueCommand(1, 28); break;
    case CmdCurveValue: ValueCommand(2, 30); break;
    case CmdBendBoth:
    case CmdBendUpper:
    case CmdBendLower:
      modeChange([&](ObjectDeformRecord& d) {
        // Replaces the end bits and keeps the bend axis in the low three: CmdBendLower gives 8 <<
        // 2 = 32.
        d.BendOptions = static_cast<std::uint8_t>((d.BendOptions & 7) | (8 << (command - CmdBendBoth)));
      }, 24);
      break;
    case CmdBendAboutX:
    case CmdBendAboutY:
    case CmdBendAboutZ:
      modeChange([&](ObjectDeformRecord& d) {
        // The counterpart: keeps the end bits in 56 and replaces the axis bit.
        d.BendOptions = static_cast<std::uint8_t>((d.BendOptions & 56) | (1 << (command - CmdBendAboutX)));
      }, 25);
      break;
    case CmdPageBend:
    case CmdPageTwist:
    case CmdPageCurve: {
      const int page = command == CmdPageBend ? 0 : command == CmdPageTwist ? 1 : 2;
      if (page == DeformPage) break;
      // The order matters: the old gadgets go first, BuildLowerPart then reads the new DeformPage,
      // and the fresh gadgets get their enabled state before the value is shown.
      RemoveLowerPart();
      DeformPage = static_cast<std::int16_t>(page);
      BuildLowerPart();
      UpdateDeformPanelEnabled();
      ShowDeformValue();
      break;
    }
    case ModeChangeCommand: ModeLoopMessage = 0; break;
    default:
      // Commands 25..29 and 30..32 become a single mode bit: 27 gives curve mode 4, 31 gives twist
      // mode 2.
      if (command >= CmdCurveFirst && command < CmdCurveFirst + 5)
        modeChange([&](ObjectDeformRecord& d) { d.CurveMode = static_cast<std::uint8_t>(1 << (command - CmdCurveFirst)); }, 29);
      else if (command >= CmdTwistFirst && command < CmdTwistFirst + 3)
        modeChange([&](ObjectDeformRecord& d) { d.TwistMode = static_cast<std::uint8_t>(1 << (command - CmdTwistFirst)); }, 27);
      break;
  }
}

// The actions that wait for the mouse buttons: a typed value's redraw
// (when moving objects draw as boxes) and its undo step.
void DeformButtonUpActions() {
  if (!g_valueUndoPending || MouseButtonsDown() != 0) return;
  g_valueUndoPending = false;
  // Does the marking and keying that StoreDeformValue left out while objects are drawn as boxes.
  if (ShowAsBox == 1) MarkDeformChangedAndKey(true);
  PushUndoStep(g_valueUndoTitle);
}

}  // namespace

// ---- Drags ------------------------------------------------------------------------------------------

void DragDeformParameter(WindowId) {
  if (SubPickClickCall) return;
  DragMoved = 255;
  if (!Keyed(CurrentDeformObject) || HasEditTarget == 0) {
    FirstDragStep = 0;
    return;
  }
  if (FirstDragStep) {
    // The first event of a drag only records where it starts.
    FirstDragStep = 0;
    // Clearing this for a new drag also makes the key room test below run again.
    DeformDragDone = 0;
    PrevMouseX = MouseX;
    PrevMouseY = MouseY;
    return;
  }
  // Mouse y grows downwards, so dy is reversed to make an upward move positive.
  const int dx = MouseX - PrevMouseX, dy = PrevMouseY - MouseY;
  // Updated before the tests below, so a step refused for lack of key room is dropped and not
  // added to the next one.
  PrevMouseX = MouseX;
  PrevMouseY = MouseY;
  if (dx == 0 && dy == 0) return;
  // Key room is tested until the first change succeeds; the later steps of the same drag skip the
  // test.
  if (!DeformDragDone && !EnsureKeyRoomForObject(CurrentDeformObject, 32)) return;
  DisplayOn();
  DeformDragStep(DeformPage, dx, dy);
  DeformDragDone = 1;
  ShowDeformValue();
  InteractiveRedraw = 1;
  MarkDeformChangedAndKey(true);
  InteractiveRedraw = 0;
}

// Works just when ModeRefreshRequest is set, and uses the request up. UpdateDeformPanelEnabled
// finds the target again, so it has to run before the value and the buttons are shown.
void RefreshDeformPanel() {
  if (!ModeRefreshRequest) return;
  ModeRefreshRequest = 0;
  UpdateSelectionBounds();
  UpdateDeformPanelEnabled();
  ShowDeformValue();
  ShowDeformRadioStates();
}

// ---- The mode ---------------------------------------------------------------------------------------

void RunDeformMode() {
  GadgetLastEdited = 0;
  LayerEditing = 0;
  AxisSystem = 1;
  AxisEditing = 0;
  HasEditTarget = 0;
  // This mode works on whole objects, so a point or facet selection is cleared before the target
  // is looked up.
  if (SelectionMode != 0) {
    if (AnySubSelection == 1) ClearSubSelection(false);
    SelectionMode = 0;
    SetAllViewportRedrawFlags(true);
    PostPaintToFlaggedViewports();
  }
  DrawHierarchyBox(1);
  // Found before the panel is built, because the builders read the target's axis and values.
  CurrentDeformObject = FindDeformObject();
  HasEditTarget = CurrentDeformObject != 0 ? 1 : 0;
  BuildDeformPanel(true);
  UpdateSelectionBounds();
  ModeLoopHooks hooks;
  hooks.command = HandleDeformCommand;
  hooks.firstPass = [] {
    UpdateDeformPanelEnabled();
    ShowDeformValue();
    RedrawAllViewports();
  };
  hooks.refresh = [] {
    // Raised here because RefreshDeformPanel returns at once without it.
    ModeRefreshRequest = 1;
    RefreshDeformPanel();
    // The refresh may have found another target or none, and DragDeformParameter relies on this
    // flag.
    HasEditTarget = CurrentDeformObject != 0 ? 1 : 0;
  };
  hooks.helpContext = 80;
  hooks.pass = DeformButtonUpActions;
  RunModeLoop(hooks);
  BuildDeformPanel(false);
  g_valueUndoPending = false;
}

}  // namespace hv
