// The photon maps: storing and growth, the balanced tree against a brute
// force nearest search, the search radii, and a glass sphere's caustic
// shot and gathered on one and on eight threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "raytrace/photon_gather.h"
#include "raytrace/photon_map.h"
#include "raytrace/photon_shooting.h"
#include "raytrace/shading.h"
#include "render_fixture.h"

namespace hv {
namespace {

using namespace hv::testing;

void FillMap(PhotonMapStore& map, int n, unsigned seed, bool flatY = false) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-100, 100);
  CausticPass = 0;
  for (int i = 0; i < n; ++i) {
    const Coords3 p{u(g), flatY ? 5.0 : u(g), u(g)};
    StorePhoton(1, 1, &map == &CausticPhotonMap, p, {0, 1, 0}, {0, -1, 0}, {1, 1, 1});
  }
}

// Every node splits its range: nothing left of it is greater along its
// axis, nothing right of it smaller; buckets carry no axis.
void ExpectBalanced(const PhotonMapStore& map, int first, int count) {
  if (count <= PhotonBucketSize) {
    for (int i = first; i < first + count; ++i) ASSERT_EQ(map.Photons[std::size_t(i)].PhotonSplitAxis, 0);
    return;
  }
  const int node = first + count / 2;
  const int axis = map.Photons[std::size_t(node)].PhotonSplitAxis;
  ASSERT_TRUE(axis == 1 || axis == 2 || axis == 4);
  const double split = PhotonCoordinate(map.Photons[std::size_t(node)], axis);
  for (int i = first; i < node; ++i) ASSERT_LE(PhotonCoordinate(map.Photons[std::size_t(i)], axis), split);
  for (int i = node + 1; i < first + count; ++i) ASSERT_GE(PhotonCoordinate(map.Photons[std::size_t(i)], axis), split);
  ExpectBalanced(map, first, count / 2);
  ExpectBalanced(map, node + 1, count - count / 2 - 1);
}

class PhotonMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TraceStopRequested.store(false);
    PhotonAvailableMemoryCall = PhotonAvailableMemoryDefault;
    CreatePhotonMaps();
  }
  void TearDown() override {
    PhotonAvailableMemoryCall = PhotonAvailableMemoryDefault;
    TraceStopRequested.store(false);
    ErasePhotonMaps();
  }
};

TEST_F(PhotonMapTest, MapsGrowByFiveThousandAndCausticPhotonsGoToBoth) {
  FillMap(PhotonMap, 10001, 1);
  EXPECT_EQ(PhotonMap.Capacity, 10000);
  EXPECT_EQ(CausticPhotonMap.Count, 0);
  FillMap(PhotonMap, 1, 2);  // the 10,002nd
  EXPECT_EQ(PhotonMap.Capacity, 15000);
  EXPECT_EQ(PhotonMap.Count, 10002);
  FillMap(CausticPhotonMap, 5002, 3);
  EXPECT_EQ(CausticPhotonMap.Capacity, 10000);
  EXPECT_EQ(PhotonMap.Count, 10002 + 5002);
  // In the caustic pass only the caustic map takes photons.
  CausticPass = 1;
  StorePhoton(1, 1, true, {0, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0.5, 0});
  CausticPass = 0;
  EXPECT_EQ(PhotonMap.Count, 15004);
  EXPECT_EQ(CausticPhotonMap.Count, 5003);
  const PhotonRecord& last = CausticPhotonMap.Photons[5002];
  EXPECT_EQ(last.PhotonColour[1], 128);
  EXPECT_EQ(last.PhotonDirection[1], -32767);
  EXPECT_EQ(last.PhotonNormal[1], 32767);
}

// A full map that cannot grow stops the render and never writes past its
// block, however many photons still arrive.
TEST_F(PhotonMapTest, FullMapWithoutMemoryStopsAndKeepsItsPhotons) {
  PhotonAvailableMemoryCall = [] { return PhotonGrowthMemoryFloor; };
  FillMap(PhotonMap, 10001, 4);
  EXPECT_FALSE(TraceStopRequested.load());
  FillMap(PhotonMap, 500, 5);
  EXPECT_TRUE(TraceStopRequested.load());
  EXPECT_TRUE(PhotonStoreOutOfMemory.load());
  EXPECT_EQ(PhotonMap.Count, 10001);
  EXPECT_EQ(PhotonMap.Capacity, 10000);
  EXPECT_EQ(PhotonMap.Photons.size(), 10001u);
}

