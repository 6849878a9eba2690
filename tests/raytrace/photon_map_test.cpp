// The photon maps: storing and growth, the balanced tree against a brute
// force nearest search, the search radii, and a glass sphere's caustic
// shot and gathered on one and on eight threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "raytrace/photon_gather.h"
#include "raytrace/photon_map.h"
#include "raytrace/photon_shooting.h"
#include "raytrace/shading.h"
#include "caustic_fixture.h"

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

// One thread's gather arrays and ray context for searches of k photons.
void PrepareOneThreadGather(int k) {
  ResetRenderScene(1);
  PhotonGatherCountSetting = k;
  CausticGatherCountSetting = 10;
  PhotonGatherRadius = {PhotonGatherRadiusOf(k), PhotonGatherRadiusOf(10)};
  PreparePhotonGatherArrays(1, k, 10, 1);
  RayContext& c = RayContexts[1];
  c.RayLevel = 0;
  c.GatherReuse = c.SupersampleActive = 0;
  c.SurfaceColour = {1, 1, 1};
  c.GatherNormal = {0, 1, 0};
}

// The photons of a search, sorted, and the brute-force k nearest within
// the radius (ties by index), sorted.
std::pair<std::vector<int>, std::vector<int>> FoundAndNearest(const Coords3& p, int k, double radius) {
  const PhotonGatherBlock& b = PhotonGatherArrays[1];
  std::vector<std::pair<double, int>> brute;
  for (int i = 0; i < PhotonMap.Count; ++i) {
    const auto& q = PhotonMap.Photons[std::size_t(i)].PhotonPosition;
    const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < radius * radius) brute.push_back({d2, i});
  }
  std::sort(brute.begin(), brute.end());
  brute.resize(std::min<std::size_t>(brute.size(), std::size_t(k)));
  std::vector<int> want, got(b.HeapIndices.begin() + 1, b.HeapIndices.begin() + 1 + b.FoundCount);
  for (const auto& [d, i] : brute) want.push_back(i);
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  return {got, want};
}

// Each gather starts from the bound the thread's last one left at the same
// depth: along a path of hits, jumps included, and with a limiting initial
// radius, every search still holds exactly the k nearest photons within it.
TEST_F(PhotonMapTest, SearchesBoundByTheLastOneHoldTheNearestPhotons) {
  FillMap(PhotonMap, 6000, 9);
  BalancePhotonMap(PhotonMap);
  constexpr int K = 60;
  PrepareOneThreadGather(K);
  const Coords3 path[] = {{0, 0, 0}, {0.5, 0, 0}, {1, 0.2, 0}, {1.5, 0.4, 0.1}, {60, -40, 20},
                          {60.2, -40, 20}, {-95, 95, -95}, {-94, 95, -95}, {0, 0, 0}};
  for (const double radius : {1000.0, 26.0}) {  // k held; about k within the radius
    PhotonSearchRadius = {radius, radius};
    ClearPhotonGatherHistory();
    for (const Coords3& p : path) {
      GatherPhotons(1, 1, p, {0, 1, 0});
      const auto [got, want] = FoundAndNearest(p, K, radius);
      ASSERT_EQ(got, want) << "radius " << radius << " at " << p[0] << ", " << p[1] << ", " << p[2];
    }
  }
  FreePhotonGatherArrays();
}

