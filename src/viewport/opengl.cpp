// The least form of the OpenGL display (opengl.h).
#include "viewport/opengl.h"

#include "ui/reports.h"

namespace hv {

void InitOpenGL() {
  if (!OpenGlOn) return;
  ReportNoPixelFormat();
  OpenGlOn = 0;
}

void ReleaseOpenGL() {}

}  // namespace hv
