// Orientation, collinear points, bridges, the outline check and ear
// clipping of profile polygons.
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "generator_fixture.h"

#include "mesh/triangulation.h"

namespace hv::testing {
namespace {

class TriangulationTest : public GeneratorTest {};

// The forms of the polygon tests the processor offers (four lanes, two
// lanes), each run.
std::vector<bool> LaneForms() {
  return WideVectorLanes ? std::vector<bool>{true, false} : std::vector<bool>{false};
}

struct LaneForm {
  explicit LaneForm(bool wide) : kept(WideVectorLanes) { WideVectorLanes = wide; }
  ~LaneForm() { WideVectorLanes = kept; }
  bool kept;
};

TEST_F(TriangulationTest, WindingOfClockwiseAndCounterClockwisePolygons) {
  const Polygon square = Square(10);
  const struct {
    Polygon polygon;
    bool positive;
  } cases[] = {{square, true}, {Reversed(square), false}, {{{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}}, true}};
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < c.polygon.size(); ++i) {
      ProfileX[int(i) + 1] = c.polygon[i][0];
      ProfileY[int(i) + 1] = c.polygon[i][1];
    }
    EXPECT_EQ(HasPositiveWinding(int(c.polygon.size())), c.positive);
  }
}

TEST_F(TriangulationTest, OrientationReversesAWrongOutlineAndKeepsAHole) {
  SetProfile({Reversed(Square(20)), Reversed(Square(5))});
  OrientProfilePolygons();
  EXPECT_EQ(ProfileReversed, 255);
  // The outline now runs as Square(20); the hole was already right.
  EXPECT_DOUBLE_EQ(ProfileAllX[1], -20);
  EXPECT_DOUBLE_EQ(ProfileAllY[1], 20);
  EXPECT_DOUBLE_EQ(ProfileAllX[5], -5);
  EXPECT_DOUBLE_EQ(ProfileAllY[5], -5);
  OrientProfilePolygons();
  EXPECT_EQ(ProfileReversed, 0);
}

TEST_F(TriangulationTest, CollinearPointsGoExceptFromTriangles) {
  SetProfile({{{0, 0}, {0, 10}, {5, 10}, {10, 10}, {10, 0}}});
  EXPECT_TRUE(RemoveCollinearPoints());
  EXPECT_EQ(ProfileTotalPoints, 4);
  EXPECT_EQ(ProfilePointCount, 4);
  EXPECT_DOUBLE_EQ(ProfileAllX[3], 10);

  SetProfile({{{0, 0}, {5, 0}, {10, 0}}});
  EXPECT_FALSE(RemoveCollinearPoints());
  EXPECT_EQ(ProfileTotalPoints, 3);
}

TEST_F(TriangulationTest, OutlineCheck) {
  const struct {
    Polygon polygon;
    int open;
    int ok;
  } cases[] = {
      {Square(10), 0, 1},
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0, 0},            // figure eight
      {{{0, 0}, {5, 0}, {10, 0}}, 0, 0},                       // all edges parallel
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 1, 0},            // still crossing when open
      {{{0, 10}, {10, 10}, {10, 0}, {0, 0}, {5, 12}}, 1, 0},   // crosses the top edge
      {{{0, 10}, {10, 10}, {10, 0}, {0, 0}, {5, 8}}, 1, 1},    // touches nothing
  };
  for (const auto& c : cases) {
    SetProfile({c.polygon});
    ProfileOpen = std::int16_t(c.open);
    CheckProfileOutline();
    EXPECT_EQ(ProfileBuildOk, c.ok);
  }
  ProfileOpen = 0;
}

TEST_F(TriangulationTest, BridgeJoinsTheHoleWithTwoDuplicates) {
  SetProfile({Square(20), Reversed(Square(5))});
  ASSERT_TRUE(BridgeHoles());
  EXPECT_EQ(ProfileTotalPoints, 10);  // 4 + 4 + the two bridge ends again
  EXPECT_EQ(ProfilePointCount, 10);
  EXPECT_EQ(ProfilePolygonLast[0], 10);
  // The outline vertex and the hole vertex of the bridge each occur twice.
  int repeats = 0;
  for (int i = 1; i <= 10; ++i)
    for (int j = i + 1; j <= 10; ++j) repeats += ProfileX[i] == ProfileX[j] && ProfileY[i] == ProfileY[j];
  EXPECT_EQ(repeats, 2);
  CheckProfileOutline();
  EXPECT_EQ(ProfileBuildOk, 1);
}

