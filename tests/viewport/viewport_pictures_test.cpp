// Pictures of a small scene (a cube, a sphere-like mesh, a lamp and the
// camera) in every view kind and display mode, through OpenGL and through
// the software path, against the golden images in tests/data/viewport.
//
// To write the goldens again after an intended change of the drawing, run
// this program with HV_UPDATE_VIEWPORT_GOLDENS=1 and look at the new
// pictures before committing them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../core/scene_fixture.h"
#include "app/startup.h"
#include "core/camera_angles.h"
#include "core/nurbs_layout.h"
#include "core/selection.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "mesh/subdivision_cache.h"
#include "platform/gl_context.h"
#include "platform/imaging.h"
#include "platform/surface.h"
#include "raytrace/ray_context.h"
#include "raytrace/render_lights.h"
#include "ui/interface_scheme.h"
#include "viewport/camera_projection.h"
#include "viewport/camera_view.h"
#include "viewport/display_options.h"
#include "viewport/facet_shading.h"
#include "viewport/hooks.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/view_state.h"
#include "viewport/viewport_draw.h"
#include "viewport/viewport_records.h"

namespace hv {
namespace {

constexpr int Width = 128, Height = 96;

struct Picture {
  std::vector<std::uint8_t> rgb;  // Width x Height x 3
};

class ViewportPicturesTest : public testing::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    BuildStipplePatterns();
    SetDefaultInterfaceColours();
    UpdateInterfaceColourBytes();
    UiCharWidth = 8;
    UiLineHeight = 15;
    ViewKindNames = {};  // no label: fonts differ between machines
    GridOn = 1;
    GridWidth = 100;
    ViewScale = 0.25;
    ViewCentre = {0, 0, 0};
    BuildScene();
    ViewportCount = 1;
    ViewportRecords[1] = ViewportRecord{};
    ViewportRecords[1].ClientWidth = Width;
    ViewportRecords[1].ClientHeight = Height;
  }
  void TearDown() override {
    FreeSurfaces();
    ViewportRecords[1] = ViewportRecord{};
    ViewportCount = 0;
    OpenGlOn = 0;
    ReleaseOpenGL();
    ViewScale = 1;
    SceneTest::TearDown();
  }

  static void SetDisplayBox(int o) { ObjectBoxDisplay[o] = ObjectBox[o]; }

