// The profile editor's frame (profile_editor.h): entry and exit, the
// drawing control, the side panel and the command handler.
#include "editors/profile/profile_editor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/numbers.h"
#include "core/scene.h"
#include "core/selection.h"
#include "edit/hooks.h"
#include "editors/profile/profile_dialogs.h"
#include "editors/profile/profile_viewport.h"
#include "generators/extrusion.h"
#include "generators/hooks.h"
#include "generators/lathe.h"
#include "generators/new_object.h"
#include "generators/profile_store.h"
#include "generators/profile_template.h"
#include "generators/spring.h"
#include "persist/file_checks.h"
#include "persist/file_dialogs.h"
#include "persist/project_file.h"
#include "persist/undo.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "render/render_settings.h"
#include "scenetree/hierarchy_box.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"
#include "ui/interface_scheme.h"
#include "ui/key_record.h"
#include "ui/language.h"
#include "ui/mode_loop.h"
#include "ui/pointer.h"
#include "ui/reports.h"
#include "ui/static_gadgets.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// Runs the profile editor as a mode loop with a side panel, for a lathe when ProfileEditorVariant
// is 1 and for an extrusion otherwise. RunProfileEditor restores the variant's stored profile,
// builds the panel and routes commands to HandleProfileEditorCommand until one ends the loop, then
// saves the profile and closes the undo step. The settings and profile arrays are shared globals
// and hold the truth; gadgets merely show them and are found by command number through g_gadget.
// Commands therefore change the value first and then refresh the field, the check boxes and the
// drawing.
constexpr int ExtrusionPanelSection = 22;
constexpr int LathePanelSection = 23;
constexpr int ExtrusionHelpContext = 22;
constexpr int LatheHelpContext = 29;
// Upper bound of g_gadget. A command above it would still get its gadget, but Keep would not
// record it and the helpers could not reach it.
constexpr int MaxPanelCommand = 64;

// Panel gadget of each command (0 while the panel is not built), every
// gadget the panel made, and the curve-point text.
std::array<int, MaxPanelCommand + 1> g_gadget{};
std::vector<int> g_made;
int g_curveText = 0;
bool g_panelBuilt = false;

bool Lathe() { return ProfileEditorVariant == 1; }
// Returns 0 for a command out of range or not on the current panel. The helpers treat 0 as nothing
// to do, so shared code may name extrusion gadgets while the lathe panel is up.
int Gadget(int command) { return command >= 0 && command <= MaxPanelCommand ? g_gadget[std::size_t(command)] : 0; }

// A value as its field shows it: whole numbers without a decimal point.
std::string FieldText(double value, int decimals) {
  // With 0 decimals, halves round away from zero: 2.5 shows as 3. Otherwise FormatReal does the
  // work.
  return decimals == 0 ? std::to_string(std::lround(value)) : FormatReal(value, decimals);
}

void ShowField(int command, double value, int decimals) {
  if (const int id = Gadget(command)) SetFieldGadgetText(id, FieldText(value, decimals));
}

// Closes an open profile (a cap, a bevel or no segments need a closed one).
void CloseOpenProfile() {
  // Does nothing on a closed profile, so callers need not test first. Closing also brings back the
  // new polygon button, which an open profile keeps disabled. The closing side is a line of its
  // own only from three points up, hence the test before the redraw.
  if (ProfileOpen == 0) return;
  ProfileOpen = 0;
  SetProfilePanelChecked(ProfileCmdOpen, false);
  SetProfilePanelEnabled(ProfileCmdNewPolygon, true);
  if (ProfilePointCount > 2) RedrawProfileEditor();
}

// Every check box shows its value.
void SyncPanelChecks() {
  // Called at the end of nearly every command because one click can change several flags, and
  // because a refused click has to be shown undone.
  SetProfilePanelChecked(ProfileCmdGrid, ProfileGridOn == 1);
  SetProfilePanelChecked(ProfileCmdSnap, ProfileSnapOn != 0);
  SetProfilePanelChecked(ProfileCmdShowPoints, ProfileShowPoints != 0);
  SetProfilePanelChecked(ProfileCmdBackground, ProfileBackgroundOn != 0);
  SetProfilePanelChecked(ProfileCmdFrontCap, ProfileFrontCap != 0);
  SetProfilePanelChecked(ProfileCmdBackCap, ProfileBackCap != 0);
  SetProfilePanelChecked(ProfileCmdFrontBevel, ExtrusionFrontBevel != 0);
  SetProfilePanelChecked(ProfileCmdBackBevel, ExtrusionBackBevel != 0);
  SetProfilePanelChecked(ProfileCmdOpen, ProfileOpen != 0);
}

