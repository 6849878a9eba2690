// The file access checks and their messages.
#include "persist/file_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "persist/tagged_text.h"
#include "ui/alerts.h"
#include "ui/language.h"

namespace hv {
namespace {

class FileChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (LanguageFilePath.empty()) {
      LanguageFilePath = LanguageFileOf("GB");
      ReadLanguageIndex();
    }
    char pattern[] = "/tmp/hv-checks-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    AlertQueueCount = 0;
  }
  void TearDown() override {
    SetFreeSpaceQueryForTests(nullptr);
    CloseDataFile(1);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string folder_;
};

TEST_F(FileChecks, FolderPathsAreRefusedWithoutAMessage) {
  for (const char* path : {"", "\\", "/", "C:\\projects\\", "/tmp/"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ValidateFilePath(path, true, true), 0);
  }
  EXPECT_EQ(AlertQueueCount, 0);
  EXPECT_EQ(ValidateFilePath(folder_ + "new.qzo", true, false), 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "new.qzo"));
  EXPECT_EQ(ValidateFilePath(folder_ + "made.png", true, true), 1);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "made.png"));
}

TEST_F(FileChecks, AReadOnlyFileIsRefusedOnlyWhenAsked) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string path = folder_ + "ro.qzo";
  std::ofstream(path) << "x";
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  EXPECT_EQ(ValidateFilePath(path, false, false), 1);
  EXPECT_EQ(ValidateFilePath(path, true, false), 0);
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_NE(AlertQueue[1].find(path), std::string::npos);
}

TEST_F(FileChecks, AFileThatCannotBeOpenedGivesTheFileErrorMessage) {
  EXPECT_FALSE(OpenFileForReading(1, folder_ + "missing.qzo"));
  EXPECT_EQ(DataFileOpen, 0);
  ASSERT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(AlertQueue[1], "|A file error occurred: the file could not be opened.|||");
  EXPECT_EQ(ValidateFilePath(folder_ + "no/such/folder/x.png", false, true), 0);
  EXPECT_EQ(AlertQueueCount, 2);
}

TEST_F(FileChecks, DiskSpaceCountsTheFileThatIsReplaced) {
  const std::string path = folder_ + "old.qzo";
  std::ofstream(path, std::ios::binary) << std::string(100, 'x');
  SetFreeSpaceQueryForTests([](const std::string&) { return std::int64_t(1000); });
  EXPECT_FALSE(HasDiskSpaceForFile(1100, path));
  EXPECT_TRUE(HasDiskSpaceForFile(1099, path));
  EXPECT_FALSE(HasDiskSpaceInFolder(1000, path));
  EXPECT_TRUE(HasDiskSpaceInFolder(999, path));
  EXPECT_EQ(GetWriteBudget(path), 1100);
  // A space that cannot be measured never blocks a write.
  SetFreeSpaceQueryForTests([](const std::string&) { return std::int64_t(-1); });
  EXPECT_TRUE(HasDiskSpaceForFile(std::int64_t(1) << 40, path));
  EXPECT_EQ(GetWriteBudget(path), 2147483647);
}

// A roomy disk gives the cap at the first look; a tight one is measured
// again after the short wait, and that later figure is the budget.
TEST_F(FileChecks, ATightDiskIsMeasuredAgainAfterTheWait) {
  const std::string path = folder_ + "old.qzo";
  std::ofstream(path, std::ios::binary) << std::string(100, 'x');
  struct Case {
    std::vector<std::int64_t> figures;
    std::int64_t budget;
    std::size_t looks;
  };
  const Case cases[] = {
      {{std::int64_t(1) << 40}, 2147483647, 1},
      {{-1}, 2147483647, 1},
      {{1000, 1500}, 1600, 2},
      {{1000, std::int64_t(1) << 40}, 2147483647, 2},
      {{1000, -1}, 2147483647, 2},
  };
  for (const Case& c : cases) {
    std::size_t looks = 0;
    SetFreeSpaceQueryForTests([&](const std::string&) {
      return c.figures[std::min(looks++, c.figures.size() - 1)];
    });
    EXPECT_EQ(GetWriteBudget(path), c.budget) << c.figures[0];
    EXPECT_EQ(looks, c.looks) << c.figures[0];
  }
}

// A write that does not reach the disk keeps the old file and says why:
// a full disk by its message, any other failure (here the target is a
// folder, so the finished file cannot take its place) by the file-error
// message. The save is over, so no stop code is left behind.
TEST_F(FileChecks, ACommitThatFailsKeepsTheOldFileAndSaysWhy) {
  const std::string diskFull = "There is not enough free disk space to write the file!|";
  const std::string fileError = "|A file error occurred: the file could not be opened.|||";
  struct Case {
    const char* name;
    std::int64_t faultAfter;  // bytes before the disk is full; -1 never
    bool targetIsFolder;
    bool committed;
    std::string message;
  };
  const Case cases[] = {
      {"written", -1, false, true, ""},
      {"disk full", 0, false, false, diskFull},
      {"no room to replace", -1, true, false, fileError},
  };
  int targets = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + c.name;
    if (c.targetIsFolder) {
      std::filesystem::create_directory(path);
    } else {
      std::ofstream(path, std::ios::binary) << "old";
      ++targets;
    }
    AlertQueueCount = 0;
    LastErrorCode = 7;
    WriteErrorFlag = 0;
    WriteBudget = std::int64_t(1) << 30;
    SetWriteFaultForTests(c.faultAfter);
    ASSERT_TRUE(OpenDataFileForWriting(path));
    WriteTextLine("new");
    EXPECT_EQ(CommitDataFileOrReport(), c.committed);
    CloseDataFile(1);
    SetWriteFaultForTests(-1);
    if (c.message.empty()) {
      EXPECT_EQ(AlertQueueCount, 0);
      EXPECT_EQ(LastErrorCode, 7u);
    } else {
      ASSERT_EQ(AlertQueueCount, 1);
      EXPECT_EQ(AlertQueue[1], c.message);
      EXPECT_EQ(LastErrorCode, 0u);
    }
    if (!c.targetIsFolder) {
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(bytes, c.committed ? std::string("new\n\r") : std::string("old"));
    }
    // No temporary file is left beside the target.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
    EXPECT_EQ(files, targets);
  }
}

}  // namespace
}  // namespace hv
