// Render-time material queries (material_queries.h).
#include "materials/material_queries.h"

#include <algorithm>
#include <cmath>

#include "core/scene.h"
#include "materials/layers.h"
#include "materials/material_table.h"

namespace hv {

namespace {

// Used by both SetHitMaterialParameters and GetObjectDisplayColour, so a fire object gets the same
// colour from either.
constexpr std::array<double, 3> FireColour{1, 0.975, 0.75};
constexpr std::array<double, 3> HelperColour{0.5, 0.8, 0.3};

bool ValidObject(int object) { return object >= 1 && object < ObjectSlotCount; }
// Number 0 is the work slot and never a material. The second bound keeps the index inside the
// arrays even when MaterialCount and their size disagree.
bool ValidMaterial(int m) { return m >= 1 && m <= MaterialCount && std::size_t(m) < MaterialRecords.size(); }

// Rounds before clamping, so values outside 0..1 end at 0 or 255 instead of wrapping; 0.975 gives
// 248.625 and so 249.
std::uint8_t ToByte(double value) { return std::uint8_t(std::clamp(std::nearbyint(value * 255), 0.0, 255.0)); }

// The facet shows the material's UV bitmap: its colour channel is on and
// loaded, it maps by UV, the object has UV coordinates for the slot and
// the facing value passes the projection variant. Fills the bitmap fields.
bool ShowsUvBitmap(int object, int slot, int material, const FacetShadingQuery& query, FacetShading& out) {
  if (!query.TexturesShown || !ValidMaterial(material)) return false;
  const std::size_t m = std::size_t(material);
  const MaterialRecord& record = MaterialRecords[m];
  const MaterialBitmapChannel& colour = MaterialBitmaps[m][BitmapColour];
  if (record.Kind == 0 || !colour.On || MaterialBitmapMapping[m].Projection != 4) return false;
  const std::uint32_t uv = ObjectUvFlags[std::size_t(object)];
  // Bit 0 stands for the object's own UV set and bit n for that of slot n. With flags 101
  // (binary), slot 2 uses its own set, while slot 1 falls back to the object's.
  const bool slotUv = slot > 0 && (uv >> slot & 1u) != 0;
  if (!slotUv && (uv & 1u) == 0) return false;
  if (colour.Pixels == nullptr) return false;
  const int variant = MaterialBitmapMapping[m].ProjectionSubMode;
  // Variant 0 takes only negative facing values and variant 1 only positive ones, so a value of
  // exactly 0 passes neither. Other variants, the default 2 among them, show the bitmap on both
  // sides.
  if ((variant == 0 && !(query.Facing < 0)) || (variant == 1 && !(query.Facing > 0))) return false;
  // Nothing is written before every test has passed: SetHitMaterialParameters goes on with the
  // same record after a false result and needs it unchanged.
  out.BitmapPixels = colour.Pixels;
  out.BitmapWidth = colour.Width;
  out.BitmapHeight = colour.Height;
  out.SlotUv = slotUv;
  return true;
}

double MaterialTransparency(int material, const FacetShadingQuery& query) {
  const MaterialRecord& r = MaterialRecords[std::size_t(material)];
  // The flag has to be tested because the stored value defaults to 1.0; without it a fresh
  // material would be fully transparent.
  return r.TransparentOn && query.TransparencyOn ? double(r.Transparency) : 0.0;
}

void ApplyParticleFade(const FacetShadingQuery& query, FacetShading& out) {
  if (!query.ParticleFade || !(query.Lifetime > 0)) return;
  const double lived = (query.Lifetime - query.Remaining) / query.Lifetime;
  if (!(lived > query.FadeStart)) return;
  const double span = query.Lifetime - query.Lifetime * query.FadeStart;
  // A FadeStart of 1 makes the span zero, and a negative Remaining still passes the test above;
  // this keeps the division from happening.
  if (!(span > 0)) return;
  const double t = std::clamp(query.Remaining / span, 0.0, 1.0), a = 1 - t;
  out.Transparency += (1 - out.Transparency) * a;
  out.Reflection *= t;
  out.MirrorReflection *= t;
  out.Gleam *= t;
  if (out.Textured) {
    // A textured facet keeps its Colour; the caller gets the fade amount, 0 to 1, to apply to the
    // bitmap itself.
    out.Fade = 1 - t;
    out.FadeOn = true;
    if (out.MaskOn || out.AlphaOn) {
      // Blends towards white on the byte scale, then divides by 255 because ToByte expects 0..1.
      // With t 0.25, a byte of 100 becomes 25 + 191.25 = 216.
      for (std::uint8_t& byte : out.BackgroundColour) byte = ToByte((t * byte + 255 * a) / 255);
      out.BackgroundTransparency += (1 - out.BackgroundTransparency) * a;
    }
  } else {
    for (double& c : out.Colour) c = a + t * c;
  }
}

}  // namespace

int LayerStackObject(int object) {
  if (!ValidObject(object)) return object;
  const int reference = ObjectRecords[std::size_t(object)].TextureReferenceObject;
  // A reference to itself, outside the scene or to an object that refers
  // on is ignored, so that no chain or cycle is followed.
  if (reference < 1 || reference > ObjectCount || reference == object || !ValidObject(reference)) return object;
  // The clamp keeps the index valid whatever the current group number is. A reference object
  // hidden in that group lends no layers.
  if (ObjectShownInGroup[std::size_t(reference)][std::size_t(std::clamp<int>(CurrentObjectGroup, 1, ObjectGroupCount))] == 0)
    return object;
  return reference;
}

int MaterialSlotForFacet(int object, std::uint32_t groupBits) {
  if (!ValidObject(object)) return 0;
  const int kind = ObjectKind[std::size_t(object)];
  if (kind != KindMesh && kind != KindNurbsPatch) return 0;
  // Bit 0 belongs to no group slot, so a facet with only that bit set takes the whole-object slot
  // 0.
  if ((groupBits >> 1) == 0) return 0;
  const int groups = std::min<int>(ObjectRecords[std::size_t(object)].NamedGroupCount, MaterialSlotCount - 1);
  // Shifting a 32-bit value by 32 or more is undefined, hence the second limit. With bits 2 and 3
  // set and slot 2 empty, the result is slot 3.
  for (int slot = 1; slot <= groups && slot < 32; ++slot)
    if ((groupBits >> slot & 1u) != 0 &&
        MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][std::size_t(slot)]) > 0)
      return slot;
  return 0;
}