// The enabled states that the segments, the angle, the polygons and the
// open flag decide.
void ApplyPanelEnables() {
  // An extrusion without segments is flat: its caps are fixed on and its bevels off, so their
  // boxes and the open box are disabled.
  const bool flat = !Lathe() && ExtrusionSegments == 0;
  // ProfileLastPolygon counts from 0, so 0 means a single polygon, the one case in which the
  // profile may be opened.
  SetProfilePanelEnabled(ProfileCmdOpen, ProfileLastPolygon == 0 && !flat);
  // A lathe body turned through the full 360 degrees meets itself and has no ends to cap.
  const bool capsOff = (Lathe() && LatheAngle == 360) || flat;
  SetProfilePanelEnabled(ProfileCmdFrontCap, !capsOff);
  SetProfilePanelEnabled(ProfileCmdBackCap, !capsOff);
  SetProfilePanelEnabled(ProfileCmdFrontBevel, !flat);
  SetProfilePanelEnabled(ProfileCmdBackBevel, !flat);
  SetProfilePanelEnabled(ProfileCmdNewPolygon, ProfileOpen == 0);
}

// Reads the box as the new value, so it relies on the gadget having toggled before its command
// arrives. A missing gadget reads as unchecked.
bool Checked(int command) {
  const int id = Gadget(command);
  return id != 0 && GadgetChecked[std::size_t(id)] == 1;
}

// The typed value, or the fallback when it is not a number.
double Typed(double fallback) { return std::isfinite(GadgetResultNumber) ? GadgetResultNumber : fallback; }
// Rounds to the nearest whole number; in the default rounding mode halves go to the even side, so
// 4.5 gives 4 and 5.5 gives 6.
double TypedInteger(double fallback) { return std::nearbyint(Typed(fallback)); }

// Keeps the rule that a bevel needs its cap and a cap needs a closed profile. Switching a cap on
// closes the profile; switching it off also drops the bevel of the same side.
void SetCap(int command, bool on) {
  (command == ProfileCmdFrontCap ? ProfileFrontCap : ProfileBackCap) = on ? 1 : 0;
  if (on) CloseOpenProfile();
  else (command == ProfileCmdFrontCap ? ExtrusionFrontBevel : ExtrusionBackBevel) = 0;
}

// The counterpart of SetCap: switching a bevel on forces its cap on and closes the profile, while
// switching it off leaves the cap as it was.
void SetBevel(int command, bool on) {
  (command == ProfileCmdFrontBevel ? ExtrusionFrontBevel : ExtrusionBackBevel) = on ? 1 : 0;
  if (!on) return;
  (command == ProfileCmdFrontBevel ? ProfileFrontCap : ProfileBackCap) = 1;
  CloseOpenProfile();
}

// Zero is a valid count and means a flat body, which forces a closed profile, both caps and no
// bevels. The changed check boxes are brought up to date by SyncPanelChecks at the end of the
// command.
void SetExtrusionSegments(int value) {
  const int old = ExtrusionSegments;
  ExtrusionSegments = std::clamp(value, 0, 999);
  ShowField(ProfileCmdSegments, ExtrusionSegments, 0);
  if (ExtrusionSegments == 0) {
    CloseOpenProfile();
    ProfileFrontCap = ProfileBackCap = 1;
    ExtrusionFrontBevel = ExtrusionBackBevel = 0;
  }
  // The enabled states depend only on whether the count is zero, so they are redone when it enters
  // or leaves zero: 5 to 0 or 0 to 5, but not 5 to 8.
  if (ExtrusionSegments == 0 || old == 0) ApplyPanelEnables();
}

void SetOpen(bool open) {
  // A refusal here just returns; the box the user clicked is set back by SyncPanelChecks.
  if (!Lathe() && ExtrusionSegments == 0) return;
  // Several polygons cannot be opened, but a profile that is already open gets past this test so
  // that it can still be closed.
  if (ProfileOpen == 0 && ProfileLastPolygon > 0) return;
  ProfileOpen = open ? 1 : 0;
  SetProfilePanelEnabled(ProfileCmdNewPolygon, ProfileOpen == 0);
  if (ProfileOpen) {
    // An open outline encloses no area, so caps go off, and with them the extrusion's bevels.
    ProfileFrontCap = ProfileBackCap = 0;
    if (!Lathe()) ExtrusionFrontBevel = ExtrusionBackBevel = 0;
  }
  if (ProfilePointCount > 2) RedrawProfileEditor();
}

// Sets the kind for points still to be added and also converts the current point, if there is one.
// Kind 0 is a line point and 1 a spline point.
void SetPointKind(int kind) {
  ProfileNewPointKind = std::int16_t(kind);
  if (ProfilePointCount > 0 && ProfileCurrentPoint >= 1 && ProfileCurrentPoint <= ProfilePointCount) {
    ProfilePointKind[ProfileCurrentPoint] = std::uint8_t(kind);
    // A line point stores 0 steps; a point turned into a spline takes the step count last used for
    // new ones.
    ProfileSplineSteps[ProfileCurrentPoint] = kind == 1 ? ProfileNewSplineSteps : 0;
  }
  RedrawProfileEditor();
  UpdateProfilePanel();
}

