// The drawing queries of material layers: the facet's layer stack and its
// shading values, the display colour and the blended halo; and the table
// operations that renumber layers.
#include <gtest/gtest.h>

#include "materials/material_queries.h"
#include "materials_fixture.h"

namespace hv::testing {
namespace {

using MaterialQueries = MaterialsTest;

// Adds a volume material of colour 1 c and returns its number.
int AddColouredMaterial(std::array<double, 3> c) {
  // The new material is appended, so its number is the count after the call. This stays EXPECT
  // because gtest's fatal ASSERT returns without a value and compiles only in void functions.
  EXPECT_TRUE(AddMaterial(0));
  MaterialColour1[std::size_t(MaterialCount)] = c;
  return MaterialCount;
}

// Each case is checked twice, once through the slot number and once through the colour, which
// names the material in that slot and so shows that the shading reads the same slot.
TEST_F(MaterialQueries, TheFacetTakesTheLowestGroupSlotWithLayers) {
  const int a = AddColouredMaterial({1, 0, 0});
  const int b = AddColouredMaterial({0, 1, 0});
  const int c = AddColouredMaterial({0, 0, 1});
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  // Bit g of a facet's flags stands for named group g and counts only up to this number. With 4,
  // bits 1 to 4 can pick a slot, while the bit 9 case must fall back to slot 0.
  ObjectRecords[box].NamedGroupCount = 4;
  // Slots 1 and 3 stay without layers, so a facet in group 3 falls back to slot 0 instead of
  // showing an empty stack.
  ASSERT_TRUE(AddMaterialLayer(box, a, 0, false, false));
  ASSERT_TRUE(AddMaterialLayer(box, b, 2, false, false));
  ASSERT_TRUE(AddMaterialLayer(box, c, 4, false, false));
  struct Case {
    std::uint32_t bits;
    int slot;
    std::array<double, 3> colour;
  };
  const Case cases[] = {
      {0, 0, {1, 0, 0}},                          // no group
      {1u << 2, 2, {0, 1, 0}},                    // group 2 has layers
      {1u << 3, 0, {1, 0, 0}},                    // group 3 has none
      {(1u << 4) | (1u << 2), 2, {0, 1, 0}},      // the lowest wins
      {(1u << 4) | 1u, 4, {0, 0, 1}},             // the selection bit is not a group
      {1u << 9, 0, {1, 0, 0}},                    // past the group count
  };
  for (const Case& k : cases) {
    EXPECT_EQ(MaterialSlotForFacet(box, k.bits), k.slot) << k.bits;
    FacetShading out;
    SetHitMaterialParameters(box, k.bits, {}, out);
    EXPECT_EQ(out.Colour, k.colour) << k.bits;
  }
  // Group slots are for meshes and patches only.
  ObjectKind[box] = 1;  // an analytic object
  // The same bits gave slot 2 while the object was a mesh; only its kind has changed.
  EXPECT_EQ(MaterialSlotForFacet(box, 1u << 2), 0);
}

TEST_F(MaterialQueries, ShadingValuesFollowTheMaterialAndTheSettings) {
  const int m = AddColouredMaterial({0.2, 0.4, 0.6});
  // r refers into the material table, which can be resized when materials are added, so take it
  // only after the last AddMaterial.
  MaterialRecord& r = MaterialRecords[m];
  r.TransparentOn = 1;
  r.Transparency = 0.3f;
  r.Reflection = 0.4f;
  r.GleamOn = 1;
  r.Gleaming = 0.7f;
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(box, m, 0, false, false));