void SetHitMaterialParameters(int object, std::uint32_t groupBits, const FacetShadingQuery& query,
                              FacetShading& out) {
  // A record reused from another facet must not keep its bitmap pointers or flags; the early
  // returns below rely on these defaults.
  out = FacetShading{};
  if (!ValidObject(object)) return;
  const ObjectRecord& record = ObjectRecords[std::size_t(object)];
  // Fire and null objects return before ApplyParticleFade, so their values never fade.
  if (record.FireObject) {
    out.Colour = FireColour;
    out.Transparency = 0.5;
    out.Gleam = 0.6;
    return;
  }
  if (record.IsNullObject) {
    out.Colour = HelperColour;
    return;
  }
  const int source = LayerStackObject(object);
  // Group slots apply only to an object drawn through its own layers.
  const int slot = source == object ? MaterialSlotForFacet(object, groupBits) : 0;
  const void* block = ObjectMaterialLayers[std::size_t(source)][std::size_t(slot)];
  const int layers = MaterialLayerCount(block);
  // Layer index 0 is the bottom and layers - 1 the top, so the top layer is tried first.
  int material = layers > 0 ? GetMaterialLayerEntry(block, layers - 1).Material : 0;
  if (layers == 0 || !ValidMaterial(material)) {
    ApplyParticleFade(query, out);
    return;
  }
  if (ShowsUvBitmap(source, slot, material, query, out)) {
    out.Textured = true;
    const std::size_t m = std::size_t(material);
    const BitmapMappingRecord& mapping = MaterialBitmapMapping[m];
    if (mapping.MaskOn) {
      out.MaskOn = true;
      // The colour is packed as 0x00BBGGRR: 0xFF8000 gives red 0, green 128 and blue 255.
      out.MaskColour = {std::uint8_t(mapping.MaskColour & 0xFF), std::uint8_t(mapping.MaskColour >> 8 & 0xFF),
                        std::uint8_t(mapping.MaskColour >> 16 & 0xFF)};
      // Brings hundredths to the byte scale: 20 becomes 51 and 100 becomes 255.
      out.MaskTolerance = int(std::nearbyint(mapping.MaskTolerance * 2.55));
    }
    const MaterialBitmapChannel& alpha = MaterialBitmaps[m][BitmapAlpha];
    if (alpha.On && alpha.Pixels != nullptr) {
      out.AlphaOn = true;
      out.AlphaPixels = alpha.Pixels;
      out.AlphaWidth = alpha.Width;
      out.AlphaHeight = alpha.Height;
    }
  } else if (layers > 1) {
    const int bottom = GetMaterialLayerEntry(block, 0).Material;
    if (ValidMaterial(bottom)) {
      // Once the top layer shows no bitmap, the bottom material supplies all the shading values,
      // whether or not it has a bitmap itself.
      material = bottom;
      FacetShading probe;
      // Only the bitmap fields are taken over from the probe. Mask and alpha stay off on this
      // path, so no background is filled in below.
      if (ShowsUvBitmap(source, slot, bottom, query, probe)) {
        out.Textured = true;
        out.BitmapPixels = probe.BitmapPixels;
        out.BitmapWidth = probe.BitmapWidth;
        out.BitmapHeight = probe.BitmapHeight;
        out.SlotUv = probe.SlotUv;
      }
    }
  }
  const std::size_t m = std::size_t(material);
  const MaterialRecord& r = MaterialRecords[m];
  out.Colour = MaterialColour1[m];
  out.Transparency = MaterialTransparency(material, query);
  if (record.CmpMatOn) {
    out.MirrorReflection = 0;
    out.Gleam = 0;
  } else {
    out.Reflection = r.Reflection;
    out.Specular = {r.SpecularColour[0], r.SpecularColour[1], r.SpecularColour[2]};
    // Shininess 0.01 gives 25.75, the default of the record, and shininess 1 gives 1.
    out.HighlightExponent = 26.0 - 25.0 * double(r.Shininess);
    out.MirrorReflection = r.Reflection;
    out.Gleam = r.GleamOn && !record.AreaLightOn ? double(r.Gleaming) : 0.0;
  }
  // Only a textured top layer gets here. The bottom layer shows through its gaps, or the
  // material's own colour when it is the single layer. This must precede the fade, which blends
  // these background values.
  if (out.MaskOn || out.AlphaOn) {
    int backgroundMaterial = material;
    if (layers > 1) backgroundMaterial = GetMaterialLayerEntry(block, 0).Material;
    if (!ValidMaterial(backgroundMaterial)) backgroundMaterial = material;
    const auto& c = MaterialColour1[std::size_t(backgroundMaterial)];
    out.BackgroundColour = {ToByte(c[0]), ToByte(c[1]), ToByte(c[2])};
    out.BackgroundTransparency = MaterialTransparency(backgroundMaterial, query);
  }
  ApplyParticleFade(query, out);
}

