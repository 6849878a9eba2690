// OpenGL 1.1 on a memory bitmap: one rendering context of the program,
// made current on the pixels of a 32-bit surface (platform/surface.h), so
// that GL and the surface's own drawing calls work on the same pixels. The
// context renders in software (no display is needed) into rows of
// 0xFFRRGGBB, top row first, as the surface keeps them.
//
// Main thread only: the context is current on the thread that made it.
#pragma once

#include "platform/surface.h"

namespace hv {

enum class GlContextResult {
  Ok,
  NoPixelFormat,   // no RGBA context with a depth buffer could be made
  SetFormatFailed  // the context refused the bitmap it was bound to
};

// Makes the context (RGBA, depth of 24 bits or more, single buffer) and
// binds it once to a small scratch bitmap to prove it works. Does nothing
// and answers Ok when the context exists already.
GlContextResult CreateGlContext();
bool GlContextExists();
// Binds the context to the bitmap's pixels and makes it current; the depth
// buffer follows the bitmap's size. False without a context or for a bad
// handle.
bool BindGlContext(Handle bitmap);
// GL renders into a buffer of its own and writes it to the bitmap when it
// finishes, so surface drawing and GL take turns: call this before GL
// draws (it first loads what the surface calls drew into GL's buffer, once
// after each bind or finish), and FinishGlDrawing before surface calls
// draw again.
void PrepareGlDrawing();
// Waits until GL has finished, writes its buffer to the bound bitmap and
// marks the bitmap dirty; nothing when GL drew nothing since the last
// finish.
void FinishGlDrawing();
// Releases and deletes the context; nothing without one.
void ReleaseGlContext();

}  // namespace hv