// Checks the object limit first, then drops a polygon that was started but has no points, and only
// then counts points, since the count refers to the current polygon. At least three are needed.
void BuildFromProfile() {
  if (ObjectCount >= MaxObjectCount) {
    ReportOutOfMemory();
    return;
  }
  SetMousePointer(PointerBusy);
  DropEmptyCurrentPolygon();
  if (ProfilePointCount > 2) {
    // Marks the build as coming from the editor; it must be cleared again afterwards, as the
    // builders are shared with other callers.
    ProfileBuildFromEditor = 255;
    if (Lathe()) BuildLatheObject();
    else BuildExtrudedObject();
    RedrawProfileEditor();
    ProfileBuildFromEditor = 0;
  } else {
    ReportProfileTooFewPoints();
  }
  SetMousePointer(PointerNormal);
}

void OpenSpringDialog(int variant) {
  // Both variants demand a profile with no points in any polygon, not just an empty current one.
  if (ProfileTotalPoints != 0) {
    ReportProfileNotEmpty();
    return;
  }
  SpringDialogVariant = std::int16_t(variant);
  RunSpringDialog();
}

void OpenBodyDialog(int mode) {
  if (ProfilePointCount > 2) {
    // The mode has to stay set for the whole dialog: RunProfileBodyDialog picks its layout by it
    // and BuildBody its builder. Mode 1 is the helix and 3 the tube.
    ProfileDialogActive = std::int16_t(mode);
    RunProfileBodyDialog();
    ProfileDialogActive = 0;
  } else {
    ReportProfileTooFewPoints();
  }
}

// The editor's menu items as commands (0 for the ones the frame serves).
int CommandOfMenuItem(int item) {
  // Tube belongs to the extrusion and pattern to the lathe, so each yields 0 in the other variant,
  // and the command hook ignores 0. Item 102 is shared and is told apart later, in
  // HandleProfileEditorCommand.
  switch (item) {
    case 100: return ProfileCmdSaveTemplate;
    case 101: return ProfileCmdLoadTemplate;
    case 102: return ProfileCmdHelixOrSpring;
    case 103: return Lathe() ? 0 : ProfileCmdTube;
    case 104: return Lathe() ? ProfileCmdPattern : 0;
    case 105: return ProfileCmdLeave;
    case 108: return ProfileCmdEllipse;
    default: return 0;
  }
}

// ---- Panel layout ---------------------------------------------------------------

struct PanelLayout {
  // The y member is a running cursor: each maker places its gadget there and moves it down by the
  // gadget's height plus a gap, so the order of calls is the order on screen.
  WindowId window = 0;
  int x = 0, y = 0, width = 0;
  int cw = 8, lh = 16;

  // Each gadget has to pass through here, or DeletePanel would leave it behind. A failed creation
  // (id 0) is not recorded; command 0 is for labels and frames that need no lookup.
  int Keep(int id, int command = 0) {
    if (id == 0) return 0;
    g_made.push_back(id);
    if (command > 0 && command <= MaxPanelCommand) g_gadget[std::size_t(command)] = id;
    return id;
  }
  // A framed group; EndFrame closes it below the last gadget placed in it.
  int frame = 0;
  // The height is a first estimate: with a line height of 16, a caption and 5 rows it is 18 + 100
  // + 4 = 122. EndFrame replaces it by the real one.
  void Frame(const std::string& caption, int rows) {
    const int head = caption.empty() ? 5 : lh + 2;
    frame = Keep(CreateLabelGadget(window, x, y, width, head + rows * (lh + 4) + 4, caption, AlignLeft,
                                   LabelStyleGroupBox));
    y += head;
  }
  void EndFrame() {
    if (frame != 0) {
      // The bottom edge is written directly into the gadget table, so the frame has to be
      // invalidated to be painted at its new size.
      GadgetBottom[std::size_t(frame)] = std::int16_t(y + 1);
      InvalidateGadget(window, frame);
    }
    frame = 0;
    y += 6;
  }
  int Number(int command, const std::string& caption, double value, int decimals, double step, int length = 7) {
    const int id = Keep(CreateNumberFieldGadget(window, command, 1, length, x + cw, y, width - 2 * cw, caption,
                                                FieldText(value, decimals), step),
                        command);
    y += lh + 3;
    return id;
  }
  int Check(int command, const std::string& caption, bool checked) {
    const int id = Keep(CreateButtonGadget(window, command, x + cw, y, width - 2 * cw, lh + 2, caption,
                                           ButtonStyleCheckBox | (checked ? ButtonStyleChecked : 0), 0, "", ""),
                        command);
    // Writes the state table as well as the style, so Checked and SetProfilePanelChecked agree
    // with the box from the start.
    if (id) GadgetChecked[std::size_t(id)] = checked ? 1 : 0;
    y += lh + 1;
    return id;
  }
  int Push(int command, const std::string& caption) {
    const int id = Keep(CreateButtonGadget(window, command, x + cw, y, width - 2 * cw, lh + 4, caption,
                                           ButtonStylePush, 0, "", ""),
                        command);
    y += lh + 7;
    return id;
  }
  int Text(const std::string& text, bool tinted = false) {
    const int id = Keep(tinted ? CreateTintedTextGadget(window, x + cw, y, text) : CreateTextGadget(window, x + cw, y, text));
    y += lh + 2;
    return id;
  }
};

