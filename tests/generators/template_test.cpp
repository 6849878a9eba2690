// Profile templates: the round trip through the writer and reader, and a
// table of corrupt files that are refused whole.
#include <fstream>
#include <sstream>
#include <string>

#include "generator_fixture.h"
#include "generators/profile_template.h"
#include "persist/tagged_text.h"

namespace hv::testing {
namespace {

// Passes profiles through the template writer and reader in memory, so most tests touch no disk.
// Written turns the current global profile into bytes, and Read replaces that profile from bytes
// or reports a refusal. Lines and Header build files by hand, which lets a test break one thing at
// a time. The profile lives in two sets of globals: the ProfileAll arrays hold the points of all
// polygons, while ProfileX and its companions hold the polygon being edited.
class TemplateTest : public GeneratorTest {
 public:
  static std::string Written() {
    OpenDataMemoryForWriting();
    // The error flag and the budget are globals that outlast one writing, so both are set afresh
    // before the first line goes out.
    WriteErrorFlag = 0;
    WriteBudget = std::int64_t{1} << 30;
    WriteProfileTemplateLines("12.01", "today");
    CommitDataFile();
    // The bytes are taken between commit and close, so the string holds the finished text and
    // outlives the data file.
    std::string bytes = TakeWrittenData();
    CloseDataFile();
    return bytes;
  }
  static bool Read(const std::string& bytes) {
    OpenDataMemoryForReading(std::string_view(bytes));
    // The result is kept until the data file is closed, so a refused template closes it just like
    // an accepted one.
    const bool taken = ReadProfileTemplate();
    CloseDataFile();
    return taken;
  }
  // A template from lines (each gets its LF CR).
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n\r";
    return bytes;
  }
  static std::vector<std::string> Header() { return {"TARQ3D-TEMPLATE", "VERSION", "12.01", "DATE", "d"}; }
};

TEST_F(TemplateTest, TriangleWritesItsTables) {
  SetProfile({{{0, 0}, {0, 10}, {10, 0}}});
  // Set in the arrays of the edited polygon, not in the ProfileAll ones; the second entries of the
  // flag and step tables below show that the writer picks such edits up.
  ProfilePointKind[2] = 1;
  ProfileSplineSteps[2] = 5;
  EXPECT_EQ(Written(), Lines({"TARQ3D-TEMPLATE", "VERSION", "12.01", "DATE", "today", ">TMP_POINTS", "3",
                              ">TMP_POINTSTART", "0.0;0.0", "0.0;10.0", "10.0;0.0", ">TMP_LINEFLAGSTART", "0", "1", "0",
                              ">TMP_BSPLINENOSTART", "0", "5", "0", ">TMP_POLYNO", "1", ">TMP_LAYER", "1",
                              ">TMP_POLYPOINTS", "3", ">EOF"}));
}

TEST_F(TemplateTest, RoundTripKeepsPolygonsKindsAndTheCurrentPolygon) {
  // 4 + 3 + 4 = 11 points, numbered from 1, while polygons are numbered from 0. Polygon 2
  // therefore owns points 8 to 11.
  SetProfile({Square(20), {{30, 30}, {40, 30}, {35, 40}}, Reversed(Square(5))});
  ProfileAllPointKind[3] = 1;
  ProfileAllSplineSteps[3] = 7;
  ProfileAllX[2] = 19.1234567891;
  const std::string bytes = Written();
  // With the store emptied, the values checked below can come from the bytes alone.
  ClearProfileStore();
  ASSERT_TRUE(Read(bytes));
  EXPECT_EQ(ProfileTotalPoints, 11);
  EXPECT_EQ(ProfileLastPolygon, 2);
  EXPECT_EQ(ProfileCurrentPolygon, 2);
  EXPECT_EQ(ProfilePolygonFirst[2], 8);
  EXPECT_EQ(ProfilePolygonLast[2], 11);
  EXPECT_EQ(ProfilePointCount, 4);
  EXPECT_EQ(ProfileCurrentPoint, 4);
  // The first corner of the reversed small square: reading also refills the arrays of the edited
  // polygon.
  EXPECT_DOUBLE_EQ(ProfileX[1], -5);
  EXPECT_EQ(ProfileAllPointKind[3], 1);
  EXPECT_EQ(ProfileAllSplineSteps[3], 7);
  EXPECT_NEAR(ProfileAllX[2], 19.1234567891, 1e-10);
  // Written again, the file is the same.
  EXPECT_EQ(Written(), bytes);
}

TEST_F(TemplateTest, FixturesLoadAndUnknownTagsAreSkipped) {
  // Binary mode keeps the LF CR line ends as they are on platforms that translate text.
  std::ifstream in(std::string(HV_TEST_DATA) + "/fuzz/template/square_with_hole.tmp", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(Read(text.str()));
  EXPECT_EQ(ProfileLastPolygon, 1);
  EXPECT_EQ(ProfileCurrentPolygon, 1);

  // The unknown tag is followed by two lines of its own, one of them not a number; the reader has
  // to pass over both and resume at the next tag it knows.
  std::vector<std::string> lines = Header();
  for (const char* line : {">TMP_POINTS", "3", ">TMP_POINTSTART", "0;0", "0;1", "1;0", ">TMP_SOMETHING", "12",
                           "zz", ">TMP_POLYNO", "1", ">EOF"})
    lines.push_back(line);
  ASSERT_TRUE(Read(Lines(lines)));
  EXPECT_EQ(ProfileTotalPoints, 3);
  EXPECT_EQ(ProfilePolygonLast[0], 3);  // one polygon takes every point
}

TEST_F(TemplateTest, CorruptTemplatesAreRefusedAndTheProfileKept) {
  auto with = [](std::vector<std::string> body) {
    std::vector<std::string> lines = Header();
    lines.insert(lines.end(), body.begin(), body.end());
    return Lines(lines);
  };
  // Three sound points, so a case built with plus fails because of its tail and not because of the
  // points.
  const std::vector<std::string> points = {">TMP_POINTS", "3", ">TMP_POINTSTART", "0;0", "0;1", "1;0"};
  auto plus = [&](std::vector<std::string> tail) {
    std::vector<std::string> body = points;
    body.insert(body.end(), tail.begin(), tail.end());
    return with(body);
  };
  // Some refusals depend on sums. Polygon sizes 2 and 2 make 4 where the file has 3 points. Five
  // spline points of 255 steps pass the byte limit one by one, yet together expand to well over a
  // thousand curve points.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"wrong magic", Lines({"TARQ3D-TEMPLATX", "VERSION", "1", "DATE", "d", ">EOF"})},
      {"no version line", Lines({"TARQ3D-TEMPLATE", "DATE", "d", ">EOF"})},
      {"empty", ""},
      {"no end tag", plus({">TMP_POLYNO", "1"})},
      {"points beyond the store", with({">TMP_POINTS", "1600", ">EOF"})},
      {"more points than the editor keeps", with({">TMP_POINTS", "1000", ">EOF"})},
      {"negative points", with({">TMP_POINTS", "-3", ">EOF"})},
      {"fractional count", with({">TMP_POINTS", "2.5", ">EOF"})},
      {"points table before its count", with({">TMP_POINTSTART", "0;0", ">EOF"})},
      {"table ends early", with({">TMP_POINTS", "3", ">TMP_POINTSTART", "0;0", ">EOF"})},
      {"not a number", with({">TMP_POINTS", "three", ">EOF"})},
      {"too many polygons", plus({">TMP_POLYNO", "302", ">EOF"})},
      {"no polygons", plus({">TMP_POLYNO", "0", ">EOF"})},
      {"layer beyond the polygons", plus({">TMP_POLYNO", "2", ">TMP_LAYER", "3", ">TMP_POLYPOINTS", "2", "1", ">EOF"})},
      {"sizes that do not add up", plus({">TMP_POLYNO", "2", ">TMP_POLYPOINTS", "2", "2", ">EOF"})},
      {"sizes missing", plus({">TMP_POLYNO", "2", ">EOF"})},
      {"empty polygon in the middle", plus({">TMP_POLYNO", "3", ">TMP_POLYPOINTS", "0", "3", "0", ">EOF"})},
      {"steps beyond a byte", plus({">TMP_BSPLINENOSTART", "0", "256", "0", ">EOF"})},
      {"splines beyond the point limit",
       with({">TMP_POINTS", "5", ">TMP_POINTSTART", "0;0", "0;1", "1;1", "2;0", "1;-1", ">TMP_LINEFLAGSTART", "1", "1",
             "1", "1", "1", ">TMP_BSPLINENOSTART", "255", "255", "255", "255", "255", ">EOF"})},
      {"coordinate not finite", with({">TMP_POINTS", "1", ">TMP_POINTSTART", "nan;0", ">EOF"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case. Several files carry three good points ahead of the bad part, so a
    // total still at 4 shows that nothing was copied before the whole file had passed.
    SetProfile({Square(20)});
    EXPECT_FALSE(Read(c.bytes));
    EXPECT_EQ(ProfileTotalPoints, 4);
    EXPECT_EQ(ProfileLastPolygon, 0);
    EXPECT_DOUBLE_EQ(ProfileAllX[1], -20);
  }
}

TEST_F(TemplateTest, OtherKindsAreReadAsSplinePoints) {
  std::vector<std::string> lines = Header();
  for (const char* line : {">TMP_POINTS", "3", ">TMP_POINTSTART", "0;0", "0;1", "1;0", ">TMP_LINEFLAGSTART", "0", "2",
                           "0", ">TMP_BSPLINENOSTART", "0", "4", "0", ">EOF"})
    lines.push_back(line);
  ASSERT_TRUE(Read(Lines(lines)));
  EXPECT_EQ(ProfileAllPointKind[2], 1);
  // The spline point with 4 steps adds 3 points to the 3 given, making 6.
  EXPECT_EQ(CountProfileCurvePoints(), 6);
}

}  // namespace
}  // namespace hv::testing
