// The material list and material block: a round trip of every field, the
// pattern lines, colour-map lines, pictures, the conversions of older
// files, old inline and bitmap materials, and values that would index a
// table or fill the wrong material.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/material_block.h"
#include "project_fixture.h"

namespace hv::testing {
namespace {

// Lines as the files hold them.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n\r";
  return text;
}

// Runs a writer against memory and returns its bytes. The error flag and the byte budget are reset
// first, so an earlier failed or long write cannot stop this one.
std::string WriteToMemory(const std::function<void()>& body) {
  WriteErrorFlag = 0;
  WriteBudget = std::int64_t{1} << 30;
  OpenDataMemoryForWriting();
  body();
  // The commit reports whether the writing succeeded, and it comes before the bytes are taken. The
  // check does not stop the function, so the data file is closed either way.
  EXPECT_TRUE(CommitDataFile());
  std::string bytes = TakeWrittenData();
  CloseDataFile();
  return bytes;
}

// The reader works on a view of the bytes, which the caller's string keeps alive for the whole
// call. A read failure comes back as false, and the data file is closed in both cases.
bool ReadFromMemory(const std::string& bytes, const std::function<void()>& body) {
  OpenDataMemoryForReading(std::string_view(bytes));
  const bool ok = CatchFileReadFailure(body);
  CloseDataFile();
  return ok;
}

// A list block after its begin tag, as the project reader hands it over.
bool ReadList(const std::string& lines) {
  // The reader begins after the ">MATLST" line. The texts given here may start with the number of
  // materials or directly with a material's tag; the tests use both.
  return ReadFromMemory(lines, [] { ReadMaterialListBlock(); });
}

// Reads tags the way the project reader's loop does for files before
// 11.01, giving them to the object, up to ">END".
void ReadInlineTags(int object, const std::string& lines) {
  ASSERT_TRUE(ReadFromMemory(lines, [&] {
    // This variable lives outside the loop because the tag reader may change it and needs it again
    // for later tags. It starts at -1, before a landscape layer has been opened.
    std::int16_t landscape = -1;
    for (;;) {
      const std::string tag = ReadNextTag();
      if (tag == ">END") return;
      // The material count is passed afresh for each tag, since an old tag can add a material that
      // the following ones then belong to.
      if (!ReadMaterialTag(object, MaterialCount, tag, landscape)) {
        // A tag the material reader turns down may announce a typed block. Its contents must be
        // skipped as a unit, or they would be taken for further tags.
        const BlockType type = BlockTypeOfLine(tag);
        if (type != BlockType::None) SkipTypedBlock(type);
      }
    }
  }));
}

// Materials live in global tables and the old-file tags also keep state between calls, so both are
// reset before a test. A first material is then number 1, which the tests count on when they index
// the tables.
class MaterialBlock : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    InitMaterialTables();
    FileVersion = 12.01;
    MaterialFileLoading = 0;
    // -1 stands for no open bitmap channel and no volume material made yet. Left over from another
    // test, these would send old tags to the wrong material.
    LegacyBitmapChannel = -1;
    LegacyVolumeMaterial = -1;
  }
  void TearDown() override {
    FileVersion = 12.01;
    MaterialFileLoading = 0;
    InitMaterialTables();
    ProjectTest::TearDown();
  }

  // A volume material with a value other than its default in every field
  // that the block carries.
  static int RichVolumeMaterial() {
    // EXPECT is used because ASSERT needs a function that returns nothing. The new material is the
    // last one, so its number is the count after adding.
    EXPECT_TRUE(AddMaterial(0));
    const std::size_t m = std::size_t(MaterialCount);
    MaterialRecord& r = MaterialRecords[m];
    // The semicolon is deliberate: it separates values on other lines, while a name must come back
    // as one whole line.
    MaterialName[m] = "Brass; old";
    r.HasThumbnail = 1;
    for (std::size_t i = 0; i < MaterialThumbnail[m].size(); ++i) MaterialThumbnail[m][i] = std::uint8_t(i * 7);
    // The products are cut to a byte and so wrap around. Element 100 is 300 - 256 = 44, the value
    // the round trip looks for.
    for (std::size_t i = 0; i < MaterialIcon[m].size(); ++i) MaterialIcon[m][i] = std::uint8_t(i * 3);
    // Colours are given as whole bytes over 255, so that a file holding them as whole numbers can
    // return the same value.
    r.SpecularColour = {51 / 255.0f, 102 / 255.0f, 1.0f};
    r.ReflectionOn = r.TransparentOn = r.GleamOn = 1;
    r.Reflection = 0.25f;
    r.Shininess = 0.5f;
    r.Transparency = 0.75f;
    r.Density = 1.5f;
    r.Gleaming = 0.125f;
    MaterialColour1[m] = {1.0, 0.0, 128 / 255.0};
    MaterialColour2[m] = {0.0, 64 / 255.0, 32 / 255.0};
    r.Roughness = 0.375f;
    r.TextureSmoothing = 4;
    r.BumpSmoothing = 9;
    MaterialTextureKind[m] = 1;
    r.TextureIsMaterialColour = 1;
    // Element 1 is the texture pattern. Pattern 5 writes no untagged lines after its number, as
    // the pattern test below shows.
    MaterialTextureBytes[m] = {0, 5, 1, 1};
    auto& params = MaterialTextureParams[m];
    params[3] = 0.5;
    params[4] = 0.625;
    params[5] = 0.75;
    params[6] = 0.875;
    params[7] = 12.5;
    params[9] = 33;
    r.ColourMapRepeat = 3;
    MaterialColourMap[m] = MakeColorMap({{0, 1, 2, 3}, {25, 4, 5, 6}, {80, 7, 8, 9}});
    r.LandscapeLayersOn = 1;
    for (int k = 0; k < LandscapeLayerCount; ++k) {
      LandscapeColourLayer& l = MaterialLandscapeLayers[m][std::size_t(k)];
      // Values grow with the layer number, so layers that change places are noticed. The second
      // layer's middle distortion is 0.25 * 2 = 0.5, and the third has 5 + 2 = 7 noise iterations.
      const float f = float(k + 1);
      l.On = 1;
      l.NoiseDistortionOn = 1;
      l.RandomOn = 0;
      // Only the third layer has this flag, so a flag that slips to a neighbouring layer does not
      // pass unseen.
      l.ColourMixOn = std::uint8_t(k == 2);
      l.ColourMixIterations = std::uint8_t(6 + k);
      l.PatchyOn = 0;
      l.Patchiness = 0.25f * f;
      l.PatchBlend = 0.125f * f;
      l.ColourMixScale = 0.0625f * f;
      l.RandomScale = 0.5f * f;
      l.Colour = {f / 255, 2 * f / 255, 3 * f / 255};
      l.SecondColour = {4 * f / 255, 5 * f / 255, 6 * f / 255};
      l.Height = -0.25 * f;
      l.HeightBlend = 0.75f;
      l.Angle = 10 * f;
      l.AngleBlend = 0.5f;
      l.NoiseDistortion = 0.25f;
      l.NoiseDistortionScale = 0.125f * f;
      l.NoiseDistortionXyz = {0.5f, 0.25f * f, 2.0f};
      l.NoiseAdd = 2;
      l.NoiseIterations = std::uint8_t(5 + k);
      l.Snow = 1;
    }
    MaterialTextureScale[m] = 2.5;
    r.RandomNoiseIterations = 7;
    r.BumpOn = 1;
    r.BumpKind = 5;
    r.BumpDistance = 0.5f;
    // A negative value inside the limits shows that the sign survives the file.
    r.BumpScale = -0.5f;
    r.BumpNoiseGlobalScale = 0.625f;
    r.BumpIterations = 9;
    r.BumpNoise = 0.125f;
    r.BumpNoiseScale = {0.25f, 0.5f, 0.75f};
    r.ColourInterpolationOn = 1;
    r.ColourInterpolationDistance = 1.25f;
    MaterialWaveRecord& w = MaterialWave[m];
    w.On = w.Animated = 1;
    w.HorizontalScale = 0.375f;
    w.VerticalScale = 0.625f;
    w.Distance = 0.875f;
    w.Period = 1;
    w.Iterations = 6;
    w.FrequencyScale = 0.25f;
    w.Velocity = 0.5f;
    w.Direction = 45;
    MaterialHaloRecord& h = MaterialHalo[m];
    h.On = h.Overlay = 1;
    h.Radius = 21;
    h.Colour = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f};
    return MaterialCount;
  }

  static int RichBitmapMaterial() {
    EXPECT_TRUE(AddMaterial(1));
    const std::size_t m = std::size_t(MaterialCount);
    MaterialName[m] = "Wood";
    MaterialRecords[m].Shininess = 0.75f;
    for (int c = 0; c < MaterialBitmapChannelCount; ++c) {
      MaterialBitmaps[m][std::size_t(c)].On = 1;
      // The flag alternates from channel to channel and the file names carry the channel number,
      // so a value stored under the wrong channel is recognised.
      MaterialBitmaps[m][std::size_t(c)].Sequence = std::uint8_t(c % 2);
      MaterialBitmapFiles[m][std::size_t(c)] = "channel" + std::to_string(c) + ".png";
    }
    // One channel alone is inverted, which makes the alpha channel's own flag visible in the
    // comparison.
    MaterialBitmaps[m][BitmapAlpha].Invert = 1;
    BitmapMappingRecord& map = MaterialBitmapMapping[m];
    map.SequenceStart = 12;
    map.SequenceLoop = 0;
    map.TilingOn = map.TilingXOn = map.TilingYOn = 1;
    map.TilesX = 7;
    map.TilesY = 9;
    map.MaskOn = 1;
    // The three colour bytes differ, so a change in their order would give another number.
    map.MaskColour = 0x123456;
    map.MaskTolerance = 33;
    map.MipMapping = 2;
    map.Bilinear = 1;
    map.Projection = 3;
    map.ProjectionSubMode = 6;
    map.ProjectionAngle = 45.5f;
    return MaterialCount;
  }
};

