// The 3D text dialog: font, text, spline steps, bevels and a live outline
// preview with the point count the text will have.
#pragma once

#include "platform/surface.h"

namespace hv {

// Draws the outline preview into the dialog window (its host's paint).
void PaintTextToolPreview(Handle dc);
// The count the label shows: outline points times the rings (two plus one
// per bevel).
int TextToolPointCount();
// Asks for the preview to be drawn again (count and create button too).
void RepaintTextToolPreview();
// Re-reads the outlines of TextToolText in the chosen font.
void RefreshTextOutlines();

}  // namespace hv
