// Scene model costs: geometric growth of the geometry arrays during an
// import, and duplicating and deleting many objects.
#include <benchmark/benchmark.h>

#include <string>

#include "core/capacity.h"
#include "core/object_commands.h"
#include "core/objects.h"
#include "core/scene.h"
#include "core/selection.h"
#include "platform/system.h"
#include "scenetree/hierarchy.h"

namespace hv {
namespace {

// Times bulk work on the global scene arrays: growing them request by request, duplicating and
// deleting a thousand objects, and making unique names. The scene cases start from an emptied
// scene and raise the memory override for their run, clearing it at the end. Since the scene is
// shared state, each duplicate or delete pass has to bring it back to its starting thousand
// objects before the next one.
void EmptyScene() {
  // The old ObjectCount bounds this loop, so it is zeroed only afterwards; zeroing it first would
  // reset slot 0 alone.
  for (int slot = 0; slot <= ObjectCount; ++slot) ResetObjectSlot(slot);
  ObjectCount = 0;
  ObjectTreeOrder = {};
  ObjectTreeDepth = {};
  TreeBlockCount = 0;
  ImportActive = 0;
  EnsureGeometryCapacity(-1, 0);
  EnsureKeyCapacity(50, -1, 29, false);
}

// Reads an import of 10 million points and 20 million facets in requests
// of 1000 points and 2000 facets, as a mesh reader does.
void BM_ImportGrowthTo10MPoints(benchmark::State& state) {
  SetAvailableMemoryOverride(std::int64_t{1} << 40);  // capped at 2^31 - 1
  const std::int64_t points = state.range(0), facets = 2 * state.range(0);
  std::int64_t redimensions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyScene();
    const int n = ObjectCount = 1;
    ObjectFirstPoint[n] = ObjectFirstFacet[n] = 1;
    ImportActive = 1;
    state.ResumeTiming();
    for (std::int64_t read = 0; read < points; read += 1000) {
      // The bound is read before the request and compared after it, so a request adds at most one
      // to the tally, and only growth of the point bound is seen.
      const int bound = PointCapacity();
      if (!EnsureGeometryCapacity(1000, 2000)) {
        state.SkipWithError("refused");
        // SkipWithError does not leave the loop by itself; without the break the counts would run
        // on past the refused capacity.
        break;
      }
      redimensions += PointCapacity() != bound;
      ObjectPointCount[n] += 1000;
      ObjectLastPoint[n] += 1000;
      ObjectFacetCount[n] += 2000;
      ObjectLastFacet[n] += 2000;
    }
    benchmark::DoNotOptimize(PointX.data());
    state.PauseTiming();
    ImportActive = 0;
    EmptyScene();
    state.ResumeTiming();
  }
  state.counters["redimensions"] = benchmark::Counter(static_cast<double>(redimensions),
                                                      benchmark::Counter::kAvgIterations);
  state.counters["facets"] = static_cast<double>(facets);
  SetAvailableMemoryOverride(std::nullopt);
}
BENCHMARK(BM_ImportGrowthTo10MPoints)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1000 meshes of 1000 points and 1000 facets each: 1 million points.
void BuildThousandObjects() {
  EmptyScene();
  constexpr int kObjects = 1000, kPoints = 1000;
  // Room for the whole million is requested once, because the fill loop below writes by index with
  // no check.
  EnsureGeometryCapacity(kObjects * kPoints, kObjects * kPoints);
  EnsureKeyCapacity(2 * kObjects, 20, 29, false);
  for (int n = 1; n <= kObjects; ++n) {
    ObjectCount = n;
    ObjectName[n] = "Mesh";
    ObjectPointCount[n] = ObjectFacetCount[n] = kPoints;
    // Ranges follow on without gaps: with slot 0 ending at 0, object 1 takes points 1 to 1000 and
    // object 2 takes 1001 to 2000.
    ObjectFirstPoint[n] = ObjectLastPoint[n - 1] + 1;
    ObjectLastPoint[n] = ObjectFirstPoint[n] + kPoints - 1;
    ObjectFirstFacet[n] = ObjectLastFacet[n - 1] + 1;
    ObjectLastFacet[n] = ObjectFirstFacet[n] + kPoints - 1;
    for (int i = 0; i < kPoints; ++i) {
      const int p = ObjectFirstPoint[n] + i;
      PointX[p] = PointFrame0X[p] = n;
      PointY[p] = PointFrame0Y[p] = i;
      const int f = ObjectFirstFacet[n] + i;
      FacetV1[f] = p;
      // The modulo keeps corners inside the object's own points: in object 1, i = 999 gives
      // corners 1000, 1 and 2.
      FacetV2[f] = ObjectFirstPoint[n] + (i + 1) % kPoints;
      FacetV3[f] = ObjectFirstPoint[n] + (i + 2) % kPoints;
    }
    ObjectShownInGroup[n][1] = ObjectSelectedInGroup[n][1] = 1;
    AppendHierarchyRow();
  }
}

void SelectAll() {
  for (int n = 1; n <= ObjectCount; ++n) ObjectSelectedInGroup[n][CurrentObjectGroup] = 1;
}

void BM_Duplicate1000Objects(benchmark::State& state) {
  SetAvailableMemoryOverride(std::int64_t{1} << 40);
  BuildThousandObjects();
  for (auto _ : state) {
    SelectAll();
    DuplicateObjects(0);
    state.PauseTiming();
    if (ObjectCount != 2000) state.SkipWithError("copies missing");
    // Untimed, this removes the still selected copies, so the next pass starts from 1000 objects
    // again.
    DuplicateOrDeleteSelected(0);
    state.ResumeTiming();
  }
  SetAvailableMemoryOverride(std::nullopt);
}
BENCHMARK(BM_Duplicate1000Objects)->Unit(benchmark::kMillisecond);

void BM_Delete1000Objects(benchmark::State& state) {
  SetAvailableMemoryOverride(std::int64_t{1} << 40);
  BuildThousandObjects();
  for (auto _ : state) {
    state.PauseTiming();
    SelectAll();
    DuplicateObjects(0);  // the copies stay selected
    state.ResumeTiming();
    DuplicateOrDeleteSelected(0);
    state.PauseTiming();
    if (ObjectCount != 1000) state.SkipWithError("objects left");
    state.ResumeTiming();
  }
  SetAvailableMemoryOverride(std::nullopt);
}
BENCHMARK(BM_Delete1000Objects)->Unit(benchmark::kMillisecond);

// Copying one object among 5000 names: the name search is one set lookup.
void BM_UniqueNamesForManyCopies(benchmark::State& state) {
  for (auto _ : state) {
    UniqueNames names;
    names.Add("Box");
    // Each name is added before the next is made, so every call has to avoid all the earlier
    // copies.
    for (int i = 0; i < state.range(0); ++i) names.Add(names.Make("Box"));
    benchmark::DoNotOptimize(names.Contains("Box1"));
  }
  // Passing the copy count as N lets Complexity() fit a growth curve across the 1000 and 5000
  // runs.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UniqueNamesForManyCopies)->Arg(1000)->Arg(5000)->Complexity();

}  // namespace
}  // namespace hv
