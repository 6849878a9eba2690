// The viewports' OpenGL calls (gl_draw.h).
#include "viewport/gl_draw.h"

#include <GL/gl.h>


#include "core/scene.h"
#include "platform/gl_context.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"

namespace hv {

namespace {

std::uint8_t ReverseBits(std::uint8_t b) {
  b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void SetScreenProjection(int width, int height, double nearValue, double farValue) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-0.5, width - 0.5, 0.5 - height, 0.5, nearValue, farValue);
  glViewport(0, 0, width, height);
}

}  // namespace

void GlInitialiseState() {
  glLineStipple(1, 0xCCCC);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void GlSetAxisProjection(int width, int height) {
  glShadeModel(GL_FLAT);
  // Vertex depths are world coordinates times DepthScale, so the range must
  // be scaled alike or GL would cut what the software path draws.
  const double range = double(WorldLimit) * DepthScale;
  SetScreenProjection(width, height, -range, range);
}

void GlSetCameraProjection(int width, int height) {
  glShadeModel(GL_FLAT);
  SetScreenProjection(width, height, 0, double(WorldLimit));
}

// Only the depth buffer: the colour GL shows comes from the bitmap when it
// first draws.
void GlClearDepth() { glClear(GL_DEPTH_BUFFER_BIT); }

void GlFillsBehindLines(bool on) {
  if (on) {
    glPolygonOffset(1.0f, 4.0f);
    glEnable(GL_POLYGON_OFFSET_FILL);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

void GlDepthTest(bool on) { on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); }

void GlSmoothShading(bool on) { glShadeModel(on ? GL_SMOOTH : GL_FLAT); }

void GlPolygonStipple(int level) {
  if (level < 1 || level > 6) {
    glDisable(GL_POLYGON_STIPPLE);
    return;
  }
  // GL takes the rows from the bottom and each byte's bits from the most
  // significant one.
  GLubyte mask[128];
  const std::uint32_t* rows = StipplePatterns[std::size_t(level - 1)].data();
  for (int k = 0; k < 32; ++k)
    for (int j = 0; j < 4; ++j)
      mask[4 * k + j] = ReverseBits(std::uint8_t(rows[31 - k] >> (8 * j)));
  glPolygonStipple(mask);
  glEnable(GL_POLYGON_STIPPLE);
}

void GlLineStipple(bool on) { on ? glEnable(GL_LINE_STIPPLE) : glDisable(GL_LINE_STIPPLE); }

void GlPointSize(double size) { glPointSize(GLfloat(size)); }

void GlColour(double r, double g, double b) { glColor3d(r, g, b); }

void GlBegin(GlPrimitive primitive) {
  PrepareGlDrawing();
  switch (primitive) {
    case GlPrimitive::Lines: glBegin(GL_LINES); break;
    case GlPrimitive::LineLoop: glBegin(GL_LINE_LOOP); break;
    case GlPrimitive::Triangles: glBegin(GL_TRIANGLES); break;
    case GlPrimitive::Polygon: glBegin(GL_POLYGON); break;
    case GlPrimitive::Points: glBegin(GL_POINTS); break;
  }
}

void GlEnd() { glEnd(); }

void GlVertex(std::int32_t x, std::int32_t y) { glVertex2i(x, y); }

void GlVertex(std::int32_t x, std::int32_t y, std::int32_t z) { glVertex3i(x, y, z); }

unsigned GlCreateTexture(const std::uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

void GlDeleteTexture(unsigned texture) {
  const GLuint name = texture;
  if (name != 0) glDeleteTextures(1, &name);
}

void GlTexturing(unsigned texture) {
  if (texture == 0) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    return;
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  glAlphaFunc(GL_GREATER, 0.5f);
  glEnable(GL_ALPHA_TEST);
}

void GlTexCoord(double s, double t, double q) { glTexCoord4d(s * q, t * q, 0, q); }

void GlSquare(std::int32_t x, std::int32_t y, std::int32_t half, std::int32_t z) {
  GlBegin(GlPrimitive::LineLoop);
  GlVertex(x - half, -(y - half), z);
  GlVertex(x + half, -(y - half), z);
  GlVertex(x + half, -(y + half), z);
  GlVertex(x - half, -(y + half), z);
  GlEnd();
}

void GlFinishView() { FinishGlDrawing(); }

int GlReadError() { return int(glGetError()); }

}  // namespace hv