void CreatePanel() {
  const WindowId window = EditMainWindow();
  if (window == 0) return;
  const bool lathe = Lathe();
  const int section = lathe ? LathePanelSection : ExtrusionPanelSection;
  LoadLanguageSection(section, 1, lathe ? 24 : 29);
  // Reads LanguageTexts at each call, so no other section may be loaded until the panel is
  // complete. Numbers up to 20 mean the same in both sections; from 21 on they differ, as the two
  // branches below show.
  const auto t = [](int n) { return LanguageTexts[std::size_t(n)]; };
  PanelLayout p;
  p.window = window;
  p.cw = UiCharWidth;
  p.lh = UiLineHeight;
  p.width = 19 * UiCharWidth;
  p.x = UiCharWidth / 2;
  p.y = EditToolColumnTop() + 4;

  // The heading is a button with command 0, which the command hook discards, so clicking it has no
  // effect.
  p.Keep(CreateButtonGadget(window, 0, 0, p.y, p.width + UiCharWidth, p.lh + 6, t(1),
                            ButtonStyleCaptionColoured, 0, "", ""));
  p.y += p.lh + 10;

  p.Frame(t(2), 5);
  p.Number(ProfileCmdX, "&X", 0, 1, 1);
  p.Number(ProfileCmdY, "&Y   ", 0, 1, 1);
  // Made without p.Number because it starts with no text and a length of 0: just its stepper
  // arrows matter, and the handler reacts to nothing else.
  if (const int id = p.Keep(CreateNumberFieldGadget(window, ProfileCmdStepPoint, 1, 0, p.x + p.cw, p.y,
                                                    p.width - 2 * p.cw, "<-->", "", 1),
                            ProfileCmdStepPoint))
    GadgetTooltip[std::size_t(id)] = t(4);
  p.y += p.lh + 3;
  const int label = p.Keep(CreateTextGadget(window, p.x + p.cw, p.y, t(3)));
  // Placed half a character to the right of the label, whose width varies with the language. If
  // the label could not be made, a fixed column of 12 characters is used.
  g_curveText = p.Keep(CreateTextGadget(window, label ? GadgetRight[std::size_t(label)] + p.cw / 2 : p.x + 12 * p.cw,
                                        p.y, "0"));
  p.y += p.lh + 2;
  p.EndFrame();

  p.Frame(t(5), 2);
  const int group = GetFreeRadioGroupNumber(window);
  const int radioY = p.y;
  for (int kind = 0; kind < 2; ++kind) {
    const int command = kind == 0 ? ProfileCmdLinePoints : ProfileCmdSplinePoints;
    // The image buttons are 28 wide and 32 apart, so the second ends at 60 and the steps field can
    // start at 66.
    const int id = p.Keep(CreateButtonGadget(window, command, p.x + p.cw + kind * 32, radioY, 28, 28, "",
                                             ButtonStyleImage | ButtonStyleRadio |
                                                 (ProfileNewPointKind == kind ? ButtonStyleChecked : 0),
                                             group, kind == 0 ? "ex_linear.bmp" : "ex_spline.bmp",
                                             kind == 0 ? "dex_linear.bmp" : "dex_spline.bmp"),
                          command);
    if (id) GadgetTooltip[std::size_t(id)] = t(kind == 0 ? 6 : 7);
  }
  if (const int id = p.Keep(CreateNumberFieldGadget(window, ProfileCmdSplineSteps, 1, 3, p.x + p.cw + 66, radioY + 4,
                                                    p.width - 2 * p.cw - 66, "", FieldText(ProfileNewSplineSteps, 0), 1),
                            ProfileCmdSplineSteps))
    GadgetTooltip[std::size_t(id)] = t(8);
  p.y = radioY + 30;
  p.EndFrame();

  p.Frame("", 7);
  p.Number(ProfileCmdGridSpacing, t(9), ProfileGridSpacing, 0, 1, 4);
  p.Check(ProfileCmdGrid, t(10), ProfileGridOn == 1);
  p.Check(ProfileCmdSnap, t(11), ProfileSnapOn != 0);
  p.Check(ProfileCmdShowPoints, t(12), ProfileShowPoints != 0);
  p.Check(ProfileCmdBackground, t(13), ProfileBackgroundOn != 0);
  p.Text(t(14), true);
  p.Keep(CreateButtonGadget(window, ProfileCmdBackgroundName, p.x + p.cw, p.y, p.width - 2 * p.cw, p.lh + 6,
                            ShortProfileImageName(ExtrudeBitmap), ButtonStylePush, 0, "", ""),
         ProfileCmdBackgroundName);
  p.y += p.lh + 8;
  p.EndFrame();

  p.Push(ProfileCmdClear, t(16));
  p.Push(ProfileCmdDeletePoint, t(15));
  p.Push(ProfileCmdNewPolygon, t(17));
  p.y += 2;

  p.Frame("", lathe ? 3 : 5);
  p.Check(ProfileCmdFrontCap, t(18), ProfileFrontCap != 0);
  if (!lathe) p.Check(ProfileCmdFrontBevel, t(21), ExtrusionFrontBevel != 0);
  p.Check(ProfileCmdBackCap, t(19), ProfileBackCap != 0);
  if (!lathe) p.Check(ProfileCmdBackBevel, t(22), ExtrusionBackBevel != 0);
  p.Check(ProfileCmdOpen, t(20), ProfileOpen != 0);
  p.EndFrame();

  if (lathe) {
    p.Frame("", 2);
    p.Number(ProfileCmdLatheSegments, t(21), LatheSegments, 0, 1, 5);
    p.Number(ProfileCmdLatheAngle, t(22), LatheAngle, 1, 1, 6);
  } else {
    p.Frame("", 5);
    p.Number(ProfileCmdSegments, t(23), ExtrusionSegments, 0, 1, 5);
    p.Number(ProfileCmdDepth, t(24), ExtrusionDepth, 2, 1, 7);
    p.Number(ProfileCmdBevelDepth, t(27), ExtrusionBevelDepth, 2, 1, 7);
    // The step is 0.01 because the whole range is 0.01 to 1; a step of 1 would jump from one end
    // to the other.
    p.Number(ProfileCmdScale, t(25), ExtrusionScale, 2, 0.01, 6);
    p.Number(ProfileCmdTwist, t(26), ExtrusionTwist, 2, 1, 6);
  }
  p.EndFrame();

  // One row is estimated at the line height plus 4, exactly the height of a push button, so the
  // frame fits from the start and no EndFrame follows.
  p.Frame(t(lathe ? 23 : 28), 1);
  p.Push(ProfileCmdBuild, t(lathe ? 24 : 29));
  g_panelBuilt = true;
}

