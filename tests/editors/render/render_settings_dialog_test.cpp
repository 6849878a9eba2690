// The render settings dialog: the clamps and roundings of its fields, the
// anti-aliasing stepper that jumps over 0, the size presets, the enabling
// of the photon and sparkle gadgets, and the focus object that was deleted.
#include <gtest/gtest.h>

#include "../../render/render_fixture.h"
#include "core/requests.h"
#include "editors/render/render_settings_dialog.h"
#include "ui/dialog_hosts.h"
#include "persist/persist_local.h"
#include "persist/scene_reset.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

// Fixture for the dialog's command handler, which writes straight into the global render settings.
// Tests call the handler directly through Enter or run the real dialog loop with a hook, and six
// of the settings are saved and put back around each test.
class RenderSettingsDialogTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    OpenForm(MainWindowNumber, "Main", 0, 0, 800, 600, FormMainStyle, 0, Rgb(200, 200, 200));
    ClearScene();
    CreateDefaultSceneObjects();
    saved_ = {double(RenderWidth),       double(RenderHeight), double(AntiAliasDepth),
              double(VolumetricQuality), double(PhotonMapOn),  double(HighlightsOn)};
  }
  void TearDown() override {
    // The hook is global; left in place, it would run again in the dialog loop of a later test.
    DialogLoopPassHook = nullptr;
    RenderWidth = saved_[0];
    RenderHeight = saved_[1];
    AntiAliasDepth = saved_[2];
    VolumetricQuality = saved_[3];
    PhotonMapOn = saved_[4];
    HighlightsOn = saved_[5];
    ClearScene();
    RenderTest::TearDown();
  }
  // A field's value as the gadget press reports it: typed, or stepped.
  static void Enter(int command, double value, int part = PressFieldEdited) {
    GadgetResultNumber = value;
    GadgetPressPart = std::int16_t(part);
    EXPECT_TRUE(HandleRenderSettingsCommand(command));
  }
  // The gadget of a command in the open dialog.
  static int GadgetOf(int command) {
    // Registry rows count from 1. Window and command both have to match, because another window
    // may use the same command number; 0 means that no gadget was found.
    for (int row = 1; row <= GadgetCount; ++row)
      if (GadgetRegistry[std::size_t(row)][RegistryWindow] == DialogHostWindow &&
          GadgetRegistry[std::size_t(row)][RegistryCommand] == command)
        return GadgetRegistry[std::size_t(row)][RegistryId];
    return 0;
  }
  std::array<double, 6> saved_{};
};

TEST_F(RenderSettingsDialogTest, FieldsClampAndRound) {
  struct Case {
    int command;
    double entered;
    double stored;
  };
  // Sizes are limited to 32 to 12000 and rounded, so 480.6 becomes 481. The volumetric quality is
  // entered as a fraction and stored in percent: 0.8 gives 80, while 0.005 would be half a percent
  // and ends at the least value, 1.
  const Case cases[] = {{RsWidth, 20000, 12000}, {RsWidth, 10, 32}, {RsHeight, 480.6, 481},
                        {RsVolumetricQuality, 0.005, 1}, {RsVolumetricQuality, 0.8, 80},
                        {RsReflectionDepth, 40, 25}, {RsTransparencyDepth, 0, 1},
                        {RsAntiAliasThreshold, 0.3, 0.25}, {RsPhotonGather, 2, 5}};
  for (const Case& c : cases) {
    Enter(c.command, c.entered);
    double stored = 0;
    switch (c.command) {
      case RsWidth: stored = RenderWidth; break;
      case RsHeight: stored = RenderHeight; break;
      case RsVolumetricQuality: stored = VolumetricQuality; break;
      case RsReflectionDepth: stored = ReflectionDepth; break;
      case RsTransparencyDepth: stored = TransparencyDepth; break;
      case RsAntiAliasThreshold: stored = AntiAliasThreshold; break;
      case RsPhotonGather: stored = PhotonGatherCount; break;
    }
    EXPECT_DOUBLE_EQ(stored, c.stored) << c.command << " " << c.entered;
  }
  EXPECT_EQ(SceneModified, 1);
}

