// The viewports' state owner (install.h).
#include "viewport/install.h"

#include "core/state_owners.h"
#include "viewport/opengl.h"
#include "viewport/raster.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"

namespace hv {

namespace {

// A run starts with no viewports: what the records hold is released first,
// then every record, layout word and drawing word takes its start value.
void ResetForProgram() {
  for (int n = 1; n <= LayoutViewportMax; ++n) {
    FreeViewportSurfaces(n);
    FreeViewportPicture(n);
  }
  ViewportRecords = {};
  for (std::string& file : ViewportBitmapFile) file = "test.tga";
  ViewportCount = 0;
  ViewportLayout = 11;
  MaximisedViewport = 0;
  CurrentViewport = 0;
  FocusedViewportWindow = 0;
  StoredViewportBlocks = 0;
  ViewScale = 1.0;
  ViewportRedrawBits = ViewportReducedBits = ViewportWireframeBits = 0;
  ViewportReducedPending = 0;
  OpenGlOn = 0;
  DrawRegion = {};
  ShadedOverlayOn = 0;
  LineStyle = 1;
  PolygonStippleIndex = 0;
}

}  // namespace

void InstallViewportHooks() {
  StateOwner owner;
  owner.Name = "viewport";
  owner.ResetForProgram = ResetForProgram;
  RegisterStateOwner(owner);
}

}  // namespace hv
