// Writing and reading back every format and depth, the destinations'
// promise never to leave a half-written file in place of a good one, and
// the ways a source opens.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "image_test_support.h"
#include "platform/files.h"
#include "platform/imaging.h"

namespace hv {
namespace {

using imagetest::FileBytes;
using imagetest::TempFolder;

// A picture with every sample different enough to catch swapped channels,
// flipped rows and lost padding.
std::vector<std::uint8_t> Pattern(int width, int height, int bytes) {
  // The product is taken in int before the cast. The largest picture made here, 300 x 300 x 3, is
  // 270000, far inside its range.
  std::vector<std::uint8_t> p(std::size_t(width * height * bytes));
  // Rows are packed with no padding, and the cast keeps the low 8 bits. For x = 1, y = 2, c = 1
  // the sum is 19 + 142 + 101 + 3 = 265, stored as 9. The step is different along each axis, so
  // samples read from the wrong column, row or channel come out wrong.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bytes; ++c)
        p[std::size_t((y * width + x) * bytes + c)] = std::uint8_t(x * 19 + y * 71 + c * 101 + 3);
  return p;
}

// Builds 256 entries of four bytes. The fourth byte stays 0 from the vector's initialisation, and
// the first three are in the order of the samples in a pixel read back. Entry 40 holds 280 - 256 =
// 24, then 255 - 40 = 215, then 560 - 512 = 48.
std::vector<std::uint8_t> RainbowPalette() {
  std::vector<std::uint8_t> palette(1024);
  for (int i = 0; i < 256; ++i) {
    palette[std::size_t(4 * i)] = std::uint8_t(i * 7);
    // This sample alone is different in every entry, so a pixel looked up through the wrong index
    // can't match by chance.
    palette[std::size_t(4 * i + 1)] = std::uint8_t(255 - i);
    palette[std::size_t(4 * i + 2)] = std::uint8_t(i * 13 + 40);
  }
  return palette;
}

using Writer = std::function<bool(ImageDestination, const std::uint8_t*, int, int)>;

// Opens a destination, runs one writer on it and closes it. The result is true only if the writer
// returned true and also left no error code. A destination that doesn't open gives false with the
// last error still set, so callers can print it.
bool WriteFile(const std::string& path, const Writer& write, const std::vector<std::uint8_t>& pixels,
               int width, int height) {
  ImageDestination d = OpenImageDestination(path);
  if (!d) return false;
  bool ok = write(d, pixels.data(), width, height);
  // Taken before the close, because a successful close sets the last error back to 0 and the
  // writer's code would be lost.
  int code = ImageLastError();
  // EXPECT and not ASSERT: a fatal assertion returns without a value, so it doesn't compile in a
  // function that returns bool.
  EXPECT_TRUE(CloseImageDestination(d));
  EXPECT_EQ(ImageLastError(), 0);
  return ok && code == 0;
}

// Each case writes a Pattern picture, loads it back by its path and compares sample by sample. The
// loader sees only the path and the file, so the extension in a case's name has to match its
// writer.
TEST(ImageFiles, EveryWriterRoundTrips) {
  std::vector<std::uint8_t> palette = RainbowPalette();
  // The palette writers capture this raw pointer, so the palette must outlive the cases and must
  // not be resized.
  const std::uint8_t* pal = palette.data();
  // With one byte per pixel and usesPalette false, the byte is a grey level and is expected back
  // in all three samples.
  struct Case {
    const char* name;
    int bytesIn;       // bytes per pixel written
    bool usesPalette;  // 8-bit files read back through the palette
    int tolerance;
    Writer write;
  };
  // The number after the size is the depth in bits, except for WritePng, where it is the PNG
  // colour type: 2 is RGB, 6 is RGB with alpha, 3 is indexed. The names must stay distinct, as the
  // count of files at the end is compared with the count of cases.
  const Case cases[] = {
      {"a.bmp", 3, false, 0, [](auto d, auto p, int w, int h) { return WriteBmp(d, p, w, h, 24); }},
      {"b.bmp", 1, true, 0, [pal](auto d, auto p, int w, int h) { return WriteBmp(d, p, w, h, 8, pal); }},
      {"c.bmp", 1, false, 0, [](auto d, auto p, int w, int h) { return WriteBmp(d, p, w, h, 8); }},
      {"a.png", 3, false, 0, [](auto d, auto p, int w, int h) { return WritePng(d, p, w, h, 2); }},
      {"b.png", 4, false, 0, [](auto d, auto p, int w, int h) { return WritePng(d, p, w, h, 6); }},
      {"c.png", 1, true, 0, [pal](auto d, auto p, int w, int h) { return WritePng(d, p, w, h, 3, pal); }},
      {"a.pcx", 3, false, 0, [](auto d, auto p, int w, int h) { return WritePcx(d, p, w, h, 24); }},
      {"b.pcx", 1, true, 0, [pal](auto d, auto p, int w, int h) { return WritePcx(d, p, w, h, 8, pal); }},
      {"a.tga", 3, false, 0, [](auto d, auto p, int w, int h) { return WriteTga(d, p, w, h, 24); }},
      {"b.tga", 4, false, 0, [](auto d, auto p, int w, int h) { return WriteTga(d, p, w, h, 32); }},
      {"c.tga", 1, true, 0, [pal](auto d, auto p, int w, int h) { return WriteTga(d, p, w, h, 8, pal); }},
      {"a.tif", 3, false, 0, [](auto d, auto p, int w, int h) { return WriteTif(d, p, w, h, 24); }},
      {"b.tif", 4, false, 0, [](auto d, auto p, int w, int h) { return WriteTif(d, p, w, h, 32); }},
      {"c.tif", 1, false, 0, [](auto d, auto p, int w, int h) { return WriteTif(d, p, w, h, 8); }},
      {"d.tif", 1, true, 0, [pal](auto d, auto p, int w, int h) { return WriteTif(d, p, w, h, 8, pal); }},
  };
  TempFolder folder;
  // The widths exercise row padding. BMP rows are padded to a multiple of four bytes: at 24 bits,
  // 13 pixels take 39 bytes and need one more, 1 pixel takes 3 and needs one more, and 64 pixels
  // take 192 and need none.
  for (auto [width, height] : {std::pair{13, 9}, std::pair{1, 3}, std::pair{64, 2}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width) + "x" + std::to_string(height));
      std::vector<std::uint8_t> pixels = Pattern(width, height, c.bytesIn);
      // The names are the same for each size, so the second and third sizes also replace an
      // existing file.
      std::string path = folder / c.name;
      ASSERT_TRUE(WriteFile(path, c.write, pixels, width, height)) << ImageLastError();
      // One-byte pictures are read at 24 bits too, so the reader has to expand them to three
      // samples.
      int readBits = c.bytesIn == 4 ? 32 : 24;
      ImageBuffer image;
      ASSERT_TRUE(LoadImagePixels(path, readBits, &image)) << ImageLastError();
      ASSERT_EQ(image.width, width);
      ASSERT_EQ(image.height, height);
      int worst = 0;
      for (int i = 0; i < width * height; ++i) {
        for (int s = 0; s < readBits / 8; ++s) {
          int expected;
          if (c.bytesIn == 1) {
            // A byte of 40 is expected back as 24, 215, 48 through the palette, or as 40, 40, 40
            // without it.
            int index = pixels[std::size_t(i)];
            expected = c.usesPalette ? palette[std::size_t(4 * index + s)] : index;
          } else {
            // Here readBits / 8 equals bytesIn, so both buffers use the same offset.
            expected = pixels[std::size_t(i * c.bytesIn + s)];
          }
          // Only the largest difference is kept, so a broken format gives one failure per picture
          // and not one per sample.
          worst = std::max(worst, std::abs(expected - int(image.pixels[std::size_t(i * readBits / 8 + s)])));
        }
      }
      EXPECT_LE(worst, c.tolerance);
    }
  }
  // Nothing but the written files is left in the folder.
  EXPECT_EQ(folder.Names().size(), std::size(cases));
}

