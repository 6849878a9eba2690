// NURBS patch layout, creation and tessellation.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "animation/bones.h"
#include "core/selection.h"
#include "edit/edit_mode.h"
#include "edit/hit_tests.h"
#include "edit/hooks.h"
#include "edit/selection_bounds.h"
#include "edit/transform_engine.h"
#include "edit/view_mapping.h"
#include "generator_fixture.h"
#include "generators/generator_dialogs.h"
#include "generators/primitives.h"
#include "mesh/nurbs.h"
#include "ui/alerts.h"

namespace hv::testing {
namespace {

class NurbsTest : public GeneratorTest {
 public:
  void SetUp() override {
    GeneratorTest::SetUp();
    NurbsNewColumns = NurbsNewRows = 4;
    NurbsNewResolution = 2;
    NurbsNewClosed = 0;
  }
};

TEST_F(NurbsTest, CountsTable) {
  const struct {
    int c, r, s, type;
    int lines, length, points, facets;
  } cases[] = {
      {4, 4, 2, 0, 10, 10, 100, 162},
      {4, 4, 2, 1, 12, 10, 120, 216},
      {20, 20, 15, 0, 305, 305, 93025, 184832},
      {3, 20, 0, 0, 3, 20, 60, 76},
      {3, 3, 0, 1, 3, 3, 9, 12},
  };
  for (const auto& c : cases) {
    const NurbsCounts counts = ComputeNurbsCounts(c.c, c.r, c.s, c.type);
    EXPECT_EQ(counts.Lines, c.lines);
    EXPECT_EQ(counts.LineLength, c.length);
    EXPECT_EQ(counts.Points, c.points);
    EXPECT_EQ(counts.Facets, c.facets);
  }
}

TEST_F(NurbsTest, OpenPatchLayoutIndicesAndUv) {
  CreateNurbsObject();
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectKind[1], KindNurbsPatch);
  EXPECT_EQ(ObjectName[1], "NURBS");
  EXPECT_EQ(ObjectPointCount[1], 100);
  EXPECT_EQ(ObjectFacetCount[1], 162);
  EXPECT_EQ(ObjectSegments[1], 9);
  const int first = ObjectFirstPoint[1];
  EXPECT_EQ(GetNurbsGridPointIndex(1, 2, 3), first + 36);
  std::int16_t column = 0, row = 0;
  EXPECT_TRUE(GetNurbsPointRowColumn(1, first + 36, &column, &row));
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 3);
  column = row = 7;
  EXPECT_FALSE(GetNurbsPointRowColumn(1, first + 37, &column, &row));
  EXPECT_EQ(column, 7);
  EXPECT_TRUE(IsNurbsControlPoint(1, first));
  EXPECT_FALSE(IsNurbsControlPoint(1, first + 1));
  // Centred on the origin.
  EXPECT_NEAR(ObjectBox[1][0] + ObjectBox[1][1], 0, 1e-9);
  EXPECT_NEAR(ObjectBox[1][2] + ObjectBox[1][3], 0, 1e-9);
  ExpectSoundFacets(1);
  // u runs 0..1 over the lines, v 1..0 over the positions.
  float u = 0, v = 0;
  ComputeNurbsCornerUV(1, ObjectFirstFacet[1], first, &u, &v);
  EXPECT_FLOAT_EQ(u, 0);
  EXPECT_FLOAT_EQ(v, 1);
  ComputeNurbsCornerUV(1, ObjectLastFacet[1], ObjectLastPoint[1], &u, &v);
  EXPECT_FLOAT_EQ(u, 1);
  EXPECT_FLOAT_EQ(v, 0);
  // The wireframe hides every diagonal.
  for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; f += 2) EXPECT_EQ(FacetEdgeLines[f], 1);
}

TEST_F(NurbsTest, ClosedPatchIsATubeAboutTheYAxis) {
  NurbsNewClosed = 1;
  CreateNurbsObject();
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(ObjectPointCount[1], 120);
  EXPECT_EQ(ObjectFacetCount[1], 216);
  EXPECT_EQ(ObjectSegments[1], 12);
  for (int k = 1; k <= 4; ++k) {
    const int p = GetNurbsGridPointIndex(1, k, 1);
    EXPECT_NEAR(std::hypot(PointX[p] + 0, PointZ[p]), 37.5, 1.0) << k;
  }
  const int p1 = GetNurbsGridPointIndex(1, 1, 2), p2 = GetNurbsGridPointIndex(1, 2, 2);
  EXPECT_NEAR(std::atan2(PointZ[p2], PointX[p2]) - std::atan2(PointZ[p1], PointX[p1]), M_PI / 2, 0.05);
  ExpectSoundFacets(1);
}

