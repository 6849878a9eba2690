// The project fixture with an undo folder of the test's own: the private
// temporary folder under a runtime folder inside the test's folder, an
// empty history, the log on, and alerts answered by `answer` (and kept).
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "persist/activity_log.h"
#include "persist/undo.h"
#include "persist/undo_files.h"
#include "persist/undo_history.h"
#include "persist/undo_limits.h"
#include "platform/dialogs.h"
#include "project_fixture.h"

namespace hv::testing {

class UndoTest : public ProjectTest {
 public:
  void SetUp() override {
    ProjectTest::SetUp();
    if (const char* old = getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
    if (const char* old = getenv("XDG_STATE_HOME")) oldState_ = old;
    runtime_ = folder_ + "runtime";
    mkdir(runtime_.c_str(), 0700);
    // Each test starts with empty undo and state folders of its own.
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("XDG_STATE_HOME", runtime_.c_str(), 1);
    ClearUndoTables();
    UndoMax = 20;
    UndoMemoryMax = 500;
    ActivityLogOn = 255;
    asked.clear();
    SetDialogResponder([this](const DialogRequest& request) {
      asked.push_back(request);
      DialogResult result;
      result.button = answer;
      return result;
    });
  }
  void TearDown() override {
    SetDialogResponder(nullptr);
    ClearUndoHistory();
    if (oldRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    if (oldState_)
      setenv("XDG_STATE_HOME", oldState_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    ProjectTest::TearDown();
  }

  // The permission bits of a path (lstat: a link is not followed).
  static unsigned Mode(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return 0;
    return unsigned(info.st_mode & 07777);
  }

  // Moves the first point of the object by dx (an edit to record).
  static void MovePoint(int object, double dx) { PointX[std::size_t(ObjectFirstPoint[object])] += dx; }
  static double FirstX(int object) { return PointX[std::size_t(ObjectFirstPoint[object])]; }

  int answer = 1;
  std::vector<DialogRequest> asked;
  std::string runtime_;

 private:
  std::optional<std::string> oldRuntime_;
  std::optional<std::string> oldState_;
};

}  // namespace hv::testing
