// The viewport redraw (viewport_draw.h).
//
// Contents: helpers / the scene by view kind / label and copy / DrawViewport
#include "viewport/viewport_draw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "animation/evaluation.h"
#include "core/hooks.h"
#include "core/parallel.h"
#include "core/requests.h"
#include "core/scene.h"
#include "materials/layers.h"
#include "materials/material_queries.h"
#include "mesh/subdivision_cache.h"
#include "platform/controls.h"
#include "platform/imaging.h"
#include "platform/surface.h"
#include "raytrace/object_prep.h"
#include "raytrace/ray_context.h"
#include "scenetree/hierarchy_box.h"
#include "ui/interface_scheme.h"
#include "ui/pointer.h"
#include "viewport/axis_projection.h"
#include "viewport/axis_wireframe.h"
#include "viewport/camera_projection.h"
#include "viewport/camera_view.h"
#include "viewport/display_options.h"
#include "viewport/shading_state.h"
#include "viewport/scan_camera.h"
#include "viewport/facet_shading.h"
#include "viewport/shaded_view.h"
#include "viewport/preview_lighting.h"
#include "viewport/backgrounds.h"
#include "viewport/gl_draw.h"
#include "viewport/object_colours.h"
#include "viewport/opengl.h"
#include "viewport/hooks.h"
#include "viewport/motion_paths.h"
#include "viewport/overlays.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

const std::string& ViewName(const ViewportRecord& r) {
  static const std::string none;
  return r.ViewKind >= 0 && r.ViewKind < int(ViewKindNames.size()) ? ViewKindNames[std::size_t(r.ViewKind)] : none;
}

void SetRegion(int v, int width, int height) {
  DrawRegionRecord& region = DrawRegion[std::size_t(v)];
  region.XMin = 0;
  region.YMin = 0;
  region.XMax = width - 1;
  region.YMax = height - 1;
  region.CentreX = width / 2;
  region.CentreY = height / 2;
}

// The fall-back of a slow interactive draw: a shaded bit draws mode 4 as 3,
// a wire bit any mode as 1.
void ApplyFallback(int v, ViewportRecord& r) {
  if (ViewportReducedPending == 0) return;
  const std::uint32_t bit = 1u << v;
  if ((ViewportReducedBits & bit) != 0 && r.DisplayMode == 4) r.DisplayMode = 3;
  if ((ViewportWireframeBits & bit) != 0) r.DisplayMode = 1;
}

// ---- Software shading ------------------------------------------------------------

std::array<double, 3> ShadedLightingOfPreview(int thread, const std::array<double, 3>& position,
                                              const std::array<double, 3>& view,
                                              const std::array<double, 3>& normal,
                                              const std::array<double, 3>& colour, const ShadedFacetLook& look) {
  return PreviewLitColour(thread, 0, position, view, normal, colour, look);
}

std::array<double, 3> ShadedBaseColourOfPreview(std::int32_t object, std::int32_t) {
  return PreviewBaseColour(object);
}

}  // namespace

bool ShownWhenViewBegan(int object) {
  if (object < 1 || object >= ObjectSlotCount) return false;
  if (CameraVisibilitySaved != 0 && ViewportHookTable.shownBeforeSave) return ViewportHookTable.shownBeforeSave(object);
  const int group = CurrentObjectGroup;
  return group >= 1 && group <= ObjectGroupCount && ObjectShownInGroup[std::size_t(object)][std::size_t(group)] == 1;
}

