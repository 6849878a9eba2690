// The photon build's progress window: what it shows while a lamp's photons
// are shot, and its Cancel button, pressed through the input seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "render/photon_progress.h"
#include "render_fixture.h"
#include "../raytrace/caustic_fixture.h"

namespace hv::testing {
namespace {

// A glass ball over a floor under a photon lamp. While the photons are shot
// the window shows the lamp's pass; its Cancel button is pressed through the
// input seam at the second progress step, and the stop question answered.
class PhotonProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window, its texts and the stop question; the scene below needs
    // none of the program's other hooks.
    ResetWindowing();
    InitInterfaceTables();
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    InstallPhotonProgressWindow();
    RenderHeadless = 0;
    g_asked = 0;
    StopQuestionAnswer = [] {
      ++g_asked;
      return g_answer;
    };
    BuildGlassBallCausticScene(1);
    g_pumps = 0;
    g_shown = false;
    g_label.clear();
    g_realPump = PhotonProgress.Pump;
    PhotonProgress.Pump = [] {
      if (++g_pumps == 2) {
        g_shown = PhotonProgressWindowOpen();
        g_label = ControlText(FindControl(PhotonProgressFormNumber, "PhotonProgressLabel"));
        InjectButtonClick(FindControl(PhotonProgressFormNumber, "PhotonProgressCancel"));
      }
      g_realPump();
    };
  }
  void TearDown() override {
    PhotonProgress.Pump = g_realPump;
    ClearGlassBallCausticScene();
    StopQuestionAnswer = nullptr;
    PhotonProgress = PhotonProgressCalls{};
    ClearRenderStop();
    ResetWindowing();
  }
  static bool AnyPixelLit(const std::vector<std::uint8_t>& image) {
    return std::any_of(image.begin(), image.end(), [](std::uint8_t b) { return b != 0; });
  }
  static inline int g_asked = 0;
  static inline int g_answer = 1;
  static inline void (*g_realPump)() = nullptr;
  static inline int g_pumps = 0;
  static inline bool g_shown = false;
  static inline std::string g_label;
};

// Answered No, the build goes on to the end and the image is traced;
// answered Yes, it stops at once: the maps are neither full nor balanced,
// the window is gone and no pixel is traced.
TEST_F(PhotonProgressTest, CancelStopsTheBuildAndTheRenderOnlyWhenConfirmed) {
  g_answer = 1;
  const std::vector<std::uint8_t> kept = RenderFrame(64, 48, 60);
  const std::int32_t full = PhotonMap.Count;
  EXPECT_EQ(g_asked, 1);
  EXPECT_TRUE(g_shown);
  EXPECT_EQ(g_label, "Shooting 20000 photons from Lamp");
  EXPECT_FALSE(TraceStopRequested.load());
  const std::int32_t fullCaustic = CausticPhotonMap.Count;
  EXPECT_GT(full, 50);
  EXPECT_EQ(PhotonMap.Nodes.size(), std::size_t(full));
  EXPECT_GT(fullCaustic, 300);
  EXPECT_FALSE(PhotonProgressWindowOpen());
  EXPECT_TRUE(AnyPixelLit(kept));

  ErasePhotonMaps();
  FreePhotonGatherArrays();
  g_pumps = 0;
  g_shown = false;
  g_answer = 2;
  const std::vector<std::uint8_t> stopped = RenderFrame(64, 48, 60);
  EXPECT_EQ(g_asked, 2);
  EXPECT_TRUE(g_shown);
  EXPECT_TRUE(TraceStopRequested.load());
  EXPECT_GT(PhotonMap.Count, 0);
  EXPECT_LT(PhotonMap.Count, full / 2);
  EXPECT_TRUE(PhotonMap.Nodes.empty());
  // (Photons through the glass reach the caustic map in the global pass.)
  EXPECT_LT(CausticPhotonMap.Count, fullCaustic / 2);
  EXPECT_FALSE(PhotonProgressWindowOpen());
  EXPECT_FALSE(AnyPixelLit(stopped));
}

}  // namespace
}  // namespace hv::testing