TEST_F(MaterialBlock, AListWrittenAndReadGivesTheSameMaterials) {
  // The tables start empty, so the volume material is number 1, the bitmap material 2 and the
  // plain one added next 3.
  const int volume = RichVolumeMaterial();
  const int bitmap = RichBitmapMaterial();
  ASSERT_TRUE(AddMaterial(0));
  MaterialTextureBytes[3][1] = 1;  // five pattern lines
  // Rows 7 to 11 get 10.5, 12, 13.5, 15 and 16.5. They are all different, so a line read into the
  // wrong row shows in the rewritten text.
  for (int row = 7; row <= 11; ++row) MaterialTextureParams[3][std::size_t(row)] = row * 1.5;
  const std::string first = WriteToMemory([] { WriteMaterialListBlock(1); });
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix:
  // the tag, the count of 3 and then the first material's block.
  ASSERT_EQ(first.rfind(">MATLST\n\r3\n\r>MATVOL\n\r", 0), 0u);

  // A copy is needed because the table is cleared before the list is read back.
  const auto thumbnail = MaterialThumbnail[std::size_t(volume)];
  ClearMaterialTable();
  ASSERT_TRUE(ReadFromMemory(first, [] {
    // The begin tag is consumed here, as the block reader expects to start after it. An ASSERT
    // inside the lambda leaves only the lambda; the count checked afterwards then stops the test.
    ASSERT_EQ(ReadNextTag(), ">MATLST");
    ReadMaterialListBlock();
  }));
  ASSERT_EQ(MaterialCount, 3);
  // Writing the materials again must give identical bytes. What the writer itself might leave out
  // is covered by the direct checks of the tables below.
  EXPECT_EQ(WriteToMemory([] { WriteMaterialListBlock(1); }), first);

  const std::size_t v = std::size_t(volume), b = std::size_t(bitmap);
  EXPECT_EQ(MaterialName[v], "Brass; old");
  EXPECT_EQ(MaterialRecords[v].HasThumbnail, 1);
  EXPECT_EQ(MaterialThumbnail[v], thumbnail);
  EXPECT_EQ(MaterialIcon[v][100], 44);
  EXPECT_FLOAT_EQ(MaterialRecords[v].BumpScale, -0.5f);
  EXPECT_DOUBLE_EQ(MaterialTextureParams[v][9], 33);
  EXPECT_EQ(MaterialColourMap[v][8], 80);
  EXPECT_EQ(MaterialLandscapeLayers[v][2].NoiseIterations, 7);
  EXPECT_FLOAT_EQ(MaterialLandscapeLayers[v][1].NoiseDistortionXyz[1], 0.5f);
  EXPECT_EQ(MaterialWave[v].Period, 1);
  EXPECT_FLOAT_EQ(MaterialHalo[v].Colour[2], 30 / 255.0f);
  EXPECT_EQ(MaterialRecords[b].Kind, 1);
  EXPECT_EQ(MaterialBitmapFiles[b][BitmapAlpha], "channel4.png");
  EXPECT_EQ(MaterialBitmaps[b][BitmapAlpha].Invert, 1);
  EXPECT_EQ(MaterialBitmaps[b][BitmapBump].Sequence, 1);
  EXPECT_EQ(MaterialBitmapMapping[b].MaskColour, 0x123456);
  EXPECT_EQ(MaterialBitmapMapping[b].ProjectionSubMode, 6);
  // Row 11 holds 11 * 1.5, the last of the five pattern lines, so none of them was lost.
  EXPECT_DOUBLE_EQ(MaterialTextureParams[3][11], 16.5);
}

