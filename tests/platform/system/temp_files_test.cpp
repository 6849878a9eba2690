// The private temporary folder and exclusive temporary files: nothing
// another user planted is followed or used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/files.h"
#include "scratch_folder.h"

namespace hv {
namespace {

using test::ReadWholeFile;
using test::ScopedEnv;
using test::ScratchFolder;
using test::WriteWholeFile;

// Checks where private folders and temporary files end up when the environment or the file system
// is arranged against them. Each test points variables such as XDG_RUNTIME_DIR at scratch folders,
// calls the platform functions, then inspects the results on disk by mode, owner and name. Modes
// are read with lstat, so a symbolic link shows up as a link and not as its target. A path that
// can't be read gives mode 0, which matches no file type.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

// The folder must be a real folder of ours closed to everyone else.
void ExpectPrivate(const std::string& folder) {
  struct stat info;
  // lstat makes a link fail the S_ISDIR check even when it leads to a good folder. The ASSERT
  // leaves this helper only; the calling test goes on.
  ASSERT_EQ(lstat(folder.c_str(), &info), 0) << folder;
  EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
  EXPECT_EQ(info.st_uid, geteuid()) << folder;
  EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
}

TEST(TempFiles, PrivateFolderLivesInTheRuntimeFolder) {
  ScratchFolder runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  std::string folder = PrivateTempFolder();
  EXPECT_EQ(folder, runtime / "halvestra/");
  ExpectPrivate(folder);
  // A second call meets the folder the first one made and must accept it.
  EXPECT_EQ(PrivateTempFolder(), folder);
}

TEST(TempFiles, PlantedOrOpenFoldersAreNotUsed) {
  ScratchFolder elsewhere;  // a folder that would pass on its own
  struct Plant {
    const char* what;
    std::function<bool(const std::string&)> make;
  };
  std::vector<Plant> plants = {
      {"open to others", [](const std::string& at) {
         // The umask can take bits away from mkdir's mode, so chmod sets 0755 exactly.
         return mkdir(at.c_str(), 0700) == 0 && chmod(at.c_str(), 0755) == 0;
       }},
      {"a link", [&](const std::string& at) {
         return symlink(elsewhere.path().c_str(), at.c_str()) == 0;
       }},
      {"a file", [](const std::string& at) {
         WriteWholeFile(at, "");
         return true;
       }},
  };
  // Only root can make a folder of someone else's to test with.
  if (geteuid() == 0)
    plants.push_back({"another user's", [](const std::string& at) {
                        // chown to another user needs root, hence the check on geteuid above.
                        return mkdir(at.c_str(), 0700) == 0 && chown(at.c_str(), 65534, 65534) == 0;
                      }});
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.what);
    // A fresh runtime folder for each plant, so one plant can't affect the next. The variable is
    // restored before the folder goes, as locals are destroyed in reverse order.
    ScratchFolder runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    std::string planted = runtime / "halvestra";
    ASSERT_TRUE(plant.make(planted));
    mode_t before = ModeOf(planted);
    std::string folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    // The returned folder ends in "/", so the planted path needs one too; without it the two would
    // differ even if the plant had been used.
    EXPECT_NE(folder, planted + "/");
    ExpectPrivate(folder);
    EXPECT_EQ(ModeOf(planted), before);  // left as found
    // An empty folder argument means the private folder, so the file must land in the same
    // fallback.
    std::string file = CreateTempFile("", "QZO");
    EXPECT_EQ(FolderOf(file), folder);
  }
}

TEST(TempFiles, WithoutAUsableRuntimeFolderTheSystemTempIsUsed) {
  ScratchFolder tmp;
  ScratchFolder shared;
  // mkdtemp makes folders with mode 0700, so without this chmod the folder would pass as a runtime
  // folder.
  chmod(shared.path().c_str(), 0777);  // writable by others: not a runtime folder
  ScopedEnv runtime("XDG_RUNTIME_DIR", shared.path().c_str());
  ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  std::string folder = PrivateTempFolder();
  // The name carries the user id here, unlike the plain name used inside a runtime folder.
  EXPECT_EQ(folder, tmp / ("halvestra-" + std::to_string(geteuid()) + "/"));
  ExpectPrivate(folder);
}

