// The OpenGL context of the viewports (opengl.h).
#include "viewport/opengl.h"

#include "platform/gl_context.h"
#include "ui/reports.h"
#include "viewport/gl_draw.h"
#include "viewport/hooks.h"

namespace hv {

namespace {

// The menu item reads OpenGlOn when the menu opens, so clearing it is
// enough to uncheck it.
void SwitchOpenGLOff() {
  OpenGlOn = 0;
  CallSaveSettingsFile();
}

}  // namespace

void InitOpenGL() {
  if (!OpenGlOn) return;
  switch (CreateGlContext()) {
    case GlContextResult::Ok:
      break;
    case GlContextResult::NoPixelFormat:
      ReportNoPixelFormat();
      SwitchOpenGLOff();
      return;
    case GlContextResult::SetFormatFailed:
      ReportSetPixelFormatFailed();
      SwitchOpenGLOff();
      return;
  }
}

void ReleaseOpenGL() { ReleaseGlContext(); }

bool BindOpenGLToBitmap(std::intptr_t bitmap) {
  if (!BindGlContext(bitmap)) return false;
  GlInitialiseState();
  return true;
}

int CheckOpenGLError() {
  if (!OpenGlOn || !GlContextExists()) return 0;
  LastOpenGLError = GlReadError();
  if (LastOpenGLError == 0) return 0;
  ReportOpenGLError(LastOpenGLError);
  ReleaseOpenGL();
  SwitchOpenGLOff();
  return LastOpenGLError;
}

}  // namespace hv
