// Loading FFmpeg's entry points (ffmpeg_calls.h).
#include "platform/video/ffmpeg_calls.h"

#include <dlfcn.h>

#include <string>

namespace hv {

namespace {

#define HV_STRINGIFY_INNER(x) #x
#define HV_STRINGIFY(x) HV_STRINGIFY_INNER(x)

// One handle per library, opened local so that its symbols stay out of the
// program's own lookup scope (nothing else may bind to them by accident).
void* OpenLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

bool Load(FfmpegCalls* calls) {
  void* avutil = OpenLibrary("libavutil.so." HV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
  void* swscale = OpenLibrary("libswscale.so." HV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR));
  void* avcodec = OpenLibrary("libavcodec.so." HV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR));
  void* avformat = OpenLibrary("libavformat.so." HV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
  if (avutil == nullptr || swscale == nullptr || avcodec == nullptr || avformat == nullptr) return false;
  bool all = true;
#define HV_FFMPEG_LOAD(library, name)                                                    \
  calls->name = reinterpret_cast<decltype(calls->name)>(dlsym(library, #name)); \
  all = all && calls->name != nullptr;
  HV_FFMPEG_CALLS(HV_FFMPEG_LOAD)
#undef HV_FFMPEG_LOAD
  return all;
}

}  // namespace

const FfmpegCalls* Ffmpeg() {
  static FfmpegCalls calls;
  static const bool loaded = Load(&calls);
  return loaded ? &calls : nullptr;
}

}  // namespace hv
