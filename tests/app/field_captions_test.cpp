// Number-field captions are drawn whole: the text between the caption's left
// margin and its right edge holds every letter. The key editor's "Start"
// lost its last letter.
#include <gtest/gtest.h>

#include <string>

#include "app/dialog_hosts.h"
#include "edit/hooks.h"
#include "edit/key_editor_window.h"
#include "frame_support.h"
#include "platform/testing.h"
#include "ui/buttons.h"
#include "ui/gadget_host.h"
#include "ui/gadgets.h"

namespace hv {
namespace {

class FieldCaptionsTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    test::ResetUndoAndScene();
  }
  void TearDown() override {
    DialogLoopPassHook = nullptr;
    test::ResetUndoAndScene();
    FrameTest::TearDown();
  }
};

// The captions of the number fields now in use that do not fit; counts
// the fields looked at.
std::string CutCaptions(int& fields) {
  std::string cut;
  for (int row = 1; row <= GadgetCount; ++row) {
    const int id = GadgetRegistry[row][RegistryId];
    if (id <= 0 || !GadgetInUse[id] || GadgetKind[id] != GadgetKindNumberField || GadgetCaption[id].empty()) continue;
    const WindowId window = GadgetRegistry[row][RegistryWindow];
    ++fields;
    const int text = GetGadgetTextWidth(window, GadgetCaption[id]) - 2 * UiCharWidth;
    if (GadgetCaptionLeft[id] + UiCharWidth / 2 + text > GadgetCaptionRight[id] - 1) cut += "'" + GadgetCaption[id] + "' ";
  }
  return cut;
}

// The editor runs its own loop: a close is queued as its window opens, and
// the captions are read as the window closes, gadgets still in place.
decltype(EditHookTable.openDialogHost) g_open = nullptr;
decltype(EditHookTable.closeDialogHost) g_close = nullptr;
int g_fields = 0;
std::string g_cut = "<not opened>";

TEST_F(FieldCaptionsTest, TheKeyEditorsFieldCaptionsAreWhole) {
  g_open = EditHookTable.openDialogHost;
  g_close = EditHookTable.closeDialogHost;
  ASSERT_TRUE(g_open && g_close);
  EditHookTable.openDialogHost = [](int host, int dialogId, const std::string& title, int width, int height,
                                    int owner) {
    const WindowId window = g_open(host, dialogId, title, width, height, owner);
    InjectClose(host);
    return window;
  };
  EditHookTable.closeDialogHost = [](int host, int dialogId, int owner) {
    g_fields = 0;
    g_cut = CutCaptions(g_fields);
    g_close(host, dialogId, owner);
  };
  ShowAnimationEditor();
  EditHookTable.openDialogHost = g_open;
  EditHookTable.closeDialogHost = g_close;
  EXPECT_GE(g_fields, 6);  // repeat, ease in and out, start, end, rate, blur frames and steps
  EXPECT_EQ(g_cut, "");
}

}  // namespace
}  // namespace hv
