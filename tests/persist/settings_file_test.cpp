// The settings file: a first run without one, the file the exit writes, a
// round trip of every value, the ranges a damaged or hand-edited file is
// brought into, the rules for missing tags, and a full disk that keeps the
// previous file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/keys.h"
#include "app/defaults.h"
#include "app/layouts.h"
#include "app/startup.h"
#include "app/toolbars.h"
#include "persist/settings_file.h"
#include "persist/tagged_text.h"
#include "ui/alerts.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "viewport/display_options.h"

namespace hv {
namespace {

// Binary mode keeps the LF CR pairs untouched. A file that cannot be opened gives an empty string,
// so callers that need content check for that themselves.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a file whose lines end with LF CR.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\n\r", start);
    // A tail without its LF CR is dropped: "a\n\rb" gives just "a". An empty line that has its
    // ending is kept as an empty string.
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Keeps the file's order and duplicates, so a result can be compared with a whole expected
// sequence. A value that itself began with '>' would be taken for a tag.
std::vector<std::string> TagsOf(const std::string& bytes) {
  std::vector<std::string> tags;
  for (const std::string& line : LinesOf(bytes))
    if (!line.empty() && line[0] == '>') tags.push_back(line);
  return tags;
}

// Gives each test its own temporary folder and the same starting globals. SettingsFile points into
// that folder, so LoadSettingsFile and SaveSettingsFile work on a file no other test sees; a test
// then changes globals or writes a file by hand, calls one of them and looks at the globals or the
// bytes.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path stays set for the rest of the process, so the language index is read by the first
    // test only.
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    // Has to be a writable array: mkdtemp replaces the X characters in place and returns the same
    // pointer.
    char pattern[] = "/tmp/hv-settings-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    SettingsFile = folder_ + SettingsFileName;
    AlertQueueCount = 0;
    LastErrorCode = 0;
    SettingsFileFound = 0;
    // 255 grants the right to use an own temporary folder, which the round trip needs; the test of
    // that right sets it to 0.
    AdministratorOrOldSystem = 255;
    SetStartValues();
  }
  void TearDown() override {
    // Disarms the write fault of the full-disk test. It is done here so that it happens even if
    // that test stops at a failed assertion; otherwise later saves would fail as well.
    SetWriteFaultForTests(-1);
    std::filesystem::remove_all(folder_);
  }

  // The values before any file is read (the built-in defaults the frame
  // sets at start-up), two viewports of a layout 11.
  static void SetStartValues() {
    // The range cases count on this 11: a layout number that is refused leaves it standing.
    ViewportLayout = 11;
    ViewportCount = 2;
    for (auto& r : ViewportRecords) r = ViewportRecord{};
    for (auto& f : ViewportBitmapFile) f = "test.tga";
    ViewportRecords[1].ViewKind = 0;
    ViewportRecords[2].ViewKind = 1;
    StoredViewportBlocks = 0;
    SidePanelWidth = 200;
    ShowAsBox = 0;
    OpenGlOn = 0;
    GridOn = 1;
    GridWidth = 100;
    SnapOn = 0;
    SnapMode = 0;
    SetDefaultInterfaceColours();
    FacetObjectColourOn = 1;
    PreviewQuality = 2;
    PreviewResolution = 0;
    AutoPreview = 1;
    ForcedTrackMask = 0;
    ForceTrackChildren = ForceTrackTree = 0;
    OwnTempFolderOn = 0;
    TempFolder = "/opt/halvestra/TEMP/";
    RecentLibraryFolders = {};
    // Each library starts with one folder, in slot 0, and its browser shows that same folder; the
    // load test expects the two to agree again afterwards.
    RecentLibraryFolderCount.fill(1);
    for (int k = 0; k < LibraryCount; ++k) {
      RecentLibraryFolders[k][0] = "/opt/halvestra/LIB" + std::to_string(k) + "/";
      LibraryBrowsers[k].Folder = RecentLibraryFolders[k][0];
    }
    RecentCount = 5;
    RecentProjects = {};
    BitmapPaths = {};
    BitmapPaths[0] = "/opt/halvestra/BITMAP/";
    BitmapPaths[1] = "/opt/halvestra/SEQUENCE/";
    JpgQuality = 10;
    UndoMax = 20;
    UndoMemoryMax = 500;
    // Differs from the 1 that a file without the tag gives, so the missing-tag test can tell the
    // file's default from the start value.
    MotionPathMode = 0;
    MotionPathChildren = 0;
  }

