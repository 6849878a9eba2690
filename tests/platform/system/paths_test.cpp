// Paths with "\" and changed case, files and folders, listings, free space
// and the user's folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "scratch_folder.h"

namespace hv {
namespace {

using test::ReadWholeFile;
using test::ScopedEnv;
using test::ScratchFolder;
using test::WriteWholeFile;

// Checks path handling for names written with backslashes or in another letter case, using real
// files in a scratch folder on a file system where case matters. WithBackslashes changes its own
// copy of a path into the foreign form, and the tests pass such names to lookups, opens, listings,
// renames and deletes, which must all reach the entry on disk. The remaining tests cover cutting
// paths into pieces, free space and the folders derived from environment variables.
std::string WithBackslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST(Paths, NamesFromOtherSystemsFindTheRealFiles) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder / "Program/ICONS");
  WriteWholeFile(folder / "Program/ICONS/B36.BMP", "bitmap");
  WriteWholeFile(folder / "Program/ICONS/dWSize.bmp", "other");
  std::string real = folder / "Program/ICONS/B36.BMP";

  EXPECT_EQ(ResolvePath(real), real);
  EXPECT_EQ(ResolvePath(folder / "program/icons/b36.bmp"), real);
  EXPECT_EQ(ResolvePath(WithBackslashes(folder / "PROGRAM/Icons/b36.Bmp")), real);
  EXPECT_EQ(ResolvePath(folder / "program/icons/DWSIZE.BMP"), folder / "Program/ICONS/dWSize.bmp");
  // Where nothing matches, the rest stays as written.
  EXPECT_EQ(ResolvePath(folder / "PROGRAM/New/File.txt"), folder / "Program/New/File.txt");
  // A closing backslash survives as "/", which keeps the path recognizable as a folder.
  EXPECT_EQ(ResolvePath(folder / "program\\"), folder / "Program/");

  EXPECT_TRUE(FileExists(WithBackslashes(folder / "program/icons/b36.bmp")));
  EXPECT_TRUE(FolderExists(folder / "PROGRAM/icons"));
  EXPECT_EQ(FileSize(folder / "program/icons/b36.bmp"), 6);
  Channel channel = OpenFile(folder / "PROGRAM/ICONS/b36.bmp", FileMode::Read);
  ASSERT_NE(channel, 0);
  EXPECT_EQ(ReadByte(channel), 'b');
  CloseFile(channel);

  // An exact name wins over a case variant beside it.
  WriteWholeFile(folder / "Program/ICONS/b36.bmp", "lower");
  EXPECT_EQ(ResolvePath(folder / "Program/ICONS/b36.bmp"), folder / "Program/ICONS/b36.bmp");
  // With both spellings on disk each exact name reaches its own file, so adding the second one
  // does not hide the first.
  EXPECT_EQ(ReadWholeFile(ResolvePath(folder / "Program/ICONS/B36.BMP")), "bitmap");
}

// FolderOf keeps its closing separator, so folder and name joined give back the path unchanged.
// The extension comes without its dot and is sought in the name alone: "/home/u/a.b/c" has none,
// despite the dot in its folder.
TEST(Paths, PiecesCutAtEitherSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"C:\\Halvestra\\PROJECTS\\Project1.qzo", "C:\\Halvestra\\PROJECTS\\", "Project1.qzo", "qzo"},
      {"/home/u/a.b/c", "/home/u/a.b/", "c", ""},
      {"dir\\sub/x.tar.gz", "dir\\sub/", "x.tar.gz", "gz"},
      {"plain", "", "plain", ""},
      {"folder/", "folder/", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
  }
  // The stem drops only the last extension, and a folder's dots stay out.
  EXPECT_EQ(FileStemOf("dir\\sub/x.tar.gz"), "x.tar");
  EXPECT_EQ(FileStemOf("/home/u/a.b/c"), "c");
  EXPECT_EQ(FileStemOf("Sky.QZC"), "Sky");
  EXPECT_EQ(FileStemOf(".qzc"), "");
  // The byte 0xC4 stays as it is: only ASCII letters change, so bytes of other encodings are not
  // damaged.
  EXPECT_EQ(LowerCaseOf("Project1.QZO \xC4"), "project1.qzo \xC4");
}

