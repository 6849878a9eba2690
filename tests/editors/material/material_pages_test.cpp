// The material editor's value pages and table commands through their
// handlers: value rows clamp and round into the right material value,
// the pattern and bump choices bring their defaults and ask for a new
// page, the landscape rows edit the chosen layer, the bitmap channels and
// mapping, and the merge, purge and library delete commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../persist/project_fixture.h"
#include "editors/material/material_editor.h"
#include "editors/material/material_pages.h"
#include "core/selection.h"
#include "editors/background/background_values.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "persist/material_file.h"
#include "persist/project_library.h"
#include "platform/dialogs.h"
#include "ui/gadgets.h"

namespace hv::testing {
namespace {

class MaterialPages : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    if (MaterialCount == 0) AddMaterial(0);
    CurrentMaterial = 1;
    CurrentLandscapeLayer = 0;
    MaterialPageRebuildPending = 0;
  }
  // Enters the number into the page's control.
  static bool Enter(int page, int command, double number) {
    GadgetResultNumber = number;
    return HandleMaterialPageCommand(page, command);
  }
};

TEST_F(MaterialPages, ValueRowsClampRoundAndStoreWhereTheyBelong) {
  MaterialTextureKind[1] = 1;
  MaterialTextureBytes[1][2] = 1;  // the random layer on
  struct Case {
    int page, command;
    double entered;
    std::function<double()> stored;
    double expected;
  };
  const Case cases[] = {
      {MaterialPageTexture, 154, 0, [] { return MaterialTextureScale[1]; }, 0.01},
      {MaterialPageTexture, 154, 20000, [] { return MaterialTextureScale[1]; }, 9999.99},
      {MaterialPageTexture, 197, 3.6, [] { return double(MaterialRecords[1].RandomNoiseIterations); }, 4},
      {MaterialPageTexture, 198, 50, [] { return double(MaterialRecords[1].RandomNoiseIterations); }, 7},
      {MaterialPageTexture, 175, 0.5, [] { return MaterialTextureParams[1][4]; }, 0.5},
      {MaterialPageTexture, 131, 2000, [] { return MaterialTextureParams[1][7]; }, 999.9},  // pattern 1
      {MaterialPageTexture, 189, -3, [] { return double(MaterialRecords[1].BumpScale); }, -1},
      {MaterialPageWave, 365, 9, [] { return double(MaterialWave[1].Iterations); }, 5},
      {MaterialPageWave, 188, 45, [] { return double(MaterialWave[1].Direction); }, 45},
      {MaterialPageLandscape, 199, 0, [] { return double(MaterialLandscapeLayers[1][0].Angle); }, 0.1f},
      {MaterialPageLandscape, 183, 0.25, [] { return MaterialLandscapeLayers[1][0].Height; }, 0.25},
  };
  for (const Case& k : cases) {
    SceneModified = 0;
    EXPECT_TRUE(Enter(k.page, k.command, k.entered)) << k.command;
    EXPECT_DOUBLE_EQ(k.stored(), k.expected) << k.command;
    EXPECT_NE(SceneModified, 0) << k.command;
  }
  EXPECT_EQ(MaterialPageFieldText(MaterialPageTexture, 154), "9999.99");
  // A number that clamps to the stored value changes nothing.
  SceneModified = 0;
  EXPECT_TRUE(Enter(MaterialPageTexture, 154, 30000));
  EXPECT_EQ(SceneModified, 0);
  // Ids of another page, or of a pattern not chosen, do nothing.
  EXPECT_FALSE(Enter(MaterialPageWave, 154, 3));
  EXPECT_FALSE(Enter(MaterialPageTexture, 143, 3));  // a pattern-2 field
  EXPECT_FALSE(Enter(MaterialPageBasic, 154, 3));
}

TEST_F(MaterialPages, PreviewFollowsOnlyWhileTheFeatureIsOn) {
  MaterialTextureKind[1] = 0;
  PreviewRefreshPending = 0;
  Enter(MaterialPageTexture, 179, 0.4);  // sine scale, texture off
  EXPECT_EQ(PreviewRefreshPending, 0);
  EXPECT_DOUBLE_EQ(MaterialTextureParams[1][5], 0.4);
  MaterialTextureKind[1] = 1;
  MaterialTextureBytes[1][3] = 1;
  Enter(MaterialPageTexture, 179, 0.6);
  EXPECT_NE(PreviewRefreshPending, 0);
  PreviewRefreshPending = 0;
  Enter(MaterialPageWave, 222, 0.3);  // waves off
  EXPECT_EQ(PreviewRefreshPending, 0);
}

