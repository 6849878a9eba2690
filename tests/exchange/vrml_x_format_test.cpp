// VRML 2.0 and DirectX text: the numbers and lines that readers rely on,
// lights and fog, escaped strings, and assimp reading the .x export.
#include <gtest/gtest.h>

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>

#include "environment/background.h"
#include "environment/lights.h"
#include "exchange/vrml_x_format.h"
#include "exchange_fixture.h"
#include "generators/primitives.h"
#include "materials/layers.h"

namespace hv::testing {
namespace {

using VrmlExport = ExchangeTest;

// Exports small scenes as VRML and DirectX text into memory and looks for expected lines in the
// result, then lets assimp read .x files from disk. Vrml and DirectX each open a writer on memory,
// expect Finish to succeed and then take the text out of the writer. The expected numbers pin the
// conversions: VRML gets lengths divided by 100 and z mirrored, while DirectX keeps the scene's
// coordinates.
std::string Vrml() {
  ExchangeWriter out;
  out.OpenMemory();
  WriteVrmlExport(out);
  EXPECT_TRUE(out.Finish());
  return out.TakeMemory();
}

std::string DirectX() {
  ExchangeWriter out;
  out.OpenMemory();
  EXPECT_TRUE(WriteDirectXExport(out, 1));
  EXPECT_TRUE(out.Finish());
  return out.TakeMemory();
}

// The line end is part of the match, so "visibilityRange 0" is not satisfied by 0.5. The start is
// not tied down: a match may begin in the middle of a line.
bool Has(const std::string& text, const std::string& line) { return text.find(line + "\r\n") != std::string::npos; }

TEST_F(VrmlExport, PointsFacetsAndEscapedLinks) {
  const int n = AddMesh("m", {{150, -20, 300}, {0, 0, 0}, {100, 0, 0}}, {{1, 2, 3}});
  ObjectAnchorTexts[n] = {"http://x/\"a\"", "say \\hi\\", ""};
  StepCurrentFrame(0);
  const std::string text = Vrml();
  EXPECT_EQ(text.rfind("#VRML V2.0 utf8\r\nGroup {\r\nchildren [\r\n", 0), 0u);
  EXPECT_TRUE(Has(text, "1.5 -0.2 -3, 0 0 0, 1 0 0")) << text;
  // Corners count from 0 here and run backwards, because mirroring z turns the facet over; -1
  // closes the facet.
  EXPECT_TRUE(Has(text, "2 1 0 -1"));
  // A quote or backslash inside a VRML string takes a backslash in front, and the C++ literal
  // escapes both again.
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
  // 40 degrees are 0.698 radians, written as 0.7. The interpolation of 0.25 leaves three quarters
  // of that for the beam, 0.524, written as 0.52.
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
  // Both ends, no density at all and a very high one, have to give a plain 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.density);
    BackgroundSettings.AerialFogDensity = c.density;
    const std::string text = Vrml();
    EXPECT_TRUE(Has(text, c.line)) << text.substr(text.find("visibility"), 30);
    // These searches cover the whole export, so no name or keyword written for this scene may
    // contain the letters.
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
  }
}

using XExport = ExchangeTest;

TEST_F(XExport, TriangleLinesAndTheBasicMaterial) {
  AddMesh("my box", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  AddMesh("my box", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  StepCurrentFrame(0);
  const std::string text = DirectX();
  EXPECT_EQ(text.rfind("xof 0302txt 0064\r\n", 0), 0u);
  EXPECT_TRUE(Has(text, "Mesh my_box {"));
  EXPECT_TRUE(Has(text, "Mesh my_box1 {"));
  // A comma follows an entry when more come, and a second semicolon follows the last one.
  EXPECT_TRUE(Has(text, "0.0;0.0;0.0;,"));
  EXPECT_TRUE(Has(text, "0.0;1.0;0.0;;"));
  EXPECT_TRUE(Has(text, "3;0,1,2;;"));
  // Facets without a material take "Basic", which is listed, and each
  // mesh's list holds it inline.
  EXPECT_TRUE(Has(text, "Material Basic {"));
  EXPECT_FALSE(Has(text, "{Basic}"));
  EXPECT_TRUE(Has(text, "MeshMaterialList {\r\n1;\r\n1;\r\n0;;\r\nMaterial Basic {"));
}

// A smooth-shaded object: a lone smooth facet takes its three corner
// normals, a flat one its face normal once.
TEST_F(XExport, SmoothFacetsTakeThreeNormalsAndFlatOnesOne) {
  const int n = AddMesh("two", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 0, 1}},
                        {{1, 2, 3}, {4, 5, 6}});
  ObjectRecords[n].SmoothShading = 1;
  // The first facet is flat and uses normal 0 at all three corners; the second adds normals 1 to
  // 3, which makes the 4 that the list announces. The facets share no points, so their normals
  // cannot blend.
  FacetSmoothOff[ObjectFirstFacet[n]] = 1;
  StepCurrentFrame(0);
  const std::string text = DirectX();
  EXPECT_TRUE(Has(text, "MeshNormals {\r\n4;")) << text;
  EXPECT_TRUE(Has(text, "3;0,0,0;,"));
  EXPECT_TRUE(Has(text, "3;1,2,3;;"));
}

// What assimp makes of the export: a smooth sphere comes back with normals
// that follow the surface, and two meshes of two materials each keep
// their own.
TEST_F(XExport, AssimpReadsSmoothNormalsAndEachMeshsMaterial) {
  CreateEllipsoidObject(50, 50, 50, 16);
  const int sphere = ObjectCount;
  ObjectRecords[sphere].SmoothShading = 1;
  const int red = AddTetra("red", 200), blue = AddTetra("blue", 400);
  for (const auto& [object, colour] : {std::pair{red, std::array<double, 3>{1, 0, 0}},
                                      std::pair{blue, std::array<double, 3>{0, 0, 1}}}) {
    ASSERT_TRUE(AddMaterial(0));
    MaterialColour1[std::size_t(MaterialCount)] = colour;
    ASSERT_TRUE(AddMaterialLayer(object, MaterialCount, 0, true, false));
  }
  StepCurrentFrame(0);
  CurrentFilePath = Path("peer.x");
  ExportDirectXFile(1);
  const aiScene* scene = aiImportFile(Path("peer.x").c_str(), 0);
  ASSERT_NE(scene, nullptr) << aiGetErrorString();
  ASSERT_EQ(scene->mNumMeshes, 3u);
  const aiMesh* round = nullptr;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    if (scene->mMeshes[m]->mNumFaces == unsigned(ObjectFacetCount[sphere])) round = scene->mMeshes[m];
  ASSERT_NE(round, nullptr);
  ASSERT_TRUE(round->HasNormals());
  const Coords3 centre = ObjectCentreDisplay[sphere];
  double worst = 1;
  for (unsigned k = 0; k < round->mNumVertices; ++k) {
    const aiVector3D p = round->mVertices[k], q = round->mNormals[k];
    const double d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
    const double lp = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), lq = q.Length();
    // This is the cosine of the angle between the normal and the line from the centre, which on a
    // sphere is the true normal. The limit of 0.995 is about 5.7 degrees, so face normals 11
    // degrees off, at 0.982, would fail.
    worst = std::min(worst, (d[0] * q.x + d[1] * q.y + d[2] * q.z) / (lp * lq));
  }
  // Face normals of 16 segments stray up to some 11 degrees from the
  // surface's own; corner normals only a little.
  EXPECT_GT(worst, 0.995);
  int redMeshes = 0, blueMeshes = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    aiColor4D diffuse;
    ASSERT_EQ(aiGetMaterialColor(scene->mMaterials[scene->mMeshes[m]->mMaterialIndex], AI_MATKEY_COLOR_DIFFUSE,
                                 &diffuse), aiReturn_SUCCESS);
    // The sphere has to count as neither. If both tetrahedra came back with the first material,
    // the counts would be 2 and 0.
    if (diffuse.r == 1 && diffuse.b == 0) ++redMeshes;
    if (diffuse.r == 0 && diffuse.b == 1) ++blueMeshes;
  }
  EXPECT_EQ(redMeshes, 1);
  EXPECT_EQ(blueMeshes, 1);
  aiReleaseImport(scene);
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
  // Two tetrahedra of 4 facets each.
  EXPECT_EQ(faces, 8u);
  aiReleaseImport(scene);
}

}  // namespace
}  // namespace hv::testing