// A facet's material through its group's layers: colour, transparency and,
// in a textured view, its UV-mapped bitmap. An object without layers keeps
// the views' default colour, and the uniform facet colour setting holds for
// untextured facets.
void ShadedFacetLookOfMaterial(std::int32_t object, std::uint32_t facetFlags, ShadedFacetLook& out) {
  FacetShadingQuery query;
  query.TexturesShown = ShadedTexturesOn != 0;
  FacetShading shading;
  SetHitMaterialParameters(object, facetFlags, query, shading);
  const bool layered =
      MaterialLayerCount(ObjectMaterialLayers[std::size_t(LayerStackObject(object))][0]) > 0 ||
      MaterialSlotForFacet(object, facetFlags) != 0;
  out.Colour = layered && FacetObjectColourOn != 0 ? shading.Colour : PreviewBaseColour(object);
  if (ObjectRecords[std::size_t(object)].FireObject || ObjectRecords[std::size_t(object)].IsNullObject)
    out.Colour = shading.Colour;
  out.Transparency = shading.Transparency;
  out.HighlightColour = shading.Specular;
  out.HighlightExponent = shading.HighlightExponent;
  out.HighlightAmount = shading.Reflection;
  out.Gleam = shading.Gleam;
  out.Textured = shading.Textured && shading.BitmapPixels != nullptr;
  if (!out.Textured) return;
  out.SlotUv = shading.SlotUv;
  out.Texture = shading.BitmapPixels;
  out.TextureWidth = shading.BitmapWidth;
  out.TextureHeight = shading.BitmapHeight;
  out.KeyOn = shading.MaskOn;
  out.KeyColour = shading.MaskColour;
  out.KeyTolerance = std::uint8_t(std::clamp(shading.MaskTolerance, 0, 255));
  if (shading.AlphaOn) {
    out.AlphaMap = shading.AlphaPixels;
    out.AlphaWidth = shading.AlphaWidth;
    out.AlphaHeight = shading.AlphaHeight;
  }
  out.BaseColour = shading.BackgroundColour;
  out.BaseTransparency = shading.BackgroundTransparency;
  out.FadeOn = shading.FadeOn;
  out.Fade = shading.Fade;
}

namespace {

// The colour part only: the shaded draw clears the depth itself, strip by
// strip when it has workers.
void DrawShadedViewBackground() {
  const ColourBytes w = WindowColourBytes();
  UseRasterColour(w[0], w[1], w[2]);
  DrawViewportBackground();
}

// The viewing direction of each axis kind, from the eye into the scene.
std::array<double, 3> AxisKindDirection(int kind) {
  switch (kind) {
    case 1: return {0, 0, 1};
    case 2: return {0, -1, 0};
    case 3: return {-1, 0, 0};
    case 4: return {0, 0, -1};
    case 5: return {0, 1, 0};
    default: return {1, 0, 0};
  }
}

}  // namespace

ViewportPrepView PrepView(const ViewportRecord& view, int kind, bool interactive) {
  ViewportPrepView v;
  v.ViewKind = kind;
  v.Interactive = interactive;
  v.DisplayMode = view.DisplayMode;
  v.SkinsHidden = view.SkinHidden != 0;
  v.BonesHidden = view.BonesHidden != 0;
  return v;
}