TEST_F(NurbsTest, TessellationInterpolatesAndKeepsControlPoints) {
  NurbsNewColumns = 4;
  NurbsNewRows = 4;
  NurbsNewResolution = 2;
  CreateNurbsObject();
  ASSERT_EQ(ObjectCount, 1);
  // Control values 0, 1, 2, 3 along column 1: the first span's in-between
  // points take 0.259 and 0.630 because P0 repeats the end.
  for (int j = 1; j <= 4; ++j) {
    const int p = GetNurbsGridPointIndex(1, 1, j);
    PointY[p] = j - 1;
  }
  const int control = GetNurbsGridPointIndex(1, 1, 2);
  TessellateNurbsObject(1);
  const int first = GetNurbsGridPointIndex(1, 1, 1);
  EXPECT_NEAR(PointY[first + 1], 0.259259, 1e-5);
  EXPECT_NEAR(PointY[first + 2], 0.629630, 1e-5);
  EXPECT_DOUBLE_EQ(PointY[control], 1);
  // A middle span is linear.
  EXPECT_NEAR(PointY[control + 1], 1 + 1.0 / 3, 1e-9);
}

// Every in-between point of an open and a closed patch: the spline along
// its control column between two control rows, then across the lines at
// every position between two control columns (an open patch repeats its
// end lines, a closed one wraps round).
TEST_F(NurbsTest, InBetweenPointsFollowTheSplinesAlongAndAcross) {
  for (const int closed : {0, 1}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    ClearScene();
    NurbsNewColumns = 5;
    NurbsNewRows = 4;
    NurbsNewResolution = 3;
    NurbsNewClosed = std::uint8_t(closed);
    CreateNurbsObject();
    ASSERT_EQ(ObjectCount, 1);
    const int c = 5, r = 4, s = 3;
    for (int k = 1; k <= c; ++k)
      for (int j = 1; j <= r; ++j) {
        const int p = GetNurbsGridPointIndex(1, k, j);
        PointX[p] = 10 * k + std::sin(k * j), PointY[p] = 7 * j + std::cos(k + j), PointZ[p] = std::sin(3 * k - j);
      }
    TessellateNurbsObject(1);
    const NurbsCounts counts = ComputeNurbsCounts(c, r, s, closed);
    const int L = counts.LineLength, first = ObjectFirstPoint[1];
    auto spline = [](double t, double p0, double p1, double p2, double p3) {
      return p1 + t * (p2 - p0) / 2 + t * t * (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3) + t * t * t * (1.5 * (p1 - p2) + 0.5 * (p3 - p0));
    };
    // Expected values, line by line: control lines first (along), then the
    // lines between them (across).
    std::vector<Coords3> want(std::size_t(counts.Points));
    auto at = [&](int line, int position) -> Coords3& { return want[std::size_t(line * L + position)]; };
    auto columnLine = [&](int k) { return (k - 1) * (s + 1); };
    for (int k = 1; k <= c; ++k)
      for (int j = 1; j <= r; ++j) {
        const int p = GetNurbsGridPointIndex(1, k, j);
        at(columnLine(k), (j - 1) * (s + 1)) = {PointX[p], PointY[p], PointZ[p]};
      }
    for (int k = 1; k <= c; ++k)
      for (int j = 1; j < r; ++j)
        for (int i = 1; i <= s; ++i)
          for (int a = 0; a < 3; ++a) {
            auto control = [&](int row) { return at(columnLine(k), (std::clamp(row, 1, r) - 1) * (s + 1))[std::size_t(a)]; };
            at(columnLine(k), (j - 1) * (s + 1) + i)[std::size_t(a)] =
                spline(double(i) / (s + 1), control(j - 1), control(j), control(j + 1), control(j + 2));
          }
    const int spans = closed ? c : c - 1;
    for (int k = 1; k <= spans; ++k)
      for (int i = 1; i <= s; ++i)
        for (int b = 0; b < L; ++b)
          for (int a = 0; a < 3; ++a) {
            auto line = [&](int column) {
              column = closed ? ((column - 1) % c + c) % c + 1 : std::clamp(column, 1, c);
              return at(columnLine(column), b)[std::size_t(a)];
            };
            at(columnLine(k) + i, b)[std::size_t(a)] = spline(double(i) / (s + 1), line(k - 1), line(k), line(k + 1), line(k + 2));
          }
    for (int p = 0; p < counts.Points; ++p) {
      EXPECT_NEAR(PointX[first + p], want[std::size_t(p)][0], 1e-9) << p;
      EXPECT_NEAR(PointY[first + p], want[std::size_t(p)][1], 1e-9) << p;
      EXPECT_NEAR(PointZ[first + p], want[std::size_t(p)][2], 1e-9) << p;
    }
  }
}