// The distances a search keeps for the next one's bound belong to the
// tree they were measured in: after the photons move and the map is
// indexed again (as for each frame of an animation, with no history
// cleared), the next search measures afresh. Here the inner photons of
// the first search leave and its farthest moves a little farther out, so
// distances kept from before would count the inner ones as still near and
// bound the search by that farthest one, short of k photons.
TEST_F(PhotonMapTest, ASearchAfterThePhotonsMoveIsNotBoundByDistancesFromBefore) {
  FillMap(PhotonMap, 6000, 21);
  BalancePhotonMap(PhotonMap);
  constexpr int K = 60;
  PrepareOneThreadGather(K);
  PhotonSearchRadius = {1000, 1000};
  ClearPhotonGatherHistory();
  const Coords3 p{3, -2, 7};
  GatherPhotons(1, 1, p, {0, 1, 0});
  const PhotonGatherBlock& b = PhotonGatherArrays[1];
  ASSERT_EQ(b.FoundCount, K);
  // The photons found well inside the farthest move 400 away along x.
  double farthest2 = 0;
  std::vector<std::pair<double, int>> found;
  for (int a = 1; a <= b.FoundCount; ++a) {
    const int i = b.HeapIndices[std::size_t(a)];
    const auto& q = PhotonMap.Photons[std::size_t(i)].PhotonPosition;
    const double d2 = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
    farthest2 = std::max(farthest2, d2);
    found.push_back({d2, i});
  }
  int moved = 0;
  for (const auto& [d2, i] : found) {
    auto& q = PhotonMap.Photons[std::size_t(i)].PhotonPosition;
    if (d2 < 0.6 * farthest2) {
      q[0] += 400;
      ++moved;
    } else if (d2 == farthest2) {
      for (int c = 0; c < 3; ++c) q[std::size_t(c)] = float(p[std::size_t(c)] + (q[std::size_t(c)] - p[std::size_t(c)]) * 1.04);
    }
  }
  ASSERT_GT(moved, K / 4);
  IndexPhotonMap(PhotonMap);
  for (const Coords3& q : {p, Coords3{3.2, -2, 7}}) {
    GatherPhotons(1, 1, q, {0, 1, 0});
    const auto [got, want] = FoundAndNearest(q, K, 1000);
    ASSERT_EQ(got, want) << "at " << q[0];
  }
  FreePhotonGatherArrays();
}