TEST_F(MaterialPages, PatternsBringTheirDefaultsAndBumpKinds) {
  MaterialTextureKind[1] = 1;
  MaterialTextureScale[1] = 4;
  MaterialRecords[1].BumpOn = 1;
  SceneModified = 0;
  ChooseTexturePattern(1);  // already chosen: nothing
  EXPECT_EQ(SceneModified, 0);
  EXPECT_EQ(MaterialPageRebuildPending, 0);
  ChooseTexturePattern(5);
  EXPECT_EQ(MaterialTextureBytes[1][1], 5);
  EXPECT_DOUBLE_EQ(MaterialTextureScale[1], 1);
  EXPECT_DOUBLE_EQ(MaterialTextureParams[1][7], 100);
  EXPECT_EQ(MaterialRecords[1].BumpOn, 0);
  EXPECT_EQ(MaterialRecords[1].BumpKind, 4);
  EXPECT_NE(MaterialPageRebuildPending, 0);
  EXPECT_EQ(BumpKindsOfPattern(5), (std::vector<int>{3, 4, 5}));
  ChooseTexturePattern(6);
  EXPECT_EQ(MaterialTextureBytes[1][2], 1);
  EXPECT_EQ(MaterialRecords[1].RandomNoiseIterations, 4);
  EXPECT_EQ(MaterialRecords[1].BumpKind, 5);
  EXPECT_EQ(BumpKindsOfPattern(6), (std::vector<int>{5}));
  // The noise pattern's random layer cannot be switched off.
  SceneModified = 0;
  EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageTexture, 170));
  EXPECT_EQ(MaterialTextureBytes[1][2], 1);
  EXPECT_EQ(SceneModified, 0);
  // The bump kind decides which rows exist: kind 2 has the distance row.
  EXPECT_FALSE(Enter(MaterialPageTexture, 186, 0.5));
  MaterialPageRebuildPending = 0;
  ChooseTexturePattern(1);
  ChooseBumpKind(2);
  EXPECT_EQ(MaterialRecords[1].BumpKind, 2);
  EXPECT_TRUE(Enter(MaterialPageTexture, 186, 0.5));
  EXPECT_FLOAT_EQ(MaterialRecords[1].BumpDistance, 0.5f);
}

TEST_F(MaterialPages, LandscapeRowsEditTheChosenLayerAndBitmapRowsTheirChannel) {
  const double first = MaterialLandscapeLayers[1][0].Height;
  CurrentLandscapeLayer = 2;
  Enter(MaterialPageLandscape, 183, -0.5);
  EXPECT_DOUBLE_EQ(MaterialLandscapeLayers[1][2].Height, -0.5);
  EXPECT_DOUBLE_EQ(MaterialLandscapeLayers[1][0].Height, first);
  // Check boxes without their gadget toggle.
  EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageLandscape, 169));
  EXPECT_EQ(MaterialLandscapeLayers[1][2].Snow, 1);
  EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageLandscape, 169));
  EXPECT_EQ(MaterialLandscapeLayers[1][2].Snow, 0);

  ASSERT_TRUE(AddMaterial(1));
  CurrentMaterial = MaterialCount;
  const std::size_t m = std::size_t(CurrentMaterial);
  EXPECT_EQ(MaterialPageFor(CurrentMaterial, MaterialPageTexture), MaterialPageBitmap);
  EXPECT_EQ(MaterialPageFor(1, MaterialPageBitmap), MaterialPageBasic);
  TextureMapsStale = 0;
  EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageBitmap, 237));  // reflection channel on
  EXPECT_EQ(MaterialBitmaps[m][BitmapReflection].On, 1);
  EXPECT_NE(TextureMapsStale, 0);
  EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageBitmap, 314));  // and a sequence
  EXPECT_EQ(MaterialBitmaps[m][BitmapReflection].Sequence, 1);
  // Projection sides are radios of one value; the mask tolerance is kept
  // in hundredths.
  EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageBitmap, 357));
  EXPECT_EQ(MaterialBitmapMapping[m].ProjectionSubMode, 7);
  Enter(MaterialPageBitmap, 175, 0.5);
  EXPECT_EQ(MaterialBitmapMapping[m].MaskTolerance, 50);
  Enter(MaterialPageBitmap, 324, 12.4);
  EXPECT_EQ(MaterialBitmapMapping[m].TilesX, 12);
}

