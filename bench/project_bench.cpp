// Saving and opening a project of one million facets, and for comparison
// assimp reading the same mesh written as OBJ, and a bare parse of that
// OBJ (the file read whole, its numbers taken by std::from_chars into
// plain vectors: the least any reader of the text can do).
//
// The mesh is a grid of 501 x 1001 points (501,501 points, 1,000,000
// facets) beside the default camera, background and lights.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "core/capacity.h"
#include "core/scene.h"
#include "persist/persist_local.h"
#include "persist/project_file.h"
#include "persist/scene_reset.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "scenetree/hierarchy.h"
#include "ui/alerts.h"
#include "grid_scene.h"

namespace {

using namespace hv;

constexpr int GridColumns = 501;
constexpr int GridRows = 1001;

std::string Folder() {
  static const std::string folder = [] {
    const std::string path = std::filesystem::temp_directory_path().string() + "/hv-project-bench/";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void BuildGridScene() { hv::bench::BuildGridScene(GridColumns, GridRows); }

// The project file of the grid scene, written once.
const std::string& ProjectPath() {
  static const std::string path = [] {
    BuildGridScene();
    CurrentFilePath = Folder() + "grid.qzo";
    WriteProjectFile(1);
    return CurrentFilePath;
  }();
  return path;
}

// The same mesh as OBJ text.
const std::string& ObjPath() {
  static const std::string path = [] {
    BuildGridScene();
    const std::string file = Folder() + "grid.obj";
    std::FILE* out = std::fopen(file.c_str(), "w");
    const int object = ObjectCount;
    const int p0 = ObjectFirstPoint[object];
    for (int p = p0; p <= ObjectLastPoint[object]; ++p)
      std::fprintf(out, "v %.10g %.10g %.10g\n", PointX[std::size_t(p)], PointY[std::size_t(p)],
                   PointZ[std::size_t(p)]);
    for (int f = ObjectFirstFacet[object]; f <= ObjectLastFacet[object]; ++f)
      std::fprintf(out, "f %d %d %d\n", FacetV1[std::size_t(f)] - p0 + 1, FacetV2[std::size_t(f)] - p0 + 1,
                   FacetV3[std::size_t(f)] - p0 + 1);
    std::fclose(out);
    return file;
  }();
  return path;
}

void SaveProject(benchmark::State& state) {
  BuildGridScene();
  CurrentFilePath = Folder() + "save.qzo";
  for (auto _ : state) {
    WriteProjectFile(1);
    if (LastUndoFileSize == 0) state.SkipWithError("the save failed");
  }
  state.counters["bytes"] = double(LastUndoFileSize);
  ClearScene();
}
BENCHMARK(SaveProject)->Unit(benchmark::kMillisecond)->MinTime(3);

// Opening with the default scene loaded (the usual open).
void OpenProject(benchmark::State& state) {
  const std::string path = ProjectPath();
  for (auto _ : state) {
    state.PauseTiming();
    ClearScene();
    CreateDefaultSceneObjects();
    UndoCount = UndoCurrent = 0;
    ClearUndoHistory();
    AlertQueueCount = 0;
    state.ResumeTiming();
    CurrentFilePath = path;
    ReplaceScene = 255;
    ReadProjectFile();
    if (!LastProjectReadOk) state.SkipWithError("the open failed");
  }
  ClearScene();
}
BENCHMARK(OpenProject)->Unit(benchmark::kMillisecond)->MinTime(3);

// Opening over a scene of the same size: the reader first keeps a snapshot
// of the scene it replaces.
void OpenProjectOverLargeScene(benchmark::State& state) {
  const std::string path = ProjectPath();
  BuildGridScene();
  for (auto _ : state) {
    ClearUndoHistory();
    UndoCount = UndoCurrent = 0;
    AlertQueueCount = 0;
    CurrentFilePath = path;
    ReplaceScene = 255;
    ReadProjectFile();
    if (!LastProjectReadOk) state.SkipWithError("the open failed");
  }
  ClearScene();
}
BENCHMARK(OpenProjectOverLargeScene)->Unit(benchmark::kMillisecond)->MinTime(3);

// assimp reads the same mesh as OBJ, without post-processing.
void AssimpReadObj(benchmark::State& state) {
  const std::string path = ObjPath();
  ClearScene();
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene == nullptr || scene->mNumMeshes == 0) state.SkipWithError("assimp could not read it");
    else benchmark::DoNotOptimize(scene->mMeshes[0]->mNumFaces);
  }
}
BENCHMARK(AssimpReadObj)->Unit(benchmark::kMillisecond)->MinTime(3);

// The bare parse: the whole OBJ read, every "v" line's three reals and
// every "f" line's three indices taken into vectors.
void BareObjParse(benchmark::State& state) {
  const std::string path = ObjPath();
  ClearScene();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::filesystem::file_size(path), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    std::vector<double> points;
    std::vector<int> facets;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
      const char kind = *at;
      at += 2;
      if (kind == 'v')
        for (int i = 0; i < 3; ++i) {
          double value = 0;
          at = std::from_chars(at, end, value).ptr + 1;
          points.push_back(value);
        }
      else
        for (int i = 0; i < 3; ++i) {
          int value = 0;
          at = std::from_chars(at, end, value).ptr + 1;
          facets.push_back(value);
        }
    }
    if (facets.size() != 3000000) state.SkipWithError("the parse went wrong");
    benchmark::DoNotOptimize(points.data());
    benchmark::DoNotOptimize(facets.data());
  }
}
BENCHMARK(BareObjParse)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