  void BuildScene() {
    cube = AddCube("cube", -100, 100, -100, 100, -100, 100);
    SetDisplayBox(cube);
    // A sphere-like mesh: 8 segments, 6 bands, radius 80 at (180, 60, 40).
    std::vector<testing::Point3> points;
    std::vector<testing::Corners> facets;
    const int segments = 8, bands = 6;
    points.push_back({180, 140, 40});
    for (int b = 1; b < bands; ++b)
      for (int s = 0; s < segments; ++s) {
        const double t = 3.14159265358979 * b / bands, u = 2 * 3.14159265358979 * s / segments;
        points.push_back({180 + 80 * std::sin(t) * std::cos(u), 60 + 80 * std::cos(t), 40 + 80 * std::sin(t) * std::sin(u)});
      }
    points.push_back({180, -20, 40});
    auto ring = [&](int b, int s) { return 1 + (b - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s) facets.push_back({0, ring(1, s + 1), ring(1, s)});
    for (int b = 1; b < bands - 1; ++b)
      for (int s = 0; s < segments; ++s) {
        facets.push_back({ring(b, s), ring(b, s + 1), ring(b + 1, s + 1)});
        facets.push_back({ring(b, s), ring(b + 1, s + 1), ring(b + 1, s)});
      }
    const int last = int(points.size()) - 1;
    for (int s = 0; s < segments; ++s) facets.push_back({last, ring(bands - 1, s), ring(bands - 1, s + 1)});
    sphere = AddMesh("sphere", points, facets);
    SetDisplayBox(sphere);
    // The views prepare their own corner normals: the sphere's facets are
    // joined within its smoothing angle, the cube's faces stay flat.
    ObjectSelectedInGroup[sphere][CurrentObjectGroup] = 1;
    lamp = AddLight("lamp", LightLamp);
    ObjectCentreDisplay[lamp] = {-150, 150, -120};
    ObjectBoxDisplay[lamp] = {-165, -135, 135, 165, -135, -105};
    LightRecords[lamp].LightRadius = 10;
    LightRecords[lamp].HaloRadius = 30;
    LightRecords[lamp].LightColour = {1, 1, 1};
    LightRecords[lamp].LightMaxDistance = 3200;  // a new lamp's reach
    // The camera at (0, 150, -900) looking down at the origin.
    camera = AddMesh("camera", {}, {}, KindCamera);
    CurrentCamera = std::int16_t(camera);
    ObjectCentreDisplay[camera] = {0, 150, -900};
    const double elevation = -std::atan2(150.0, 900.0) / DegreesToRadians;
    SetAxisRotationMatrix(1, -elevation * DegreesToRadians, CameraRotationDisplay[0]);
    SetAxisRotationMatrix(2, 0, CameraRotationDisplay[1]);
    SetAxisRotationMatrix(3, 0, CameraRotationDisplay[2]);
    CameraAngleDisplay = {elevation, 0, 0};
    CameraZoom = 100;
    CameraImageDistance = 2000;
  }

  void FreeSurfaces() {
    ViewportRecord& r = ViewportRecords[1];
    if (r.Bitmap != 0) DeleteObject(r.Bitmap);
    r.Bitmap = 0;
    delete[] r.ColourBuffer;
    delete[] r.DepthBuffer;
    r.ColourBuffer = r.DepthBuffer = nullptr;
  }

  bool UseGl(bool gl) {
    FreeSurfaces();
    ViewportRecord& r = ViewportRecords[1];
    if (gl) {
      OpenGlOn = 255;
      InitOpenGL();
      if (OpenGlOn == 0) return false;
      r.Bitmap = CreateBitmap(Width, Height);
    } else {
      OpenGlOn = 0;
      r.ColourBuffer = new std::uint8_t[std::size_t(Width) * Height * 3]();
      r.DepthBuffer = new std::uint8_t[std::size_t(Width) * Height * 4]();
    }
    return true;
  }

  Picture Render(int kind, int mode) {
    ViewportRecord& r = ViewportRecords[1];
    r.ViewKind = std::int16_t(kind);
    r.DisplayMode = std::int16_t(mode);
    r.Lines = 0;
    r.ShadedLines = 2;
    RenderViewportImage(1);
    Picture p;
    p.rgb.resize(std::size_t(Width) * Height * 3);
    if (r.Bitmap != 0) {
      const std::uint32_t* pixels = BitmapPixels(r.Bitmap);
      for (std::size_t i = 0; i < std::size_t(Width) * Height; ++i) {
        p.rgb[3 * i] = std::uint8_t(pixels[i] >> 16);
        p.rgb[3 * i + 1] = std::uint8_t(pixels[i] >> 8);
        p.rgb[3 * i + 2] = std::uint8_t(pixels[i]);
      }
    } else {
      std::copy(r.ColourBuffer, r.ColourBuffer + p.rgb.size(), p.rgb.begin());
    }
    return p;
  }

  // Pixels differing by more than `channel` in some channel.
  static int DifferingPixels(const Picture& a, const std::vector<std::uint8_t>& b, int channel) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.size(); i += 3)
      for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(int(a.rgb[i + c]) - int(b[i + c])) > channel) {
          ++n;
          break;
        }
    return n;
  }

  void CheckGolden(const Picture& picture, const std::string& name) {
    const std::string path = std::string(HV_TEST_DATA) + "/viewport/" + name + ".png";
    if (std::getenv("HV_UPDATE_VIEWPORT_GOLDENS") != nullptr) {
      const ImageDestination out = OpenImageDestination(path);
      ASSERT_TRUE(WritePng(out, picture.rgb.data(), Width, Height, 2)) << path;
      CloseImageDestination(out);
      return;
    }
    ImageBuffer golden;
    ASSERT_TRUE(LoadImagePixels(path, 24, &golden)) << "missing golden " << path;
    ASSERT_EQ(golden.width, Width);
    ASSERT_EQ(golden.height, Height);
    // The software path is exact up to the last bit of the smooth shading's
    // reals (which the compiler's optimisation may round either way); OpenGL
    // may also rasterise a little differently between Mesa versions.
    const bool gl = name.find("_gl") != std::string::npos;
    const int allowed = gl ? Width * Height / 100 : 0;
    EXPECT_LE(DifferingPixels(picture, golden.pixels, gl ? 24 : 2), allowed) << name;
  }

  int cube = 0, sphere = 0, lamp = 0, camera = 0;
};