  FacetShading out;
  FacetShadingQuery query;
  // The material itself is transparent, so a result of 0 shows that the query's switch overrides
  // the record.
  query.TransparencyOn = false;
  SetHitMaterialParameters(box, 0, query, out);
  EXPECT_EQ(out.Colour, (std::array<double, 3>{0.2, 0.4, 0.6}));
  EXPECT_EQ(out.Transparency, 0);
  // The exponent falls linearly with shininess, as 26 - 25 * s: the default 0.01 gives about
  // 25.75, and the 1 set below gives 1. The record holds a float, hence double(0.01f); a plain
  // 0.01 would miss by more than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(out.HighlightExponent, 26 - 25 * double(0.01f));
  EXPECT_FLOAT_EQ(float(out.MirrorReflection), 0.4f);
  EXPECT_FLOAT_EQ(float(out.Gleam), 0.7f);
  EXPECT_FALSE(out.Textured);

  query.TransparencyOn = true;
  r.Shininess = 1;
  SetHitMaterialParameters(box, 0, query, out);
  EXPECT_FLOAT_EQ(float(out.Transparency), 0.3f);
  EXPECT_DOUBLE_EQ(out.HighlightExponent, 1);

  // An area light shows no gleam; a compatibility material no mirror term.
  ObjectRecords[box].AreaLightOn = 1;
  SetHitMaterialParameters(box, 0, query, out);
  EXPECT_EQ(out.Gleam, 0);
  // The area light is switched off again, since it would zero the gleam by itself and hide what
  // the compatibility flag does.
  ObjectRecords[box].AreaLightOn = 0;
  ObjectRecords[box].CmpMatOn = 1;
  SetHitMaterialParameters(box, 0, query, out);
  EXPECT_EQ(out.MirrorReflection, 0);
  EXPECT_EQ(out.Gleam, 0);
}

TEST_F(MaterialQueries, FixedColoursAndTheReferenceObject) {
  const int red = AddColouredMaterial({1, 0, 0});
  const int blue = AddColouredMaterial({0, 0, 1});
  const int own = AddBox({0, 1, 0, 1, 0, 1});
  const int source = AddBox({0, 1, 0, 1, 0, 1});
  // White is the fallback for an object without layers, so this check has to come before the first
  // AddMaterialLayer.
  EXPECT_EQ(GetObjectDisplayColour(own), (std::array<double, 3>{1, 1, 1}));  // no layers
  ASSERT_TRUE(AddMaterialLayer(own, red, 0, false, false));
  ASSERT_TRUE(AddMaterialLayer(source, blue, 0, false, false));
  ObjectRecords[own].TextureReferenceObject = source;
  // The source's blue replaces the object's own red only while the source is shown in the current
  // group. Clearing the flag below brings the red back although the reference is still set.
  ObjectShownInGroup[source][CurrentObjectGroup] = 1;
  EXPECT_EQ(GetObjectDisplayColour(own), (std::array<double, 3>{0, 0, 1}));
  ObjectShownInGroup[source][CurrentObjectGroup] = 0;
  EXPECT_EQ(GetObjectDisplayColour(own), (std::array<double, 3>{1, 0, 0}));
  // A reference to itself or outside the scene is ignored.
  for (int bad : {own, 99, -3}) {
    // With two objects in the scene, 99 lies past the end and -3 before the start. In each case
    // the object's own stack is used.
    ObjectRecords[own].TextureReferenceObject = bad;
    EXPECT_EQ(LayerStackObject(own), own) << bad;
  }
  // The object still has its red layer, so the fixed fire colour and the half transparency must
  // win over the material. The flag is cleared before the null object check so that only one of
  // the two is set at a time.
  ObjectRecords[own].FireObject = 1;
  FacetShading out;
  SetHitMaterialParameters(own, 0, {}, out);
  EXPECT_EQ(out.Colour, (std::array<double, 3>{1, 0.975, 0.75}));
  EXPECT_DOUBLE_EQ(out.Transparency, 0.5);
  ObjectRecords[own].FireObject = 0;
  ObjectRecords[own].IsNullObject = 1;
  EXPECT_EQ(GetObjectDisplayColour(own), (std::array<double, 3>{0.5, 0.8, 0.3}));
}

TEST_F(MaterialQueries, AUvBitmapShowsOnTopAndItsMaskTakesTheBottomColour) {
  const int under = AddColouredMaterial({0, 0.5, 1});
  ASSERT_TRUE(AddMaterial(1));
  const int bitmap = MaterialCount;
  // The channel stores only the pointer, and the check on BitmapPixels compares addresses, so this
  // array must outlive the queries. It holds 2 x 2 pixels of 3 bytes.
  const std::uint8_t pixels[12] = {};
  MaterialBitmapChannel& channel = MaterialBitmaps[bitmap][BitmapColour];
  channel.On = 1;
  channel.Pixels = pixels;
  channel.Width = channel.Height = 2;
  MaterialBitmapMapping[bitmap].Projection = 4;
  MaterialBitmapMapping[bitmap].ProjectionSubMode = 2;
  MaterialBitmapMapping[bitmap].MaskOn = 1;
  MaterialBitmapMapping[bitmap].MaskColour = 0x00FF8000;  // B = 255, G = 128, R = 0
  MaterialBitmapMapping[bitmap].MaskTolerance = 10;
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(box, under, 0, false, false));
  // Layers stack in the order they are added, so the bitmap lies above the plain colour.
  ASSERT_TRUE(AddMaterialLayer(box, bitmap, 0, false, false));
  ObjectUvFlags[box] = 1;