// JPEG is lossy: a smooth picture comes back close, the right way round.
TEST(ImageFiles, JpegRoundTripsWithinATolerance) {
  TempFolder folder;
  const int w = 40, h = 24;
  std::vector<std::uint8_t> pixels(std::size_t(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &pixels[std::size_t((y * w + x) * 3)];
      // No sample wraps: the first reaches 39 * 6 = 234, the second 23 * 10 = 230, and the third
      // falls to 200 - 78 - 69 = 53. A wrap would make a hard edge, which JPEG blurs well beyond
      // the tolerance.
      p[0] = std::uint8_t(x * 6), p[1] = std::uint8_t(y * 10), p[2] = std::uint8_t(200 - x * 2 - y * 3);
    }
  ASSERT_TRUE(WriteFile(folder / "smooth.jpg",
                        [](auto d, auto p, int ww, int hh) { return WriteJpg(d, p, ww, hh, 95); },
                        pixels, w, h));
  for (int bits : {24, 32}) {
    ImageBuffer image;
    ASSERT_TRUE(LoadImagePixels(folder / "smooth.jpg", bits, &image));
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    // The source always has three bytes per pixel, while the decoded buffer has three or four, so
    // pixel i starts at 3 * i in one and at bytes * i in the other.
    int worst = 0, bytes = bits / 8;
    for (int i = 0; i < w * h; ++i) {
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(pixels[std::size_t(3 * i + c)]) - int(image.pixels[std::size_t(bytes * i + c)])));
      if (bytes == 4) {
        // JPEG stores no alpha, so a 32-bit read has to fill it in as opaque.
        EXPECT_EQ(image.pixels[std::size_t(4 * i + 3)], 255);
      }
    }
    EXPECT_LE(worst, 6);
  }
}