namespace {

// The threaded shading of display modes 2..4 without OpenGL; true when a
// slow drag gave it up and the view is drawn again in a cheaper mode.
// `overlays` draws the camera view's light symbols and motion paths over
// the shading; a rendered frame goes without them.
bool DrawShadedSoftware(bool camera, bool overlays = true) {
  ShadedLighting = ShadedLightingOfPreview;
  ShadedBaseColour = ShadedBaseColourOfPreview;
  ShadedFacetLookOf = ShadedFacetLookOfMaterial;
  DrawShadedBackground = DrawShadedViewBackground;
  const ViewportRecord& view = ViewportRecords[std::size_t(CurrentViewport)];
  const int mode = view.DisplayMode;
  // Planes and corner normals of what the view shows; during a drag a view
  // with too many smooth facets is drawn again in a cheaper mode.
  auto prepare = [&](int kind) {
    if (!PrepareObjectsForViewport(PrepView(view, kind, InteractiveRedraw != 0), RunOnShadingThreads)) return false;
    FallbackShadedBits.fetch_or(1u << std::clamp<int>(CurrentViewport, 0, 31));
    FallbackPending.store(1);
    return true;
  };
  std::uint8_t stopped = 0;
  // Below mode 4 no corner normal is read, so the view's preparation makes
  // none: smoothing is off for the draw (a slow drag's shading fall-back
  // draws mode 4 as 3). Each frame of a flat view is spared the joins of
  // every smooth object's corners.
  const std::uint8_t savedSmoothing = Trace.SmoothShadingOn;
  const bool shadingFallback =
      InteractiveRedraw != 0 && (FallbackShadedBits.load() >> std::clamp<int>(CurrentViewport, 0, 31) & 1u) != 0;
  if (mode < 4 || shadingFallback) Trace.SmoothShadingOn = 0;
  if (camera) {
    if (mode >= 3) CollectPreviewLights(true);
    TransformDrawnPointsToCamera();
    ShadedProjection = ViewportView;
    SwapDrawnPointsWithCameraSpace();
    stopped = prepare(0) ? 255 : DrawShadedViewThreaded();
    SwapDrawnPointsWithCameraSpace();
  } else {
    if (mode >= 3) CollectPreviewLights(false);
    ShadedAxisProjection = {std::int16_t(CurrentViewKind), ViewScale, AxisViewOriginX, AxisViewOriginY,
                            AxisViewOriginZ};
    AxisViewDirection = AxisKindDirection(CurrentViewKind);
    stopped = prepare(CurrentViewKind) ? 255 : DrawShadedAxisViewThreaded();
  }
  Trace.SmoothShadingOn = savedSmoothing;
  // The shading's fall-back marks become the redraw's.
  ViewportReducedBits |= FallbackShadedBits.exchange(0);
  ViewportWireframeBits |= FallbackWireBits.exchange(0);
  if (FallbackPending.exchange(0) != 0) ViewportReducedPending = 1;
  if (stopped == 0) {
    ShadedOverlayOn = 255;
    if (camera && overlays) {
      DrawLightSymbolsCameraView(false);
      DrawMotionPathsCameraView();
    }
  }
  return stopped != 0;
}

void DrawCameraScene(int v, WindowId window, ViewportRecord& r) {
  const std::int16_t m0 = r.DisplayMode;
  bool retry = false;
  do {
    ApplyFallback(v, r);
    DrawRegion[0] = DrawRegion[std::size_t(v)];
    SetupViewportProjection(0);
    RenderIntoViewportFlag = 1;
    OverlayDepthOn = 1;
    DrawCameraViews(window);
    retry = false;
    if (CameraBoxesOnly == 0) {
      // The view shows the scene as a viewport render would: the lights,
      // the camera and what such renders leave out are hidden meanwhile.
      const bool hide = ViewportHookTable.saveVisibilityForRender != nullptr;
      if (hide) ViewportHookTable.saveVisibilityForRender(1);
      CameraVisibilitySaved = hide ? 1 : 0;
      if (r.DisplayMode <= 1) {
        DrawWireframeView();
      } else {
        // OpenGL shows a subdivided object's cached level in its place; the
        // software shading draws it in a pass of its own.
        const ViewportSubdivisionSwap subdivided(OpenGlOn != 0);
        if (OpenGlOn != 0) DrawOpenGlPreview();
        else retry = DrawShadedSoftware(true);
      }
      CameraVisibilitySaved = 0;
      if (hide) ViewportHookTable.saveVisibilityForRender(0);
    }
    OverlayDepthOn = 0;
    ShadedOverlayOn = 0;
    RenderIntoViewportFlag = 0;
  } while (retry);
  r.DisplayMode = m0;
}

void DrawAxisScene(int v, ViewportRecord& r) {
  SetAxisViewOrigin(v);
  ComputeAxisViewBounds();
  if (AxisBoxesOnly != 0) {
    DrawObjectsAsBoxes();
  } else {
    OverlayDepthOn = 1;
    if (OpenGlOn != 0) GlDepthTest(true);
    const std::int16_t m0 = r.DisplayMode;
    bool retry = false;
    do {
      ApplyFallback(v, r);
      const ViewportSubdivisionSwap subdivided(r.DisplayMode >= 2 && OpenGlOn != 0);
      ProjectAxisViewPoints();
      retry = false;
      if (r.DisplayMode <= 1) {
        if (OpenGlOn != 0) DrawAxisWireframeGl();
        else DrawAxisWireframeRaster();
      } else if (OpenGlOn != 0) {
        DrawAxisShadedGl();
      } else {
        retry = DrawShadedSoftware(false);
      }
    } while (retry);
    r.DisplayMode = m0;
    DrawLightSymbols();
    if (CurrentFrame > 0) DrawMotionPaths(0);
    if (OpenGlOn != 0) {
      GlDepthTest(false);
      GlFinishView();
    }
    OverlayDepthOn = 0;
    ShadedOverlayOn = 0;
  }
  if (OpenGlOn != 0) GlFinishView();
  DrawWorldLimitArea();
  DrawAxisIndicator();
}

// The view's name at the upper left: GDI text in colour 1 with OpenGL, a
// darkened box with white text in the colour buffer without.
void DrawLabel(ViewportRecord& r, Handle dc) {
  const std::string& name = ViewName(r);
  if (name.empty()) return;
  if (dc != 0) {
    const int saved = SaveDc(dc);
    SelectObject(dc, GetStockObject(DefaultGuiFont));
    SetBackgroundMode(dc, Transparent);
    const auto& c = InterfaceColourBytes[1];
    SetTextColour(dc, Rgb(c[0], c[1], c[2]));
    RectI box{5, 5, 12 * UiCharWidth + 5, UiLineHeight + 5};
    DrawText(dc, name, &box, 0);
    RestoreDc(dc, saved);
    return;
  }
  if (r.ColourBuffer == nullptr) return;
  const SizeI size = MeasureTextLine(name, "Arial", UiLineHeight);
  UseRasterColour(128, 128, 128);
  BlendViewportRect(5, 5, size.width + 7, size.height + 7, 0.65);
  DrawTextOnRgb(r.ColourBuffer, r.ClientWidth, r.ClientHeight, 6, 6, name, "Arial", UiLineHeight,
                Rgb(255, 255, 255));
}

void CopyKeptImage(const ViewportRecord& r, Handle windowDc) {
  if (r.Bitmap != 0) {
    const Handle source = CreateBitmapDc(r.Bitmap);
    const SizeI size = BitmapSize(r.Bitmap);
    BitBlt(windowDc, 0, 0, size.width, size.height, source, 0, 0, RopSourceCopy);
    DeleteDc(source);
  } else if (r.ColourBuffer != nullptr) {
    DrawRgbCrop(windowDc, r.ColourBuffer, r.ClientWidth, r.ClientHeight, 0, 0, 0, 0, r.ClientWidth,
                r.ClientHeight);
  }
}

// The overlays drawn straight onto the window after every paint.
void DrawWindowOverlays(int v, WindowId window) {
  if (ProgramBusy != 0 || !IsAxisView(ViewportRecords[std::size_t(v)].ViewKind)) return;
  CurrentDrawDc = WindowDc(window);
  // A repaint from the kept image draws no scene: the view being drawn on
  // is this one, not the last one drawn.
  CurrentViewport = std::int16_t(v);
  CurrentViewKind = ViewportRecords[std::size_t(v)].ViewKind;
  SetAxisViewOrigin(v);
  if (CurrentFrame > 0) DrawMotionPaths(1);
  DrawCameraFrustum();
  CurrentDrawDc = 0;
}

// While the program is busy: the window colour and the view's name; the
// redraw mark stays for when it is free again.
void DrawBusyView(ViewportRecord& r, WindowId window, int width, int height) {
  const Handle dc = WindowDc(window);
  const ColourBytes w = WindowColourBytes();
  const Handle brush = CreateSolidBrush(Rgb(w[0], w[1], w[2]));
  FillRect(dc, RectI{0, 0, width, height}, brush);
  DeleteObject(brush);
  DrawLabel(r, dc);
}

}  // namespace

