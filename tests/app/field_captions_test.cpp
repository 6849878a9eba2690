// Number-field captions are drawn whole: the text between the caption's left
// margin and its right edge holds every letter. The key editor's "Start"
// lost its last letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "animation/key_editor.h"
#include "ui/dialog_hosts.h"
#include "core/particle_systems.h"
#include "edit/hooks.h"
#include "editors/keys/key_editor_window.h"
#include "editors/particles/particle_dialog.h"
#include "frame_support.h"
#include "persist/scene_reset.h"
#include "platform/testing.h"
#include "render/particles.h"
#include "scenetree/hierarchy_box.h"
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

// The editor runs its own loop: `read` looks at the window at the end of
// its first pass, gadgets in place, and its close box is pressed then.
bool RunKeyEditorReadingAtClose(void (*read)()) {
  int passes = 0;
  DialogLoopPassHook = [&](int host) {
    if (host != DialogHostWindow) return;
    ++passes;
    if (passes == 1) {
      read();
      InjectClose(host);
    }
    if (passes > 200) CloseForm(host);
  };
  ShowAnimationEditor();
  DialogLoopPassHook = nullptr;
  return passes >= 1;
}

int g_fields = 0;
std::string g_cut = "<not opened>";

TEST_F(FieldCaptionsTest, TheKeyEditorsFieldCaptionsAreWhole) {
  ASSERT_TRUE(RunKeyEditorReadingAtClose([] {
    g_fields = 0;
    g_cut = CutCaptions(g_fields);
  }));
  EXPECT_GE(g_fields, 6);  // repeat, ease in and out, start, end, rate, blur frames and steps
  EXPECT_EQ(g_cut, "");
}

// The key editor's tree box shows the default objects' names whole: each
// row's name ends inside the box as it opens (it cut them to "CAMER" and "BACKGR").
int g_widestName = 0, g_boxWidth = 0, g_names = 0;

TEST_F(FieldCaptionsTest, TheKeyEditorsTreeShowsTheDefaultNamesWhole) {
  CreateDefaultSceneObjects();
  ASSERT_GE(ObjectCount, 4);
  ASSERT_TRUE(RunKeyEditorReadingAtClose([] {
    constexpr int box = 3;  // the editor's box
    g_names = HierarchyLastRow[box] + 1;
    g_widestName = 0;
    for (int r = 0; r < g_names; ++r) g_widestName = std::max<int>(g_widestName, ObjectTreeRows[box][std::size_t(r)].NameEnd);
    // The box runs from a character in to five pixels short of the key
    // area (its controls are gone by now); two pixels go to its border.
    g_boxWidth = KeyAreaLeft - 5 - UiCharWidth - 2 * 2;
  }));
  EXPECT_EQ(g_names, ObjectCount);
  EXPECT_GT(g_boxWidth, 0);
  EXPECT_LE(g_widestName, g_boxWidth);
}

// The number fields of the window that run into a neighbour on their row
// or past the right edge of the frame they start in.
std::string CrowdedFields(WindowId window) {
  std::vector<int> fields, frames;
  for (int row = 1; row <= GadgetCount; ++row) {
    const int id = GadgetRegistry[row][RegistryId];
    if (id <= 0 || !GadgetInUse[id] || GadgetRegistry[row][RegistryWindow] != int(window)) continue;
    if (GadgetKind[id] == GadgetKindNumberField) fields.push_back(id);
    if (GadgetKind[id] == GadgetKindLabel && (GadgetStyle[id] == LabelStyleGroupBox || GadgetStyle[id] == LabelStyleFramed))
      frames.push_back(id);
  }
  auto name = [](int id) { return "'" + GadgetCaption[id] + "'@" + std::to_string(GadgetLeft[id]) + "-" + std::to_string(GadgetRight[id]); };
  std::string crowded;
  for (const int a : fields) {
    for (const int b : fields)
      if (a < b && GadgetTop[a] < GadgetBottom[b] && GadgetTop[b] < GadgetBottom[a] && GadgetLeft[a] < GadgetRight[b] &&
          GadgetLeft[b] < GadgetRight[a])
        crowded += name(a) + " meets " + name(b) + "; ";
    int inner = 0;  // the smallest frame holding the field's top left
    for (const int f : frames)
      if (GadgetLeft[f] <= GadgetLeft[a] && GadgetLeft[a] < GadgetRight[f] && GadgetTop[f] <= GadgetTop[a] &&
          GadgetTop[a] < GadgetBottom[f] && (inner == 0 || GadgetRight[f] - GadgetLeft[f] < GadgetRight[inner] - GadgetLeft[inner]))
        inner = f;
    if (inner != 0 && GadgetRight[a] > GadgetRight[inner] - 2)
      crowded += name(a) + " past its frame at " + std::to_string(GadgetRight[inner]) + "; ";
  }
  return crowded;
}

