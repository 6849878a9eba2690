// Every image writer against a disk that stops taking bytes and a kill
// mid-write: the old image stays whole, a failed write leaves no temporary
// file, and the temporary file a killed write leaves goes at the next
// write of the image, its writer being gone. The disk stops
// at a file size limit (EFBIG, a write error: tests cannot fill a real
// disk); the kill is the same limit's SIGXFSZ in a child process.

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image_test_support.h"
#include "platform/imaging.h"

namespace hv {
namespace {

namespace fs = std::filesystem;
using imagetest::FileBytes;
using imagetest::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr int Side = 256;

// Noise, so that no writer's compression makes it small.
Bytes Noise(int bytesPerPixel) {
  Bytes pixels(std::size_t(Side) * Side * std::size_t(bytesPerPixel));
  std::uint32_t state = 12345;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = std::uint8_t(state >> 24);
  }
  return pixels;
}

struct Writer {
  const char* name;
  std::function<bool(ImageDestination, const Bytes&)> write;
  int bytesPerPixel;
};

const Writer writers[] = {
    {"a.bmp", [](ImageDestination d, const Bytes& p) { return WriteBmp(d, p.data(), Side, Side, 24); }, 3},
    {"a.jpg", [](ImageDestination d, const Bytes& p) { return WriteJpg(d, p.data(), Side, Side, 100); }, 3},
    {"a.png", [](ImageDestination d, const Bytes& p) { return WritePng(d, p.data(), Side, Side, 6); }, 4},
    {"a.pcx", [](ImageDestination d, const Bytes& p) { return WritePcx(d, p.data(), Side, Side, 24); }, 3},
    {"a.tga", [](ImageDestination d, const Bytes& p) { return WriteTga(d, p.data(), Side, Side, 32); }, 4},
    {"a.tif", [](ImageDestination d, const Bytes& p) { return WriteTif(d, p.data(), Side, Side, 24); }, 3},
};

// The writer's error code, ImageOk after success.
int WriteImage(const Writer& writer, const std::string& path) {
  const ImageDestination destination = OpenImageDestination(path);
  if (destination == 0) return ImageLastError();
  const bool ok = writer.write(destination, Noise(writer.bytesPerPixel));
  const int code = ImageLastError();
  CloseImageDestination(destination);
  return ok ? ImageOk : code;
}

class ImageSave : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hv-image-save-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }
  std::string folder_;
};

TEST_F(ImageSave, AWriteThatTheDiskStopsKeepsTheOldImageAndLeavesNoTemporaryFile) {
  const Bytes old = {1, 2, 3, 4};
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    const std::string target = folder_ + writer.name;
    WriteFileBytes(target, old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small{8 * 1024, saved.rlim_max};
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = WriteImage(writer, target);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(code, ImageWriteError);
    EXPECT_EQ(FileBytes(target), old);
    EXPECT_EQ(Names(), std::vector<std::string>{writer.name});
    fs::remove(target);
  }
}

TEST_F(ImageSave, AWriteAfterAKilledWriteLeavesNoTemporaryFile) {
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    const std::string target = folder_ + writer.name;
    const Bytes old = {5, 6, 7};
    WriteFileBytes(target, old);
    const pid_t child = fork();
    if (child == 0) {
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      rlimit size{8 * 1024, 8 * 1024};
      setrlimit(RLIMIT_FSIZE, &size);
      signal(SIGXFSZ, SIG_DFL);
      WriteImage(writer, target);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    EXPECT_EQ(FileBytes(target), old);
    std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 2u);
    const std::string left = names[0] == writer.name ? names[1] : names[0];
    EXPECT_EQ(left.rfind(std::string(".") + writer.name + ".", 0), 0u) << left;
    // Its writer is gone: the next write takes it away at once.
    ASSERT_EQ(WriteImage(writer, target), ImageOk);
    EXPECT_EQ(Names(), std::vector<std::string>{writer.name});
    ImageBuffer image;
    EXPECT_TRUE(LoadImagePixels(target, 24, &image));
    fs::remove(target);
  }
}

}  // namespace
}  // namespace hv
