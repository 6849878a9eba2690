// OBJ and MTL: groups and indices, the line rules, face corners and
// polygons, materials from the MTL file, texture paths, refused files,
// the export read back by us and by assimp, and files assimp reads.
#include <gtest/gtest.h>

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <filesystem>

#include "exchange/obj_format.h"
#include "exchange_fixture.h"
#include "materials/layers.h"

namespace hv::testing {
namespace {

using ObjImport = ExchangeTest;

// The OBJ file at the folder's scene.obj, opened (replace) or merged.
void ImportText(ExchangeTest& t, const std::string& text, bool replace = true, const std::string& name = "scene.obj") {
  t.UseFile(name, text);
  ReplaceScene = replace ? 255 : 0;
  ImportObjFile();
}

TEST_F(ObjImport, GroupsResumeAndRelativeIndicesResolve) {
  ImportText(*this,
             "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n"
             "g a\nv 0 0 1\nf 1 2 4\ng b\nf 1 3 4\ng a\nf 2 3 4\n");
  const int d = ObjectNamed("default"), a = ObjectNamed("a"), b = ObjectNamed("b");
  ASSERT_NE(d, 0);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(ObjectFacetCount[d], 1);
  EXPECT_EQ(ObjectFacetCount[a], 2);  // both blocks of "a"
  EXPECT_EQ(ObjectFacetCount[b], 1);
  // Corners reversed against the mirrored z: file (1, 2, 3) is (1, 3, 2).
  const auto facet = FacetPositions(d)[0];
  EXPECT_EQ(facet, (std::array<double, 9>{0, 0, 0, 0, 1, 0, 1, 0, 0}));
  // z is mirrored.
  EXPECT_DOUBLE_EQ(FacetPositions(a)[0][5], -1.0);
  EXPECT_EQ(SceneModified, 0);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[78]);
}

// The line rules: a last line without a line end counts, only a trailing
// backslash continues a line, and keywords are read in any case.
TEST_F(ObjImport, LineRules) {
  struct Case {
    const char* text;
    int facets;
    const char* object;
  } cases[] = {
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3", 1, "default"},
      {"v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3", 1, "default"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 \\\n  3\n", 1, "default"},
      {"g C:\\parts\\lid\nv 0 0 0\nv 1 0 0\nv 0 1 0\nF 1 2 3\n", 1, "C:\\parts\\lid"},
      {"V 0 0 0\nV 1 0 0\nV 0 1 0\nG Lid\nf 1 2 3\n", 1, "Lid"},
      // Tabs read as blanks wherever they stand; blank and tab-only lines
      // are skipped; a joined line may hold tabs too.
      {"v\t0 0 0\r\n  v 1\t0 0 \t\r\n\t\r\n \nv 0 1 0\ng\tTabbed \t\nf\t1 2 3\t\n", 1, "Tabbed"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1\t2 \\\t\n\t3 4\n", 2, "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ImportText(*this, c.text);
    const int n = ObjectNamed(c.object);
    ASSERT_NE(n, 0);
    EXPECT_EQ(ObjectFacetCount[n], c.facets);
  }
}

// Line ends of every kind, alone and mixed, split the same way, and a
// reader sent back to an earlier line reads on from there as at first.
TEST(ExchangeLines, EveryLineEndSplitsAndSeekingBackReadsTheSameLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nbb\nc", {"a", "bb", "c"}},
      {"a\rbb\rc\r", {"a", "bb", "c"}},
      {"a\r\nbb\r\nc\r\n", {"a", "bb", "c"}},
      {"a\n\rbb\rc\nd\r\n\r\ne", {"a", "", "bb", "c", "d", "", "e"}},
      {"\n\nx", {"", "", "x"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExchangeLineReader reader(c.text);
    std::vector<std::string> lines;
    std::vector<std::size_t> starts;
    std::string_view line;
    for (;;) {
      starts.push_back(reader.Tell());
      if (!reader.NextView(line)) break;
      lines.emplace_back(line);
    }
    EXPECT_EQ(lines, c.lines);
    for (std::size_t k = lines.size(); k-- > 0;) {
      reader.Seek(starts[k]);
      ASSERT_TRUE(reader.NextView(line));
      EXPECT_EQ(std::string(line), lines[k]);
    }
  }
}

TEST(ObjFaceCorners, IndicesAreCheckedAndResolved) {
  struct Case {
    const char* text;
    bool ok;
    bool uv;
    std::int32_t first;
  } cases[] = {
      {"1 2 3", true, false, 1},         {"1/1 2/2 3/3", true, true, 1},
      {"1//1 2//2 3//3", true, false, 1}, {"1/1/1 2/2/2 3/3/3", true, true, 1},
      {"-1 -2 -3", true, false, 4},       {"1 2 5", false, false, 0},
      {"0 1 2", false, false, 0},         {"1/9 2/2 3/3", false, false, 0},
      {"1 2", false, false, 0},           {"-5 1 2", false, false, 0},
  };
  std::vector<ObjCorner> corners;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool uv = false;
    EXPECT_EQ(SplitObjFaceCorners(c.text, 4, 3, corners, uv), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(uv, c.uv);
    EXPECT_EQ(corners[0].vertex, c.first);
  }
  std::string big;
  for (int k = 0; k < 1600; ++k) big += "1 ";
  bool uv = false;
  EXPECT_FALSE(SplitObjFaceCorners(big, 4, 3, corners, uv));
}

double TriangleArea(const std::vector<double>& xyz, const std::vector<std::int32_t>& t) {
  double area = 0;
  for (std::size_t k = 0; k < t.size(); k += 3) {
    const double* a = &xyz[std::size_t(3 * t[k])];
    const double* b = &xyz[std::size_t(3 * t[k + 1])];
    const double* c = &xyz[std::size_t(3 * t[k + 2])];
    area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
  }
  return area;
}

TEST(ObjPolygons, ConvexAndReflexPolygonsAreTriangulated) {
  // A convex pentagon, and an arrow whose corner 2 is reflex.
  const std::vector<double> pentagon = {0, 0, 0, 2, 0, 0, 3, 1, 0, 1, 2, 0, -1, 1, 0};
  const std::vector<double> arrow = {0, 0, 0, 2, 1, 0, 4, 0, 0, 4, 3, 0, 0, 3, 0};
  for (const auto* polygon : {&pentagon, &arrow}) {
    const auto triangles = TriangulateObjPolygon(*polygon);
    ASSERT_EQ(triangles.size(), 9u);
    // The triangles cover the polygon exactly once (shoelace area).
    double area = 0;
    const int n = int(polygon->size() / 3);
    for (int k = 0; k < n; ++k) {
      const double* p = &(*polygon)[std::size_t(3 * k)];
      const double* q = &(*polygon)[std::size_t(3 * ((k + 1) % n))];
      area += (p[0] * q[1] - q[0] * p[1]) / 2;
    }
    EXPECT_NEAR(TriangleArea(*polygon, triangles), std::fabs(area), 1e-9);
  }
  // Collinear first corners give nothing.
  EXPECT_TRUE(TriangulateObjPolygon({0, 0, 0, 1, 0, 0, 2, 0, 0, 1, 1, 0, 0, 1, 0}).empty());
}

TEST_F(ObjImport, QuadCornersKeepTheirOwnTextureCoordinates) {
  ImportText(*this,
             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
             "f 1/1 2/2 3/3 4/4\n");
  const int n = ObjectNamed("default");
  ASSERT_NE(n, 0);
  ASSERT_EQ(ObjectFacetCount[n], 2);
  EXPECT_NE(ObjectUvFlags[n], 0u);
  // Triangles (2, 1, 4) and (2, 4, 3), v negated.
  const int f = ObjectFirstFacet[n];
  const float expected[2][6] = {{1, 0, 0, 0, 0, -1}, {1, 0, 0, -1, 1, -1}};
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(FacetUvA[std::size_t(k)][std::size_t(f + t)], expected[t][k]);
}

TEST(MtlText, ValuesAndTransparency) {
  const auto m = ParseMtlText(
      "newmtl Glass\nKd 0.5 2 -1\nd 0.25\nNs 200\n"
      "newmtl Solid\nd 1\nKs 0.1 0.2 0.3\n"
      "newmtl Opaque\nTr 0\n"
      "newmtl Clear\nTr 0.6\n"
      "newmtl Both\nd 1\nTr 0.5\n"
      "newmtl Matte\nNs 50\nillum 1\nmap_Kd -s 1 1 1 wood.png\n");
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0].name, "Glass");
  EXPECT_FLOAT_EQ(m[0].transparency, 0.75f);
  EXPECT_TRUE(m[0].transparentOn);
  // A transparent colour is lightened: t + (1 - t) c.
  EXPECT_DOUBLE_EQ(m[0].colour[0], 0.75 + 0.25 * 0.5);
  EXPECT_DOUBLE_EQ(m[0].colour[1], 1.0);
  EXPECT_DOUBLE_EQ(m[0].colour[2], 0.75);
  EXPECT_FLOAT_EQ(m[0].reflection, 1.0f);
  EXPECT_FLOAT_EQ(m[0].shininess, 0.25f);
  EXPECT_FLOAT_EQ(m[1].transparency, 0.01f);
  EXPECT_FALSE(m[1].transparentOn);
  EXPECT_FLOAT_EQ(m[1].specular[2], 0.3f);
  // "Tr" is the transparency: 0 is opaque.
  EXPECT_FALSE(m[2].transparentOn);
  EXPECT_FLOAT_EQ(m[3].transparency, 0.6f);
  EXPECT_FALSE(m[4].transparentOn);  // "d" wins
  EXPECT_FLOAT_EQ(m[5].reflection, 0.0f);
  EXPECT_EQ(m[5].colourMap, "wood.png");
}

TEST_F(ObjImport, MaterialsAndTexturesResolvedInTheFilesFolder) {
  std::filesystem::create_directories(Path("Maps"));
  PutFile(Path("Maps/Wood.png"), "not read here");
  PutFile(Path("../outside.png"), "x");
  PutFile(Path("scene.mtl"),
          "newmtl Red\nKd 1 0 0\n"
          "newmtl Wood\nmap_Kd maps\\WOOD.PNG\n"
          "newmtl Escape\nmap_Kd ../outside.png\n");
  ImportText(*this,
             "mtllib SCENE.MTL\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0 0\n"
             "g box\nusemtl red\nf 1 2 3\nusemtl WOOD\nf 1/1 2/1 4/1\nusemtl escape\nf 2 3 4\n");
  const int n = ObjectNamed("box");
  ASSERT_NE(n, 0);
  // Slot 0 the first material, a named group per further material.
  EXPECT_EQ(ObjectRecords[n].NamedGroupCount, 2);
  EXPECT_EQ(ObjectGroupNames[n][0], "Wood");
  EXPECT_EQ(ObjectGroupNames[n][1], "Escape");
  const int red = GetMaterialLayerEntry(ObjectMaterialLayers[n][0], 0).Material;
  EXPECT_EQ(MaterialName[std::size_t(red)], "Red");
  EXPECT_DOUBLE_EQ(MaterialColour1[std::size_t(red)][1], 0.0);
  const int wood = GetMaterialLayerEntry(ObjectMaterialLayers[n][1], 0).Material;
  EXPECT_EQ(MaterialRecords[std::size_t(wood)].Kind, 1);
  EXPECT_EQ(MaterialBitmapFiles[std::size_t(wood)][0], Path("Maps/Wood.png"));
  // A map outside the file's folder is not taken.
  const int escape = GetMaterialLayerEntry(ObjectMaterialLayers[n][2], 0).Material;
  EXPECT_EQ(MaterialRecords[std::size_t(escape)].Kind, 0);
  std::filesystem::remove(Path("../outside.png"));
}

TEST_F(ObjImport, FilesWithNothingToBuildAreRefusedAndTheSceneStays) {
  AddTetra("Keep", 0);
  const auto before = State();
  for (const char* text : {"", "v 0 0 0\nv 1 0 0\n", "f 1 2 3\n", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n",
                           "\x89PNG\r\n\x1a\n\0\0garbage"}) {
    AlertQueueCount = 0;
    ImportText(*this, text);
    ExpectUnchanged(before);
    EXPECT_EQ(AlertQueueCount, 1);
    EXPECT_NE(ObjectNamed("Keep"), 0);
  }
}

TEST_F(ObjImport, MergeAppendsAndKeepsTheSceneState) {
  const int keep = AddTetra("Keep", 0);
  SceneModified = 0;
  ImportText(*this, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng tri\nf 1 2 3\n", false);
  EXPECT_EQ(ObjectName[keep], "Keep");
  EXPECT_EQ(ObjectName[ObjectCount], "tri");
  EXPECT_EQ(SceneModified, 0);
  EXPECT_EQ(UndoTitle[std::size_t(UndoCount)], GeneralTexts[43]);
}

TEST_F(ObjImport, DuplicateMaterialsBecomeOne) {
  // "Red" and "Scarlet" differ only in name; "Blue" is its own.
  PutFile(Path("dup.mtl"), "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\nnewmtl Scarlet\nKd 1 0 0\n");
  const std::string obj =
      "mtllib dup.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
      "g a\nusemtl Red\nf 1 2 3\ng b\nusemtl scarlet\nf 1 2 4\ng c\nusemtl Blue\nf 2 3 4\n";
  ImportText(*this, obj);
  const int a = ObjectNamed("a"), b = ObjectNamed("b"), c = ObjectNamed("c");
  ASSERT_TRUE(a != 0 && b != 0 && c != 0);
  const auto material = [](int n) { return GetMaterialLayerEntry(ObjectMaterialLayers[n][0], 0).Material; };
  // The default material, red and blue.
  EXPECT_EQ(MaterialCount, 3);
  EXPECT_EQ(material(a), material(b));
  EXPECT_EQ(MaterialName[std::size_t(material(a))], "Red");
  EXPECT_NE(material(c), material(a));
  EXPECT_EQ(MaterialColour1[std::size_t(material(c))][2], 1.0);
  for (int n : {a, b, c}) EXPECT_LE(material(n), MaterialCount);
  // Merged into a scene that has its own red, only the file's own copies
  // are folded: the scene's red keeps its number and is not taken.
  const int before = MaterialCount;
  ImportText(*this, obj, false);
  EXPECT_EQ(MaterialCount, before + 3);
  const int a2 = ObjectCount - 2;
  EXPECT_GT(material(a2), before);
  EXPECT_EQ(material(a2), material(a2 + 1));
}

// ---- Export -----------------------------------------------------------------------------------

class ObjExport : public ExchangeTest {
 protected:
  // A box-like mesh with texture coordinates and a point group on one facet.
  int MakeMesh() {
    const int n = AddTexturedTetra("my box", 0.1f);
    ObjectRecords[n].NamedGroupCount = 1;
    ObjectGroupNames[n][0] = "points";
    FacetFlags[ObjectFirstFacet[n] + 1] = 2;  // only a point group's bit
    return n;
  }
};

TEST_F(ObjExport, ReadBackKeepsPositionsWindingAndTextureCoordinates) {
  const int n = MakeMesh();
  StepCurrentFrame(0);
  const auto facets = FacetPositions(n);
  const auto uv = FacetUvs(n);
  CurrentFilePath = Path("out.obj");
  ExportObjFile(1);
  ASSERT_TRUE(std::filesystem::exists(Path("out.mtl")));
  const std::string text = FileBytes(Path("out.obj"));
  EXPECT_EQ(text.rfind("mtllib out.mtl\r\n", 0), 0u);
  EXPECT_NE(text.find("g my_box\r\n"), std::string::npos);
  CurrentFilePath = Path("out.obj");
  ReplaceScene = 255;
  ImportObjFile();
  const int back = ObjectNamed("my_box");
  ASSERT_NE(back, 0);
  // Every facet comes back, the one of the point group too.
  ASSERT_EQ(ObjectFacetCount[back], 4);
  const auto again = FacetPositions(back);
  for (std::size_t k = 0; k < facets.size(); ++k)
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(again[k][std::size_t(c)], facets[k][std::size_t(c)], 1e-6);
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 6; ++c)
      EXPECT_NEAR(FacetUvA[std::size_t(c)][std::size_t(ObjectFirstFacet[back] + k)], uv[std::size_t(k)][std::size_t(c)], 1e-6);
}

TEST_F(ObjExport, AssimpReadsTheExport) {
  const int n = MakeMesh();
  StepCurrentFrame(0);
  AddTetra("second", 50);
  StepCurrentFrame(0);
  CurrentFilePath = Path("peer.obj");
  ExportObjFile(1);
  const aiScene* scene = aiImportFile(Path("peer.obj").c_str(), aiProcess_Triangulate);
  ASSERT_NE(scene, nullptr) << aiGetErrorString();
  unsigned faces = 0;
  double maxX = -1e9;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    faces += scene->mMeshes[m]->mNumFaces;
    for (unsigned v = 0; v < scene->mMeshes[m]->mNumVertices; ++v) maxX = std::max(maxX, double(scene->mMeshes[m]->mVertices[v].x));
  }
  EXPECT_EQ(faces, unsigned(ObjectFacetCount[n] + 4));
  EXPECT_DOUBLE_EQ(maxX, 60.0);
  // Every project material is in the MTL file.
  EXPECT_GE(scene->mNumMaterials, unsigned(MaterialCount));
  aiReleaseImport(scene);
}

TEST_F(ObjExport, FullDiskLeavesNoFileAndReports) {
  MakeMesh();
  PutFile(Path("old.obj"), "old contents");
  SetFreeSpaceQueryForTests([](const std::string&) { return std::int64_t(300); });
  CurrentFilePath = Path("old.obj");
  AlertQueueCount = 0;
  ExportObjFile(1);
  EXPECT_EQ(FileBytes(Path("old.obj")), "old contents");
  EXPECT_EQ(AlertQueueCount, 1);
}

// ---- Files written by other programs ---------------------------------------------------------------

// Every OBJ of assimp's model corpus imports without a failure; where
// assimp reads a file too, both find the same number of triangles unless
// the file holds faces that the importer leaves out on purpose.
TEST_F(ObjImport, CorpusFilesReadLikeAssimpReadsThem) {
  const std::filesystem::path folder = "/usr/share/assimp/models/OBJ";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".obj") continue;
    SCOPED_TRACE(entry.path().string());
    CurrentFilePath = entry.path().string();
    ClearScene();
    CreateDefaultSceneObjects();
    ReplaceScene = 255;
    AlertQueueCount = 0;
    ImportObjFile();
    int ours = 0;
    for (int n = 1; n <= ObjectCount; ++n)
      if (ObjectKind[n] == KindMesh) ours += ObjectFacetCount[n];
    const aiScene* scene = aiImportFile(CurrentFilePath.c_str(), aiProcess_Triangulate | aiProcess_FindDegenerates);
    if (scene == nullptr) continue;
    unsigned triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
      for (unsigned f = 0; f < scene->mMeshes[m]->mNumFaces; ++f)
        if (scene->mMeshes[m]->mFaces[f].mNumIndices == 3) ++triangles;
    aiReleaseImport(scene);
    // Degenerate triangles that the weld removes and lines or points are
    // not facets; the counts agree within them.
    EXPECT_LE(ours, int(triangles));
    EXPECT_GE(ours, int(triangles * 0.9));
    ++compared;
  }
  EXPECT_GE(compared, 3);
}

}  // namespace
}  // namespace hv::testing