TEST(Paths, ListingMatchesPatternsWithoutRegardToCase) {
  ScratchFolder folder;
  for (const char* name : {"b.qzo", "A.QZO", "c.qzox", ".hidden.qzo", "notes.txt"})
    WriteWholeFile(folder / name, "");
  std::filesystem::create_directories(folder / "Sub.qzo");
  std::filesystem::create_directories(folder / "TEMP");
  std::filesystem::create_directory_symlink(folder / "TEMP", folder / "linked");

  using Names = std::vector<std::string>;
  // The pattern must cover the whole name, which leaves out "c.qzox". Hidden files and folders
  // match too, and the order ignores case, putting "A.QZO" before "b.qzo".
  EXPECT_EQ(ListFolder(folder.path(), "*.qzo"), (Names{".hidden.qzo", "A.QZO", "b.qzo", "Sub.qzo"}));
  EXPECT_EQ(ListFolder(folder.path() + "/", "?.QZO"), (Names{"A.QZO", "b.qzo"}));
  // With true only folders are listed, and a link to a folder counts as one.
  EXPECT_EQ(ListFolder(folder.path(), "*", true), (Names{"linked", "Sub.qzo", "TEMP"}));
  // "*.*" stands for every name, even those without a dot: 5 files, 2 folders and 1 link make 8.
  EXPECT_EQ(ListFolder(folder.path(), "*.*").size(), 8u);
  EXPECT_EQ(ListFolder(WithBackslashes(folder / "temp")), Names{});
  EXPECT_EQ(ListFolder(folder / "missing"), Names{});
}

TEST(Paths, FilesAndFoldersAreMadeMovedAndDeleted) {
  ScratchFolder folder;
  std::string deep = folder / "PROJECTS/2024/old";
  // Missing parents are created along the way, and the closing separator adds no further level.
  ASSERT_TRUE(CreateFolder(WithBackslashes(deep) + "\\"));
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_TRUE(CreateFolder(deep));  // already there

  std::string file = deep + "/a.qzo";
  WriteWholeFile(file, "data");
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FileExists(deep));
  EXPECT_EQ(FileSize(deep), -1);
  EXPECT_FALSE(FileIsReadOnly(file));
  // The source is found despite its case, and the target's folder resolves to the existing
  // "PROJECTS/2024". The new name matches nothing there, so "B.qzo" is used as written.
  ASSERT_TRUE(RenameFile(folder / "projects/2024/OLD/A.QZO", folder / "projects/2024/B.qzo"));
  EXPECT_EQ(ReadWholeFile(folder / "PROJECTS/2024/B.qzo"), "data");
  EXPECT_FALSE(FileExists(file));

  EXPECT_EQ(DeleteFile(folder / "PROJECTS/2024/b.QZO"), FileOk);
  EXPECT_FALSE(FileExists(folder / "PROJECTS/2024/B.qzo"));
  EXPECT_EQ(DeleteFile(folder / "PROJECTS/2024/B.qzo"), FileOk);  // missing is no error
  // DeleteFile refuses a folder instead of removing it.
  EXPECT_EQ(DeleteFile(deep), FileAccessDenied);
  EXPECT_EQ(DeleteFile(":gb"), FileAccessDenied);
  EXPECT_TRUE(FileIsReadOnly(":gb"));
  // Root can write a file whatever its mode, so the 0444 check is left to ordinary users.
  if (geteuid() != 0) {
    WriteWholeFile(file, "x");
    chmod(file.c_str(), 0444);
    EXPECT_TRUE(FileIsReadOnly(file));
  }
}

TEST(Paths, FreeSpaceIsAskedOfTheNearestExistingFolder) {
  ScratchFolder folder;
  EXPECT_GT(FreeDiskBytes(folder.path()), 0);
  // The file a writer is about to create does not exist yet.
  EXPECT_GT(FreeDiskBytes(folder / "not/yet/written.qzo"), 0);
  EXPECT_EQ(FreeDiskBytes(":gb"), -1);
}

TEST(Paths, UserFoldersFollowTheBaseDirectoryRules) {
  ScratchFolder folder;
  {
    ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").c_str());
    EXPECT_EQ(UserConfigFolder(), folder / "config/");
    // The folder did not exist before, so the stat below shows that UserFolder creates it.
    std::string user = UserFolder();
    EXPECT_EQ(user, folder / "config/Halvestra/");
    struct stat info;
    ASSERT_EQ(stat(user.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 077 covers the group and other bits: mode 0700 leaves 0, while 0755 would leave 055
    // and fail.
    EXPECT_EQ(info.st_mode & 077, 0u);
  }
  {
    ScopedEnv home("HOME", folder.path().c_str());
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");  // must be ignored
    // With the relative value rejected, the result falls back to ".config" under HOME.
    EXPECT_EQ(UserConfigFolder(), folder / ".config/");
  }
  std::string program = ProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  // The name is that of this test's own executable, so renaming the build target means changing it
  // here.
  EXPECT_TRUE(FileExists(program + "test_platform_system_paths_test"));
}

}  // namespace
}  // namespace hv
