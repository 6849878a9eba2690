// Material files and the material library: a written file reads back to
// the same bytes, a file written by hand from the format loads, broken
// files leave the material in use as it was, a failed write leaves the old
// file, and the library lists files by their real names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/install.h"
#include "core/scene.h"
#include "core/state_owners.h"
#include "materials/material_table.h"
#include "persist/material_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"

namespace hv {
namespace {

// A line ends in LF then CR, the reverse of the Windows order. It is two bytes long, and offsets
// further down, such as the 6 for a four-letter tag plus its end, count on that.
constexpr const char* Eol = "\n\r";

// The last line gets its Eol too, so a text that must stop in the middle of a line cannot be built
// here and is spelled out by hand, as in the "line without end" case.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + Eol;
  return text;
}

// The version goes in as text, so a test can make an older file by passing "7.5". The date is a
// fixed placeholder.
std::string Header(const std::string& version = "12.01") {
  return Lines({"TARQ3D-MATERIAL", "VERSION", version, "DATE", "15.12.2026 10:00"});
}

class MaterialFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallAllHooks();
    ResetOwnersForProgram();
    // 2147483648 is one more than a 32-bit int holds, hence the 64-bit shift. A fixed figure keeps
    // the results independent of the machine running the tests; TearDown takes it away again.
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    // The path outlives a single test, so the index is read while the path is still empty and
    // skipped once it is set.
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    ClearScene();
    InitMaterialTables();
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal. The slash added below lets file names be appended directly.
    char pattern[] = "/tmp/hv-materials-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    LibraryBrowsers[LibraryMaterials].Folder = folder_;
    MaterialSubFolder.clear();
    MaterialBrowser = ThumbnailBrowserRecord{};
    MaterialBrowser.Rows = 5;
    MaterialLibraryMode = 1;
    // An unusual colour, so that a sheet cell filled with it can be told from black and from a
    // real picture.
    UiShadowRgb = Rgb(90, 91, 92);
  }
  // Runs even when an ASSERT leaves a test early, so program-wide state is put back here and not
  // at the end of each test. The failed-write test relies on it to switch its fault off with -1.
  // The error code overload keeps a failed removal from throwing.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    SetWriteFaultForTests(-1);
    ClearScene();
    InitMaterialTables();
    SetAvailableMemoryOverride(std::nullopt);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the LF CR pairs untouched. The stream is a temporary, so the file is
    // flushed and closed when the statement ends, before a test loads it.
    std::ofstream(folder_ + name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Without its date line, which says when it was written.
  static std::string WithoutDate(std::string bytes) {
    const std::size_t date = bytes.find(std::string("DATE") + Eol);
    if (date == std::string::npos) return bytes;
    // "DATE" and its Eol take 4 + 2 = 6 bytes, so start is the first byte of the value. The tag
    // and the value's own Eol stay, and two files still differ if one lacks the line.
    const std::size_t start = date + 6, end = bytes.find(Eol, start);
    return bytes.erase(start, end - start);
  }
  // A volume material with values away from the defaults, with a picture.
  static int MakeMaterial() {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns an
    // int.
    EXPECT_TRUE(AddMaterial(0));
    const int m = MaterialCount;
    MaterialName[m] = "Brass Plate";
    MaterialColour1[m] = {0.2, 0.4, 0.6};
    MaterialRecords[m].Reflection = 0.35f;
    MaterialRecords[m].ReflectionOn = 1;
    MaterialRecords[m].TransparentOn = 1;
    MaterialRecords[m].Transparency = 0.25f;
    MaterialTextureKind[m] = 1;
    MaterialHalo[m].On = 1;
    MaterialHalo[m].Radius = 12;
    // The cast wraps at 256: byte 36 is 252, byte 37 is 259 - 256 = 3. The first pixel is 0, 7,
    // 14, which the library test looks for. The icon steps by 3, so swapped pictures would show.
    for (int i = 0; i < MaterialThumbnailBytes; ++i) MaterialThumbnail[m][i] = std::uint8_t(i * 7);
    for (int i = 0; i < MaterialIconBytes; ++i) MaterialIcon[m][i] = std::uint8_t(i * 3);
    MaterialRecords[m].HasThumbnail = 1;
    return m;
  }
  // Items count from 1 and fill rows of ten: item 3 is column 2 of row 0, item 12 is column 1 of
  // row 1. Returns the top left pixel of the cell, at three bytes a pixel. The sheet must not be
  // empty.
  static std::array<int, 3> CellPixel(int item) {
    const auto& b = MaterialBrowser;
    const int column = (item - 1) % 10, row = (item - 1) / 10;
    const std::size_t at =
        (std::size_t(row * b.CellHeight) * std::size_t(b.SheetWidth) + std::size_t(column * b.CellWidth)) * 3;
    return {b.Sheet[at], b.Sheet[at + 1], b.Sheet[at + 2]};
  }
  std::string folder_;
};

