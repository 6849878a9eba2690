// Help, the save question, New and Exit (help.h).

#include "app/help.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "animation/animation_modes.h"
#include "animation/evaluation.h"
#include "app/main_events.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/modes.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "core/requests.h"
#include "persist/file_checks.h"
#include "persist/file_commands.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/undo.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/render_control.h"
#include "scenetree/hierarchy_box.h"
#include "ui/fields.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

// ---- Help pages --------------------------------------------------------------

struct HelpTopic {
  int context;
  const char* page;
};

// The page of every context that a window's F1 or the Help menu opens,
// ascending by context.
constexpr std::array<HelpTopic, 39> HelpTopics = {{
    {4, "project_information.html"},
    {6, "project_browser.html"},
    {15, "modelling_mode.html"},
    {18, "edit_mode.html"},
    {20, "scale_tool.html"},
    {21, "rotate_tool.html"},
    {22, "extrusion_profile.html"},
    {27, "helix_body.html"},
    {28, "tube_body.html"},
    {29, "lathe_profile.html"},
    {31, "ellipse_dialog.html"},
    {32, "pattern_dialog.html"},
    {33, "formula_surface.html"},
    {35, "analytic_primitives.html"},
    {37, "exchange_dialogs.html"},
    {38, "fire_dialog.html"},
    {40, "interface_colours.html"},
    {46, "camera_mode.html"},
    {47, "render_settings.html"},
    {56, "ground_plane.html"},
    {58, "text_tool.html"},
    {59, "point_facet_editing.html"},
    {71, "particle_systems.html"},
    {72, "animation_player.html"},
    {79, "mesh_primitives.html"},
    {80, "deformation_mode.html"},
    {91, "nurbs_patch.html"},
    {94, "object_properties.html"},
    {99, "colour_map_editor.html"},
    {100, "spring_dialog.html"},
    {160, "light_editor.html"},
    {170, "background_editor.html"},
    {180, "animation_editor.html"},
    {200, "material_editor.html"},
    {250, "main_window.html"},
    {370, "landscape_generator.html"},
    {630, "bone_tool.html"},
    {660, "options.html"},
    {0, nullptr},
}};
constexpr int HelpTopicCount = static_cast<int>(HelpTopics.size()) - 1;

// Nothing opened the page (no browser, or the page is missing): say so,
// with the page's path, so that the user can open it some other way.
void ReportPageNotOpened(const std::string& path) {
  LoadLanguageSection(HelpNotOpenedSection, 1, 2);
  QueueAlert(LanguageTexts[1] + "|" + LanguageTexts[2] + "|" + path + "||");
}

void OpenHelpPage(const std::string& page) {
  if (HelpFolder.empty()) return;
  const std::string path = HelpFolder + (page.empty() ? "index.html" : page);
  if (!OpenLocalPage(path)) ReportPageNotOpened(path);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The path of a "file://" address as the opener was given it (the anchor
// left off); "" for any other address.
std::string PathOfFileAddress(const std::string& address) {
  constexpr std::string_view scheme = "file://";
  if (address.compare(0, scheme.size(), scheme) != 0) return "";
  std::string path;
  for (std::size_t i = scheme.size(); i < address.size() && address[i] != '#'; ++i) {
    if (address[i] == '%' && i + 2 < address.size() && HexValue(address[i + 1]) >= 0 &&
        HexValue(address[i + 2]) >= 0) {
      path.push_back(char(HexValue(address[i + 1]) * 16 + HexValue(address[i + 2])));
      i += 2;
    } else {
      path.push_back(address[i]);
    }
  }
  return path;
}

}  // namespace

// ---- Help ----------------------------------------------------------------------

std::string HelpPageOfContext(int context) {
  for (int i = 0; i < HelpTopicCount; ++i)
    if (HelpTopics[i].context == context) return HelpTopics[i].page;
  return "";
}

const int* HelpContexts(int* count) {
  static const auto contexts = [] {
    std::array<int, HelpTopicCount> list{};
    for (int i = 0; i < HelpTopicCount; ++i) list[i] = HelpTopics[i].context;
    return list;
  }();
  *count = HelpTopicCount;
  return contexts.data();
}

void ReportLateHelpFailures() {
  for (const std::string& address : TakeLateOpenerFailures()) {
    const std::string path = PathOfFileAddress(address);
    if (!path.empty()) ReportPageNotOpened(path);
  }
}

void ShowHelp(int code, int context) {
  if (code == HelpContextCode) {
    OpenHelpPage(HelpPageOfContext(context));
  } else if (code == MenuItemHelpContents) {
    OpenHelpPage("index.html");
  } else if (code == MenuItemHelpContext) {
    OpenHelpPage(HelpPageOfContext(ContextHelpContext));
  } else if (code == HelpCloseAllCode) {
    // The pages are shown by the desktop's browser, whose windows are the
    // user's: there is nothing of ours to close.
  }
}

// ---- The save question -----------------------------------------------------------

int AskToSaveChanges() {
  if (!SceneModified) return SaveQuestionContinue;
  LoadLanguageSection(205, 1, 2);
  // The question must be seen over the main window.
  if (RenderWindowOpen && FormExists(RenderWindowNumber) && !FormIsMinimised(RenderWindowNumber))
    ShowForm(RenderWindowNumber, ShowMinimised);
  const std::string text = LanguageTexts[1] + ProjectName + LanguageTexts[2];
  const int answer = QuestionBox(text, ProgramTitleText, QuestionYesNoCancel, IconExclamation, 2);
  if (answer == AnswerNo) return SaveQuestionContinue;
  if (answer != AnswerYes) return SaveQuestionCancel;
  RunFileCommand(MenuItemSave);
  // Going on needs a save that really happened: a usable path (a cancelled
  // dialog leaves none, a read-only file is reported here) and a writer that
  // finished, which clears SceneModified. A full disk or a write error keeps
  // the program open with the scene as it is.
  if (ValidateFilePath(CurrentFilePath, true, false) != 1) return SaveQuestionCancel;
  if (SceneModified) return SaveQuestionCancel;
  return SaveQuestionContinue;
}

// ---- New and Exit ------------------------------------------------------------------

void NewProject() {
  if (AskToSaveChanges() != SaveQuestionContinue) return;
  ClearScene();
  if (FrameField != 0) SetFieldGadgetText(FrameField, std::to_string(CurrentFrame));
  UpdateFrameSlider();
  CreateDefaultSceneObjects();
  ProjectHasName = 0;
  ProjectName = DefaultProjectName;
  const auto cut = ProjectPath.find_last_of("/\\");
  if (cut != std::string::npos) ProjectPath = ProjectPath.substr(0, cut + 1) + ProjectName;
  UpdateMainWindowTitle();
  // Drawn at once: the box would show the old project's path until the
  // next repaint of the side panel.
  ShowProjectPathInSidePanel();
  PushUndoStep(GeneralTexts[79]);
  RefreshHierarchyBox();
  SceneModified = 0;
}

void ExitProgram() {
  if (RenderBusy) {
    // The scene is in camera space and the workers still run: stop the
    // work and ask again once it has unwound, as the close box waits for.
    RequestRenderStop();
    MenuCommandPending = 255;
    PendingMenuCommandId = ExitItemOfState();
    return;
  }
  if (AskToSaveChanges() != SaveQuestionContinue) return;
  ShutdownProgram();
}

}  // namespace hv