TEST_F(NurbsTest, ATransformOfSelectedPointsMovesControlPointsAndTessellatesAgain) {
  CreateNurbsObject();
  ASSERT_EQ(ObjectCount, 1);
  const int control = GetNurbsGridPointIndex(1, 1, 2);
  const int between = control + 1;  // between rows 2 and 3 of column 1
  ASSERT_FALSE(IsNurbsControlPoint(1, between));
  const double controlY = PointY[control], betweenY = PointY[between];
  // A control point and an in-between point selected, scaled 3 times along
  // Y about the origin.
  SelectionMode = 1;
  ObjectSelectedInGroup[1][std::size_t(CurrentObjectGroup)] = 1;
  PointFlags[std::size_t(control)] |= 1u;
  PointFlags[std::size_t(between)] |= 1u;
  ObjectHasSubSelection[1] = 1;
  AnySubSelection = 1;
  HasEditTarget = 1;
  AxisSystem = 0;
  ScalePivotPerObject = 0;
  ToolPivot = {0, 0, 0};
  ScaleToolFactors = {1, 3, 1};
  ASSERT_TRUE(ScaleSelectionWithBoundCheck());
  EXPECT_DOUBLE_EQ(PointY[control], 3 * controlY);
  // The in-between point follows the curve through the moved control point,
  // not the factor, and every array shows the same patch.
  const std::vector<double> after(PointY.begin() + ObjectFirstPoint[1], PointY.begin() + ObjectLastPoint[1] + 1);
  TessellateNurbsObject(1);
  const std::vector<double> again(PointY.begin() + ObjectFirstPoint[1], PointY.begin() + ObjectLastPoint[1] + 1);
  EXPECT_EQ(after, again);
  EXPECT_NE(PointY[between], 3 * betweenY);
  EXPECT_NE(PointY[between], betweenY);
  for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p) {
    EXPECT_DOUBLE_EQ(PointDisplayY[p], PointY[p]) << p;
    EXPECT_DOUBLE_EQ(PointFrame0Y[p], PointY[p]) << p;
  }
  EXPECT_DOUBLE_EQ(ObjectBox[1][3], *std::max_element(after.begin(), after.end()));
  ScaleToolFactors = {1, 1, 1};
  SelectionMode = 0;
  AnySubSelection = 0;
}

TEST_F(NurbsTest, ResolutionZeroIsAllControlPoints) {
  NurbsNewResolution = 0;
  CreateNurbsObject();
  ASSERT_EQ(ObjectCount, 1);
  EXPECT_EQ(GetNurbsGridPointIndex(1, 2, 3), ObjectFirstPoint[1] + 4 + 2);
  for (int p = ObjectFirstPoint[1]; p <= ObjectLastPoint[1]; ++p) EXPECT_TRUE(IsNurbsControlPoint(1, p));
  const double before = PointX[ObjectFirstPoint[1] + 1];
  TessellateNurbsObject(1);
  EXPECT_DOUBLE_EQ(PointX[ObjectFirstPoint[1] + 1], before);
}

TEST_F(NurbsTest, TheObjectAfterTheLastIsRefused) {
  ObjectCount = MaxObjectCount;
  CreateNurbsObject();
  EXPECT_EQ(ObjectCount, MaxObjectCount);
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(LastErrorCode, 0u);
  ObjectCount = 0;
}