TEST_F(PhotonMapTest, BalancedTreeFindsWhatBruteForceFinds) {
  FillMap(PhotonMap, 5000, 6);
  BalancePhotonMap(PhotonMap);
  ExpectBalanced(PhotonMap, 0, PhotonMap.Count);
  PreparePhotonGatherArrays(1, 50, 10, 1);
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-110, 110);
  for (int trial = 0; trial < 40; ++trial) {
    const Coords3 p{u(g), u(g), u(g)};
    const double radius = trial % 2 ? 30 : 1000;
    const int found = FindNearestPhotons(1, false, p, 50, radius);
    std::vector<double> brute;
    for (int i = 0; i < PhotonMap.Count; ++i) {
      const auto& q = PhotonMap.Photons[std::size_t(i)].PhotonPosition;
      const double d = std::sqrt(std::pow(q[0] - p[0], 2) + std::pow(q[1] - p[1], 2) + std::pow(q[2] - p[2], 2));
      if (d < radius) brute.push_back(d);
    }
    std::sort(brute.begin(), brute.end());
    brute.resize(std::min<std::size_t>(brute.size(), 50));
    ASSERT_EQ(found, int(brute.size()));
    std::vector<double> got(PhotonGatherArrays[1].HeapDistances.begin() + 1,
                            PhotonGatherArrays[1].HeapDistances.begin() + 1 + found);
    std::sort(got.begin(), got.end());
    for (int i = 0; i < found; ++i) ASSERT_NEAR(got[std::size_t(i)], brute[std::size_t(i)], 1e-9);
  }
  FreePhotonGatherArrays();
}

TEST_F(PhotonMapTest, SmallMapsAndFlatMapsSplitAsTheLayoutSays) {
  FillMap(PhotonMap, 20, 8);
  BalancePhotonMap(PhotonMap);
  ExpectBalanced(PhotonMap, 0, 20);
  CreatePhotonMaps();
  FillMap(PhotonMap, 21, 9);
  BalancePhotonMap(PhotonMap);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(PhotonMap.Photons[std::size_t(i)].PhotonSplitAxis != 0, i == 10);
  // All on the plane y = 5: never split along y.
  CreatePhotonMaps();
  FillMap(PhotonMap, 3000, 10, true);
  BalancePhotonMap(PhotonMap);
  ExpectBalanced(PhotonMap, 0, PhotonMap.Count);
  for (int i = 0; i < PhotonMap.Count; ++i) ASSERT_NE(PhotonMap.Photons[std::size_t(i)].PhotonSplitAxis, 2);
  // All at one point: x.
  CreatePhotonMaps();
  for (int i = 0; i < 30; ++i) StorePhoton(1, 1, false, {1, 1, 1}, {0, 1, 0}, {0, -1, 0}, {1, 1, 1});
  BalancePhotonMap(PhotonMap);
  EXPECT_EQ(PhotonMap.Photons[15].PhotonSplitAxis, 1);
}

TEST_F(PhotonMapTest, SearchRadiiFollowTheMapSizeAndGatherCount) {
  PhotonSceneSphere = {0, 0, 0, 1000};
  FillMap(PhotonMap, 20000, 11);
  InitPhotonSearchRadii(300, 50);
  EXPECT_NEAR(PhotonSearchRadius[0], 300.0, 1e-9);  // min(300 / 200 x 0.2, 1)
  EXPECT_NEAR(PhotonSearchRadius[1], 250.0, 1e-9);  // empty caustic map, k <= 100
  EXPECT_EQ(PhotonGatherRadiusOf(400), 19);
  EXPECT_EQ(PhotonGatherRadiusOf(120), 11);
}