  FacetShadingQuery query;
  FacetShading out;
  SetHitMaterialParameters(box, 0, query, out);  // textures not shown
  EXPECT_FALSE(out.Textured);
  EXPECT_EQ(out.Colour, (std::array<double, 3>{0, 0.5, 1}));  // the bottom layer's colour

  query.TexturesShown = true;
  SetHitMaterialParameters(box, 0, query, out);
  ASSERT_TRUE(out.Textured);
  EXPECT_EQ(out.BitmapPixels, pixels);
  EXPECT_TRUE(out.MaskOn);
  // The packed value holds red in its lowest byte, so 0x00FF8000 unpacks to 0x00, 0x80, 0xFF in
  // the order red, green, blue.
  EXPECT_EQ(out.MaskColour, (std::array<std::uint8_t, 3>{0, 128, 255}));
  // The tolerance of 10 is taken as a percentage of 255.
  EXPECT_EQ(out.MaskTolerance, 26);  // 25.5 to even
  // This comes from the bottom layer's {0, 0.5, 1} scaled to bytes: 0.5 gives 127.5, which rounds
  // to 128.
  EXPECT_EQ(out.BackgroundColour, (std::array<std::uint8_t, 3>{0, 128, 255}));

  // Variant 0 shows only on facets facing away; without UVs nothing shows.
  MaterialBitmapMapping[bitmap].ProjectionSubMode = 0;
  SetHitMaterialParameters(box, 0, query, out);
  EXPECT_FALSE(out.Textured);
  query.Facing = -1;
  SetHitMaterialParameters(box, 0, query, out);
  EXPECT_TRUE(out.Textured);
  // Facing stays at -1, for which the bitmap has just been shown, so only the missing UVs can hide
  // it now.
  ObjectUvFlags[box] = 0;
  SetHitMaterialParameters(box, 0, query, out);
  EXPECT_FALSE(out.Textured);
}

TEST_F(MaterialQueries, AParticleFadesTowardsWhite) {
  const int m = AddColouredMaterial({0, 0, 0});
  MaterialRecords[m].Reflection = 0.8f;
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(box, m, 0, false, false));
  FacetShadingQuery query;
  query.ParticleFade = true;
  query.Lifetime = 10;
  query.Remaining = 2;  // 80 % lived, fade from 50 %: t = 2 / 5
  query.FadeStart = 0.5;
  FacetShading out;
  SetHitMaterialParameters(box, 0, query, out);
  // The fade keeps the share t = 0.4 of the material and fills the rest with white: 0 * 0.4 + 1 *
  // 0.6 = 0.6. The transparency likewise climbs from 0 to 1 - 0.4, and the reflection shrinks to
  // 0.8 * 0.4 = 0.32. That last check is looser because the reflection is stored as a float.
  EXPECT_NEAR(out.Colour[0], 0.6, 1e-12);
  EXPECT_NEAR(out.Transparency, 0.6, 1e-12);
  EXPECT_NEAR(out.MirrorReflection, 0.8 * 0.4, 1e-6);
  // Only 20 % of the lifetime has passed, less than the fade start of 50 %, so the material keeps
  // its own black.
  query.Remaining = 8;  // not yet fading
  SetHitMaterialParameters(box, 0, query, out);
  EXPECT_EQ(out.Colour[0], 0);
}