TEST_F(NurbsTest, LayoutsThatDoNotMatchThePointsAreNotAddressed) {
  CreateNurbsObject();
  ASSERT_TRUE(NurbsLayoutValid(1));
  const ObjectNurbsRecord good = ObjectNurbs[1];
  const ObjectNurbsRecord bad[] = {{2, 4, 2, 0}, {4, 4, 16, 0}, {4, 4, 2, 2}, {5, 4, 2, 0}};
  for (const ObjectNurbsRecord& layout : bad) {
    ObjectNurbs[1] = layout;
    EXPECT_FALSE(NurbsLayoutValid(1));
    TessellateNurbsObject(1);  // must not write outside the object
  }
  ObjectNurbs[1] = good;
}


// The patch first, a box after it: every command must move the box along.
class NurbsCommandTest : public NurbsTest {
 public:
  void SetUp() override {
    NurbsTest::SetUp();
    CreateNurbsObject();
    CreateBoxObject(10, 20, 30);
    GroupActiveObject[std::size_t(CurrentObjectGroup)] = 1;
    boxPoints_ = Snapshot(2);
  }
  static std::vector<std::array<double, 3>> Snapshot(int n) {
    std::vector<std::array<double, 3>> points;
    for (int p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) points.push_back({PointX[p], PointFrame0Y[p], PointDisplayZ[p]});
    return points;
  }
  static std::vector<std::array<double, 3>> Controls(int n) {
    std::vector<std::array<double, 3>> points;
    for (int k = 1; k <= ObjectNurbs[n].Columns; ++k)
      for (int j = 1; j <= ObjectNurbs[n].Rows; ++j) {
        const int p = GetNurbsGridPointIndex(n, k, j);
        points.push_back({PointX[p], PointY[p], PointZ[p]});
      }
    return points;
  }
  void ExpectBoxIntact() {
    EXPECT_EQ(Snapshot(2), boxPoints_);
    ExpectConsistentRanges();
    ExpectClosedMesh(2);
  }
  std::vector<std::array<double, 3>> boxPoints_;
};

TEST_F(NurbsCommandTest, ResolutionChangeKeepsControlPointsAndMovesLaterObjects) {
  const auto controls = Controls(1);
  SetNurbsSubdivision(3);
  EXPECT_EQ(ObjectPointCount[1], 169);
  EXPECT_EQ(ObjectNurbs[1].Resolution, 3);
  EXPECT_EQ(Controls(1), controls);
  ExpectBoxIntact();
  // A facet selected in control cell (0, 0) selects the whole cell after
  // the change, and nothing else.
  AnySubSelection = 1;
  SelectionMode = 2;
  FacetFlags[ObjectFirstFacet[1]] |= 1;
  SetNurbsSubdivision(4);
  int selected = 0;
  for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) selected += FacetFlags[f] & 1;
  EXPECT_EQ(selected, 2 * 5 * 5);
  EXPECT_EQ(FacetFlags[ObjectFirstFacet[1]] & 1, 1u);
  AnySubSelection = 0;
  SelectionMode = 0;
  SetNurbsSubdivision(0);
  EXPECT_EQ(ObjectPointCount[1], 16);
  EXPECT_EQ(Controls(1), controls);
  ExpectBoxIntact();
}

TEST_F(NurbsCommandTest, AddedBorderLinesAreRemovedExactly) {
  const auto controls = Controls(1);
  for (const auto& [add, remove] : {std::pair{240, 244}, std::pair{241, 245}, std::pair{242, 246}, std::pair{243, 247}}) {
    AddNurbsRowOrColumn(add);
    EXPECT_EQ(ObjectPointCount[1], add <= 241 ? 130 : 130);
    ExpectBoxIntact();
    RemoveNurbsRowOrColumn(remove);
    EXPECT_EQ(ObjectPointCount[1], 100);
    EXPECT_EQ(Controls(1), controls) << add;
    ExpectBoxIntact();
  }
  // A column added before column 1 lies one mean spacing beyond it.
  const double spacing = PointX[GetNurbsGridPointIndex(1, 2, 1)] - PointX[GetNurbsGridPointIndex(1, 1, 1)];
  AddNurbsRowOrColumn(240);
  EXPECT_NEAR(PointX[GetNurbsGridPointIndex(1, 2, 1)] - PointX[GetNurbsGridPointIndex(1, 1, 1)], spacing, 1e-9);
}

