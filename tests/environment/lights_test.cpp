// Light objects: defaults by mode, names, markers, the first sun's
// direction and the object limit.
#include <gtest/gtest.h>

#include <cmath>

#include "core/objects.h"
#include "environment/colour_maps.h"
#include "environment_fixture.h"

namespace hv::testing {
namespace {

using Lights = EnvironmentTest;

// Creates lights in an empty scene and reads back their records, names, marker geometry and places
// in the light list. The number CreateLightObject returns indexes the object arrays and
// LightRecords alike, and 0 means that no light was made. Two flags, CreatingFireLight and
// CreateForFileRead, change what a creation does, so the tests set them just before the call and
// clear them right after it. Marker sizes are measured along x from ObjectBox.
double MarkerWidth(int light) { return ObjectBox[light][1] - ObjectBox[light][0]; }

TEST_F(Lights, EachModeGetsItsDefaults) {
  const int ambient = CreateLightObject(LightAmbient);
  const int parallel = CreateLightObject(LightParallel);
  const int lamp = CreateLightObject(LightLamp);
  const int spot = CreateLightObject(LightSpot);
  // Objects and list entries are numbered from 1, so the fourth light is object 4 and also entry 4
  // of RenderLightList.
  ASSERT_EQ(spot, 4);

  const LightRecord& a = LightRecords[ambient];
  EXPECT_FLOAT_EQ(a.LightColour[0], 0.25f);
  EXPECT_FLOAT_EQ(a.SecondColour[2], 0.125f);
  EXPECT_EQ(a.LightNoShadow, 1);
  EXPECT_EQ(a.ShadowFeelers, 35);
  EXPECT_EQ(a.LightMaxDistance, 30);
  EXPECT_EQ(ObjectColourMap[ambient], SkyDomeColourMapDefault);

  const LightRecord& p = LightRecords[parallel];
  EXPECT_EQ(p.PhotonNumber, 100000);
  EXPECT_EQ(p.MapTile, 1);
  EXPECT_EQ(p.LightMaxDistance, 0);

  const LightRecord& l = LightRecords[lamp];
  EXPECT_EQ(l.LightMaxDistance, 3200);
  EXPECT_EQ(l.PhotonNumber, 50000);
  EXPECT_EQ(l.MapTile, 0);
  EXPECT_DOUBLE_EQ(l.ImageDistance, 100);
  EXPECT_EQ(l.LightNoShadow, 0);
  EXPECT_EQ(l.ShadowFeelers, 1);

  const LightRecord& s = LightRecords[spot];
  EXPECT_FLOAT_EQ(s.SpotInterpolation, 0.35f);
  EXPECT_DOUBLE_EQ(LightObjectReals[spot][LightSpotRange], 45);
  // Effects shared by every mode.
  for (int light : {ambient, parallel, lamp, spot}) {
    const LightRecord& r = LightRecords[light];
    EXPECT_EQ(LightBitmapFile[light], "Shades.tga");
    EXPECT_EQ(r.LensFlareIntensity, 100);
    EXPECT_EQ(r.StarSeed, 100);
    EXPECT_EQ(r.StarWidth, 5);
    EXPECT_EQ(r.HaloRadius, 30);
    EXPECT_FLOAT_EQ(r.HaloColour[1], 0.5f);
    EXPECT_EQ(LightFlareSpots[light], (std::array<std::uint8_t, 4>{0, 10, 100, 25}));
  }
  EXPECT_EQ(RenderLightCount, 4);
  EXPECT_EQ(RenderLightList[4], spot);
  EXPECT_EQ(CurrentLight, spot);
  EXPECT_EQ(CurrentLightListEntry, 4);
}

// A taken name gets a number added, as in AMBIENT1. The fire lamp has a base name of its own and
// so leaves LAMP free for the plain lamp made after it; it also reaches half as far, 1600 against
// 3200.
TEST_F(Lights, NamesAreUniqueByMode) {
  const int first = CreateLightObject(LightAmbient);
  const int second = CreateLightObject(LightAmbient);
  CreatingFireLight = 1;
  const int fire = CreateLightObject(LightLamp);
  CreatingFireLight = 0;
  const int lamp = CreateLightObject(LightLamp);
  EXPECT_EQ(ObjectName[first], "AMBIENT");
  EXPECT_EQ(ObjectName[second], "AMBIENT1");
  EXPECT_EQ(ObjectName[fire], "FIRE_LAMP");
  EXPECT_EQ(ObjectName[lamp], "LAMP");
  EXPECT_EQ(LightRecords[fire].LightMaxDistance, 1600);
  EXPECT_FLOAT_EQ(LightRecords[fire].LightColour[1], 0.975f);
  EXPECT_EQ(ObjectColourMap[fire], DefaultFireColourMap);
}

// The ambient light made beforehand does not use up the slant: what counts is being the first
// parallel light. Its direction has length 1, as 0.1875 + 0.25 + 0.5625 shows, and the later sun
// points straight along z.
TEST_F(Lights, OnlyTheFirstSunIsSlanted) {
  CreateLightObject(LightAmbient);
  const int sun = CreateLightObject(LightParallel);
  const int later = CreateLightObject(LightParallel);
  // The tolerance is wider here because the expected value is written with seven decimals.
  EXPECT_NEAR(LightDirection[sun][0], -0.4330127, 1e-6);
  EXPECT_NEAR(LightDirection[sun][1], -0.5, 1e-12);
  EXPECT_NEAR(LightDirection[sun][2], 0.75, 1e-12);
  EXPECT_NEAR(LightDirection[later][0], 0, 1e-12);
  EXPECT_NEAR(LightDirection[later][2], 1, 1e-12);
}

// A cube has 8 corners and 6 * 2 = 12 facets. Five squares of four corners in a row make the
// spot's 20 points, with 4 * 8 = 32 facets round the sides and 2 at each end: 36.
TEST_F(Lights, MarkersAreCubesCutIntoSlicesForSpots) {
  const int lamp = CreateLightObject(LightLamp);
  const int spot = CreateLightObject(LightSpot);
  EXPECT_EQ(ObjectPointCount[lamp], 8);
  EXPECT_EQ(ObjectFacetCount[lamp], 12);
  EXPECT_EQ(ObjectPointCount[spot], 20);
  EXPECT_EQ(ObjectFacetCount[spot], 36);
  // Points and facets of successive objects lie next to each other in the shared arrays, without a
  // gap.
  EXPECT_EQ(ObjectFirstPoint[spot], ObjectLastPoint[lamp] + 1);
  EXPECT_EQ(ObjectFirstFacet[spot], ObjectLastFacet[lamp] + 1);
  EXPECT_DOUBLE_EQ(MarkerWidth(lamp), 30);
  // Every facet names points of its own marker.
  for (int f = ObjectFirstFacet[spot]; f <= ObjectLastFacet[spot]; ++f)
    for (int corner : {FacetV1[f], FacetV2[f], FacetV3[f]}) {
      EXPECT_GE(corner, ObjectFirstPoint[spot]);
      EXPECT_LE(corner, ObjectLastPoint[spot]);
    }
  // A marker made for a file waits for its hierarchy row from the file.
  EXPECT_EQ(ObjectTreeOrder[1], lamp);
  CreateForFileRead = 255;
  const int read = CreateLightObject(LightLamp);
  CreateForFileRead = 0;
  // The light still gets object number 3; just its row in the tree order stays 0.
  EXPECT_EQ(ObjectTreeOrder[3], 0);
  EXPECT_EQ(read, 3);
}

// The width becomes twice the larger of the two radii, whichever field holds it: 40 against 30
// gives 80, and 1 against 15 gives 30.
TEST_F(Lights, MarkersFollowTheLargerRadius) {
  const int lamp = CreateLightObject(LightLamp);
  ObjectCentre[lamp] = {0, 0, 0};
  LightRecords[lamp].LightRadius = 40;
  LightRecords[lamp].HaloRadius = 30;
  ResizeLightMarker(lamp);
  EXPECT_DOUBLE_EQ(MarkerWidth(lamp), 80);
  EXPECT_DOUBLE_EQ(PointX[ObjectFirstPoint[lamp]], -40);
  LightRecords[lamp].LightRadius = 1;
  LightRecords[lamp].HaloRadius = 15;
  ResizeLightMarker(lamp);
  EXPECT_DOUBLE_EQ(MarkerWidth(lamp), 30);
  // A marker of no width stays as it is instead of dividing by zero.
  ObjectBox[lamp][0] = ObjectBox[lamp][1] = 5;
  ResizeLightMarker(lamp);
  EXPECT_TRUE(std::isfinite(PointX[ObjectFirstPoint[lamp]]));
}

TEST_F(Lights, TheObjectLimitRefusesWithAMessage) {
  // The limit is reached by setting the count alone, with no objects behind it. That is why it
  // goes back to 0 at the end, before TearDown clears the scene.
  ObjectCount = MaxObjectCount;
  EXPECT_EQ(CreateLightObject(LightLamp), 0);
  EXPECT_EQ(ObjectCount, MaxObjectCount);
  EXPECT_EQ(RenderLightCount, 0);
  EXPECT_EQ(AlertQueueCount, 1);
  ObjectCount = 0;
}

}  // namespace
}  // namespace hv::testing
