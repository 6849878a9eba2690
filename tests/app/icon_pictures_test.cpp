// Every picture name the program asks for is drawn by the icon maker: the
// names are gathered from the sources' string literals and from the
// toolbar table (whose names are built at run time), the maker is run into
// a fresh folder, and each file must be a 24-bit BMP with its mask twin of
// the same size. A new name in the code without its picture fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/defaults.h"

namespace hv::testing {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Every quoted "name.bmp" in the sources outside comments.
std::set<std::string> NamesInSources() {
  std::set<std::string> names;
  const std::regex literal("\"([A-Za-z0-9_]+\\.(bmp|BMP))\"");
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(HV_SOURCE_DIR) / "src")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t comment = line.find("//");
      if (comment != std::string::npos) line.erase(comment);
      for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it) names.insert((*it)[1]);
    }
  }
  return names;
}

struct Bmp {
  bool valid = false;
  int width = 0, height = 0;
};

Bmp ReadHeader(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&b](std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
  };
  Bmp r;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || u32(2) != b.size() || u32(14) != 40) return r;
  r.width = int(u32(18));
  r.height = int(u32(22));
  const int bits = b[28] | b[29] << 8;
  const std::size_t rowBytes = (std::size_t(r.width) * 3 + 3) / 4 * 4;
  r.valid = bits == 24 && r.width > 0 && r.height > 0 && u32(10) == 54 && b.size() == 54 + rowBytes * r.height;
  return r;
}

// The menu pictures are drawn on the menu colour and have no mask twin.
bool MenuPicture(const std::string& name) {
  return std::regex_match(name, std::regex("(Ma.*|Mbox|Primitives|N_AddRow.|views[0-9]+)\\.bmp"));
}

bool IsTwin(const std::string& name, const std::map<std::string, fs::path>& drawn) {
  return (name[0] == 'd' || name[0] == 'D') && drawn.count(Lower(name.substr(1))) != 0;
}

class IconPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new fs::path(fs::temp_directory_path() / ("hv_icons_" + std::to_string(::getpid())));
    fs::remove_all(*folder_);
    fs::create_directories(*folder_);
    const std::string command = std::string("\"") + HV_ICON_MAKER + "\" \"" + folder_->string() + "\" > /dev/null";
    status_ = std::system(command.c_str());
    // The program finds its files whatever their case, so the test does too.
    drawn_ = new std::map<std::string, fs::path>;
    for (const auto& entry : fs::directory_iterator(*folder_)) (*drawn_)[Lower(entry.path().filename().string())] = entry.path();
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
    delete drawn_;
  }
  static Bmp Drawn(const std::string& name) {
    const auto it = drawn_->find(Lower(name));
    return it == drawn_->end() ? Bmp{} : ReadHeader(it->second);
  }
  static std::string TwinOf(const std::string& name) {
    const bool lower = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return (lower ? "d" : "D") + name;
  }
  static inline fs::path* folder_ = nullptr;
  static inline std::map<std::string, fs::path>* drawn_ = nullptr;
  static inline int status_ = -1;
};

TEST_F(IconPictures, EveryNameTheCodeAsksForIsDrawnWithItsMask) {
  ASSERT_EQ(status_, 0);
  std::set<std::string> names = NamesInSources();
  FillToolbarCommandTable();
  for (std::size_t column = 0; column < ToolbarColumnLength.size(); ++column)
    for (int r = 1; r <= ToolbarColumnLength[column]; ++r)
      names.insert("B" + std::to_string(ToolbarCommandTable[column][std::size_t(r)] - 1000) + ".BMP");
  // The scan must have found the families whose buttons were once blank.
  for (const char* expected : {"puv0.bmp", "cuv2.bmp", "BEND11.BMP", "FRACFK.BMP", "bonei4.bmp", "UNDO1816.BMP"})
    EXPECT_EQ(names.count(expected), 1u) << expected;
  for (const std::string& name : names) {
    if (IsTwin(name, *drawn_)) continue;
    const Bmp picture = Drawn(name);
    EXPECT_TRUE(picture.valid) << name << " is not drawn as a 24-bit BMP";
    if (!picture.valid || MenuPicture(name)) continue;
    const Bmp mask = Drawn(TwinOf(name));
    EXPECT_TRUE(mask.valid) << TwinOf(name) << " missing";
    EXPECT_EQ(mask.width, picture.width) << name;
    EXPECT_EQ(mask.height, picture.height) << name;
  }
}

// A button shows its picture two pixels in from its top left corner, so
// the picture is the button less four pixels each way.
TEST_F(IconPictures, ButtonPicturesFitTheirButtons) {
  struct Case {
    const char* name;
    int buttonWidth, buttonHeight;
  };
  const Case cases[] = {
      {"puv0.bmp", 28, 28},     {"cuv2.bmp", 28, 28},     {"suv1.bmp", 28, 28},     {"UNDO1816.BMP", 22, 20},
      {"REDO1816.BMP", 22, 20}, {"fbas.bmp", 29, 20},     {"fridg.bmp", 29, 20},    {"FRACFSIN.BMP", 29, 20},
      {"FRACBREC.BMP", 20, 20}, {"SelOb.bmp", 28, 28},    {"BEND5.BMP", 28, 28},    {"BEND10.BMP", 28, 28},
      {"bone.bmp", 28, 28},     {"bonew.bmp", 28, 28},    {"bonei2.bmp", 29, 20},   {"MOVE3.BMP", 28, 28},
      {"B35.BMP", 28, 28},      {"B41.BMP", 13, 28},
  };
  for (const Case& c : cases) {
    const Bmp picture = Drawn(c.name);
    ASSERT_TRUE(picture.valid) << c.name;
    EXPECT_EQ(picture.width, c.buttonWidth - 4) << c.name;
    EXPECT_EQ(picture.height, c.buttonHeight - 4) << c.name;
  }
}

}  // namespace
}  // namespace hv::testing
