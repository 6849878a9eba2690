// The OpenGL display of the viewports: the one rendering context that
// draws every OpenGL viewport into its bitmap (platform/gl_context.h), the
// switch that the settings file keeps, and the check after each redraw.
#pragma once

#include <cstdint>

#include "animation/time_bar.h"

namespace hv {

// The last code read with glGetError.
inline std::int32_t LastOpenGLError = 0;
// While InteractiveRedraw (animation/time_bar.h) is set, a shaded view that
// takes longer than a quarter second to draw is drawn in a cheaper mode.

// Whether the viewports draw through OpenGL (the settings file keeps it).
inline std::uint8_t OpenGlOn = 0;               // ">OPENGL_ON"

// Sets up the context (called with OpenGlOn set). On failure it queues the
// message, clears OpenGlOn and writes the settings, so that the viewports
// keep their software buffers now and at the next start.
void InitOpenGL();
// Releases the context (at exit, before a display change, after an error);
// nothing without one.
void ReleaseOpenGL();
// Makes the context draw into the bitmap; false without a context.
bool BindOpenGLToBitmap(std::intptr_t bitmap);
// After a redraw: reads glGetError; on an error queues its message,
// switches OpenGL off, releases the context and writes the settings.
// Returns the code read.
int CheckOpenGLError();

}  // namespace hv