TEST_F(ViewportPicturesTest, EveryKindAndModeMatchesItsGolden) {
  // The software path on one thread and on four: the same pictures.
  const int savedWorkers = RenderWorkerCount;
  for (const int pass : {0, 1, 2}) {
    const bool gl = pass == 2;
    RenderWorkerCount = pass == 1 ? 4 : 1;
    if (!UseGl(gl)) {
      ADD_FAILURE() << "no OpenGL context";
      continue;
    }
    for (int kind = 0; kind <= 6; ++kind)
      for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(::testing::Message() << "threads " << RenderWorkerCount);
        const Picture p = Render(kind, mode);
        CheckGolden(p, "kind" + std::to_string(kind) + "_mode" + std::to_string(mode) + (gl ? "_gl" : "_sw"));
      }
  }
  RenderWorkerCount = savedWorkers;
}

// The sum of a picture's channels.
long Brightness(const Picture& p) {
  long sum = 0;
  for (const std::uint8_t c : p.rgb) sum += c;
  return sum;
}

// The lit modes light with the light model of a render on both paths: a
// lamp's reach and a spot's cone darken what lies beyond them, a shiny
// material shows highlights, and an ambient light listed after the lamp
// adds to it rather than taking its place.
TEST_F(ViewportPicturesTest, TheLitModesLightAsARenderDoes) {
  // Both objects in one grey material that does not shine.
  const auto grey = [](int, int cube, int sphere) {
    ASSERT_TRUE(AddMaterial(0));
    const int m = MaterialCount;
    MaterialColour1[std::size_t(m)] = {0.5, 0.5, 0.5};
    MaterialRecords[std::size_t(m)].Reflection = 0;
    for (const int o : {cube, sphere}) ASSERT_TRUE(AddMaterialLayer(o, m, 0, false, false));
  };
  struct Case {
    const char* change;
    void (*before)(int lamp, int cube, int sphere);
    void (*apply)(int lamp, int cube, int sphere);
    int sign;  // of the picture's change in brightness
  };
  const Case cases[] = {
      {"the lamp's reach cut short", nullptr, [](int lamp, int, int) { LightRecords[lamp].LightMaxDistance = 120; },
       -1},
      {"the lamp made a spot aimed away", nullptr,
       [](int lamp, int, int) {
         LightMode[lamp] = LightSpot;
         LightDirectionDisplay[lamp] = {0, 1, 0};
         LightObjectReals[lamp][LightSpotRange] = 30;
       },
       -1},
      {"an ambient light listed after the lamp", nullptr,
       [](int, int, int) {
         const int ambient = AddLight("ambient", LightAmbient);
         LightRecords[ambient].LightColour = {0.3f, 0.3f, 0.3f};
       },
       +1},
      {"the material made shiny", grey,
       [](int, int, int) {
         MaterialRecords[std::size_t(MaterialCount)].Reflection = 1;
         MaterialRecords[std::size_t(MaterialCount)].Shininess = 0.8f;
       },
       +1},
  };
  for (const bool gl : {false, true})
    for (const int kind : {0, 1})
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.change << (gl ? ", OpenGL" : ", software") << ", view kind " << kind);
        TearDown();
        SetUp();
        if (!UseGl(gl)) {
          ADD_FAILURE() << "no OpenGL context";
          return;
        }
        if (c.before != nullptr) c.before(lamp, cube, sphere);
        const long lit = Brightness(Render(kind, 4));
        c.apply(lamp, cube, sphere);
        const long changed = Brightness(Render(kind, 4));
        if (c.sign < 0) EXPECT_LT(changed, lit - lit / 50);
        else EXPECT_GT(changed, lit + lit / 50);
      }
}

// Only mode 4 reads corner normals: the flat modes' frames leave them as
// they were (the view's preparation makes none) and give the smoothing
// switch back as they found it.
TEST_F(ViewportPicturesTest, OnlyTheSmoothModeMakesCornerNormals) {
  ASSERT_TRUE(UseGl(false));
  ASSERT_EQ(Trace.SmoothShadingOn, 1);
  auto mark = [&] {
    for (std::int32_t f = ObjectFirstFacet[sphere]; f <= ObjectLastFacet[sphere]; ++f)
      for (auto& corner : FacetCornerNormals) corner[f] = 7.0f;
  };
  auto marked = [&] {
    int n = 0;
    for (std::int32_t f = ObjectFirstFacet[sphere]; f <= ObjectLastFacet[sphere]; ++f)
      for (const auto& corner : FacetCornerNormals) n += corner[f] == 7.0f;
    return n;
  };
  const int all = 9 * ObjectFacetCount[sphere];
  for (const int kind : {0, 1})
    for (const int mode : {2, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " mode " << mode);
      mark();
      Render(kind, mode);
      EXPECT_EQ(Trace.SmoothShadingOn, 1);
      if (mode < 4) EXPECT_EQ(marked(), all);
      else EXPECT_LT(marked(), all * 2 / 3);  // the facets facing the camera
    }
}

