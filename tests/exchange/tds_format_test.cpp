// 3DS: the export read back by the import and by assimp, face-material
// lists, and a table of damaged files that are refused with the scene
// unchanged.
#include <gtest/gtest.h>

#include <assimp/cexport.h>
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/objects.h"
#include "core/tree_rows.h"
#include "environment/lights.h"
#include "exchange/export_common.h"
#include "exchange/obj_format.h"
#include "exchange/tds_format.h"
#include "exchange_fixture.h"
#include "materials/layers.h"

namespace hv::testing {
namespace {

using Tds = ExchangeTest;

// A chunk: id, length, data.
std::string Chunk(std::uint16_t id, const std::string& data) {
  // Tests 3DS reading and writing from both sides. The small builders nest chunks into a byte
  // string in memory, so that a test can damage one field and hand the bytes straight to the
  // import. Other tests export a mesh, then read it back with the import or with assimp and
  // compare it with what the scene held. The last two take files written by assimp or found in its
  // model folder. They share the global scene, and ReplaceScene is set before an import: 255
  // replaces the scene, 0 adds to it.
  std::string out;
  PutU16(out, id);
  // The length counts the 6-byte header as well as the data, nested chunks included: three points
  // make 2 + 36 bytes of data and a length of 44.
  PutU32(out, std::uint32_t(data.size() + 6));
  return out + data;
}

std::string U16s(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) PutU16(out, v);
  return out;
}

std::string F32s(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) PutF32(out, v);
  return out;
}

// One triangle object, with the given extra chunks inside its face list.
std::string TriangleFile(const std::string& faceExtras = "", const std::string& materials = "") {
  const std::string points = Chunk(0x4110, U16s({3}) + F32s({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  const std::string faces = Chunk(0x4120, U16s({1, 0, 1, 2, 7}) + faceExtras);
  // The name's zero is added by hand, since a std::string built from a literal stops before it.
  // With no extras the lengths are 44 for the points, 16 for the faces, then 66, 76 and 82 around
  // them, and 88 for the whole file.
  const std::string object = Chunk(0x4000, std::string("tri") + '\0' + Chunk(0x4100, points + faces));
  return Chunk(0x4D4D, Chunk(0x3D3D, materials + object));
}

TEST_F(Tds, TriangleFileImportsWithAxesSwapped) {
  ReplaceScene = 255;
  ASSERT_TRUE(Import3dsBytes(TriangleFile()));
  const int n = ObjectNamed("tri");
  ASSERT_NE(n, 0);
  ASSERT_EQ(ObjectFacetCount[n], 1);
  // File (a, b, c) is (a, c, b); file face (0, 1, 2) is (2, 1, 0).
  EXPECT_EQ(FacetPositions(n)[0], (std::array<double, 9>{0, 0, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(FacetEdgeLines[ObjectFirstFacet[n]], 0);  // flags 7: every edge drawn
}

TEST_F(Tds, DamagedFilesAreRefusedAndTheSceneStays) {
  AddTetra("Keep", 0);
  const std::string good = TriangleFile();
  std::string shortChunk = good;
  // The main chunk's header takes bytes 0 to 5, so the editor chunk starts at 6 and its length at
  // 8, low byte first. The true 82 becomes 3, less than the header alone takes.
  shortChunk[6 + 2] = 3;  // the editor chunk's length below its header
  shortChunk[6 + 3] = shortChunk[6 + 4] = shortChunk[6 + 5] = 0;
  std::string longChunk = good;
  // Only the highest byte of the length changes, so 82 becomes 0x7f000052: still positive as a
  // signed 32-bit number, but far beyond the file's 88 bytes.
  longChunk[6 + 5] = 0x7f;  // past the main chunk
  const std::string badCorner = [] {
    const std::string points = Chunk(0x4110, U16s({3}) + F32s({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const std::string faces = Chunk(0x4120, U16s({1, 0, 1, 9, 7}));
    return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, std::string("x") + '\0' + Chunk(0x4100, points + faces))));
  }();
  const std::string unterminated = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, std::string(64, 'n'))));
  // 5000 points of three floats would need 60000 bytes, and none follow the count. A reader has to
  // hold the count against the chunk's length before it reads points.
  const std::string countTooLarge = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, std::string("x") + '\0' +
                                                                       Chunk(0x4100, Chunk(0x4110, U16s({5000}))))));
  // The truncated case keeps 81 of the 88 bytes, so the main chunk claims more than there is. The
  // last case has sound lengths throughout but holds no object.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a 3DS file", "solid ascii stl"},
      {"chunk shorter than its header", shortChunk},
      {"chunk longer than its parent", longChunk},
      {"corner beyond the points", badCorner},
      {"unterminated name", unterminated},
      {"point count beyond the chunk", countTooLarge},
      {"truncated", good.substr(0, good.size() - 7)},
      {"no objects", Chunk(0x4D4D, Chunk(0x0002, U16s({3, 0})))},
  };
  const auto before = State();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This is the mode in which a successful import would take Keep away, so a reader that cleared
    // the scene before it had checked the file would fail here.
    ReplaceScene = 255;
    EXPECT_FALSE(Import3dsBytes(c.bytes));
    ExpectUnchanged(before);
    EXPECT_NE(ObjectNamed("Keep"), 0);
  }
}

