// The generator dialogs run in their hosts: Enter presses the default
// button (create in the primitive dialog, close in the others), a created
// object is selected and recorded as one undo step, and the close box makes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "../app/frame_support.h"
#include "ui/dialog_hosts.h"
#include "core/scene.h"
#include "editors/profile/profile_dialogs.h"
#include "generators/dialog_frame.h"
#include "generators/formula.h"
#include "generators/generator_dialogs.h"
#include "generators/new_object.h"
#include "generators/primitive_dialog.h"
#include "generators/spring.h"
#include "generators/text_outlines.h"
#include "mesh/nurbs.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "ui/buttons.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"

namespace hv {
namespace {

class GeneratorDialogTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    test::ResetUndoAndScene();
    UndoMode = 0;
  }
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    SetAvailableMemoryOverride(std::nullopt);
    FrameTest::TearDown();
  }
  // Opens the dialog, presses Enter in its first pass and closes it by its
  // close box some passes later when it is still open.
  static void WithEnter(void (*show)()) {
    int passes = 0;
    DialogLoopPassHook = [&](int host) {
      if (host != DialogHostWindow) return;
      ++passes;
      if (passes == 1) InjectActivate(host);
      if (passes == 2) InjectKey(VkReturn);
      if (passes == 8) InjectClose(host);
      if (passes > 100) CloseForm(host);
    };
    show();
    DialogLoopPassHook = nullptr;
  }
};

TEST_F(GeneratorDialogTest, CreatedPrimitiveIsSelectedAndRecordedAsOneStep) {
  const int steps = UndoCount;
  UndoStepPending = 0;
  CreatePrimitive(122, 50, 0, 0, 15);
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(UndoStepPending, 255);
  EXPECT_EQ(ObjectSelectedInGroup[1][CurrentObjectGroup], 0);
  FinishGeneratorDialog();
  EXPECT_EQ(ObjectName[1], "Sphere");
  EXPECT_EQ(ObjectPointCount[1], 392);
  EXPECT_EQ(ObjectSelectedInGroup[1][CurrentObjectGroup], 1);
  EXPECT_EQ(UndoCount, steps + 1);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[54] + "Sphere");
  // A second close makes no second step.
  FinishGeneratorDialog();
  EXPECT_EQ(UndoCount, steps + 1);
}

TEST_F(GeneratorDialogTest, CloseBoxCreatesNothing) {
  for (void (*show)() : {+[] { RunPrimitiveDialog(121); }, +[] { RunNurbsDialog(); }, +[] { RunFormulaSurfaceDialog(); },
                         +[] { RunTextToolDialog(); }}) {
    test::WithDialogIn(DialogHostWindow, show, [] {});
    EXPECT_EQ(ObjectCount, 0);
    EXPECT_EQ(CurrentDialogId, 0);
  }
}

TEST_F(GeneratorDialogTest, EnterClosesTheOtherDialogsWithoutCreating) {
  ClearFormula();
  AppendFormulaKey(FormulaKeyX);
  for (void (*show)() : {+[] { RunNurbsDialog(); }, +[] { RunFormulaSurfaceDialog(); }, +[] { RunTextToolDialog(); }}) {
    WithEnter(show);
    EXPECT_EQ(ObjectCount, 0);
  }
  EXPECT_EQ(FormulaText, "x");  // the formula stays for the next opening
}

// A row's caption ends before the slider that shares its row: the text
// tool's "Bevel size (%)" ran under its slider.
TEST_F(GeneratorDialogTest, TextToolRowCaptionsEndBeforeTheirSliders) {
  int rows = 0;
  test::WithDialogIn(DialogHostWindow, [] { RunTextToolDialog(); }, [&] {
    for (int box = 1; box < GadgetTableSize; ++box) {
      if (!GadgetInUse[box] || GadgetKind[box] != GadgetKindTextBox) continue;
      const int captionEnd =
          GadgetLeft[box] + UiCharWidth / 2 + GetGadgetTextWidth(DialogHostWindow, GadgetCaption[box]);
      for (int slider = 1; slider < GadgetTableSize; ++slider) {
        if (!GadgetInUse[slider] || GadgetKind[slider] != GadgetKindSlider) continue;
        if (GadgetTop[slider] >= GadgetBottom[box] || GadgetBottom[slider] <= GadgetTop[box]) continue;
        ++rows;
        EXPECT_LT(captionEnd, GadgetLeft[slider]) << GadgetCaption[box];
      }
    }
  });
  EXPECT_EQ(rows, 2);
}

// The ellipse, spring, helix and tube dialogs end a small margin below
// their buttons, with nothing cut off: they showed an empty strip a row
// high under the buttons.
TEST_F(GeneratorDialogTest, FieldDialogsEndJustBelowTheirButtons) {
  struct Case {
    const char* name;
    void (*show)();
  };
  const Case cases[] = {
      {"ellipse", [] { SpringDialogVariant = 0, RunSpringDialog(); }},
      {"spring", [] { SpringDialogVariant = 1, RunSpringDialog(); }},
      {"helix", [] { ProfileDialogActive = 1, RunProfileBodyDialog(); }},
      {"tube", [] { ProfileDialogActive = 3, RunProfileBodyDialog(); }},
  };
  for (const Case& c : cases) {
    int bottom = 0, client = 0;
    test::WithDialogIn(DialogHostWindow, c.show, [&] {
      client = ClientSize(DialogHostWindow).height;
      for (int g = 1; g < GadgetTableSize; ++g)
        if (GadgetInUse[g] && GetGadgetWindow(g) == DialogHostWindow) bottom = std::max<int>(bottom, GadgetBottom[g]);
    });
    ASSERT_GT(bottom, 0) << c.name;
    EXPECT_GE(client, bottom) << c.name;
    EXPECT_LE(client - bottom, UiLineHeight) << c.name;
  }
  SpringDialogVariant = 0;
  ProfileDialogActive = 0;
}

}  // namespace
}  // namespace hv