// The halo colour goes out as whole numbers and every block, volume or
// bitmap, ends with ">END_BMP"; a list of both, and a halo colour written
// as reals by earlier versions, read back.
TEST_F(MaterialBlock, EveryBlockEndsAlikeAndTheHaloColourIsWholeNumbers) {
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(1));
  // The first two parts are 0.2 * 255 = 51 and 0.4 * 255 = 102, which the text must show without
  // decimals.
  MaterialHalo[1].Colour = {0.2f, 0.4f, 1.0f};
  for (int material : {1, 2}) {
    const std::string text = WriteToMemory([&] { WriteMaterialBlock(material); });
    const std::string end = ">END_BMP\n\r";
    // Checked first because the subtraction below is unsigned and would wrap around for a shorter
    // text.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << "material " << material;
    // The first place where the tag is found is also the end of the text, so it occurs exactly
    // once in the block.
    EXPECT_EQ(text.find(">END_BMP"), text.size() - end.size()) << "material " << material;
    if (material == 1) {
      EXPECT_NE(text.find(">OB_HALO_COLOR\n\r51;102;255\n\r"), std::string::npos);
    }
  }
  const std::string list = WriteToMemory([] { WriteMaterialListBlock(1); });
  ClearMaterialTable();
  ASSERT_TRUE(ReadFromMemory(list, [] {
    ASSERT_EQ(ReadNextTag(), ">MATLST");
    ReadMaterialListBlock();
  }));
  ASSERT_EQ(MaterialCount, 2);
  EXPECT_EQ(MaterialRecords[1].Kind, 0);
  EXPECT_EQ(MaterialRecords[2].Kind, 1);
  EXPECT_FLOAT_EQ(MaterialHalo[1].Colour[1], 102 / 255.0f);

  ClearMaterialTable();
  // The same colour with decimals must give the same fractions, 51 / 255 for the first part.
  ASSERT_TRUE(ReadList(Lines({"1", ">MATVOL", ">MAT_NAME", "Old", ">OB_HALO_COLOR", "51.0;102.0;255.0",
                              ">ENDMATLST"})));
  ASSERT_EQ(MaterialCount, 1);
  EXPECT_FLOAT_EQ(MaterialHalo[1].Colour[0], 51 / 255.0f);
  EXPECT_FLOAT_EQ(MaterialHalo[1].Colour[2], 1.0f);
}

