// The facet shaders of the shaded views: one facet of ShadedObject is lit
// by the display mode, clipped to what can be drawn, handed over to the
// fillers through the thread's ShadeContext and outlined. Camera views read
// the camera-space points (PointDisplayX/Y/Z after the move to camera
// space); axis views project the world points orthographically.
//
// Threads: every routine here runs on the thread given and writes only its
// ShadeContext and, through the fillers and thread lines, the viewport
// buffers. The scene and the shaded-draw state are constant during a job.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// The orthographic projection of the axis view being drawn (kinds 1..6):
// screen position origin +/- coordinate x scale on the kind's two axes.
struct AxisScanProjection {
  std::int16_t ViewKind = 1;
  double Scale = 1;
  double OriginX = 0, OriginY = 0, OriginZ = 0;
};
inline AxisScanProjection ShadedAxisProjection{};

// Lighting of one point of a facet: colour (0..1 reals, each at most 1
// afterwards) lit at `position` seen along `view` with unit `normal`, with
// the highlight and gleam of the facet's look. The light set of the draw
// installs it; without it a head light is used.
struct ShadedFacetLook;
using ShadedLightingFunction = std::array<double, 3> (*)(int thread, const std::array<double, 3>& position,
                                                         const std::array<double, 3>& view,
                                                         const std::array<double, 3>& normal,
                                                         const std::array<double, 3>& colour,
                                                         const ShadedFacetLook& look);
inline ShadedLightingFunction ShadedLighting = nullptr;
// The base colour (0..1 reals) of a facet of ShadedObject; without it
// every facet is light grey.
using ShadedBaseColourFunction = std::array<double, 3> (*)(std::int32_t object, std::int32_t facet);
inline ShadedBaseColourFunction ShadedBaseColour = nullptr;

// What a facet of ShadedObject shows: its colour (0..1 reals), its
// transparency (0 opaque) and, when textured, the UV-mapped bitmap with its
// colour key, alpha map, the colour shown where the bitmap is cut away, and
// the fade towards white.
struct ShadedFacetLook {
  std::array<double, 3> Colour{0.8, 0.8, 0.8};
  double Transparency = 0;
  bool Textured = false;
  bool SlotUv = false;  // the facet's second UV set (FacetUvB)
  const std::uint8_t* Texture = nullptr;
  std::int32_t TextureWidth = 0, TextureHeight = 0;
  bool KeyOn = false;
  std::array<std::uint8_t, 3> KeyColour{};
  std::uint8_t KeyTolerance = 0;
  const std::uint8_t* AlphaMap = nullptr;
  std::int32_t AlphaWidth = 0, AlphaHeight = 0;
  std::array<std::uint8_t, 3> BaseColour{};
  double BaseTransparency = 0;
  bool FadeOn = false;
  double Fade = 0;
  // What the lit modes add: the material's highlight colour, exponent and
  // strength (its reflection value), and its gleam.
  std::array<double, 3> HighlightColour{1, 1, 1};
  double HighlightExponent = 26;
  double HighlightAmount = 0;
  double Gleam = 0;
};
// Fills the look of a facet of the object with the given flag word (its
// FacetFlags: the material slot; read-only on the scene, called by every
// shading thread); without it, ShadedBaseColour gives the colour and
// nothing is textured or transparent.
using ShadedFacetLookFunction = void (*)(std::int32_t object, std::uint32_t facetFlags, ShadedFacetLook& out);
inline ShadedFacetLookFunction ShadedFacetLookOf = nullptr;

// The bitmap part of a textured facet's hand-over to the fillers: bitmap,
// transparencies, base colour, colour key, alpha map and fade (the flags
// are added to c.Flags).
struct ShadeContext;
void SetFacetTextureLook(ShadeContext& c, const ShadedFacetLook& look);

// The depth value of a camera-space distance z: -round((z - 0.5) x
// DepthScale) in 64 bits, held above the empty depth so that no distance
// of the scene wraps around or ties with an empty pixel.
std::int32_t CameraVertexDepth(double z);

// The rows of the current viewport that shading facet f of an object
// (open or closed) can write, first..last within the buffer; false when
// the shader draws nothing of it (it faces away, lies behind the eye or
// wholly above or below the viewport, or in a camera view fills no pixel
// and shows no edge). The facet is one of the calling thread's
// ShadedSubdivision while that is set, else of the scene's arrays, and the
// thread's object state is that of its object. Read-only: any thread, any
// time during a draw.
bool CameraFacetRows(std::int32_t f, bool open, std::int32_t height, std::int32_t& first, std::int32_t& last);
bool AxisFacetRows(std::int32_t f, bool open, std::int32_t height, std::int32_t& first, std::int32_t& last);
// For facets first..last of the thread's object, as CameraFacetRows finds
// their rows: strips[f - first] = the strip of the first row | the strip of
// the last << 16 (strips of stripRows rows), or FacetNoStrips where nothing
// is drawn; and stripCounts[s] counts the facet in its first strip, or in
// every strip it crosses when it reaches past the next. What holds for the
// whole object is asked once.
constexpr std::uint32_t FacetNoStrips = 0xFFFFFFFFu;
void CameraFacetStrips(std::int32_t first, std::int32_t last, bool open, std::int32_t height,
                       std::int32_t stripRows, std::uint32_t* strips, std::int32_t* stripCounts);

// Shades facet f (a global facet number of ShadedObject) as `thread`: its
// fill, its edges, and the pick, its normal and the control-mesh highlight
// while its object's picked facets are shown.
void ShadeCameraFacet(int thread, std::int32_t f);
void ShadeAxisFacet(int thread, std::int32_t f);
// The same for facet f (0..) of the thread's ShadedSubdivision: fill and,
// on request, every edge.
void ShadeCameraSubdivFacet(int thread, std::int32_t f);
void ShadeAxisSubdivFacet(int thread, std::int32_t f);

// Clips the thread's screen triangle to the viewport rectangle, carrying the
// colours when smooth and the texture coordinates when textured; the number
// of vertices left, or 0 when fewer than three remain.
int ClipThreadScreenPolygon(int thread, bool smooth, bool textured = false);

}  // namespace hv
