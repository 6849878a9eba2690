// VRML 2.0 and DirectX text: the numbers and lines that readers rely on,
// lights and fog, escaped strings, and assimp reading the .x export.
#include <gtest/gtest.h>

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include "environment/background.h"
#include "environment/lights.h"
#include "exchange/vrml_x_format.h"
#include "exchange_fixture.h"

namespace hv::testing {
namespace {

using VrmlExport = ExchangeTest;

std::string Vrml() {
  ExchangeWriter out;
  out.OpenMemory();
  WriteVrmlExport(out);
  EXPECT_TRUE(out.Finish());
  return out.TakeMemory();
}

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\r\n") != std::string::npos; }

TEST_F(VrmlExport, PointsFacetsAndEscapedLinks) {
  const int n = AddMesh("m", {{150, -20, 300}, {0, 0, 0}, {100, 0, 0}}, {{1, 2, 3}});
  ObjectAnchorTexts[n] = {"http://x/\"a\"", "say \\hi\\", ""};
  StepCurrentFrame(0);
  const std::string text = Vrml();
  EXPECT_EQ(text.rfind("#VRML V2.0 utf8\r\nGroup {\r\nchildren [\r\n", 0), 0u);
  EXPECT_TRUE(Has(text, "1.5 -0.2 -3, 0 0 0, 1 0 0")) << text;
  EXPECT_TRUE(Has(text, "2 1 0 -1"));
  EXPECT_TRUE(Has(text, "url \"http://x/\\\"a\\\"\""));
  EXPECT_TRUE(Has(text, "description \"say \\\\hi\\\\\""));
  EXPECT_EQ(MaterialCount, 1);  // the temporary material is gone again
}

TEST_F(VrmlExport, LightsAreScaledLikeMeshesAndSpotsHaveABeamWidth) {
  const int spot = CreateLightObject(LightSpot);
  ASSERT_NE(spot, 0);
  ObjectCentreDisplay[spot] = {100, 200, 300};
  LightObjectReals[spot][LightSpotRange] = 40;
  LightRecords[spot].SpotInterpolation = 0.25f;
  const std::string text = Vrml();
  EXPECT_TRUE(Has(text, "location 1 2 -3")) << text;
  EXPECT_TRUE(Has(text, "cutOffAngle 0.7"));
  EXPECT_TRUE(Has(text, "beamWidth 0.52"));
}

TEST_F(VrmlExport, FogRangeStaysANumber) {
  BackgroundMode = 2;
  ObjectShownInGroup[BackgroundObject][1] = 1;
  BackgroundSettings.AtmosphereOn = 1;
  const struct {
    double density;
    const char* line;
  } cases[] = {{1, "visibilityRange 11.07"}, {2, "visibilityRange 2.75"}, {20, "visibilityRange 0"},
               {0, "visibilityRange 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.density);
    BackgroundSettings.AerialFogDensity = c.density;
    const std::string text = Vrml();
    EXPECT_TRUE(Has(text, c.line)) << text.substr(text.find("visibility"), 30);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
  }
}

using XExport = ExchangeTest;

TEST_F(XExport, TriangleLinesAndTheBasicMaterial) {
  AddMesh("my box", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  AddMesh("my box", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  StepCurrentFrame(0);
  ExchangeWriter out;
  out.OpenMemory();
  ASSERT_TRUE(WriteDirectXExport(out, 1));
  ASSERT_TRUE(out.Finish());
  const std::string text = out.TakeMemory();
  EXPECT_EQ(text.rfind("xof 0302txt 0064\r\n", 0), 0u);
  EXPECT_TRUE(Has(text, "Mesh my_box {"));
  EXPECT_TRUE(Has(text, "Mesh my_box1 {"));
  EXPECT_TRUE(Has(text, "0.0;0.0;0.0;,"));
  EXPECT_TRUE(Has(text, "0.0;1.0;0.0;;"));
  EXPECT_TRUE(Has(text, "3;0,1,2;;"));
  // Facets without a material take "Basic", which is listed.
  EXPECT_TRUE(Has(text, "{Basic}"));
  EXPECT_TRUE(Has(text, "Material Basic {"));
}

TEST_F(XExport, AssimpReadsTheExport) {
  AddTetra("t", 0);
  AddTetra("u", 20);
  StepCurrentFrame(0);
  CurrentFilePath = Path("peer.x");
  ExportDirectXFile(1);
  const aiScene* scene = aiImportFile(Path("peer.x").c_str(), 0);
  ASSERT_NE(scene, nullptr) << aiGetErrorString();
  unsigned faces = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
  EXPECT_EQ(faces, 8u);
  aiReleaseImport(scene);
}

}  // namespace
}  // namespace hv::testing