TEST_F(MaterialQueries, TheHaloBlendsByTheEffectiveAlphas) {
  const int a = AddColouredMaterial({1, 1, 1});
  const int b = AddColouredMaterial({1, 1, 1});
  MaterialHalo[a].On = 1;
  MaterialHalo[a].Colour = {1, 0, 0};
  MaterialHalo[a].Radius = 10;
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  ASSERT_TRUE(AddMaterialLayer(box, a, 0, false, false));
  ASSERT_TRUE(AddMaterialLayer(box, b, 0, false, false));
  struct Case {
    float topAlpha;
    bool glows;
    double red;
    int radius;
  };
  const Case cases[] = {
      {0.25f, true, 0.25, 2},  // 2.5 rounds to even
      {1.0f, true, 1.0, 10},   // the top layer switched off
      {0.0f, false, 0, 0},     // a top layer without halo hides it
  };
  for (const Case& k : cases) {
    // The entry is a copy of the one in the layer block, so a change counts only once it is
    // written back. Index 1 is the top layer, as layers are numbered from the bottom.
    MaterialLayerEntry top = GetMaterialLayerEntry(ObjectMaterialLayers[box][0], 1);
    top.EffectiveAlpha = k.topAlpha;
    SetMaterialLayerEntry(ObjectMaterialLayers[box][0], 1, top);
    std::array<double, 3> colour{};
    // The radius and the overlay start with values that no case expects, which proves that
    // GetObjectGlow sets them even when it returns false.
    int radius = -1;
    bool overlay = true;
    EXPECT_EQ(GetObjectGlow(box, colour, radius, overlay), k.glows) << k.topAlpha;
    EXPECT_NEAR(colour[0], k.red, 1e-6);
    EXPECT_EQ(radius, k.radius);
    EXPECT_FALSE(overlay);
  }
}

TEST_F(MaterialQueries, DeletingAMaterialRenumbersEveryLayer) {
  // The red value marks each material: number n gets 0.1 * (n - 1), so material 3 can be
  // recognised by its 0.2 after it has moved.
  for (int i = 0; i < 5; ++i) AddColouredMaterial({0.1 * i, 0, 0});
  const int box = AddBox({0, 1, 0, 1, 0, 1});
  for (int m : {2, 3, 5}) ASSERT_TRUE(AddMaterialLayer(box, m, 0, false, false));
  // The layer that used material 2 disappears, and higher numbers drop by one, so the stack 2, 3,
  // 5 becomes 2, 4.
  DeleteMaterial(2, true);
  EXPECT_EQ(MaterialCount, 4);
  EXPECT_EQ(LayerMaterials(box, 0), (std::vector<int>{2, 4}));
  EXPECT_DOUBLE_EQ(MaterialColour1[2][0], 0.2);  // the old 3 moved down

  // The copy goes to the end of the table, so no existing number shifts. It takes over the colour
  // but needs a name of its own.
  ASSERT_TRUE(DuplicateMaterial(2));
  EXPECT_EQ(MaterialCount, 5);
  EXPECT_DOUBLE_EQ(MaterialColour1[5][0], 0.2);
  EXPECT_NE(MaterialName[5], MaterialName[2]);
  // Only layers that use material 4 are redirected; the layer with 2 stays and the order is kept.
  RemapMaterialReferences(4, 1);
  EXPECT_EQ(LayerMaterials(box, 0), (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace hv::testing