  // A file with the magic and the date line, the given lines and the end.
  void WriteSettings(const std::vector<std::string>& lines, bool withEnd = true) {
    // The reader wants the magic, the DATE line and the line with the date before any tag; a file
    // without them is refused as a whole.
    std::string bytes = std::string(SettingsMagic) + "\n\rDATE\n\r2026-01-01\n\r";
    for (const std::string& line : lines) bytes += line + "\n\r";
    if (withEnd) bytes += ">EOF\n\r";
    // The unnamed stream is closed at the end of this statement, so the bytes are on file before
    // the test loads them. Opening it also empties the file of an earlier case.
    std::ofstream(SettingsFile, std::ios::binary) << bytes;
  }

  // Ends with a slash, so file names are appended directly.
  std::string folder_;
};

// ---- First run and the file of the exit ----------------------------------------

TEST_F(SettingsFileTest, FirstRunWithoutFileKeepsEveryStartValue) {
  ViewportRecords[1].DisplayMode = 3;
  LoadSettingsFile();
  // This flag tells only whether a file was there: it becomes 255 even for a file that is then
  // refused.
  EXPECT_EQ(SettingsFileFound, 0);
  EXPECT_EQ(ViewportLayout, 11);
  EXPECT_EQ(UndoMax, 20);
  EXPECT_EQ(UndoMemoryMax, 500);
  EXPECT_EQ(RecentCount, 5);
  EXPECT_EQ(JpgQuality, 10);
  EXPECT_EQ(GridWidth, 100);
  EXPECT_EQ(GridOn, 1);
  EXPECT_EQ(StoredViewportBlocks, 0);
  EXPECT_EQ(ViewportRecords[1].DisplayMode, 3);
  // The byte copies are derived whether or not a file was there.
  EXPECT_EQ(InterfaceColourBytes[7][1], 128);
  EXPECT_EQ(ViewportBackRgb, Rgb(64, 64, 64));
}

TEST_F(SettingsFileTest, ExitWritesTheLayoutViewportBlocksAndEveryTagInOrder) {
  // Slots 0 and 2 are filled and slot 1 stays empty. The tags count from 1 and skip empty slots,
  // so the file must hold >PROJECTPATH1 and >PROJECTPATH3 but no >PROJECTPATH2.
  RecentProjects[0] = "/home/u/a.qzo";
  RecentProjects[2] = "/home/u/c.qzo";
  // With 1 the layout and viewport blocks are written, as at the exit; with 0, further down, they
  // are left out.
  SaveSettingsFile(1);
  const std::string bytes = ReadBytes(SettingsFile);
  const std::vector<std::string> lines = LinesOf(bytes);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "TARQ3D-INI12");
  EXPECT_EQ(lines[1], "DATE");

  const std::vector<std::string> block = {">VIEWPORT",   ">VIEW",        ">VPSHADING",  ">VPTXT",
                                          ">VPLINES",    ">VPSHLINES",   ">VPNORMALS",  ">VPSKIN_TRANS",
                                          ">VPSKIN_HIDE", ">VPBONE_HIDE", ">VPBITMAPON", ">VPBITMAP",
                                          ">VP_RSIZE",   ">END_VIEWPORT"};
  std::vector<std::string> expected = {">VPMODE"};
  // Inserted twice, once for each of the two viewports of the start values.
  expected.insert(expected.end(), block.begin(), block.end());
  expected.insert(expected.end(), block.begin(), block.end());
  for (const char* tag :
       {">OSELW", ">VPGRID", ">VPGRIDW", ">VPSNAPM", ">COLOR_OBGRID", ">COLOR_SELECTEDOBGRID",
        ">COLOR_ALLFACETS", ">COLOR_WINDOW", ">COLOR_SELECTEDPOINTEROBGRID", ">COLOR_SELECTEDFACETS",
        ">COL_AW", ">FACETOBCOLOR", ">PREVQUAL", ">PREVRES", ">AUTOPREVIEW", ">FORCETRACKS",
        ">ISFORCETRACKCHILDS", ">ISFORCETRACKTREE", ">TEMP", ">PROVBPATHS", ">MATVBPATHS",
        ">BKGVBPATHS", ">LSCVBPATHS", ">COLVBPATHS", ">PROPATHS", ">PROJECTPATH1", ">PROJECTPATH3",
        ">BITMAPPATH1", ">BITMAPPATH2", ">JPG_COMPRESSION", ">UNDOMAX", ">UNDOMEMMAX",
        ">DRWPATHMODE", ">DRWPATHCHILDS", ">EOF"})
    expected.push_back(tag);
  // The whole sequence is compared, so an additional, missing or moved tag fails. Switches that
  // are off, such as ShowAsBox and SnapOn here, have no tag in the list, which fits the reader
  // taking a missing switch as off.
  EXPECT_EQ(TagsOf(bytes), expected);

  // An option change leaves the layout for the exit.
  SaveSettingsFile(0);
  const std::vector<std::string> tags = TagsOf(ReadBytes(SettingsFile));
  for (const char* absent : {">VPMODE", ">VIEWPORT", ">OSELW"})
    EXPECT_EQ(std::count(tags.begin(), tags.end(), absent), 0) << absent;
}