TEST_F(ViewportPicturesTest, OpenGlAndSoftwareWireframesAgree) {
  for (int kind = 0; kind <= 6; ++kind) {
    ASSERT_TRUE(UseGl(false));
    const Picture software = Render(kind, 0);
    ASSERT_TRUE(UseGl(true));
    const Picture gl = Render(kind, 0);
    // The software path shades its background as a gradient; compare where
    // either drew a wire (a colour far from both backgrounds).
    int softwareWires = 0, matched = 0;
    for (int y = 1; y < Height - 1; ++y)
      for (int x = 1; x < Width - 1; ++x) {
        const std::size_t i = 3 * (std::size_t(y) * Width + std::size_t(x));
        if (software.rgb[i] < 200 && software.rgb[i + 1] < 200) continue;  // wires are light
        ++softwareWires;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const std::size_t j = 3 * (std::size_t(y + dy) * Width + std::size_t(x + dx));
            near = gl.rgb[j] >= 200 || gl.rgb[j + 1] >= 200;
          }
        matched += near ? 1 : 0;
      }
    ASSERT_GT(softwareWires, 50) << "kind " << kind;
    EXPECT_GE(matched * 10, softwareWires * 9) << "kind " << kind;
  }
}

// The selected sphere's edges over its shaded surface: in the selection's
// line colour on both paths, and OpenGL does not lose them in the surface
// they lie on.
TEST_F(ViewportPicturesTest, OpenGlAndSoftwareShadedEdgesAgree) {
  const ColourBytes wire = ObjectWireColourBytes(sphere);
  for (const int kind : {0, 1, 2}) {
    ASSERT_TRUE(UseGl(false));
    const Picture software = Render(kind, 3);
    ASSERT_TRUE(UseGl(true));
    const Picture gl = Render(kind, 3);
    const auto isWire = [&](const Picture& p, std::size_t i) {
      return std::abs(p.rgb[i] - wire[0]) <= 8 && std::abs(p.rgb[i + 1] - wire[1]) <= 8 &&
             std::abs(p.rgb[i + 2] - wire[2]) <= 8;
    };
    int softwareEdges = 0, matched = 0;
    for (int y = 1; y < Height - 1; ++y)
      for (int x = 1; x < Width - 1; ++x) {
        const std::size_t i = 3 * (std::size_t(y) * Width + std::size_t(x));
        if (!isWire(software, i)) continue;
        ++softwareEdges;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx)
            near = isWire(gl, 3 * (std::size_t(y + dy) * Width + std::size_t(x + dx)));
        matched += near ? 1 : 0;
      }
    ASSERT_GT(softwareEdges, 100) << "kind " << kind;
    EXPECT_GE(matched * 10, softwareEdges * 9) << "kind " << kind;
  }
}

TEST_F(ViewportPicturesTest, OpenGlAxisViewsDrawGeometryFarAlongTheViewAxis) {
  // A cube 500,000 units out along z: beyond WorldLimit once its depth is
  // scaled, which a depth range of plus or minus WorldLimit would cut.
  for (int p = ObjectFirstPoint[cube]; p <= ObjectLastPoint[cube]; ++p) PointDisplayZ[p] += 500000;
  ObjectBoxDisplay[cube][4] += 500000;
  ObjectBoxDisplay[cube][5] += 500000;
  ASSERT_TRUE(UseGl(true));
  const Picture gl = Render(1, 2);
  // Unlit mode 2 fills in the material colour (white), not the window
  // colour; a pixel off the face's diagonal.
  const std::size_t i = 3 * (std::size_t(Height / 2 + 5) * Width + Width / 2 + 15);
  EXPECT_GT(gl.rgb[i], 200);
  EXPECT_GT(gl.rgb[i + 1], 200);
}

