// Anti-aliasing and fields: the neighbour test of the anti-aliasing pass,
// the supersampling of one pixel, and which rows a field render traces and
// shows.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

// RenderBuffer as it was when the anti-aliasing pass began (the main thread
// copies it first). A pixel is compared with its own colour, the pixels
// beside and below it from this copy, and the pixel above as the pass left
// it; so the threads, which take strips of columns top to bottom, never read
// a pixel another thread is rewriting, and the result does not depend on
// their number.
inline std::vector<std::uint8_t> AntiAliasImageCopy;
void CopyImageForAntiAlias();

// Compares pixel (x, y) with its neighbour (nx, ny), one row up or down at
// most, and supersamples it when a channel differs by more than the
// threshold; true when it did.
bool AntiAliasPixel(int thread, int x, int y, int nx, int ny);
// (AntiAliasDepth + 1)^2 samples over the pixel, averaged into the pixel of
// RenderBuffer and of the depth, highlight and alpha buffers in use.
void SupersamplePixel(int thread, int x, int y);

// Whether the row is traced (display false) or shown (display true) in the
// current field.
bool IsRowInRenderedField(int row, bool display);
void RestoreFieldSwitches();
inline std::uint8_t FieldSwitchesSaved = 0;

}  // namespace hv
