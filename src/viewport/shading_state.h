// The state of one shaded view drawing that the facet shaders read. The
// view's part is written by the main thread before the workers start (their
// work flags publish it). The object's part is each thread's own: a thread
// sets it for the object of the facets it takes, so one job runs over all
// objects of the view without a barrier between them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "viewport/raster.h"

namespace hv {

// ---- The view's part ----
// The viewport's display mode for this draw (4 may be lowered to 3).
inline std::int16_t ShadedDisplayMode = 0;
inline std::uint8_t ShadedEdgesVisible = 0;  // edges not marked hidden
inline std::uint8_t ShadedEdgesAll = 0;      // every edge
// The view shows UV-mapped bitmaps (its texture switch).
inline std::uint8_t ShadedTexturesOn = 0;
// The axis view's viewing direction, from the eye into the scene.
inline std::array<double, 3> AxisViewDirection{0, 0, 1};
// The normals of the selected facets shown (the view's normals option).
inline std::uint8_t ShadedShowNormals = 0;
// Camera views: the pixel of every point of the objects drawn that lies in
// front of the near plane (z > 1), as ProjectCameraPoint places it,
// indexed by point number; made once per draw so that the facets sharing
// a point do not each project it again. Null: the shaders project
// themselves.
struct ScreenPoint;
inline const ScreenPoint* ShadedCameraScreen = nullptr;
// The size of the viewport being drawn and the rows of its drawing region.
struct ShadedViewExtentRecord {
  std::int32_t Width = 0, Height = 0, RowMin = 0, RowMax = 0;
};
inline ShadedViewExtentRecord ShadedViewExtent{};
// Advanced by every draw: what a thread keeps of one draw (the last look
// it was given) is not taken for the next.
inline std::uint32_t ShadedDrawSerial = 0;

// ---- The object's part (each thread's own) ----
inline thread_local std::int32_t ShadedObject = 0;
inline thread_local std::uint8_t ShadedSmooth = 0;
// Mode 2, or an object with a compatibility material: flat and unlit.
inline thread_local std::uint8_t ShadedFlatUnlit = 0;
inline thread_local std::uint8_t ShadedHiddenAtFrame = 0;
// The bone tool runs and the object is neither a bone nor a skin: its
// edges alone, in the tool's faded colour.
inline thread_local std::uint8_t ShadedBoneGhost = 0;
// The object's subdivision is on: its own facets are its control mesh,
// drawn as edges over the subdivided surface.
inline thread_local std::uint8_t ShadedSubdivOn = 0;
inline thread_local std::uint8_t ShadedWireOnly = 0;  // edges only, no fill
// Its picked facets are shown (facet level, or the bone tool's skin points
// with every corner of a facet picked).
inline thread_local std::uint8_t ShadedShowSubSelection = 0;
inline thread_local std::uint8_t ShadedSkinPoints = 0;
// The object's line colour for its edges: its selection state's colour,
// faded towards the background while it is hidden at the frame (over the
// control mesh the subdivided surface's is shifted, so the two differ).
inline thread_local RasterRgb ShadedWireColour{255, 255, 255};
// The colour of the normals of its picked facets.
inline thread_local RasterRgb ShadedNormalColour{255, 255, 255};

// The subdivision pass of an object: its cached subdivided mesh, with the
// corner positions in the view's space (camera space in camera views, the
// scene's in axis views) and the corner normals and flat marks the view's
// preparation made.
struct SubdivisionShading {
  std::int32_t Object = 0;
  std::int32_t FacetCount = 0;
  const double* Points = nullptr;       // x, y, z per point
  const std::uint8_t* Facets = nullptr; // the cached records
  std::size_t FacetBytes = 0, CornersAt = 0, FlagsAt = 0, UvAt = 0;
  const float* CornerNormals = nullptr; // 9 per facet, corners 1..3
  const std::uint8_t* Flat = nullptr;   // per facet: 0 smooth

  const std::int32_t* Corners(std::int32_t f) const {
    return reinterpret_cast<const std::int32_t*>(Facets + std::size_t(f) * FacetBytes + CornersAt);
  }
  std::uint32_t Flags(std::int32_t f) const {
    return *reinterpret_cast<const std::uint32_t*>(Facets + std::size_t(f) * FacetBytes + FlagsAt);
  }
  const float* Uv(std::int32_t f) const {
    return reinterpret_cast<const float*>(Facets + std::size_t(f) * FacetBytes + UvAt);
  }
};
// The mesh the thread's subdivision pass shades; null in the base pass.
inline thread_local const SubdivisionShading* ShadedSubdivision = nullptr;

}  // namespace hv
