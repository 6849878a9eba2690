// What a killed save leaves behind, and what the next save in its folder
// or the next start clears: the safe writers' own temporary files whose
// writer no longer runs (or, of another host or an older version, that are
// old enough that no running save can own them), and nothing else. The kills are real: a child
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
#include "persist/project_library.h"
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

TEST_F(SaveLeftovers, AfterAKilledSaveTheNextSaveInTheFolderOrAStartLeavesNoTemporaryFile) {
  enum Way { SameFileSaved, OtherFileSaved, ProgramStarted };
  for (const Way way : {SameFileSaved, OtherFileSaved, ProgramStarted}) {
    SCOPED_TRACE(int(way));
    const std::string before = Contents(target_);
    // Large enough to be handed to the file in pieces before the commit.
    ASSERT_TRUE(KilledMidSave(64 * 1024, [&] { Save(target_, 1 << 20); }));
    EXPECT_EQ(Contents(target_), before);
    const std::vector<std::string> left = Temporaries("scene.qzo");
    ASSERT_EQ(left.size(), 1u);
    // The name says which process wrote it, so nothing needs to wait.
    EXPECT_NE(left[0].find('@'), std::string::npos) << left[0];
    switch (way) {
      case SameFileSaved:
        ASSERT_TRUE(Save(target_, 2));
        EXPECT_EQ(Contents(target_), "line 0\n\rline 1\n\r");
        break;
      case OtherFileSaved: ASSERT_TRUE(Save(folder_ + "other.qzo", 1)); break;
      case ProgramStarted:
        RecentProjects = {};
        RecentProjects[1] = target_;
        SettingsFile.clear();
        RemoveOrphanSaveFilesOfRecentFolders();
        RecentProjects = {};
        break;
    }
    EXPECT_TRUE(Temporaries("scene.qzo").empty());
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"other.qzo", "scene.qzo"}));
}

TEST_F(SaveLeftovers, TheSweepKeepsLiveWritersOtherHostsLinksAndWhatIsNotOurs) {
  // Our own name and the name of a process that ran and ended.
  const std::string own = FileNameOf(SaveFilePathFor(target_, 0x1a));
  const std::string pidAt = std::to_string(getpid()) + "@";
  const std::string host = own.substr(own.find(pidAt) + pidAt.size(),
                                      own.size() - own.find(pidAt) - pidAt.size() - std::string(".1a.tmp").size());
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const pid_t running = fork();
  if (running == 0) {
    for (;;) pause();
  }
  const auto named = [&](pid_t pid, const std::string& machine, const std::string& tail) {
    return ".scene.qzo." + std::to_string(pid) + "@" + machine + tail;
  };
  const std::string orphan = named(ended, host, ".2b.tmp");
  const std::string otherHostOld = named(ended, "elsewhere", ".3c.tmp");
  const std::vector<std::string> kept = {
      own,                                     // this process may be writing it
      named(running, host, ".4d.tmp"),         // a live writer's
      named(ended, "elsewhere", ".5e.tmp"),    // another host's, fresh
      named(ended, host, ".XY.tmp"),           // not the writer's digits
      named(ended, host, ".6f.tmp.bak"),
      named(ended, host + ".x", ".7.tmp"),     // not a host part of ours
      "." + std::to_string(ended) + "@" + host + ".8.tmp",  // no file's name
      named(ended, host, ".9.tmp").substr(1),  // not hidden
      "notes.txt",
  };
  for (const std::string& name : kept) std::ofstream(folder_ + name) << "keep";
  for (const std::string& name : {orphan, otherHostOld}) std::ofstream(folder_ + name) << "killed save";
  MakeOld(folder_ + otherHostOld);
  // Of the writer's names but no plain files of ours: a link to a file
  // that must survive, a folder and, when the test may give it away,
  // another user's file.
  const std::string link = named(ended, host, ".a0.tmp"), folder = named(ended, host, ".b1.tmp");
  fs::create_symlink(folder_ + "notes.txt", folder_ + link);
  fs::create_directory(folder_ + folder);
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {link, folder, "scene.qzo"});
  if (geteuid() == 0) {
    const std::string foreign = named(ended, host, ".c2.tmp");
    std::ofstream(folder_ + foreign) << "someone's";
    ASSERT_EQ(chown((folder_ + foreign).c_str(), 65534, 65534), 0);
    expected.push_back(foreign);
  }
  std::sort(expected.begin(), expected.end());

  EXPECT_EQ(RemoveOrphanSaveFiles(folder_), 2);
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Contents(folder_ + "notes.txt"), "keep");
  // Once its writer has ended the live writer's file goes too.
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  EXPECT_EQ(RemoveOrphanSaveFiles(folder_), 1);
  EXPECT_FALSE(fs::exists(folder_ + named(running, host, ".4d.tmp")));
}

TEST_F(SaveLeftovers, AWriterOfThisHostIsAskedWhateverTheFileAge) {
  const std::string own = FileNameOf(SaveFilePathFor(target_, 0x1));
  const std::string pidAt = std::to_string(getpid()) + "@";
  const std::size_t hostAt = own.find(pidAt) + pidAt.size();
  const std::string host = own.substr(hostAt, own.size() - hostAt - std::string(".1.tmp").size());
  const pid_t running = fork();
  if (running == 0) {
    for (;;) pause();
  }
  const std::string name = ".scene.qzo." + std::to_string(running) + "@" + host;
  const auto write = [&](const std::string& file, std::time_t modified) {
    std::ofstream(folder_ + file) << "temporary";
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder_ + file).c_str(), times, 0), 0);
  };
  // Past any age limit but written since the writer started: a long save
  // (a video of slow frames) still owns it.
  write(name + ".1.tmp", time(nullptr) - 1);
  // Last written well before that process started: its id is a new
  // process's now, and the writer is gone.
  write(name + ".2.tmp", time(nullptr) - 120);
  EXPECT_EQ(RemoveOrphanSaveFiles(folder_, 0), 1);
  EXPECT_TRUE(fs::exists(folder_ + name + ".1.tmp"));
  EXPECT_FALSE(fs::exists(folder_ + name + ".2.tmp"));
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
}

TEST_F(SaveLeftovers, TheSettingsFileSurvivesAKilledSaveAndTheNextSaveClearsUp) {
  SettingsFile = folder_ + SettingsFileName;
  SaveSettingsFile(1);
  const std::string saved = Contents(SettingsFile);
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(KilledMidSave(std::int64_t(saved.size() / 2), [] { SaveSettingsFile(1); }));
  EXPECT_EQ(Contents(SettingsFile), saved);
  ASSERT_EQ(Temporaries(SettingsFileName).size(), 1u);
  SaveSettingsFile(1);
  EXPECT_TRUE(Temporaries(SettingsFileName).empty());
  EXPECT_EQ(Contents(SettingsFile), saved);
}

}  // namespace
}  // namespace hv