TEST_F(ViewportPicturesTest, AnObjectAroundTheCameraIsDrawn) {
  // A room around the eye: none of its box edges lies in the view cone.
  const int room = AddCube("room", -3000, 3000, -3000, 3000, -3000, 3000);
  SetDisplayBox(room);
  ASSERT_TRUE(UseGl(false));
  ViewportRecords[1].ViewKind = 0;
  DrawRegion[0] = {0, Width - 1, 0, Height - 1, Width / 2, Height / 2};
  CurrentViewport = 1;
  SetupViewportProjection(0);
  DrawCameraViews(0);
  EXPECT_EQ(ObjectRenderFlag[room], 16);
  EXPECT_NE(ObjectRenderFlag[cube], 0);
  // The far wall is drawn: wire pixels right of the centre row.
  const Picture p = Render(0, 0);
  int lit = 0;
  for (int x = 0; x < Width; ++x) {
    const std::size_t i = 3 * (std::size_t(5) * Width + std::size_t(x));
    lit += p.rgb[i] > 200 ? 1 : 0;
  }
  EXPECT_GT(lit, 0);
}

// The walls of a room around the eye are cut by the near plane and the
// sides of the view: both paths cut them with the one clipper and fill
// the whole view with them, alike.
TEST_F(ViewportPicturesTest, TheWallsOfARoomAroundTheCameraFillTheViewOnBothPaths) {
  ASSERT_TRUE(UseGl(false));
  const Picture before = Render(0, 2);
  const int room = AddCube("room", -3000, 3000, -3000, 3000, -3000, 3000);
  SetDisplayBox(room);
  ObjectOpen[std::size_t(room)] = 1;  // seen from inside
  const Picture software = Render(0, 2);
  ASSERT_TRUE(UseGl(true));
  const Picture gl = Render(0, 2);
  const int pixels = Width * Height;
  // Unlit mode 2 fills in the material colour, white: the walls are all
  // the view shows but the sphere's wires in front of them.
  const auto white = [](const Picture& p) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) n += p.rgb[i] > 200 && p.rgb[i + 1] > 200 && p.rgb[i + 2] > 200;
    return n;
  };
  EXPECT_LT(white(before), pixels * 2 / 3);
  EXPECT_GT(white(software), pixels * 9 / 10);
  EXPECT_GT(white(gl), pixels * 9 / 10);
  EXPECT_LT(DifferingPixels(gl, software.rgb, 24), pixels / 20);
}

// Looks for the OpenGL views: the cube textured with a red and a blue
// texel (all its corners at u 0.25: red), with red cut away by the colour
// key and a green base colour shown instead, or untextured and fully
// transparent.
const std::uint8_t RedBlue[6] = {255, 0, 0, 0, 0, 255};
int LookedCube = 0;
enum class CubeLook { Textured, Keyed, SeeThrough } CubeLookNow = CubeLook::Textured;
void CubeLookOf(std::int32_t object, std::uint32_t, ShadedFacetLook& out) {
  if (object != LookedCube) return;
  if (CubeLookNow == CubeLook::SeeThrough) {
    out.Colour = {1, 1, 1};
    out.Transparency = 1;
    return;
  }
  out.Textured = true;
  out.Texture = RedBlue;
  out.TextureWidth = 2;
  out.TextureHeight = 1;
  out.KeyOn = CubeLookNow == CubeLook::Keyed;
  out.KeyColour = {255, 0, 0};
  out.BaseColour = {0, 255, 0};
}

TEST_F(ViewportPicturesTest, OpenGlViewsShowTexturesKeysAndScreenedFacets) {
  ASSERT_TRUE(UseGl(true));
  for (std::int32_t f = ObjectFirstFacet[cube]; f <= ObjectLastFacet[cube]; ++f)
    for (int k = 0; k < 6; ++k) FacetUvA[std::size_t(k)][std::size_t(f)] = k % 2 == 0 ? 0.25f : 0.5f;
  LookedCube = cube;
  ShadedFacetLookOf = CubeLookOf;
  struct Case {
    CubeLook look;
    int textures;
    std::array<int, 3> centre;  // the cube's centre pixel; -1 any
  };
  const Case cases[] = {{CubeLook::Textured, 1, {255, 0, 0}},
                        {CubeLook::Keyed, 1, {0, 255, 0}},
                        // The view's texture switch off: the look's own colour.
                        {CubeLook::Textured, 0, {-1, -1, -1}}};
  for (const int kind : {0, 1})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " look " << int(c.look) << " textures " << c.textures);
      CubeLookNow = c.look;
      ViewportRecords[1].Textures = std::int16_t(c.textures);
      const Picture p = Render(kind, 2);
      const std::size_t i = 3 * (std::size_t(Height / 2 + 6) * Width + Width / 2 + 9);
      if (c.centre[0] < 0) {
        EXPECT_EQ(p.rgb[i], p.rgb[i + 1]);  // grey, no texel
        EXPECT_GT(p.rgb[i], 150);
        continue;
      }
      for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(p.rgb[i + k], c.centre[k]) << k;
    }
  // A fully transparent facet is drawn through a screen: in a block inside
  // the cube's face some pixels show the window behind it and some the cube.
  ViewportRecords[1].Textures = 0;
  CubeLookNow = CubeLook::SeeThrough;
  for (const int kind : {0, 1}) {
    const Picture p = Render(kind, 2);
    int white = 0, total = 0;
    for (int y = Height / 2 + 2; y < Height / 2 + 12; ++y)
      for (int x = Width / 2 + 4; x < Width / 2 + 14; ++x, ++total)
        white += p.rgb[3 * (std::size_t(y) * Width + std::size_t(x))] > 200 ? 1 : 0;
    EXPECT_GT(white, 0) << kind;
    EXPECT_LT(white, total * 3 / 4) << kind;
  }
  ShadedFacetLookOf = nullptr;
  ViewportRecords[1].Textures = 0;
}