TEST_F(TriangulationTest, NoAdmissibleBridgeEndsTheSearch) {
  // Every outline vertex is repeated, so none may start a bridge; the search
  // used to run for ever here.
  SetProfile({{{0, 0}, {0, 30}, {30, 0}, {0, 0}, {0, 30}, {30, 0}}, Reversed(Square(2, 8, 8))});
  EXPECT_FALSE(BridgeHoles());
  SetProfile({{{0, 0}, {0, 30}, {30, 0}, {0, 0}, {0, 30}, {30, 0}}, Reversed(Square(2, 8, 8))});
  BuildExtrudedObject();
  EXPECT_EQ(ObjectCount, 0);
  EXPECT_EQ(AlertQueueCount, 1);
}

// Bridging and the winding test answer a profile asked about again as
// they did the first time, clipped or joined outline included, and a
// profile that differs in one point is worked anew.
TEST_F(TriangulationTest, ARepeatedProfileGetsTheFirstAnswersAndAChangedOneItsOwn) {
  struct Bridged {
    int before;
    bool ok;
    int total, count;
    std::vector<double> all, work;
    std::vector<int> ranges;
    bool operator==(const Bridged&) const = default;
  };
  auto bridge = [](const std::vector<Polygon>& profile) {
    SetProfile(profile);
    Bridged b{ProfilePointCount, false, 0, 0, {}, {}, {}};
    b.ok = BridgeHoles();
    b.total = ProfileTotalPoints, b.count = ProfilePointCount;
    for (int p = 1; p <= ProfileTotalPoints; ++p) b.all.insert(b.all.end(), {ProfileAllX[p], ProfileAllY[p]});
    for (int p = 1; p <= ProfileTotalPoints; ++p) b.work.insert(b.work.end(), {ProfileX[p], ProfileY[p]});
    for (int j = 0; j <= ProfileLastPolygon; ++j) b.ranges.insert(b.ranges.end(), {ProfilePolygonFirst[j], ProfilePolygonLast[j]});
    return b;
  };
  const std::vector<Polygon> holed{Square(20), Reversed(Square(5))}, moved{Square(20), Reversed(Square(5, 9, -9))};
  const std::vector<Polygon> blocked{{{0, 0}, {0, 30}, {30, 0}, {0, 0}, {0, 30}, {30, 0}}, Reversed(Square(2, 8, 8))};
  const Bridged first = bridge(holed), other = bridge(moved);
  ASSERT_TRUE(first.ok && other.ok);
  EXPECT_NE(first.all, other.all);
  EXPECT_EQ(bridge(holed), first);
  EXPECT_EQ(bridge(moved), other);
  // A refused bridging leaves the point count as it found it, each time.
  const Bridged refused = bridge(blocked);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.count, refused.before);
  EXPECT_EQ(bridge(blocked), refused);

  auto winding = [](const Polygon& polygon) {
    for (std::size_t i = 0; i < polygon.size(); ++i) ProfileX[int(i) + 1] = polygon[i][0], ProfileY[int(i) + 1] = polygon[i][1];
    const int n = int(polygon.size());
    const bool positive = HasPositiveWinding(n);
    return std::make_pair(positive, std::vector<double>(ProfileX.begin() + 1, ProfileX.begin() + 1 + n));
  };
  const Polygon ell{{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}};
  const auto once = winding(ell), reversed = winding(Reversed(ell));
  EXPECT_TRUE(once.first);
  EXPECT_FALSE(reversed.first);
  EXPECT_EQ(winding(ell), once);
  EXPECT_EQ(winding(Reversed(ell)), reversed);
}