TEST_F(MaterialPages, MergeAndPurgeCommands) {
  ASSERT_TRUE(DuplicateMaterial(1));
  ASSERT_TRUE(AddMaterial(0));
  MaterialColour1[3] = {0, 1, 0};
  const int n = AddTetra("t", 0);
  ASSERT_TRUE(AddMaterialLayer(n, 2, 0, false, false));
  CurrentMaterial = 3;
  EXPECT_TRUE(MergeMaterialsCommand());
  EXPECT_EQ(MaterialCount, 2);
  EXPECT_EQ(GetMaterialLayerEntry(ObjectMaterialLayers[n][0], 0).Material, 1);
  EXPECT_EQ(CurrentMaterial, 2);
  EXPECT_FALSE(MergeMaterialsCommand());
  // Purge: the green one goes; with no user at all a fresh one is left.
  EXPECT_TRUE(PurgeMaterialsCommand());
  EXPECT_EQ(MaterialCount, 1);
  FreeObjectMaterialLayers(n);
  EXPECT_TRUE(PurgeMaterialsCommand());
  EXPECT_EQ(MaterialCount, 1);
  EXPECT_EQ(CurrentMaterial, 1);
}

TEST_F(MaterialPages, LibraryDeleteTakesOnlyMarkedRegularFilesOfTheFolder) {
  const std::string folder = Path("lib/");
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(Path("outside"));
  for (const char* name : {"a.mat", "b.MAT"}) PutFile(folder + name, "x");
  PutFile(Path("outside/c.mat"), "keep");
  std::filesystem::create_symlink(Path("outside/c.mat"), folder + "c.mat");
  LibraryBrowsers[LibraryMaterials].Folder = folder;
  MaterialSubFolder.clear();
  MaterialLibraryMode = 1;
  ListMaterialBrowser();
  // The link may or may not be listed; marked, it is never followed.
  ASSERT_GE(MaterialLibraryFiles.size(), 2u);
  MaterialLibrarySelection.assign(MaterialLibraryFiles.size(), 1);
  // b is not marked; a and the link are.
  for (std::size_t i = 0; i < MaterialLibraryFiles.size(); ++i)
    if (MaterialLibraryFiles[i] == "b.MAT") MaterialLibrarySelection[i] = 0;
  EXPECT_EQ(DeleteLibraryMaterialsCommand(false), 1);
  EXPECT_FALSE(std::filesystem::exists(folder + "a.mat"));
  EXPECT_TRUE(std::filesystem::exists(folder + "b.MAT"));
  EXPECT_TRUE(std::filesystem::exists(Path("outside/c.mat")));
  MaterialLibraryMode = 0;
}

// The fit works on the picked layer's object from its frame-0 centre; with
// no layer picked it does nothing.
TEST_F(MaterialPages, FittingTheColourMapCoversThePickedObjectAlongItsAxis) {
  const int n = AddMesh("flat", {{-5, 2, 0}, {5, 2, 0}, {0, 2, 8}}, {{1, 2, 3}});
  for (int p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
    PointFrame0X[p] = PointX[p];
    PointFrame0Y[p] = PointY[p];
    PointFrame0Z[p] = PointZ[p];
  }
  ObjectCentre0[n] = {1, 2, 3};  // not the middle of the box
  ASSERT_TRUE(AddMaterialLayer(n, 1, 0, true, false));
  MaterialTextureKind[1] = 1;
  ChooseTexturePattern(5);
  MaterialTextureScale[1] = 3;
  MaterialTextureParams[1][9] = 1;
  EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageTexture, 262));
  EXPECT_DOUBLE_EQ(MaterialTextureScale[1], 3) << "no layer picked: nothing to fit";

  PickedLayerObject = n;
  PickedLayerIndex = 1;
  PickedLayerMaterial = 1;
  struct Case {
    double axis, height;
  } const cases[] = {{1, 4 + 1.01 * 6}, {0, 0.1} /* flat along y: the least height */, {2, 5 + 1.01 * 3}};
  for (const Case& k : cases) {
    MaterialTextureParams[1][9] = k.axis;
    EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageTexture, 262));
    EXPECT_NEAR(MaterialTextureParams[1][7], k.height, 1e-9) << "axis " << k.axis;
    EXPECT_DOUBLE_EQ(MaterialTextureScale[1], 1);
  }
  // The layer now stands at the object's frame-0 centre.
  const MaterialLayerEntry entry = GetMaterialLayerEntry(ObjectMaterialLayers[n][0], 0);
  EXPECT_EQ(entry.Origin, (Coords3{1, 2, 3}));
  PickedLayerWords = {};
}