// Clears the lookup table along with the gadgets, so a later helper call finds 0 and does not
// touch an id that has been deleted or reused.
void DeletePanel() {
  for (int id : g_made) DeleteGadget(id);
  g_made.clear();
  g_gadget.fill(0);
  g_curveText = 0;
  g_panelBuilt = false;
}

// The first pass disables what the loaded profile and parameters rule out.
void FirstPass() {
  ApplyPanelEnables();
  UpdateProfilePanel();
}

// Serves as the loop's pass hook and handles two keys. Delete empties the profile, not just one
// point, and only while no field is being edited, so that it still works as a text key there. The
// key record is cleared first so that the next pass does not act on the same press.
void LeaveEditorPass() {
  if (KeyMessage == MessageKeyDown && KeyCode == VkDelete && GadgetLastEdited == 0) {
    ClearKeyRecord();
    ClearProfile();
  }
  if (KeyMessage == MessageKeyDown && KeyCode == VkF1) ShowHelpContext(Lathe() ? LatheHelpContext : ExtrusionHelpContext);
}

}  // namespace

// ---- Panel helpers ----------------------------------------------------------------------

void SetProfilePanelEnabled(int command, bool enabled) {
  if (const int id = Gadget(command)) SetGadgetEnabled(id, enabled ? 1 : 0);
}

void SetProfilePanelChecked(int command, bool checked) {
  const int id = Gadget(command);
  // Sets only a box that differs, which lets SyncPanelChecks run after each command without
  // touching the rest.
  if (id != 0 && (GadgetChecked[std::size_t(id)] == 1) != checked) SetGadgetChecked(id, checked ? 1 : 0, 1);
}

// Brings an angle into the range above 0 up to and including 360: 450 gives 90, -90 gives 270, and
// 0 or 720 gives 360. Full turns thus come out as exactly 360, which the cap tests compare
// against. A non-finite value leaves the current angle.
double WrapLatheAngle(double value) {
  if (!std::isfinite(value)) return LatheAngle;
  double angle = std::fmod(value, 360.0);
  if (angle <= 0) angle += 360;
  return angle;
}

std::string ShortProfileImageName(const std::string& name) {
  if (name.size() <= 17) return name;
  // Three dots and the last 14 characters make 17 again, the longest name shown whole. The end is
  // kept because it holds the extension.
  return "..." + name.substr(name.size() - 14);
}