// ---- Round trip ---------------------------------------------------------------------

TEST_F(SettingsFileTest, EveryValueComesBackFromTheFile) {
  // Nearly every value is moved away from its start value and kept within its range, since a value
  // outside would come back clamped and not equal to what was saved.
  ViewportLayout = 4;
  ViewportCount = 3;
  ViewportRecords[1] = {};
  ViewportRecords[1].ViewKind = 2;
  ViewportRecords[1].DisplayMode = 4;
  ViewportRecords[1].Textures = 1;
  ViewportRecords[1].Lines = 3;
  ViewportRecords[1].ShadedLines = 2;
  ViewportRecords[1].Normals = 1;
  ViewportRecords[1].SkinTransparency = 1;
  ViewportRecords[1].SkinHidden = 1;
  ViewportRecords[1].BonesHidden = 1;
  ViewportRecords[1].PictureOn = 1;
  ViewportRecords[1].WidthFraction = 0.625;
  ViewportRecords[1].HeightFraction = 0.25;
  ViewportRecords[3].ViewKind = 6;
  ViewportBitmapFile[1] = "/pictures/sky.jpg";
  SidePanelWidth = 240;
  ShowAsBox = 1;
  OpenGlOn = 255;
  GridOn = 0;
  GridWidth = 12.5;
  SnapOn = 1;
  SnapMode = 7;
  InterfaceColours[3] = {0.5, 0.2, 1.0};
  FacetObjectColourOn = 0;
  PreviewQuality = 4;
  PreviewResolution = 2;
  AutoPreview = 0;
  // 37 is 32 + 4 + 1, so several separate bits have to survive, not just the lowest.
  ForcedTrackMask = 37;
  ForceTrackChildren = 1;
  ForceTrackTree = 1;
  OwnTempFolderOn = 1;
  TempFolder = "/scratch/tmp/";
  // Slot 0 keeps its start folder, so these two make up the three folders announced by the count.
  RecentLibraryFolderCount[2] = 3;
  RecentLibraryFolders[2][1] = "/bkg/two/";
  RecentLibraryFolders[2][2] = "/bkg/three/";
  RecentCount = 9;
  // Fills slots 0 to 9, ten paths beside a count of 9. The whole array is compared after the load,
  // so the last slot has to come back too.
  for (int k = 0; k <= 9; ++k) RecentProjects[k] = "/p/project" + std::to_string(k) + ".qzo";
  for (int n = 0; n < 6; ++n) BitmapPaths[n] = "/images/" + std::to_string(n) + "/";
  JpgQuality = 85;
  UndoMax = 42;
  UndoMemoryMax = 1000;
  MotionPathMode = 2;
  MotionPathChildren = 1;
  SaveSettingsFile(1);
  // A failed save queues an alert; going on without a file would only produce misleading
  // mismatches below.
  ASSERT_EQ(AlertQueueCount, 0);

  // Kept before SetStartValues overwrites the globals, as the values to compare the load with.
  const auto keptRecords = ViewportRecords;
  const auto keptColours = InterfaceColours;
  const auto keptFolders = RecentLibraryFolders;
  const auto keptRecent = RecentProjects;
  const auto keptBitmaps = BitmapPaths;
  // Without this reset a load that did nothing would pass, because the globals would still hold
  // what was saved.
  SetStartValues();
  LoadSettingsFile();

  EXPECT_EQ(SettingsFileFound, 255);
  EXPECT_EQ(ViewportLayout, 4);
  EXPECT_EQ(StoredViewportBlocks, 3);
  for (int v = 1; v <= 3; ++v) {
    const ViewportRecord& got = ViewportRecords[v];
    const ViewportRecord& want = keptRecords[v];
    EXPECT_EQ(got.ViewKind, want.ViewKind) << v;
    EXPECT_EQ(got.DisplayMode, want.DisplayMode) << v;
    EXPECT_EQ(got.Textures, want.Textures) << v;
    EXPECT_EQ(got.Lines, want.Lines) << v;
    EXPECT_EQ(got.ShadedLines, want.ShadedLines) << v;
    EXPECT_EQ(got.Normals, want.Normals) << v;
    EXPECT_EQ(got.SkinTransparency, want.SkinTransparency) << v;
    EXPECT_EQ(got.SkinHidden, want.SkinHidden) << v;
    EXPECT_EQ(got.BonesHidden, want.BonesHidden) << v;
    EXPECT_EQ(got.PictureOn, want.PictureOn) << v;
    EXPECT_DOUBLE_EQ(got.WidthFraction, want.WidthFraction) << v;
    EXPECT_DOUBLE_EQ(got.HeightFraction, want.HeightFraction) << v;
  }
  EXPECT_EQ(ViewportBitmapFile[1], "/pictures/sky.jpg");
  EXPECT_EQ(SidePanelWidth, 240);
  EXPECT_EQ(ShowAsBox, 1);
  EXPECT_EQ(OpenGlOn, 255);
  EXPECT_EQ(GridOn, 0);
  EXPECT_DOUBLE_EQ(GridWidth, 12.5);
  EXPECT_EQ(SnapOn, 1);
  EXPECT_EQ(SnapMode, 7);
  // Seven entries, as many as the exit test lists colour tags; 0 and 5 are left out. A channel is
  // stored as a byte, so the comparison goes through the same rounding: 0.5 * 255 = 127.5 becomes
  // 128 and returns as 128 / 255, about 0.502, while 0.2 is exactly 51 and returns unchanged.
  for (int entry : {1, 2, 3, 4, 6, 7, 8})
    for (int c = 0; c < 3; ++c)
      EXPECT_DOUBLE_EQ(InterfaceColours[entry][c], std::nearbyint(keptColours[entry][c] * 255) / 255)
          << entry << " " << c;
  // A channel of 0.5 travels as 128.
  EXPECT_EQ(InterfaceColourBytes[3][0], 128);
  EXPECT_EQ(FacetObjectColourOn, 0);
  EXPECT_EQ(PreviewQuality, 4);
  EXPECT_EQ(PreviewResolution, 2);
  EXPECT_EQ(AutoPreview, 0);
  EXPECT_EQ(ForcedTrackMask, 37u);
  EXPECT_EQ(ForceTrackChildren, 1);
  EXPECT_EQ(ForceTrackTree, 1);
  EXPECT_EQ(OwnTempFolderOn, 1);
  EXPECT_EQ(TempFolder, "/scratch/tmp/");
  EXPECT_EQ(RecentLibraryFolderCount[2], 3);
  EXPECT_EQ(RecentLibraryFolders[2], keptFolders[2]);
  // The browser's folder is not saved separately here; it follows slot 0 of the library's list.
  EXPECT_EQ(LibraryBrowsers[2].Folder, keptFolders[2][0]);
  EXPECT_EQ(RecentCount, 9);
  EXPECT_EQ(RecentProjects, keptRecent);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(BitmapPaths[n], keptBitmaps[n]);
  EXPECT_EQ(JpgQuality, 85);
  EXPECT_EQ(UndoMax, 42);
  EXPECT_EQ(UndoMemoryMax, 1000);
  EXPECT_EQ(MotionPathMode, 2);
  EXPECT_EQ(MotionPathChildren, 1);
}

