// DXF: layer names and colours of the export, the export read back by us
// and by ezdxf, entities that ezdxf writes, meshes with bad counts and
// indices, and refused files that keep the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "exchange/dxf_colours.h"
#include "exchange/dxf_format.h"
#include "exchange/obj_format.h"
#include "exchange/raw_stl_format.h"
#include "exchange/tds_format.h"
#include "exchange_fixture.h"
#include "materials/layers.h"
#include "platform/testing.h"
#include "ui/key_record.h"

namespace hv::testing {
namespace {

// Writes DXF text, imports it and checks the objects, facets, colours and materials that result;
// the export is also read back here and by ezdxf. Small builders compose the text, ImportText or
// ImportDxfBytes reads it into the scene, and helpers measure the geometry. ReplaceScene decides
// whether an import replaces the scene (255) or adds to it (0), and has to be set before the call.
// File y and z are swapped in the program, so expected positions are given in program axes. The
// last test runs other programs' files through several importers.
class Dxf : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // The colour tests read this table directly, so it has to be filled before they run.
    BuildDxfColourTable();
    // Facet counts below rest on this value: 15 for a disc, 4 * 15 for a cylinder and 8 segments
    // for a half circle.
    DxfCircleSegments = 15;
  }
  // Runs a Python script with ezdxf; its printed output. Skips without it.
  std::string Ezdxf(const std::string& script) {
    // The returned text is itself the signal that the module is absent. One caller then leaves out
    // its comparison and goes on, the other skips its test.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0) return "no ezdxf";
    const std::string file = Path("script.py");
    PutFile(file, script);
    // Error output goes into the same file, so a Python traceback appears in the message when the
    // script fails.
    const std::string command = "/usr/bin/python3 " + file + " > " + Path("script.out") + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << FileBytes(Path("script.out"));
    return FileBytes(Path("script.out"));
  }
  // Imports the text (replacing the scene); the new mesh objects' facet
  // counts by name.
  std::map<std::string, int> ImportText(const std::string& text) {
    ReplaceScene = 255;
    EXPECT_TRUE(ImportDxfBytes(text));
    // Objects are keyed by name, so two meshes of one name would count as one entry. Objects of
    // other kinds are left out.
    std::map<std::string, int> facets;
    for (int n = 1; n <= ObjectCount; ++n)
      if (ObjectKind[n] == KindMesh) facets[ObjectName[n]] = ObjectFacetCount[n];
    return facets;
  }
};

TEST_F(Dxf, LayerNamesAndColours) {
  const int a = AddTetra("Wall", 0);
  AddTetra("box 1", 0);
  const int c = AddTetra("Wall", 0);
  AddTetra(std::string(30, 'q'), 0);
  // Names are put in upper case, blanks become underscores and the length is cut to 25. Of two
  // objects with one name the later keeps WALL; the earlier is filled up with underscores to 25
  // characters, 4 + 21, and its object number follows.
  const auto names = MakeDxfLayerNames();
  EXPECT_EQ(names[std::size_t(a)], "WALL" + std::string(21, '_') + std::to_string(a));
  EXPECT_EQ(names[std::size_t(a + 1)], "BOX_1");
  EXPECT_EQ(names[std::size_t(c)], "WALL");
  EXPECT_EQ(names[std::size_t(c + 1)], std::string(25, 'Q'));
  const struct {
    double r, g, b;
    int number;
  } colours[] = {{1, 0, 0, 1}, {1, 1, 1, 7}, {0.5, 0.5, 0.5, 251}, {0, 0, 0, 18}};
  for (const auto& k : colours) EXPECT_EQ(NearestDxfColour(k.r, k.g, k.b), k.number);
  EXPECT_DOUBLE_EQ(DxfColourTable[1][23], 0.40625);
  EXPECT_DOUBLE_EQ(DxfColourTable[2][249], 0.09375);
}

