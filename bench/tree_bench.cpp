// The side panel's scene tree at 5000 objects: counting the shown rows,
// measuring their widths and drawing a page, as every edit does. The goal
// is under 16 ms. The peer in the same run does the plainest version of
// the same work with the same drawing layer: sort the 5000 names, measure
// each, and draw a page of them as text; "ratio" is ours over the peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/scene.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "scenetree/hierarchy.h"
#include "scenetree/hierarchy_box.h"
#include "ui/interface_scheme.h"

namespace hv {
namespace {

constexpr int Objects = 5000;
constexpr int Width = 300, Height = 900;

// 1000 top-level objects with four children each, every fifth child with
// a grandchild row below it; all shown, a few selected.
void BuildScene() {
  ObjectCount = 0;
  for (int n = 1; n <= Objects; ++n) {
    ObjectCount = n;
    ObjectKind[std::size_t(n)] = KindMesh;
    ObjectName[std::size_t(n)] = "Object" + std::to_string((n * 7919) % Objects);
    ObjectShownInGroup[std::size_t(n)][1] = 1;
    ObjectSelectedInGroup[std::size_t(n)][1] = n % 13 == 0;
    AppendHierarchyRow();
    const int place = (n - 1) % 5;  // 0 parent, 1..4 children
    if (place > 0) {
      ObjectTreeDepth[0][std::size_t(n)] = 1;
      if (place == 1) ObjectTreeDepth[1][std::size_t(n)] = ObjectTreeDepth[1][std::size_t(n - 1)];
      NextTreeLineKey = ObjectTreeDepth[1][std::size_t(n)] + 1;
    }
  }
}

double PeerMilliseconds(Handle dc, const std::vector<std::string>& names) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  int widest = 0;
  for (const std::string& name : sorted) widest = std::max(widest, GetTextExtent(dc, " " + name + " ").width);
  const Handle back = CreateSolidBrush(Rgb(255, 255, 255));
  FillRect(dc, RectI{0, 0, Width, Height}, back);
  DeleteObject(back);
  const int pitch = std::max(UiLineHeight, 16);
  for (int row = 0; row * pitch + 2 < Height && row < int(sorted.size()); ++row)
    TextOut(dc, 2 + 32, 2 + row * pitch, sorted[std::size_t(row)]);
  benchmark::DoNotOptimize(widest);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_HierarchyRebuildAndDraw5000(benchmark::State& state) {
  BuildScene();
  const Handle bitmap = CreateBitmap(Width, Height);
  const Handle dc = CreateBitmapDc(bitmap);
  SelectObject(dc, GetStockObject(DefaultGuiFont));
  std::vector<std::string> names(ObjectName.begin() + 1, ObjectName.begin() + 1 + Objects);
  const int pageRows = (Height - 2) / std::max(UiLineHeight, 16);
  double ours = 0, peer = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    BuildVisibleRows(1, pageRows, 0);
    UpdateHierarchyHScroll(1);
    DrawHierarchyBoxInto(1, dc, Width, Height);
    ours += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    peer += PeerMilliseconds(dc, names);
    ++passes;
    state.ResumeTiming();
  }
  state.counters["ours_ms"] = ours / double(passes);
  state.counters["peer_ms"] = peer / double(passes);
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  DeleteDc(dc);
  DeleteObject(bitmap);
}
BENCHMARK(BM_HierarchyRebuildAndDraw5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hv
