/*
 * Finds materials whose settings have the same effect and folds them into one, and deletes
 * materials that no object uses. MaterialsEqual compares the shared settings first and then
 * branches to the bitmap or the texture and effect comparisons, which ignore values behind a
 * switch that is off. The merge functions point the layers at the surviving material before
 * deleting the other. Material numbers have no gaps, so a deletion moves later ones down, and the
 * loops and CurrentMaterial have to follow each time.
 */
#include "materials/material_merge.h"

#include <algorithm>
#include <cstddef>

#include "core/scene.h"
#include "materials/layers.h"
#include "materials/material_table.h"

namespace hv {

namespace {

bool ColourMapsEqual(const ColorMap& a, const ColorMap& b) {
  if (a[0] != b[0]) return false;
  // The first element sets how much is compared: 3 means the first 12 elements, and what lies
  // behind them may differ. The clamp makes a 0 still compare 4 elements and stops an oversized
  // value at the largest map.
  const std::size_t bytes = std::size_t(4 * std::clamp<int>(a[0], 1, ColorMapMaxStops));
  return std::equal(a.begin(), a.begin() + std::ptrdiff_t(bytes), b.begin());
}

bool LandscapeLayersEqual(const LandscapeColourLayer& a, const LandscapeColourLayer& b) {
  if (a.On != b.On) return false;
  // Both layers have the same switch here, so when they are off their remaining values do not
  // matter.
  if (!a.On) return true;
  if (a.RandomOn != b.RandomOn || (a.RandomOn && a.RandomScale != b.RandomScale)) return false;
  if (a.ColourMixOn != b.ColourMixOn) return false;
  if (a.ColourMixOn && (a.ColourMixScale != b.ColourMixScale || a.ColourMixIterations != b.ColourMixIterations ||
                        a.SecondColour != b.SecondColour))
    return false;
  if (a.PatchyOn != b.PatchyOn) return false;
  // ColourMixScale is compared here too, because it counts for the patches even when the colour
  // mix is off.
  if (a.PatchyOn &&
      (a.ColourMixScale != b.ColourMixScale || a.Patchiness != b.Patchiness || a.PatchBlend != b.PatchBlend))
    return false;
  if (a.Height != b.Height || a.HeightBlend != b.HeightBlend || a.Angle != b.Angle || a.AngleBlend != b.AngleBlend)
    return false;
  if (a.Colour != b.Colour || a.Snow != b.Snow) return false;
  if (a.NoiseDistortionOn != b.NoiseDistortionOn) return false;
  return !a.NoiseDistortionOn ||
         (a.NoiseAdd == b.NoiseAdd && a.NoiseDistortionXyz == b.NoiseDistortionXyz &&
          a.NoiseDistortionScale == b.NoiseDistortionScale && a.NoiseIterations == b.NoiseIterations &&
          a.NoiseDistortion == b.NoiseDistortion);
}

// Compares the channels first and the mapping after them, the latter only if a channel other than
// alpha is on.
bool BitmapsEqual(std::size_t a, std::size_t b) {
  bool anyImage = false;
  for (int c = 0; c < MaterialBitmapChannelCount; ++c) {
    const MaterialBitmapChannel& ca = MaterialBitmaps[a][std::size_t(c)];
    const MaterialBitmapChannel& cb = MaterialBitmaps[b][std::size_t(c)];
    // Any non-zero switch means on, so the values 1 and 2 match each other.
    if ((ca.On != 0) != (cb.On != 0)) return false;
    if (!ca.On) continue;
    if (ca.Sequence != cb.Sequence || MaterialBitmapFiles[a][std::size_t(c)] != MaterialBitmapFiles[b][std::size_t(c)])
      return false;
    // A differing Invert value in another channel does not keep two materials apart.
    if (c == BitmapAlpha && ca.Invert != cb.Invert) return false;
    if (c != BitmapAlpha) anyImage = true;
  }
  if (!anyImage) return true;
  const BitmapMappingRecord& ma = MaterialBitmapMapping[a];
  const BitmapMappingRecord& mb = MaterialBitmapMapping[b];
  if (ma.ProjectionAngle != mb.ProjectionAngle || ma.MaskOn != mb.MaskOn) return false;
  // Both masks have the same switch by now, so testing one of them is enough; the same holds for
  // the tiling below.
  if (ma.MaskOn && (ma.MaskColour != mb.MaskColour || ma.MaskTolerance != mb.MaskTolerance)) return false;
  if (ma.Projection != mb.Projection || ma.ProjectionSubMode != mb.ProjectionSubMode || ma.TilingOn != mb.TilingOn)
    return false;
  if (ma.TilingOn) {
    if (ma.TilingXOn != mb.TilingXOn || (ma.TilingXOn && ma.TilesX != mb.TilesX)) return false;
    if (ma.TilingYOn != mb.TilingYOn || (ma.TilingYOn && ma.TilesY != mb.TilesY)) return false;
  }
  return ma.SequenceStart == mb.SequenceStart && ma.SequenceLoop == mb.SequenceLoop;
}

bool TexturesEqual(std::size_t a, std::size_t b) {
  const MaterialRecord& ra = MaterialRecords[a];
  const MaterialRecord& rb = MaterialRecords[b];
  const auto& ba = MaterialTextureBytes[a];
  const auto& bb = MaterialTextureBytes[b];
  const auto& pa = MaterialTextureParams[a];
  const auto& pb = MaterialTextureParams[b];
  // Takes the indices of the parameters that matter in one case, so that leftovers from another
  // setting do not make two textures differ.
  const auto params = [&](std::initializer_list<int> list) {
    return std::all_of(list.begin(), list.end(), [&](int k) { return pa[std::size_t(k)] == pb[std::size_t(k)]; });
  };
  if (ra.TextureSmoothing != rb.TextureSmoothing || ra.BumpSmoothing != rb.BumpSmoothing) return false;
  if (MaterialTextureScale[a] != MaterialTextureScale[b]) return false;
  if (ra.TextureIsMaterialColour != rb.TextureIsMaterialColour || ba[1] != bb[1]) return false;
  // Both textures have the same value here, so one switch serves for the pair. Value 4 compares
  // parameters 7 and 8, for example, while a difference in 9 goes unnoticed. Values outside 1..5
  // compare none.
  switch (ba[1]) {
    case 1: if (!params({7, 8, 9, 10, 11})) return false; break;
    case 2:
    case 3: if (!params({7, 8, 9})) return false; break;
    case 4: if (!params({7, 8})) return false; break;
    case 5:
      // The colour map is compared only in this case, along with its repeat.
      if (!params({7, 9}) || ra.ColourMapRepeat != rb.ColourMapRepeat ||
          !ColourMapsEqual(MaterialColourMap[a], MaterialColourMap[b]))
        return false;
      break;
    default: break;
  }
  if ((ba[2] != 0) != (bb[2] != 0)) return false;
  if (ba[2] && (ra.RandomNoiseIterations != rb.RandomNoiseIterations || !params({3, 4}))) return false;
  if ((ba[3] != 0) != (bb[3] != 0)) return false;
  if (ba[3] && !params({5, 6})) return false;
  if (ra.BumpOn != rb.BumpOn) return false;
  if (ra.BumpOn) {
    if (ra.BumpKind != rb.BumpKind) return false;
    // Kinds 1 to 3 and kinds 4 and 5 read different fields, so just the matching set is compared;
    // for other kinds an equal kind is enough.
    if (ra.BumpKind >= 1 && ra.BumpKind <= 3 &&
        (ra.BumpDistance != rb.BumpDistance || ra.BumpScale != rb.BumpScale))
      return false;
    if ((ra.BumpKind == 4 || ra.BumpKind == 5) &&
        (ra.BumpIterations != rb.BumpIterations || ra.BumpNoiseGlobalScale != rb.BumpNoiseGlobalScale ||
         ra.BumpNoise != rb.BumpNoise || ra.BumpNoiseScale != rb.BumpNoiseScale))
      return false;
  }
  if (ra.ColourInterpolationOn != rb.ColourInterpolationOn) return false;
  return !ra.ColourInterpolationOn || ra.ColourInterpolationDistance == rb.ColourInterpolationDistance;
}

bool EffectsEqual(std::size_t a, std::size_t b) {
  const MaterialHaloRecord& ha = MaterialHalo[a];
  const MaterialHaloRecord& hb = MaterialHalo[b];
  if (ha.On != hb.On) return false;
  if (ha.On && (ha.Overlay != hb.Overlay || ha.Radius != hb.Radius || ha.Colour != hb.Colour)) return false;
  const MaterialWaveRecord& wa = MaterialWave[a];
  const MaterialWaveRecord& wb = MaterialWave[b];
  if (wa.On != wb.On) return false;
  if (wa.On && (wa.Animated != wb.Animated || wa.HorizontalScale != wb.HorizontalScale ||
                wa.VerticalScale != wb.VerticalScale || wa.Distance != wb.Distance || wa.Period != wb.Period ||
                wa.Iterations != wb.Iterations || wa.FrequencyScale != wb.FrequencyScale ||
                wa.Velocity != wb.Velocity || wa.Direction != wb.Direction))
    return false;
  if (MaterialRecords[a].LandscapeLayersOn != MaterialRecords[b].LandscapeLayersOn) return false;
  if (!MaterialRecords[a].LandscapeLayersOn) return true;
  // The layers are compared by position: the same layers in another order count as different.
  for (int k = 0; k < LandscapeLayerCount; ++k)
    if (!LandscapeLayersEqual(MaterialLandscapeLayers[a][std::size_t(k)], MaterialLandscapeLayers[b][std::size_t(k)]))
      return false;
  return true;
}

}  // namespace

bool MaterialsEqual(int a, int b) {
  // The range test comes before the identity test, so a number outside the table is not even equal
  // to itself.
  if (a < 1 || b < 1 || a > MaterialCount || b > MaterialCount) return false;
  if (a == b) return true;
  const std::size_t ia = std::size_t(a), ib = std::size_t(b);
  const MaterialRecord& ra = MaterialRecords[ia];
  const MaterialRecord& rb = MaterialRecords[ib];
  const bool bitmap = ra.Kind != 0;
  // Different non-zero kinds are both bitmap materials and can still be equal.
  if ((rb.Kind != 0) != bitmap) return false;
  // The two base colours are left out for bitmap materials.
  if (!bitmap && (MaterialColour1[ia] != MaterialColour1[ib] || MaterialColour2[ia] != MaterialColour2[ib]))
    return false;
  if (ra.SpecularColour != rb.SpecularColour || ra.Shininess != rb.Shininess || ra.Reflection != rb.Reflection)
    return false;
  if (ra.TransparentOn != rb.TransparentOn) return false;
  if (ra.TransparentOn && (ra.Transparency != rb.Transparency || ra.Density != rb.Density)) return false;
  if (ra.ReflectionOn != rb.ReflectionOn || ra.GleamOn != rb.GleamOn) return false;
  if (ra.GleamOn && ra.Gleaming != rb.Gleaming) return false;
  // Bitmap materials are decided here. Their roughness, texture and effects are not compared, so
  // differences there do not prevent a merge.
  if (bitmap) return BitmapsEqual(ia, ib);
  if (ra.Roughness != rb.Roughness || MaterialTextureKind[ia] != MaterialTextureKind[ib]) return false;
  if (MaterialTextureKind[ia] != 0 && !TexturesEqual(ia, ib)) return false;
  return EffectsEqual(ia, ib);
}

// Materials below first are neither changed nor considered as partners. Of two equal materials the
// one with the lower number stays.
void MergeDuplicateMaterials(int first) {
  const int before = MaterialCount;
  for (int a = std::max(first, 1); a < MaterialCount; ++a) {
    // i advances only when nothing was deleted, since the next material has then moved into its
    // place. If 2 and 4 of five materials are equal, layers naming 4 change to 2, the old 5
    // becomes 4, and i stays at 4 to test it.
    for (int i = a + 1; i <= MaterialCount;) {
      if (!MaterialsEqual(a, i)) {
        ++i;
        continue;
      }
      // The layers first, so that the delete's renumbering finds none
      // naming the duplicate.
      RemapMaterialReferences(i, a);
      DeleteMaterial(i, false);
      // The editor keeps showing the material, now under its merged number.
      if (CurrentMaterial == i) CurrentMaterial = a;
      else if (CurrentMaterial > i) --CurrentMaterial;
    }
  }
  // Done once after all merges, and skipped when the count has not changed.
  if (MaterialCount != before) EnsureMaterialCapacity(false, MaterialCount);
}

void MergeDuplicateMaterialsOfObject(int object) {
  if (object < 1 || object > ObjectCount || object >= ObjectSlotCount) return;
  // Only the whole-object slot is searched for duplicates. The count and the block are read from
  // the table again on each pass, after the previous merge has changed entries.
  for (int k = 0; k < MaterialLayerCount(ObjectMaterialLayers[std::size_t(object)][0]); ++k) {
    void* block = ObjectMaterialLayers[std::size_t(object)][0];
    MaterialLayerEntry entry = GetMaterialLayerEntry(block, k);
    const int a = entry.Material;
    if (a < 1 || a > MaterialCount) continue;
    for (int j = 1; j <= MaterialCount; ++j) {
      // The first equal material from the start of the table wins, whether its number is below or
      // above a. Here the layer's own material is deleted and the other stays.
      if (j == a || !MaterialsEqual(j, a)) continue;
      // Any other layer naming a moves with it, so no layer is left on the
      // deleted number.
      RemapMaterialReferences(a, j);
      DeleteMaterial(a, false);
      // A survivor above the deleted number has moved down by one: with a = 2 and j = 5 it is now
      // 4, while j = 1 keeps its number.
      if (CurrentMaterial == a) CurrentMaterial = j > a ? j - 1 : j;
      else if (CurrentMaterial > a) --CurrentMaterial;
      // The search ends because material a is gone and the layer now names the survivor.
      break;
    }
  }
}

void PurgeUnusedMaterials() {
  // After a deletion i stays, so the material that moved into its place is tested as well.
  for (int i = 1; i <= MaterialCount;) {
    bool used = false;
    // Stops at the first object that uses the material. Objects of kind KindLight and above do not
    // count as users.
    for (int o = 1; o <= ObjectCount && o < ObjectSlotCount && !used; ++o)
      used = ObjectKind[std::size_t(o)] < KindLight && ObjectUsesMaterial(i, o);
    if (used) {
      ++i;
      continue;
    }
    DeleteMaterial(i, false);
    // If material 3 is deleted, a current material of 5 becomes 4 and a current 3 becomes 2. The
    // lower bound keeps the number at 1 when the first material goes.
    if (CurrentMaterial >= i) CurrentMaterial = std::max(CurrentMaterial - 1, 1);
  }
}

}  // namespace hv