// Loads into a second material and writes that one out, so the byte comparison also covers values
// that have no check of their own.
TEST_F(MaterialFileTest, AWrittenFileLoadsBackToTheSameBytes) {
  const int m = MakeMaterial();
  const std::string first = folder_ + "brass.mat", second = folder_ + "again.mat";
  ASSERT_TRUE(WriteMaterialFile(first, m));
  ASSERT_TRUE(AddMaterial(0));
  const int loaded = MaterialCount;
  ASSERT_TRUE(LoadMaterialFile(first, loaded, "brass"));
  EXPECT_EQ(MaterialName[loaded], "Brass Plate");  // the file's own name
  EXPECT_EQ(MaterialThumbnail[loaded], MaterialThumbnail[m]);
  EXPECT_EQ(MaterialIcon[loaded], MaterialIcon[m]);
  EXPECT_EQ(MaterialHalo[loaded].Radius, 12);
  ASSERT_TRUE(WriteMaterialFile(second, loaded));
  EXPECT_EQ(WithoutDate(Read(second)), WithoutDate(Read(first)));
  // ">EOF" and its Eol are 6 bytes, so finding the tag at size - 6 proves that nothing follows it.
  EXPECT_EQ(Read(first).rfind(std::string(">EOF") + Eol), Read(first).size() - 6);
  EXPECT_EQ(AlertQueueCount, 0);
}

TEST_F(MaterialFileTest, AHandWrittenFileLoadsAndSkipsWhatItDoesNotKnow) {
  // Colours are stored as bytes: 51 / 255 = 0.2 and 153 / 255 = 0.6. The unknown tag ends in
  // ">DOUBLE" with count 3, which announces 3 * 8 = 24 raw bytes; the reader has to step over them
  // by count, since a search for the next '>' would stop inside them.
  std::string file = Header() + Lines({">MATVOL", ">MAT_NAME", "Sea Glass", ">COLOR_1", "51;102;153", ">REFLECTION",
                                       "0.5", ">SOMETHING_NEWER", ">DOUBLE", "3"});
  file += std::string(24, '>');  // raw bytes that look like tags
  file += Lines({"a line that is no tag", ">TRANSPARENT_ON", ">TRANSPARENCY", "0.75", ">EOF"});
  Write("glass.mat", file);
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(LoadMaterialFile(folder_ + "glass.mat", 1, "glass"));
  EXPECT_EQ(MaterialName[1], "Sea Glass");
  EXPECT_NEAR(MaterialColour1[1][0], 0.2, 1e-9);
  EXPECT_NEAR(MaterialColour1[1][2], 0.6, 1e-9);
  EXPECT_FLOAT_EQ(MaterialRecords[1].Reflection, 0.5f);
  EXPECT_EQ(MaterialRecords[1].TransparentOn, 1);
  EXPECT_FLOAT_EQ(MaterialRecords[1].Transparency, 0.75f);
  EXPECT_EQ(MaterialRecords[1].HasThumbnail, 0);
}