// A subdivided cube as the subdivision cache would hold it: every facet of
// the cube split twice into four, its corners pulled half way out to the
// sphere round the cube's corners, in records of the cache's layout.
struct CachedFacet {
  std::int32_t Corner[3];
  std::uint32_t Flags = 0;
  float Uv[12] = {};
  std::uint8_t SmoothOff = 0;
};
std::vector<double> CachedPoints;
std::vector<CachedFacet> CachedFacets;
int CachedObject = 0;

void BuildCachedCube(int cube) {
  CachedPoints.clear();
  CachedFacets.clear();
  CachedObject = cube;
  std::map<std::tuple<long, long, long>, std::int32_t> index;
  auto point = [&](double x, double y, double z) {
    const auto key = std::make_tuple(std::lround(x * 16), std::lround(y * 16), std::lround(z * 16));
    const auto [at, added] = index.emplace(key, std::int32_t(CachedPoints.size() / 3));
    if (added) CachedPoints.insert(CachedPoints.end(), {x, y, z});
    return at->second;
  };
  struct Tri {
    std::array<double, 3> p[3];
  };
  std::vector<Tri> tris;
  for (int f = ObjectFirstFacet[cube]; f <= ObjectLastFacet[cube]; ++f) {
    Tri t;
    const int c[3] = {FacetV1[f], FacetV2[f], FacetV3[f]};
    for (int k = 0; k < 3; ++k) t.p[k] = {PointDisplayX[c[k]], PointDisplayY[c[k]], PointDisplayZ[c[k]]};
    tris.push_back(t);
  }
  for (int level = 0; level < 2; ++level) {
    std::vector<Tri> finer;
    for (const Tri& t : tris) {
      auto mid = [&](int a, int b) {
        return std::array<double, 3>{(t.p[a][0] + t.p[b][0]) / 2, (t.p[a][1] + t.p[b][1]) / 2, (t.p[a][2] + t.p[b][2]) / 2};
      };
      const auto ab = mid(0, 1), bc = mid(1, 2), ca = mid(2, 0);
      finer.push_back({{t.p[0], ab, ca}});
      finer.push_back({{ab, t.p[1], bc}});
      finer.push_back({{ca, bc, t.p[2]}});
      finer.push_back({{ab, bc, ca}});
    }
    tris = finer;
  }
  const double radius = 100 * std::sqrt(3.0);
  for (const Tri& t : tris) {
    CachedFacet f;
    for (int k = 0; k < 3; ++k) {
      const auto& q = t.p[k];
      const double scale = 0.5 + 0.5 * radius / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
      f.Corner[k] = point(q[0] * scale, q[1] * scale, q[2] * scale);
    }
    CachedFacets.push_back(f);
  }
}

// Puts the cube built above into the subdivision cache as the level the
// viewports show.
void InstallCachedCube(int cube) {
  ObjectRecords[cube].SubdivisionRenderLevel = 1;
  ObjectRecords[cube].SubdivisionCachedLevels = 1;
  ObjectSubdivCache[std::size_t(cube)] = std::make_unique<SubdivisionCache>();
  SubdivisionCacheLevel& level = ObjectSubdivCache[std::size_t(cube)]->Levels[1];
  for (std::size_t k = 0; k + 2 < CachedPoints.size(); k += 3)
    level.Points.push_back({CachedPoints[k], CachedPoints[k + 1], CachedPoints[k + 2]});
  for (const CachedFacet& c : CachedFacets) {
    WorkFacet f;
    f.Corner = {c.Corner[0], c.Corner[1], c.Corner[2]};
    f.Flags = c.Flags;
    f.SmoothOff = c.SmoothOff;
    level.Facets.push_back(f);
  }
}