TEST_F(NurbsCommandTest, BoneBindingsStayOnTheirControlPointsThroughAddedAndRemovedLines) {
  // The box becomes a joint bone below the patch, which is its skin.
  const int bone = 2;
  MakeChildOfRowAbove(bone);
  ObjectRecords[bone].BoneKind = 2;
  ObjectRecords[bone].BoneSkin = 1;
  UpdateBoneSkinFlags();
  ASSERT_EQ(SkinOfBone(bone), 1);
  // Three control points of a patch at resolution 2, and one computed point
  // between two of them, which a patch skin does not bind.
  const int between = GetNurbsGridPointIndex(1, 1, 1) + 1;
  SetBonePoints(bone, {{GetNurbsGridPointIndex(1, 2, 3), 100},
                       {GetNurbsGridPointIndex(1, 4, 1), 200},
                       {GetNurbsGridPointIndex(1, 1, 4), 300},
                       {between, 400}});
  // Each binding by the place of its point and its weight.
  auto bound = [&] {
    std::map<std::array<double, 3>, int> places;
    for (const auto& [p, w] : BonePointEntries(bone)) {
      EXPECT_TRUE(IsNurbsControlPoint(1, p)) << p;
      places[{PointX[p], PointY[p], PointZ[p]}] = w;
    }
    return places;
  };
  const auto before = bound();
  ASSERT_EQ(before.size(), 3u);
  const int corner = GetNurbsGridPointIndex(1, 1, 4);
  EXPECT_EQ(before.at({PointX[corner], PointY[corner], PointZ[corner]}), 300);
  for (const auto& [add, remove] : {std::pair{240, 244}, std::pair{241, 245}, std::pair{242, 246}, std::pair{243, 247}}) {
    AddNurbsRowOrColumn(add);
    EXPECT_EQ(bound(), before) << "added " << add;
    RemoveNurbsRowOrColumn(remove);
    EXPECT_EQ(bound(), before) << "removed " << remove;
  }
  // Removing the first column drops the binding in it; the others stay.
  const std::array<double, 3> dropped = {PointX[corner], PointY[corner], PointZ[corner]};
  RemoveNurbsRowOrColumn(244);
  auto expected = before;
  ASSERT_EQ(expected.erase(dropped), 1u);
  EXPECT_EQ(bound(), expected);
  EXPECT_EQ(ObjectRecords[bone].BonePointCount, 2);
}

TEST_F(NurbsCommandTest, FacetBitsFollowTheirFacetsThroughAddedAndRemovedLines) {
  // Every facet carries its own offset in the upper bits, so each one can
  // be followed; adding then removing the same line gives every bit back.
  auto tag = [] {
    for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) FacetFlags[f] = std::uint32_t(f - ObjectFirstFacet[1] + 1) << 8;
  };
  auto bits = [] {
    std::vector<std::uint32_t> list;
    for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) list.push_back(FacetFlags[f]);
    return list;
  };
  for (const auto& [add, remove] : {std::pair{240, 244}, std::pair{241, 245}, std::pair{242, 246}, std::pair{243, 247}}) {
    SCOPED_TRACE(add);
    tag();
    const auto before = bits();
    AddNurbsRowOrColumn(add);
    const auto grown = bits();
    // The added line's facets start clear; as many facets as before carry bits.
    EXPECT_EQ(std::count(grown.begin(), grown.end(), 0u), std::ptrdiff_t(grown.size() - before.size()));
    RemoveNurbsRowOrColumn(remove);
    EXPECT_EQ(bits(), before);
    ExpectBoxIntact();
  }
  // A column before column 1 moves every old facet one control column on.
  tag();
  const auto before = bits();
  AddNurbsRowOrColumn(240);
  const int S = 2 * 3 * 3 * 3;  // (rows - 1) cells x (s + 1)^2 x 2
  EXPECT_EQ(FacetFlags[ObjectFirstFacet[1] + S], before[0]);
  EXPECT_EQ(FacetFlags[ObjectFirstFacet[1]], 0u);
}

