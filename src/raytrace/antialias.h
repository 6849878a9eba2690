// Anti-aliasing and fields: the neighbour test of the anti-aliasing pass,
// the supersampling of one pixel, and which rows a field render traces and
// shows.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

// The rows y - 1, y, y + 1 of RenderBuffer as they were before the current
// anti-aliasing row job (the main thread copies them before the job), so
// that a comparison never reads a pixel another thread is rewriting.
inline std::vector<std::uint8_t> AntiAliasRowCopy;
inline std::int32_t AntiAliasCopyRow = -1;
void CopyRowsForAntiAlias(int y);

// Compares pixel (x, y) with its neighbour (nx, ny) and supersamples it
// when a channel differs by more than the threshold; true when it did.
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