TEST_F(RenderSettingsDialogTest, AntiAliasingDepthSkipsZero) {
  Enter(RsAntiAliasDepth, 0);
  EXPECT_EQ(AntiAliasDepth, 1);
  // The stepper reports the value it has reached, 0 in both directions, so only the press part
  // tells whether to go on to -1 or to 1.
  Enter(RsAntiAliasDepth, 0, PressStepperDown);  // stepped down from 1
  EXPECT_EQ(AntiAliasDepth, -1);
  Enter(RsAntiAliasDepth, 0, PressStepperUp);  // stepped up from -1
  EXPECT_EQ(AntiAliasDepth, 1);
  Enter(RsAntiAliasDepth, 9);
  EXPECT_EQ(AntiAliasDepth, 4);
}

TEST_F(RenderSettingsDialogTest, PresetsFollowTheSize) {
  RenderWidth = 1280;
  RenderHeight = 720;
  EXPECT_EQ(FindRenderSizePreset(), 18);
  // Preset numbers count from 1 and the table from 0, so preset 18 is entry 17. Number 0 stands
  // for no matching preset.
  EXPECT_STREQ(RenderSizePresets[17].Text, "1280 * 720  HDTV (16:9)");
  // One row more than the preset's height is enough to lose the match.
  Enter(RsHeight, 721);
  EXPECT_EQ(RenderPresetIndex, 0);
  ChooseRenderSizePreset(10);
  EXPECT_EQ(RenderWidth, 720);
  EXPECT_EQ(RenderHeight, 576);
  // Choosing 0 leaves the size as it is.
  ChooseRenderSizePreset(0);
  EXPECT_EQ(RenderWidth, 720);
}

TEST_F(RenderSettingsDialogTest, DialogGreysWhatDoesNotApplyAndClearsADeletedFocusObject) {
  PhotonMapOn = 0;
  HighlightsOn = 1;
  // No object of the default scene has this number, so opening the dialog has to clear both it and
  // the animation flag that belongs to it.
  DepthOfFieldObject = 99;
  DepthOfFieldAnim = 1;
  static int passes = 0;
  // The first two entries hold the enabled states as the dialog opened, for photon gather and
  // sparkle size; the last two hold the same gadgets after both switches were changed.
  static std::array<int, 4> seen{};
  passes = 0;
  DialogLoopPassHook = [](int host) {
    // Only the first pass acts, because the loop may run further passes before the close takes
    // effect.
    if (++passes == 1) {
      seen = {GadgetEnabled[GadgetOf(RsPhotonGather)], GadgetEnabled[GadgetOf(RsSparkleSize)], 0, 0};
      // The photon method enables its gadgets; highlights off greys the
      // sparkles.
      EXPECT_TRUE(HandleRenderSettingsCommand(RsPhotonMaps));
      SetGadgetChecked(GadgetOf(RsHighlights), 0, 0);  // as a click unticks it
      EXPECT_TRUE(HandleRenderSettingsCommand(RsHighlights));
      EXPECT_EQ(HighlightsOn, 0);
      seen[2] = GadgetEnabled[GadgetOf(RsPhotonGather)];
      seen[3] = GadgetEnabled[GadgetOf(RsSparkleSize)];
      // The dialog runs its own loop, so the close has to come from inside the hook, or
      // RunRenderSettingsDialog would keep waiting for input.
      InjectClose(host);
    }
  };
  RunRenderSettingsDialog();
  EXPECT_GE(passes, 1);
  EXPECT_EQ(seen, (std::array<int, 4>{0, 1, 1, 0}));
  EXPECT_EQ(DepthOfFieldObject, 0);
  EXPECT_EQ(DepthOfFieldAnim, 0);
  EXPECT_FALSE(FormExists(DialogHostWindow));
  EXPECT_EQ(CurrentDialogId, 0);
}

}  // namespace
}  // namespace hv::testing
