// Comparison of a rendered image with its reference in tests/data/raytrace
// (binary PPM). The references were made once and looked at; with
// HV_WRITE_REFERENCES set in the environment the test writes the image as
// the new reference instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace hv::testing {

inline std::string ReferencePath(const std::string& name) {
  const char* data = std::getenv("HV_TEST_DATA");
  return std::string(data != nullptr ? data : HV_TEST_DATA) + "/raytrace/" + name + ".ppm";
}

// Mean and largest per-channel difference to the reference.
inline void ExpectMatchesReference(const std::string& name, const std::vector<std::uint8_t>& rgb,
                                   int w, int h, double meanLimit = 1.5, int maxLimit = 64) {
  const std::string path = ReferencePath(name);
  if (std::getenv("HV_WRITE_REFERENCES") != nullptr) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  std::string magic;
  int rw = 0, rh = 0, depth = 0;
  in >> magic >> rw >> rh >> depth;
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  std::vector<std::uint8_t> reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(reference.size(), rgb.size());
  double sum = 0;
  int largest = 0;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const int d = std::abs(int(rgb[i]) - int(reference[i]));
    sum += d;
    largest = std::max(largest, d);
  }
  EXPECT_LE(sum / rgb.size(), meanLimit) << name;
  EXPECT_LE(largest, maxLimit) << name;
}

}  // namespace hv::testing