// Shows the current point, or zeros and disabled fields when there is none. It also writes back:
// the kind and steps of the current point become the defaults for new points, so selecting a point
// changes what is drawn next.
void UpdateProfilePanel() {
  const bool hasPoint = ProfilePointCount > 0 && ProfileCurrentPoint >= 1 && ProfileCurrentPoint <= ProfilePointCount;
  ShowField(ProfileCmdX, hasPoint ? ProfileX[ProfileCurrentPoint] : 0, 1);
  ShowField(ProfileCmdY, hasPoint ? ProfileY[ProfileCurrentPoint] : 0, 1);
  for (int command : {ProfileCmdX, ProfileCmdY, ProfileCmdStepPoint}) SetProfilePanelEnabled(command, hasPoint);
  if (hasPoint) {
    const int kind = ProfilePointKind[ProfileCurrentPoint] != 0 ? 1 : 0;
    if (kind != ProfileNewPointKind) {
      ProfileNewPointKind = std::int16_t(kind);
      if (const int id = Gadget(kind == 0 ? ProfileCmdLinePoints : ProfileCmdSplinePoints)) SelectRadioGadget(id, 1);
    }
  }
  if (hasPoint && ProfilePointKind[ProfileCurrentPoint] != 0) {
    // A spline point stored with fewer than 3 steps is shown as 3, and 3 becomes the default too;
    // the point's own entry is left alone.
    const std::uint8_t steps = std::clamp<std::uint8_t>(ProfileSplineSteps[ProfileCurrentPoint], 3, 255);
    ProfileNewSplineSteps = steps;
    ShowField(ProfileCmdSplineSteps, steps, 0);
    SetProfilePanelEnabled(ProfileCmdSplineSteps, true);
  } else if (!hasPoint && ProfileNewPointKind == 1) {
    // With no point selected but the spline kind chosen, the field edits the default for points to
    // come. In the remaining case, a line point or line mode, it shows 0 and is disabled.
    ShowField(ProfileCmdSplineSteps, ProfileNewSplineSteps, 0);
    SetProfilePanelEnabled(ProfileCmdSplineSteps, true);
  } else {
    ShowField(ProfileCmdSplineSteps, 0, 0);
    SetProfilePanelEnabled(ProfileCmdSplineSteps, false);
  }
  if (g_curveText) SetTextGadgetTextAndSize(g_curveText, std::to_string(CountProfileCurvePoints()));
}

bool ChooseProfileBackgroundImage() {
  LoadLanguageSection(86, 1, 1);
  // Emptied first so that a path left from an earlier file dialog is not mistaken for a choice
  // made in this one.
  CurrentFilePath.clear();
  SelectImageFile(MainWindowNumber, LanguageTexts[1]);
  const std::string path = CurrentFilePath;
  if (path.empty() || ValidateFilePath(path, false, false) == 0) return false;
  const std::string name = FileNameOf(path);
  // Only the bare file name is kept and compared, so picking the same name again counts as no
  // change. A true result tells the caller that the loaded bitmap is out of date.
  if (name.empty() || name == ExtrudeBitmap) return false;
  ExtrudeBitmap = name;
  if (const int id = Gadget(ProfileCmdBackgroundName)) SetGadgetCaption(id, ShortProfileImageName(name));
  return true;
}

void BuildProfileEditorPanel(int build) {
  if (build) CreatePanel();
  else DeletePanel();
}

