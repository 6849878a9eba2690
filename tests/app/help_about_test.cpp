// Help pages by context, the About box's logo frames and timing, and its
// close box.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "app/about.h"
#include "app/defaults.h"
#include "ui/dialog_hosts.h"
#include "app/help.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/startup.h"
#include "frame_support.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/alerts.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"
#include "ui/hooks.h"

namespace hv {
namespace {

using test::FrameTest;

using HelpAboutTest = FrameTest;

const std::string HelpSource = std::string(HV_TEST_DATA) + "/../../resources/help/";

TEST_F(HelpAboutTest, EveryContextHasAPageThatTheContentsLinkTo) {
  const std::string index = test::ReadWholeFile(HelpSource + "index.html");
  ASSERT_FALSE(index.empty());
  int count = 0;
  const int* contexts = HelpContexts(&count);
  EXPECT_GE(count, 30);
  std::set<std::string> pages;
  for (int i = 0; i < count; ++i) {
    const std::string page = HelpPageOfContext(contexts[i]);
    SCOPED_TRACE(contexts[i]);
    ASSERT_FALSE(page.empty());
    EXPECT_TRUE(std::filesystem::exists(HelpSource + page));
    EXPECT_NE(index.find("href=\"" + page + "\""), std::string::npos);
    pages.insert(page);
  }
  EXPECT_EQ(pages.size(), std::size_t(count));
  // The contexts of this frame's own windows.
  for (int context : {250, 660, 4}) EXPECT_FALSE(HelpPageOfContext(context).empty());
}

TEST_F(HelpAboutTest, ShowHelpOpensThePageOfItsCode) {
  HelpFolder = MakeProgramFolder() + "help/";
  test::WriteFile(HelpFolder + "light_editor.html", "x");
  test::WriteFile(HelpFolder + "main_window.html", "x");
  ShowHelp(HelpContextCode, 160);
  ShowHelp(MenuItemHelpContext, 0);
  ShowHelp(MenuItemHelpContents, 0);
  // A context without a page of its own opens the contents.
  ShowHelp(HelpContextCode, 12345);
  // Closing and unknown codes open nothing; a missing page shows nothing.
  ShowHelp(HelpCloseAllCode, 0);
  ShowHelp(7, 160);
  ShowHelp(HelpContextCode, 200);
  EXPECT_EQ(opened, (std::vector<std::string>{"file://" + HelpFolder + "light_editor.html",
                                              "file://" + HelpFolder + "main_window.html",
                                              "file://" + HelpFolder + "index.html",
                                              "file://" + HelpFolder + "index.html"}));
}

TEST_F(HelpAboutTest, APageThatNothingOpensIsReportedWithItsPath) {
  HelpFolder = MakeProgramFolder() + "help/";
  test::WriteFile(HelpFolder + "light_editor.html", "x");
  // The real launch, with an opener that fails as xdg-open does on a
  // desktop without a browser.
  SetOpenerOverride(nullptr);
  SetOpenerProgram("false");
  ShowHelp(HelpContextCode, 160);
  SetOpenerProgram("");
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_NE(AlertQueue[1].find(HelpFolder + "light_editor.html"), std::string::npos) << AlertQueue[1];
  EXPECT_NE(AlertQueue[1].find("could not be shown"), std::string::npos) << AlertQueue[1];

  // A page that is missing is reported the same way; one that opens is not.
  AlertQueueCount = 0;
  SetOpenerOverride([this](const std::string& target) { opened.push_back(target); });
  ShowHelp(HelpContextCode, 200);
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_NE(AlertQueue[1].find(HelpFolder + "material_editor.html"), std::string::npos);
  AlertQueueCount = 0;
  ShowHelp(HelpContextCode, 160);
  EXPECT_EQ(AlertQueueCount, 0);
}

// An opener that finds no browser only after ShowHelp counted the page as
// started: the loop's pass reports it later, with the page's own path.
TEST_F(HelpAboutTest, APageWhoseOpenerFailsLateIsReportedByTheLoop) {
  HelpFolder = MakeProgramFolder() + "help pages/";
  test::WriteFile(HelpFolder + "light_editor.html", "x");
  const std::string script = HelpFolder + "slow-opener";
  test::WriteFile(script, "#!/bin/sh\nsleep 1.5\nexit 4\n");
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  SetOpenerOverride(nullptr);
  TakeLateOpenerFailures();
  SetOpenerProgram(script);
  ShowHelp(HelpContextCode, 160);
  SetOpenerProgram("");
  EXPECT_EQ(AlertQueueCount, 0);
  ASSERT_NE(UiHookTable.reportLateFailures, nullptr);
  for (int i = 0; i < 200 && AlertQueueCount == 0; ++i) {
    usleep(50000);
    UiHookTable.reportLateFailures();
  }
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_NE(AlertQueue[1].find(HelpFolder + "light_editor.html"), std::string::npos) << AlertQueue[1];
  EXPECT_NE(AlertQueue[1].find("could not be shown"), std::string::npos) << AlertQueue[1];
}

TEST_F(HelpAboutTest, TheLogoFramesArePackedIntoTheProgram) {
  EXPECT_EQ(AboutFrameName(1), ":bee01");
  EXPECT_EQ(AboutFrameName(9), ":bee09");
  EXPECT_EQ(AboutFrameName(10), ":bee10");
  EXPECT_EQ(AboutFrameName(101), ":bee101");
  for (int frame : {1, 50, 101}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(FileExists(AboutFrameName(frame)));
  }
  LoadAboutLogoFrames(1);
  for (int frame = 1; frame <= AboutFrameCount; ++frame) {
    ASSERT_NE(AboutLogoFrames[frame], 0) << frame;
    const SizeI size = BitmapSize(AboutLogoFrames[frame]);
    EXPECT_EQ(size.width, 318);
    EXPECT_EQ(size.height, 109);
  }
  LoadAboutLogoFrames(0);
  for (Handle frame : AboutLogoFrames) EXPECT_EQ(frame, 0);
}

TEST_F(HelpAboutTest, LogoFramesHoldTheirTimesAndWrapAround) {
  EXPECT_EQ(AboutFrameDuration(1), 2000);
  EXPECT_EQ(AboutFrameDuration(91), 2000);
  EXPECT_NEAR(AboutFrameDuration(45), 30, 1e-9);
  EXPECT_NEAR(AboutFrameDuration(2), (1 - std::sin(4 * std::numbers::pi / 180)) * 70 + 30, 1e-9);
  EXPECT_EQ(AboutFrameDuration(92), 60);
  EXPECT_EQ(AboutFrameDuration(101), 60);

  std::int64_t now = 100000;
  SetClockOverride([&] { return now; });
  AboutFrameTime = -1e12;
  AboutCurrentFrame = 91;
  // Opened long after the last change, the box moves on at once.
  EXPECT_TRUE(AdvanceAboutLogoFrame());
  EXPECT_EQ(AboutCurrentFrame, 92);
  now += 59;
  EXPECT_FALSE(AdvanceAboutLogoFrame());
  now += 1;
  EXPECT_TRUE(AdvanceAboutLogoFrame());
  EXPECT_EQ(AboutCurrentFrame, 93);
  AboutCurrentFrame = 101;
  now += 60;
  EXPECT_TRUE(AdvanceAboutLogoFrame());
  EXPECT_EQ(AboutCurrentFrame, 1);
  now += 1999;
  EXPECT_FALSE(AdvanceAboutLogoFrame());
  now += 1;
  EXPECT_TRUE(AdvanceAboutLogoFrame());
  EXPECT_EQ(AboutCurrentFrame, 2);
  SetClockOverride(nullptr);
}

TEST_F(HelpAboutTest, TheCloseBoxClosesTheAboutBoxLikeItsButton) {
  OpenForm(1, "main", 0, 0, 800, 600, FormMainStyle, 0, 0);
  MainWindow = 1;
  ProgramTitleText = "Halvestra";
  int passes = 0;
  std::string title;
  int gadgets = 0;
  bool mainEnabled = true;
  AboutPassHook = [&](int pass) {
    passes = pass + 1;
    if (pass != 3) return;
    title = FormTitle(DialogHostWindow);
    mainEnabled = WindowEnabled(1);
    for (int row = 1; row <= GadgetCount; ++row) gadgets += GadgetRegistry[row][RegistryWindow] == DialogHostWindow;
    InjectClose(DialogHostWindow);
  };
  DialogPosition[0][AboutDialogId] = DialogNotPlaced;
  ShowAboutBox(1);
  AboutPassHook = nullptr;
  EXPECT_EQ(passes, 5);
  EXPECT_EQ(title, "About Halvestra");
  EXPECT_FALSE(mainEnabled);
  // The version line, two lines and the translation lines, the panel text,
  // the home-page and the close button.
  EXPECT_EQ(gadgets, 8);
  EXPECT_FALSE(FormExists(DialogHostWindow));
  EXPECT_TRUE(WindowEnabled(1));
  EXPECT_EQ(CurrentDialogId, 0);
  EXPECT_NE(DialogPosition[0][AboutDialogId], DialogNotPlaced);
  for (Handle frame : AboutLogoFrames) EXPECT_EQ(frame, 0);
  MainWindow = 0;
}

// A repaint of the box between two frame changes shows the current frame,
// not the empty panel.
TEST_F(HelpAboutTest, ARepaintOfTheAboutBoxDrawsTheCurrentLogoFrame) {
  OpenForm(1, "main", 0, 0, 800, 600, FormMainStyle, 0, 0);
  MainWindow = 1;
  int differing = -1;
  AboutPassHook = [&](int pass) {
    if (pass != 2) return;
    const auto& logo = AnimEditorRects[0];  // the logo's panel: left, top, right, bottom
    const Handle frame = AboutLogoFrames[AboutCurrentFrame];
    ASSERT_NE(frame, 0);
    Handle frameDc = CreateBitmapDc(frame);
    // Paint the whole box again as an uncovered window is.
    Invalidate(DialogHostWindow);
    UpdateNow(DialogHostWindow);
    const SizeI size = BitmapSize(frame);
    differing = 0;
    for (int y = 0; y < size.height; y += 7)
      for (int x = 0; x < size.width; x += 7)
        differing += WindowPixel(DialogHostWindow, logo[0] + 1 + x, logo[1] + 1 + y) != GetPixel(frameDc, x, y);
    DeleteDc(frameDc);
    InjectClose(DialogHostWindow);
  };
  std::int64_t now = 100000;
  SetClockOverride([&] { return now; });  // no frame change after the first
  ShowAboutBox(1);
  SetClockOverride(nullptr);
  AboutPassHook = nullptr;
  EXPECT_EQ(differing, 0);
  MainWindow = 0;
}

}  // namespace
}  // namespace hv
