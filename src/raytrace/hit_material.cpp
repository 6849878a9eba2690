// The material at a hit (hit_material.h).
//
// Contents: slot / volume layer / blending / evaluation / transparency tests
// / texture-space point
#include "raytrace/hit_material.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "core/particle_systems.h"
#include "materials/material_table.h"
#include "raytrace/mapping_frames.h"
#include "raytrace/ray_context.h"

namespace hv {

namespace {

// Decides whether a hit has a usable facet: with PointSpheresOn at 1 even a mesh or patch is
// treated as a hit without one, so it gets slot 0 and the axis-frame texture point.
bool IsFacetObject(int o) {
  const int kind = ObjectKind[o];
  return (kind == KindMesh || kind == KindNurbsPatch) && ObjectRecords[o].PointSpheresOn != 1;
}

// A particle copy object (layout in core/particle_systems.h): n blocks of
// the source's points and the copy state points, then the object state
// points; its facets are the source's facets once per copy.
struct ParticleHit {
  int Source = 0;
  int SourceFacet = 0;
  std::int32_t DataPoint = 0;  // the first state point of the struck copy
};

// Maps a struck facet of a particle copy back to its source. Returns false, leaving hit untouched,
// for other objects and whenever the facet, point or block ranges do not fit; the caller then
// treats the object as an ordinary one.
bool ParticleHitOf(int object, int facet, ParticleHit& hit) {
  if (!IsParticleInstance(object)) return false;
  const int source = ObjectRecords[object].SourceObject;
  if (source < 1 || source > ObjectCount || source == object) return false;
  const std::int32_t facets = ObjectFacetCount[source];
  const std::int32_t first = ObjectFirstPoint[object], last = ObjectLastPoint[object];
  if (facets < 1 || facet < ObjectFirstFacet[object] || facet > ObjectLastFacet[object] ||
      last - ObjectStatePoints + 1 < first)
    return false;
  const std::int32_t perCopy = ParticleBlockSize(object);
  if (perCopy <= CopyStatePoints) return false;
  // Counted from 1, so dividing by perCopy gives the copy's number from 0. With first = 101 and
  // perCopy = 20, corner 125 has local 25 and lies in copy 1, whose block is points 121 to 140;
  // data is then 141 - CopyStatePoints, the start of the state points at the block's end.
  const std::int32_t local = FacetV1[facet] - first + 1;
  const std::int32_t data = first + (local / perCopy + 1) * perCopy - CopyStatePoints;
  if (local < 1 || data + CopyIntensityPoint > last) return false;
  hit.Source = source;
  // Facets repeat once per copy, so the remainder finds the place in the source. With 12 source
  // facets starting at 1 and copies starting at 500, facet 530 gives 30 % 12 = 6, source facet 7.
  hit.SourceFacet = (facet - ObjectFirstFacet[object]) % facets + ObjectFirstFacet[source];
  hit.DataPoint = data;
  return true;
}

// A copy with fading on fades linearly from its system's fade start to a
// clear, white-filtered surface at the end of its life.
void FadeParticleCopy(RayContext& c, int object) {
  const int s = ObjectRecords[object].ParticleSystemIndex;
  if (s < 1 || s > ParticleSystemCapacity) return;
  const ParticleSystemRecord& system = ParticleSystemRecords[static_cast<std::size_t>(s)];
  if (system.FadeOut == 0 || ParticleSystemArrays.Lifetime[static_cast<std::size_t>(s)] == 0) return;
  // The first state point holds the whole life in y and what is left of it in x.
  const double life = std::nearbyint(PointDisplayY[c.ParticleDataPoint]);
  const double left = std::nearbyint(PointDisplayX[c.ParticleDataPoint]);
  const double f = system.FadeOutStart;
  // The fade begins once the elapsed share exceeds f; the last test keeps the divisor below
  // positive when f is 1 or more.
  if (!(life > 0) || !((life - left) / life > f) || !(life - f * life > 0)) return;
  // g runs from 1 at the fade start to 0 at the end of life. Life 100, f = 0.8 and 10 left give 10
  // / (100 - 80) = 0.5, a surface halfway to clear.
  const double g = std::clamp(left / (life - f * life), 0.0, 1.0);
  c.Transparency = c.Transparency + (1 - c.Transparency) * (1 - g);
  c.RefractionIndex = c.RefractionIndex * g + (1 - g);
  c.FresnelFactor *= g;
  c.Reflection *= g;
  c.ReflectionAmount *= g;
  c.Gleam *= g;
  for (int k = 0; k < 3; ++k) c.SurfaceColour[k] = c.SurfaceColour[k] * g + (1 - g);
}

}  // namespace

// Relies on ParticleDataPoint as EvaluateHitMaterial sets it for the current hit; for hits on
// other objects it does nothing.
void ApplyParticleIntensity(RayContext& c) {
  if (c.HitOnParticleInstance == 0 || c.ParticleDataPoint < 1) return;
  const double factor = PointDisplayZ[c.ParticleDataPoint + CopyIntensityPoint];
  if (factor == 1) return;
  for (int k = 0; k < 3; ++k) c.SurfaceColour[k] *= factor;
}

namespace {

// The output values the layers blend, in one record.
struct SurfaceValues {
  Coords3 Colour{1, 1, 1};
  double Transparency = 0;
  double RefractionIndex = 1;
  double FresnelFactor = 0;
  double Reflection = 0;
  Coords3 HighlightColour{1, 1, 1};
  double HighlightExponent = 26;
  double ReflectionAmount = 0;
  double Gleam = 0;
};

// Filled by position: the order here must match the fields of SurfaceValues, or values of the same
// type would change places unnoticed.
SurfaceValues ReadValues(const RayContext& c) {
  return {c.SurfaceColour, c.Transparency,    c.RefractionIndex,   c.FresnelFactor, c.Reflection,
          c.HighlightColour, c.HighlightExponent, c.ReflectionAmount, c.Gleam};
}

void WriteValues(RayContext& c, const SurfaceValues& v) {
  c.SurfaceColour = v.Colour;
  c.Transparency = v.Transparency;
  c.RefractionIndex = v.RefractionIndex;
  c.FresnelFactor = v.FresnelFactor;
  c.Reflection = v.Reflection;
  c.HighlightColour = v.HighlightColour;
  c.HighlightExponent = v.HighlightExponent;
  c.ReflectionAmount = v.ReflectionAmount;
  c.Gleam = v.Gleam;
}

// The layer defaults over whatever index and Fresnel factor were held.
void WriteDefaults(RayContext& c) {
  c.SurfaceColour = {1, 1, 1};
  c.Transparency = 0;
  c.Reflection = 0;
  c.HighlightColour = {1, 1, 1};
  c.HighlightExponent = 26;
  c.ReflectionAmount = 0;
  c.Gleam = 0;
}

// Picks the lowest-numbered group that the facet belongs to and that has layers; slot 0 is the
// object's own material. Flag bit 0 names no group. With bits 2 and 3 set and no layers in slot 2,
// the answer is 3.
int MaterialSlot(int o, int materialObject, int facet, bool onFacet) {
  if (!onFacet || materialObject != o) return 0;
  const std::uint32_t bits = FacetFlags[facet];
  if ((bits >> 1) == 0) return 0;
  const int groups = ObjectRecords[o].NamedGroupCount;
  for (int n = 1; n <= groups && n < MaterialSlotCount; ++n)
    if (((bits >> n) & 1) != 0 && ObjectMaterialLayers[o][static_cast<std::size_t>(n)] != nullptr)
      return n;
  return 0;
}

Coords3 Lerp(const Coords3& a, const Coords3& b, double i, double h) {
  return {a[0] * i + b[0] * h, a[1] * i + b[1] * h, a[2] * i + b[2] * h};
}

// Transparency-style blend of a layer value over the value below.
double BlendPartial(double layer, double below, double i, double h, bool& tookBelow,
                    bool& mixed) {
  // The flags tell the caller whose refraction index belongs to the result: mixed when both are
  // transparent, tookBelow when just the lower one is, neither when the layer's own index stands.
  tookBelow = mixed = false;
  if (layer > 0 && below > 0) {
    mixed = true;
    return layer * i + below * h;
  }
  if (layer > 0) return layer * i;
  if (below > 0) {
    tookBelow = true;
    return below * h;
  }
  return 0;
}

// Blends the layer now held in c over the values below it and leaves the result in c. Here alpha
// is the share of what lies below: 0 is a covering layer, 1 an invisible one.
void BlendLayer(RayContext& c, const SurfaceValues& below, bool bitmap) {
  // With h = 0.25, a layer transparency of 0.8 over 0.4 gives 0.8 * 0.75 + 0.4 * 0.25 = 0.7.
  const double h = c.AlphaMapUsed ? c.MapAlpha : double{c.LayerEffectiveAlpha};
  // A bitmap layer that supplied no channel leaves the context as it is.
  if (bitmap && !c.BitmapChannelUsed) return;
  if (h <= 0) return;
  const double i = 1 - h;
  const bool colourMap = !bitmap || c.ColourMapUsed;
  if (colourMap) c.SurfaceColour = Lerp(c.SurfaceColour, below.Colour, i, h);
  // A colour map blends the transparency too, even without a transparency map, so an opaque
  // picture covers a clear layer beneath it.
  if (!bitmap || c.ColourMapUsed || c.TransparencyMapUsed) {
    bool tookBelow = false, mixed = false;
    c.Transparency = BlendPartial(c.Transparency, below.Transparency, i, h, tookBelow, mixed);
    // Index and Fresnel factor are averaged just when both sides are transparent. An opaque layer
    // does not set them (SetMaterialPlainValues), so averaging with it would bring in a value left
    // from elsewhere.
    if (mixed) {
      c.RefractionIndex = c.RefractionIndex * i + below.RefractionIndex * h;
      c.FresnelFactor = c.FresnelFactor * i + below.FresnelFactor * h;
    } else if (tookBelow) {
      c.RefractionIndex = below.RefractionIndex;
      c.FresnelFactor = below.FresnelFactor;
    }
    // Traces under one percent become exactly 0, so later tests for a value above 0 treat the
    // surface as opaque.
    if (c.Transparency < 0.01) c.Transparency = 0;
  }
  if (!bitmap || c.ColourMapUsed || c.ReflectionMapUsed) {
    bool tookBelow = false, mixed = false;
    c.Reflection = BlendPartial(c.Reflection, below.Reflection, i, h, tookBelow, mixed);
    if (c.Reflection < 0.01) c.Reflection = 0;
    if (colourMap) c.HighlightExponent = c.HighlightExponent * i + below.HighlightExponent * h;
    c.ReflectionAmount = c.ReflectionAmount * i + below.ReflectionAmount * h;
    // The highlight colour is mixed just where something reflects; otherwise the layer's own
    // stays.
    if (c.ReflectionAmount > 0 || c.Reflection > 0)
      c.HighlightColour = Lerp(c.HighlightColour, below.HighlightColour, i, h);
  }
  if (colourMap) c.Gleam = c.Gleam * i + below.Gleam * h;
}

}  // namespace

// ---- Volume layer ------------------------------------------------------------

void SetMaterialPlainValues(int thread, int material, int object) {
  // RefractionIndex and FresnelFactor are written for a transparent material alone; otherwise they
  // keep what the context held, and BlendLayer allows for that.
  RayContext& c = RayContexts[thread];
  const MaterialRecord& m = MaterialRecords[static_cast<std::size_t>(material)];
  c.Transparency = 0;
  if (Trace.TransparencyOn && m.TransparentOn) {
    c.Transparency = m.Transparency;
    c.RefractionIndex = m.Density;
    c.FresnelFactor = m.FresnelReflectance;
  }
  c.Reflection = (m.ReflectionOn && Trace.ReflectionOn) ? double{m.Reflection} : 0.0;
  // Shininess 0 gives exponent 26 and shininess 1 gives 1.
  c.HighlightExponent = 26 - 25 * double{m.Shininess};
  // Unlike Reflection above, this amount ignores both the material's reflection switch and the
  // render's.
  c.ReflectionAmount = m.Reflection;
  c.HighlightColour = {m.SpecularColour[0], m.SpecularColour[1], m.SpecularColour[2]};
  c.Gleam = (ObjectRecords[object].AreaLightOn || !m.GleamOn) ? 0.0 : double{m.Gleaming};
}

void EvaluateVolumeLayer(int thread, const MaterialLayerEntry& entry, int object, int facet,
                         int sourceFacet, int material, bool full, double distance,
                         const Coords3& point, const Coords3& normal, double facing) {
  // The order matters: plain values and first colour come first as the base, the pattern call may
  // then replace them, and the particle intensity scales whatever colour results.
  RayContext& c = RayContexts[thread];
  c.BumpPresent = 0;
  c.DetailWeight = 1;
  SetMaterialPlainValues(thread, material, object);
  const std::size_t k = static_cast<std::size_t>(material);
  c.SurfaceColour = k < MaterialColour1.size() ? MaterialColour1[k] : Coords3{1, 1, 1};
  if (Trace.TexturesOn != 0 && VolumePatternCall != nullptr)
    VolumePatternCall(thread, entry, object, facet, sourceFacet, material, full, distance, point,
                      normal, facing);
  // Scales this layer's own colour before BlendLayer mixes in the colour below, so lower layers
  // are not dimmed a second time. A practically clear layer keeps its colour, which acts as its
  // filter.
  if (c.Transparency <= 0.997) ApplyParticleIntensity(c);
}

// ---- Layer copies --------------------------------------------------------------

namespace {

// The copies in order of object and slot; LayerCopyFirst[object][slot] is
// the first of the block's entries there (-1 none) and LayerCopyBlock the
// block it was copied from.
std::vector<MaterialLayerEntry> LayerCopies;
// Indices rather than pointers. The contents count only while LayerCopiesMade is true and for
// objects up to LayerCopyObjects; dropping the copies does not reset them.
PerObject<std::array<std::int32_t, MaterialSlotCount>> LayerCopyFirst;
PerObject<std::array<const void*, MaterialSlotCount>> LayerCopyBlock{};
bool LayerCopiesMade = false;
int LayerCopyObjects = 0;
// Past this many entries the rest of the blocks are read as they are.
constexpr std::size_t LayerCopyLimit = 1 << 16;

// The aligned entries of the block in the slot, or nullptr.
const MaterialLayerEntry* CopiedLayers(int object, int slot, const void* block) {
  // The block pointer must still be the one copied from, so a slot given another block since then
  // falls back to reading that block directly. The returned pointer holds until the copies are
  // dropped or made again.
  if (!LayerCopiesMade || object < 0 || object > LayerCopyObjects) return nullptr;
  const std::size_t o = static_cast<std::size_t>(object), g = static_cast<std::size_t>(slot);
  const std::int32_t first = LayerCopyFirst[o][g];
  if (first < 0 || LayerCopyBlock[o][g] != block) return nullptr;
  return LayerCopies.data() + first;
}

}  // namespace

// Counts the entries first, reserves once, then copies. LayerCopiesMade is set last, so leaving
// early simply means that no copies are used.
void CopyMaterialLayersForRender() {
  DropMaterialLayerCopies();
  const int objects = std::min(ObjectCount, ObjectSlotCount - 1);
  std::size_t total = 0;
  for (int o = 0; o <= objects; ++o)
    for (const void* block : ObjectMaterialLayers[static_cast<std::size_t>(o)])
      total += static_cast<std::size_t>(MaterialLayerCount(block));
  try {
    LayerCopies.reserve(std::min(total, LayerCopyLimit));
  } catch (const std::bad_alloc&) {
    return;  // every block is read as it is
  }
  for (int o = 0; o <= objects; ++o) {
    auto& first = LayerCopyFirst[static_cast<std::size_t>(o)];
    auto& from = LayerCopyBlock[static_cast<std::size_t>(o)];
    first.fill(-1);
    from.fill(nullptr);
    for (int g = 0; g < MaterialSlotCount; ++g) {
      const void* block = ObjectMaterialLayers[static_cast<std::size_t>(o)][static_cast<std::size_t>(g)];
      const int layers = MaterialLayerCount(block);
      // Staying within the reserved capacity means push_back never has to allocate here. A block
      // that does not fit is skipped whole and keeps -1, while a smaller one after it may still
      // fit.
      if (layers == 0 || LayerCopies.size() + static_cast<std::size_t>(layers) > LayerCopies.capacity()) continue;
      first[static_cast<std::size_t>(g)] = static_cast<std::int32_t>(LayerCopies.size());
      from[static_cast<std::size_t>(g)] = block;
      for (int k = 0; k < layers; ++k) LayerCopies.push_back(GetMaterialLayerEntry(block, k));
    }
  }
  LayerCopyObjects = objects;
  LayerCopiesMade = true;
}

// Clearing the flag is what disables the copies, as CopiedLayers tests it first; the vector keeps
// its memory for the next render.
void DropMaterialLayerCopies() {
  LayerCopies.clear();
  LayerCopiesMade = false;
}

// ---- Evaluation --------------------------------------------------------------

void EvaluateHitMaterial(int thread, int object, int facet, bool full, double distance,
                         const Coords3& point, const Coords3& normal, double facing,
                         const Coords3* unitNormal) {
  // Finds the object and slot whose layers apply, then runs through the layers from the first up,
  // each evaluated into c and blended over the result so far. Bump is gathered on the side and
  // applied once at the end, and particle fading comes last, on the finished surface.
  RayContext& c = RayContexts[thread];
  // Cleared for each hit, since the context is reused and ApplyParticleIntensity would otherwise
  // scale by an earlier copy's state point.
  c.HitOnParticleInstance = 0;
  c.ParticleDataPoint = 0;
  int materialObject = object;
  int sourceFacet = facet;
  int slot = 0;
  // A particle copy wears its source object's material: the struck facet
  // stands for the source facet of the same place in its copy.
  if (ParticleHit hit; ParticleHitOf(object, facet, hit)) {
    c.HitOnParticleInstance = -1;
    c.ParticleDataPoint = hit.DataPoint;
    c.HitOnFacet = -1;
    materialObject = hit.Source;
    sourceFacet = hit.SourceFacet;
    // The source is passed as both objects, so the facet's groups are looked up in the source's
    // own flags and layers.
    slot = MaterialSlot(materialObject, materialObject, sourceFacet, true);
  } else {
    // An object that refers to another's layers holds its own copy of
    // them, placed on it (CopyReferencedMaterialLayers): the reference's
    // own blocks would put the textures where the reference stands.
    c.HitOnFacet = IsFacetObject(object) ? -1 : 0;
    slot = MaterialSlot(object, materialObject, facet, c.HitOnFacet != 0);
  }
  c.MaterialObject = materialObject;
  c.MaterialSlotInUse = slot;
  if (ObjectRecords[object].CmpMatOn) full = false;
  const void* block = ObjectMaterialLayers[materialObject][static_cast<std::size_t>(slot)];
  const int layers = MaterialLayerCount(block);
  // Without layers the surface is plain opaque white; the refraction index, Fresnel factor and
  // normal stay as held.
  if (layers == 0) {
    c.SurfaceColour = {1, 1, 1};
    c.Reflection = 0;
    c.Transparency = 0;
    c.HighlightExponent = 26;
    c.ReflectionAmount = 0;
    c.Gleam = 0;
    // A copy of an object without materials still dims with its intensity.
    ApplyParticleIntensity(c);
  } else {
    WriteDefaults(c);
    // The first layer has these defaults beneath it, so its alpha lets opaque white through.
    SurfaceValues below = ReadValues(c);
    Coords3 n = normal;
    if (unitNormal != nullptr) {
      n = *unitNormal;
    } else {
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (length > 1e-9) n = {n[0] / length, n[1] / length, n[2] / length};
    }
    c.TexturePointReady = 0;
    Coords3 bump{};
    bool bumped = false;
    const MaterialLayerEntry* copies = CopiedLayers(materialObject, slot, block);
    // Evaluates and blends one layer. An early return leaves both the surface values and below
    // alone, as if the layer were absent.
    auto evaluate = [&](int k, const MaterialLayerEntry& entry) {
      c.LayerAlpha = entry.Alpha;
      c.LayerEffectiveAlpha = entry.EffectiveAlpha;
      const int material = entry.Material;
      if (material < 1 || material > MaterialCount ||
          material >= static_cast<int>(MaterialRecords.size()))
        return;
      const std::size_t mk = static_cast<std::size_t>(material);
      const double textureScale = mk < MaterialTextureScale.size() ? MaterialTextureScale[mk] : 1;
      c.LayerScale = entry.Scale * textureScale;
      c.TexelSizeA = entry.BitmapScale1;
      c.TexelSizeB = entry.BitmapScale2;
      // Fully see-through: blending would give back just the values below, so the evaluation is
      // saved.
      if (entry.EffectiveAlpha == 1.0f) return;
      const bool bitmap = MaterialRecords[mk].Kind != 0;
      // Weight of the layer's bump: the share left after the alpha added on top of the layer's
      // own. Alpha 0.2 and effective alpha 0.6 give 1 - 0.4 / 0.8 = 0.5, which a bitmap layer
      // squares to 0.25.
      double w = entry.Alpha == entry.EffectiveAlpha
                     ? 1.0
                     : 1 - (double{entry.EffectiveAlpha} - entry.Alpha) / (1 - double{entry.Alpha});
      c.AlphaMapUsed = 0;
      c.BumpPresent = 0;
      if (bitmap) {
        w *= w;
        // Must be cleared before the call: with textures off or no evaluator installed the flags
        // stay 0, and BlendLayer then skips the layer instead of using the previous one's
        // channels.
        c.BitmapChannelUsed = c.ColourMapUsed = c.ReflectionMapUsed = c.TransparencyMapUsed = 0;
        if (Trace.TexturesOn == 1 && EvaluateBitmapLayerCall != nullptr)
          EvaluateBitmapLayerCall(thread, entry, object, facet, sourceFacet, material, full,
                                  distance, point, n, facing);
      } else {
        EvaluateVolumeLayer(thread, entry, object, facet, sourceFacet, material, full, distance,
                            point, n, facing);
      }
      BlendLayer(c, below, bitmap);
      if (c.BumpPresent) {
        bumped = true;
        // Bumps add up and are not covered by later layers; an upper layer does not hide the
        // relief of a lower one.
        for (int a = 0; a < 3; ++a) bump[a] += w * c.BumpVector[a];
      }
      // The blended result becomes the ground for the next layer; after the last one nobody reads
      // it.
      if (k + 1 < layers) below = ReadValues(c);
    };
    for (int k = 0; k < layers; ++k) {
      if (copies != nullptr) {
        evaluate(k, copies[k]);
      } else {
        const MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
        evaluate(k, entry);
      }
    }
    if (bumped) {
      // The result is not unit length: normal (0, 0, 1) with bump (0.2, 0, 0) gives (0.3, 0, 1). A
      // sum of exactly zero is dropped, leaving Normal as it was.
      const Coords3 b{n[0] + 1.5 * bump[0], n[1] + 1.5 * bump[1], n[2] + 1.5 * bump[2]};
      if (b[0] != 0 || b[1] != 0 || b[2] != 0) c.Normal = b;
    }
    if (ObjectRecords[object].CmpMatOn) {
      c.Reflection = 0;
      c.ReflectionAmount = 0;
      c.Gleam = 0;
    }
  }
  if (c.HitOnParticleInstance != 0) FadeParticleCopy(c, object);
}

// ---- Transparency tests --------------------------------------------------------

bool IsHitFullyTransparentAtHit(int thread, int object, int facet, double distance,
                                const Coords3& point, const Coords3& normal, double facing) {
  // Runs the full evaluation in the thread's context, then puts back the surface values and
  // Normal, so a caller in the middle of shading keeps its surface. Other fields, such as
  // MaterialSlotInUse and ParticleDataPoint, stay as this hit set them.
  RayContext& c = RayContexts[thread];
  const SurfaceValues saved = ReadValues(c);
  const Coords3 savedNormal = c.Normal;
  // Turned round when facing is positive; the shadow test below passes the normal as it came.
  const Coords3 n = facing > 0 ? Coords3{-normal[0], -normal[1], -normal[2]} : normal;
  EvaluateHitMaterial(thread, object, facet, false, distance, point, n, facing);
  // The limit loosens with depth: 0.993 at ray level 0, 0.978 at level 3. Clear also demands an
  // index near 1, no reflection and a white colour, so that skipping the surface changes next to
  // nothing.
  const double o = 0.998 - 0.005 * (c.RayLevel + 1);
  const bool clear = c.Transparency > o && c.RefractionIndex <= 1.005 &&
                     c.ReflectionAmount <= 0.01 && c.Reflection <= 0.01 &&
                     c.SurfaceColour[0] > o && c.SurfaceColour[1] > o && c.SurfaceColour[2] > o;
  WriteValues(c, saved);
  c.Normal = savedNormal;
  return clear;
}

bool IsShadowHitTransparentAtHit(int thread, int object, int facet, double distance,
                                 const Coords3& point, const Coords3& normal, double facing) {
  // Borrows the context like the test above and restores the same values, but has a side effect: a
  // tinted hit adds a filter to the thread's list.
  RayContext& c = RayContexts[thread];
  const SurfaceValues saved = ReadValues(c);
  const Coords3 savedNormal = c.Normal;
  EvaluateHitMaterial(thread, object, facet, false, distance, point, normal, facing);
  const double l = 0.995 - 0.005 * (c.RayLevel + 1);
  const double t = c.Transparency;
  const Coords3 colour = c.SurfaceColour;
  WriteValues(c, saved);
  c.Normal = savedNormal;
  // Up to 5 percent transparency counts as opaque and blocks the light.
  if (!(t > 0.05)) return false;
  const bool clear = t >= l && colour[0] >= l && colour[1] >= l && colour[2] >= l;
  // A nearly clear hit needs no filter. Others store transparency times colour: 0.5 with colour
  // (1, 0.4, 0) gives (0.5, 0.2, 0). The count rises first, so entries start at index 1; once
  // MaxShadowFilters is reached the hit still passes but records nothing.
  if (!clear && c.ShadowFilterCount < MaxShadowFilters) {
    c.ShadowFilterRecorded = 1;
    ++c.ShadowFilterCount;
    ShadowFilterList[static_cast<std::size_t>(thread)][static_cast<std::size_t>(c.ShadowFilterCount)] =
        {t * colour[0], t * colour[1], t * colour[2]};
  }
  return true;
}

// ---- Texture-space point ---------------------------------------------------------

void ComputeTextureSpacePoint(int thread, int object, int facet, int sourceFacet, bool full,
                              const Coords3& point, const Coords3& normal, double facing) {
  // Needs HitOnFacet from EvaluateHitMaterial for the same hit. On a facet the point's corner
  // weights are found in the displayed triangle and applied to the rest-frame triangle, so
  // textures follow a deformed mesh. Without a facet the point is carried over by the object's
  // axis matrix.
  RayContext& c = RayContexts[thread];
  if (c.HitOnFacet) {
    const int i1 = FacetV1[facet], i2 = FacetV2[facet], i3 = FacetV3[facet];
    const Coords3 p1{PointDisplayX[i1], PointDisplayY[i1], PointDisplayZ[i1]};
    const Coords3 e2{PointDisplayX[i2] - p1[0], PointDisplayY[i2] - p1[1], PointDisplayZ[i2] - p1[2]};
    const Coords3 e3{PointDisplayX[i3] - p1[0], PointDisplayY[i3] - p1[1], PointDisplayZ[i3] - p1[2]};
    const Coords3 q{point[0] - p1[0], point[1] - p1[1], point[2] - p1[2]};
    const Coords3 n = FacetNormal(facet);
    // The plane of axes (a, b) across the dominant normal component k.
    int a = -1, b = -1, k = -1;
    // Takes the first of z, x, y whose component exceeds 1e-5, which need not be the largest; the
    // facet then has some area in the remaining two axes.
    if (std::fabs(n[2]) > 1e-5) a = 0, b = 1, k = 2;
    else if (std::fabs(n[0]) > 1e-5) a = 1, b = 2, k = 0;
    else if (std::fabs(n[1]) > 1e-5) a = 2, b = 0, k = 1;
    double b2 = 0.25, b3 = 0.25;
    if (k >= 0) {
      // Solves q = b2 * e2 + b3 * e3 in the plane. With e2 = (2, 0), e3 = (0, 4) and q = (1, 1),
      // det is 8, b3 = 2 / 8 = 0.25 and b2 = 1 / 2 = 0.5.
      const double det = e2[a] * e3[b] - e2[b] * e3[a];
      if (det != 0) {
        b3 = (e2[a] * q[b] - e2[b] * q[a]) / det;
        // b2 comes from whichever component of e2 is large enough to divide by.
        if (std::fabs(e2[a]) > 1e-5) b2 = (q[a] - b3 * e3[a]) / e2[a];
        else if (std::fabs(e2[b]) > 1e-5) b2 = (q[b] - b3 * e3[b]) / e2[b];
        else if (std::fabs(e2[k]) > 1e-5) b2 = (q[k] - b3 * e3[k]) / e2[k];
        else b2 = 0;
      }
    }
    c.CornerWeight2 = b2;
    c.CornerWeight3 = b3;
    // For a particle copy this is the source's facet, so each copy shows the texture as the source
    // has it at rest.
    const int r1 = FacetV1[sourceFacet], r2 = FacetV2[sourceFacet], r3 = FacetV3[sourceFacet];
    const Coords3 s1{PointFrame0X[r1], PointFrame0Y[r1], PointFrame0Z[r1]};
    const Coords3 s2{PointFrame0X[r2] - s1[0], PointFrame0Y[r2] - s1[1], PointFrame0Z[r2] - s1[2]};
    const Coords3 s3{PointFrame0X[r3] - s1[0], PointFrame0Y[r3] - s1[1], PointFrame0Z[r3] - s1[2]};
    for (int j = 0; j < 3; ++j) c.TexturePoint[j] = s1[j] + b2 * s2[j] + b3 * s3[j];
    // The flat normal of the rest triangle, from its edges; it ignores the given normal and the
    // facing. A triangle without area keeps its near-zero vector.
    Coords3 rn{s2[1] * s3[2] - s2[2] * s3[1], s2[2] * s3[0] - s2[0] * s3[2],
               s2[0] * s3[1] - s2[1] * s3[0]};
    const double l = std::sqrt(rn[0] * rn[0] + rn[1] * rn[1] + rn[2] * rn[2]);
    if (l > 1e-9) rn = {rn[0] / l, rn[1] / l, rn[2] / l};
    c.RestNormal = rn;
    return;
  }
  const auto& m = ObjectAxisMatrix[object];
  const Coords3& centre = ObjectAxisFrameDisplay[object][6];
  const Coords3& rest = ObjectAxisFrame0[object][6];
  const Coords3 d{point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
  // The offset from the displayed centre is turned by the matrix rows and set on the rest centre,
  // so the texture stays fixed to a moved or turned object.
  for (int i = 0; i < 3; ++i)
    c.TexturePoint[i] = rest[i] + m[3 * i] * d[0] + m[3 * i + 1] * d[1] + m[3 * i + 2] * d[2];
  Coords3 rn{};
  // The same turn without the centre, as a direction has no position.
  for (int i = 0; i < 3; ++i)
    rn[i] = m[3 * i] * normal[0] + m[3 * i + 1] * normal[1] + m[3 * i + 2] * normal[2];
  const double l = std::sqrt(rn[0] * rn[0] + rn[1] * rn[1] + rn[2] * rn[2]);
  if (l > 1e-9) rn = {rn[0] / l, rn[1] / l, rn[2] / l};
  // Seen from behind, the rest normal is flipped for full evaluations only; with full unset it
  // keeps the side of the given normal.
  if (full && facing > 0) rn = {-rn[0], -rn[1], -rn[2]};
  c.RestNormal = rn;
}

}  // namespace hv
