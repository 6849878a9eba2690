// The one OpenGL context (gl_context.h), an off-screen Mesa context that
// renders straight into a surface bitmap.
#include "platform/gl_context.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <GL/glext.h>

namespace hv {

namespace {

OSMesaContext Context = nullptr;
Handle BoundBitmap = 0;
// The bitmap holds surface drawing GL has not loaded yet.
bool NeedsUpload = false;
// GL drew since the last finish.
bool Pending = false;

}  // namespace

GlContextResult CreateGlContext() {
  if (Context != nullptr) return GlContextResult::Ok;
  // Surface pixels are 0xFFRRGGBB words: in memory blue, green, red, alpha.
  Context = OSMesaCreateContextExt(OSMESA_BGRA, 32, 0, 0, nullptr);
  if (Context == nullptr) Context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
  if (Context == nullptr) return GlContextResult::NoPixelFormat;
  const Handle scratch = CreateBitmap(10, 10);
  // A GL library loaded ahead of Mesa's would take the gl* calls and, with
  // no context of its own, answer nothing and draw nothing: such a context
  // counts as failed, so the program falls back to its own drawing.
  const bool bound = scratch != 0 && BindGlContext(scratch) && glGetString(GL_VERSION) != nullptr;
  if (scratch != 0) {
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    BoundBitmap = 0;
    DeleteObject(scratch);
  }
  if (!bound) {
    OSMesaDestroyContext(Context);
    Context = nullptr;
    return GlContextResult::SetFormatFailed;
  }
  return GlContextResult::Ok;
}

bool GlContextExists() { return Context != nullptr; }

bool BindGlContext(Handle bitmap) {
  if (Context == nullptr) return false;
  std::uint32_t* pixels = BitmapPixels(bitmap);
  const SizeI size = BitmapSize(bitmap);
  if (pixels == nullptr || size.width <= 0 || size.height <= 0) return false;
  if (!OSMesaMakeCurrent(Context, pixels, GL_UNSIGNED_BYTE, size.width, size.height)) return false;
  // The surface keeps its top row first.
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  BoundBitmap = bitmap;
  NeedsUpload = true;
  Pending = false;
  return true;
}

void PrepareGlDrawing() {
  if (Context == nullptr || BoundBitmap == 0) return;
  Pending = true;
  if (!NeedsUpload) return;
  NeedsUpload = false;
  const SizeI size = BitmapSize(BoundBitmap);
  const std::uint32_t* pixels = BitmapPixels(BoundBitmap);
  if (pixels == nullptr) return;
  // The surface's top row first goes to the top of GL's window, drawn
  // downwards; nothing of the current state may touch the copy.
  glPushAttrib(GL_ENABLE_BIT | GL_PIXEL_MODE_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_POLYGON_STIPPLE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelZoom(1.0f, -1.0f);
  glWindowPos2i(0, size.height);
  glDrawPixels(size.width, size.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  glPixelZoom(1.0f, 1.0f);
  glPopAttrib();
}

void FinishGlDrawing() {
  if (Context == nullptr || BoundBitmap == 0 || !Pending) return;
  glFinish();
  Pending = false;
  NeedsUpload = true;
  const SizeI size = BitmapSize(BoundBitmap);
  MarkBitmapDirty(BoundBitmap, RectI{0, 0, size.width, size.height});
}

void ReleaseGlContext() {
  if (Context == nullptr) return;
  OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  OSMesaDestroyContext(Context);
  Context = nullptr;
  BoundBitmap = 0;
  NeedsUpload = Pending = false;
}

}  // namespace hv