TEST_F(Dxf, ExportReadsBackAndEzdxfReadsIt) {
  const int n = AddMesh("part", {{1, 2, 3}, {4, 2, 3}, {1, 6, 3}}, {{1, 2, 3}});
  // Bit 4 hides the third edge. A 3DFACE has four corners and a triangle repeats its third, so the
  // edge back to the first corner is the fourth in the file. This is why 8 is set there as well.
  FacetEdgeLines[ObjectFirstFacet[n]] = 4;
  AddTetra("second", 10);
  StepCurrentFrame(0);
  CurrentFilePath = Path("out.dxf");
  ExportDxfFile(1);
  const std::string text = FileBytes(Path("out.dxf"));
  // The point (1, 2, 3) appears as 1, 3, 2: y and z change places on export, and the import below
  // has to change them back.
  EXPECT_NE(text.find(" 10\r\n1.0\r\n 20\r\n3.0\r\n 30\r\n2.0\r\n"), std::string::npos);
  EXPECT_NE(text.find(" 70\r\n    12\r\n"), std::string::npos);  // third edge hidden: 4 + 8
  const std::string peer = Ezdxf(
      "import ezdxf\n"
      "doc = ezdxf.readfile('" + Path("out.dxf") + "')\n"
      "faces = {}\n"
      "for e in doc.modelspace().query('3DFACE'):\n"
      "    faces[e.dxf.layer] = faces.get(e.dxf.layer, 0) + 1\n"
      "print(sorted(faces.items()), doc.layers.get('SECOND').dxf.color)\n");
  if (peer != "no ezdxf") {
    // A tetrahedron has 4 faces. The script sorts the layers, so the printed order does not depend
    // on the order in the file.
    EXPECT_EQ(peer, "[('PART', 1), ('SECOND', 4)] 7\n");
  }
  const auto facets = ImportText(text);
  EXPECT_EQ(facets.at("PART"), 1);
  EXPECT_EQ(facets.at("SECOND"), 4);
  const int back = ObjectNamed("PART");
  EXPECT_EQ(FacetPositions(back)[0], (std::array<double, 9>{1, 2, 3, 4, 2, 3, 1, 6, 3}));
}

TEST_F(Dxf, EntitiesThatEzdxfWrites) {
  const std::string out = Ezdxf(
      "import ezdxf\n"
      "doc = ezdxf.new('R12')\n"
      "doc.layers.new('RED', dxfattribs={'color': 1})\n"
      "msp = doc.modelspace()\n"
      "msp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'RED', 'thickness': 2})\n"
      "msp.add_line((0, 0), (10, 5), dxfattribs={'layer': 'RED'})\n"
      "msp.add_circle((0, 0), 3, dxfattribs={'layer': 'DISC'})\n"
      "msp.add_circle((0, 0), 3, dxfattribs={'layer': 'CYL', 'thickness': 4})\n"
      "msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], dxfattribs={'layer': 'FACE'})\n"
      "msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)], dxfattribs={'layer': 'SOLID'})\n"
      "msp.add_polyline2d([(0, 0), (4, 0), (4, 4), (0, 4)], close=True, dxfattribs={'layer': 'SQUARE'})\n"
      "m = msp.add_polymesh(size=(3, 4), dxfattribs={'layer': 'GRID'})\n"
      "for i in range(3):\n"
      "    for j in range(4):\n"
      "        m.set_mesh_vertex((i, j), (i, j, 0.1 * i * j))\n"
      "f = msp.add_polyface(dxfattribs={'layer': 'PFACE'})\n"
      "f.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])\n"
      "doc.saveas('" + Path("peer.dxf") + "')\n");
  if (out == "no ezdxf") GTEST_SKIP() << "python3-ezdxf is not installed";
  const auto facets = ImportText(FileBytes(Path("peer.dxf")));
  EXPECT_EQ(facets.at("RED"), 2);         // the thick line; the thin one makes nothing
  // The disc is a fan of one facet per segment. The cylinder has two such discs and a wall of 15
  // quads: 15 + 15 + 30 = 60.
  EXPECT_EQ(facets.at("DISC"), 15);
  EXPECT_EQ(facets.at("CYL"), 60);
  EXPECT_EQ(facets.at("FACE"), 2);
  EXPECT_EQ(facets.at("SOLID"), 2);
  EXPECT_EQ(facets.at("SQUARE"), 2);
  // A 3 by 4 grid of vertices has 2 * 3 = 6 cells of two facets.
  EXPECT_EQ(facets.at("GRID"), 12);
  EXPECT_EQ(facets.at("PFACE"), 2);
  // One material per colour: the red layer's object is red.
  const int red = ObjectNamed("RED");
  // An object names its material through a layer entry, so two lookups lead from the object to the
  // colour.
  const int m = GetMaterialLayerEntry(ObjectMaterialLayers[red][0], 0).Material;
  EXPECT_DOUBLE_EQ(MaterialColour1[std::size_t(m)][0], 1.0);
  EXPECT_DOUBLE_EQ(MaterialColour1[std::size_t(m)][1], 0.0);
}

