// The OpenGL entry points, taken from Mesa's off-screen library when the
// program's one GL context is first made (gl_context.h) rather than linked:
// that library brings its compiler and some twenty more shared objects,
// which every start would otherwise map and relocate before main, though
// GL is off until the user turns it on. Taking them from Mesa's own handle
// also means that no other GL library loaded into the process (the window
// system's dispatcher) can answer a call meant for Mesa.
//
// GlApi is null until CreateGlContext has succeeded; every GL drawing
// procedure runs with a context, so it calls through GlApi without a test.
// Main thread only, as the context.
#pragma once

#include <GL/gl.h>

namespace hv {

#define HV_GL_CALLS(X) \
  X(glAlphaFunc)       \
  X(glBegin)           \
  X(glBindTexture)     \
  X(glClear)           \
  X(glColor3d)         \
  X(glDeleteTextures)  \
  X(glDisable)         \
  X(glDrawPixels)      \
  X(glEnable)          \
  X(glEnd)             \
  X(glFinish)          \
  X(glGenTextures)     \
  X(glGetError)        \
  X(glGetString)       \
  X(glLineStipple)     \
  X(glLoadIdentity)    \
  X(glMatrixMode)      \
  X(glOrtho)           \
  X(glPixelStorei)     \
  X(glPixelZoom)       \
  X(glPointSize)       \
  X(glPolygonOffset)   \
  X(glPolygonStipple)  \
  X(glPopAttrib)       \
  X(glPushAttrib)      \
  X(glShadeModel)      \
  X(glTexCoord4d)      \
  X(glTexEnvi)         \
  X(glTexImage2D)      \
  X(glTexParameteri)   \
  X(glVertex2i)        \
  X(glVertex3i)        \
  X(glViewport)

struct GlCalls {
#define HV_GL_MEMBER(name) decltype(&::name) name = nullptr;
  HV_GL_CALLS(HV_GL_MEMBER)
#undef HV_GL_MEMBER
  // An OpenGL 1.4 entry point, declared by no GL 1.1 header.
  void(GLAPIENTRY* glWindowPos2i)(GLint x, GLint y) = nullptr;
};

inline const GlCalls* GlApi = nullptr;

}  // namespace hv
