// Shooting the photons of a pass: how many photons a light's budget gives,
// on one thread and on several.
#include <gtest/gtest.h>

#include "caustic_fixture.h"

namespace hv {
namespace {

using namespace hv::testing;

// A pass spends numbers 1..budget - 1. Several threads claim them
// PhotonClaimSize at a time; a thread that comes back to the budget when
// the last number has gone, or after another thread took it, takes none
// (the budget's own number is never shot).
TEST(PhotonShootingTest, AClaimEndsAtTheBudgetAndAClaimFromItIsEmpty) {
  constexpr std::int32_t Budget = 400;
  const struct {
    std::int32_t first, end;
  } cases[] = {{1, 1 + PhotonClaimSize}, {385, Budget},
               {Budget - 1, Budget},     {Budget, Budget},
               {Budget + 1, Budget + 1}, {Budget + PhotonClaimSize, Budget + PhotonClaimSize}};
  for (const auto& c : cases) EXPECT_EQ(PhotonClaimEnd(c.first, Budget), c.end) << "claim from " << c.first;
}

// A lamp inside a closed black ball: every photon it shoots lands once on
// the inside of the ball (stored, as photon illumination is on) and is
// absorbed there, so the global map holds exactly the photons shot: the
// budget's numbers 1..budget - 1, on one thread and on eight.
TEST(PhotonShootingTest, EveryPhotonOfTheBudgetIsStoredOnceOnOneThreadAndOnEight) {
  constexpr std::int32_t Photons = 400;
  for (const int threads : {1, 8}) {
    for (int repeat = 0; repeat < (threads == 1 ? 1 : 10); ++repeat) {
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
