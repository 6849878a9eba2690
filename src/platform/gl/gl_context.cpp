// The one OpenGL context (gl_context.h), an off-screen Mesa context that
// renders straight into a surface bitmap. Mesa's library is loaded when
// the context is first made (gl_calls.h).
#include "platform/gl_context.h"

#include <dlfcn.h>

#include <type_traits>

#include <GL/osmesa.h>

#include "platform/gl_calls.h"

namespace hv {

namespace {

// Mesa's off-screen calls, from the same handle as the GL ones.
struct OsMesaCalls {
  decltype(&::OSMesaCreateContextExt) createContextExt = nullptr;
  decltype(&::OSMesaMakeCurrent) makeCurrent = nullptr;
  decltype(&::OSMesaDestroyContext) destroyContext = nullptr;
  decltype(&::OSMesaPixelStore) pixelStore = nullptr;
  decltype(&::OSMesaGetProcAddress) getProcAddress = nullptr;
};

OsMesaCalls Mesa;
GlCalls Calls;

// Opens the library once (a failure is not retried) and takes every entry
// point; false when the library or any entry point is missing. Opened
// local, so that its GL symbols never answer anyone else's calls.
bool LoadMesa() {
  static const bool loaded = [] {
    void* library = dlopen(HV_OSMESA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    auto take = [library](auto* slot, const char* name) {
      *slot = reinterpret_cast<std::remove_pointer_t<decltype(slot)>>(dlsym(library, name));
      return *slot != nullptr;
    };
    bool all = take(&Mesa.createContextExt, "OSMesaCreateContextExt") &&
               take(&Mesa.makeCurrent, "OSMesaMakeCurrent") && take(&Mesa.destroyContext, "OSMesaDestroyContext") &&
               take(&Mesa.pixelStore, "OSMesaPixelStore") && take(&Mesa.getProcAddress, "OSMesaGetProcAddress");
#define HV_GL_LOAD(name) all = all && take(&Calls.name, #name);
    HV_GL_CALLS(HV_GL_LOAD)
#undef HV_GL_LOAD
    if (!all) return false;
    Calls.glWindowPos2i = reinterpret_cast<decltype(Calls.glWindowPos2i)>(Mesa.getProcAddress("glWindowPos2i"));
    return Calls.glWindowPos2i != nullptr;
  }();
  return loaded;
}

OSMesaContext Context = nullptr;
Handle BoundBitmap = 0;
// The bitmap holds surface drawing GL has not loaded yet.
bool NeedsUpload = false;
// GL drew since the last finish.
bool Pending = false;

}  // namespace

GlContextResult CreateGlContext() {
  if (Context != nullptr) return GlContextResult::Ok;
  if (!LoadMesa()) return GlContextResult::NoPixelFormat;
  // Calls through GlApi are valid from here on (the binding test below
  // makes some).
  GlApi = &Calls;
  // Surface pixels are 0xFFRRGGBB words: in memory blue, green, red, alpha.
  Context = Mesa.createContextExt(OSMESA_BGRA, 32, 0, 0, nullptr);
  if (Context == nullptr) Context = Mesa.createContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
  if (Context == nullptr) {
    GlApi = nullptr;
    return GlContextResult::NoPixelFormat;
  }
  const Handle scratch = CreateBitmap(10, 10);
  // A context that binds but answers no version string would draw
  // nothing: it counts as failed, so the program falls back to its own
  // drawing.
  const bool bound = scratch != 0 && BindGlContext(scratch) && GlApi->glGetString(GL_VERSION) != nullptr;
  if (scratch != 0) {
    Mesa.makeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    BoundBitmap = 0;
    DeleteObject(scratch);
  }
  if (!bound) {
    Mesa.destroyContext(Context);
    Context = nullptr;
    GlApi = nullptr;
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
  if (!Mesa.makeCurrent(Context, pixels, GL_UNSIGNED_BYTE, size.width, size.height)) return false;
  // The surface keeps its top row first.
  Mesa.pixelStore(OSMESA_Y_UP, 0);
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
  GlApi->glPushAttrib(GL_ENABLE_BIT | GL_PIXEL_MODE_BIT);
  GlApi->glDisable(GL_DEPTH_TEST);
  GlApi->glDisable(GL_POLYGON_STIPPLE);
  GlApi->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  GlApi->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  GlApi->glPixelZoom(1.0f, -1.0f);
  GlApi->glWindowPos2i(0, size.height);
  GlApi->glDrawPixels(size.width, size.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  GlApi->glPixelZoom(1.0f, 1.0f);
  GlApi->glPopAttrib();
}

void FinishGlDrawing() {
  if (Context == nullptr || BoundBitmap == 0 || !Pending) return;
  GlApi->glFinish();
  Pending = false;
  NeedsUpload = true;
  const SizeI size = BitmapSize(BoundBitmap);
  MarkBitmapDirty(BoundBitmap, RectI{0, 0, size.width, size.height});
}

void ReleaseGlContext() {
  if (Context == nullptr) return;
  Mesa.makeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  Mesa.destroyContext(Context);
  Context = nullptr;
  GlApi = nullptr;
  BoundBitmap = 0;
  NeedsUpload = Pending = false;
}

}  // namespace hv