// The smallest file the tests use: an entities section with no layer table, so a colour has to
// come from the entity itself or from a default.
std::string Entities(const std::string& body) {
  return "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

// Flag 16 marks a polygon mesh, 1 closes it along m and 32 along n. The number of vertices is
// given apart from m and n so that the two can disagree. n must not be 0, because the positions
// are made by dividing by it.
std::string PolygonMesh(int m, int n, int flags, int vertices) {
  std::string text = "  0\nPOLYLINE\n  8\nM\n 70\n" + std::to_string(16 + flags) + "\n 71\n" + std::to_string(m) +
                     "\n 72\n" + std::to_string(n) + "\n";
  for (int k = 0; k < vertices; ++k)
    text += "  0\nVERTEX\n  8\nM\n 10\n" + std::to_string(k % n) + "\n 20\n" + std::to_string(k / n) + "\n 30\n" +
            std::to_string(k % 3) + "\n 70\n64\n";
  return text + "  0\nSEQEND\n";
}

// An open 3 by 4 mesh has 2 * 3 cells, closing m makes 3 * 3 and closing both makes 3 * 4, each
// with two facets: 12, 18 and 24. One vertex too few makes nothing. The case -3 by -4 has a
// product of 12, which matches its vertices, so checking the product alone would let it pass. The
// last case claims 900 million vertices and brings four.
TEST_F(Dxf, PolygonMeshCounts) {
  const struct {
    int m, n, flags, vertices, facets;
  } cases[] = {{3, 4, 0, 12, 12}, {3, 4, 1, 12, 18}, {3, 4, 33, 12, 24}, {3, 4, 0, 11, 0},
               {3, 4, 0, 40, 12},   // extra vertices are not stored
               {0, 4, 0, 4, 0},     {-3, -4, 0, 12, 0}, {30000, 30000, 0, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + "x" + std::to_string(c.n) + " flags " + std::to_string(c.flags));
    const std::string text = Entities(PolygonMesh(c.m, c.n, c.flags, c.vertices));
    ReplaceScene = 255;
    const bool read = ImportDxfBytes(text);
    const int n = ObjectNamed("M");
    if (c.facets == 0) {
      // The name alone is not enough here: a refused file leaves the scene as it was, so M may
      // still be there from an earlier case.
      EXPECT_FALSE(read && n != 0);
      continue;
    }
    ASSERT_NE(n, 0);
    EXPECT_EQ(ObjectFacetCount[n], c.facets);
  }
}

// A 2D polyline on layer L: its flags, extra header groups, and per vertex
// x, y, bulge and (when not negative) start and end width.
struct FlatVertex {
  // A width of -1 leaves its group out of the text, which differs from writing a width of 0. A
  // bulge of 0 is left out too.
  double x, y, bulge = 0, startWidth = -1, endWidth = -1;
};
// The header text goes in before the first vertex, where thickness (39) and the default widths (40
// and 41) apply to the whole polyline.
std::string FlatPolyline(int flags, const std::string& header, const std::vector<FlatVertex>& vertices) {
  auto number = [](double v) { return std::to_string(v); };
  std::string text = "  0\nPOLYLINE\n  8\nL\n 66\n1\n 70\n" + std::to_string(flags) + "\n" + header;
  for (const FlatVertex& v : vertices) {
    text += "  0\nVERTEX\n  8\nL\n 10\n" + number(v.x) + "\n 20\n" + number(v.y) + "\n";
    if (v.bulge != 0) text += " 42\n" + number(v.bulge) + "\n";
    if (v.startWidth >= 0) text += " 40\n" + number(v.startWidth) + "\n";
    if (v.endWidth >= 0) text += " 41\n" + number(v.endWidth) + "\n";
  }
  return text + "  0\nSEQEND\n";
}

// The summed area of an object's facets, and its bounds.
double FacetArea(int object) {
  // Half the length of the cross product is a facet's area whichever way the facet turns.
  // Overlapping facets therefore add up instead of cancelling, and a wrong fill shows as too large
  // a sum.
  double area = 0;
  for (const auto& f : ExchangeTest::FacetPositions(object)) {
    const double a[3] = {f[3] - f[0], f[4] - f[1], f[5] - f[2]}, b[3] = {f[6] - f[0], f[7] - f[1], f[8] - f[2]};
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    area += std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / 2;
  }
  return area;
}
std::array<double, 6> Bounds(int object) {
  // The order is least x, y, z and then greatest x, y, z. An object without points would keep the
  // inverted start values.
  std::array<double, 6> b = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p) {
    const double v[3] = {PointX[p], PointY[p], PointZ[p]};
    for (int k = 0; k < 3; ++k) {
      b[std::size_t(k)] = std::min(b[std::size_t(k)], v[k]);
      b[std::size_t(k + 3)] = std::max(b[std::size_t(k + 3)], v[k]);
    }
  }
  return b;
}
// Arc points come from rounded arithmetic, so each coordinate is compared within 1e-6 instead of
// exactly.
bool HasPoint(int object, double x, double y, double z) {
  for (int p = ObjectFirstPoint[object]; p <= ObjectLastPoint[object]; ++p)
    if (std::fabs(PointX[p] - x) < 1e-6 && std::fabs(PointY[p] - y) < 1e-6 && std::fabs(PointZ[p] - z) < 1e-6) return true;
  return false;
}

