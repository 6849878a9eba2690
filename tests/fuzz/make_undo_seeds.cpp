// Writes the undo file fuzzer's seed corpus into the folder named on the
// command line: the files the program's own writers make of the keyed seed
// scene, each behind the byte that picks its reader (0 selection step, 1
// view step, 2 key editor step, 3 key clipboard; bit 2 pastes replacing,
// bits 3-4 add repetitions).
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_scene.h"
#include "editors/keys/key_editor_files.h"
#include "persist/project_file.h"
#include "persist/undo_files.h"
#include "persist/undo_history.h"
#include "platform/files.h"
#include "ui/language.h"

namespace {

using namespace hv;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Put(const std::string& folder, const std::string& name, char reader, const std::string& bytes) {
  if (bytes.empty()) return false;
  std::ofstream(folder + "/" + name, std::ios::binary) << reader << bytes;
  return true;
}

// The side file the writer makes at a fresh step file's path.
std::string WrittenStep(void (*writer)()) {
  CurrentFilePath = CreateUndoStepFile();
  writer();
  return FileText(CurrentFilePath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  fuzz::PrepareSceneReader();
  LanguageFilePath = LanguageFileOf("GB");
  ReadLanguageIndex();
  fuzz::BuildKeyEditorSeedScene();
  bool ok = Put(folder, "selection", 0, WrittenStep(WriteSelectionUndoFile)) &&
            Put(folder, "view", 1, WrittenStep(WriteViewUndoFile));
  // A selection without sub-selection ends in its other tail.
  AnySubSelection = 0;
  ObjectHasSubSelection.fill(0);
  ok = ok && Put(folder, "selection-plain", 0, WrittenStep(WriteSelectionUndoFile));

  fuzz::BuildKeyEditorSeedScene();
  const std::string editor = CreateTempFile("", AnimEditorUndoPrefix);
  WriteAnimEditorUndoFile(editor);
  ok = ok && Put(folder, "key-editor-step", 2, FileText(editor));
  ok = ok && CopyKeysToClipboard();
  const std::string clipboard = FileText(KeyClipboardPath);
  ok = ok && Put(folder, "clipboard", 3, clipboard) && Put(folder, "clipboard-replace-twice", 3 | 4 | 8, clipboard);
  PastePositionRelative = PasteRotationRelative = 1;
  ok = ok && CopyKeysToClipboard() && Put(folder, "clipboard-relative", 3, FileText(KeyClipboardPath));
  DeleteKeyClipboard();
  ClearScene();
  return ok ? 0 : 1;
}