void RenderViewportImage(int v) {
  ViewportRecord& r = ViewportRecords[std::size_t(v)];
  CurrentViewport = std::int16_t(v);
  CurrentViewKind = r.ViewKind;
  SetRegion(v, r.ClientWidth, r.ClientHeight);
  const bool gl = OpenGlOn != 0 && r.Bitmap != 0 && BindOpenGLToBitmap(r.Bitmap);
  if (OpenGlOn != 0 && !gl) {
    // An OpenGL viewport that cannot draw shows its window colour.
    if (r.Bitmap != 0) {
      const Handle dc = CreateBitmapDc(r.Bitmap);
      const ColourBytes w = WindowColourBytes();
      const Handle brush = CreateSolidBrush(Rgb(w[0], w[1], w[2]));
      FillRect(dc, RectI{0, 0, r.ClientWidth, r.ClientHeight}, brush);
      DeleteObject(brush);
      DrawLabel(r, dc);
      DeleteDc(dc);
    }
    return;
  }
  CurrentDrawDc = gl ? CreateBitmapDc(r.Bitmap) : 0;
  if (TextureMapsStale != 0 && r.DisplayMode >= 2) CallLoadSceneTextureMaps();
  if (r.ViewKind == 0) DrawCameraScene(v, r.Window, r);
  else if (IsAxisView(r.ViewKind)) DrawAxisScene(v, r);
  if (ViewportHookTable.drawSceneExtras) ViewportHookTable.drawSceneExtras(v);
  if (gl) {
    GlFinishView();
    DrawLabel(r, CurrentDrawDc);
    DeleteDc(CurrentDrawDc);
  } else {
    DrawLabel(r, 0);
  }
  CurrentDrawDc = 0;
}

