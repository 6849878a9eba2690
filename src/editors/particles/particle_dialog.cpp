// The particle systems dialog's fixed half, session and window
// (particle_dialog.h).
//
// Contents: helpers / session / list and systems / fixed values / window
#include "editors/particles/particle_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/hooks.h"
#include "core/particle_systems.h"
#include "core/requests.h"
#include "core/scene.h"
#include "core/selection.h"
#include "editors/object/object_picker.h"
#include "editors/particles/particle_dialog_local.h"
#include "platform/controls.h"
#include "scenetree/hierarchy_box.h"
#include "scenetree/hooks.h"
#include "ui/alerts.h"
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

// ---- Helpers ----------------------------------------------------------------------

int ParticleGadgetOf(int command) {
  // Returns 0 for an out-of-range command and for a slot with no gadget. The Show helpers test for
  // 0 and do nothing, so handlers can run while a field does not exist.
  if (command < 0 || command >= ParticleCommandSlots) return 0;
  return ParticleGadget[std::size_t(command)];
}

void ShowParticleField(int command, const std::string& text) {
  if (const int id = ParticleGadgetOf(command); id != 0) SetFieldGadgetText(id, text);
}

void ShowParticleCheck(int command, bool checked) {
  if (const int id = ParticleGadgetOf(command); id != 0) SetGadgetChecked(id, checked ? 1 : 0, 0);
}