TEST_F(Tds, FaceMaterialListsMakeSlotsAndGroups) {
  const std::string material = Chunk(0xAFFF, Chunk(0xA000, std::string("Red") + '\0') +
                                                 Chunk(0xA020, Chunk(0x0011, std::string("\xff\x00\x00", 3))));
  // All faces: slot 0. An unknown name: the list is left out.
  ReplaceScene = 255;
  // Each list is a material name, a face count and the face numbers, here one face, number 0. The
  // unknown name stands first, so the reader has to step over that list and still apply the next.
  ASSERT_TRUE(Import3dsBytes(TriangleFile(Chunk(0x4130, std::string("Nope") + '\0' + U16s({1, 0})) +
                                              Chunk(0x4130, std::string("Red") + '\0' + U16s({1, 0})),
                                          material)));
  const int n = ObjectNamed("tri");
  ASSERT_NE(n, 0);
  ASSERT_NE(ObjectMaterialLayers[n][0], nullptr);
  const int m = GetMaterialLayerEntry(ObjectMaterialLayers[n][0], 0).Material;
  EXPECT_EQ(MaterialName[std::size_t(m)], "Red");
  EXPECT_DOUBLE_EQ(MaterialColour1[std::size_t(m)][0], 1.0);
  EXPECT_DOUBLE_EQ(MaterialColour1[std::size_t(m)][1], 0.0);
  EXPECT_EQ(ObjectRecords[n].NamedGroupCount, 0);
}

class TdsExport : public ExchangeTest {
 protected:
  int MakeMesh() {
    const int n = AddTexturedTetra("a long object name", 0.125f);
    FacetEdgeLines[ObjectFirstFacet[n]] = 5;
    StepCurrentFrame(0);
    return n;
  }
};

TEST_F(TdsExport, ReadBackKeepsPositionsEdgesAndTextureCoordinates) {
  const int n = MakeMesh();
  MaterialColour1[1] = {1.5, 0.5, -1};  // clamped when written
  const auto facets = FacetPositions(n);
  const auto uv = FacetUvs(n);
  const std::string bytes = Build3dsFile(1);
  ReplaceScene = 255;
  ASSERT_TRUE(Import3dsBytes(bytes));
  const int back = ObjectNamed("a long obj");  // cut to 10 characters
  ASSERT_NE(back, 0);
  ASSERT_EQ(ObjectFacetCount[back], 4);
  const auto again = FacetPositions(back);
  for (std::size_t k = 0; k < 4; ++k) {
    // Facets are matched by index, so export and import must keep their order and undo each
    // other's axis swap and corner reversal. The tolerance covers doubles that pass through 32-bit
    // floats.
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(again[k][std::size_t(c)], facets[k][std::size_t(c)], 1e-5);
    for (int c = 0; c < 6; ++c)
      EXPECT_NEAR(FacetUvA[std::size_t(c)][std::size_t(ObjectFirstFacet[back] + int(k))], uv[k][std::size_t(c)], 1e-6);
  }
  EXPECT_EQ(FacetEdgeLines[ObjectFirstFacet[back]], 5);
  // The colour above 1 was written as 255, not its low bits.
  bool found = false;
  // The material's number after the import is not assumed, so the whole list is searched. 0.5
  // becomes 127.5, rounded up to 128, and 1e-9 is narrow enough to tell that from 127 / 255. The
  // -1 has to come back as 0.
  for (int m = 1; m <= MaterialCount; ++m)
    if (MaterialColour1[std::size_t(m)][0] == 1.0 && std::fabs(MaterialColour1[std::size_t(m)][1] - 128 / 255.0) < 1e-9)
      found = MaterialColour1[std::size_t(m)][2] == 0.0;
  EXPECT_TRUE(found);
}