bool DrawCameraSceneForRender() {
  ViewportRecord& r = ViewportRecords[0];
  CurrentViewport = 0;
  CurrentViewKind = 0;
  const std::uint8_t openGl = OpenGlOn;
  const bool gl = OpenGlOn != 0 && r.Bitmap != 0 && BindOpenGLToBitmap(r.Bitmap);
  // Without a context the frame is drawn by the software code.
  if (!gl) OpenGlOn = 0;
  if (!gl && r.ColourBuffer == nullptr) {
    OpenGlOn = openGl;
    return false;
  }
  CurrentDrawDc = gl ? CreateBitmapDc(r.Bitmap) : 0;
  if (TextureMapsStale != 0 && r.DisplayMode >= 2) CallLoadSceneTextureMaps();
  RenderIntoViewportFlag = 1;
  // The render saved the group's shown flags and hid what it leaves out.
  CameraVisibilitySaved = 1;
  DrawingRenderFrame = 1;
  DrawCameraViews(0);
  if (r.DisplayMode <= 1) {
    DrawWireframeView();
  } else {
    const ViewportSubdivisionSwap subdivided(gl);
    if (gl) DrawOpenGlPreview();
    else DrawShadedSoftware(true, /*overlays=*/false);
  }
  RenderIntoViewportFlag = 0;
  CameraVisibilitySaved = 0;
  DrawingRenderFrame = 0;
  ShadedOverlayOn = 0;
  if (gl) {
    GlFinishView();
    DeleteDc(CurrentDrawDc);
  }
  CurrentDrawDc = 0;
  OpenGlOn = openGl;
  return gl;
}

void DrawViewport(WindowId window) {
  if (ViewportLayoutBusy != 0 || ViewportResizePending != 0) return;
  const int v = FindViewportByWindow(window);
  if (ViewportCount == 0 || v == 0 || !WindowExists(window) || !ControlVisible(window)) return;
  ViewportRecord& r = ViewportRecords[std::size_t(v)];
  const SizeI client = ClientSize(window);
  const bool redraw = ViewportMarked(v) || (OpenGlOn != 0 && r.Bitmap == 0);
  if (redraw && ProgramBusy != 0) {
    DrawBusyView(r, window, client.width, client.height);
    return;
  }
  // A render's progress check pumps the events on the loop's calling
  // thread while the other workers trace: the scene is then in the camera's
  // space and the lights are placed for the render, which a shading of the
  // view would move. The view keeps its mark and its last picture, and is
  // drawn once the render is over (ViewportDrawDeferred).
  if (redraw && InsideParallelLoop()) {
    ViewportDrawDeferred = 255;
    CopyKeptImage(r, WindowDc(window));
    return;
  }
  if (redraw) {
    MarkViewport(v, false);
    if (InteractiveRedraw == 0) SetMousePointer(11);
    RenderViewportImage(v);
    if (InteractiveRedraw == 0) SetMousePointer(1);
  }
  CopyKeptImage(r, WindowDc(window));
  if (r.Bitmap == 0 && r.ColourBuffer == nullptr) {
    const ColourBytes w = WindowColourBytes();
    const Handle brush = CreateSolidBrush(Rgb(w[0], w[1], w[2]));
    FillRect(WindowDc(window), RectI{0, 0, client.width, client.height}, brush);
    DeleteObject(brush);
  }
  DrawWindowOverlays(v, window);
  if (ProgramBusy == 0 && ToolOverlaysOff == 0 && ViewportHookTable.drawEditOverlays)
    ViewportHookTable.drawEditOverlays(v, WindowDc(window));
  if (ProgramBusy == 0) CheckOpenGLError();
  // The drawing may have built subdivision levels: the side panel counts them.
  RefreshStaleSidePanelStatistics();
}

}  // namespace hv