// ---- Ranges -------------------------------------------------------------------------------

struct RangeCase {
  const char* name;
  std::vector<std::string> lines;
  // Returns a bool instead of using an expectation, so that the loop can report the failing case
  // by name. Exact comparison of doubles works because a clamped value is the limit itself.
  std::function<bool()> holds;
};

// Two rules are at work. Most numbers move to the nearer end of their range, as 100 undo steps
// become 99 and -3 become 6. A layout number is dropped instead: 0 leaves the start value 11 and
// does not turn into 1. The display mode case also shows that a tag repeated within a block takes
// its last value, -2 and then 7 ending at 4.
TEST_F(SettingsFileTest, ValuesOutsideTheirRangesAreBroughtIntoThem) {
  const RangeCase cases[] = {
      {"undo steps high", {">UNDOMAX", "100"}, [] { return UndoMax == 99; }},
      {"undo steps low", {">UNDOMAX", "-3"}, [] { return UndoMax == 6; }},
      {"undo memory low", {">UNDOMEMMAX", "0"}, [] { return UndoMemoryMax == 128; }},
      {"undo memory high", {">UNDOMEMMAX", "99999"}, [] { return UndoMemoryMax == 2047; }},
      {"recent count high", {">PROPATHS", "25"}, [] { return RecentCount == 9; }},
      {"recent count negative", {">PROPATHS", "-1"}, [] { return RecentCount == 0; }},
      {"layout 0", {">VPMODE", "0"}, [] { return ViewportLayout == 11; }},
      {"layout 12", {">VPMODE", "12"}, [] { return ViewportLayout == 11; }},
      {"layout 3 kept", {">VPMODE", "3"}, [] { return ViewportLayout == 3; }},
      {"view kind", {">VIEWPORT", ">VIEW", "9", ">END_VIEWPORT"},
       [] { return ViewportRecords[1].ViewKind == 6; }},
      {"display mode", {">VIEWPORT", ">VPSHADING", "-2", ">VPSHADING", "7", ">END_VIEWPORT"},
       [] { return ViewportRecords[1].DisplayMode == 4; }},
      {"grid width small", {">VPGRIDW", "0.001"}, [] { return GridWidth == 0.1; }},
      {"grid width large", {">VPGRIDW", "1e9"}, [] { return GridWidth == 1000; }},
      {"jpg quality 0", {">JPG_COMPRESSION", "0"}, [] { return JpgQuality == 1; }},
      {"jpg quality 250", {">JPG_COMPRESSION", "250"}, [] { return JpgQuality == 100; }},
      {"colour byte", {">COLOR_OBGRID", "300;-5;128"},
       [] { return InterfaceColours[1][0] == 1.0 && InterfaceColours[1][1] == 0.0; }},
  };
  for (const RangeCase& c : cases) {
    // Undoes the previous case, so that a limit reached there cannot make this one pass.
    SetStartValues();
    WriteSettings(c.lines);
    LoadSettingsFile();
    EXPECT_TRUE(c.holds()) << c.name;
  }
}

