// Shared by the imaging tests: the fixture folder, a reader of the Netpbm
// reference pictures, a temporary folder and byte helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/imaging.h"

namespace hv::imagetest {

inline std::string Fixture(const std::string& name) {
  return std::string(HV_TEST_DATA) + "/images/" + name;
}

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A reference picture as RGBA, whatever its Netpbm form (P1, P2, P3 text;
// P7 binary with 1, 2, 3 or 4 samples). Opaque forms get alpha 255.
struct Reference {
  int width = 0, height = 0;
  bool hasAlpha = false;
  std::vector<std::uint8_t> rgba;
};

inline Reference ReadReference(const std::string& name) {
  std::vector<std::uint8_t> bytes = FileBytes(Fixture(name));
  std::string text(bytes.begin(), bytes.end());
  Reference ref;
  std::istringstream in(text);
  std::string magic;
  in >> magic;
  auto push = [&](int r, int g, int b, int a) {
    ref.rgba.insert(ref.rgba.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)});
  };
  if (magic == "P1" || magic == "P2" || magic == "P3") {
    int maxValue = 1;
    in >> ref.width >> ref.height;
    if (magic != "P1") in >> maxValue;
    for (int i = 0; i < ref.width * ref.height; ++i) {
      int r, g, b;
      if (magic == "P3") {
        in >> r >> g >> b;
      } else {
        in >> r;
        if (magic == "P1") r = r ? 0 : 255;  // 1 is black
        g = b = r;
      }
      push(r, g, b, 255);
    }
  } else if (magic == "P7") {
    int depth = 0;
    std::string key;
    while (in >> key && key != "ENDHDR") {
      if (key == "WIDTH") in >> ref.width;
      else if (key == "HEIGHT") in >> ref.height;
      else if (key == "DEPTH") in >> depth;
      else in >> key;  // MAXVAL, TUPLTYPE values
    }
    std::size_t at = text.find("ENDHDR\n") + 7;
    const std::uint8_t* p = bytes.data() + at;
    ref.hasAlpha = depth == 2 || depth == 4;
    for (int i = 0; i < ref.width * ref.height; ++i, p += depth) {
      if (depth <= 2) push(p[0], p[0], p[0], depth == 2 ? p[1] : 255);
      else push(p[0], p[1], p[2], depth == 4 ? p[3] : 255);
    }
  }
  return ref;
}

// The largest difference of one sample between a decoded image and the
// reference; alpha is compared when the image has it. Without
// transparentColours the colours of fully transparent pixels are not
// compared (a palette file may give them all one entry).
inline int MaxDifference(const ImageBuffer& image, const Reference& ref,
                         bool transparentColours = true) {
  int worst = 0;
  int n = ref.width * ref.height;
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < image.bytesPerPixel; ++c)
      if (transparentColours || c == 3 || ref.rgba[std::size_t(i * 4 + 3)] != 0)
      worst = std::max(worst, std::abs(int(image.pixels[std::size_t(i * image.bytesPerPixel + c)]) -
                                       int(ref.rgba[std::size_t(i * 4 + c)])));
  return worst;
}

// A folder of its own, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hv-image-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

// A source over bytes; closed by the destructor.
struct MemorySource {
  explicit MemorySource(const std::vector<std::uint8_t>& bytes)
      : handle(OpenImageMemory(bytes.data(), bytes.size())) {}
  ~MemorySource() { CloseImageSource(handle); }
  ImageSource handle;
};

}  // namespace hv::imagetest