// The header query must report the depth stored in the file, 8 bits, and not the 24 or 32 bits a
// reader would expand it to. Only PNG has a colour type; the other formats report -1.
TEST(ImageFiles, WrittenFilesCarryTheirDepthAndColourType) {
  TempFolder folder;
  std::vector<std::uint8_t> grey = Pattern(5, 4, 1);
  const struct {
    const char* name;
    Writer write;
    int bitsPerPixel;
    int pngColourType;
  } cases[] = {
      {"p.png", [](auto d, auto p, int w, int h) { return WritePng(d, p, w, h, 3); }, 8, 3},
      {"p.bmp", [](auto d, auto p, int w, int h) { return WriteBmp(d, p, w, h, 8); }, 8, -1},
      {"p.pcx", [](auto d, auto p, int w, int h) { return WritePcx(d, p, w, h, 8); }, 8, -1},
      {"p.tga", [](auto d, auto p, int w, int h) { return WriteTga(d, p, w, h, 8); }, 8, -1},
      {"p.tif", [](auto d, auto p, int w, int h) { return WriteTif(d, p, w, h, 8); }, 8, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(folder / c.name, c.write, grey, 5, 4));
    ImageSource s = OpenImageSource(folder / c.name);
    ImageInfo info;
    ASSERT_TRUE(GetImageDimensions(s, ImageFormatOfPath(c.name), &info));
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(info.pngColourType, c.pngColourType);
    EXPECT_FALSE(info.hasAlpha);
    CloseImageSource(s);
  }
}