// What the user picked over the shading: three points of the selected
// sphere in the points mode, then two of its facets in the facets mode;
// and a subdivided cube, its surface alone and, selected, over its control
// mesh. The software pictures of both view kinds, and OpenGL's of the
// front view, which shows the same picks.
TEST_F(ViewportPicturesTest, PicksAndSubdividedSurfacesMatchTheirGoldens) {
  const std::int16_t savedMode = SelectionMode;
  ObjectHasSubSelection[sphere] = 1;
  const int first = ObjectFirstPoint[sphere];
  for (const int p : {first + 14, first + 15, first + 22}) PointFlags[p] |= 1u;
  struct Case {
    const char* name;
    std::int16_t selectionMode;
    int kind, mode;
    bool gl;
  };
  const Case picks[] = {{"picked_points_kind0_mode3_sw", 1, 0, 3, false},
                        {"picked_points_kind1_mode3_sw", 1, 1, 3, false},
                        {"picked_facets_kind0_mode4_sw", 2, 0, 4, false},
                        {"picked_facets_kind1_mode3_sw", 2, 1, 3, false},
                        {"picked_facets_kind1_mode3_gl", 2, 1, 3, true}};
  for (const Case& c : picks) {
    SCOPED_TRACE(c.name);
    if (c.selectionMode == 2) {
      for (int p = ObjectFirstPoint[sphere]; p <= ObjectLastPoint[sphere]; ++p) PointFlags[p] &= ~1u;
      FacetFlags[ObjectFirstFacet[sphere] + 34] |= 1u;
      FacetFlags[ObjectFirstFacet[sphere] + 35] |= 1u;
    }
    SelectionMode = c.selectionMode;
    ASSERT_TRUE(UseGl(c.gl));
    CheckGolden(Render(c.kind, c.mode), c.name);
  }
  SelectionMode = savedMode;
  ObjectHasSubSelection[sphere] = 0;

  ObjectRecords[cube].SubdivisionOn = 1;
  BuildCachedCube(cube);
  InstallCachedCube(cube);
  const Case subdivided[] = {{"subdivided_kind0_mode0_sw", 0, 0, 0, false},
                             {"subdivided_kind0_mode4_sw", 0, 0, 4, false},
                             {"subdivided_kind1_mode0_sw", 0, 1, 0, false},
                             {"subdivided_kind1_mode3_sw", 0, 1, 3, false},
                             {"subdivided_kind1_mode0_gl", 0, 1, 0, true}};
  for (const bool selected : {false, true}) {
    ObjectSelectedInGroup[cube][CurrentObjectGroup] = selected ? 1 : 0;
    for (const Case& c : subdivided) {
      const std::string name = std::string(c.name) + (selected ? "_selected" : "");
      SCOPED_TRACE(name);
      ASSERT_TRUE(UseGl(c.gl));
      CheckGolden(Render(c.kind, c.mode), name);
    }
  }
  FreeSubdivisionCache(cube);
  ObjectSelectedInGroup[cube][CurrentObjectGroup] = 0;
}

// A patch of two by two control points, tessellated once between them: of
// its nine points only the four corners are control points, and only they
// get markers in the points mode, in the wireframes and over the shading
// of both view kinds.
TEST_F(ViewportPicturesTest, APatchMarksItsControlPointsAlone) {
  std::vector<testing::Point3> points;
  for (int line = 0; line < 3; ++line)
    for (int at = 0; at < 3; ++at) points.push_back({-80.0 + 80 * line, 80.0 - 80 * at, -150});
  std::vector<testing::Corners> facets;
  for (int line = 0; line < 2; ++line)
    for (int at = 0; at < 2; ++at) {
      const int a = 3 * line + at;
      facets.push_back({a, a + 3, a + 4});
      facets.push_back({a, a + 4, a + 1});
    }
  const int patch = AddMesh("patch", points, facets, KindNurbsPatch);
  ObjectNurbs[patch] = {2, 2, 1, 0};
  ObjectOpen[patch] = 1;
  ObjectSelectedInGroup[patch][CurrentObjectGroup] = 1;
  const std::int16_t savedMode = SelectionMode;
  SelectionMode = 1;
  const ColourBytes wire = ObjectWireColourBytes(patch);
  ASSERT_TRUE(UseGl(false));
  for (const int kind : {0, 1})
    for (const int mode : {0, 3}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " mode " << mode);
      const Picture picture = Render(kind, mode);
      for (int p = ObjectFirstPoint[patch]; p <= ObjectLastPoint[patch]; ++p) {
        std::int32_t x = 0, y = 0;
        if (kind == 0) {
          const Coords3 c = WorldToCamera({PointDisplayX[p], PointDisplayY[p], PointDisplayZ[p]});
          ProjectCameraPointUnchecked(c[0], c[1], c[2], x, y);
        } else {
          x = PointScreenX[p], y = PointScreenY[p];
        }
        // On the marker's outer square, off every edge through the point.
        ASSERT_TRUE(x + 2 < Width && y + 1 < Height && x >= 0 && y >= 0) << p;
        const std::size_t i = 3 * (std::size_t(y + 1) * Width + std::size_t(x + 2));
        const bool marked = picture.rgb[i] == wire[0] && picture.rgb[i + 1] == wire[1] && picture.rgb[i + 2] == wire[2];
        EXPECT_EQ(marked, IsNurbsControlPoint(patch, p)) << "point " << p - ObjectFirstPoint[patch];
      }
    }
  SelectionMode = savedMode;
}