// The state folder outlives a reboot; its missing parents are made private,
// and a planted name sends the files to the temporary folder instead.
TEST(TempFiles, StateFolderIsKeptAndNeverPlanted) {
  ScratchFolder home;
  ScratchFolder runtime;
  ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().c_str());
  {
    // With XDG_STATE_HOME unset the path comes from HOME. The inner scope puts both variables back
    // before the second half.
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    ScopedEnv homeEnv("HOME", home.path().c_str());
    const std::string folder = PrivateStateFolder();
    EXPECT_EQ(folder, home / ".local/state/halvestra/");
    ExpectPrivate(folder);
    EXPECT_EQ(ModeOf(home / ".local") & 0777, 0700u);
  }
  ScratchFolder stateHome;
  ScratchFolder elsewhere;
  ScopedEnv state("XDG_STATE_HOME", stateHome.path().c_str());
  // The link leads to a folder that exists, so a check that followed links would accept it.
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (stateHome / "halvestra").c_str()), 0);
  EXPECT_EQ(PrivateStateFolder(), PrivateTempFolder());
  EXPECT_EQ(PrivateTempFolder(), runtime / "halvestra/");
}

TEST(TempFiles, FilesAreNewPrivateAndUnique) {
  ScratchFolder runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  std::string first = CreateTempFile("", "QZO");
  std::string second = CreateTempFile("", "QZO");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(FolderOf(path), PrivateTempFolder());
    EXPECT_EQ(FileNameOf(path).substr(0, 3), "QZO");
    EXPECT_EQ(ExtensionOf(path), "tmp");
    EXPECT_TRUE(S_ISREG(ModeOf(path)));
    EXPECT_EQ(ModeOf(path) & 0777, 0600u);
    EXPECT_EQ(FileSize(path), 0);
  }
  // In a folder of the caller's choice, named with either separator.
  ScratchFolder own;
  // The trailing backslash must come back as "/" in the file's path.
  std::string inOwn = CreateTempFile(own.path() + "\\", "QZA");
  EXPECT_EQ(FolderOf(inOwn), own.path() + "/");
  EXPECT_TRUE(FileExists(inOwn));
  // A prefix holding a path separator is refused, so the name can't climb out of the folder.
  EXPECT_EQ(CreateTempFile(own.path(), "../QZO"), "");
  EXPECT_EQ(CreateTempFile(own / "missing", "QZO"), "");
}

TEST(TempFiles, APlantedLinkIsNeverFollowed) {
  ScratchFolder folder;
  std::string victim = folder / "victim.txt";
  std::string planted = folder / "QZOAAAA.tmp";
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
  WriteWholeFile(folder / "QZOBBBB.tmp", "someone's");

  const char* parts[] = {"AAAA", "BBBB", "CCCC"};
  int next = 0;
  // Names come in a fixed order: AAAA is the planted link, BBBB an existing file, CCCC is free.
  // The third try succeeds, so next ends at 3.
  SetTempNameOverride([&] { return std::string(parts[next++ % 3]); });
  std::string path = CreateTempFile(folder.path(), "QZO");
  // The override captures locals by reference, so it must be cleared before they go out of scope.
  SetTempNameOverride(nullptr);

  EXPECT_EQ(path, folder / "QZOCCCC.tmp");
  EXPECT_EQ(next, 3);
  // The link dangles, so opening through it with plain creation would have made victim.txt.
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_TRUE(S_ISLNK(ModeOf(planted)));
  EXPECT_EQ(ReadWholeFile(folder / "QZOBBBB.tmp"), "someone's");
  EXPECT_EQ(CreateExclusiveFile(planted), FileInUse);
  EXPECT_FALSE(std::filesystem::exists(victim));
}

}  // namespace
}  // namespace hv