// Compares file sizes and not pixels: the same busy picture at quality 100 must take more than
// three times the bytes it takes at quality 1. If the writer ignored its quality argument, the two
// files would be equally long.
TEST(ImageFiles, JpegQualityReachesTheEncoder) {
  TempFolder folder;
  std::vector<std::uint8_t> pixels = Pattern(64, 64, 3);
  for (int quality : {1, 100})
    ASSERT_TRUE(WriteFile(folder / (std::to_string(quality) + ".jpg"),
                          [quality](auto d, auto p, int w, int h) { return WriteJpg(d, p, w, h, quality); },
                          pixels, 64, 64));
  EXPECT_LT(FileBytes(folder / "1.jpg").size() * 3, FileBytes(folder / "100.jpg").size());
  ImageDestination d = OpenImageDestination(folder / "0.jpg");
  // 0 and 101 lie just outside the accepted range, whose ends, 1 and 100, were written above.
  EXPECT_FALSE(WriteJpg(d, pixels.data(), 64, 64, 0));
  EXPECT_EQ(ImageLastError(), ImageBadParameters);
  EXPECT_FALSE(WriteJpg(d, pixels.data(), 64, 64, 101));
  CloseImageDestination(d);
}

// Each case gets a fresh destination, so a refusal can't be the result of an earlier call. The "no
// destination" case ignores the one it is given and passes 0.
TEST(ImageFiles, WriterArgumentsAreChecked) {
  TempFolder folder;
  // These 64 bytes cover the 4 x 4 cases only. The "too wide" case claims a far longer row, so its
  // size must be refused before any pixel is read.
  std::vector<std::uint8_t> pixels = Pattern(4, 4, 4);
  const std::uint8_t* p = pixels.data();
  const struct {
    const char* what;
    std::function<bool(ImageDestination)> call;
    int code;
  } cases[] = {
      {"no pixels", [](auto d) { return WriteBmp(d, nullptr, 4, 4, 24); }, ImageBadParameters},
      {"zero width", [p](auto d) { return WritePng(d, p, 0, 4, 2); }, ImageBadParameters},
      {"negative height", [p](auto d) { return WriteTga(d, p, 4, -1, 24); }, ImageBadParameters},
      {"BMP 32", [p](auto d) { return WriteBmp(d, p, 4, 4, 32); }, ImageBadParameters},
      {"PCX 32", [p](auto d) { return WritePcx(d, p, 4, 4, 32); }, ImageBadParameters},
      {"PNG type 4", [p](auto d) { return WritePng(d, p, 4, 4, 4); }, ImageBadParameters},
      {"TIF 16", [p](auto d) { return WriteTif(d, p, 4, 4, 16); }, ImageBadParameters},
      {"too wide", [p](auto d) { return WriteTga(d, p, MaxImageSide + 1, 1, 24); }, ImageTooLarge},
      {"no destination", [p](auto) { return WriteTif(0, p, 4, 4, 24); }, ImageBadHandle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDestination d = OpenImageDestination(folder / "x.img");
    ASSERT_NE(d, 0);
    EXPECT_FALSE(c.call(d));
    EXPECT_EQ(ImageLastError(), c.code);
    CloseImageDestination(d);
  }
  EXPECT_TRUE(folder.Names().empty());
}

// A destination takes one image; an unwritten one leaves no trace.
TEST(ImageFiles, DestinationIsWrittenOnceAndUnwrittenOnesLeaveNothing) {
  TempFolder folder;
  std::vector<std::uint8_t> pixels = Pattern(3, 3, 3);
  ImageDestination d = OpenImageDestination(folder / "once.png");
  ASSERT_NE(d, 0);
  EXPECT_TRUE(folder.Names().size() == 1 && folder.Names()[0] != "once.png");  // the temporary file
  EXPECT_TRUE(WritePng(d, pixels.data(), 3, 3, 2));
  // The arguments are valid, so the refusal is due to the handle: the first write used it up. It
  // still has to be closed, and that close succeeds.
  EXPECT_FALSE(WriteBmp(d, pixels.data(), 3, 3, 24));
  EXPECT_EQ(ImageLastError(), ImageBadHandle);
  EXPECT_TRUE(CloseImageDestination(d));
  // The first close ended the handle, so a second one is an error and not a silent success.
  EXPECT_FALSE(CloseImageDestination(d));
  EXPECT_EQ(ImageLastError(), ImageBadHandle);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"once.png"});

  ImageDestination unused = OpenImageDestination(folder / "never.png");
  ASSERT_NE(unused, 0);
  EXPECT_TRUE(CloseImageDestination(unused));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"once.png"});
}