TEST_F(MaterialBlock, EachPatternWritesItsOwnLines) {
  struct Case {
    int pattern;
    int untaggedLines;
  };
  // The second number counts the value lines that follow the pattern number without a tag of their
  // own. A reader has to take exactly as many, or it loses its place in the block.
  for (const Case c : {Case{1, 5}, Case{2, 3}, Case{3, 3}, Case{4, 2}, Case{5, 0}, Case{6, 0}}) {
    InitMaterialTables();
    ASSERT_TRUE(AddMaterial(0));
    MaterialTextureBytes[1][1] = std::int16_t(c.pattern);
    const std::string text = WriteToMemory([] { WriteMaterialBlock(1); });
    const std::string head = ">TEXTURE_PATTERN\n\r" + std::to_string(c.pattern) + "\n\r";
    std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    at += head.size();
    int lines = 0;
    // Values never begin with ">" here, so the lines up to the next tag are the pattern's own.
    // Stepping 2 past the found terminator lands on the start of the next line.
    while (text[at] != '>') {
      at = text.find("\n\r", at) + 2;
      ++lines;
    }
    EXPECT_EQ(lines, c.untaggedLines) << "pattern " << c.pattern;
    if (c.pattern == 5) {
      // Sixteen is the length of the tag text compared. With pattern 5 it must follow the pattern
      // number at once.
      EXPECT_EQ(text.compare(at, 16, ">TEXTURE_COLMAPH"), 0);
    }
  }
}

TEST_F(MaterialBlock, ColourMapLinesKeepTheirStopsAndLimits) {
  ColorMap map = MakeColorMap({{0, 9, 8, 7}});
  // The first stop has no position line, since it stands at the start of the map; only its count
  // and colour are written.
  EXPECT_EQ(WriteToMemory([&] { WriteColorMapLines(map); }), Lines({"1", "9;8;7"}));
  map = MakeColorMap({{0, 0, 0, 0}, {50, 255, 128, 1}});
  const std::string two = WriteToMemory([&] { WriteColorMapLines(map); });
  // From the second stop on, a position line goes before the colour, as a fraction of 1: position
  // 50 is written as 0.5.
  EXPECT_EQ(two, Lines({"2", "0;0;0", "0.5", "255;128;1"}));
  ColorMap back{};
  ASSERT_TRUE(ReadFromMemory(two, [&] { ReadColorMapLines(back, ColorMapMaxStops); }));
  // The whole array is compared. It began as zeros, so elements behind the two stops must have
  // stayed zero.
  EXPECT_EQ(back, map);

  // 32 stops: 30 are kept, and the lines of the other two are left to the
  // tag loop, which still finds the tag after them.
  std::vector<std::string> lines = {">TEXTURE_COLORMAP", "32", "1;1;1"};
  for (int k = 2; k <= 32; ++k) {
    // The positions k / 40 rise from 0.05 to 0.8, within the range a map allows, so the limit on
    // the number of stops is the only one at work.
    lines.push_back(FormatFileReal(k / 40.0));
    lines.push_back(std::to_string(k) + ";0;0");
  }
  lines.insert(lines.end(), {">TEXTURE_SCALE", "2.5", ">ENDMATLST"});
  // The material's begin tag goes in front last, so that the lines form a list whose first
  // material takes the map.
  lines.insert(lines.begin(), ">MATVOL");
  ASSERT_TRUE(ReadList(Lines(lines)));
  EXPECT_EQ(MaterialColourMap[1][0], 30);
  // Stop n starts its colour at 4 * (n - 1) + 1, so this is the first colour part of stop 30,
  // given as 30;0;0.
  EXPECT_EQ(MaterialColourMap[1][4 * 29 + 1], 30);
  EXPECT_DOUBLE_EQ(MaterialTextureScale[1], 2.5);

  // Counts below 1, colours and positions out of range.
  ColorMap clamped{};
  // The count promises three stops but only two follow. The reader must notice the tag in place of
  // a position and leave it for the next call.
  ASSERT_TRUE(ReadFromMemory(Lines({"3", "300;-5;12", "1.7", "1;2;3", ">NEXT"}), [&] {
    ReadColorMapLines(clamped, ColorMapMaxStops);
    EXPECT_EQ(ReadNextTag(), ">NEXT");  // the missing third stop ends the map
  }));
  EXPECT_EQ(clamped[0], 2);
  // 300 is held at 255 and -5 at 0, and the position 1.7 is held at 1, stored as 100.
  EXPECT_EQ(clamped[1], 255);
  EXPECT_EQ(clamped[2], 0);
  EXPECT_EQ(clamped[4], 100);
  ColorMap none = MakeColorMap({{0, 4, 5, 6}, {100, 0, 0, 0}});
  ASSERT_TRUE(ReadFromMemory(Lines({"0", ">NEXT"}), [&] {
    ReadColorMapLines(none, ColorMapMaxStops);
    EXPECT_EQ(ReadNextTag(), ">NEXT");
  }));
  // A count of 0 still leaves one stop, and as no colour line was there to read, it keeps the
  // colour the map had before: 4 in the first part.
  EXPECT_EQ(none[0], 1);
  EXPECT_EQ(none[1], 4);
}

TEST_F(MaterialBlock, APictureOfAnotherSizeLeavesNoThumbnail) {
  const std::string picture = ">MAT_THUMB\n\r>BYTE\n\r14400\n\r" + std::string(14400, '\x11');
  // The wrong picture consists of ">" bytes, which would look like tags if the reader did not skip
  // it by its stated length. The icon's carriage returns test the same for line ends.
  const std::string wrong = ">MAT_THUMB\n\r>BYTE\n\r10\n\r" + std::string(10, '>');
  const std::string icon = ">MAT_ICON\n\r>BYTE\n\r5\n\r" + std::string(5, '\r');
  // The second material first gets a picture of the right size and then the wrong one, so the
  // earlier picture has to be given up and not merely left unset.
  ASSERT_TRUE(ReadList(">MATVOL\n\r" + picture + ">MATVOL\n\r" + picture + wrong + icon +
                       Lines({">DENSITY", "1.25", ">ENDMATLST"})));
  ASSERT_EQ(MaterialCount, 2);
  EXPECT_EQ(MaterialRecords[1].HasThumbnail, 1);
  EXPECT_EQ(MaterialThumbnail[1][7], 0x11);
  EXPECT_EQ(MaterialRecords[2].HasThumbnail, 0);
  // 0xFF is what the picture holds after being dropped, instead of the 0x11 it had been filled
  // with.
  EXPECT_EQ(MaterialThumbnail[2][7], 0xFF);
  // The density follows the pictures, so reading it shows that the skipped bytes ended in the
  // right place.
  EXPECT_FLOAT_EQ(MaterialRecords[2].Density, 1.25f);
}

