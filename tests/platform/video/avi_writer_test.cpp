// The AVI writer: every compressor this system has, read back by FFmpeg's
// own demuxer; the replacement of an existing file only when the video is
// complete; a full disk and an abandoned export leaving nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../system/scratch_folder.h"
#include "avi_readback.h"
#include "platform/video.h"

namespace hv {
namespace {

// Frame f of a w x h test animation: a gradient with a square that moves.
std::vector<std::uint8_t> TestFrame(int w, int h, int bits, int f) {
  const int bpp = bits / 8;
  std::vector<std::uint8_t> px(std::size_t(w) * h * bpp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool square = x >= f * 4 && x < f * 4 + 10 && y >= 4 && y < 14;
      std::uint8_t* p = &px[(std::size_t(y) * w + x) * bpp];
      if (bpp == 1) {
        p[0] = square ? 255 : std::uint8_t(x * 200 / w);
      } else {
        p[0] = square ? 250 : std::uint8_t(x * 255 / w);
        p[1] = square ? 20 : std::uint8_t(y * 255 / h);
        p[2] = std::uint8_t(square ? 30 : 128);
      }
    }
  return px;
}

// The mean absolute difference between a decoded RGB frame and the source.
double MeanDifference(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& source, int bits) {
  double sum = 0;
  const std::size_t n = rgb.size() / 3;
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) sum += std::abs(int(rgb[i * 3 + c]) - int(bits == 8 ? source[i] : source[i * 3 + c]));
  return sum / double(n * 3);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

bool WriteAnimation(const std::string& path, int w, int h, int bits, int fps, int frames, const AviOptions& o,
                    int* error) {
  const AviWriter writer = OpenAviWriter(path, w, h, bits, fps, o, error);
  if (writer == 0) return false;
  for (int f = 0; f < frames; ++f)
    if (!WriteAviFrame(writer, TestFrame(w, h, bits, f).data())) {
      AbandonAviWriter(writer);
      return false;
    }
  return FinishAviWriter(writer, error);
}

TEST(AviWriter, EveryCodecReadsBackWithItsFramesSizeAndRate) {
  test::ScratchFolder folder;
  ASSERT_FALSE(AviCodecs().empty());
  EXPECT_EQ(AviCodecs().front().codec, AviUncompressed);
  struct Size { int w, h; };
  for (const AviCodecInfo& codec : AviCodecs())
    for (int bits : {24, 8})
      for (Size size : {Size{64, 48}, Size{33, 17}}) {
        SCOPED_TRACE(codec.name + " " + std::to_string(bits) + " bits " + std::to_string(size.w) + "x" +
                     std::to_string(size.h));
        const std::string path = folder / "clip.avi";
        AviOptions options;
        options.codec = codec.codec;
        options.quality = 90;
        options.keyframeEvery = 2;
        int error = -1;
        ASSERT_TRUE(WriteAnimation(path, size.w, size.h, bits, 12, 5, options, &error)) << error;
        EXPECT_EQ(error, AviOk);
        const avitest::ReadBack r = avitest::ReadAvi(path);
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.format, "avi");
        EXPECT_EQ(r.statedFrames, 5);
        ASSERT_EQ(r.frames.size(), 5u);
        EXPECT_EQ(r.rate.num, 12);
        EXPECT_EQ(r.rate.den, 1);
        const bool exact = codec.codec == AviUncompressed || codec.codec == AviLossless;
        // A 4:2:0 compressor pads to even sizes; the picture is the source's
        // at its top left.
        EXPECT_GE(r.width, size.w);
        EXPECT_GE(r.height, size.h);
        if (exact) {
          EXPECT_EQ(r.width, size.w);
          EXPECT_EQ(r.height, size.h);
        }
        for (int f = 0; f < 5; ++f) {
          std::vector<std::uint8_t> decoded;
          for (int y = 0; y < size.h; ++y)
            decoded.insert(decoded.end(), r.frames[f].begin() + std::ptrdiff_t(y) * r.width * 3,
                           r.frames[f].begin() + (std::ptrdiff_t(y) * r.width + size.w) * 3);
          const double diff = MeanDifference(decoded, TestFrame(size.w, size.h, bits, f), bits);
          if (exact) EXPECT_EQ(diff, 0.0) << "frame " << f;
          else EXPECT_LT(diff, 14.0) << "frame " << f;
        }
      }
}

TEST(AviWriter, UncompressedGreyFramesArePaletteBitmaps) {
  test::ScratchFolder folder;
  const std::string path = folder / "alpha.avi";
  int error = -1;
  ASSERT_TRUE(WriteAnimation(path, 320, 240, 8, 25, 3, AviOptions{}, &error));
  const avitest::ReadBack r = avitest::ReadAvi(path);
  ASSERT_TRUE(r.opened);
  EXPECT_EQ(r.codec, AV_CODEC_ID_RAWVIDEO);
  EXPECT_EQ(r.bitsPerCodedSample, 8);
  ASSERT_EQ(r.packetSizes.size(), 3u);
  for (int size : r.packetSizes) EXPECT_EQ(size, 320 * 240);
  // The stream format is the 40-byte bitmap header and the 1024-byte
  // palette: the header's strf chunk says so.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::size_t strf = bytes.find("strf");
  ASSERT_NE(strf, std::string::npos);
  std::uint32_t length = 0;
  std::memcpy(&length, bytes.data() + strf + 4, 4);
  EXPECT_EQ(length, 40u + 1024u);
  std::int32_t height = 0;
  std::memcpy(&height, bytes.data() + strf + 8 + 8, 4);
  EXPECT_EQ(height, 240) << "bottom-up bitmaps have a positive height";
}

TEST(AviWriter, AnExistingFileIsReplacedOnlyByAFinishedVideo) {
  test::ScratchFolder folder;
  const std::string path = folder / "keep.avi";
  { std::ofstream(path) << "old video"; }
  chmod(path.c_str(), 0640);
  // Abandoned after two frames: the old file stays, nothing else remains.
  AviWriter writer = OpenAviWriter(path, 16, 16, 24, 10, AviOptions{});
  ASSERT_NE(writer, 0);
  ASSERT_TRUE(WriteAviFrame(writer, TestFrame(16, 16, 24, 0).data()));
  ASSERT_TRUE(WriteAviFrame(writer, TestFrame(16, 16, 24, 1).data()));
  EXPECT_GT(AviBytesWritten(writer), 16 * 16 * 3 * 2);
  AbandonAviWriter(writer);
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"keep.avi"});
  std::ifstream in(path);
  std::string old((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(old, "old video");
  // Finished: replaced, with the old file's permissions.
  int error = -1;
  ASSERT_TRUE(WriteAnimation(path, 16, 16, 24, 10, 2, AviOptions{}, &error));
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"keep.avi"});
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(avitest::ReadAvi(path).frames.size(), 2u);
}

