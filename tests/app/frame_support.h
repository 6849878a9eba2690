// What the start-up, main-loop, dispatcher and exit tests share: a private
// folder for the user's files, recorded dialogs, opened addresses and exit
// requests, and the language texts the frame reads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_hosts.h"
#include "app/install.h"
#include "app/defaults.h"
#include "app/startup.h"
#include "core/requests.h"
#include "core/state_owners.h"
#include "persist/scene_reset.h"
#include "persist/undo_history.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "ui/alerts.h"
#include "ui/gadgets.h"
#include "ui/language.h"

namespace hv::test {

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hv-frame-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An empty scene with an empty undo history and no changes.
inline void ResetUndoAndScene() {
  ClearScene();
  ClearUndoHistory();
  SceneModified = 0;
}

// Runs `show`, which opens a dialog in `host`, with `act` in the first pass
// of the host's loop; the dialog is then closed by its close box.
inline void WithDialogIn(int host, const std::function<void()>& show, const std::function<void()>& act) {
  int passes = 0;
  DialogLoopPassHook = [&](int passHost) {
    if (passHost != host) return;
    if (++passes == 1) {
      act();
      InjectClose(host);
    }
    if (passes > 100) CloseForm(host);
  };
  show();
  DialogLoopPassHook = nullptr;
}

// Answers every dialog: questions with `questionAnswer`, save and open
// dialogs with `dialogPath`, alerts with their first button; keeps what
// was asked.
struct DialogScript {
  int questionAnswer = AnswerCancel;
  std::string dialogPath;
  std::vector<DialogRequest> asked;
};

// Sets the user's folders to a folder of the test, records dialogs, opened
// addresses and exits, and loads the English texts.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests of one program share its globals: every owner's state goes
    // back to a new process's first, before this test makes any window (a
    // record still naming the last test's surfaces frees nothing of this
    // one's).
    InstallAllHooks();
    ResetOwnersForProgram();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
      const char* old = getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    }
    std::filesystem::create_directories(home_ / "config");
    std::filesystem::create_directories(home_ / "runtime");
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home_ / "runtime").c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ / "runtime").c_str(), 1);

    ResetWindowing();
    InitInterfaceTables();
    InstallAllHooks();
    SetDialogResponder([this](const DialogRequest& request) {
      script.asked.push_back(request);
      DialogResult result;
      if (request.kind == DialogKind::Question) result.button = script.questionAnswer;
      else if (request.kind == DialogKind::Alert) result.button = 1;
      else result.path = script.dialogPath;
      return result;
    });
    SetOpenerOverride([this](const std::string& target) { opened.push_back(target); });
    SetProgramExitHandler([this](int code) { exits.push_back(code); });
    SetLanguageExitHandler([this](int code) { exits.push_back(code); });
    AlertQueueCount = 0;
    LanguageCode = "GB";
    LanguageFilePath = ":gb";
    ReadLanguageIndex();
    LoadLanguageSection(130, 1, 1);
    AlertButtonText = LanguageTexts[1];
  }

  void TearDown() override {
    SetDialogResponder(nullptr);
    SetOpenerOverride(nullptr);
    SetProgramExitHandler(nullptr);
    SetLanguageExitHandler(nullptr);
    SetAvailableMemoryOverride(std::nullopt);
    ProgramFolderOverride.clear();
    ResetWindowing();
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

  // A program folder of the test's own with the start page of the help.
  std::string MakeProgramFolder() {
    const std::string folder = home_ / "program/";
    WriteFile(folder + "help/index.html", "<html></html>");
    return folder;
  }

  TempFolder home_;
  DialogScript script;
  std::vector<std::string> opened;
  std::vector<int> exits;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace hv::test
