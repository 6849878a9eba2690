// Importing and exporting a mesh of one million facets as OBJ, and assimp
// reading and writing the same file in the same run; the ratios are
// printed at the end (above 1: ours is faster).
//
// The mesh is the benchmarks' grid of 501 x 1001 points (1,000,000
// facets). Our import is the whole Open command: reading, triangles,
// welding, edge marks, animation and the undo step it records.
#include <benchmark/benchmark.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "exchange/exchange_frame.h"
#include "exchange/obj_format.h"
#include "persist/project_file.h"
#include "persist/undo.h"
#include "ui/alerts.h"
#include "grid_scene.h"

namespace {

using namespace hv;
using Clock = std::chrono::steady_clock;

// Seconds per iteration of each benchmark, for the ratios.
// Kept for the whole run: the printer reads it while statics are destroyed.
std::map<std::string, double>& Times() {
  static auto* times = new std::map<std::string, double>;
  return *times;
}

struct RatioPrinter {
  ~RatioPrinter() {
    auto& t = Times();
    auto ratio = [&](const char* peer, const char* ours, const char* what) {
      if (t.count(peer) && t.count(ours) && t[ours] > 0)
        std::printf("%s: assimp %.1f ms, ours %.1f ms, ratio %.2f\n", what, 1000 * t[peer], 1000 * t[ours], t[peer] / t[ours]);
    };
    ratio("AssimpReadObj", "ImportObj", "OBJ import of 1,000,000 facets");
    ratio("AssimpWriteObj", "ExportObj", "OBJ export of 1,000,000 facets");
  }
} printer;

std::string Folder() {
  static const std::string folder = [] {
    const std::string path = std::filesystem::temp_directory_path().string() + "/hv-exchange-bench/";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void BuildGrid() { bench::BuildGridScene(501, 1001); }

// Our export of the grid, written once: the file both importers read.
const std::string& GridObj() {
  static const std::string path = [] {
    BuildGrid();
    StepCurrentFrame(0);
    CurrentFilePath = Folder() + "grid.obj";
    ExportObjFile(1);
    return CurrentFilePath;
  }();
  return path;
}

template <class Body>
void Timed(benchmark::State& state, const char* name, Body body) {
  double total = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    body(state);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    ++runs;
  }
  if (runs > 0) Times()[name] = total / double(runs);
}

void ImportObj(benchmark::State& state) {
  const std::string path = GridObj();
  Timed(state, "ImportObj", [&](benchmark::State& s) {
    s.PauseTiming();
    ClearUndoHistory();
    UndoCount = UndoCurrent = 0;
    AlertQueueCount = 0;
    s.ResumeTiming();
    CurrentFilePath = path;
    ReplaceScene = 255;
    ImportObjFile();
    if (ObjectCount < 5) s.SkipWithError("the import failed");
  });
}
BENCHMARK(ImportObj)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void AssimpReadObj(benchmark::State& state) {
  const std::string path = GridObj();
  Timed(state, "AssimpReadObj", [&](benchmark::State& s) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene == nullptr || scene->mNumMeshes == 0) s.SkipWithError("assimp could not read it");
    else benchmark::DoNotOptimize(scene->mMeshes[0]->mNumFaces);
  });
}
BENCHMARK(AssimpReadObj)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void ExportObj(benchmark::State& state) {
  BuildGrid();
  StepCurrentFrame(0);
  CurrentFilePath = Folder() + "export.obj";
  Timed(state, "ExportObj", [&](benchmark::State&) { ExportObjFile(1); });
}
BENCHMARK(ExportObj)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void AssimpWriteObj(benchmark::State& state) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(GridObj(), 0);
  if (scene == nullptr) {
    state.SkipWithError("assimp could not read the grid");
    return;
  }
  const std::string out = Folder() + "assimp.obj";
  Timed(state, "AssimpWriteObj", [&](benchmark::State& s) {
    Assimp::Exporter exporter;
    if (exporter.Export(scene, "obj", out) != aiReturn_SUCCESS) s.SkipWithError("assimp could not write it");
  });
}
BENCHMARK(AssimpWriteObj)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace
