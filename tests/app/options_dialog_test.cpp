// The Options and project information dialogs: values clamped and shown
// clamped, a shorter recent list, fewer undo steps, the temporary folder
// choice, the page kept between openings, the settings written at close,
// the counts of the project information and the path shortener.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/defaults.h"
#include "ui/dialog_hosts.h"
#include "app/options_dialog.h"
#include "app/project_info.h"
#include "app/startup.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "frame_support.h"
#include "persist/scene_reset.h"
#include "persist/settings_file.h"
#include "persist/undo.h"
#include "persist/undo_history.h"
#include "platform/system.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"

namespace hv {
namespace {

// The tests drive the dialogs through their command handler and check both the option variables
// and what the gadgets show. WithDialog opens a dialog and runs a callback while it is up; inside
// it, Enter hands a value to HandleOptionsCommand, and GadgetOf and Shown look the answer up in
// the gadget registry. The options are plain globals shared by the tests, so SetUp assigns the
// ones they rely on. Gadgets can only be inspected inside the callback, whereas the variables keep
// their values after the dialog has closed.
class OptionsDialogTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A fixed figure of 2^31 bytes keeps the results independent of the machine's memory; TearDown
    // lifts it again.
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    // The zeros go in first, because the loop also covers row 0, which the next line then marks as
    // not placed.
    for (auto& row : DialogPosition) row.fill(0);
    DialogPosition[0].fill(DialogNotPlaced);
    SettingsFile = home_ / "config/Halvestra/qz120.dat";
    std::filesystem::create_directories(home_ / "config/Halvestra");
    // RecentCount is the highest index in use, not a length: 5 stands for the six entries 0 to 5.
    RecentCount = 5;
    RecentProjects = {};
    UndoMax = 20;
    UndoMemoryMax = 500;
    JpgQuality = 10;
    OwnTempFolderOn = 0;
    TempFolder.clear();
    AdministratorOrOldSystem = 255;
    OptionsPage = 0;
    ClearUndoHistory();
  }
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    SetAvailableMemoryOverride(std::nullopt);
    FrameTest::TearDown();
  }

  // Opens the dialog and runs `act` in its first pass, then closes it by
  // its close box (which acts as OK).
  static void WithDialog(void (*show)(), const std::function<void()>& act) {
    test::WithDialogIn(DialogHostWindow, show, act);
  }

  // The dialog's gadget with the command, 0 when it is not shown.
  static int GadgetOf(int command) {
    // Rows count from 1. The window is compared as well as the command, so a gadget of another
    // window is not taken for one of the dialog's.
    for (int row = 1; row <= GadgetCount; ++row)
      if (GadgetRegistry[row][RegistryWindow] == DialogHostWindow && GadgetRegistry[row][RegistryCommand] == command)
        return GadgetRegistry[row][RegistryId];
    return 0;
  }
  static std::string Shown(int command) {
    const int id = GadgetOf(command);
    // A missing gadget yields a text that no number can equal, so a comparison with an expected
    // value fails.
    return id != 0 ? GadgetValueText[id] : "<none>";
  }
  static void Enter(int command, double value) {
    // The typed value travels in a global, so it has to be in place before the command is handled.
    // Commands without a number, such as the folder choices, pass 0.
    GadgetResultNumber = value;
    HandleOptionsCommand(command);
  }
};

TEST_F(OptionsDialogTest, NumbersAreClampedAndShownClamped) {
  struct Case {
    int command;
    double typed;
    const char* shown;
    std::function<bool()> holds;
  };
  // The variables are offset from the numbers shown. A recent length of 11 is cut to 10 and stored
  // as 9, the highest index; 100 undo steps are cut to 98 and stored as 99, and 3 are raised to 5
  // and stored as 6.
  const std::vector<Case> general = {
      {OptionsRecentLength, 0, "1", [] { return RecentCount == 0; }},
      {OptionsRecentLength, 11, "10", [] { return RecentCount == 9; }},
      {OptionsRecentLength, 10.9, "10", [] { return RecentCount == 9; }},
      {OptionsUndoSteps, 100, "98", [] { return UndoMax == 99; }},
      {OptionsUndoSteps, 3, "5", [] { return UndoMax == 6; }},
      {OptionsUndoMemory, 100, "128", [] { return UndoMemoryMax == 128; }},
      {OptionsUndoMemory, 5000, "2047", [] { return UndoMemoryMax == 2047; }},
  };
  const std::vector<Case> image = {
      {OptionsJpgQuality, 0.6, "1", [] { return JpgQuality == 1; }},
      {OptionsJpgQuality, 100.4, "100", [] { return JpgQuality == 100; }},
      {OptionsJpgQuality, 55, "55", [] { return JpgQuality == 55; }},
  };
  std::vector<std::string> failures;
  WithDialog(ShowOptionsDialog, [&] {
    auto check = [&](const std::vector<Case>& cases) {
      for (const Case& c : cases) {
        Enter(c.command, c.typed);
        if (Shown(c.command) != c.shown || !c.holds())
          failures.push_back(std::to_string(c.command) + " " + std::to_string(c.typed) + " shows " +
                             Shown(c.command));
      }
    };
    check(general);
    // Only the gadgets of the current page exist, so the general cases have to run before this
    // switch and the image cases after it.
    HandleOptionsCommand(OptionsFirstTab + 2);  // the image page
    EXPECT_EQ(GadgetOf(OptionsRecentLength), 0);
    check(image);
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_FALSE(FormExists(DialogHostWindow));

  // The settings are written when the dialog closes.
  UndoMax = 20;
  // UndoMax was just set to 20, so the 6 below can only come from the file. It is what the last
  // undo case left: 3 raised to 5, stored as 6.
  LoadSettingsFile();
  EXPECT_EQ(UndoMax, 6);
  EXPECT_EQ(JpgQuality, 55);
}

TEST_F(OptionsDialogTest, AShorterRecentListEmptiesTheEntriesPastItsEnd) {
  for (int k = 0; k <= 5; ++k) RecentProjects[k] = "/p/" + std::to_string(k) + ".qzo";
  WithDialog(ShowOptionsDialog, [] { Enter(OptionsRecentLength, 3); });
  // A length of 3 is stored as highest index 2, so entries 0 to 2 stay.
  EXPECT_EQ(RecentCount, 2);
  for (int k = 0; k <= 2; ++k) EXPECT_EQ(RecentProjects[k], "/p/" + std::to_string(k) + ".qzo");
  for (int k = 3; k <= 9; ++k) EXPECT_TRUE(RecentProjects[k].empty()) << k;
}

TEST_F(OptionsDialogTest, FewerUndoStepsDropTheOldestAndKeepTheCurrentState) {
  // Room for 99 keeps all 30 pushes, so the later drop comes from the dialog alone.
  UndoMax = 99;
  for (int k = 0; k < 30; ++k) PushUndoStep("step " + std::to_string(k));
  // Two steps undone: the scene is at step 28 (title "step 27").
  UndoCurrent = 28;
  WithDialog(ShowOptionsDialog, [] { Enter(OptionsUndoSteps, 10); });
  // Ten steps are stored as 11 states. Of the 30 states the oldest 19 go, so old state 20, titled
  // "step 19", becomes number 1 and the current state moves from 28 to 9.
  EXPECT_EQ(UndoMax, 11);
  EXPECT_EQ(UndoCount, 11);
  EXPECT_EQ(UndoTitle[1], "step 19");
  ASSERT_GE(UndoCurrent, 1);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCurrent)], "step 27");
  // The log names the steps kept, not those dropped.
  ActivityLogRecord log;
  ASSERT_TRUE(ParseActivityLog(test::ReadWholeFile(ActivityLogFile()), log));
  EXPECT_EQ(log.steps.size(), 11u);
}

TEST_F(OptionsDialogTest, TheOwnTemporaryFolderNeedsAFolder) {
  const std::string folder = home_ / "scratch";
  std::filesystem::create_directories(folder);
  int folderDialogs = 0;
  bool systemChecked = false;
  WithDialog(ShowOptionsDialog, [&] {
    // An empty path makes the folder dialog return nothing; the choice must then fall back to the
    // system folder.
    script.dialogPath.clear();
    Enter(OptionsOwnTemp, 0);
    // Counted before the second attempt, so the expected 1 covers only the attempt without a
    // folder.
    for (const DialogRequest& r : script.asked) folderDialogs += r.kind == DialogKind::Folder;
    systemChecked = GadgetChecked[GadgetOf(OptionsSystemTemp)] == 1;
    EXPECT_EQ(OwnTempFolderOn, 0);
    script.dialogPath = folder;
    Enter(OptionsOwnTemp, 0);
  });
  EXPECT_EQ(folderDialogs, 1);
  EXPECT_TRUE(systemChecked);
  EXPECT_EQ(OwnTempFolderOn, 1);
  EXPECT_EQ(TempFolder, folder + "/");

  // Without the right to write the program folder the choice is closed.
  AdministratorOrOldSystem = 0;
  // Starting at -1 tells a callback that never ran from a gadget that is disabled.
  int ownEnabled = -1;
  WithDialog(ShowOptionsDialog, [&] { ownEnabled = GadgetEnabled[GadgetOf(OptionsOwnTemp)]; });
  EXPECT_EQ(ownEnabled, 0);
}

TEST_F(OptionsDialogTest, ReopeningShowsThePageShownLast) {
  WithDialog(ShowOptionsDialog, [] { HandleOptionsCommand(OptionsFirstTab + 1); });
  EXPECT_EQ(OptionsPage, 1);
  int folderButtons = 0;
  // No tab is chosen in this opening, so the six folder buttons appear only if page 1 was
  // remembered.
  WithDialog(ShowOptionsDialog, [&] {
    for (int k = 0; k < 6; ++k) folderButtons += GadgetOf(OptionsFirstBitmapFolder + k) != 0;
  });
  EXPECT_EQ(folderButtons, 6);
}

TEST_F(OptionsDialogTest, ProjectInformationCountsTheObjectSlots) {
  ClearScene();
  CreateDefaultSceneObjects();
  ASSERT_EQ(ObjectCount, 4);
  std::vector<std::string> texts;
  WithDialog(ShowProjectInfoDialog, [&] {
    for (int row = 1; row <= GadgetCount; ++row)
      if (GadgetRegistry[row][RegistryWindow] == DialogHostWindow)
        texts.push_back(GadgetCaption[GadgetRegistry[row][RegistryId]]);
  });
  auto has = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  // With 4 of the 5000 slots in use, the count is padded to "004" and 4996 remain free.
  EXPECT_TRUE(has("5000"));
  EXPECT_TRUE(has("004"));
  EXPECT_TRUE(has("4996"));
  EXPECT_TRUE(has(FormatPaddedInt(0, 6, ObjectLastPoint[4])));
  // LanguageTexts is a shared buffer, so the section is loaded right before entry 6 is read.
  LoadLanguageSection(82, 1, 9);
  EXPECT_TRUE(has(LanguageTexts[6] + FormatPaddedInt(0, 3, KeyCapacity)));
  EXPECT_FALSE(FormExists(DialogHostWindow));
}

TEST(ShortenPathText, KeepsShortTextsAndCutsLongOnesInTheMiddle) {
  const std::string path = "/home/someone/projects/halvestra/scenes/garden.qzo";
  ASSERT_EQ(path.size(), 50u);
  const std::string shortened = ShortenPathText(path, 40);
  EXPECT_EQ(shortened.size(), 40u);
  // Six characters in front, three dots and the last 31 make 40; the tail starts at index 50 - 31
  // = 19.
  EXPECT_EQ(shortened, path.substr(0, 6) + "..." + path.substr(50 - 31));
  EXPECT_EQ(ShortenPathText(path, 50), path);
  // A limit of 2 has no room for the dots, so the text is simply cut.
  EXPECT_EQ(ShortenPathText("abc", 2), "ab");
}

}  // namespace
}  // namespace hv
