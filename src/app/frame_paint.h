// Painting the main window's frame: the two toolbar rows of the top band
// with their button-group separators, the border of the tool panel, the
// bottom band with the time bar's cells, and the coloured rings around the
// viewports that mark the current one. The gadgets are painted over it.
#pragma once

namespace hv {

// Nothing until the band metrics exist; the profile editor's bands in its
// two states, else the toolbar bands and every viewport's frame.
void PaintMainWindowFrame();
void PaintToolbarBands();
void PaintProfileEditorBands();
// The rings around every visible viewport (the current one highlighted);
// framesOnly false also fills the header bands.
void DrawActiveViewportFrame(bool framesOnly);

}  // namespace hv