// Most cases follow one pattern: read the typed or checked state, limit it, store it, write it
// back to the field and redraw if the drawing depends on it. Breaking out of the switch leads to
// SyncPanelChecks; only ProfileCmdLeave returns past it.
void HandleProfileEditorCommand(int command) {
  switch (command) {
    case ProfileCmdX:
    case ProfileCmdY: {
      if (ProfileCurrentPoint < 1 || ProfileCurrentPoint > ProfilePointCount) break;
      // A reference into the 1-based coordinate array, so the edit lands in the profile itself.
      // Text that is not a number keeps the old coordinate.
      double& value = (command == ProfileCmdX ? ProfileX : ProfileY)[ProfileCurrentPoint];
      value = std::clamp(Typed(value), -9999.9, 9999.9);
      ShowField(command, value, 1);
      RedrawProfileEditor();
      UpdateProfilePanel();
      break;
    }
    case ProfileCmdGrid:
      ProfileGridOn = Checked(command) ? 1 : 0;
      RedrawProfileEditor();
      break;
    case ProfileCmdSnap: ProfileSnapOn = Checked(command) ? 1 : 0; break;
    case ProfileCmdShowPoints:
      ProfileShowPoints = Checked(command) ? 1 : 0;
      RedrawProfileEditor();
      break;
    case ProfileCmdDeletePoint:
      if (ProfilePointCount > 0) DeleteProfilePoint();
      break;
    case ProfileCmdStepPoint:
      if (GadgetPressPart == PressStepperDown || GadgetPressPart == PressStepperUp)
        StepProfileCurrentPoint(GadgetPressPart == PressStepperUp ? 1 : 0);
      break;
    case ProfileCmdClear: ClearProfile(); break;
    case ProfileCmdNewPolygon:
      StartProfilePolygon();
      // From the second polygon on the profile can no longer be opened, so the box is disabled at
      // once.
      if (ProfileLastPolygon >= 1) SetProfilePanelEnabled(ProfileCmdOpen, false);
      RedrawProfileEditor();
      break;
    case ProfileCmdSegments: SetExtrusionSegments(int(TypedInteger(ExtrusionSegments))); break;
    case ProfileCmdGridSpacing:
      ProfileGridSpacing = int(std::clamp(TypedInteger(ProfileGridSpacing), 5.0, 100.0));
      ShowField(command, ProfileGridSpacing, 0);
      RedrawProfileEditor();
      break;
    case ProfileCmdDepth:
      ExtrusionDepth = std::clamp(Typed(ExtrusionDepth), 0.01, 999.99);
      ShowField(command, ExtrusionDepth, 2);
      break;
    case ProfileCmdBackground:
      ProfileBackgroundOn = Checked(command) ? 1 : 0;
      if (!ProfileBackgroundOn && ProfileBackgroundBitmap != 0) {
        // The handle is set to 0 after the release; otherwise DestroyProfileViewport would delete
        // the same bitmap a second time.
        DeleteObject(ProfileBackgroundBitmap);
        ProfileBackgroundBitmap = 0;
      }
      RedrawProfileEditor();
      break;
    case ProfileCmdBackgroundName:
      // While the background is off there is no bitmap to replace, since switching it off has
      // released it; the new name alone is kept.
      if (ChooseProfileBackgroundImage() && ProfileBackgroundOn) {
        if (ProfileBackgroundBitmap != 0) DeleteObject(ProfileBackgroundBitmap);
        ProfileBackgroundBitmap = 0;
        RedrawProfileEditor();
      }
      break;
    case ProfileCmdScale:
      ExtrusionScale = std::clamp(Typed(ExtrusionScale), 0.01, 1.0);
      ShowField(command, ExtrusionScale, 2);
      break;
    case ProfileCmdTwist:
      ExtrusionTwist = std::clamp(Typed(ExtrusionTwist), 0.0, 90.0);
      ShowField(command, ExtrusionTwist, 2);
      break;
    case ProfileCmdFrontCap:
    case ProfileCmdBackCap: SetCap(command, Checked(command)); break;
    case ProfileCmdLatheSegments:
      LatheSegments = std::int16_t(std::clamp(TypedInteger(LatheSegments), 3.0, 999.0));
      ShowField(command, LatheSegments, 0);
      break;
    case ProfileCmdLatheAngle:
      LatheAngle = WrapLatheAngle(Typed(LatheAngle));
      ShowField(command, LatheAngle, 1);
      // A full turn has no ends, so the caps go off before ApplyPanelEnables disables their boxes.
      if (LatheAngle == 360) ProfileFrontCap = ProfileBackCap = 0;
      ApplyPanelEnables();
      break;
    case ProfileCmdLinePoints: SetPointKind(0); break;
    case ProfileCmdSplinePoints: SetPointKind(1); break;
    case ProfileCmdSplineSteps:
      ProfileNewSplineSteps = std::uint8_t(std::clamp(TypedInteger(ProfileNewSplineSteps), 3.0, 255.0));
      ShowField(command, ProfileNewSplineSteps, 0);
      // The steps apply to the current point only if it is a spline point; a line point keeps its
      // 0 and just the default changes.
      if (ProfileCurrentPoint >= 1 && ProfileCurrentPoint <= ProfilePointCount &&
          ProfilePointKind[ProfileCurrentPoint] != 0)
        ProfileSplineSteps[ProfileCurrentPoint] = ProfileNewSplineSteps;
      RedrawProfileEditor();
      UpdateProfilePanel();
      break;
    case ProfileCmdFrontBevel:
    case ProfileCmdBackBevel: SetBevel(command, Checked(command)); break;
    case ProfileCmdBevelDepth:
      ExtrusionBevelDepth = std::clamp(Typed(ExtrusionBevelDepth), -99.99, 99.99);
      ShowField(command, ExtrusionBevelDepth, 2);
      break;
    case ProfileCmdOpen: SetOpen(Checked(command)); break;
    case ProfileCmdBuild: BuildFromProfile(); break;
    // Zero is the signal to leave: the command hook in RunProfileEditor sets another value before
    // the call and ends the loop when it finds 0 afterwards.
    case ProfileCmdLeave: ProfileEditorCommand = 0; return;
    case ProfileCmdEllipse: OpenSpringDialog(0); break;
    case ProfileCmdHelixOrSpring:
      if (Lathe()) {
        OpenSpringDialog(1);
      } else {
        DropEmptyCurrentPolygon();
        OpenBodyDialog(1);
      }
      break;
    case ProfileCmdPattern:
      if (!Lathe()) break;
      DropEmptyCurrentPolygon();
      if (ProfilePointCount > 2) RunPatternDialog();
      else ReportProfileTooFewPoints();
      break;
    case ProfileCmdTube:
      if (Lathe()) break;
      // A tube needs a single polygon. A second one that was started but has no points is dropped
      // first, so it does not cause a refusal.
      if (ProfileLastPolygon == 1 && ProfileCurrentPolygon == 1 && ProfilePointCount == 0) DropEmptyCurrentPolygon();
      if (ProfileLastPolygon == 0) OpenBodyDialog(3);
      else ReportSinglePolygonRequired();
      break;
    case ProfileCmdSaveTemplate: RunProfileTemplateCommand(1); break;
    case ProfileCmdLoadTemplate:
      RunProfileTemplateCommand(2);
      // A loaded template can change points and settings alike, so the enabled states, the drawing
      // and the fields are all renewed.
      ApplyPanelEnables();
      RedrawProfileEditor();
      UpdateProfilePanel();
      break;
    default: break;
  }
  SyncPanelChecks();
}

