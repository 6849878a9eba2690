// What an object's material layers mean for drawing without the ray
// tracer: the shading values of one facet for the software viewport
// renderers and the texture template, the plain colour an exporter gives
// an object, and the blended halo of the object-halo effect. None of them
// changes the scene; SetHitMaterialParameters runs on the viewport
// renderers' workers and writes only the caller's record.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// What the drawing of one facet needs to know beyond the scene.
struct FacetShadingQuery {
  bool TexturesShown = false;   // the view draws UV-mapped bitmaps
  bool TransparencyOn = true;   // the transparency render setting
  double Facing = 1;            // the renderer's facing value of the facet
  // A particle instance with fade-out: its lifetime, remaining life and
  // the system's fade-out start 0..1.
  bool ParticleFade = false;
  double Lifetime = 0, Remaining = 0, FadeStart = 0;
};

// The shading values of one facet (colours 0..1).
struct FacetShading {
  std::array<double, 3> Colour{1, 1, 1};
  bool Textured = false;
  double Transparency = 0;
  double Reflection = 0;          // the reflection value of the material
  double MirrorReflection = 0;    // the mirror term
  std::array<double, 3> Specular{1, 1, 1};
  double HighlightExponent = 25.75;
  double Gleam = 0;
  // The UV-mapped bitmap of a textured facet.
  const std::uint8_t* BitmapPixels = nullptr;
  int BitmapWidth = 0, BitmapHeight = 0;
  bool SlotUv = false;            // the slot's own UV set rather than the object's
  bool MaskOn = false;
  std::array<std::uint8_t, 3> MaskColour{};
  int MaskTolerance = 0;          // round(tolerance x 2.55)
  bool AlphaOn = false;
  const std::uint8_t* AlphaPixels = nullptr;
  int AlphaWidth = 0, AlphaHeight = 0;
  // Shown where the bitmap is masked or transparent.
  std::array<std::uint8_t, 3> BackgroundColour{};
  double BackgroundTransparency = 0;
  bool FadeOn = false;
  double Fade = 0;
};

// The object whose layers the object shows: its material-reference object
// while that is a valid other object shown in the current object group,
// else the object itself.
int LayerStackObject(int object);
// The slot whose layers a facet with the group bits takes: the lowest
// group slot 1..the group count that has layers and whose bit is set
// (meshes and patches only), else 0.
int MaterialSlotForFacet(int object, std::uint32_t groupBits);

// Fills out for one facet of the object (facet group bits as FacetFlags).
void SetHitMaterialParameters(int object, std::uint32_t groupBits, const FacetShadingQuery& query,
                              FacetShading& out);
// The display colour of the object: the first colour of the bottom
// layer's material of its whole-object slot (white without layers).
std::array<double, 3> GetObjectDisplayColour(int object);
// The halo of the whole-object slot blended by the layers' effective
// alphas; false when it does not glow.
bool GetObjectGlow(int object, std::array<double, 3>& colour, int& radius, bool& overlay);

}  // namespace hv