// A write that fails part way (here: the file size limit) leaves the old
// file exactly as it was and no temporary file behind.
TEST(ImageFiles, FailedWriteKeepsTheOldFile) {
  TempFolder folder;
  std::string path = folder / "keep.bmp";
  std::vector<std::uint8_t> small = Pattern(4, 4, 3);
  ASSERT_TRUE(WriteFile(path, [](auto d, auto p, int w, int h) { return WriteBmp(d, p, w, h, 24); },
                        small, 4, 4));
  std::vector<std::uint8_t> before = FileBytes(path);

  // 270000 bytes of pixels can't fit under the limit of 4096 set below, so the write must fail
  // part way.
  std::vector<std::uint8_t> large = Pattern(300, 300, 3);
  ImageDestination d = OpenImageDestination(path);
  ASSERT_NE(d, 0);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process. While it is ignored, a write past the limit fails with an
  // error that the writer can report.
  sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // privileges.
  limited.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limited);
  bool ok = WriteBmp(d, large.data(), 300, 300, 24);
  int code = ImageLastError();
  // The limit and the signal handler belong to the whole process, so both are restored before any
  // expectation can fail and return or print.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  CloseImageDestination(d);

  EXPECT_FALSE(ok);
  EXPECT_EQ(code, ImageWriteError);
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.bmp"});
}