// ---- Control ------------------------------------------------------------------------------

void CreateProfileViewport() {
  // The position comes from a hook. Without the hook the size stays 0 and no control is made. The
  // window is stored before events are attached, so handlers find it set.
  const WindowId main = EditMainWindow();
  if (main == 0) return;
  int left = 0, top = 0, width = 0, height = 0;
  if (GeneratorsHookTable.profileViewportArea)
    GeneratorsHookTable.profileViewportArea(&left, &top, &width, &height);
  if (width <= 0 || height <= 0) return;
  const WindowId control = CreateControl(main, ControlSurface, "ExViewport", 0, left, top, width, height, 0);
  if (control == 0) return;
  ProfileViewportWindow = control;
  if (GeneratorsHookTable.attachProfileViewportEvents)
    GeneratorsHookTable.attachProfileViewportEvents(control);
  const SizeI client = ClientSize(control);
  // The back buffer matches the client area but is at least 1 by 1, so an empty area still asks
  // for a bitmap of valid size.
  ProfileBackBuffer = CreateCompatibleBitmap(WindowDc(control), std::max(1, client.width), std::max(1, client.height));
  UpdateProfileOrigin();
}

// Handles are set to 0 after use, so a second call does nothing. The window is checked for
// existence because it may already have gone with its parent.
void DestroyProfileViewport() {
  if (ProfileBackgroundBitmap != 0) DeleteObject(ProfileBackgroundBitmap);
  if (ProfileBackBuffer != 0) DeleteObject(ProfileBackBuffer);
  ProfileBackgroundBitmap = ProfileBackBuffer = 0;
  if (ProfileViewportWindow != 0 && WindowExists(ProfileViewportWindow)) DestroyControl(ProfileViewportWindow);
  ProfileViewportWindow = 0;
}

// The order matters: the undo flag is cleared before anything can be built, the store is emptied
// before the variant's profile is restored, and point kinds are normalised before the panel reads
// them. File drops are off for the whole run and come back at the end.
void RunProfileEditor() {
  UndoStepPending = 0;
  GadgetLastEdited = 0;
  AcceptDrops(MainWindowNumber, false);
  ClearProfileStore();
  RestoreVariantProfile();
  NormaliseProfilePointKinds();

  BuildProfileEditorPanel(1);
  RedrawProfileEditor();
  ModeLoopHooks hooks;
  hooks.command = [](int command) {
    if (command == ModeChangeCommand) {
      ModeLoopMessage = 0;
      return;
    }
    // Menu items 100 to 108 are translated into panel commands; an item that does not apply
    // becomes 0 and is dropped by the next test.
    if (command >= 100 && command <= 108) command = CommandOfMenuItem(command);
    if (command <= 0) return;
    ProfileEditorCommand = CommandMessage;
    HandleProfileEditorCommand(command);
    if (ProfileEditorCommand == 0) ModeLoopMessage = 0;
  };
  hooks.firstPass = FirstPass;
  hooks.pass = LeaveEditorPass;
  RunModeLoop(hooks);
  BuildProfileEditorPanel(0);

  SaveVariantProfile();
  SetMousePointer(PointerNormal);
  // The bevels do not outlast the editor, although the profile itself has just been saved for the
  // next run.
  ExtrusionFrontBevel = ExtrusionBackBevel = 0;
  // Set when something was built during the run. However many objects that made, one undo step is
  // pushed, and the newest object, at index ObjectCount, becomes the selection.
  if (UndoStepPending) {
    SelectOnlyObject(ObjectCount);
    RefreshHierarchyBox();
    SetAllViewportRedrawFlags(true);
    PushUndoStep(GeneralTexts[Lathe() ? 57 : 56]);
    UndoStepPending = 0;
  }
  DestroyProfileViewport();
  AcceptDrops(MainWindowNumber, true);
}

}  // namespace hv
