// Colour-map library files: a round trip, a file written by hand, a table of
// damaged files, a failed write that leaves the old file, and a listing
// that keeps the names as they are on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/install.h"
#include "core/state_owners.h"
#include "persist/colour_map_file.h"
#include "persist/tagged_text.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv {
namespace {

// Feeds colour-map text, built from lines in memory or stored in a temporary folder, to the
// readers and compares both the returned result and the map. A map is a flat array: entry 0 holds
// the number of stops, entries 1 to 3 the first colour, and each further stop takes four entries,
// its position in percent and then its colour. The first stop has no position in the file, and the
// others are written there as fractions. Reads that fail must leave the caller's map as it was.
constexpr const char* Eol = "\n\r";

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + Eol;
  return text;
}

// The lines before the first block tag. The date is free text here, and the reader takes the file
// all the same.
std::string Header() { return Lines({"TARQ3D-QZ-COLORMAP", "VERSION", "12.01", "DATE", "today"}); }

class ColourMapFileTest : public ::testing::Test {
 protected:
  // The language index is loaded only while no language file is set, so later tests in the same
  // process reuse it.
  void SetUp() override {
    InstallAllHooks();
    ResetOwnersForProgram();
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    // mkdtemp writes the folder's real name over the X characters, so this must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/hv-colourmaps-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  // The write fault and the alert count outlive a test. A fault left on would break later writes,
  // and tests here compare the alert count without clearing it first.
  void TearDown() override {
    SetWriteFaultForTests(-1);
    std::filesystem::remove_all(folder_);
    AlertQueueCount = 0;
  }
  std::string folder_;
};

TEST_F(ColourMapFileTest, RoundTripAndHandWrittenFile) {
  const ColorMap map = MakeColorMap({{0, 1, 2, 3}, {25, 40, 50, 60}, {100, 255, 0, 128}});
  ASSERT_TRUE(WriteColorMapFile(folder_ + "Warm.qzc", map));
  ColorMap back{};
  ASSERT_EQ(ReadColorMapFile(folder_ + "Warm.qzc", back, 30), ColorMapReadResult::Read);
  // Three stops fill 1 + 3 + 4 + 4 = 12 entries; what lies behind them is not compared.
  for (int b = 0; b < 12; ++b) EXPECT_EQ(back[std::size_t(b)], map[std::size_t(b)]) << b;

  const std::string hand =
      Header() + Lines({">COLORMAP", "2", "10;20;30", "0.6", "200;210;220", ">EOF"});
  ColorMap read{};
  ASSERT_EQ(ReadColorMapBytes(hand, read, 30), ColorMapReadResult::Read);
  EXPECT_EQ(read[0], 2);
  EXPECT_EQ(read[1], 10);
  // The fraction 0.6 from the file becomes 60 percent.
  EXPECT_EQ(read[4], 60);
  EXPECT_EQ(read[7], 220);
}

TEST_F(ColourMapFileTest, DamagedFilesNeverReadPastTheirEndOrBlock) {
  struct Case {
    const char* name;
    std::string bytes;
    int maxStops;
    ColorMapReadResult result;
    int stops;  // count after reading (the old map's 1 when unread)
  };
  const std::string cm = Header() + Lines({">COLORMAP"});
  std::string forty = cm + Lines({"40", "1;1;1"});
  // Starts at 2 because the count and the first colour are already in place. The positions rise
  // from 0.04 to 0.80, so none has to be corrected and only the number of stops is unusual.
  for (int k = 2; k <= 40; ++k) forty += std::to_string(k * 0.02) + Eol + "5;5;5" + Eol;
  forty += Lines({">EOF"});
  // A count of 0 or less still reads and gives one stop. A count larger than the stops present is
  // damage, even at 2147483647, because reading ends with the data or the block. Stops beyond
  // maxStops are dropped, yet the file still counts as read.
  const Case cases[] = {
      {"wrong magic", Lines({"TARQ3D-QZ-LANDSCAPE", ">COLORMAP", "1", "9;9;9", ">EOF"}), 30,
       ColorMapReadResult::WrongMagic, 1},
      {"empty", "", 30, ColorMapReadResult::WrongMagic, 1},
      {"header only", Header(), 30, ColorMapReadResult::Damaged, 1},
      {"truncated in a stop", cm + Lines({"3", "1;2;3", "0.5"}), 30, ColorMapReadResult::Damaged, 1},
      {"truncated after the count", cm + Lines({"3"}), 30, ColorMapReadResult::Damaged, 1},
      {"truncated before the end tag", cm + Lines({"2", "1;1;1", "0.5", "2;2;2"}), 30,
       ColorMapReadResult::Damaged, 1},
      {"fewer stops than the count", cm + Lines({"3", "1;1;1", "0.5", "2;2;2", ">EOF"}), 30,
       ColorMapReadResult::Damaged, 1},
      {"count 0", cm + Lines({"0", ">EOF"}), 30, ColorMapReadResult::Read, 1},
      {"negative count", cm + Lines({"-7", "1;1;1", ">EOF"}), 30, ColorMapReadResult::Read, 1},
      {"huge count", cm + Lines({"2147483647", "1;1;1", "0.5", "2;2;2"}), 30, ColorMapReadResult::Damaged, 1},
      {"forty stops, thirty kept", forty, 30, ColorMapReadResult::Read, 30},
      {"forty stops, ten kept", forty, 10, ColorMapReadResult::Read, 10},
  };
  for (const Case& c : cases) {
    ColorMap map{};
    // A recognisable old map with one stop whose first colour value is 77, so a partial overwrite
    // would show.
    map[0] = 1;
    map[1] = 77;
    EXPECT_EQ(ReadColorMapBytes(c.bytes, map, c.maxStops), c.result) << c.name;
    if (c.result != ColorMapReadResult::Read) {
      EXPECT_EQ(map[1], 77) << c.name << ": the old map is kept";
    }
    EXPECT_EQ(map[0], c.stops) << c.name;
    EXPECT_GE(map[0], 1) << c.name;
    EXPECT_LE(map[0], c.maxStops) << c.name;
  }
  // The reader reports damage through its result alone; telling the user is left to the caller.
  EXPECT_EQ(AlertQueueCount, 0);
}

TEST_F(ColourMapFileTest, TheLibraryFixtureCutShortAnywhereReadsNothing) {
  const std::string whole = std::string(HV_TEST_DATA) + "/colourmaps/sunset.qzc";
  ColorMap map{};
  ASSERT_EQ(ReadColorMapFile(whole, map, 30), ColorMapReadResult::Read);
  EXPECT_EQ(map[0], 3);
  const std::string cut = std::string(HV_TEST_DATA) + "/colourmaps/sunset_cut_short.qzc";
  // Two stops, unlike the three in the file, so anything copied over from a failed read makes the
  // comparison of the whole maps fail.
  ColorMap old = MakeColorMap({{0, 9, 8, 7}, {100, 6, 5, 4}});
  ColorMap kept = old;
  EXPECT_EQ(ReadColorMapFile(cut, kept, 30), ColorMapReadResult::Damaged);
  EXPECT_EQ(kept, old);
  // Every shorter piece of the whole file past its magic.
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // 20 is the 18-letter magic with its 2-byte line end; a shorter piece would not be a test of
  // damage behind a good magic. The last round lacks just one byte and must still be refused.
  for (std::size_t length = 20; length < bytes.size(); ++length) {
    kept = old;
    EXPECT_EQ(ReadColorMapBytes(bytes.substr(0, length), kept, 30), ColorMapReadResult::Damaged) << length;
    EXPECT_EQ(kept, old) << length;
  }
  EXPECT_EQ(AlertQueueCount, 0);
}

TEST_F(ColourMapFileTest, PositionsAreHeldToTheirRangeAndOrder) {
  const std::string bytes = Header() + Lines({">COLORMAP", "4", "0;0;0", "7.5", "1;1;1", "-2", "2;2;2", "0.3",
                                              "3;3;3", ">EOF"});
  ColorMap map{};
  ASSERT_EQ(ReadColorMapBytes(bytes, map, 30), ColorMapReadResult::Read);
  // 7.5 would be 750 percent and is held to 100. The stops after it, -2 and 0.3, are then raised
  // to 100 as well, since positions may not fall.
  EXPECT_EQ(ColorStopPosition(map, 2), 100);
  EXPECT_EQ(ColorStopPosition(map, 3), 100);  // not below the stop before
  EXPECT_EQ(ColorStopPosition(map, 4), 100);
}

TEST_F(ColourMapFileTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  const std::string path = folder_ + "kept.qzc";
  { std::ofstream(path, std::ios::binary) << "OLD"; }
  // Writing fails after 10 bytes, inside the magic line, so no usable part of the new file exists.
  SetWriteFaultForTests(10);
  EXPECT_FALSE(WriteColorMapFile(path, MakeColorMap({{0, 1, 1, 1}, {50, 2, 2, 2}})));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "OLD");
  EXPECT_EQ(AlertQueueCount, 1);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  // One entry means that no half-written file is left beside the old one.
  EXPECT_EQ(files, 1u);
}

TEST_F(ColourMapFileTest, ListingKeepsRealNamesSortedWithoutCase) {
  // The extension matches in either case, while c.txt and the folder d.qzc must not be listed.
  for (const char* name : {"b.QZC", "B2.qzc", "a.qzc", "c.txt"}) std::ofstream(folder_ + name) << "x";
  std::filesystem::create_directory(folder_ + "d.qzc");
  const std::vector<std::string> names = ListColorMapFiles(folder_);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[1], "b");
  // Comparing plain bytes would put B2 first, as capitals sort before small letters. The order
  // ignores case, but the name keeps its capital.
  EXPECT_EQ(names[2], "B2");
}

}  // namespace
}  // namespace hv
