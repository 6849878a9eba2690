// The landscape tests' scene: the hooks installed, the language file read,
// plenty of memory, a cleared scene, the landscape state as at start-up and
// a private folder for files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/install.h"
#include "core/state_owners.h"
#include "landscape/landscape_file.h"
#include "landscape/landscape_state.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv::testing {

// The state under test lives in globals that outlast each test object, so SetUp resets it and
// TearDown lifts the overrides a test may have set.
class LandscapeTest : public ::testing::Test {
 public:
  void SetUp() override {
    InstallAllHooks();
    // The shift is done in 64 bits because 2^31 does not fit a 32-bit int.
    SetAvailableMemoryOverride(std::int64_t{1} << 31);
    // The path persists between tests, so a later test in the same process skips the read.
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/hv-landscape-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    ResetOwnersForProgram();
    ClearScene();
  }
  void TearDown() override {
    ClearLandscapeUndoRing();
    // GoogleTest runs TearDown even after a failed ASSERT, so a faked query or write fault does
    // not reach the next test.
    SetFreeSpaceQueryForTests(nullptr);
    SetWriteFaultForTests(-1);
    ClearScene();
    // With an error code, a failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    SetAvailableMemoryOverride(std::nullopt);
  }

  std::string Path(const std::string& name) const { return folder_ + name; }

  // A file that cannot be opened yields an empty string.
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces existing content; the temporary stream closes at the end of the statement, so the
  // bytes can be read back at once.
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  // Ends in a slash, so Path can append a bare name.
  std::string folder_;
};

}  // namespace hv::testing