// More outlines than the winding test keeps: each still gets its own
// answer and clipped points when asked again, after the entries were
// reused for others.
TEST_F(TriangulationTest, WindingAnswersHoldBeyondTheKeptOutlines) {
  auto winding = [](const Polygon& polygon) {
    for (std::size_t i = 0; i < polygon.size(); ++i) ProfileX[int(i) + 1] = polygon[i][0], ProfileY[int(i) + 1] = polygon[i][1];
    const int n = int(polygon.size());
    const bool positive = HasPositiveWinding(n);
    return std::make_pair(positive, std::vector<double>(ProfileX.begin() + 1, ProfileX.begin() + 1 + n));
  };
  // L shapes of 6 to 10 points (the long sides split), both ways round.
  std::vector<Polygon> outlines;
  for (int k = 0; k < 45; ++k) {
    Polygon ell{{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}};
    for (int split = 0; split < k % 5; ++split) ell.insert(ell.begin() + 1 + split, {-0.1 * (split + 1), 2.0 * (split + 1)});
    for (auto& p : ell) p[0] += 20 * k;
    outlines.push_back(k % 2 ? Reversed(ell) : ell);
  }
  std::vector<std::pair<bool, std::vector<double>>> first;
  for (const Polygon& o : outlines) first.push_back(winding(o));
  for (std::size_t k = 0; k < outlines.size(); ++k) EXPECT_EQ(first[k].first, k % 2 == 0) << k;
  for (int round = 0; round < 2; ++round)
    for (std::size_t k = outlines.size(); k-- > 0;) EXPECT_EQ(winding(outlines[k]), first[k]) << k;
}

// Bridges the profile and checks its first bridge against the plain search
// (every edge tested, pairs in order); returns the pairs that search
// refused before it.
int ExpectFirstAdmissibleBridge(const std::vector<Polygon>& profile, int round) {
  GeneratorTest::SetProfile(profile);
  const int holes = ProfileLastPolygon;
  int e0 = 0, w0 = 0, blocked = 0;
  for (int e = ProfilePolygonFirst[0]; e <= ProfilePolygonLast[0] && e0 == 0; ++e)
    for (int w = ProfilePolygonFirst[1]; w <= ProfilePolygonLast[holes] && e0 == 0; ++w) {
      if (!BridgeCrossesProfile(holes, ProfileAllX[e], ProfileAllY[e], ProfileAllX[w], ProfileAllY[w])) e0 = e, w0 = w;
      else ++blocked;
    }
  EXPECT_NE(e0, 0) << round;
  if (e0 == 0) return blocked;
  const std::array<double, 4> bridge{ProfileAllX[e0], ProfileAllY[e0], ProfileAllX[w0], ProfileAllY[w0]};
  EXPECT_TRUE(BridgeHoles()) << round;
  // The outline runs up to the bridge's outline end, then on to its hole end.
  EXPECT_EQ((std::array<double, 4>{ProfileX[e0], ProfileY[e0], ProfileX[e0 + 1], ProfileY[e0 + 1]}), bridge) << round;
  return blocked;
}