// The captions of text boxes and check boxes that a slider on their row
// starts over.
std::string CoveredCaptions(WindowId window) {
  std::vector<int> sliders, captioned;
  for (int row = 1; row <= GadgetCount; ++row) {
    const int id = GadgetRegistry[row][RegistryId];
    if (id <= 0 || !GadgetInUse[id] || GadgetRegistry[row][RegistryWindow] != int(window)) continue;
    if (GadgetKind[id] == GadgetKindSlider) sliders.push_back(id);
    const bool check = GadgetKind[id] == GadgetKindButton && (GadgetStyle[id] & ButtonStyleCheckBox) != 0;
    if ((check || GadgetKind[id] == GadgetKindTextBox) && !GadgetCaption[id].empty()) captioned.push_back(id);
  }
  std::string covered;
  for (const int s : sliders)
    for (const int t : captioned) {
      if (GadgetLeft[t] >= GadgetLeft[s] || GadgetTop[t] >= GadgetBottom[s] || GadgetTop[s] >= GadgetBottom[t]) continue;
      // Where the face drawers start the text: after the mark of a check
      // box, half a character into a text box.
      const int start = GadgetKind[t] == GadgetKindButton ? GadgetLeft[t] + (GadgetBottom[t] - GadgetTop[t]) + 3
                                                          : GadgetLeft[t] + UiCharWidth / 2 + 1;
      const int end = start + GetGadgetTextWidth(window, GadgetCaption[t]) - 2 * UiCharWidth;
      if (end > GadgetLeft[s]) covered += "'" + GadgetCaption[t] + "' to " + std::to_string(end) + " under a slider at " +
                                          std::to_string(GadgetLeft[s]) + "; ";
    }
  return covered;
}

// The particle systems dialog's Timing rows carry two fields each; on
// every page the fields keep clear of each other and inside their frames,
// their captions whole, and no slider covers its row's caption.
TEST_F(FieldCaptionsTest, TheParticleDialogsFieldsFitTheirRowsAndFrames) {
  InitialiseParticleSystems();
  ParticleDialogPage = 0;
  int pages = 0;
  test::WithDialogIn(DialogHostWindow, ShowParticleSystemsDialog, [&] {
    for (const int tab : {ParticleTabEmission, ParticleTabMotion, ParticleTabCollision, ParticleTabAppearance}) {
      HandleParticleDialogCommand(tab);
      ++pages;
      int fields = 0;
      EXPECT_EQ(CutCaptions(fields), "") << "page " << tab;
      EXPECT_GE(fields, 10) << "page " << tab;  // the left column alone holds eleven
      EXPECT_EQ(CrowdedFields(DialogHostWindow), "") << "page " << tab;
      EXPECT_EQ(CoveredCaptions(DialogHostWindow), "") << "page " << tab;
    }
  });
  EXPECT_EQ(pages, 4);
  ParticleDialogPage = 0;
}

}  // namespace
}  // namespace hv