TEST_F(MaterialFileTest, ABrokenFileLeavesTheMaterialAsItWas) {
  const std::string body = Lines({">MATVOL", ">MAT_NAME", "Broken", ">COLOR_1", "0;0;0"});
  struct Case {
    const char* what;
    std::string bytes;
    bool wrongType;  // the wrong-type message
  };
  // Where the body is present, a valid name and a black colour come before the flaw, so a reader
  // that stored values as it went would be caught. The sizes probe arithmetic as well: 40000 *
  // 40000 is 1.6 billion pixels, and 2147483647 is the largest 32-bit count.
  const Case cases[] = {
      {"empty", "", true},
      {"foreign magic", Lines({"TARQ3D-QZ-BIN011", "VERSION", "12.01"}) + body, true},
      {"no DATE", Lines({"TARQ3D-MATERIAL", "VERSION", "12.01", "WHEN"}) + body, true},
      {"cut before >EOF", Header() + body, true},
      {"negative picture", Header() + body + Lines({">THUMBNAIL_RGB", "-80;60", ">EOF"}), true},
      {"picture past the end", Header() + body + Lines({">THUMBNAIL_RGB", "40000;40000", ">EOF"}), true},
      {"thumbnail count past the end", Header() + body + Lines({">MAT_THUMB", ">BYTE", "2147483647", ">EOF"}),
       true},
      {"block count negative", Header() + body + Lines({">UNKNOWN", ">INTEGER", "-4", ">EOF"}), true},
      {"line without end", Header() + ">MATVOL\n\r>MAT_NAME\n\rBroken", true},
  };
  // The loads aim at this filled material, so its values are copied first to compare with after
  // each case.
  const int m = MakeMaterial();
  const std::string name = MaterialName[m];
  const auto colour = MaterialColour1[m];
  const auto thumbnail = MaterialThumbnail[m];
  for (const Case& k : cases) {
    Write("bad.mat", k.bytes);
    AlertQueueCount = 0;
    EXPECT_FALSE(LoadMaterialFile(folder_ + "bad.mat", m, "bad")) << k.what;
    EXPECT_EQ(MaterialName[m], name) << k.what;
    EXPECT_EQ(MaterialColour1[m], colour) << k.what;
    EXPECT_EQ(MaterialThumbnail[m], thumbnail) << k.what;
    EXPECT_EQ(AlertQueueCount, k.wrongType ? 1 : 0) << k.what;
    // A refused file has to be closed too, whichever check refused it.
    EXPECT_EQ(DataFileOpen, 0) << k.what;
  }
}

TEST_F(MaterialFileTest, AFailedWriteReportsAndKeepsTheOldFile) {
  const int m = MakeMaterial();
  const std::string path = folder_ + "kept.mat";
  Write("kept.mat", "the old file");
  // Armed after the old file is in place, so the fault meets the material writer.
  SetWriteFaultForTests(100);
  AlertQueueCount = 0;
  EXPECT_FALSE(WriteMaterialFile(path, m));
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(Read(path), "the old file");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 1);  // no partial file beside it
}