// Without an ambient light the ambient colour chunk is black.
TEST_F(TdsExport, AmbientColourWithoutAnAmbientLightIsBlack) {
  // Counts down, so that removing an object cannot make the loop pass over one that moves into its
  // number.
  for (int n = ObjectCount; n >= 1; --n)
    if (ObjectKind[n] == KindLight && LightMode[n] == LightAmbient) {
      RemoveHierarchyRow(ListPositionOfObject(n));
      RemoveObjectReferences(n);
    }
  MakeMesh();
  const std::string bytes = Build3dsFile(1);
  // The ambient chunk up to its colour: id 0x2100 with length 15, then the nested id 0x0011 with
  // length 9, which is a 6-byte header and three colour bytes. Numbers stand low byte first, and
  // the explicit 12 keeps the zeros in the string.
  const std::string ambient = std::string("\x00\x21\x0f\x00\x00\x00\x11\x00\x09\x00\x00\x00", 12);
  const std::size_t at = bytes.find(ambient);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.substr(at + 12, 3), std::string(3, '\0'));
}

// Two meshes: the key-framer section that common readers expect names
// each of them, assimp places both where they stand, and our own reader
// takes the file back with both.
TEST_F(TdsExport, AssimpReadsTheExport) {
  const int n = MakeMesh();
  // Stands 100 along x, the axis that the swap leaves alone, so that an offset lost or applied
  // twice would show as 0 or 200 below.
  const int second = AddMesh("second", {{100, 0, 0}, {110, 0, 0}, {100, 10, 0}}, {{1, 2, 3}});
  StepCurrentFrame(0);
  CurrentFilePath = Path("peer.3ds");
  Export3dsFile(1);
  const aiScene* scene = aiImportFile(Path("peer.3ds").c_str(), 0);
  ASSERT_NE(scene, nullptr) << aiGetErrorString();
  unsigned faces = 0, vertices = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) vertices += scene->mMeshes[m]->mNumVertices;
  EXPECT_EQ(faces, unsigned(ObjectFacetCount[n] + ObjectFacetCount[second]));
  EXPECT_EQ(vertices, 3 * faces);  // assimp unshares the corners
  // Each node of the key-framer carries its mesh where the points put it.
  const aiNode* node = scene->mRootNode->FindNode("second");
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->mNumMeshes, 1u);
  aiMatrix4x4 world = node->mTransformation;
  // A node's matrix is relative to its parent, so each parent is multiplied in from the left, up
  // to the root.
  for (const aiNode* up = node->mParent; up != nullptr; up = up->mParent) world = up->mTransformation * world;
  const aiMesh* mesh = scene->mMeshes[node->mMeshes[0]];
  float lowest = 1e30f;
  for (unsigned k = 0; k < mesh->mNumVertices; ++k) lowest = std::min(lowest, (world * mesh->mVertices[k]).x);
  EXPECT_NEAR(lowest, 100.0f, 1e-3f);
  EXPECT_NE(scene->mRootNode->FindNode("a long obj"), nullptr);
  aiReleaseImport(scene);

  // The name stands in the object's chunk and in its key-framer node.
  const std::string bytes = Build3dsFile(1);
  const std::string name = std::string("second") + '\0';
  const std::size_t first = bytes.find(name);
  ASSERT_NE(first, std::string::npos);
  const std::size_t again = bytes.find(name, first + 1);
  ASSERT_NE(again, std::string::npos);
  // In a key-framer node the name follows the header directly, so the id stands 6 bytes ahead of
  // it: 0xb010, low byte first.
  EXPECT_EQ(bytes.compare(again - 6, 2, std::string("\x10\xb0", 2)), 0);
  ReplaceScene = 255;
  ASSERT_TRUE(Import3dsBytes(bytes));
  EXPECT_NE(ObjectNamed("a long obj"), 0);
  ASSERT_NE(ObjectNamed("second"), 0);
  EXPECT_EQ(ObjectFacetCount[ObjectNamed("second")], 1);
}

