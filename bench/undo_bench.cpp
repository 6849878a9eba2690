// Recording an undo step and undoing one step for scenes of 10k, 100k and
// 1M facets. Each benchmark also times its peer on the same work in the
// same run, and reports the ratio (ours / peer):
// - a push against writing the push's snapshot bytes to a file with plain
//   write and fsync;
// - an undo against the same write plus reading those bytes back.
//
// The scene is a grid mesh beside the default camera, background and
// lights. The undo folder is the benchmark's own (XDG_RUNTIME_DIR is set to
// a folder of it), never the user's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/install.h"
#include "persist/activity_log.h"
#include "persist/project_file.h"
#include "persist/tagged_text.h"
#include "persist/undo.h"
#include "persist/undo_history.h"
#include "persist/undo_limits.h"
#include "platform/system.h"
#include "ui/alerts.h"
#include "ui/language.h"
#include "grid_scene.h"

namespace {

using namespace hv;
using Clock = std::chrono::steady_clock;

std::string Folder() {
  static const std::string folder = [] {
    const std::string path = std::filesystem::temp_directory_path().string() + "/hv-undo-bench";
    std::filesystem::create_directories(path + "/runtime");
    std::filesystem::permissions(path + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (path + "/runtime").c_str(), 1);
    SetAvailableMemoryOverride(std::int64_t{1} << 33);
    InstallAllHooks();
    LanguageFilePath = LanguageFileOf("GB");
    ReadLanguageIndex();
    return path + "/";
  }();
  return folder;
}

// A grid of 51, 101 or 501 columns and as many rows as the facets need.
void BuildGridScene(int facets) {
  Folder();
  ClearUndoHistory();
  const int columns = facets >= 1000000 ? 501 : facets >= 100000 ? 101 : 51;
  hv::bench::BuildGridScene(columns, facets / (2 * (columns - 1)) + 1);
  AlertQueueCount = 0;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The peer: the bytes to a file with write and fsync (and, when asked, read
// back); seconds taken.
double PeerSeconds(const std::string& bytes, bool readBack) {
  const std::string path = Folder() + "peer.bin";
  const auto start = Clock::now();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += std::size_t(n);
  }
  if (fsync(fd) != 0) std::abort();
  close(fd);
  if (readBack) benchmark::DoNotOptimize(FileBytes(path).size());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void ReportPeer(benchmark::State& state, double oursSeconds, double peerSeconds, std::int64_t bytes) {
  const double runs = double(state.iterations());
  state.counters["snapshot_MB"] = double(bytes) / 1048576.0;
  state.counters["peer_ms"] = 1000.0 * peerSeconds / runs;
  state.counters["ratio"] = peerSeconds > 0 ? oursSeconds / peerSeconds : 0;
}

void UndoPush(benchmark::State& state) {
  BuildGridScene(int(state.range(0)));
  PushUndoStep(InitialUndoTitle);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    PointX[std::size_t(ObjectFirstPoint[ObjectCount])] += 1;
    const auto start = Clock::now();
    PushUndoStep("Move");
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    if (UndoSize[std::size_t(UndoCount)] == 0) state.SkipWithError("the push failed");
    state.PauseTiming();
    peer += PeerSeconds(FileBytes(UndoFile[std::size_t(UndoCount)]), false);
    state.ResumeTiming();
  }
  ReportPeer(state, ours, peer, UndoSize[std::size_t(UndoCount)]);
  ClearUndoHistory();
  ClearScene();
}
BENCHMARK(UndoPush)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2);

void UndoOneStep(benchmark::State& state) {
  BuildGridScene(int(state.range(0)));
  PushUndoStep(InitialUndoTitle);
  PointX[std::size_t(ObjectFirstPoint[ObjectCount])] += 1;
  PushUndoStep("Move");
  const std::string bytes = FileBytes(UndoFile[1]);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    StepUndo(-1);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    if (UndoCurrent != 1) state.SkipWithError("the undo failed");
    state.PauseTiming();
    StepUndo(+1);
    peer += PeerSeconds(bytes, true);
    state.ResumeTiming();
  }
  ReportPeer(state, ours, peer, std::int64_t(bytes.size()));
  ClearUndoHistory();
  ClearScene();
}
BENCHMARK(UndoOneStep)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
