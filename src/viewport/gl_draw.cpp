// The viewports' OpenGL calls (gl_draw.h).
#include "viewport/gl_draw.h"

#include "core/scene.h"
#include "platform/gl_calls.h"
#include "platform/gl_context.h"
#include "viewport/raster.h"
#include "viewport/view_state.h"

namespace hv {

namespace {

// Turns the drawers' plain numbers into fixed-function OpenGL calls through the shared GlApi
// table. A view sets one of the two projections, then switches state and sends shapes as GlBegin,
// vertices and GlEnd, and GlFinishView ends it. The state lives in the bound context, so the depth
// test, a stipple, texturing or a colour stays in force until it is set again.
std::uint8_t ReverseBits(std::uint8_t b) {
  // Swaps the nibbles, then the pairs, then neighbouring bits: 0x01 becomes 0x10, 0x40 and at last
  // 0x80.
  b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void SetScreenProjection(int width, int height, double nearValue, double farValue) {
  GlApi->glMatrixMode(GL_PROJECTION);
  GlApi->glLoadIdentity();
  // The half-pixel margins put pixel centres on whole numbers. For 640 by 480, x runs from -0.5 to
  // 639.5 and y from -479.5 to 0.5, so vertex (0, 0) is the middle of the top left pixel.
  GlApi->glOrtho(-0.5, width - 0.5, 0.5 - height, 0.5, nearValue, farValue);
  GlApi->glViewport(0, 0, width, height);
}

}  // namespace

void GlInitialiseState() {
  // The lowest bit comes first, so a line starts with two pixels left out, then two drawn. The
  // pattern has no effect until GlLineStipple(true).
  GlApi->glLineStipple(1, 0xCCCC);
  GlApi->glMatrixMode(GL_MODELVIEW);
  GlApi->glLoadIdentity();
}

void GlSetAxisProjection(int width, int height) {
  // Setting a projection also returns to flat shading, so GlSmoothShading(true) has to come after
  // it.
  GlApi->glShadeModel(GL_FLAT);
  // Vertex depths are world coordinates times DepthScale, so the range must
  // be scaled alike or GL would cut what the software path draws.
  const double range = double(WorldLimit) * DepthScale;
  SetScreenProjection(width, height, -range, range);
}

void GlSetCameraProjection(int width, int height) {
  GlApi->glShadeModel(GL_FLAT);
  SetScreenProjection(width, height, 0, double(WorldLimit));
}

// Only the depth buffer: the colour GL shows comes from the bitmap when it
// first draws.
void GlClearDepth() { GlApi->glClear(GL_DEPTH_BUFFER_BIT); }

void GlFillsBehindLines(bool on) {
  if (on) {
    // Positive values push fills away from the eye, by the polygon's slope plus four of the
    // smallest depth steps. Lines and points keep their own depth.
    GlApi->glPolygonOffset(1.0f, 4.0f);
    GlApi->glEnable(GL_POLYGON_OFFSET_FILL);
  } else {
    GlApi->glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

void GlDepthTest(bool on) { on ? GlApi->glEnable(GL_DEPTH_TEST) : GlApi->glDisable(GL_DEPTH_TEST); }

void GlSmoothShading(bool on) { GlApi->glShadeModel(on ? GL_SMOOTH : GL_FLAT); }

void GlPolygonStipple(int level) {
  if (level < 1 || level > 6) {
    GlApi->glDisable(GL_POLYGON_STIPPLE);
    return;
  }
  // GL takes the rows from the bottom and each byte's bits from the most
  // significant one.
  GLubyte mask[128];
  const std::uint32_t* rows = StipplePatterns[std::size_t(level - 1)].data();
  // GL's first row is rows[31]. Bit 0 of a row, its leftmost pixel, ends up as the top bit of the
  // row's first byte.
  for (int k = 0; k < 32; ++k)
    for (int j = 0; j < 4; ++j)
      mask[4 * k + j] = ReverseBits(std::uint8_t(rows[31 - k] >> (8 * j)));
  GlApi->glPolygonStipple(mask);
  GlApi->glEnable(GL_POLYGON_STIPPLE);
}

void GlLineStipple(bool on) { on ? GlApi->glEnable(GL_LINE_STIPPLE) : GlApi->glDisable(GL_LINE_STIPPLE); }

void GlPointSize(double size) { GlApi->glPointSize(GLfloat(size)); }

void GlColour(double r, double g, double b) { GlApi->glColor3d(r, g, b); }

void GlBegin(GlPrimitive primitive) {
  // This has to come before glBegin, because GL accepts little but vertex data until glEnd.
  PrepareGlDrawing();
  switch (primitive) {
    case GlPrimitive::Lines: GlApi->glBegin(GL_LINES); break;
    case GlPrimitive::LineLoop: GlApi->glBegin(GL_LINE_LOOP); break;
    case GlPrimitive::Triangles: GlApi->glBegin(GL_TRIANGLES); break;
    case GlPrimitive::Polygon: GlApi->glBegin(GL_POLYGON); break;
    case GlPrimitive::Points: GlApi->glBegin(GL_POINTS); break;
  }
}

void GlEnd() { GlApi->glEnd(); }

void GlVertex(std::int32_t x, std::int32_t y) { GlApi->glVertex2i(x, y); }

void GlVertex(std::int32_t x, std::int32_t y, std::int32_t z) { GlApi->glVertex3i(x, y, z); }

unsigned GlCreateTexture(const std::uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return 0;
  GLuint name = 0;
  GlApi->glGenTextures(1, &name);
  if (name == 0) return 0;
  GlApi->glBindTexture(GL_TEXTURE_2D, name);
  GlApi->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GlApi->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  GlApi->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  GlApi->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be incomplete
  // and would not be applied.
  GlApi->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  GlApi->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GlApi->glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

void GlDeleteTexture(unsigned texture) {
  const GLuint name = texture;
  if (name != 0) GlApi->glDeleteTextures(1, &name);
}

void GlTexturing(unsigned texture) {
  if (texture == 0) {
    GlApi->glDisable(GL_TEXTURE_2D);
    GlApi->glDisable(GL_ALPHA_TEST);
    return;
  }
  GlApi->glBindTexture(GL_TEXTURE_2D, texture);
  GlApi->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  GlApi->glEnable(GL_TEXTURE_2D);
  // GlColour leaves the vertex alpha at 1, so the modulated alpha is the texel's own: 128 of 255
  // passes, 127 does not.
  GlApi->glAlphaFunc(GL_GREATER, 0.5f);
  GlApi->glEnable(GL_ALPHA_TEST);
}

// GL interpolates all four values and divides by q at each pixel. With s = 0.5 and q = 0.25 it
// gets 0.125, and 0.125 / 0.25 gives 0.5 back.
void GlTexCoord(double s, double t, double q) { GlApi->glTexCoord4d(s * q, t * q, 0, q); }

void GlSquare(std::int32_t x, std::int32_t y, std::int32_t half, std::int32_t z) {
  GlBegin(GlPrimitive::LineLoop);
  // A half size of 4 around y = 100 sends -96 and -104, an outline 9 pixels wide and high.
  GlVertex(x - half, -(y - half), z);
  GlVertex(x + half, -(y - half), z);
  GlVertex(x + half, -(y + half), z);
  GlVertex(x - half, -(y + half), z);
  GlEnd();
}

void GlFinishView() { FinishGlDrawing(); }

// Reading an error also clears it, so a second call does not report the same one again.
int GlReadError() { return int(GlApi->glGetError()); }

}  // namespace hv
