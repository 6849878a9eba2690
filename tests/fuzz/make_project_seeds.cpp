// Writes the fuzzer's seed corpus into the folder named on the command
// line: project files of each layout, each behind the byte that picks the
// load (0 replace, 1 merge, 2 undo snapshot). A second folder, when named,
// gets background presets of the scene, with and without a thumbnail.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_scene.h"
#include "persist/background_presets.h"
#include "persist/persist_local.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "ui/language.h"

namespace {

using namespace hv;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Written(bool undo) {
  UndoMode = undo ? 255 : 0;
  CurrentFilePath = "/tmp/hv-seed.qzo";
  WriteProjectFile(1);
  UndoMode = 0;
  return FileText(CurrentFilePath);
}

void Put(const std::string& folder, const std::string& name, char load, const std::string& bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary) << load << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  InstallAllHooks();
  SetAvailableMemoryOverride(std::int64_t{1} << 31);
  LanguageFilePath = LanguageFileOf("GB");
  ReadLanguageIndex();
  fuzz::BuildSeedScene();
  const std::string project = Written(false);
  const std::string snapshot = Written(true);
  Put(folder, "project", 0, project);
  Put(folder, "merge", 1 | 4, project);
  Put(folder, "snapshot", 2, snapshot);
  const std::string header = "VERSION\n\r7.5\n\rDATE\n\rx\n\rOBJECTS\n\r1\n\rPOINTS\n\r3\n\r";
  Put(folder, "text-geometry", 0,
      "TARQ3D-QZ-OBJECT\n\r" + header +
          ">BEGIN_OBJECT\n\r>NAME\n\rOld\n\r>OBTREE_POSITION\n\r0;0\n\r>POINTS\n\r3\n\r>POINTSTART\n\r"
          "0;0;0\n\r1;0;0\n\r0;1;0\n\r>FACETS\n\r1\n\r>FACETSTART\n\r1;2;3;6;1\n\r"
          ">INTERPOLATION_ON\n\r>OB_AXIS\n\r-1;0;0\n\r1;0;0\n\r0;-1;0\n\r0;1;0\n\r0;0;-1\n\r0;0;1\n\r"
          "0;0;0\n\r>UVSEL\n\r0\n\r>WORD\n\r6\n\r\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"
          ">END_OBJECT\n\r>EOF\n\r");
  if (argc > 2) {
    const std::string presets = argv[2];
    const std::vector<std::uint8_t> preview(std::size_t(16) * 12 * 3, 90);
    if (!WriteBackgroundPreset(presets + "/with-thumbnail.qzs", preview, 16, 12) ||
        !WriteBackgroundPreset(presets + "/plain.qzs", {}, 0, 0))
      return 1;
  }
  ClearScene();
  return 0;
}