// Inside a supersampled pixel a later sample close to an earlier one takes
// the earlier estimates without searching; far away, on another object or
// outside supersampling it searches afresh.
TEST_F(PhotonMapTest, SupersampledPixelReusesANearbyGatherOnly) {
  ResetRenderScene(1);
  const int lamp = AddLight(LightLamp, {0, 500, 0}, {}, {1, 1, 1});
  // Photons on the plane y = 5, denser towards +x: the estimate grows with x.
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(0, 1);
  CausticPass = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = -100 + 200 * std::sqrt(u(g));
    StorePhoton(1, lamp, false, {x, 5, -100 + 200 * u(g)}, {0, 1, 0}, {0, -1, 0}, {1, 1, 1});
  }
  BalancePhotonMap(PhotonMap);
  PhotonSceneSphere = {0, 0, 0, 1000};
  PhotonGatherCountSetting = 50;
  CausticGatherCountSetting = 10;
  PhotonGatherRadius = {PhotonGatherRadiusOf(50), PhotonGatherRadiusOf(10)};
  InitPhotonSearchRadii(50, 10);
  PreparePhotonGatherArrays(1, 50, 10, 1);
  PhotonLightIndex[lamp] = 1;
  LightRecords[lamp].PhotonPower = {1, 1, 1};
  Trace.PhotonIlluminationOn = 1;
  RayContext& c = RayContexts[1];
  c.RayLevel = 0;
  c.SurfaceColour = {1, 1, 1};
  c.GatherNormal = {0, 1, 0};
  auto gather = [&](double x, int object) { return GatherPhotons(1, object, {x, 5, 0}, {0, 1, 0})[0]; };
  // Fresh searches may visit the photons in another order: equal within
  // float rounding.
  auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * std::fabs(b); };
  const double left = gather(-60, 7), right = gather(60, 7), nearRight = gather(62, 7);
  ASSERT_GT(left, 0);
  ASSERT_GT(right, left * 1.2);
  ASSERT_FALSE(same(nearRight, right));

  c.SupersampleActive = -1;
  c.GatherCached = 0;
  c.GatherReuse = 0;
  EXPECT_TRUE(same(gather(60, 7), right));  // a fresh gather, stored
  EXPECT_EQ(c.GatherCached, -1);
  c.GatherReuse = -1;
  struct Case {
    double x;
    int object;
    double expected;
  };
  const Case cases[] = {
      {62, 7, right},      // within max(2.5, 0.001 x 1000): the stored estimate
      {62, 8, nearRight},  // another object searches
      {-60, 7, left},      // too far away searches
  };
  for (const Case& k : cases) {
    c.GatherReuse = 0;
    gather(60, 7);  // the key back at x = 60 on object 7
    c.GatherReuse = -1;
    EXPECT_TRUE(same(gather(k.x, k.object), k.expected)) << k.x << " " << k.object;
  }
  c.SupersampleActive = c.GatherReuse = c.GatherCached = 0;
  EXPECT_TRUE(same(gather(62, 7), nearRight));  // outside supersampling nothing is reused
  Trace.PhotonIlluminationOn = 0;
  FreePhotonGatherArrays();
}

// ---- The caustic of a glass sphere ------------------------------------------

constexpr int W = 64, H = 48;
constexpr double Focal = 60;

struct CausticResult {
  std::vector<std::uint8_t> image;
  int global = 0, caustic = 0;
};

CausticResult RenderCaustic(int threads) {
  ResetRenderScene(threads);
  ErasePhotonMaps();
  RenderEffects.BuildPhotonMaps = BuildPhotonMaps;
  GatherPhotonsCall = GatherPhotons;
  PhotonLightContributionCall = PhotonLightContribution;
  PhotonGatherCountSetting = 100;
  CausticGatherCountSetting = 60;
  Trace.PhotonMapOn = 1;
  Trace.CausticMapOn = 1;
  Trace.ShadowsOn = 1;
  GiveMaterial(AddObject(KindMesh, FloorQuad(-100, -600, 600, 200, 1400)), {0.9, 0.9, 0.9});
  const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 700}, 80));
  ObjectRecords[ball].CausticFocus = 1;
  GiveMaterial(ball, {1, 1, 1}, [](MaterialRecord& r) {
    r.TransparentOn = 1;
    r.Transparency = 0.95f;
    r.Density = 1.5f;
  });
  const int lamp = AddLight(LightLamp, {0, 500, 700}, {}, {1, 1, 1});
  LightRecords[lamp].LightMaxDistance = 1000;
  LightRecords[lamp].PhotonNumber = 20000;
  LightRecords[lamp].PhotonCaustics = 1;
  LightRecords[lamp].CausticPhotonFactor = 4;
  LightRecords[lamp].PhotonEnergyCorrection = 1;
  LightRecords[lamp].CausticEnergyCorrection = 1;
  ObjectName[lamp] = "Lamp";
  CausticResult r;
  r.image = RenderFrame(W, H, Focal);
  r.global = PhotonMap.Count;
  r.caustic = CausticPhotonMap.Count;
  ErasePhotonMaps();
  FreePhotonGatherArrays();
  GatherPhotonsCall = nullptr;
  PhotonLightContributionCall = nullptr;
  return r;
}

double MeanBrightness(const std::vector<std::uint8_t>& image) {
  double sum = 0;
  for (std::uint8_t b : image) sum += b;
  return sum / double(image.size());
}

TEST(PhotonCausticTest, GlassSphereCausticAgreesOnOneAndEightThreads) {
  const CausticResult one = RenderCaustic(1);
  const CausticResult eight = RenderCaustic(8);
  EXPECT_GT(one.caustic, 300);
  EXPECT_GT(eight.caustic, 300);
  EXPECT_NEAR(double(eight.caustic) / one.caustic, 1.0, 0.1);
  const double m1 = MeanBrightness(one.image), m8 = MeanBrightness(eight.image);
  EXPECT_GT(m1, 5);
  EXPECT_NEAR(m8 / m1, 1.0, 0.05);
  // The floor under the sphere is lit by the caustic through the glass.
  int x = 0, y = 0;
  SetViewForImage(W, H, Focal);
  ProjectPoint({0, -100, 700}, x, y);
  EXPECT_GT(PixelOf(one.image, W, x, y).Sum(), 60);
}

}  // namespace
}  // namespace hv
