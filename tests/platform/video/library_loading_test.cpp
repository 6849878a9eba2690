// FFmpeg and Mesa are loaded when first needed, not at start: a program
// that writes no video and makes no GL context never maps them, and the
// first use maps them and works. This program links neither library, so
// what it maps is what the platform layer loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../system/scratch_folder.h"
#include "platform/gl_calls.h"
#include "platform/gl_context.h"
#include "platform/surface.h"
#include "platform/video.h"

namespace hv {
namespace {

bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

TEST(LibraryLoading, FfmpegIsMappedOnlyOnceAVideoIsWritten) {
  ASSERT_FALSE(Mapped("libavcodec.so")) << "mapped before any video was written";
  ASSERT_FALSE(Mapped("libavformat.so"));
  test::ScratchFolder folder;
  const std::string path = folder.path() + "/clip.avi";
  int error = -1;
  const AviWriter writer = OpenAviWriter(path, 16, 8, 24, 25, AviOptions{}, &error);
  ASSERT_NE(writer, 0) << "error " << error;
  EXPECT_TRUE(Mapped("libavcodec.so"));
  EXPECT_TRUE(Mapped("libavformat.so"));
  const std::vector<std::uint8_t> frame(16 * 8 * 3, 200);
  EXPECT_TRUE(WriteAviFrame(writer, frame.data()));
  EXPECT_TRUE(FinishAviWriter(writer, &error)) << "error " << error;
  std::ifstream written(path, std::ios::binary);
  char magic[4] = {};
  written.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "RIFF");
  EXPECT_FALSE(AviCodecs().empty());
}

TEST(LibraryLoading, MesaIsMappedOnlyOnceTheGlContextIsMade) {
  ASSERT_FALSE(Mapped("libOSMesa.so")) << "mapped before any GL context was made";
  EXPECT_EQ(GlApi, nullptr);
  ASSERT_EQ(CreateGlContext(), GlContextResult::Ok);
  EXPECT_TRUE(Mapped("libOSMesa.so"));
  ASSERT_NE(GlApi, nullptr);
  // The context draws: a white bitmap cleared by GL takes its clear colour.
  const Handle bitmap = CreateBitmap(4, 4);
  for (int i = 0; i < 16; ++i) BitmapPixels(bitmap)[i] = 0xFFFFFFFFu;
  ASSERT_TRUE(BindGlContext(bitmap));
  PrepareGlDrawing();
  GlApi->glClear(GL_COLOR_BUFFER_BIT);
  FinishGlDrawing();
  EXPECT_EQ(BitmapPixels(bitmap)[5] & 0x00FFFFFFu, 0u);
  DeleteObject(bitmap);
  ReleaseGlContext();
  EXPECT_EQ(GlApi, nullptr);
}

}  // namespace
}  // namespace hv