// File (x, y) of a flat polyline is (x, 0, y) in the program after the axis
// swap; a thickness T runs along +y.
TEST_F(Dxf, FlatPolylinesWithThicknessBulgesAndWidths) {
  const std::vector<FlatVertex> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  // With thickness 3 the square becomes a box: two ends of 16 and four walls of 4 * 3 give 80, in
  // 12 facets. The open wall has two segments, 8 * 5 = 40. In the case with vertex widths the
  // first segment is 0.1 wide and adds 1, the second is 2 wide and adds 20; two of the 6 facets
  // add no area. The ring lies between squares of side 5 and 3, hence 25 - 9.
  const struct {
    const char* what;
    // Flag 1 closes the polyline and 8 makes it a 3D one, which builds nothing here. The bit 128
    // changes neither, so 129 behaves as 1 and 136 as 8.
    int flags;
    std::string header;
    std::vector<FlatVertex> vertices;
    int facets;        // 0: nothing made
    double area;       // summed facet area, or -1 to skip
    std::array<double, 6> bounds;
  } cases[] = {
      {"closed square", 1, "", square, 2, 16, {0, 0, 0, 4, 0, 4}},
      {"closed square, thickness 3", 1, " 39\n3\n", square, 12, 2 * 16 + 4 * 12, {0, 0, 0, 4, 3, 4}},
      {"flags 129 is closed", 129, "", square, 2, 16, {0, 0, 0, 4, 0, 4}},
      {"open, no width or thickness", 0, "", square, 0, -1, {}},
      {"open wall, thickness 5", 0, " 39\n5\n", {{0, 0}, {4, 0}, {4, 4}}, 4, 40, {0, 0, 0, 4, 5, 4}},
      {"3D polyline", 8, " 39\n5\n", square, 0, -1, {}},
      {"3D polyline with 128", 136, " 39\n5\n", square, 0, -1, {}},
      {"open, default width 2", 0, " 40\n2\n 41\n2\n", {{0, 0}, {10, 0}}, 2, 20, {0, 0, -1, 10, 0, 1}},
      {"a width below 0.1 is widened", 0, " 40\n0.04\n 41\n0.04\n", {{0, 0}, {10, 0}}, 2, 1, {0, 0, -0.05, 10, 0, 0.05}},
      {"vertex widths after the first", 0, "", {{0, 0}, {10, 0, 0, 2, 2}, {20, 0}}, 6, 21, {0, 0, -1, 20, 0, 1}},
      {"closed ring of width 1", 1, " 40\n1\n 41\n1\n", square, 8, 25 - 9, {-0.5, 0, -0.5, 4.5, 0, 4.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplaceScene = 255;
    const bool read = ImportDxfBytes(Entities(FlatPolyline(c.flags, c.header, c.vertices)));
    // After a refused file the last case's object L may still be in the scene, so its name is
    // looked up only when the import succeeded.
    const int n = read ? ObjectNamed("L") : 0;
    if (c.facets == 0) {
      EXPECT_EQ(n, 0);
      continue;
    }
    ASSERT_NE(n, 0);
    EXPECT_EQ(ObjectFacetCount[n], c.facets);
    EXPECT_NEAR(FacetArea(n), c.area, 1e-6);
    const auto b = Bounds(n);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[std::size_t(k)], c.bounds[std::size_t(k)], 1e-6) << "bound " << k;
  }
}

TEST_F(Dxf, BulgesRunRoundTheirCentreOnTheRightSide) {
  // (0, 0) to (2, 0) with bulge 1 is a half circle about (1, 0) in 8
  // segments of 15 per circle, through (1, -1); bulge -1 through (1, 1); a
  // bulge of 2 is taken as 1.
  const struct {
    double bulge, throughY;
  } cases[] = {{1, -1}, {-1, 1}, {2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bulge);
    ReplaceScene = 255;
    ASSERT_TRUE(ImportDxfBytes(Entities(FlatPolyline(1, "", {{0, 0, c.bulge}, {2, 0}}))));
    const int n = ObjectNamed("L");
    ASSERT_NE(n, 0);
    EXPECT_EQ(ObjectPointCount[n], 9);  // the arc's 8 starts and the second vertex
    // Half of 15 segments is 7.5, taken as 8. With an even number one point falls exactly on the
    // middle of the arc, which can then be looked for. File y is program z, so throughY is the
    // last coordinate.
    EXPECT_TRUE(HasPoint(n, 1, 0, c.throughY));
    // Eight triangles with an angle of 22.5 degrees at the centre cover about 1.531, while the
    // half disc has 1.571. The tolerance of 0.05 leaves room for that difference of 0.04.
    EXPECT_NEAR(FacetArea(n), M_PI / 2, 0.05);
  }
}

TEST_F(Dxf, EscEndsTheReadingAndKeepsWhatWasBuilt) {
  std::string body;
  for (const char* layer : {"A", "B", "C"})
    body += std::string("  0\n3DFACE\n  8\n") + layer +
            "\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n 12\n0\n 22\n1\n 32\n0\n 13\n0\n 23\n1\n 33\n0\n";
  // The import dialog has the keyboard while the file is read.
  OpenForm(4, "import", 0, 0, 300, 200, FormDialogStyle, 0, 0);
  ShowForm(4);
  ActivateForm(4);
  InstallKeyPreview();
  // The same text without a key press gives three objects, which shows that the single one below
  // is due to Esc.
  EXPECT_EQ(ImportText(Entities(body)).size(), 3u);
  // The key is waiting before the reading starts, yet A is still built. ImportText also expects
  // success, so a stopped import counts as a file that was read.
  InjectKey(VkEscape);
  const auto facets = ImportText(Entities(body));
  EXPECT_EQ(facets.size(), 1u);
  EXPECT_EQ(facets.count("A"), 1u);
  ResetWindowing();
}

TEST_F(Dxf, PolyfaceIndicesOutsideTheMeshAreRefused) {
  // Flag 64 marks a polyface mesh. Its vertices carry 192, which is 128 + 64, and records with 128
  // alone are faces that name vertices from 1 upwards.
  std::string body = "  0\nPOLYLINE\n  8\nP\n 70\n64\n";
  for (int k = 0; k < 4; ++k)
    body += "  0\nVERTEX\n 10\n" + std::to_string(k % 2) + "\n 20\n" + std::to_string(k / 2) + "\n 30\n0\n 70\n192\n";
  body += "  0\nVERTEX\n 70\n128\n 71\n1\n 72\n2\n 73\n9\n";    // beyond the vertices
  body += "  0\nVERTEX\n 70\n128\n 71\n0\n 72\n2\n 73\n3\n";    // index 0
  // A minus sign hides the edge that starts at that vertex and is not part of the index. The order
  // 1, 2, 4, 3 runs round the square, and its four corners make two facets, the only ones
  // expected.
  body += "  0\nVERTEX\n 70\n128\n 71\n-1\n 72\n2\n 73\n4\n 74\n3\n";
  body += "  0\nSEQEND\n";
  const auto facets = ImportText(Entities(body));
  ASSERT_EQ(facets.at("P"), 2);
  const int f = ObjectFirstFacet[ObjectNamed("P")];
  EXPECT_EQ(FacetEdgeLines[f] & 1, 1);  // the edge from vertex 1 hidden
}

TEST_F(Dxf, ColoursOutsideTheTableTakeWhite) {
  const auto facets = ImportText(Entities(
      "  0\n3DFACE\n  8\nX\n 62\n300\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n 12\n0\n 22\n1\n 32\n0\n 13\n0\n 23\n1\n 33\n0\n"));
  // The fourth corner repeats the third, so the face gives one facet and not two.
  ASSERT_EQ(facets.at("X"), 1);
  const int m = GetMaterialLayerEntry(ObjectMaterialLayers[ObjectNamed("X")][0], 0).Material;
  EXPECT_EQ(MaterialColour1[std::size_t(m)], (std::array<double, 3>{1, 1, 1}));
}

TEST_F(Dxf, ObjectsOfOneColourShareOneMaterial) {
  const auto face = [](const char* layer, int colour, int z) {
    return std::string("  0\n3DFACE\n  8\n") + layer + "\n 62\n" + std::to_string(colour) + "\n 10\n0\n 20\n0\n 30\n" +
           std::to_string(z) + "\n 11\n1\n 21\n0\n 31\n0\n 12\n0\n 22\n1\n 32\n0\n 13\n0\n 23\n1\n 33\n0\n";
  };
  const std::string text = Entities(face("A", 1, 0) + face("B", 1, 1) + face("C", 3, 2));
  ImportText(text);
  const auto material = [](int n) { return GetMaterialLayerEntry(ObjectMaterialLayers[n][0], 0).Material; };
  const int a = ObjectNamed("A"), b = ObjectNamed("B"), c = ObjectNamed("C");
  ASSERT_TRUE(a != 0 && b != 0 && c != 0);
  // Colour 1 is red and 3 is green. A and B lie on different layers, so it is the colour and not
  // the layer that decides which material they share.
  EXPECT_EQ(material(a), material(b));
  EXPECT_NE(material(a), material(c));
  EXPECT_EQ(MaterialCount, 3);  // the default, red and green
  // Merged, the new red objects take the scene's red.
  const int red = material(a);
  ReplaceScene = 0;
  ASSERT_TRUE(ImportDxfBytes(text));
  EXPECT_EQ(MaterialCount, 3);
  // Added objects follow the old ones in file order, so the last three are the new A, B and C.
  EXPECT_EQ(material(ObjectCount - 2), red);
  EXPECT_EQ(material(ObjectCount), material(c));
}

// What Linux tools write: LF line ends and empty values (a group code
// line, then an empty line). The file reads as its CR LF twin does: the
// layer table's colours hold and the objects come in its order.
TEST_F(Dxf, LfFilesWithEmptyValuesReadLikeCrLfOnes) {
  // The table lists RED before BLUE while the entities below come the other way round, so the
  // order of the objects shows which one was followed. The empty line after group 6 is a value:
  // skipping it would put codes and values out of step for the rest of the file.
  const std::string layers =
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n2\n"
      "  0\nLAYER\n  2\nRED\n 70\n0\n 62\n1\n  6\n\n"
      "  0\nLAYER\n  2\nBLUE\n 70\n0\n 62\n5\n  6\n\n"
      "  0\nENDTAB\n  0\nENDSEC\n";
  const auto face = [](const char* layer, int z) {
    // Groups 5 and 999 are empty as well, so the pairing of lines is also tried inside an entity,
    // both before and after its layer name.
    return std::string("  0\n3DFACE\n  5\n\n  8\n") + layer + "\n999\n\n 10\n0\n 20\n0\n 30\n" + std::to_string(z) +
           "\n 11\n1\n 21\n0\n 31\n0\n 12\n0\n 22\n1\n 32\n0\n 13\n0\n 23\n1\n 33\n0\n";
  };
  const std::string lf = layers + Entities(face("BLUE", 0) + face("RED", 1));
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {crlf, lf}) {
    // The size tells the two texts apart in a failure message: the longer one has the CR LF ends.
    SCOPED_TRACE(text.size());
    const auto facets = ImportText(text);
    ASSERT_EQ(facets.size(), 2u);
    const int blue = ObjectNamed("BLUE"), red = ObjectNamed("RED");
    ASSERT_TRUE(blue != 0 && red != 0);
    EXPECT_LT(red, blue) << "the objects do not follow the layer table";
    const auto colour = [](int n) {
      return MaterialColour1[std::size_t(GetMaterialLayerEntry(ObjectMaterialLayers[n][0], 0).Material)];
    };
    EXPECT_EQ(colour(red), (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(colour(blue), (std::array<double, 3>{0, 0, 1}));
  }
}

TEST_F(Dxf, RefusedFilesKeepTheScene) {
  AddTetra("Keep", 0);
  const auto before = State();
  // The length is passed because the first text contains a zero byte, at which a plain C string
  // would end. The last file is well formed, but its line has no thickness and so makes no facets.
  for (const std::string& text : {std::string("AutoCAD Binary DXF\r\n\x1a\0garbage", 28), std::string(""),
                                  std::string("  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n"),
                                  Entities("  0\nLINE\n 10\n0\n 11\n5\n")}) {
    AlertQueueCount = 0;
    ReplaceScene = 255;
    ImportDxfBytes(text);
    ExpectUnchanged(before);
    EXPECT_NE(ObjectNamed("Keep"), 0);
  }
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {
namespace {

// Files of assimp's model corpus written by other programs: every DXF and
// RAW file imports, and assimp's invalid files of our formats are refused
// with a message and leave the scene as it was.
TEST_F(Dxf, CorpusFilesImportAndInvalidOnesAreRefused) {
  const std::filesystem::path models = "/usr/share/assimp/models";
  if (!std::filesystem::exists(models)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int read = 0;
  for (const char* folder : {"DXF", "RAW"}) {
    for (const auto& entry : std::filesystem::directory_iterator(models / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".dxf" && ext != ".raw") continue;
      SCOPED_TRACE(entry.path().string());
      ClearScene();
      CreateDefaultSceneObjects();
      // The file is added to the default objects, so facets are counted from the object after this
      // one; otherwise the defaults could hide an import that built nothing.
      const int start = ObjectCount;
      ReplaceScene = 0;
      const std::string bytes = FileBytes(entry.path().string());
      const bool ok = ext == ".dxf" ? ImportDxfBytes(bytes) : ImportRawBytes(bytes, "corpus");
      // wuson.dxf keeps its mesh in a block definition that only an INSERT
      // places; block definitions are not read, so it holds nothing to build.
      EXPECT_EQ(ok, entry.path().filename() != "wuson.dxf");
      if (!ok) continue;
      int facets = 0;
      for (int n = start + 1; n <= ObjectCount; ++n) facets += ObjectFacetCount[n];
      EXPECT_GT(facets, 0);
      ++read;
    }
  }
  // Without this check an empty folder would pass with nothing read.
  EXPECT_GE(read, 5);
  AddTetra("Keep", 0);
  const auto before = State();
  for (const char* name : {"empty.3ds", "empty.obj", "empty.raw"}) {
    SCOPED_TRACE(name);
    // The count is cleared for each file so that the check for exactly one message concerns that
    // file alone.
    AlertQueueCount = 0;
    // These importers take no text; they read the file named by CurrentFilePath.
    CurrentFilePath = (models / "invalid" / name).string();
    ReplaceScene = 255;
    const std::string n = name;
    if (n.find(".3ds") != std::string::npos) Import3dsFile();
    else if (n.find(".raw") != std::string::npos) ReadRawFile();
    else ImportObjFile();
    ExpectUnchanged(before);
    EXPECT_EQ(AlertQueueCount, 1);
  }
  // Faces naming vertex 0 or 12 of 8 are left out; the others are read.
  CurrentFilePath = (models / "invalid" / "malformed.obj").string();
  // The file is added to the scene, so its object is the last one and is found through
  // ObjectCount.
  ReplaceScene = 0;
  ImportObjFile();
  EXPECT_EQ(ObjectFacetCount[ObjectCount], 7);
}

}  // namespace
}  // namespace hv::testing
