// Shooting the photons of a pass: how many photons a light's budget gives,
// on one thread and on several.
#include <gtest/gtest.h>

#include "caustic_fixture.h"

namespace hv {
namespace {

using namespace hv::testing;

// A lamp inside a closed black ball: every photon it shoots lands once on
// the inside of the ball (stored, as photon illumination is on) and is
// absorbed there, so the global map holds exactly the photons shot. A pass
// numbers its photons 1..budget - 1 on one thread; on eight the threads
// race for the last numbers, and no thread may take the budget itself. The
// small budget and the repeats give the race many endings to hit.
TEST(PhotonShootingTest, EveryPhotonOfTheBudgetIsStoredOnceOnOneThreadAndOnEight) {
  constexpr std::int32_t Photons = 400;
  for (const int threads : {1, 8}) {
    for (int repeat = 0; repeat < (threads == 1 ? 1 : 40); ++repeat) {
      ResetRenderScene(threads);
      ErasePhotonMaps();
      RenderEffects.BuildPhotonMaps = BuildPhotonMaps;
      GatherPhotonsCall = GatherPhotons;
      PhotonLightContributionCall = PhotonLightContribution;
      Trace.PhotonMapOn = Trace.PhotonIlluminationOn = Trace.ShadowsOn = 1;
      Trace.CausticMapOn = 0;
      GiveMaterial(AddAnalytic(KindSphere, CubeAround({0, 0, 700}, 400)), {0, 0, 0});
      const int lamp = AddLight(LightLamp, {0, 0, 700}, {}, {1, 1, 1});
      MakeCausticPhotonLamp(LightRecords[lamp], Photons, 1, 1000);
      LightRecords[lamp].PhotonCaustics = 0;
      RenderFrame(8, 6, 8);
      ASSERT_EQ(PhotonMap.Count, Photons - 1) << threads << " threads, repeat " << repeat;
      EXPECT_EQ(CausticPhotonMap.Count, 0);
      ClearGlassBallCausticScene();
    }
  }
}

}  // namespace
}  // namespace hv
