// The OpenGL display of the viewports: its rendering context on the
// viewports' memory context, and the words that the drawing and the
// frame share with it.
//
// This is the least form until the OpenGL preview is built: setting up
// fails the way a missing pixel format does, so that the viewports keep
// their software buffers.
#pragma once

#include <cstdint>

namespace hv {

// The last code read with glGetError.
inline std::int32_t LastOpenGLError = 0;
// While set, a shaded view that takes longer than a quarter second to draw
// is drawn in a cheaper mode instead.
inline std::uint8_t InteractiveRedraw = 0;

// Sets up the context; on failure queues the message, clears OpenGlOn and
// the display falls back to the software buffers.
void InitOpenGL();
// Releases the context (at exit and before a display change).
void ReleaseOpenGL();

// Whether the viewports draw through OpenGL (the settings file keeps it).
inline std::uint8_t OpenGlOn = 0;               // ">OPENGL_ON"

}  // namespace hv