// The joining bridges from the first outline vertex (not repeated in the
// outline) that sees a hole vertex, the holes and their vertices taken in
// order: the first pair a plain test of every edge admits. Spiked
// outlines with holes near the middle block many pairs, each by other
// edges.
TEST_F(TriangulationTest, TheBridgeIsTheFirstPairThatCrossesNoEdge) {
  std::uint32_t seed = 12345;
  auto random = [&seed](double low, double high) {
    seed = seed * 1664525u + 1013904223u;
    return low + (high - low) * double(seed >> 8) / double(1u << 24);
  };
  int blockedTries = 0;
  for (int round = 0; round < 80; ++round) {
    const LaneForm form(LaneForms()[std::size_t(round) % LaneForms().size()]);
    Polygon outline;
    const int spikes = 12 + round % 9;
    for (int i = 0; i < 2 * spikes; ++i) {
      const double angle = -6.283185307179586 * i / (2 * spikes), radius = i % 2 ? random(10, 12) : random(25, 40);
      outline.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    std::vector<Polygon> profile{outline};
    // Holes near the valleys, on the far side from the first vertices.
    for (int h = 0; h <= round % 3; ++h) {
      const double angle = random(2.2, 4.1);
      profile.push_back(Reversed(Square(0.5, 8.2 * std::cos(angle), 8.2 * std::sin(angle) + 1.2 * h)));
    }
    blockedTries += ExpectFirstAdmissibleBridge(profile, round);
  }
  EXPECT_GT(blockedTries, 60);  // the fixture blocks pairs at all
}

// Outlines and holes on one grid: many tried bridges run along edges or
// through their corners, where the test's end cases (a quotient of
// exactly 0 or 1) and parallel edges decide.
TEST_F(TriangulationTest, BridgesAlongEdgesAndThroughCornersAsEveryEdgeTested) {
  int blockedTries = 0;
  for (int round = 0; round < 24; ++round) {
    const LaneForm form(LaneForms()[std::size_t(round) % LaneForms().size()]);
    Polygon outline;  // clockwise, a point every 5 units
    for (int i = 0; i < 6; ++i) outline.push_back({-15.0 + 5 * i, 15});
    for (int i = 0; i < 6; ++i) outline.push_back({15, 15.0 - 5 * i});
    for (int i = 0; i < 6; ++i) outline.push_back({15.0 - 5 * i, -15});
    for (int i = 0; i < 6; ++i) outline.push_back({-15, -15.0 + 5 * i});
    std::vector<Polygon> profile{outline};
    for (int h = 0; h <= round % 3; ++h) profile.push_back(Reversed(Square(2.5, -7.5 + 5 * ((round + 2 * h) % 4), -7.5 + 5 * h)));
    blockedTries += ExpectFirstAdmissibleBridge(profile, round);
  }
  EXPECT_GT(blockedTries, 0);
}

// Each cap facet's corners are the first ring points at the places of its
// outline vertices: the two ends of a bridge, and a place two holes share,
// alike.
TEST_F(TriangulationTest, CapCornersAreTheFirstRingPointsAtTheirPlaces) {
  // Holes bridged into the outline; an outline without holes that passes
  // one place twice; one whose every place is its own.
  const std::vector<std::vector<Polygon>> profiles{
      {Square(20), Reversed(Square(4, -6, 6)), Reversed(Square(4, 2, -2))},
      {{{-20, 20}, {0, 20}, {0, 0}, {20, 0}, {20, -20}, {0, -20}, {0, 0}, {-20, 0}}},
      {{{-20, 20}, {20, 20}, {20, -20}, {0, -5}, {-20, -20}}}};
  for (std::size_t k = 0; k < profiles.size(); ++k) {
    ClearScene();
    SetProfile(profiles[k]);
    ProfileFrontCap = 1, ProfileBackCap = 0;
    ExtrusionSegments = 1;
    BuildExtrudedObject();
    ASSERT_EQ(ObjectCount, 1) << k;
    // The outline as the build bridged it, and each vertex's ring point
    // found by the plain search.
    RestoreBuildProfile();
    if (ProfileLastPolygon > 0) {
      ASSERT_TRUE(BridgeHoles());
    }
    const int n = ProfilePointCount;
    std::vector<double> x(ProfileX.begin() + 1, ProfileX.begin() + 1 + n), y(ProfileY.begin() + 1, ProfileY.begin() + 1 + n);
    std::vector<int> ring;
    for (int v = 1; v <= n; ++v) ring.push_back(FindRingPointIndex(true, v));
    // The bridge ends, and the place passed twice, share their ring points.
    if (k < 2) {
      EXPECT_LT(std::set<int>(ring.begin(), ring.end()).size(), ring.size()) << k;
    }
    const auto ears = EarClipPolygon(x, y);
    ASSERT_EQ(int(ears.size()), CapTriangleCount) << k;
    ASSERT_GE(ObjectFacetCount[1], CapTriangleCount) << k;
    for (std::size_t t = 0; t < ears.size(); ++t) {
      const int f = ObjectFirstFacet[1] + int(t);
      EXPECT_EQ((std::array<int, 3>{FacetV1[f], FacetV2[f], FacetV3[f]}),
                (std::array<int, 3>{ring[std::size_t(ears[t][0])], ring[std::size_t(ears[t][1])], ring[std::size_t(ears[t][2])]}))
          << k << " " << t;
    }
  }
}

TEST_F(TriangulationTest, EarClippingCutsNMinusTwoTriangles) {
  const std::vector<Polygon> polygons = {
      Square(10),
      {{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}},                     // L shape
      {{0, 0}, {0, 10}, {5, 10}, {10, 10}, {10, 0}},                            // a collinear point
      {{0, 0}, {0, 10}, {3, 4}, {6, 10}, {10, 10}, {10, 0}},                    // a notch
  };
  for (const Polygon& polygon : polygons) {
    std::vector<double> x, y;
    for (const auto& p : polygon) x.push_back(p[0]), y.push_back(p[1]);
    const auto triangles = EarClipPolygon(x, y);
    EXPECT_EQ(triangles.size(), polygon.size() - 2);
    double area = 0;
    for (const auto& t : triangles) {
      const double ax = x[t[0]], ay = y[t[0]], bx = x[t[1]], by = y[t[1]], cx = x[t[2]], cy = y[t[2]];
      area += std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2;
    }
    double polygonArea = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const std::size_t j = (i + 1) % x.size();
      polygonArea += x[i] * y[j] - x[j] * y[i];
    }
    EXPECT_NEAR(area, std::fabs(polygonArea) / 2, 1e-9);
  }
}