// Photons on a square lattice about the hit, so that whole rings share one
// distance and the k-th falls inside a ring: the search keeps every
// nearer photon and only as many of the ring as make k, from a first
// search and from one bound by it.
TEST_F(PhotonMapTest, ASearchWhoseKthDistanceIsSharedKeepsExactlyK) {
  CausticPass = 0;
  for (int x = -6; x <= 6; ++x)
    for (int z = -6; z <= 6; ++z) StorePhoton(1, 1, false, {double(x), 5, double(z)}, {0, 1, 0}, {0, -1, 0}, {1, 1, 1});
  BalancePhotonMap(PhotonMap);
  // Squared distances 0 (1 photon), 1 (4), 2 (4), 4 (4), 5 (8): the 10th
  // lies among the four at 4, the 20th among the eight at 5.
  for (const int k : {10, 20}) {
    PrepareOneThreadGather(k);
    PhotonSearchRadius = {50, 50};
    ClearPhotonGatherHistory();
    const PhotonGatherBlock& b = PhotonGatherArrays[1];
    for (int pass = 0; pass < 3; ++pass) {
      GatherPhotons(1, 1, {0, 5, 0}, {0, 1, 0});
      ASSERT_EQ(b.FoundCount, k) << "k " << k << " pass " << pass;
      const double kth = k == 10 ? 4 : 5;
      int nearer = 0, at = 0;
      for (int a = 1; a <= b.FoundCount; ++a) {
        const auto& q = PhotonMap.Photons[std::size_t(b.HeapIndices[std::size_t(a)])].PhotonPosition;
        const double d2 = double(q[0]) * q[0] + double(q[2]) * q[2];
        ASSERT_LE(d2, kth);
        nearer += d2 < kth;
        at += d2 == kth;
      }
      EXPECT_EQ(nearer, k == 10 ? 9 : 13);
      EXPECT_EQ(at, k == 10 ? 1 : 7);
    }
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

// The covered share of the estimate disc, against the grid count done the
// plain way (every cell tested against the disc, a fresh grid per call):
// photons on the plane y = 5 around the origin, the normals summing to +y.
double PlainCoverage(const std::vector<Coords3>& photons, int g, double R, bool flat) {
  std::vector<std::uint8_t> grid(std::size_t((g + 1) * (g + 1)), 0);
  auto cell = [&](int x, int y) -> std::uint8_t& { return grid[std::size_t(y * (g + 1) + x)]; };
  const double s = (g - 1) / 2.0, A = 3.141592653589793 * s * s;
  const double t = std::sqrt(A / (double(photons.size()) * 3.141592653589793));
  const int span = int(std::floor(t)) + 1;
  const double T = (t + 1) * (t + 1);
  int count = 0;
  for (const Coords3& q : photons) {
    // S = +y: e1 = (1, 0, 0), e2 = S x e1 = (0, 0, -1).
    const double u = flat ? 0 : q[0], v = flat ? 0 : -q[2];
    const int x = std::clamp(int(std::nearbyint(u * s / R + s)), 0, g);
    const int y = std::clamp(int(std::nearbyint(v * s / R + s)), 0, g);
    if (cell(x, y) & 2) continue;
    cell(x, y) |= 2;
    for (int i = std::max(x - span, 1); i <= std::min(x + span, g); ++i)
      for (int j = std::max(y - span, 1); j <= std::min(y + span, g); ++j) {
        if (cell(i, j) & 1) continue;
        if ((i - s) * (i - s) + (j - s) * (j - s) >= s * s) cell(i, j) |= 1;
        else if ((i - x) * (i - x) + (j - y) * (j - y) < T) cell(i, j) |= 1, ++count;
      }
  }
  return count / A;
}

TEST_F(PhotonMapTest, DiscCoverageCountsTheCoveredCellsOfTheDisc) {
  struct Case {
    const char* name;
    int k;         // gather count, for the grid size
    int photons;   // accepted photons
    double share;  // of the disc's angle they fill (1 the whole disc)
    bool flat;     // a zero normal sum: all on the centre cell
  };
  const Case cases[] = {
      {"dense whole disc", 400, 400, 1.0, false},  // covered long before the last photon
      {"half disc", 400, 200, 0.5, false},
      {"few photons", 100, 5, 1.0, false},
      {"small grid", 10, 8, 1.0, false},
      {"zero normal sum", 60, 30, 1.0, true},
      {"three photons, wide discs", 400, 3, 1.0, false},
      {"widest grid held in rows", 4300, 50, 1.0, false},   // side 62
      {"grid wider than a row", 5000, 600, 0.75, false},  // side 68
  };
  constexpr double R = 50;
  for (const Case& c : cases) {
    ErasePhotonMaps();
    CreatePhotonMaps();
    std::mt19937 g(11);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Coords3> at;
    const Coords3 normal = c.flat ? Coords3{0, 0, 0} : Coords3{0, 1, 0};
    for (int i = 0; i < c.photons; ++i) {
      const double r = R * std::sqrt(u(g)), a = 2 * 3.141592653589793 * c.share * u(g);
      // As the map keeps them: in single precision.
      at.push_back({double(float(r * std::cos(a))), 5, double(float(r * std::sin(a)))});
      StorePhoton(1, 1, false, at.back(), normal, {0, -1, 0}, {1, 1, 1});
    }
    PhotonGatherRadius = {PhotonGatherRadiusOf(c.k), PhotonGatherRadiusOf(c.k)};
    PreparePhotonGatherArrays(1, c.k, c.k, 1);
    PhotonGatherBlock& b = PhotonGatherArrays[1];
    for (int i = 0; i < c.photons; ++i) b.Accepted[std::size_t(i + 1)] = {i, 1, 0};
    b.FoundRadius = R;
    const Coords3 S{0, c.flat ? 0.0 : 32767.0 * c.photons, 0};
    const double expected = PlainCoverage(at, PhotonGatherRadius[0], R, c.flat);
    // Twice: the second call starts from a grid the first one used.
    for (int round = 0; round < 2; ++round)
      EXPECT_DOUBLE_EQ(PhotonDiscCoverage(1, false, c.photons, {0, 5, 0}, S), expected) << c.name;
    if (c.share == 0.5 && !c.flat) {
      EXPECT_NEAR(expected, 0.5, 0.15) << c.name;
    }
    if (c.photons == 400) {
      EXPECT_GT(expected, 0.9) << c.name;
    }
  }
  FreePhotonGatherArrays();
}

// A gather's estimate against its rules worked out directly: the k nearest
// by brute force, the direction and plane tests with their divisions, the
// covered share by plain cells and the filtered sum. The photons lie in a
// slab about the plane y = 5, some arriving from below, so that both tests
// turn photons away, many of them near the plane test's limit.
TEST_F(PhotonMapTest, AGatherWeighsThePhotonsItsRulesAccept) {
  ResetRenderScene(1);
  const int lamp = AddLight(LightLamp, {0, 500, 0}, {}, {1, 1, 1});
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-100, 100), h(-12, 12), w(0, 1);
  CausticPass = 0;
  for (int i = 0; i < 4000; ++i) {
    const Coords3 from{0, w(g) < 0.8 ? -1.0 : 1.0, 0};
    StorePhoton(1, lamp, false, {u(g), 5 + h(g), u(g)}, {0, 1, 0}, from, {1, 1, 1});
  }
  BalancePhotonMap(PhotonMap);
  constexpr int K = 60;
  PhotonGatherCountSetting = K;
  CausticGatherCountSetting = 10;
  PhotonGatherRadius = {PhotonGatherRadiusOf(K), PhotonGatherRadiusOf(10)};
  PhotonSearchRadius = {1000, 1000};
  PhotonSceneSphere = {0, 0, 0, 1000};
  PreparePhotonGatherArrays(1, K, 10, 1);
  ClearPhotonGatherHistory();
  PhotonLightIndex[lamp] = 1;
  LightRecords[lamp].PhotonPower = {1e-3f, 1e-3f, 1e-3f};
  Trace.PhotonIlluminationOn = 0;
  RayContext& c = RayContexts[1];
  c.RayLevel = 0;
  c.SupersampleActive = c.GatherReuse = 0;
  c.SurfaceColour = {1, 1, 1};
  c.GatherNormal = {0, 1, 0};
  const PhotonGatherBlock& b = PhotonGatherArrays[1];
  int fromBelow = 0, offThePlane = 0;
  // Neighbouring points (each search bound by the last) and a jump.
  for (const Coords3& p : {Coords3{0, 5, 0}, {0.7, 5, 0.2}, {1.4, 5.1, 0.5}, {-40, 4.5, 55}, {60, 5, -30}}) {
    std::vector<std::pair<double, int>> nearest;
    for (int i = 0; i < PhotonMap.Count; ++i) {
      const auto& q = PhotonMap.Photons[std::size_t(i)].PhotonPosition;
      const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
      nearest.push_back({dx * dx + dy * dy + dz * dz, i});
    }
    std::sort(nearest.begin(), nearest.end());
    nearest.resize(K);
    const double found = std::sqrt(nearest.back().first);
    std::vector<std::pair<double, double>> taken;  // distance, cosine
    std::vector<Coords3> offsets;
    for (const auto& [d2, i] : nearest) {
      const PhotonRecord& r = PhotonMap.Photons[std::size_t(i)];
      const double cosine = -(r.PhotonDirection[1] * 1.0) / 32767;
      const double d = std::sqrt(d2), q = (d / found) * (d / found), e = (r.PhotonPosition[1] - p[1]) / d;
      if (cosine <= 0 || !(std::fabs(q * q * e) < 0.342)) {
        ++(cosine <= 0 ? fromBelow : offThePlane);
        continue;
      }
      taken.push_back({d, cosine});
      offsets.push_back({r.PhotonPosition[0] - p[0], r.PhotonPosition[1] - p[1], r.PhotonPosition[2] - p[2]});
    }
    ASSERT_GT(taken.size(), 2u);
    double R = 0;
    for (const auto& t : taken) R = std::max(R, t.first);
    const double coverage = PlainCoverage(offsets, PhotonGatherRadius[0], R, false);
    double density = 0;
    for (const auto& [d, cosine] : taken) {
      const double filter = 1 - (1 - std::exp(-1.953 * d * d / (2 * R * R))) * 1.165294576;
      density += 1e-3 * 0.918 * filter * (0.1 * cosine + 0.4) / (3.141592653589793 * R * R * coverage);
    }
    GatherPhotons(1, 1, p, {0, 1, 0});
    EXPECT_DOUBLE_EQ(b.FoundRadius, R) << p[0];
    EXPECT_NEAR(b.Estimates[1][0], density, 1e-5 * density) << p[0];
  }
  // Both tests turned photons away along the way.
  EXPECT_GT(fromBelow, 20);
  EXPECT_GT(offThePlane, 20);
  FreePhotonGatherArrays();
}

// Photons at exactly the same distance: a search holds exactly k of them
// (the tree and the candidate block meet many equal distances at once).
TEST_F(PhotonMapTest, PhotonsAtOneDistanceFillTheSearchExactly) {
  std::mt19937 g(13);
  std::uniform_real_distribution<double> u(-100, 100);
  CausticPass = 0;
  for (int i = 0; i < 600; ++i) {
    const Coords3 at = i % 2 ? Coords3{40, 5, 0} : Coords3{u(g), u(g), u(g)};
    StorePhoton(1, 1, false, at, {0, 1, 0}, {0, -1, 0}, {1, 1, 1});
  }
  BalancePhotonMap(PhotonMap);
  PreparePhotonGatherArrays(1, 250, 10, 1);
  for (const int k : {1, 50, 250}) {
    const Coords3 p{0, 5, 0};
    const int found = FindNearestPhotons(1, false, p, k, 1000);
    std::vector<double> brute;
    for (int i = 0; i < PhotonMap.Count; ++i) {
      const auto& q = PhotonMap.Photons[std::size_t(i)].PhotonPosition;
      const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
      brute.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    std::sort(brute.begin(), brute.end());
    brute.resize(std::size_t(k));
    ASSERT_EQ(found, k);
    std::vector<double> got(PhotonGatherArrays[1].HeapDistances.begin() + 1,
                            PhotonGatherArrays[1].HeapDistances.begin() + 1 + found);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, brute) << k;
  }
  FreePhotonGatherArrays();
  // All on one point: every photon met is taken, so the candidate block
  // fills again and again, between buckets and within them.
  ErasePhotonMaps();
  CreatePhotonMaps();
  for (int i = 0; i < 900; ++i) StorePhoton(1, 1, false, {40, 5, 0}, {0, 1, 0}, {0, -1, 0}, {1, 1, 1});
  BalancePhotonMap(PhotonMap);
  for (int k = 1; k <= 40; ++k) {
    PreparePhotonGatherArrays(1, k, 1, 1);
    ASSERT_EQ(FindNearestPhotons(1, false, {0, 5, 0}, k, 1000), k);
    for (int a = 1; a <= k; ++a) ASSERT_EQ(PhotonGatherArrays[1].HeapDistances[std::size_t(a)], 40.0);
  }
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
  BuildGlassBallCausticScene(threads);
  PhotonGatherCountSetting = 100;
  CausticGatherCountSetting = 60;
  CausticResult r;
  r.image = RenderFrame(W, H, Focal);
  r.global = PhotonMap.Count;
  r.caustic = CausticPhotonMap.Count;
  ClearGlassBallCausticScene();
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

// Every photon shot towards the glass reaches the caustic map: the maps
// hold as many as the ball's share of the lamp's directions, the passes'
// budgets and the glass's transparency give, on one thread and on eight
// (nothing is lost between the threads, the budget or the store). The
// floor is black so that no photon bounces and takes a budget unit, and
// photon illumination is off so that no direct photon is stored: the
// global map then holds the normal pass's caustic photons alone.
TEST(PhotonCausticTest, TheCausticMapHoldsEveryPhotonThatCrossesTheGlass) {
  constexpr double Ball = 80, Height = 500, Transparency = 0.95;
  constexpr std::int32_t Photons = 20000, Factor = 4;
  for (const int threads : {1, 8}) {
    ResetRenderScene(threads);
    ErasePhotonMaps();
    RenderEffects.BuildPhotonMaps = BuildPhotonMaps;
    GatherPhotonsCall = GatherPhotons;
    PhotonLightContributionCall = PhotonLightContribution;
    Trace.PhotonMapOn = Trace.CausticMapOn = Trace.ShadowsOn = 1;
    Trace.PhotonIlluminationOn = 0;
    GiveMaterial(AddObject(KindMesh, FloorQuad(-100, -3000, 3000, -2000, 3400)), {0, 0, 0});
    const int ball = AddAnalytic(KindSphere, CubeAround({0, 0, 700}, Ball));
    ObjectRecords[ball].CausticFocus = 1;
    GiveMaterial(ball, {1, 1, 1}, [&](MaterialRecord& r) {
      r.TransparentOn = 1;
      r.Transparency = float(Transparency);
      r.Density = 1.5f;
    });
    const int lamp = AddLight(LightLamp, {0, Height, 700}, {}, {1, 1, 1});
    MakeCausticPhotonLamp(LightRecords[lamp], Photons, Factor, 1000);
    PhotonGatherCountSetting = 100;
    CausticGatherCountSetting = 60;
    RenderFrame(16, 12, 15);
    // Lamp directions are uniform over the sphere: the ball takes the cap
    // (1 - cos a) / 2 of them, a its angular radius. Its outer surface lets
    // a photon in with the chance Transparency; inside, the photon is
    // stored either on the floor (passing out) or on the glass itself (a
    // diffuse event there, after a refraction).
    const double share = (1 - std::sqrt(1 - (Ball / Height) * (Ball / Height))) / 2;
    const double expected = double(Photons) * Factor * share * Transparency;
    EXPECT_NEAR(CausticPhotonMap.Count / expected, 1.0, 0.05) << threads << " threads, " << CausticPhotonMap.Count;
    // The global map takes the normal pass's caustic photons alone.
    EXPECT_NEAR(PhotonMap.Count / (expected / Factor), 1.0, 0.1) << threads << " threads, " << PhotonMap.Count;
    ClearGlassBallCausticScene();
  }
}

}  // namespace
}  // namespace hv