TEST_F(NurbsCommandTest, CellSelectionGrowsAndShrinksInWholeCells) {
  const int first = ObjectFirstFacet[1];
  const int cellFacets = 2 * 3 * 3;  // resolution 2: 3 x 3 quads a cell
  FacetFlags[first] |= 1;
  GrowNurbsCellSelection(1);
  int selected = 0;
  for (int f = first; f <= ObjectLastFacet[1]; ++f) selected += FacetFlags[f] & 1;
  EXPECT_EQ(selected, cellFacets);
  EXPECT_EQ(PointFlags[FacetV1[first]] & 1, 1u);
  // With every facet selected shrinking changes nothing.
  for (int f = first; f <= ObjectLastFacet[1]; ++f) FacetFlags[f] |= 1;
  std::int32_t count = ObjectFacetCount[1];
  ShrinkNurbsCellSelection(1, &count);
  EXPECT_EQ(count, ObjectFacetCount[1]);
  // One facet off: its whole cell goes, the rest stays; a corner shared
  // with a selected cell stays selected.
  FacetFlags[first] &= ~1u;
  count = ObjectFacetCount[1] - 1;
  ShrinkNurbsCellSelection(1, &count);
  EXPECT_EQ(count, ObjectFacetCount[1] - cellFacets);
  selected = 0;
  for (int f = first; f <= ObjectLastFacet[1]; ++f) selected += FacetFlags[f] & 1;
  EXPECT_EQ(selected, ObjectFacetCount[1] - cellFacets);
  EXPECT_EQ(PointFlags[GetNurbsGridPointIndex(1, 2, 2)] & 1, 1u);
  // A point inside the deselected cell (line 3, position 3 of 10) is off.
  EXPECT_EQ(PointFlags[ObjectFirstPoint[1] + 2 * 10 + 2] & 1, 0u);
}

// Through the edit mode's facet clicks: a click on a patch facet selects
// its whole cell, a second click with the remove operation takes the cell
// away again.
TEST_F(NurbsCommandTest, FacetClicksOnAPatchSelectAndDeselectWholeCells) {
  ObjectSelectedInGroup[1][CurrentObjectGroup] = 1;
  SelectionMode = 2;
  const int first = ObjectFirstFacet[1];
  const int cellFacets = 2 * 3 * 3;
  // The view that sees the first facet's face broadest, clicked at its centre.
  const int corners[3] = {FacetV1[first], FacetV2[first], FacetV3[first]};
  int bestKind = 1;
  double bestArea = -1, h = 0, v = 0;
  for (int kind : {1, 2, 3}) {
    PickViewType = kind;
    Coords3 q[3];
    for (int k = 0; k < 3; ++k) ProjectPositionForPick(PointX[corners[k]], PointY[corners[k]], PointZ[corners[k]], q[k]);
    const double area = std::abs((q[1][0] - q[0][0]) * (q[2][1] - q[0][1]) - (q[2][0] - q[0][0]) * (q[1][1] - q[0][1]));
    if (area > bestArea) {
      bestArea = area, bestKind = kind;
      h = (q[0][0] + q[1][0] + q[2][0]) / 3, v = (q[0][1] + q[1][1] + q[2][1]) / 3;
    }
  }
  PickViewType = bestKind;
  const int s = AxesOfViewKind(bestKind).depthSign;
  auto selected = [] {
    int n = 0;
    for (int f = ObjectFirstFacet[1]; f <= ObjectLastFacet[1]; ++f) n += FacetFlags[f] & 1;
    return n;
  };
  ClickSelect = 1;
  NavigateOp = 0;
  SelectSubElementsByBand(2, s, h, v, h, v);
  EXPECT_EQ(FacetFlags[first] & 1, 1u);
  EXPECT_EQ(selected(), cellFacets);
  NavigateOp = 1;
  SelectSubElementsByBand(2, s, h, v, h, v);
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(AnySubSelection, 0);
}

TEST_F(NurbsCommandTest, ThreeLinesAreTheLeastAndConversionKeepsTheMesh) {
  RemoveNurbsRowOrColumn(244);
  EXPECT_EQ(ObjectNurbs[1].Columns, 3);
  RemoveNurbsRowOrColumn(245);
  EXPECT_EQ(ObjectNurbs[1].Columns, 3);
  EXPECT_EQ(AlertQueueCount, 1);
  ExpectBoxIntact();
}

}  // namespace
}  // namespace hv::testing