// The plain walk of the clipping rule: from the first triple after every
// ear, each triple tested against every later vertex. The clipper skips
// the tests whose failure it remembers, and must cut the same ears.
std::vector<std::array<int, 3>> PlainEarWalk(std::vector<double> x, std::vector<double> y, double tolerance = 0.0001) {
  std::vector<int> index(x.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = int(i);
  std::vector<std::array<int, 3>> triangles;
  auto cross = [](double ax, double ay, double bx, double by) { return ax * by - bx * ay; };
  for (bool clipped = true; clipped && x.size() >= 3;) {
    clipped = false;
    for (std::size_t a = 0; a + 2 < x.size() && !clipped; ++a) {
      const std::size_t m = a + 1, c = a + 2;
      const double whole = cross(x[a] - x[m], y[a] - y[m], x[c] - x[m], y[c] - y[m]);
      bool ear = whole > 0;
      for (std::size_t t = c + 1; t < x.size() && ear; ++t) {
        const double C = cross(x[t] - x[m], y[t] - y[m], x[c] - x[m], y[c] - y[m]);
        const double D = cross(x[a] - x[m], y[a] - y[m], x[t] - x[m], y[t] - y[m]);
        ear = !(C > 0 && D > 0 && C + D <= whole + tolerance);
      }
      if (!ear) continue;
      triangles.push_back({index[m], index[c], index[a]});
      x.erase(x.begin() + std::ptrdiff_t(m)), y.erase(y.begin() + std::ptrdiff_t(m));
      index.erase(index.begin() + std::ptrdiff_t(m));
      clipped = true;
    }
  }
  return triangles;
}

// Stars with uneven spikes and random ones (many blocked corners, blockers
// clipped late), a comb and a spiral strip, each in both windings.
std::vector<Polygon> AwkwardPolygons() {
  std::vector<Polygon> polygons;
  unsigned seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) / 65536 % 1000 / 1000.0; };
  for (int spikes : {7, 23, 61}) {
    Polygon star;
    for (int i = 0; i < 2 * spikes; ++i) {
      const double angle = i * M_PI / spikes, r = i % 2 ? 10 + 5 * next() : 40 + 30 * next();
      star.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    polygons.push_back(star);
  }
  // Star-shaped polygons of random radii at random angles.
  for (int k = 0; k < 60; ++k) {
    std::vector<double> angles;
    for (int i = 0; i < 24; ++i) angles.push_back(next() * 2 * M_PI);
    std::sort(angles.begin(), angles.end());
    Polygon star;
    for (double angle : angles) star.push_back({(2 + 98 * next()) * std::cos(angle), (2 + 98 * next()) * std::sin(angle)});
    polygons.push_back(star);
  }
  Polygon comb = {{0, 0}, {60, 0}};
  for (int tooth = 9; tooth >= 0; --tooth)
    for (auto [dx, dy] : {std::pair{6.0, 30.0}, std::pair{4.0, 30.0}, std::pair{4.0, 5.0}, std::pair{2.0, 5.0}})
      comb.push_back({tooth * 6 + dx, dy});
  comb.pop_back();
  polygons.push_back(comb);
  Polygon spiral;
  for (int i = 0; i <= 80; ++i) spiral.push_back({(20 + i) * std::cos(i * 0.15), (20 + i) * std::sin(i * 0.15)});
  for (int i = 80; i >= 0; --i) spiral.push_back({(14 + i) * std::cos(i * 0.15), (14 + i) * std::sin(i * 0.15)});
  polygons.push_back(spiral);
  const std::size_t count = polygons.size();
  for (std::size_t i = 0; i < count; ++i) polygons.emplace_back(polygons[i].rbegin(), polygons[i].rend());
  return polygons;
}

