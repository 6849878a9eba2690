// RAW text in and out, binary STL out (read back by assimp), and the
// frame's line reader and writer budget that both rely on.
#include <gtest/gtest.h>

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstring>

#include "core/bounds.h"
#include "exchange/export_common.h"
#include "exchange/raw_stl_format.h"
#include "exchange_fixture.h"

namespace hv::testing {
namespace {

// Only CR LF counts as one line end. LF CR is two, so "a\n\rb" gives an empty line between a and
// b, and the three CRs of "a\r\r\rb" give two empty lines. Next also turns a tab into a blank.
TEST(ExchangeLines, LineEndsAndTheLastLine) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},      // LF LF: an empty line between
      {"a\n\rb", {"a", "", "b"}},        // the last line has no line end
      {"a\r\r\rb", {"a", "", "", "b"}},
      {"x\ty", {"x y"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ExchangeLineReader reader(c.bytes);
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
  }
}

// A line costs its text plus two bytes of line end, and the budget must stay above zero: using it
// up exactly already fails. The failure sticks, so the later Line("x") cannot undo it and Finish
// returns false.
TEST(ExchangeWriterBudget, ALineThatUsesUpTheBudgetFails) {
  ExchangeWriter out;
  out.OpenMemory(8);
  out.Line("abcd");  // 6 bytes: 2 left
  EXPECT_FALSE(out.Failed());
  out.Line("");      // 2 bytes would leave 0
  EXPECT_TRUE(out.Failed());
  out.Line("x");
  EXPECT_FALSE(out.Finish());
}

TEST(ExchangeText, QuotedTextIsEscaped) {
  // Quotes and backslashes gain a backslash, while the line feed is dropped.
  EXPECT_EQ(EscapeQuotedText("a\"b\\c\nd"), "a\\\"b\\\\cd");
  EXPECT_EQ(SpacesToUnderscores("my box 1"), "my_box_1");
}

// The result sorts the lines: -1 for a blank line, otherwise the number of tokens, capped at 9.
// The tenth number is ignored, so v[8] stays 9.
TEST(RawLines, TokensCountUpToNine) {
  double v[9];
  EXPECT_EQ(ParseRawLine("   ", v), -1);
  EXPECT_EQ(ParseRawLine("Box", v), 1);
  EXPECT_EQ(ParseRawLine("1 2 3 4 5 6", v), 6);
  EXPECT_EQ(ParseRawLine("1 2 3  4 5 6 7 8 9 10", v), 9);
  EXPECT_DOUBLE_EQ(v[8], 9);
}

using Raw = ExchangeTest;

TEST_F(Raw, NamesTrianglesAndTheWeld) {
  ReplaceScene = 255;
  // Triangles before any name go to an object named by the second argument. A line with fewer than
  // nine tokens starts a new object, even one of six numbers. In the first triangle of "Third"
  // corners 2 and 3 coincide, and the 99 of the last line is a tenth token.
  ASSERT_TRUE(ImportRawBytes("0 0 0 1 0 0 0 1 0\n1 0 0 1 1 0 0 1 0\n"
                             "Second\nThird\n0 0 0 1 0 0 1 0 0\n5 5 5 6 5 5 5 6 5\n"
                             "1 2 3 4 5 6\n0 0 0 0 0 1 0 1 0 99",
                             "file"));
  const int first = ObjectNamed("file"), third = ObjectNamed("Third"), six = ObjectNamed("1 2 3 4 5 6");
  ASSERT_NE(first, 0);
  EXPECT_EQ(ObjectNamed("Second"), 0);  // stayed empty
  ASSERT_NE(third, 0);
  ASSERT_NE(six, 0);
  // Two triangles sharing an edge share its two points.
  EXPECT_EQ(ObjectFacetCount[first], 2);
  // Of the six corners, (1, 0, 0) and (0, 1, 0) occur twice, which leaves four points.
  EXPECT_EQ(ObjectPointCount[first], 4);
  // A degenerate triangle is skipped.
  EXPECT_EQ(ObjectFacetCount[third], 1);
  // The last line counts though it has no line end.
  EXPECT_EQ(ObjectFacetCount[six], 1);
  EXPECT_TRUE(ObjectOpen[first]);
  EXPECT_EQ(SceneModified, 0);
}

TEST_F(Raw, FileWithoutTrianglesIsRefused) {
  const auto before = State();
  ReplaceScene = 255;
  EXPECT_FALSE(ImportRawBytes("just\nnames\n", "file"));
  ExpectUnchanged(before);
}

TEST_F(Raw, ExportReadsBack) {
  AddMesh("Box", {{0, 1.5, -2}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  AddTetra("Last", 10);
  StepCurrentFrame(0);
  ExchangeWriter out;
  out.OpenMemory();
  WriteRawExport(out, 1);
  ASSERT_TRUE(out.Finish());
  const std::string text = out.TakeMemory();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Corner order and the sign of z are written as they are in the scene.
  EXPECT_EQ(text.rfind("Box\r\n0.0 1.5 -2.0 1.0 0.0 0.0 0.0 1.0 0.0\r\n\r\nLast\r\n", 0), 0u) << text;
  ReplaceScene = 255;
  ASSERT_TRUE(ImportRawBytes(text, "x"));
  EXPECT_EQ(ObjectFacetCount[ObjectNamed("Box")], 1);
  EXPECT_EQ(ObjectFacetCount[ObjectNamed("Last")], 4);
}

using Stl = ExchangeTest;

TEST_F(Stl, RecordsNormalsAndLeftOutObjects) {
  // Of these four objects only the first two are written, one facet each. The collinear one keeps
  // its record, with a zero normal.
  AddMesh("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  AddMesh("line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 2, 3}});
  const int fire = AddTetra("fire", 5);
  ObjectRecords[fire].FireObject = 1;
  const int helper = AddTetra("helper", 9);
  ObjectRecords[helper].IsNullObject = 1;
  StepCurrentFrame(0);
  ExchangeWriter out;
  out.OpenMemory();
  WriteStlExport(out, 1);
  ASSERT_TRUE(out.Finish());
  const std::string bytes = out.TakeMemory();
  // The 84 bytes are an 80-byte header and a 4-byte facet count. Each record takes 50: twelve
  // floats (normal, then three corners) and a 2-byte attribute.
  ASSERT_EQ(bytes.size(), 84u + 2 * 50);
  EXPECT_EQ(bytes.substr(0, 25), "Halvestra STL-File-Export");
  EXPECT_EQ(bytes[25], '\0');
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  EXPECT_EQ(LoadU32(b + 80), 2u);
  EXPECT_FLOAT_EQ(LoadF32(b + 84 + 8), 1.0f);        // (0, 0, 1)
  EXPECT_FLOAT_EQ(LoadF32(b + 84 + 50), 0.0f);       // collinear: (0, 0, 0)
  EXPECT_FLOAT_EQ(LoadF32(b + 84 + 50 + 8), 0.0f);
  // Skips the normal and corner 1, 12 bytes each. Corner 3 has x = 0, so a reversed winding would
  // show here.
  EXPECT_FLOAT_EQ(LoadF32(b + 84 + 12 + 12), 1.0f);  // corner 2 x
}

TEST_F(Stl, OnlyLightsGiveAnEmptyFileAndAssimpReadsAMesh) {
  ExchangeWriter empty;
  empty.OpenMemory();
  WriteStlExport(empty, 1);
  ASSERT_TRUE(empty.Finish());
  EXPECT_EQ(empty.TakeMemory().size(), 84u);
  AddTetra("t", 0);
  StepCurrentFrame(0);
  CurrentFilePath = Path("peer.stl");
  ExportStlFile(1);
  const aiScene* scene = aiImportFile(Path("peer.stl").c_str(), 0);
  ASSERT_NE(scene, nullptr) << aiGetErrorString();
  ASSERT_EQ(scene->mNumMeshes, 1u);
  EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 4u);
  aiReleaseImport(scene);
}

}  // namespace
}  // namespace hv::testing