TEST(ImageFiles, ReplacedFileKeepsItsModeAndLinksAreFollowed) {
  TempFolder folder;
  std::vector<std::uint8_t> pixels = Pattern(2, 2, 3);
  Writer tga = [](auto d, auto p, int w, int h) { return WriteTga(d, p, w, h, 24); };
  std::string path = folder / "mode.tga";
  // The umask is fixed so that the mode of a new file doesn't depend on the environment: 0666
  // without 022 is 0644.
  mode_t oldMask = umask(022);
  ASSERT_TRUE(WriteFile(path, tga, pixels, 2, 2));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // a new file: 0666 less the umask
  // 0640 is not what this umask gives a new file, so finding it after the second write shows it
  // was taken over from the old one.
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFile(path, tga, pixels, 2, 2));
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  umask(oldMask);

  std::string link = folder / "link.tga";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  // The size differs from the 2 x 2 picture already there, so a width of 3 read through the real
  // path shows that the link's target was rewritten.
  std::vector<std::uint8_t> other = Pattern(3, 1, 3);
  ASSERT_TRUE(WriteFile(link, tga, other, 3, 1));
  struct stat lst;
  // lstat describes the link itself. stat would follow it and couldn't tell whether a regular file
  // had taken its place.
  ASSERT_EQ(lstat(link.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  ImageBuffer image;
  ASSERT_TRUE(LoadImagePixels(path, 24, &image));
  EXPECT_EQ(image.width, 3);
}

TEST(ImageFiles, DestinationsThatCannotBeWritten) {
  TempFolder folder;
  // Missing folders are not created, and the error is "not found", unlike the two cases below.
  EXPECT_EQ(OpenImageDestination(folder / "no/such/folder/x.png"), 0);
  EXPECT_EQ(ImageLastError(), ImageFileNotFound);
  // A leading ":" names a packed resource, which can be opened as a source but not as a
  // destination.
  EXPECT_EQ(OpenImageDestination(":packed.png"), 0);
  EXPECT_EQ(ImageLastError(), ImageCannotOpen);
  EXPECT_EQ(OpenImageDestination(folder.path()), 0);  // a folder
  EXPECT_EQ(ImageLastError(), ImageCannotOpen);
}

TEST(ImageFiles, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempFolder folder;
  std::string readOnly = folder / "ro.png";
  imagetest::WriteFileBytes(readOnly, {1, 2, 3});
  // The folder stays writable, and on POSIX that is enough to rename another file over this one.
  // The refusal must therefore come from the file's own mode.
  chmod(readOnly.c_str(), 0444);
  EXPECT_EQ(OpenImageDestination(readOnly), 0);
  EXPECT_EQ(ImageLastError(), ImageCannotOpen);
  EXPECT_EQ(FileBytes(readOnly), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ImageFiles, SourcesOpenFilesPackedNamesAndMemory) {
  std::vector<std::uint8_t> png = FileBytes(imagetest::Fixture("png24.png"));
  ASSERT_FALSE(png.empty());
  ImageBuffer image;

  // Registered without the ":" that marks a packed name when it is opened.
  RegisterPackedResource("imaging-test.png", png.data(), png.size());
  ImageSource packed = OpenImageSource(":imaging-test.png");
  ASSERT_NE(packed, 0) << ImageLastError();
  EXPECT_TRUE(ReadPng(packed, 24, &image));
  EXPECT_EQ(image.width, 7);
  CloseImageSource(packed);
  EXPECT_EQ(OpenImageSource(":no-such-packed"), 0);
  EXPECT_EQ(ImageLastError(), ImageFileNotFound);

  // Paths written on Windows: "\" separators.
  TempFolder folder;
  std::filesystem::create_directories(folder / "Bitmaps");
  imagetest::WriteFileBytes(folder / "Bitmaps/sky.png", png);
  // On POSIX a backslash is an ordinary character in a file name, so this path finds the file only
  // if the separators are converted.
  std::string windowsPath = folder.path() + "\\Bitmaps\\sky.png";
  EXPECT_TRUE(LoadImagePixels(windowsPath, 32, &image)) << ImageLastError();

  imagetest::MemorySource memory(png);
  EXPECT_TRUE(ReadPng(memory.handle, 32, &image));
  EXPECT_EQ(image.bytesPerPixel, 4);
}

TEST(ImageFiles, SourcesRefuseWhatIsNotAnOpenRegularFile) {
  TempFolder folder;
  EXPECT_EQ(OpenImageSource(folder / "missing.png"), 0);
  EXPECT_EQ(ImageLastError(), ImageFileNotFound);
  EXPECT_EQ(OpenImageSource(folder.path()), 0);
  EXPECT_EQ(ImageLastError(), ImageCannotOpen);
  // A pipe named in a project file must not block the program.
  std::string fifo = folder / "pipe.png";
  // Opening a pipe for reading normally waits for a writer. None comes here, so a source that
  // simply opened it would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(OpenImageSource(fifo), 0);
  EXPECT_EQ(ImageLastError(), ImageCannotOpen);

  ImageBuffer image;
  ImageInfo info;
  // A number that belongs to no open source gives ImageBadHandle from a reader and from a header
  // query alike.
  EXPECT_FALSE(ReadTga(987654, 24, &image));
  EXPECT_EQ(ImageLastError(), ImageBadHandle);
  EXPECT_FALSE(GetTifDimensions(987654, &info));
  EXPECT_EQ(ImageLastError(), ImageBadHandle);
  EXPECT_FALSE(CloseImageSource(987654));
  // Success clears the last error.
  imagetest::MemorySource empty(std::vector<std::uint8_t>{});
  EXPECT_EQ(ImageLastError(), 0);
  // An empty block of memory does open as a source; the failure comes only when a reader asks for
  // data.
  EXPECT_FALSE(ReadBmp(empty.handle, 24, &image));
  EXPECT_EQ(ImageLastError(), ImageReadError);
}

}  // namespace
}  // namespace hv