TEST_F(TriangulationTest, EarClippingCutsTheEarsOfThePlainWalk) {
  for (const bool wide : LaneForms()) {
    const LaneForm form(wide);
    for (const Polygon& polygon : AwkwardPolygons()) {
      std::vector<double> x, y;
      for (const auto& p : polygon) x.push_back(p[0]), y.push_back(p[1]);
      EXPECT_EQ(EarClipPolygon(x, y), PlainEarWalk(x, y)) << polygon.size() << " points, wide " << wide;
    }
  }
}

// Every form of the corner scan finds the first place the scalar test
// finds, over points on the corner's sides and bound, points that are not
// numbers, places already clipped and every length of run.
TEST_F(TriangulationTest, CornerScanFormsFindTheScalarTestsFirstPlace) {
  unsigned seed = 777;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) / 65536 % 1000; };
  const int n = 60;
  std::vector<double> x(n + 1), y(n + 1);
  std::vector<std::uint8_t> left(n + 2);
  for (int round = 0; round < 400; ++round) {
    // The corner at the origin with sides (-10, 0) and (0, 10): inside is
    // x > 0, y < 0 and x - y up to 10 (the bound).
    const double ux = -10, uy = 0, vx = 0, vy = 10, bound = 100 + (round % 3) * 0.0001;
    for (int t = 1; t <= n; ++t) {
      const unsigned kind = next() % 8;
      const double a = double(next() % 25) - 12, b = double(next() % 25) - 12;
      x[std::size_t(t)] = kind == 0 ? -b / 10 : kind == 1 ? std::nan("") : kind == 2 ? 0 : a;
      y[std::size_t(t)] = kind == 3 ? a / 10 : kind == 4 ? x[std::size_t(t)] - 10 : b;
      left[std::size_t(t)] = next() % 4 != 0;
    }
    const int from = 1 + int(next() % 20), to = from + int(next() % 40);
    int expected = 0;
    for (int t = from; t <= to && expected == 0; ++t)
      if (InsideEarCorner(x[std::size_t(t)], y[std::size_t(t)], ux, uy, vx, vy, bound) &&
          left[std::size_t(t)])
        expected = t;
    for (const bool wide : LaneForms()) {
      const LaneForm form(wide);
      EXPECT_EQ(FirstVertexInsideCorner(x, y, from, to, left.data(), 0.0, 0.0, ux, uy, vx, vy, bound),
                expected)
          << round << " wide " << wide;
    }
  }
}

// The winding test clips with no tolerance and leaves the outline as
// clipping it in place would: the vertices no ear took in order, then the
// last vertex in every place after them.
TEST_F(TriangulationTest, WindingTestLeavesTheOutlineAsClippingInPlace) {
  for (const Polygon& polygon : AwkwardPolygons()) {
    const int n = int(polygon.size());
    std::vector<double> x, y;
    for (const auto& p : polygon) x.push_back(p[0]), y.push_back(p[1]);
    const auto ears = PlainEarWalk(x, y, 0.0);
    std::vector<bool> taken(x.size());
    for (const auto& ear : ears) taken[std::size_t(ear[0])] = true;
    std::vector<double> expectX, expectY;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!taken[i]) expectX.push_back(x[i]), expectY.push_back(y[i]);
    expectX.resize(x.size(), x.back()), expectY.resize(y.size(), y.back());
    for (int i = 1; i <= n; ++i) ProfileX[i] = x[std::size_t(i - 1)], ProfileY[i] = y[std::size_t(i - 1)];
    EXPECT_EQ(WindingOfOutline(n), int(ears.size()) == n - 2) << n << " points";
    EXPECT_EQ(std::vector<double>(ProfileX.begin() + 1, ProfileX.begin() + 1 + n), expectX) << n << " points";
    EXPECT_EQ(std::vector<double>(ProfileY.begin() + 1, ProfileY.begin() + 1 + n), expectY) << n << " points";
  }
}

