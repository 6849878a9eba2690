// The OpenGL calls of the viewport drawers behind plain types, so that no
// header of the program includes GL: fixed-function GL 1.1 into the
// viewport's bitmap (platform/gl_context.h), flat or smooth colours,
// integer vertices, the depth test, the six screen-door stipples and the
// dashed line pattern. Main thread only; every call needs the context bound.
#pragma once

#include <cstdint>

namespace hv {

enum class GlPrimitive { Lines, LineLoop, Triangles, Polygon, Points };

// The state every view starts from: the dashed pattern 0xCCCC for stippled
// lines and an identity model-view matrix (the drawers set only the
// projection).
void GlInitialiseState();
// Axis views: one unit a pixel, pixel centres on whole numbers, y up as
// sent (the drawers send (x, -y)), the depth value of the vertex nearer
// when larger, over the whole scene's depth range.
void GlSetAxisProjection(int width, int height);
// Camera views: the same screen mapping, eye depth 0 (near) to
// -WorldLimit (far).
void GlSetCameraProjection(int width, int height);
void GlClearDepth();
// While on, filled polygons lie a little behind what their own depths say
// (polygon offset), so that the edge lines drawn over a shaded surface are
// not lost in it: the depth buffer cannot tell apart depths a few units
// apart over the range the views use.
void GlFillsBehindLines(bool on);
void GlDepthTest(bool on);
void GlSmoothShading(bool on);
// 0 switches the polygon stipple off; 1..6 the screen-door patterns of
// StipplePatterns (raster.h) from the densest to the sparsest.
void GlPolygonStipple(int level);
void GlLineStipple(bool on);
void GlPointSize(double size);

void GlColour(double r, double g, double b);
void GlBegin(GlPrimitive primitive);
void GlEnd();
void GlVertex(std::int32_t x, std::int32_t y);
void GlVertex(std::int32_t x, std::int32_t y, std::int32_t z);

// Textures of the bound context: an RGBA bitmap (rows from the top, 4
// bytes a texel) as a repeating, nearest-texel texture object, 0 when GL
// made none. A texel whose alpha is below half is left out where it is
// drawn. GlTexturing(0) draws untextured again; otherwise the texture
// modulates the vertex colours.
unsigned GlCreateTexture(const std::uint8_t* rgba, int width, int height);
void GlDeleteTexture(unsigned texture);
void GlTexturing(unsigned texture);
// The texture position of the next vertex; q = 1 / the camera distance,
// with s and t multiplied by it, makes the texture follow the perspective.
void GlTexCoord(double s, double t, double q = 1);

// The outline of the square of half size `half` around screen point
// (x, y) (sent as (x, -y)) at depth z.
void GlSquare(std::int32_t x, std::int32_t y, std::int32_t half, std::int32_t z);

// glFlush and glFinish, and the bitmap marked dirty.
void GlFinishView();
// glGetError: 0 when GL reports nothing.
int GlReadError();

}  // namespace hv
