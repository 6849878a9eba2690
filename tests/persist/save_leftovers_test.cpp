// What a killed save leaves behind, and what the next save of the same
// file clears: the safe writer's own temporary files, old enough that no
// running save can own them, and nothing else. The kills are real: a child
// process saves under a file size limit and dies of SIGXFSZ mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "persist/settings_file.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "ui/language.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void MakeOld(const std::string& path, bool link = false) {
  const timespec times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, link ? AT_SYMLINK_NOFOLLOW : 0), 0) << path;
}

// Runs `save` in a child whose files may not pass `limit` bytes; true when
// the child was killed by that limit (the save did not end on its own).
bool KilledMidSave(std::int64_t limit, const std::function<void()>& save) {
  const pid_t child = fork();
  if (child == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    rlimit size{rlim_t(limit), rlim_t(limit)};
    setrlimit(RLIMIT_FSIZE, &size);
    signal(SIGXFSZ, SIG_DFL);
    save();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

class SaveLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    char pattern[] = "/tmp/hv-leftovers-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    target_ = folder_ + "scene.qzo";
    std::ofstream(target_, std::ios::binary) << "OLD CONTENTS";
  }
  void TearDown() override {
    CloseDataFile(1);
    fs::remove_all(folder_);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The hidden temporary files of saves of `name` in the folder.
  std::vector<std::string> Temporaries(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& n : Names())
      if (n.rfind("." + name + ".", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".tmp")
        found.push_back(n);
    return found;
  }
  static bool Save(const std::string& path, int lines) {
    WriteErrorFlag = 0;
    WriteBudget = std::int64_t(1) << 40;
    if (!OpenDataFileForWriting(path)) return false;
    for (int i = 0; i < lines; ++i) WriteTextLine("line " + std::to_string(i));
    const bool ok = CommitDataFile();
    CloseDataFile(1);
    return ok;
  }
  std::string folder_;
  std::string target_;
};

TEST_F(SaveLeftovers, ASaveRemovesOnlyItsOwnStaleTemporaryFiles) {
  const std::string kept[] = {
      ".scene.qzo.5e1f00.tmp",        // fresh: a save may be writing it
      ".scene.qzo.backup.tmp",        // not the writer's digits
      ".scene.qzo.0123456789abcdef0.tmp",  // seventeen digits
      ".scene.qzo.ABCD.tmp",          // upper case is not the writer's
      ".other.qzo.1234.tmp",          // another file's
      "scene.qzo.1234.tmp",           // not hidden
      ".scene.qzo.1234.tmp.bak",
      "notes.txt",
  };
  for (const std::string& name : kept) std::ofstream(folder_ + name) << "keep";
  for (std::size_t i = 1; i < std::size(kept); ++i) MakeOld(folder_ + kept[i]);
  // Of the writer's names but not regular files: a link (to a file that
  // must survive) and a folder.
  fs::create_symlink(folder_ + "notes.txt", folder_ + ".scene.qzo.abcdef01.tmp");
  MakeOld(folder_ + ".scene.qzo.abcdef01.tmp", true);
  fs::create_directory(folder_ + ".scene.qzo.0a.tmp");
  MakeOld(folder_ + ".scene.qzo.0a.tmp");
  const std::string stale[] = {".scene.qzo.0123abcd.tmp", ".scene.qzo.f.tmp",
                               ".scene.qzo.0123456789abcdef.tmp"};
  for (const std::string& name : stale) {
    std::ofstream(folder_ + name) << "killed save";
    MakeOld(folder_ + name);
  }
  const std::vector<std::string> before = Names();

  ASSERT_TRUE(Save(target_, 3));
  EXPECT_EQ(Contents(target_), "line 0\n\rline 1\n\rline 2\n\r");
  std::vector<std::string> expected;
  for (const std::string& name : before)
    if (std::find(std::begin(stale), std::end(stale), name) == std::end(stale))
      expected.push_back(name);
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Contents(folder_ + "notes.txt"), "keep");
}

TEST_F(SaveLeftovers, ASaveAfterAKilledSaveLeavesNoTemporaryFile) {
  // Large enough to be handed to the file in pieces before the commit.
  ASSERT_TRUE(KilledMidSave(64 * 1024, [&] { Save(target_, 1 << 20); }));
  EXPECT_EQ(Contents(target_), "OLD CONTENTS");
  const std::vector<std::string> left = Temporaries("scene.qzo");
  ASSERT_EQ(left.size(), 1u);
  // Right after the kill the file might still be a running save's.
  ASSERT_TRUE(Save(target_, 2));
  EXPECT_EQ(Temporaries("scene.qzo"), left);
  MakeOld(folder_ + left[0]);
  ASSERT_TRUE(Save(target_, 2));
  EXPECT_EQ(Names(), std::vector<std::string>{"scene.qzo"});
  EXPECT_EQ(Contents(target_), "line 0\n\rline 1\n\r");
}

TEST_F(SaveLeftovers, TheSettingsFileSurvivesAKilledSaveAndTheNextSaveClearsUp) {
  SettingsFile = folder_ + SettingsFileName;
  SaveSettingsFile(1);
  const std::string saved = Contents(SettingsFile);
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(KilledMidSave(std::int64_t(saved.size() / 2), [] { SaveSettingsFile(1); }));
  EXPECT_EQ(Contents(SettingsFile), saved);
  const std::vector<std::string> left = Temporaries(SettingsFileName);
  ASSERT_EQ(left.size(), 1u);
  MakeOld(folder_ + left[0]);
  SaveSettingsFile(1);
  EXPECT_TRUE(Temporaries(SettingsFileName).empty());
  EXPECT_EQ(Contents(SettingsFile), saved);
}

}  // namespace
}  // namespace hv