TEST(AviWriter, AFullDiskFailsAndLeavesNoFile) {
  test::ScratchFolder folder;
  const std::string path = folder / "full.avi";
  // A file-size limit stands in for a full disk: writes past it fail as
  // EFBIG (the signal the kernel sends with it is ignored).
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = old;
  tight.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  int error = -1;
  const bool written = WriteAnimation(path, 160, 120, 24, 25, 10, AviOptions{}, &error);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_TRUE(FolderNames(folder.path()).empty());
  // Opened and failing at a frame leaves error untouched by Finish; one
  // failing in the index reports the full disk.
  if (error != -1 && error != AviOk) {
    EXPECT_EQ(error, AviDiskFull);
  }
}

TEST(AviWriter, RefusesWhatItCannotWrite) {
  test::ScratchFolder folder;
  int error = 0;
  EXPECT_EQ(OpenAviWriter(folder / "a.avi", 0, 10, 24, 25, AviOptions{}, &error), 0);
  EXPECT_EQ(error, AviBadParameters);
  EXPECT_EQ(OpenAviWriter(folder / "a.avi", 10, 10, 16, 25, AviOptions{}, &error), 0);
  EXPECT_EQ(error, AviBadParameters);
  EXPECT_EQ(OpenAviWriter(folder / "a.avi", 10, 10, 24, 0, AviOptions{}, &error), 0);
  EXPECT_EQ(error, AviBadParameters);
  EXPECT_EQ(OpenAviWriter(folder / "missing/a.avi", 10, 10, 24, 25, AviOptions{}, &error), 0);
  EXPECT_EQ(error, AviCannotOpen);
  EXPECT_EQ(OpenAviWriter(folder.path(), 10, 10, 24, 25, AviOptions{}, &error), 0);
  EXPECT_EQ(error, AviCannotOpen);
  AviOptions unknown;
  unknown.codec = 99;
  EXPECT_EQ(OpenAviWriter(folder / "a.avi", 10, 10, 24, 25, unknown, &error), 0);
  EXPECT_EQ(error, AviFormatRefused);
  EXPECT_FALSE(WriteAviFrame(12345, nullptr));
  EXPECT_FALSE(FinishAviWriter(12345, &error));
  EXPECT_TRUE(FolderNames(folder.path()).empty());
}

}  // namespace
}  // namespace hv
