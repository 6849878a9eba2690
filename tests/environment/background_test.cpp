// The background object, its defaults and its cloud layers and keys.
#include <gtest/gtest.h>

#include "environment/colour_maps.h"
#include "environment_fixture.h"

namespace hv::testing {
namespace {

using Background = EnvironmentTest;

// Checks the background through the shared arrays it fills. Starting from the fixture's empty
// scene, the tests set layers, keys or flags by hand, call one operation and read the arrays back.
// A key count holds the number of the last key, so a count of 2 means keys 0, 1 and 2, and
// CloudLayerLast numbers layers in the same way.
TEST_F(Background, ANewBackgroundIsASkyWithOneCloudLayer) {
  const int background = CreateBackgroundObject();
  ASSERT_NE(background, 0);
  EXPECT_EQ(BackgroundObject, background);
  EXPECT_EQ(ObjectName[background], "BACKGRND");
  EXPECT_EQ(ObjectShownInGroup[background][CurrentObjectGroup], 0);
  EXPECT_EQ(BackgroundMode, 2);
  EXPECT_EQ(CloudsOn, 1);
  EXPECT_EQ(CloudLayerLast, 0);
  EXPECT_DOUBLE_EQ(CloudLayers[0].CloudHeight, 0.77);
  EXPECT_DOUBLE_EQ(CloudLayers[0].CloudDensity, 2.3);
  const ColorMap expected = MakeColorMap({{0, 75, 75, 154}, {70, 75, 75, 154}, {100, 225, 225, 240}});
  EXPECT_EQ(BackgroundColourMap, expected);
  const BackgroundValues& v = BackgroundSettings;
  EXPECT_EQ(v.AtmosphereOn, 1);
  EXPECT_EQ(v.ColourRangeMode, 1);
  EXPECT_DOUBLE_EQ(v.HazeColour[0], 230 / 255.0);
  EXPECT_EQ(v.PrecipitationCount, 30000);
  EXPECT_EQ(StarClasses[1].Count, 7500);
  EXPECT_DOUBLE_EQ(StarClasses[3].ColourDeviation, 0.15);

  // Layer 1 lies beyond CloudLayerLast and can still be reset. It gets 0.8 and 1.0, not the 0.77
  // and 2.3 that a new background gives layer 0.
  ResetCloudLayer(1);
  EXPECT_DOUBLE_EQ(CloudLayers[1].CloudHeight, 0.8);
  EXPECT_DOUBLE_EQ(CloudLayers[1].CloudDensity, 1.0);
}

TEST_F(Background, StarsOfAnOldStarFieldBlockSurviveTheDefaults) {
  StarClasses[2].Count = 12;
  BackgroundSettings.StarsOn = 1;
  // While this flag is 1 the stars set above are kept; once it is 0 the same call puts back 5000
  // and 0.
  StarfieldBlockRead = 1;
  SetBackgroundDefaults();
  EXPECT_EQ(StarClasses[2].Count, 12);
  EXPECT_EQ(BackgroundSettings.StarsOn, 1);
  StarfieldBlockRead = 0;
  SetBackgroundDefaults();
  EXPECT_EQ(StarClasses[2].Count, 5000);
  EXPECT_EQ(BackgroundSettings.StarsOn, 0);
}

TEST_F(Background, DeletingALayerMovesTheLaterLayersAndTheirKeys) {
  const int background = CreateBackgroundObject();
  KeyCount[3][background - 1] = 2;
  CloudLayerLast = 2;
  for (int layer = 0; layer < 3; ++layer) {
    ResetCloudLayer(layer);
    CloudLayers[layer].CloudHeight = 10.0 + layer;
    // 100 times the layer plus the key gives each cell its own value, so 202 found in layer 1 must
    // be key 2 of the old layer 2.
    for (int key = 0; key <= 2; ++key) KeyCloudLayers(CloudKeyHeight, layer, key) = 100.0 * layer + key;
  }
  DeleteCloudLayer(1);
  EXPECT_DOUBLE_EQ(CloudLayers[1].CloudHeight, 12.0);
  EXPECT_DOUBLE_EQ(KeyCloudLayers(CloudKeyHeight, 1, 2), 202.0);
  EXPECT_DOUBLE_EQ(CloudLayers[0].CloudHeight, 10.0);

  // 99 has to survive the call: pulling a further layer down into slot 2 would overwrite it.
  CloudLayers[2].CloudHeight = 99;
  DeleteCloudLayer(2);  // the last layer: nothing moves
  EXPECT_DOUBLE_EQ(CloudLayers[1].CloudHeight, 12.0);
  EXPECT_DOUBLE_EQ(CloudLayers[2].CloudHeight, 99.0);
}

TEST_F(Background, CloudLayersAreCopiedIntoEveryKey) {
  const int background = CreateBackgroundObject();
  KeyCount[3][background - 1] = 1;
  CloudLayers[0].CloudColour = {0.1, 0.2, 0.3};
  CloudLayers[0].CloudScale = 0.9;
  CopyCloudLayerToKeys(0);
  for (int key = 0; key <= 1; ++key) {
    EXPECT_DOUBLE_EQ(KeyCloudLayers(3, 0, key), 0.2);
    EXPECT_DOUBLE_EQ(KeyCloudLayers(CloudKeyScale, 0, key), 0.9);
  }
  // The key comes first here and the layer second, the reverse of KeyCloudLayers. Key 1 gets 1.3
  // while key 0 keeps the copied 2.3.
  ResetCloudKey(1, 0);
  EXPECT_DOUBLE_EQ(KeyCloudLayers(CloudKeyDensity, 0, 1), 1.3);
  EXPECT_DOUBLE_EQ(KeyCloudLayers(CloudKeyDensity, 0, 0), CloudLayers[0].CloudDensity);
}

TEST_F(Background, ABlackSkyReachesEveryKey) {
  const int background = CreateBackgroundObject();
  KeyCount[3][background - 1] = 2;
  for (int key = 0; key <= 2; ++key) KeyBackgroundBytes(0, key) = 3;
  BackgroundSettings.GroundFogOn = 1;
  ResetSkyMode();
  EXPECT_EQ(BackgroundMode, 1);
  EXPECT_EQ(CloudsOn, 0);
  EXPECT_EQ(BackgroundSettings.GroundFogOn, 0);
  EXPECT_EQ(BackgroundColourMap[0], 1);
  EXPECT_EQ(BackgroundColourMap[1], 0);
  for (int key = 0; key <= 2; ++key) EXPECT_EQ(KeyBackgroundBytes(0, key), 1) << key;
}

}  // namespace
}  // namespace hv::testing