// The camera view is drawn as a viewport render sees the scene: the lights
// hidden as objects meanwhile, each active as it was shown. Their symbols
// and their light stay in the view.
PerObject<std::uint8_t> ShownBefore{};
void HideLightsForView(int mode) {
  const int group = CurrentObjectGroup;
  for (int o = 1; o <= ObjectCount; ++o) {
    if (ObjectKind[o] != KindLight) continue;
    if (mode == 1) {
      ShownBefore[o] = ObjectShownInGroup[o][group];
      LightActive[o] = ShownBefore[o] == 1 ? 1 : 0;
      ObjectShownInGroup[o][group] = 0;
    } else {
      ObjectShownInGroup[o][group] = ShownBefore[o];
    }
  }
}

TEST_F(ViewportPicturesTest, TheCameraViewHidesItsLightsYetShowsTheirSymbolsAndTheirLight) {
  const ViewportHooks saved = ViewportHookTable;
  ASSERT_TRUE(UseGl(false));
  // The view as it is without the hiding.
  ViewportHookTable.saveVisibilityForRender = nullptr;
  ViewportHookTable.shownBeforeSave = nullptr;
  std::vector<Picture> plain;
  for (int mode = 0; mode <= 4; ++mode) plain.push_back(Render(0, mode));
  ViewportHookTable.saveVisibilityForRender = HideLightsForView;
  ViewportHookTable.shownBeforeSave = [](int o) { return ShownBefore[std::size_t(o)] == 1; };
  for (int mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(DifferingPixels(Render(0, mode), plain[std::size_t(mode)].rgb, 0), 0);
    EXPECT_EQ(ObjectShownInGroup[lamp][CurrentObjectGroup], 1) << "the lamp was not shown again";
  }
  // A lamp the user hid is neither drawn nor lights the view.
  ObjectShownInGroup[lamp][CurrentObjectGroup] = 0;
  std::vector<Picture> unlit;
  for (const int kind : {0, 1})
    for (const int mode : {0, 3}) {
      unlit.push_back(Render(kind, mode));
      if (kind == 0) {
        EXPECT_GT(DifferingPixels(unlit.back(), plain[std::size_t(mode)].rgb, 0), 0) << mode;
      }
    }
  // Nor is a shown lamp that viewport renders leave out, in the camera view
  // and the axis views alike.
  ObjectShownInGroup[lamp][CurrentObjectGroup] = 1;
  ObjectRecords[lamp].HiddenInViewportRender = 1;
  std::size_t k = 0;
  for (const int kind : {0, 1})
    for (const int mode : {0, 3})
      EXPECT_EQ(DifferingPixels(Render(kind, mode), unlit[k++].rgb, 0), 0) << "kind " << kind << ", mode " << mode;
  ObjectRecords[lamp].HiddenInViewportRender = 0;
  ViewportHookTable = saved;
}

TEST_F(ViewportPicturesTest, TheCameraLooksAtTheOrigin) {
  ComputeViewMatrices();
  const Coords3 origin = WorldToCamera({0, 0, 0});
  EXPECT_NEAR(origin[0], 0, 1e-6);
  EXPECT_NEAR(origin[1], 0, 1e-6);
  EXPECT_NEAR(origin[2], std::sqrt(150.0 * 150 + 900 * 900), 1e-6);
}

}  // namespace
}  // namespace hv
