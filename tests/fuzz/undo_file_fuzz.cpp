// Feeds arbitrary bytes to the readers of the files the program reads back
// from its private folders: the selection and view undo steps, the key
// editor's undo steps and its key clipboard. The first byte picks the
// reader (and, for a paste, replace or insert and the repetitions); the
// rest is the file, written where the reader looks for it. Every input
// starts from the same small keyed scene (fuzz_scene.h).
//
// Each reader promises that a file it refuses changes nothing, and the
// key editor's files may only bring keys that fit the scene: those are
// checked here; the sanitizers watch the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_scene.h"
#include "persist/undo_files.h"
#include "persist/undo_history.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "platform/files.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "viewport/viewport_records.h"

namespace {

using namespace hv;

// What the readers may change, to compare after a refused file.
struct SceneState {
  std::int16_t group = 0;
  std::vector<std::int32_t> values;
  bool operator==(const SceneState&) const = default;
};

SceneState TakeState() {
  SceneState state;
  state.group = CurrentObjectGroup;
  auto& v = state.values;
  for (int o = 1; o <= ObjectCount; ++o) {
    v.push_back(ObjectTreeOrder[o]);
    for (int g = 1; g <= ObjectGroupCount; ++g) {
      v.push_back(ObjectShownInGroup[o][std::size_t(g)]);
      v.push_back(ObjectSelectedInGroup[o][std::size_t(g)]);
    }
    v.push_back(ObjectRecords[o].HiddenInViewportRender);
    v.push_back(ObjectRecords[o].HiddenInFinalRender);
    v.push_back(std::int32_t(ObjectHasSubSelection[o]));
    for (int p = ObjectFirstPoint[o]; p <= ObjectLastPoint[o]; ++p) v.push_back(std::int32_t(PointFlags[std::size_t(p)]));
    if (o - 1 > KeyObjectIndexMax) continue;
    for (int t = 0; t < TrackCount; ++t) {
      v.push_back(KeyCount[std::size_t(t)][std::size_t(o - 1)]);
      for (int k = 0; k <= KeyCount[std::size_t(t)][std::size_t(o - 1)]; ++k) v.push_back(KeyFrame(t, o - 1, k));
    }
  }
  v.push_back(CurrentFrame);
  v.push_back(LastFrame);
  return state;
}

// The hierarchy is a permutation of the objects and every key track fits
// the key tables, in frame order.
bool SceneIsWhole() {
  std::vector<bool> seen(std::size_t(ObjectCount) + 1);
  for (int p = 1; p <= ObjectCount; ++p) {
    const int o = ObjectTreeOrder[p];
    if (o < 1 || o > ObjectCount || seen[std::size_t(o)]) return false;
    seen[std::size_t(o)] = true;
  }
  if (CurrentObjectGroup < 1 || CurrentObjectGroup > ObjectGroupCount) return false;
  for (int o = 1; o <= ObjectCount && o - 1 <= KeyObjectIndexMax; ++o)
    for (int t = 0; t < TrackCount; ++t) {
      const int n = KeyCount[std::size_t(t)][std::size_t(o - 1)];
      if (n < 0 || n > KeyCapacity) return false;
      for (int k = 1; k <= n; ++k)
        if (KeyFrame(t, o - 1, k) <= KeyFrame(t, o - 1, k - 1) || KeyFrame(t, o - 1, k) > 9999) return false;
    }
  return true;
}

void WriteFileBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::string stepFile, editorFile, clipboardFile;
  static bool ready = [] {
    fuzz::PrepareSceneReader();
    LanguageFilePath = LanguageFileOf("GB");
    ReadLanguageIndex();
    stepFile = CreateUndoStepFile();
    editorFile = CreateTempFile("", AnimEditorUndoPrefix);
    clipboardFile = CreateTempFile("", KeyClipboardPrefix);
    if (stepFile.empty() || editorFile.empty() || clipboardFile.empty()) std::abort();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  fuzz::BuildKeyEditorSeedScene();
  const SceneState before = TakeState();
  const int reader = data[0] % 4;
  const std::string& path = reader < 2 ? stepFile : reader == 2 ? editorFile : clipboardFile;
  WriteFileBytes(path, data + 1, size - 1);

  bool refused = false;
  switch (reader) {
    case 0:
    case 1:
      CurrentFilePath = path;
      UndoStepFailed = 0;
      if (reader == 0)
        ReadSelectionUndoFile();
      else
        ReadViewUndoFile();
      refused = UndoStepFailed != 0;
      UndoStepFailed = 0;
      break;
    case 2:
      AnimEditorUndoFlags = 2;
      ReadAnimEditorUndoFile(path);
      refused = (AnimEditorUndoFlags & 1) != 0;
      AnimEditorUndoFlags = 0;
      break;
    default:
      KeyClipboardPath = path;
      KeyClipboardFull = 1;
      PasteCount = std::int16_t(1 + ((data[0] >> 3) & 3));
      refused = !PasteKeysFromClipboard((data[0] >> 2) & 1);
      KeyClipboardPath.clear();
      KeyClipboardFull = 0;
      break;
  }
  if (refused && !(TakeState() == before)) std::abort();
  if (!SceneIsWhole()) std::abort();
  AlertQueueCount = 0;
  return 0;
}