// Sends six viewport blocks where four are stored and twelve folders where eight are. The surplus
// must be read and thrown away: not stored past the limit, but not left unread either, or the
// following tags would be missed.
TEST_F(SettingsFileTest, ExtraViewportBlocksAndFoldersAreReadPastWithoutOverrun) {
  std::vector<std::string> lines;
  for (int v = 1; v <= 6; ++v)
    for (const std::string& line : {std::string(">VIEWPORT"), std::string(">VIEW"), std::to_string(v % 7),
                                    std::string(">VPBITMAP"), "/pic" + std::to_string(v) + ".tga",
                                    std::string(">END_VIEWPORT")})
      lines.push_back(line);
  lines.push_back(">MATVBPATHS");
  lines.push_back("12");
  for (int k = 1; k <= 12; ++k) lines.push_back("/materials/" + std::to_string(k) + "/");
  // Tags after the long list are still found: the reader stayed in step.
  lines.push_back(">UNDOMAX");
  lines.push_back("33");
  WriteSettings(lines);
  // A marker in the first slot beyond the limit: a fifth block that was stored would replace it
  // with /pic5.tga.
  ViewportBitmapFile[5] = "kept.tga";
  LoadSettingsFile();
  EXPECT_EQ(StoredViewportBlocks, 4);
  EXPECT_EQ(ViewportRecords[4].ViewKind, 4);
  EXPECT_EQ(ViewportBitmapFile[4], "/pic4.tga");
  // Still the start value; block 5 would have set it to 5.
  EXPECT_EQ(ViewportRecords[5].ViewKind, 0);
  EXPECT_EQ(ViewportBitmapFile[5], "kept.tga");
  EXPECT_EQ(RecentLibraryFolderCount[LibraryMaterials], 8);
  EXPECT_EQ(RecentLibraryFolders[LibraryMaterials][7], "/materials/8/");
  EXPECT_EQ(LibraryBrowsers[LibraryMaterials].Folder, "/materials/1/");
  EXPECT_EQ(UndoMax, 33);
}

// ---- Missing tags and refused files --------------------------------------------------------