// Files that assimp writes: a cube of two materials as 3DS and as OBJ.
TEST_F(Tds, FilesAssimpWritesImport) {
  PutFile(Path("cube.mtl"), "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\n");
  PutFile(Path("cube.obj"),
          "mtllib cube.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
          "usemtl Red\nf 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nusemtl Blue\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
  const aiScene* scene = aiImportFile(Path("cube.obj").c_str(), aiProcess_Triangulate);
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(aiExportScene(scene, "3ds", Path("assimp.3ds").c_str(), 0), aiReturn_SUCCESS);
  ASSERT_EQ(aiExportScene(scene, "obj", Path("assimp.obj").c_str(), 0), aiReturn_SUCCESS);
  aiReleaseImport(scene);
  for (const char* name : {"assimp.3ds", "assimp.obj"}) {
    SCOPED_TRACE(name);
    ClearScene();
    CreateDefaultSceneObjects();
    // Merging adds objects after the default ones, so the imported ones are those numbered above
    // start.
    const int start = ObjectCount;
    CurrentFilePath = Path(name);
    ReplaceScene = 0;
    AlertQueueCount = 0;
    if (std::string(name).find("3ds") != std::string::npos) Import3dsFile();
    else ImportObjFile();
    int facets = 0;
    double minX = 1e9, maxX = -1e9;
    bool red = false, blue = false;
    for (int n = start + 1; n <= ObjectCount; ++n) {
      facets += ObjectFacetCount[n];
      for (int p = ObjectFirstPoint[n]; p <= ObjectLastPoint[n]; ++p) {
        minX = std::min(minX, PointX[p]);
        maxX = std::max(maxX, PointX[p]);
      }
    }
    for (int m = 1; m <= MaterialCount; ++m) {
      red = red || (MaterialColour1[std::size_t(m)] == std::array<double, 3>{1, 0, 0});
      blue = blue || (MaterialColour1[std::size_t(m)] == std::array<double, 3>{0, 0, 1});
    }
    EXPECT_EQ(facets, 12);
    EXPECT_NEAR(maxX - minX, 1.0, 1e-6);
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
  }
}

// Every 3DS file of assimp's corpus imports or is refused with a message,
// and where assimp reads it both find the same number of faces.
TEST_F(Tds, CorpusFiles) {
  const std::filesystem::path folder = "/usr/share/assimp/models/3DS";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".3ds") continue;
    SCOPED_TRACE(entry.path().string());
    ClearScene();
    CreateDefaultSceneObjects();
    const int start = ObjectCount;
    const std::string bytes = FileBytes(entry.path().string());
    ReplaceScene = 0;
    const bool read = Import3dsBytes(bytes);
    const aiScene* scene = aiImportFile(entry.path().c_str(), 0);
    if (scene == nullptr) continue;
    unsigned faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
    aiReleaseImport(scene);
    // Tested only after the release above, so that a file we refuse does not leave assimp's scene
    // allocated.
    if (!read) continue;
    int ours = 0;
    for (int n = start + 1; n <= ObjectCount; ++n)
      if (ObjectKind[n] == KindMesh) ours += ObjectFacetCount[n];
    // Our weld drops degenerate faces that assimp keeps.
    EXPECT_LE(ours, int(faces));
    // At most a tenth may go missing, with the limit rounded down: 25 faces allow 22.
    EXPECT_GE(ours, int(faces * 0.9));
    ++compared;
  }
  // Without this the test would pass even if no file had been compared.
  EXPECT_GE(compared, 3);
}

}  // namespace
}  // namespace hv::testing