// Negative decimals choose the general form with up to 15 significant digits, so 0.5 gives "0.5",
// while 0.5 with decimals 2 gives "0.50".
std::string ParticleNumberText(double value, int decimals) {
  char text[64];
  if (decimals < 0) std::snprintf(text, sizeof text, "%.15g", value);
  else std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

namespace {

auto& A() { return ParticleSystemArrays; }
// Clamped so that an index taken from DialogObject stays inside the arrays. With no current system
// this yields slot 0, so callers that must not touch slot 0 check for system >= 1 first.
std::size_t S() { return std::size_t(std::clamp(CurrentParticleSystem(), 0, ParticleSystemCapacity)); }

// SceneModified as it stood before the session. The session clears the flag to detect its own
// edits, so the earlier state has to be kept here.
std::uint8_t g_modifiedAtOpening = 0;

// Every edit that should lead to an undo step must call this; EndParticleDialogSession only looks
// at whether the flag is nonzero.
void Changed() { SceneModified = 0xFF; }

// The entered number rounded to a whole one and held to low..high (a value
// that is not a number takes low).
int WholeIn(double value, int low, int high) {
  // Infinities take low as well, not only values that are not a number.
  if (!std::isfinite(value)) return low;
  const double whole = std::round(value);
  // Clamping happens before the conversion to int, so a huge entry cannot overflow it. The inner
  // max keeps the range valid when high is below low: for low 0 and high -1 the result is 0.
  // Halves round away from zero, so 2.5 becomes 3.
  return int(std::clamp(whole, double(low), double(std::max(low, high))));
}

double RealIn(double value, double low, double high) {
  if (!std::isfinite(value)) return low;
  return std::clamp(value, low, high);
}

void ShowWhole(int command, long long value) { ShowParticleField(command, std::to_string(value)); }

// False both when the system has no valid reference object and when that object is hidden in the
// current group.
bool ReferenceShown(int system) {
  const int object = A().ReferenceObject[std::size_t(system)];
  return object >= 1 && object <= ObjectCount &&
         ObjectShownInGroup[std::size_t(object)][std::size_t(CurrentObjectGroup)] != 0;
}

std::string ReferenceName(int system) {
  const int object = A().ReferenceObject[std::size_t(system)];
  if (object < 1 || object > ObjectCount) return "";
  return ObjectName[std::size_t(object)];
}

}  // namespace

int CurrentParticleSystem() { return DialogObject; }

// ---- Session ------------------------------------------------------------------------

void BeginParticleDialogSession() {
  // The old flag must be saved before it is cleared on the next line, otherwise
  // EndParticleDialogSession could not put it back.
  g_modifiedAtOpening = SceneModified;
  SceneModified = 0;
  GadgetLastEdited = 0;
  const int last = ParticleDialogLastSystem;
  // Reopens on the system used last if it still exists. With 3 systems and a remembered 5 the
  // dialog starts on system 1; with no systems it starts on 0.
  DialogObject = last >= 1 && last <= ParticleSystemCount ? last : (ParticleSystemCount > 0 ? 1 : 0);
  // A system without a plain reference object cannot be on, the same rule
  // SwitchCurrentParticleSystem applies, so such systems are switched off at opening.
  for (int n = 1; n <= ParticleSystemCount; ++n)
    if (!IsPlainObjectIndex(A().ReferenceObject[std::size_t(n)])) ParticleSystemRecords[std::size_t(n)].On = 0;
  // BuildParticleDialog checks the tab whose number equals this page, so a value outside 0..3
  // would leave no tab checked.
  ParticleDialogPage = std::int16_t(std::clamp<int>(ParticleDialogPage, 0, 3));
}

// Needs the gadgets and the list control in place. An empty scene gets its first system here,
// which counts as a change and so produces an undo step at closing.
void StartParticleDialogContent() {
  if (ParticleSystemCount > 0) {
    FillParticleSystemList();
    RefreshParticleDialog(1);
  } else {
    AddParticleSystem();
  }
}

void EndParticleDialogSession() {
  ParticleDialogLastSystem = std::int16_t(CurrentParticleSystem());
  // An edited session leaves the flag raised and pushes one undo step for all its edits together.
  // An unedited one restores the flag it found, so merely opening the dialog does not hide earlier
  // changes.
  if (SceneModified != 0) CallPushUndoStep(CallGeneralText(ParticleUndoText));
  else if (g_modifiedAtOpening != 0) SceneModified = g_modifiedAtOpening;
}

// ---- List and systems ------------------------------------------------------------------

void FillParticleSystemList() {
  if (ParticleSystemList == 0 || !WindowExists(ParticleSystemList)) return;
  ClearItems(ParticleSystemList);
  for (int n = 1; n <= ParticleSystemCount; ++n) {
    const std::string state = ParticleSystemRecords[std::size_t(n)].On != 0 ? "on - " : "off - ";
    AddItem(ParticleSystemList, state + A().Name[std::size_t(n)]);
  }
  // Rows count from 0 and systems from 1, so system 3 is row 2. DialogObject must therefore be set
  // before the list is refilled.
  SetSelectedIndex(ParticleSystemList, CurrentParticleSystem() - 1);
}

void AddParticleSystem() {
  if (ParticleSystemCount >= ParticleSystemCapacity) {
    ReportParticleSystemLimit(ParticleSystemCapacity);
    return;
  }
  const int n = ++ParticleSystemCount;
  DialogObject = n;
  // The first system takes over whatever slot 0 holds, and slot 0 is then initialised again. Later
  // systems are initialised directly in their own slot.
  if (n == 1) {
    CopyParticleSystem(0, 1);
    InitParticleSystem(0);
  } else {
    InitParticleSystem(n);
  }
  // A new system starts off even if the copied slot 0 was on, since switching on requires a plain
  // reference object.
  ParticleSystemRecords[std::size_t(n)].On = 0;
  FillParticleSystemList();
  RefreshParticleDialog(1);
  Changed();
}

void DeleteCurrentParticleSystem() {
  if (ParticleSystemCount < 1) return;
  const int current = std::clamp(CurrentParticleSystem(), 1, int(ParticleSystemCount));
  // Closes the gap by moving each later system down one slot, in ascending order so that none is
  // overwritten before it is copied. Deleting 2 of 4 copies 3 to 2, then 4 to 3.
  for (int i = current; i < ParticleSystemCount; ++i) CopyParticleSystem(i + 1, i);
  --ParticleSystemCount;
  // The selection stays on the same number, which is now the next system. Deleting the last of 4
  // selects 3, and deleting the only one gives 0 until AddParticleSystem below creates a
  // replacement.
  DialogObject = std::min<int>(current, ParticleSystemCount);
  Changed();
  if (ParticleSystemCount > 0) {
    FillParticleSystemList();
    RefreshParticleDialog(1);
  } else {
    AddParticleSystem();
  }
}

void CopyCurrentParticleSystem() {
  if (ParticleSystemCount < 1) return;
  if (ParticleSystemCount >= ParticleSystemCapacity) {
    ReportParticleSystemLimit(ParticleSystemCapacity);
    return;
  }
  // The source number is read before DialogObject moves to the copy, which is appended after the
  // last system and becomes the current one.
  const int from = CurrentParticleSystem();
  const int to = ++ParticleSystemCount;
  CopyParticleSystem(from, to);
  DialogObject = to;
  FillParticleSystemList();
  RefreshParticleDialog(1);
  Changed();
}

void PickParticleReferenceObject() {
  const int system = CurrentParticleSystem();
  if (system < 1) return;
  PickObjectInHierarchyWindow();
  const int picked = PickerChoice;
  // Without a usable choice the previous reference stays and nothing is marked as changed.
  // SwitchCurrentParticleSystem relies on this to see whether a reference was obtained.
  if (picked == 0 || !IsPlainObjectIndex(picked)) return;
  A().ReferenceObject[std::size_t(system)] = std::int16_t(picked);
  if (const int id = ParticleGadgetOf(ParticleReference); id != 0) SetGadgetCaption(id, ReferenceName(system));
  Changed();
}

void SwitchCurrentParticleSystem(bool on) {
  const int system = CurrentParticleSystem();
  if (system < 1) return;
  ParticleSystemRecord& record = ParticleSystemRecords[std::size_t(system)];
  record.On = on ? 1 : 0;
  // Switching on without a plain reference object opens the picker first. If there is still none
  // afterwards, the system goes back to off.
  if (on && !IsPlainObjectIndex(A().ReferenceObject[std::size_t(system)])) {
    PickParticleReferenceObject();
    if (!IsPlainObjectIndex(A().ReferenceObject[std::size_t(system)])) record.On = 0;
  }
  // Shows the state actually reached, which can differ from the one requested when the picker
  // brought no object.
  ShowParticleCheck(ParticleSystemSwitch, record.On != 0);
  if (!ReferenceShown(system)) TextureMapsStale = 0xFF;
  FillParticleSystemList();
  Changed();
}

void ClickParticleSystemRow(int row) {
  const int system = row + 1;
  // Also rejects row -1, which would become system 0.
  if (system < 1 || system > ParticleSystemCount) return;
  // The first click on a row only selects it; a click on the row that is already current toggles
  // the system on or off.
  if (system != CurrentParticleSystem()) {
    DialogObject = system;
    RefreshParticleDialog(1);
    return;
  }
  SwitchCurrentParticleSystem(ParticleSystemRecords[std::size_t(system)].On == 0);
}

// ---- Fixed values ------------------------------------------------------------------------

namespace {

// A whole variance held below its value: 0..max(value - 1, 0).
template <class T>
void KeepVarianceBelow(T& variance, long long value, int command) {
  // A value of 5 with variance 8 lowers the variance to 4. For values 0 and 1 the variance becomes
  // 0. The field is rewritten only when the limit applies.
  if (variance >= value) {
    variance = T(std::max<long long>(value - 1, 0));
    ShowWhole(command, variance);
  }
}

// Each case holds the entry to its range, stores it and writes the stored number back, so the
// field shows what was kept rather than what was typed. Values that depend on it are then
// corrected, so the order is main value first, dependants after.
void HandleFixedNumber(int command, double entered) {
  const std::size_t s = S();
  auto& a = A();
  switch (command) {
    case ParticleEmitCount: {
      // The larger of the two limits applies, whether or not the system is two-dimensional.
      const int limit = std::max(MaxParticles3D, MaxParticles2D);
      a.EmissionCount[s] = WholeIn(entered, 1, limit);
      ShowWhole(command, a.EmissionCount[s]);
      KeepVarianceBelow(a.EmissionCountVariance[s], a.EmissionCount[s], ParticleEmitCountVariance);
      break;
    }
    case ParticleEmitCountVariance:
      a.EmissionCountVariance[s] = WholeIn(entered, 0, a.EmissionCount[s] - 1);
      ShowWhole(command, a.EmissionCountVariance[s]);
      break;
    case ParticleStartFrame:
      a.StartFrame[s] = WholeIn(entered, 1, 9999);
      ShowWhole(command, a.StartFrame[s]);
      // A later start pushes the end along: start 200 with end 100 sets both to 200. An end
      // entered below the start is instead raised to the start.
      if (a.EndFrame[s] < a.StartFrame[s]) {
        a.EndFrame[s] = a.StartFrame[s];
        ShowWhole(ParticleEndFrame, a.EndFrame[s]);
      }
      break;
    case ParticleEndFrame:
      a.EndFrame[s] = WholeIn(entered, a.StartFrame[s], 9999);
      ShowWhole(command, a.EndFrame[s]);
      break;
    case ParticleInterval: {
      a.EmissionInterval[s] = WholeIn(entered, 0, 9999);
      const int interval = a.EmissionInterval[s];
      ShowWhole(command, interval);
      KeepVarianceBelow(a.EmissionIntervalVariance[s], interval, ParticleIntervalVariance);
      // The spread may not exceed the interval. Interval 10 with spread 15 lowers the spread to
      // 10, which in turn holds the spread variance to 9 at most.
      if (interval < a.EmissionSpread[s]) {
        a.EmissionSpread[s] = std::int16_t(interval);
        ShowWhole(ParticleSpread, interval);
        KeepVarianceBelow(a.EmissionSpreadVariance[s], a.EmissionSpread[s], ParticleSpreadVariance);
      } else if (a.EmissionSpread[s] == 0 && interval > 0) {
        a.EmissionSpread[s] = 1;
        ShowWhole(ParticleSpread, 1);
      }
      break;
    }
    case ParticleIntervalVariance:
      a.EmissionIntervalVariance[s] = WholeIn(entered, 0, std::max(a.EmissionInterval[s] - 1, 0));
      ShowWhole(command, a.EmissionIntervalVariance[s]);
      break;
    case ParticleSpread: {
      const int interval = a.EmissionInterval[s];
      // The lower bound is 0 for interval 0 and 1 for any longer one, matching the rule kept when
      // the interval changes.
      a.EmissionSpread[s] = std::int16_t(WholeIn(entered, std::min(interval, 1), interval));
      ShowWhole(command, a.EmissionSpread[s]);
      KeepVarianceBelow(a.EmissionSpreadVariance[s], a.EmissionSpread[s], ParticleSpreadVariance);
      break;
    }
    case ParticleSpreadVariance:
      a.EmissionSpreadVariance[s] = std::int16_t(WholeIn(entered, 0, std::max(a.EmissionSpread[s] - 1, 0)));
      ShowWhole(command, a.EmissionSpreadVariance[s]);
      break;
    case ParticleLifetime:
      a.Lifetime[s] = WholeIn(entered, 0, 9999);
      ShowWhole(command, a.Lifetime[s]);
      KeepVarianceBelow(a.LifetimeVariance[s], a.Lifetime[s], ParticleLifetimeVariance);
      break;
    case ParticleLifetimeVariance:
      a.LifetimeVariance[s] = WholeIn(entered, 0, std::max(a.Lifetime[s] - 1, 0));
      ShowWhole(command, a.LifetimeVariance[s]);
      break;
    case ParticleSeed:
      a.RandomSeed[s] = RealIn(entered, 0.01, 1.0);
      ShowParticleField(command, ParticleNumberText(a.RandomSeed[s], 2));
      break;
    case ParticleMapping:
      // One mapping value serves all systems, as do the two limits below, so these cases do not
      // use the index s.
      CoordMapping = RealIn(entered, MinCoordMapping, MaxCoordMapping);
      ShowParticleField(command, ParticleNumberText(CoordMapping, 3));
      break;
    case ParticleLimit3D:
      MaxParticles3D = WholeIn(entered, MinParticleLimit, MaxParticleLimit);
      ShowWhole(command, MaxParticles3D);
      break;
    case ParticleLimit2D:
      MaxParticles2D = WholeIn(entered, MinParticleLimit, MaxParticleLimit);
      ShowWhole(command, MaxParticles2D);
      break;
    // Leaves before Changed(), so a command without a case does not mark the scene as modified.
    default: return;
  }
  Changed();
}

}  // namespace

bool ParticleCheckedOf(int command) {
  const int id = ParticleGadgetOf(command);
  // Without a gadget the command's result number decides instead, so the switches can also be
  // driven when no check box exists.
  return id != 0 ? GadgetChecked[std::size_t(id)] == 1 : GadgetResultNumber != 0;
}

bool HandleParticleDialogCommand(int command) {
  // Read once, before the command runs. After adding, deleting or copying, DialogObject may differ
  // from this number.
  const int system = CurrentParticleSystem();
  switch (command) {
    // The false result is the signal to end the dialog; the other commands return true.
    case ParticleClose: return false;
    case ParticleAdd: AddParticleSystem(); break;
    case ParticleDelete: DeleteCurrentParticleSystem(); break;
    case ParticleCopy: CopyCurrentParticleSystem(); break;
    case ParticleName:
    case ParticleText:
      if (system < 1) break;
      (command == ParticleName ? A().Name : A().Description)[std::size_t(system)] = GadgetResultText;
      ShowParticleField(command, GadgetResultText);
      // List rows carry the names, so a rename has to refill the list; the description does not
      // appear there.
      if (command == ParticleName) FillParticleSystemList();
      Changed();
      break;
    case ParticleReference:
      PickParticleReferenceObject();
      if (system >= 1 && ParticleSystemRecords[std::size_t(system)].On != 0 && !ReferenceShown(system))
        TextureMapsStale = 0xFF;
      break;
    case ParticleSystemSwitch: SwitchCurrentParticleSystem(ParticleCheckedOf(command)); break;
    case ParticleTwoD:
      if (system < 1) break;
      ParticleSystemRecords[std::size_t(system)].TwoD = ParticleCheckedOf(command) ? 1 : 0;
      Changed();
      break;
    case ParticleGlobalSwitch:
      ParticleSystemOn = ParticleCheckedOf(command) ? 1 : 0;
      Changed();
      TextureMapsStale = 0xFF;
      break;
    case ParticleTabEmission: SwitchParticlePage(0); break;
    case ParticleTabMotion: SwitchParticlePage(1); break;
    case ParticleTabCollision: SwitchParticlePage(2); break;
    case ParticleTabAppearance: SwitchParticlePage(3); break;
    default:
      // Numbers above ParticleClose are kept out of the fixed values here and go to
      // HandleParticlePageCommand after the switch. Both paths need a current system.
      if (system >= 1 && command <= ParticleClose) HandleFixedNumber(command, GadgetResultNumber);
      break;
  }
  if (command > ParticleClose && system >= 1) HandleParticlePageCommand(command);
  return true;
}

// ---- Window --------------------------------------------------------------------------------

namespace {

// Section 42, read once per opening.
std::array<std::string, 36> g_texts;

int C() { return UiCharWidth; }
int L() { return UiLineHeight; }

// Records the gadget that ParticleGadgetOf later finds. Command 0 is not recorded, so looking it
// up gives no gadget.
void Keep(int command, int id) {
  if (command > 0 && command < ParticleCommandSlots) ParticleGadget[std::size_t(command)] = id;
}

int Check(int command, int x, int y, const std::string& caption) {
  const int id = CreateButtonGadget(DialogHostWindow, command, x, y, 0, L() + 4, caption, ButtonStyleCheckBox,
                                    0, "", "");
  Keep(command, id);
  return id;
}

// A number field sized to its caption and length; slack is the room past
// the value box, in characters.
int Number(int command, int x, int y, int length, const std::string& caption, double step, int slack = 3) {
  // A length of 8 with the default slack of 3 makes the field 11 characters wider than its
  // caption.
  const int width = GetGadgetTextWidth(DialogHostWindow, caption) + (length + slack) * C();
  const int id =
      CreateNumberFieldGadget(DialogHostWindow, command, 0, length, x, y, width, caption, "0", step);
  Keep(command, id);
  return id;
}

int TextField(int command, int x, int y, int length, int maxLength) {
  const int id = CreateTextFieldGadget(DialogHostWindow, command, 0, 0, maxLength, length, x,
                                       (length + 1) * C(), y, "", "", GadgetKindTextField, CharSetAny);
  Keep(command, id);
  return id;
}

void Frame(int x, int y, int width, int height, const std::string& title) {
  CreateLabelGadget(DialogHostWindow, x, y, width, height, title, AlignLeft,
                    title.empty() ? LabelStyleFramed : LabelStyleGroupBox);
}

// Lays the left column out from top to bottom, with y as the running position and pitch as the
// height of one row. Widths are in characters and heights in lines, so the layout follows the
// interface font. Moving one block shifts those after it.
void BuildParticleDialog() {
  const int c = C(), l = L();
  const int pitch = l + 9;
  const int x = 2 * c;
  int y = l / 2;
  // The list block.
  const int listTop = y + pitch + 2;
  const int listHeight = 7 * l + 2;
  Frame(c, y, 32 * c, listHeight + 4 * pitch + 6, "");
  Check(ParticleGlobalSwitch, x, y + 4, g_texts[2]);
  ParticleSystemList = CreateControl(DialogHostWindow, ControlList, "d13h1listbox", 0, x, listTop, 13 * c, listHeight);
  ControlEvents list;
  list.click = [] { ClickParticleSystemRow(SelectedIndex(ParticleSystemList)); };
  SetControlEvents(ParticleSystemList, std::move(list));
  const int buttons = 17 * c;
  // The three buttons use consecutive command numbers from ParticleAdd and consecutive captions
  // from 4, so renumbering those commands would break the pairing.
  for (int k = 0; k < 3; ++k)
    Keep(ParticleAdd + k, CreateButtonGadget(DialogHostWindow, ParticleAdd + k, buttons, listTop + k * (l + 10),
                                             14 * c, l + 6, g_texts[std::size_t(4 + k)], ButtonStylePush, 0, "", ""));
  TextField(ParticleName, buttons, listTop + 3 * (l + 10), 12, 13);
  y = listTop + listHeight + 4;
  Check(ParticleSystemSwitch, x, y, g_texts[3]);
  y += pitch;
  TextField(ParticleText, x, y, 28, 99);
  y += pitch + 8;
  // Reference object, 2-D switch and count.
  Frame(c, y, 32 * c, 4 * pitch + l, g_texts[7]);
  y += l + 4;
  CreateTextGadget(DialogHostWindow, x, y + 3, g_texts[8]);
  Keep(ParticleReference, CreateButtonGadget(DialogHostWindow, ParticleReference, 14 * c, y, 18 * c, l + 6, "",
                                             ButtonStylePush, 0, "", ""));
  y += pitch;
  Check(ParticleTwoD, x, y, g_texts[9]);
  y += pitch;
  CreateTextGadget(DialogHostWindow, x, y + 3, g_texts[10]);
  y += pitch - 4;
  Number(ParticleEmitCount, x, y, 8, g_texts[11], 1);
  Number(ParticleEmitCountVariance, 19 * c, y, 7, "\xB1 ", 1);
  y += pitch + 8;
  // Timing.
  Frame(c, y, 32 * c, 5 * pitch + l + 4, g_texts[12]);
  y += l + 4;
  CreateTextGadget(DialogHostWindow, x, y + 3, g_texts[13]);
  y += pitch - 4;
  Number(ParticleStartFrame, x, y, 4, g_texts[14], 1);
  Number(ParticleEndFrame, 17 * c, y, 4, g_texts[15], 1);
  // Each row names its label text; the caption of the value field is the text right after it.
  const struct { int text, value, variance; } rows[] = {
      {16, ParticleInterval, ParticleIntervalVariance},
      {18, ParticleSpread, ParticleSpreadVariance},
      {20, ParticleLifetime, ParticleLifetimeVariance},
  };
  // The three rows are tight: the values start half a character after the
  // longest row label, and the variances end half a character inside the
  // frame.
  int labels = 0;
  for (const auto& row : rows)
    labels = std::max(labels, GetGadgetTextWidth(DialogHostWindow, g_texts[std::size_t(row.text)]) - 2 * c);
  const int valueX = x + labels + c / 2;
  // The frame ends at 33 characters, and a variance field is its caption plus 4 + 2 characters
  // wide. With c = 8 the frame ends at 264 and the fields at 260. The length and slack passed to
  // Number below must match the 6 used here.
  const int varianceX = 33 * c - c / 2 - (GetGadgetTextWidth(DialogHostWindow, "\xB1") + 6 * c);
  for (const auto& row : rows) {
    y += pitch;
    CreateTextGadget(DialogHostWindow, x, y + 3, g_texts[std::size_t(row.text)]);
    Number(row.value, valueX, y, 4, g_texts[std::size_t(row.text + 1)], 1, 2);
    Number(row.variance, varianceX, y, 4, "\xB1", 1, 2);
  }
  y += pitch + 8;
  // Seed and mapping.
  Frame(c, y, 32 * c, 2 * pitch + l, g_texts[22]);
  y += l + 4;
  Number(ParticleSeed, x, y, 5, g_texts[23], 0.01);
  y += pitch;
  Number(ParticleMapping, x, y, 5, g_texts[24], 0.01);
  CreateTextGadget(DialogHostWindow, 22 * c, y + 3, g_texts[25]);
  // The mapping, the limits and the global switch are not tied to a system, so they are filled in
  // while building.
  ShowParticleField(ParticleMapping, ParticleNumberText(CoordMapping, 3));
  y += pitch + 8;
  // Limits.
  Frame(c, y, 32 * c, 2 * pitch + l, g_texts[26]);
  y += l + 4;
  Number(ParticleLimit3D, x, y, 8, g_texts[27], 1000);
  ShowWhole(ParticleLimit3D, MaxParticles3D);
  y += pitch;
  Number(ParticleLimit2D, x, y, 8, g_texts[28], 1000);
  ShowWhole(ParticleLimit2D, MaxParticles2D);
  ShowParticleCheck(ParticleGlobalSwitch, ParticleSystemOn != 0);
  // The close button and the tabs.
  Keep(ParticleClose, CreateButtonGadget(DialogHostWindow, ParticleClose, c, ParticlePageAreaHeight + l, 66 * c,
                                         l + 6, g_texts[31], ButtonStyleDefault, 0, "", ""));
  // A shared radio group makes the four tabs exclude one another.
  const int group = GetFreeRadioGroupNumber(DialogHostWindow);
  const int tabs[] = {ParticleTabEmission, ParticleTabMotion, ParticleTabCollision, ParticleTabAppearance};
  for (int page = 0; page < 4; ++page) {
    int style = ButtonStyleTab | ButtonStyleRadio;
    if (page == ParticleDialogPage) style |= ButtonStyleChecked;
    // Tabs start 8 characters apart but are one pixel wider, so neighbours overlap by that pixel.
    // With c = 8 they start at 272, 336, 400 and 464, each 65 wide.
    Keep(tabs[page], CreateButtonGadget(DialogHostWindow, tabs[page], 34 * c + page * 8 * c, l, 8 * c + 1, l + 5,
                                        g_texts[std::size_t(32 + page)], style, group, "", ""));
  }
}

bool HandleMessage(int message, int command) {
  // Other messages and negative commands return true, which keeps the dialog open.
  if (message != GadgetCommandMessage || command < 0) return true;
  return HandleParticleDialogCommand(command);
}

}  // namespace

// Runs the whole dialog and returns once it is closed. Session state comes first, then texts and
// sizes, window, gadgets and content; closing undoes this in reverse.
void ShowParticleSystemsDialog() {
  BeginParticleDialogSession();
  CurrentDialogId = ParticleDialogId;
  LoadLanguageSection(42, 1, 35);
  // Entries 1 to 35 match the range just loaded; entry 0 stays unused.
  for (std::size_t k = 1; k < g_texts.size(); ++k) g_texts[k] = LanguageTexts[k];
  const int c = C(), l = L(), g = l / 2;
  // Must be set before building, because the close button is placed below this height. With l = 16
  // and g = 8 it is 464 + 168 + 46 = 678.
  ParticlePageAreaHeight = 29 * l + 21 * g + 46;
  const int height = ParticlePageAreaHeight + 2 * l + g + 9 + DialogCaptionAndFrameHeight();
  if (OpenDialogHost(DialogHostWindow, ParticleDialogId, g_texts[1], 68 * c + 6, height,
                                        MainWindowNumber) == 0) {
    // The session has already cleared SceneModified, so it must be ended even when no window
    // opened.
    CurrentDialogId = 0;
    EndParticleDialogSession();
    return;
  }
  // Clears old ids before the build functions record new ones, so a command without a gadget reads
  // as 0.
  ParticleGadget.fill(0);
  BuildParticleDialog();
  BuildParticlePage();
  StartParticleDialogContent();
  RunDialogHostLoop(DialogHostWindow, ParticleDialogHelpContext, HandleMessage, nullptr);
  // Page gadgets and the list control are removed while their host window still exists.
  DeleteParticlePageGadgets();
  if (ParticleSystemList != 0 && WindowExists(ParticleSystemList)) DestroyControl(ParticleSystemList);
  ParticleSystemList = 0;
  CloseDialogHost(DialogHostWindow, ParticleDialogId, MainWindowNumber);
  // Once the gadgets are gone their ids must not be used, and zeroed slots turn the Show helpers
  // into no-ops.
  ParticleGadget.fill(0);
  CurrentDialogId = 0;
  EndParticleDialogSession();
}

}  // namespace hv