TEST_F(SettingsFileTest, MissingTagsReadAsTheirFileDefaults) {
  // Switched on before the load, so the zeros expected below can only come from the tags being
  // absent.
  ShowAsBox = 1;
  OpenGlOn = 255;
  SnapOn = 1;
  InterfaceColours[8] = {0, 0, 0};
  WriteSettings({">VIEWPORT", ">VIEW", "2", ">END_VIEWPORT", ">COLOR_WINDOW", "10;20;30"});
  // The file has a block for this viewport but no >VPBITMAP in it, so the name must fall back to
  // test.tga and not keep this one.
  ViewportBitmapFile[1] = "old.jpg";
  LoadSettingsFile();
  EXPECT_EQ(ShowAsBox, 0);
  EXPECT_EQ(OpenGlOn, 0);
  EXPECT_EQ(SnapOn, 0);
  EXPECT_EQ(MotionPathMode, 1);
  EXPECT_EQ(ViewportBitmapFile[1], "test.tga");
  EXPECT_EQ(ViewportRecords[1].PictureOn, 0);
  EXPECT_DOUBLE_EQ(InterfaceColours[8][0], 10 / 255.0);
  EXPECT_DOUBLE_EQ(InterfaceColours[8][2], 30 / 255.0);
  // The packed colour is derived from the entry just read, so it has to change along with it.
  EXPECT_EQ(ViewportBackRgb, Rgb(10, 20, 30));
}

TEST_F(SettingsFileTest, OwnTemporaryFolderNeedsTheRightToWriteTheProgramFolder) {
  // Without the right, the 1 in the file is overruled and the switch ends at 0, but the folder
  // line is still read into TempFolder.
  AdministratorOrOldSystem = 0;
  WriteSettings({">TEMP", "1", "/shared/tmp/"});
  LoadSettingsFile();
  EXPECT_EQ(OwnTempFolderOn, 0);
  EXPECT_EQ(TempFolder, "/shared/tmp/");
}

TEST_F(SettingsFileTest, FilesWithoutMagicOrDateAreNotReadAndAFileCutShortKeepsWhatCameBefore) {
  // Only the last digit of the magic differs; the rest is well formed, so the unchanged UndoMax
  // shows that the magic alone decides.
  std::ofstream(SettingsFile, std::ios::binary) << "TARQ3D-INI11\n\rDATE\n\rx\n\r>UNDOMAX\n\r50\n\r>EOF\n\r";
  LoadSettingsFile();
  EXPECT_EQ(SettingsFileFound, 255);
  EXPECT_EQ(UndoMax, 20);

  // Right magic but no DATE lines. UndoMax is still 20 from the refused load above, so nothing has
  // to be reset in between.
  std::ofstream(SettingsFile, std::ios::binary) << "TARQ3D-INI12\n\r>UNDOMAX\n\r50\n\r>EOF\n\r";
  LoadSettingsFile();
  EXPECT_EQ(UndoMax, 20);

  // Ends after a tag whose value never comes. The 50 already read is kept, and the quality stays
  // at its start value of 10; a missing value taken as 0 would have been clamped to 1.
  WriteSettings({">UNDOMAX", "50", ">JPG_COMPRESSION"}, false);
  LoadSettingsFile();
  EXPECT_EQ(UndoMax, 50);
  EXPECT_EQ(JpgQuality, 10);
}

// ---- A full disk ---------------------------------------------------------------------------------

TEST_F(SettingsFileTest, AFullDiskKeepsThePreviousFileAndSaysSo) {
  SaveSettingsFile(1);
  const std::string before = ReadBytes(SettingsFile);
  ASSERT_FALSE(before.empty());
  // Makes the new content differ from the old, so equal bytes afterwards prove that the earlier
  // file was not replaced.
  UndoMax = 77;
  SetWriteFaultForTests(40);
  SaveSettingsFile(1);
  EXPECT_EQ(ReadBytes(SettingsFile), before);
  ASSERT_EQ(AlertQueueCount, 1);
  // The expected text is fetched from the language file rather than spelled out, so the test does
  // not depend on its wording.
  LoadLanguageSection(143, 1, 1);
  EXPECT_NE(AlertQueue[1].find(LanguageTexts[1]), std::string::npos);
  // The failure has been dealt with by the alert, so no error code may remain for later code to
  // trip over.
  EXPECT_EQ(LastErrorCode, 0u);
  // No temporary file is left beside it.
  int files = 0;
  // Adds 1 for each regular file; the total of 1 is the settings file itself.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace hv