// The outline check sweeps the edges by their boxes; it must find what
// testing every pair finds, on outlines that cross and on ones that do not.
TEST_F(TriangulationTest, OutlineCheckAgreesWithEveryPairTested) {
  std::vector<Polygon> outlines = AwkwardPolygons();
  unsigned seed = 777;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) / 65536 % 1000 / 10.0; };
  for (int points : {5, 12, 40}) {
    Polygon scribble;
    for (int i = 0; i < points; ++i) scribble.push_back({next(), next()});
    outlines.push_back(scribble);
  }
  Polygon touching = Square(10);
  touching.push_back({10, 0});  // back along the last edge: parallel, no crossing
  outlines.push_back(touching);
  for (const Polygon& outline : outlines)
    for (int open : {0, 1}) {
      SetProfile({outline});
      ProfileOpen = std::int16_t(open);
      const int n = ProfilePointCount, m = open ? n - 1 : n;
      int expected = 1;
      bool anyPair = false;
      for (int i = 1; i <= n - 1; ++i)
        for (int k = i + 1; k <= m; ++k) {
          const int end = k == n ? 1 : k + 1;
          const double dx = ProfileX[i + 1] - ProfileX[i], dy = ProfileY[i + 1] - ProfileY[i];
          const double ex = ProfileX[end] - ProfileX[k], ey = ProfileY[end] - ProfileY[k];
          const double D = dx * ey - ex * dy;
          if (D == 0) continue;
          anyPair = true;
          const double ax = ProfileX[k] - ProfileX[i], ay = ProfileY[k] - ProfileY[i];
          const double t = (ax * ey - ex * ay) / D, u = (ax * dy - dx * ay) / D;
          if (t > 0.00001 && t < 0.99999 && u > 0.00001 && u < 0.99999) expected = 0;
        }
      if (!anyPair) expected = 0;
      CheckProfileOutline();
      EXPECT_EQ(ProfileBuildOk, expected) << outline.size() << " points, open " << open;
    }
  ProfileOpen = 0;
}

TEST_F(TriangulationTest, SplinesFlattenAndCount) {
  // A closed triangle of three spline points with 5 steps each: 15 points.
  SetProfile({{{0, 0}, {0, 10}, {10, 0}}});
  for (int p = 1; p <= 3; ++p) ProfilePointKind[p] = 1, ProfileSplineSteps[p] = 5;
  CommitProfilePolygon();
  EXPECT_EQ(CountProfileCurvePoints(), 15);
  FlattenProfileSplines();
  EXPECT_EQ(ProfileTotalPoints, 15);
  EXPECT_EQ(ProfilePointCount, 15);
  // The curve runs through its control points.
  EXPECT_DOUBLE_EQ(ProfileAllX[6], 0);
  EXPECT_DOUBLE_EQ(ProfileAllY[6], 10);

  // Open: the last point adds nothing; two points never curve.
  SetProfile({{{0, 0}, {0, 10}, {10, 0}}});
  ProfileOpen = 1;
  for (int p = 1; p <= 3; ++p) ProfilePointKind[p] = 1, ProfileSplineSteps[p] = 5;
  CommitProfilePolygon();
  EXPECT_EQ(CountProfileCurvePoints(), 11);
  ProfileOpen = 0;
  SetProfile({{{0, 0}, {0, 10}}});
  ProfilePointKind[1] = ProfilePointKind[2] = 1;
  ProfileSplineSteps[1] = ProfileSplineSteps[2] = 5;
  CommitProfilePolygon();
  EXPECT_EQ(CountProfileCurvePoints(), 2);
}

TEST_F(TriangulationTest, ExtrusionFromTheEditorGivesBackItsSplineProfile) {
  SetProfile({{{0, 0}, {0, 10}, {10, 0}}});
  for (int p = 1; p <= 3; ++p) ProfilePointKind[p] = 1, ProfileSplineSteps[p] = 5;
  ProfileBuildFromEditor = 255;
  BuildExtrudedObject();
  ProfileBuildFromEditor = 0;
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectPointCount[1], 30);
  EXPECT_EQ(ProfileTotalPoints, 3);
  EXPECT_EQ(ProfilePointKind[2], 1);
}

}  // namespace
}  // namespace hv::testing
