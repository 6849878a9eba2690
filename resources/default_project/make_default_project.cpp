// Writes the default project "Project1.qzo" of the PROJECTS folder: the
// scene a new project starts with (camera, background, an ambient and a
// parallel light, the default material), through the program's own
// project writer.
//
// Usage: make_default_project <output file>

#include <cstdio>

#include "core/capacity.h"
#include "materials/material_table.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "ui/language.h"

int main(int argc, char** argv) {
  using namespace hv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_default_project <output file>\n");
    return 2;
  }
  LanguageCode = "GB";
  LanguageFilePath = ":gb";
  ReadLanguageIndex();
  InitMaterialTables();
  EnsureMaterialCapacity(true, 30);
  EnsureGeometryCapacity(-1, -1);
  EnsureKeyCapacity(50, -1, 29, false);
  CreateDefaultSceneObjects();
  CurrentFilePath = argv[1];
  WriteProjectFile(1);
  if (SceneModified != 0 || LastUndoFileSize <= 0) {
    std::fprintf(stderr, "make_default_project: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