// The wave direction goes round to -180..180, its field with one decimal;
// the tile counts reach 32767.
TEST_F(MaterialPages, TheWaveDirectionWrapsAndTileCountsReachTheirLimit) {
  const struct {
    double entered, stored;
  } directions[] = {{270, -90}, {-190, 170}, {180, 180}, {725, 5}};
  for (const auto& d : directions) {
    EXPECT_TRUE(Enter(MaterialPageWave, 188, d.entered));
    EXPECT_FLOAT_EQ(MaterialWave[1].Direction, float(d.stored)) << d.entered;
  }
  EXPECT_TRUE(Enter(MaterialPageWave, 187, 270));  // the dial
  EXPECT_FLOAT_EQ(MaterialWave[1].Direction, -90);
  EXPECT_EQ(MaterialPageFieldText(MaterialPageWave, 188), "-90.0");
  SceneModified = 0;
  EXPECT_TRUE(Enter(MaterialPageWave, 188, -90));
  EXPECT_EQ(SceneModified, 0) << "the stored direction again changes nothing";

  ASSERT_TRUE(AddMaterial(1));
  CurrentMaterial = MaterialCount;
  const std::size_t m = std::size_t(CurrentMaterial);
  for (const auto& [entered, stored] : {std::pair{0.0, 1}, std::pair{5000.0, 5000}, std::pair{40000.0, 32767}}) {
    Enter(MaterialPageBitmap, 324, entered);
    EXPECT_EQ(MaterialBitmapMapping[m].TilesX, stored) << entered;
    Enter(MaterialPageBitmap, 326, entered);
    EXPECT_EQ(MaterialBitmapMapping[m].TilesY, stored) << entered;
  }
}

TEST_F(MaterialPages, TextureSmoothingIsKeptInWholeHundredths) {
  MaterialRecord& r = MaterialRecords[1];
  r.BumpSmoothing = 5;
  struct Case {
    int command;
    double entered;
    int stored;
  };
  const Case cases[] = {
      {MeSmoothingField, 0.054, 5},  // equal at two decimals: kept
      {MeSmoothingField, 0.056, 6},
      {MeSmoothingField, 0, 1},
      {MeSmoothingField, 7, 100},
      {MeSmoothingSlider, 0.333, 33},
  };
  for (const Case& c : cases) {
    GadgetResultNumber = c.entered;
    EXPECT_TRUE(HandleMaterialBasicCommand(c.command));
    EXPECT_EQ(r.BumpSmoothing, c.stored) << c.command << " " << c.entered;
  }
  EXPECT_EQ(MaterialFieldText(MeSmoothingField), "0.33");
  // Not a number: the amount stays.
  GadgetResultNumber = std::nan("");
  EXPECT_TRUE(HandleMaterialBasicCommand(MeSmoothingField));
  EXPECT_EQ(r.BumpSmoothing, 33);
}

TEST_F(MaterialPages, AColourImageWithAlphaOffersItsAlphaChannel) {
  ASSERT_TRUE(AddMaterial(1));
  CurrentMaterial = MaterialCount;
  const std::size_t m = std::size_t(CurrentMaterial);
  // A 2 x 2 TGA of 32 bits with 8 alpha bits, and one of 24 bits.
  const auto tga = [&](const std::string& name, int bits) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = char(bits);
    bytes[17] = char(bits == 32 ? 8 : 0);
    bytes += std::string(std::size_t(4 * bits / 8), '\x7f');
    PutFile(Path(name), bytes);
    return Path(name);
  };
  struct Case {
    std::string file;
    int answer;
    bool asked, alphaOn;
  };
  const Case cases[] = {
      {tga("leaf.tga", 32), AnswerYes, true, true},
      {tga("bark.tga", 32), AnswerNo, true, false},
      {tga("flat.tga", 24), AnswerYes, false, false},
  };
  for (const Case& c : cases) {
    MaterialBitmaps[m][BitmapAlpha].On = 0;
    MaterialBitmapFiles[m][BitmapAlpha].clear();
    bool asked = false;
    SetDialogResponder([&](const DialogRequest& request) {
      DialogResult result;
      if (request.kind == DialogKind::Question) {
        asked = true;
        result.button = c.answer;
      } else {
        result.path = c.file;
      }
      return result;
    });
    EXPECT_TRUE(HandleMaterialPageCommand(MaterialPageBitmap, 186));
    SetDialogResponder(nullptr);
    // The material keeps the chosen file's whole path.
    const std::string& name = c.file;
    EXPECT_EQ(MaterialBitmapFiles[m][BitmapColour], name);
    EXPECT_EQ(asked, c.asked) << name;
    EXPECT_EQ(MaterialBitmaps[m][BitmapAlpha].On, c.alphaOn ? 1 : 0) << name;
    EXPECT_EQ(MaterialBitmapFiles[m][BitmapAlpha], c.alphaOn ? name : std::string()) << name;
  }
}

}  // namespace
}  // namespace hv::testing