std::array<double, 3> GetObjectDisplayColour(int object) {
  if (!ValidObject(object)) return {1, 1, 1};
  if (ObjectRecords[std::size_t(object)].FireObject) return FireColour;
  if (ObjectRecords[std::size_t(object)].IsNullObject) return HelperColour;
  const void* block = ObjectMaterialLayers[std::size_t(LayerStackObject(object))][0];
  if (MaterialLayerCount(block) == 0) return {1, 1, 1};
  const int m = GetMaterialLayerEntry(block, 0).Material;
  return ValidMaterial(m) ? MaterialColour1[std::size_t(m)] : std::array<double, 3>{1, 1, 1};
}

bool GetObjectGlow(int object, std::array<double, 3>& colour, int& radius, bool& overlay) {
  colour = {0, 0, 0};
  radius = 0;
  overlay = false;
  if (!ValidObject(object)) return false;
  // The halo comes from the object's own layers; LayerStackObject is not consulted here.
  const void* block = ObjectMaterialLayers[std::size_t(object)][0];
  const int layers = MaterialLayerCount(block);
  std::array<double, 4> result{};
  for (int k = 0; k < layers; ++k) {
    const MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
    // A layer without a halo takes part as black with radius 0, so it weakens the glow of the
    // layers below it.
    std::array<double, 4> halo{};
    if (ValidMaterial(entry.Material)) {
      const MaterialHaloRecord& h = MaterialHalo[std::size_t(entry.Material)];
      if (h.On) {
        halo = {h.Colour[0], h.Colour[1], h.Colour[2], double(h.Radius)};
        if (h.Overlay) overlay = true;
      }
    }
    const double alpha = entry.EffectiveAlpha;
    // Alpha is the weight of what lies below: radius 10 under radius 20 with alpha 0.25 gives 0.75
    // x 20 + 0.25 x 10 = 17.5. The bottom layer, or one with alpha 0, replaces the result
    // outright.
    if (k == 0 || !(alpha > 0)) {
      result = halo;
    } else {
      for (int i = 0; i < 4; ++i) result[std::size_t(i)] = (1 - alpha) * halo[std::size_t(i)] + alpha * result[std::size_t(i)];
    }
  }
  colour = {result[0], result[1], result[2]};
  // A nearly black halo counts as none. The colour and overlay outputs may already be set at this
  // point, so callers must go by the return value.
  if (std::max({colour[0], colour[1], colour[2]}) <= 0.005) return false;
  radius = int(std::nearbyint(result[3]));
  return radius > 0;
}

}  // namespace hv