#include "viewport/viewport_records.h"

namespace hv::testing {
namespace {

using FitToWindow = ExchangeTest;

// An object 2 wide and 1 high fills the smallest viewport (500 pixels):
// 500 by 250, centred on the origin; a flat z stays 0.
TEST_F(FitToWindow, LargestExtentBecomesTheSmallestViewport) {
  const int n = AddMesh("flat", {{1, 1, 7}, {3, 1, 7}, {1, 2, 7}}, {{1, 2, 3}});
  // The viewport tables are global, so they are put back before the checks run.
  const auto saved = ViewportRecords;
  const auto savedCount = ViewportCount;
  ViewportCount = 1;
  ViewportRecords[1].ViewKind = 1;
  ViewportRecords[1].Window = 1;
  ViewportRecords[1].ClientWidth = 500;
  ViewportRecords[1].ClientHeight = 700;
  // The factor is 500 / 2 = 250. x runs from 1 to 3 around its centre 2, giving -250 to 250.
  FitObjectsToWindow(n, n);
  ViewportRecords = saved;
  ViewportCount = savedCount;
  const ObjectBounds b = ObjectPointBounds(n);
  EXPECT_DOUBLE_EQ(b.MinX, -250);
  EXPECT_DOUBLE_EQ(b.MaxX, 250);
  EXPECT_DOUBLE_EQ(b.MinY, -125);
  EXPECT_DOUBLE_EQ(b.MaxY, 125);
  EXPECT_DOUBLE_EQ(b.MinZ, 0);
  EXPECT_DOUBLE_EQ(b.MaxZ, 0);
}

// Coordinates near the largest double: their extent does not fit a double,
// yet the fitted triangle spans the window with finite points.
TEST_F(FitToWindow, CoordinatesNearTheLargestDoubleStayFinite) {
  ImportScaleToWindow = 1;
  ReplaceScene = 255;
  // The x extent is 3.4e308, beyond the largest double of about 1.8e308, so a plain maximum minus
  // minimum would be infinite and spoil the scale.
  ASSERT_TRUE(ImportRawBytes("-1.7e308 0 0 1.7e308 0 0 0 1.7e308 0\n", "huge"));
  const int n = ObjectNamed("huge");
  ASSERT_NE(n, 0);
  for (int p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
    EXPECT_TRUE(std::isfinite(PointX[p]) && std::isfinite(PointY[p]) && std::isfinite(PointZ[p])) << p;
  }
  const ObjectBounds b = ObjectPointBounds(n);
  // Finite points alone would also pass if the triangle had collapsed to one point.
  EXPECT_GT(b.MaxX - b.MinX, 1);
  EXPECT_NEAR(b.MinX + b.MaxX, 0, 1e-9);
}

}  // namespace
}  // namespace hv::testing
