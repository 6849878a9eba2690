// Landscape files: a round trip, a file written by hand as the format is
// described, clamped values, corrupt files, a full disk, and the undo ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "landscape/landscape_file.h"
#include "landscape/landscape_preview.h"
#include "landscape/landscape_state.h"
#include "landscape/terrain.h"
#include "landscape_fixture.h"
#include "platform/files.h"
#include "ui/alerts.h"

namespace hv::testing {
namespace {

using LandscapeFileTest = LandscapeTest;

// Lines as the own files end them: LF, then CR.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n\r";
  return out;
}

// The floats go in as raw memory, four bytes each in the machine's byte order, with no separators:
// 16 values give 64 bytes that may contain any byte, line ends included.
std::string Floats(const std::vector<float>& values) {
  std::string out(values.size() * 4, '\0');
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// A 4 x 4 landscape of 1000 x 1000 with edited heights and two stops.
std::string HandWrittenFile(const std::string& heightCount = "16") {
  // Heights run along x first, then z: index i is column i % 4 + 1 of row i / 4 + 1, so 30 (i = 3)
  // is read back at (4, 1) and 40 (i = 4) at (1, 2).
  std::vector<float> heights(16);
  for (int i = 0; i < 16; ++i) heights[i] = float(i * 10);
  // Only the declared count follows heightCount; the 16 floats are written regardless, so a caller
  // that passes another count must cut the block itself. No line end stands between the last float
  // and >COLORMAP. The grid spacing is 1000 / 3, since 4 points have 3 gaps.
  return Lines({"TARQ3D-QZ-LANDSCAPE", "VERSION", "12.01", "DATE", "today", ">PERLIN", "2", ">FORMATION", "0",
                ">WIDTH", "1000", ">DEPTH", "1000", ">RESOLUTION", "4", ">GRIDDIMENSION", "4;4", ">HEIGHT", "150",
                ">GRIDDX", "333.3333333333", ">GRIDDZ", "333.3333333333", "BOUNDINGBOX", "-500;-1;-500", "500;150;500",
                ">TERRACE", "1", ">EDITED", "1", ">HEIGHTFIELD", ">SINGLE", heightCount}) +
         Floats(heights) + Lines({">COLORMAP", "2", "10;20;30", "1", "200;210;220", ">EOF"});
}

TEST_F(LandscapeFileTest, HandWrittenFileLoadsAsDescribed) {
  ASSERT_EQ(ReadLandscapeBytes(HandWrittenFile(), false), LandscapeReadResult::Loaded);
  const auto& p = LandscapeParameters;
  EXPECT_EQ(p.PERLIN, 2);
  EXPECT_EQ(p.TERRACE, 1);
  EXPECT_EQ(LandscapeGridWidth, 4);
  EXPECT_EQ(LandscapeGridDepth, 4);
  EXPECT_EQ(LandscapeEdited, 1);
  EXPECT_EQ(LandscapeHeight(1, 1), 0.0f);
  EXPECT_EQ(LandscapeHeight(4, 1), 30.0f);
  EXPECT_EQ(LandscapeHeight(1, 2), 40.0f);
  EXPECT_EQ(LandscapeHeight(4, 4), 150.0f);
  // The bounds by meaning: minima and maxima per axis.
  EXPECT_EQ(LandscapeBounds, (std::array<double, 6>{-500, 500, -1, 150, -500, 500}));
  // Byte 0 holds the number of stops and bytes 1 to 3 the first colour. From the second stop on,
  // stop k has its position at 4 * (k - 1) and its colour in the three bytes after it. The file
  // gives positions as fractions: 1 becomes 100.
  EXPECT_EQ(LandscapeColorMap[0], 2);
  EXPECT_EQ(LandscapeColorMap[1], 10);
  EXPECT_EQ(LandscapeColorMap[4], 100);
  EXPECT_EQ(LandscapeColorMap[7], 220);
}

TEST_F(LandscapeFileTest, HeightBlockOfAnotherSizeIsSkippedAndTheTerrainRegenerated) {
  std::string file = HandWrittenFile("9");
  // 9 values where 16 are expected: the block is passed over (its bytes
  // are cut to match the count).
  const std::size_t at = file.find(">COLORMAP");
  // 16 - 9 = 7 floats go from the end of the block. The value 30 for (4, 1) is among the nine that
  // stay, so a reader that used the short block would show 30 below instead of 0.
  file.erase(at - 7 * 4, 7 * 4);
  ASSERT_EQ(ReadLandscapeBytes(file, false), LandscapeReadResult::Loaded);
  EXPECT_EQ(LandscapeGridWidth, 4);
  EXPECT_EQ(LandscapeHeight(4, 1), 0.0f);  // the heights the new grid had
}

TEST_F(LandscapeFileTest, RoundTripKeepsEditedHeightsParametersAndColours) {
  auto& p = LandscapeParameters;
  p.CRATER = 1;
  p.CLIP = 1;
  p.CLIPHEIGHT = 321.5;
  p.EDITYMAX = 777;
  GenerateTerrain();
  // Set after GenerateTerrain, so that the generator alone cannot reproduce it; 4321.25 is exact
  // as a float and can be compared without tolerance. The edited flag must be 1 as well, or the
  // writer leaves the height block out.
  LandscapeHeight(7, 9) = 4321.25f;
  LandscapeEdited = 1;
  ColorMap map{};
  map[0] = 30;
  // Positions rise from 6 at byte 4 (k = 2) to 90 at byte 116 (k = 30), within 0..100 and at the
  // limit of 30 stops, so clamping on reading alters nothing. Byte 117 is the first colour byte of
  // the last stop.
  for (int k = 2; k <= 30; ++k) map[4 * (k - 1)] = static_cast<std::uint8_t>(k * 3);
  map[4 * 29 + 1] = 99;
  LandscapeColorMap = map;
  RecolourLandscapePreview();
  const auto heights = LandscapeHeights;
  const auto bounds = LandscapeBounds;
  const std::string path = Path("alps.qzf");
  ASSERT_TRUE(WriteLandscapeFile(path, false));

  // Wipes the state first; otherwise the comparisons below would hold even if the read did
  // nothing. The reference p still names the global parameters, so it shows the loaded values.
  InitialiseLandscapeState();
  ASSERT_EQ(ReadLandscapeFile(path, false), LandscapeReadResult::Loaded);
  EXPECT_EQ(LandscapeHeights, heights);
  EXPECT_EQ(LandscapeBounds, bounds);
  EXPECT_EQ(LandscapeColorMap, map);
  EXPECT_EQ(p.CRATER, 1);
  EXPECT_EQ(p.CLIPHEIGHT, 321.5);
  EXPECT_EQ(p.EDITYMAX, 777);
  EXPECT_EQ(LandscapeEdited, 1);

  std::vector<std::uint8_t> thumbnail(80 * 80 * 3);
  ASSERT_TRUE(ReadLandscapeThumbnail(path, thumbnail.data()));
  // The expected picture is drawn from the state just loaded, so equality also shows that this
  // state still matches the picture stored with it.
  std::vector<std::uint8_t> expected(80 * 80 * 3);
  ASSERT_TRUE(MakeLandscapeThumbnail(expected.data()));
  EXPECT_EQ(thumbnail, expected);
  // A file from an unedited landscape has no height block.
  LandscapeEdited = 0;
  ASSERT_TRUE(WriteLandscapeFile(path, false));
  EXPECT_EQ(ReadBytes(path).find(">HEIGHTFIELD"), std::string::npos);
}

TEST_F(LandscapeFileTest, ValuesAreClampedOnReading) {
  struct Case {
    std::string tag, value;
    std::function<bool()> check;
  };
  // NaN compares false with every number, so a plain range test can let it through; here it must
  // end at the lower limit, 0.01. A resolution limits both sides of the grid.
  const std::vector<Case> cases = {
      {">RESOLUTION", "5000", [] { return LandscapeGridWidth == 1024; }},
      {">RESOLUTION", "-7", [] { return LandscapeGridWidth == 2 && LandscapeGridDepth == 2; }},
      {">ITERATION", "50", [] { return LandscapeParameters.ITERATION == 10; }},
      {">WIDTH", "0", [] { return LandscapeParameters.WIDTH == 5; }},
      {">DEPTH", "-1e300", [] { return LandscapeParameters.DEPTH == 5; }},
      {">TERRACENO", "0", [] { return LandscapeParameters.TERRACENO == 2; }},
      {">DUNESROWS", "0", [] { return LandscapeParameters.DUNESROWS == 1; }},
      {">CRATERNO", "99999999", [] { return LandscapeParameters.CRATERNO == 1000; }},
      {">SCALE", "nan", [] { return LandscapeParameters.SCALE == 0.01; }},
  };
  for (const Case& c : cases) {
    // Starts each case from the defaults, so a value left by the case before cannot satisfy the
    // check.
    InitialiseLandscapeState();
    const std::string file = Lines({"TARQ3D-QZ-LANDSCAPE", ">NOISE", "0", ">TERRACE", "1", ">CRATER", "1", c.tag, c.value, ">EOF"});
    ASSERT_EQ(ReadLandscapeBytes(file, false), LandscapeReadResult::Loaded) << c.tag;
    EXPECT_TRUE(c.check()) << c.tag << " " << c.value;
  }
  // Colour maps: at most 30 stops, at least 1, positions 0..100.
  for (const auto& [count, stops] : {std::pair{0, 1}, std::pair{40, 30}}) {
    std::string body = Lines({"TARQ3D-QZ-LANDSCAPE", ">COLORMAP", std::to_string(count), "1;2;3"});
    // The first stop has a colour only; each later one has a position and a colour. 7.5 would be
    // 750 and is held at 100. With a count of 40 all 40 stops are in the file, and the read must
    // still succeed though only 30 are kept.
    for (int k = 2; k <= count; ++k) body += Lines({k == 2 ? "7.5" : "0.5", "4;5;6"});
    ASSERT_EQ(ReadLandscapeBytes(body + Lines({">EOF"}), false), LandscapeReadResult::Loaded);
    EXPECT_EQ(LandscapeColorMap[0], stops);
    if (stops > 1) {
      EXPECT_EQ(LandscapeColorMap[4], 100);
    }
  }
}

TEST_F(LandscapeFileTest, CorruptFilesChangeNothing) {
  const std::string good = HandWrittenFile();
  // The cut in the heights leaves 3 of the 64 data bytes, as the tag, >SINGLE and the count take
  // 27 with their line ends. The huge counts need 8,000,000,000 and 30,000,000,000 bytes, beyond
  // 32 bits, so a size computed in 32 bits would wrap.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no end tag", good.substr(0, good.find(">EOF"))},
      {"cut in the heights", good.substr(0, good.find(">HEIGHTFIELD") + 30)},
      {"cut in the colour map", good.substr(0, good.find("10;20;30"))},
      {"huge height count", Lines({"TARQ3D-QZ-LANDSCAPE", ">HEIGHTFIELD", ">SINGLE", "2000000000", ">EOF"})},
      {"negative height count", Lines({"TARQ3D-QZ-LANDSCAPE", ">HEIGHTFIELD", ">SINGLE", "-4", ">EOF"})},
      {"huge thumbnail", Lines({"TARQ3D-QZ-LANDSCAPE", ">THUMBNAIL_RGB", "100000;100000", ">EOF"})},
      {"magic only", "TARQ3D-QZ-LANDSCAPE\n\r"},
  };
  GenerateTerrain();
  const auto heights = LandscapeHeights;
  const auto parameters = LandscapeParameters;
  for (const auto& [name, bytes] : cases) {
    AlertQueueCount = 0;
    EXPECT_EQ(ReadLandscapeBytes(bytes, false), LandscapeReadResult::Corrupt) << name;
    EXPECT_EQ(LandscapeHeights, heights) << name;
    EXPECT_EQ(LandscapeParameters.PERLIN, parameters.PERLIN) << name;
    // The cut files name a 4 x 4 grid and PERLIN 2 before the cut, so values must not reach the
    // live state until the whole file has been accepted.
    EXPECT_EQ(LandscapeGridWidth, 100) << name;
    EXPECT_EQ(AlertQueueCount, 1) << name;  // refused with the wrong-file message
  }
  AlertQueueCount = 0;
  // Another first line is no corrupt landscape: the result differs and no message is queued.
  EXPECT_EQ(ReadLandscapeBytes(Lines({"TARQ3D-QZ-BIN011", ">EOF"}), false), LandscapeReadResult::NotLandscape);
  EXPECT_EQ(AlertQueueCount, 0);
}

TEST_F(LandscapeFileTest, FullDiskKeepsTheOldFileAndReportsFailure) {
  GenerateTerrain();
  RecolourLandscapePreview();
  const std::string path = Path("keep.qzf");
  ASSERT_TRUE(WriteLandscapeFile(path, false));
  const std::string old = ReadBytes(path);
  // Makes the new contents differ from the old, so equal bytes afterwards mean the old file is
  // still there.
  LandscapeParameters.HEIGHT = 99;
  SetWriteFaultForTests(200);
  AlertQueueCount = 0;
  EXPECT_FALSE(WriteLandscapeFile(path, false));
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(AlertQueueCount, 1);
  // The budget of a nearly full disk.
  SetWriteFaultForTests(-1);
  // The thumbnail's pixels alone take 80 * 80 * 3 = 19200 bytes, far above 300. The refused write
  // must not leave a partial file under the new name.
  SetFreeSpaceQueryForTests([](const std::string&) { return std::int64_t{300}; });
  EXPECT_FALSE(WriteLandscapeFile(Path("new.qzf"), false));
  EXPECT_FALSE(FileExists(Path("new.qzf")));
}

TEST_F(LandscapeFileTest, LibraryListKeepsRealNamesOnce) {
  GenerateTerrain();
  RecolourLandscapePreview();
  for (const char* name : {"Alps.qzf", "beta.QZF", "cairn.qzf"}) ASSERT_TRUE(WriteLandscapeFile(Path(name), false));
  WriteBytes(Path("notes.txt"), "x");
  // A folder whose name ends like a landscape file must not be listed.
  std::filesystem::create_directory(Path("folder.qzf"));
  const auto names = ListLandscapeFiles(Path(""));
  EXPECT_EQ(names, (std::vector<std::string>{"Alps", "beta", "cairn"}));
  // Each listed name loads by its own spelling.
  for (const std::string& name : names) {
    // Listed names have lost their extension, and where file names are case-sensitive only the
    // original spelling opens the file.
    const std::string extension = name == "beta" ? ".QZF" : ".qzf";
    EXPECT_EQ(ReadLandscapeFile(Path(name + extension), false), LandscapeReadResult::Loaded) << name;
  }
}

TEST_F(LandscapeFileTest, UndoRingKeepsTheLastTenSnapshots) {
  GenerateTerrain();
  for (int k = 1; k <= 12; ++k) {
    LandscapeParameters.HEIGHT = 1000 + k;
    PushLandscapeSnapshot();
  }
  EXPECT_EQ(LandscapeUndoCount, 10);
  EXPECT_EQ(LandscapeUndoPosition, 10);
  // Heights 1003 to 1012 remain of the twelve pushed. Nine steps lead from position 10 to 1; the
  // other three must stay there.
  for (int k = 0; k < 12; ++k) StepLandscapeUndo(-1);
  EXPECT_EQ(LandscapeUndoPosition, 1);
  EXPECT_EQ(LandscapeParameters.HEIGHT, 1003);  // the oldest kept state
  StepLandscapeUndo(+1);
  EXPECT_EQ(LandscapeParameters.HEIGHT, 1004);
  // A change after undo drops the redo steps and their files.
  const std::string dropped = LandscapeUndoFiles[5];
  LandscapeParameters.HEIGHT = 5;
  PushLandscapeSnapshot();
  EXPECT_EQ(LandscapeUndoCount, 3);
  EXPECT_EQ(LandscapeUndoPosition, 3);
  EXPECT_FALSE(FileExists(dropped));
  ClearLandscapeUndoRing();
  EXPECT_EQ(LandscapeUndoCount, 0);
}

TEST_F(LandscapeFileTest, UndoKeepsTheFormationAndTheEditLimits) {
  GenerateTerrain();
  LandscapeParameters.EDITYMAX = 10;
  PushLandscapeSnapshot();
  LandscapeParameters.FORMATION = 1;
  LandscapeParameters.EDITYMAX = 20;
  LandscapeParameters.RESOLUTION = 50;
  // Setting RESOLUTION changes only the parameter; this call gives the grid its new size, which
  // GenerateTerrain then fills. The snapshot after that gives the step back a state to leave.
  ApplyLandscapeResolution();
  GenerateTerrain();
  PushLandscapeSnapshot();
  StepLandscapeUndo(-1);
  // The first snapshot was taken with EDITYMAX 10, yet 20 stays: stepping back restores the
  // terrain but leaves the formation and the edit limits as they are now.
  EXPECT_EQ(LandscapeParameters.FORMATION, 1);
  EXPECT_EQ(LandscapeParameters.EDITYMAX, 20);
  EXPECT_EQ(LandscapeGridWidth, 100);  // the grid size is restored
}

}  // namespace
}  // namespace hv::testing