TEST_F(MaterialBlock, OlderFilesAreConverted) {
  struct Case {
    const char* what;
    double version;
    std::vector<std::string> tags;
    std::function<void()> check;
  };
  // This refers to the whole table and not to one record, because the checks are set up before a
  // material exists and run after each reading.
  const auto& r = MaterialRecords;
  const Case cases[] = {
      {"shininess as an integer before 8", 7.5, {">SHININESS", "25"}, [&] { EXPECT_FLOAT_EQ(r[1].Shininess, 1.0f); }},
      {"shininess as a real from 8", 8, {">SHININESS", "25"}, [&] { EXPECT_FLOAT_EQ(r[1].Shininess, 25.0f); }},
      {"reflection before 8 makes the specular white", 7.5, {">SPECULAR_COL", "0;0;0", ">REFLECTION", "0.5"},
       [&] { EXPECT_FLOAT_EQ(r[1].SpecularColour[1], 1.0f); }},
      {"roughness before 11.02", 11.01, {">ROUGHNESS", "1.5"}, [&] { EXPECT_FLOAT_EQ(r[1].Roughness, 1.0f); }},
      {"roughness from 11.02", 11.02, {">ROUGHNESS", "1.5"}, [&] { EXPECT_FLOAT_EQ(r[1].Roughness, 1.5f); }},
      {"transparency at least 0.01", 12, {">TRANSPARENCY", "0"}, [&] { EXPECT_FLOAT_EQ(r[1].Transparency, 0.01f); }},
      {"random scale at most 1", 12, {">TEXTURE_RND_SCALE", "3"},
       [&] { EXPECT_DOUBLE_EQ(MaterialTextureParams[1][4], 1.0); }},
      {"bump scale limited", 12, {">BUMP_SCALE", "5"}, [&] { EXPECT_FLOAT_EQ(r[1].BumpScale, 1.0f); }},
      {"bump scale limited, then scaled before 11.02", 11, {">BUMP_SCALE", "5"},
       [&] { EXPECT_FLOAT_EQ(r[1].BumpScale, float(1 / 1.5)); }},
      {"sine scales before 8", 7, {">TEXTURE_SINE_HSCALE", "2", ">TEXTURE_SINE_VSCALE", "0.05"},
       [&] {
         // 2 comes down to 0.2, a tenth. A tenth of 0.05 would be 0.005, but 0.01 is what the
         // field gets.
         EXPECT_DOUBLE_EQ(MaterialTextureParams[1][5], 0.2);
         EXPECT_DOUBLE_EQ(MaterialTextureParams[1][6], 0.01);
       }},
      {"noise scale of version 8 carries its size", 8, {">BUMP_NOISESCALE", "0.1;0.2;0.05"},
       [&] {
         // The largest part, 0.2, moves into the global scale, where it becomes 0.08. The parts
         // are then relative to it: 0.1 / 0.2 = 0.5 and 0.05 / 0.2 = 0.25.
         EXPECT_FLOAT_EQ(r[1].BumpNoiseGlobalScale, 0.08f);
         EXPECT_FLOAT_EQ(r[1].BumpNoiseScale[0], 0.5f);
         EXPECT_FLOAT_EQ(r[1].BumpNoiseScale[2], 0.25f);
       }},
      {"pattern 1 before 8 had four lines", 7.5, {">TEXTURE_PATTERN", "1", "1", "2", "3", "4", ">DENSITY", "2"},
       [&] {
         const auto& p = MaterialTextureParams[1];
         EXPECT_EQ((std::vector<double>{p[7], p[8], p[9], p[10], p[11]}), (std::vector<double>{2, 1, 3, 4, 0}));
         // Had the reader asked for a fifth line, it would have swallowed the density tag, and
         // this value would be missing.
         EXPECT_FLOAT_EQ(r[1].Density, 2.0f);
       }},
      {"bump distance as an integer before 8", 7, {">BUMP_DISTANCE", "10"},
       [&] {
         EXPECT_FLOAT_EQ(r[1].BumpDistance, 0.2f);
         // One old tag fills two fields: the noise follows the distance, whereas in version 9 it
         // is left at 0.7.
         EXPECT_FLOAT_EQ(r[1].BumpNoise, 0.2f);
       }},
      {"bump distance of 9 leaves the noise", 9, {">BUMP_DISTANCE", "0.3"},
       [&] { EXPECT_FLOAT_EQ(r[1].BumpNoise, 0.7f); }},
      {"bump on before 11.02", 11, {">BUMP_ON"}, [&] { EXPECT_EQ(r[1].BumpIterations, 2); }},
      {"noise distortion before 11.02", 11,
       {">TEXTURE_LSLAYER", ">TXTLSC_NDISTORT_ISON", "1", ">TXTLSC_NDISTORT", "1.5"},
       [&] {
         const LandscapeColourLayer& l = MaterialLandscapeLayers[1][0];
         EXPECT_EQ(l.NoiseAdd, 0);
         // The snippet gives no iterations, so the 2 comes from the conversion; the distortion of
         // 1.5 is held at 1.
         EXPECT_EQ(l.NoiseIterations, 2);
         EXPECT_FLOAT_EQ(l.NoiseDistortion, 1.0f);
         EXPECT_EQ(l.PatchyOn, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying the tables first makes the material of this case number 1, the one the checks look
    // at, with nothing left from the case before.
    InitMaterialTables();
    FileVersion = c.version;
    std::vector<std::string> lines = {">MATVOL"};
    lines.insert(lines.end(), c.tags.begin(), c.tags.end());
    lines.push_back(">ENDMATLST");
    ASSERT_TRUE(ReadList(Lines(lines)));
    ASSERT_EQ(MaterialCount, 1);
    c.check();
  }
}

TEST_F(MaterialBlock, OldBitmapTagsOfLaterVersions) {
  // Up to 11.01 a projection of 4 turns into 2 with sub-mode 2, unless the file names a sub-mode
  // itself; in 11.02 the 4 stands. Before 12 an alpha bitmap with a file counts as inverted, and
  // in 12 this takes a tag of its own.
  struct Case {
    double version;
    std::vector<std::string> tags;
    int projection, subMode, invert;
  };
  const Case cases[] = {
      {11.01, {">BMP_PRO", "4"}, 2, 2, 0},
      {11.01, {">BMP_PRO", "4", ">BMP_PS", "6"}, 2, 6, 0},
      {11.02, {">BMP_PRO", "4"}, 4, 2, 0},
      {11.5, {">BMPAON", ">BMPAF", "a.png"}, 4, 2, 1},
      {11.5, {">BMPAON", ">BMPAF", ""}, 4, 2, 0},
      {12, {">BMPAON", ">BMPAF", "a.png"}, 4, 2, 0},
      {12, {">BMPAON", ">BMPAIV", ">BMPAF", "a.png"}, 4, 2, 1},
  };
  for (const Case& c : cases) {
    InitMaterialTables();
    FileVersion = c.version;
    std::vector<std::string> lines = {">MATBMP"};
    lines.insert(lines.end(), c.tags.begin(), c.tags.end());
    lines.insert(lines.end(), {">END_BMP", ">ENDMATLST"});
    ASSERT_TRUE(ReadList(Lines(lines)));
    const BitmapMappingRecord& map = MaterialBitmapMapping[1];
    // The version and first tag go into the message, because the loop has no other mark to tell
    // its cases apart.
    EXPECT_EQ(map.Projection, c.projection) << c.version << " " << c.tags[0];
    EXPECT_EQ(map.ProjectionSubMode, c.subMode) << c.version << " " << c.tags[0];
    EXPECT_EQ(MaterialBitmaps[1][BitmapAlpha].Invert, c.invert) << c.version << " " << c.tags.size();
  }
}

TEST_F(MaterialBlock, LandscapeLayersBeyondTheThirdAreDropped) {
  // The first height comes before a layer is opened and must go nowhere. The 7 belongs to the
  // third layer; the 9 and the colour belong to a fourth, for which there is no place.
  ASSERT_TRUE(ReadList(Lines({">MATVOL", ">TXTLSC_H", "5", ">TEXTURE_LSLAYER", ">TEXTURE_LSLAYER",
                              ">TEXTURE_LSLAYER", ">TXTLSC_H", "7", ">TEXTURE_LSLAYER", ">TXTLSC_H", "9",
                              ">TXTLSC_COL", "1;2;3", ">DENSITY", "3", ">ENDMATLST"})));
  const auto& layers = MaterialLandscapeLayers[1];
  // 0.4 is the height the layer has without a tag, so the stray 5 was dropped.
  EXPECT_DOUBLE_EQ(layers[0].Height, 0.4);
  EXPECT_DOUBLE_EQ(layers[2].Height, 7);
  // The fourth layer's colour would have put 1 / 255 here if its tags had fallen back on the third
  // layer.
  EXPECT_FLOAT_EQ(layers[2].Colour[0], 1.0f);
  EXPECT_FLOAT_EQ(MaterialRecords[1].Density, 3.0f);
}

TEST_F(MaterialBlock, AMaterialWithoutRoomFillsNoOther) {
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(AddMaterial(0));
  MaterialName[30] = "last";
  // The limit is set after the thirty materials are made, so they fit and the ones in the list
  // below find no room.
  SetAvailableMemoryOverride(4194304 + 1000);
  AlertQueueCount = 0;
  // The values of the refused materials still have to be consumed, down to the five pattern lines
  // and the three picture bytes; otherwise the reader would lose the end tag of the list.
  ASSERT_TRUE(ReadList(Lines({">MAT_NAME", "before any material", ">MATVOL", ">MAT_NAME", "lost",
                              ">REFLECTION", "0.9", ">TEXTURE_PATTERN", "1", "1", "2", "3", "4", "5",
                              ">MATBMP", ">MAT_NAME", "lost too", ">MAT_THUMB", ">BYTE", "3", "abc",
                              ">ENDMATLST", ">AFTER"})));
  EXPECT_EQ(MaterialCount, 30);
  // The last existing material is the one that stray values would hit if the reader kept using the
  // count as the current material.
  EXPECT_EQ(MaterialName[30], "last");
  EXPECT_FLOAT_EQ(MaterialRecords[30].Reflection, 0);
  // There is one message for each of the two refused materials and none for the name that comes
  // before them.
  EXPECT_EQ(AlertQueueCount, 2);
}

TEST_F(MaterialBlock, LayersNameMaterialsOfTheTableOrGo) {
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(0));
  ASSERT_TRUE(AddMaterial(0));
  const int mesh = AddTetra("Mesh", 0);
  // The layers go on in the reverse order of the table, so a layer's position cannot be mistaken
  // for its material number.
  for (int material : {3, 2, 1}) {
    MaterialLayerEntry entry;
    entry.Material = material;
    entry.Alpha = 0.25f;
    entry.BitmapScale2 = 2;
    entry.Origin = {1, 2, 3};
    ASSERT_TRUE(AppendMaterialLayerEntry(mesh, 2, entry));
  }
  // A saved selection holds materials 2 and 3: layers name their place in
  // that list, 0 for a material that is not in it.
  SavedMaterials = {0, 2, 3};
  SavedMaterialCount = 2;
  const std::string layers = WriteToMemory([&] { WriteObjectMaterialLayers(mesh, 2); });
  // The first layer uses material 3, so its reference is 2. It is the place in the saved list that
  // goes into the file and not the number in the table.
  EXPECT_NE(layers.find(Lines({">OMDEF", "2", ">OMREF", "2", ">OMALPHA", "0.25", ">OMSC", "1.0", ">OMBSC",
                               "1.0;2.0", ">OMAXIS", "1.0;2.0;3.0"})),
            std::string::npos);
  EXPECT_NE(layers.find(Lines({">OMREF", "1"})), std::string::npos);
  EXPECT_NE(layers.find(Lines({">OMREF", "0"})), std::string::npos);
  // The argument 2 writes the saved selection, where the other tests pass 1 for the whole table;
  // the count line therefore says 2.
  const std::string list = WriteToMemory([] { WriteMaterialListBlock(2); });
  EXPECT_EQ(list.rfind(Lines({">MATLST", "2", ">MATVOL", ">MAT_NAME", "Material1"}), 0), 0u);

  // Read back into an empty table with the two materials of the list: the
  // reference to the material that was not saved is dropped.
  FreeObjectMaterialLayers(mesh);
  ASSERT_TRUE(ReadFromMemory(layers, [&] {
    for (int k = 0; k < 3; ++k) {
      // Only the reference is taken from the text here; the tags between it and the axis are
      // passed over. The entry reader starts right after the axis tag because it reads those lines
      // itself, while the alpha and scales are handed in.
      while (ReadNextTag() != ">OMREF") {}
      const int material = ReadIntLine();
      while (ReadNextTag() != ">OMAXIS") {}
      ReadMaterialLayerEntry(mesh, 2, material, 0.25, 1, 1, 2);
    }
  }));
  // Emptying the material table does not remove the mesh's layers, which by now hold places in the
  // saved list. The list then puts its two materials in exactly these places.
  InitMaterialTables();
  // The text is cut at the first material, since this helper starts after the begin tag and the
  // count may be left out.
  ASSERT_TRUE(ReadList(list.substr(list.find(">MATVOL"))));
  EXPECT_EQ(MaterialCount, 2);
  const void* block = ObjectMaterialLayers[mesh][2];
  ASSERT_EQ(MaterialLayerCount(block), 2);
  // The layers written for materials 3 and 2 now name 2 and 1, in their old order; the one with
  // reference 0 is gone.
  EXPECT_EQ(GetMaterialLayerEntry(block, 0).Material, 2);
  EXPECT_EQ(GetMaterialLayerEntry(block, 1).Material, 1);
  EXPECT_EQ(GetMaterialLayerEntry(block, 1).Origin, (Coords3{1, 2, 3}));
  EXPECT_FLOAT_EQ(GetMaterialLayerEntry(block, 1).BitmapScale2, 2);
}

TEST_F(MaterialBlock, OldObjectsMakeTheirOwnMaterialsAndLayers) {
  const int mesh = AddMesh("Old", {{-10, 0, 5}, {10, 4, 7}}, {});
  // The centre lies between the two points and away from the origin, so that a bitmap axis
  // measured from the object can be told from one measured from the scene.
  ObjectCentre[mesh] = {0, 2, 6};
  FileVersion = 10;
  // The first tag makes the volume material and ">BMP_ON" a bitmap material beside it. After
  // ">END_BMP" that one is closed, so the second file name has no place to go.
  ReadInlineTags(mesh, Lines({">COLOR_1", "255;0;0", ">SPECULAR_COL", "0;255;0", ">SHININESS", "0.5",
                              ">BMP_ON", ">BMP_MAPPING", "0", ">BMP_FILE", "wood.jpg", ">BMP_PROJECTION", "5",
                              ">BMP_AXIS", "1;1;1", "1;0;0", "0;0;1", "0;-1;0", ">END_BMP", ">BMP_FILE",
                              "dropped.jpg", ">END"}));
  ASSERT_EQ(MaterialCount, 2);
  EXPECT_EQ(LegacyVolumeMaterial, 1);
  EXPECT_DOUBLE_EQ(MaterialColour1[1][0], 1.0);
  EXPECT_EQ(MaterialRecords[2].Kind, 1);
  // The specular colour and shininess were given before the bitmap began, so the bitmap material
  // must have taken them over from the volume material.
  EXPECT_FLOAT_EQ(MaterialRecords[2].SpecularColour[1], 1.0f);
  EXPECT_FLOAT_EQ(MaterialRecords[2].Shininess, 0.5f);
  EXPECT_EQ(MaterialBitmaps[2][BitmapColour].On, 1);
  EXPECT_EQ(MaterialBitmapFiles[2][BitmapColour], "wood.jpg");
  // The old single number 5 is split in two: projection 2 with the old number as its sub-mode.
  EXPECT_EQ(MaterialBitmapMapping[2].Projection, 2);
  EXPECT_EQ(MaterialBitmapMapping[2].ProjectionSubMode, 5);
  ASSERT_EQ(MaterialLayerCount(ObjectMaterialLayers[mesh][0]), 2);
  const MaterialLayerEntry layer = GetMaterialLayerEntry(ObjectMaterialLayers[mesh][0], 1);
  EXPECT_EQ(layer.Material, 2);
  // The file's origin 1;1;1 is relative to the object's centre 0;2;6, which gives 1;3;7.
  EXPECT_EQ(layer.Origin, (Coords3{1, 3, 7}));
  EXPECT_EQ(layer.Axis3, (Coords3{0, -1, 0}));
  // The volume material's layer had no axis in the file, so its origin is the object's centre.
  EXPECT_EQ(GetMaterialLayerEntry(ObjectMaterialLayers[mesh][0], 0).Origin, (Coords3{0, 2, 6}));

  // A channel the material does not have opens none: its values go.
  FileVersion = 9;
  // The bitmap tag still makes a material, number 3, but channel 7 is not one it has. The file
  // name must neither land in another channel nor be written outside the table.
  ReadInlineTags(mesh, Lines({">BMP_ON", ">BMP_MAPPING", "7", ">BMP_FILE", "lost.jpg", ">END"}));
  EXPECT_EQ(LegacyBitmapChannel, -1);
  for (const std::string& file : MaterialBitmapFiles[3]) EXPECT_EQ(file, "");
}

TEST_F(MaterialBlock, TheOldestBitmapTagsCopyTheVolumeMaterial) {
  const int mesh = AddMesh("Oldest", {{0, 0, 0}, {2, 2, 2}}, {});
  FileVersion = 6;
  // Transparency and density come before the bitmap tag, the gleam tags after it. This separates
  // what the bitmap material copies when it is made from what arrives later.
  ReadInlineTags(mesh, Lines({">COLOR_1", "0;0;255", ">TRANSPARENT_ON", ">TRANSPARENCY", "0.5", ">DENSITY",
                              "1.3", ">BITMAP_ON", ">GLEAMING", "0.7", ">OB_GLEAM_ON", ">BITMAP_PROJECTION",
                              "5", ">BITMAP_SCALE", "2;3", ">BITMAP_FILE", "a.bmp", ">BUMPMAP_ON",
                              ">BUMPMAP_FILE", "b.bmp", ">BITMAP_FILE", "ignored.bmp", ">END"}));
  ASSERT_EQ(MaterialCount, 3);
  EXPECT_EQ(MaterialRecords[2].TransparentOn, 1);
  EXPECT_FLOAT_EQ(MaterialRecords[2].Density, 1.3f);
  // These older tags number projections differently: 5 becomes 3 here, while the later tag's 5
  // becomes projection 2 with a sub-mode.
  EXPECT_EQ(MaterialBitmapMapping[2].Projection, 3);
  EXPECT_FLOAT_EQ(MaterialBitmapMapping[2].ScaleB, 3.0f);
  // The last file name in the text comes after the bump map has begun, so it replaces neither this
  // name nor one in the bump material.
  EXPECT_EQ(MaterialBitmapFiles[2][BitmapColour], "a.bmp");
  // Before 7 the gleam tags belong to the volume material.
  EXPECT_EQ(MaterialRecords[1].GleamOn, 1);
  EXPECT_FLOAT_EQ(MaterialRecords[1].Gleaming, 0.7f);
  EXPECT_EQ(MaterialRecords[2].GleamOn, 0);
  EXPECT_EQ(MaterialBitmaps[3][BitmapBump].On, 1);
  EXPECT_EQ(MaterialBitmapFiles[3][BitmapBump], "b.bmp");
  EXPECT_EQ(MaterialBitmapFiles[3][BitmapColour], "");
  // The mesh ends with a layer for the volume material and one for each of the two bitmap
  // materials.
  EXPECT_EQ(MaterialLayerCount(ObjectMaterialLayers[mesh][0]), 3);

  // A material file makes no material of old bitmap tags.
  MaterialFileLoading = 1;
  // There is no object here, hence the -1; the tags must be read past without adding a material or
  // a layer.
  ReadInlineTags(-1, Lines({">BITMAP_ON", ">BITMAP_FILE", "c.bmp", ">END"}));
  MaterialFileLoading = 0;
  EXPECT_EQ(MaterialCount, 3);
}

TEST_F(MaterialBlock, AnOldMaterialWithoutRoomFillsNoOther) {
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(AddMaterial(0));
  const int mesh = AddMesh("Old", {{0, 0, 0}}, {});
  SetAvailableMemoryOverride(4194304 + 1000);
  AlertQueueCount = 0;
  FileVersion = 10;
  // The axis tag brings four value lines, which must be consumed although there is neither a
  // material nor a layer to hold them.
  ReadInlineTags(mesh, Lines({">COLOR_1", "255;0;0", ">REFLECTION", "0.9", ">TEXTURE_AXIS", "1;1;1", "1;0;0",
                              "0;1;0", "0;0;1", ">END"}));
  EXPECT_EQ(MaterialCount, 30);
  EXPECT_FLOAT_EQ(MaterialRecords[30].Reflection, 0);
  // The file's colour 255;0;0 would have made this part 0, so a 1 shows that material 30 kept its
  // own colour.
  EXPECT_DOUBLE_EQ(MaterialColour1[30][1], 1.0);
  EXPECT_EQ(ObjectMaterialLayers[mesh][0], nullptr);
  // Several tags here belong to a material, yet the lack of room is reported once and not again
  // for each of them.
  EXPECT_EQ(AlertQueueCount, 1);
}

}  // namespace
}  // namespace hv::testing