TEST_F(MaterialFileTest, TheLibraryListsMaterialFilesByTheirRealNames) {
  const int m = MakeMaterial();
  ASSERT_TRUE(WriteMaterialFile(folder_ + "B.mat", m));
  Write("a.MAT", Header("7.5") + Lines({">MATVOL", ">EOF"}));
  Write("c.txt", "not a material");
  // Twelve bytes are announced and present, so the file itself is well formed; the count just does
  // not fit a thumbnail. An 'x' is 120, so a black cell shows that these bytes were not drawn.
  Write("d.mat", Header() + Lines({">MATVOL", ">MAT_THUMB", ">BYTE", "12"}) + std::string(12, 'x') +
                     Lines({">EOF"}));
  ListLibraryMaterials();
  ASSERT_EQ(MaterialBrowser.Count, 3);
  // Names lose their extension and are in lower case, and the order follows them: by raw bytes
  // "B.mat" would come before "a.MAT". The files keep their case because the path must match the
  // disk.
  EXPECT_EQ(MaterialLibraryNames, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(MaterialLibraryFiles, (std::vector<std::string>{"a.MAT", "B.mat", "d.mat"}));
  EXPECT_EQ(MaterialLibraryItemPath(2), folder_ + "B.mat");
  EXPECT_EQ(CellPixel(1), (std::array<int, 3>{90, 91, 92}));  // older than 8
  EXPECT_EQ(CellPixel(2), (std::array<int, 3>{0, 7, 14}));    // its own picture
  EXPECT_EQ(CellPixel(3), (std::array<int, 3>{0, 0, 0}));     // wrong size: black

  // The file of item 2 loads by its name on disk.
  ASSERT_TRUE(AddMaterial(0));
  // Items count from 1 but the vectors from 0, so item 2 has its name at index 1.
  EXPECT_TRUE(LoadMaterialFile(MaterialLibraryItemPath(2), MaterialCount, MaterialLibraryNames[1]));

  // Selection: ctrl adds, shift removes while more than one is selected.
  EXPECT_EQ(SelectedLibraryItemCount(), 1);
  // The second argument is shift and the third ctrl. Item 1 is selected after listing, so adding 2
  // and 3 makes three; a click with neither key leaves just the clicked item.
  SelectLibraryItem(2, false, true);
  SelectLibraryItem(3, false, true);
  EXPECT_EQ(SelectedLibraryItemCount(), 3);
  SelectLibraryItem(2, true, false);
  EXPECT_EQ(SelectedLibraryItemCount(), 2);
  SelectLibraryItem(3, false, false);
  EXPECT_EQ(SelectedLibraryItemCount(), 1);
}

TEST_F(MaterialFileTest, AnEmptyFolderListsNothing) {
  ListLibraryMaterials();
  EXPECT_EQ(MaterialBrowser.Count, 0);
  EXPECT_TRUE(MaterialBrowser.Sheet.empty());
  EXPECT_TRUE(MaterialLibrarySelection.empty());
}

TEST_F(MaterialFileTest, BuiltInMaterialsAreAddedOnceByName) {
  const int before = MaterialCount;
  const int landscape = FindOrAddBuiltInMaterial(BuiltInLandscape);
  ASSERT_EQ(landscape, before + 1);
  EXPECT_EQ(MaterialName[std::size_t(landscape)], "ls_dark");
  EXPECT_EQ(MaterialRecords[std::size_t(landscape)].LandscapeLayersOn, 1);
  // The second request finds the material by its name and returns the same index, which is why
  // three sources raise the count by 3 over four calls.
  EXPECT_EQ(FindOrAddBuiltInMaterial(BuiltInLandscape), landscape);
  const int mask = FindOrAddBuiltInMaterial(BuiltInTransparencyMask);
  EXPECT_EQ(MaterialName[std::size_t(mask)], "_TransMask");
  EXPECT_EQ(MaterialRecords[std::size_t(mask)].TransparentOn, 1);
  EXPECT_EQ(MaterialName[std::size_t(FindOrAddBuiltInMaterial(BuiltInTreeMask))], "treemask");
  EXPECT_EQ(MaterialCount, before + 3);
  // Loading a built-in over an edited material resets it; an unknown
  // source changes nothing.
  MaterialRecords[std::size_t(mask)].Reflection = 0.5f;
  EXPECT_TRUE(LoadBuiltInMaterial(BuiltInTransparencyMask, mask));
  EXPECT_FLOAT_EQ(MaterialRecords[std::size_t(mask)].Reflection, 0.0f);
  MaterialName[std::size_t(mask)] = "kept";
  EXPECT_FALSE(LoadBuiltInMaterial(7, mask));
  EXPECT_EQ(MaterialName[std::size_t(mask)], "kept");
  // Source 0 gives 0, which is no material, as indexes of added materials start at 1.
  EXPECT_EQ(FindOrAddBuiltInMaterial(0), 0);
}

}  // namespace
}  // namespace hv
