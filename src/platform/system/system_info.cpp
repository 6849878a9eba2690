// Processors, memory, clocks, screen metrics, the system colours, the user
// and the command line, and heap blocks.
//
// Contents: processors and memory / clocks / metrics / colours / user and
// command line / heap blocks
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/threads.h"

namespace hv {

// ---- Processors and memory -------------------------------------------------

int ProcessorCount() {
  // The affinity mask honours taskset and container limits, which the
  // number of installed processors does not.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  // Reached when the affinity call fails, as it does where the kernel's mask is larger than a
  // cpu_set_t. A failed sysconf gives -1, so the answer is 1 at the least and callers can divide
  // by it.
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}

namespace {
std::atomic<bool> g_memoryOverridden{false};
std::atomic<std::int64_t> g_memoryOverride{0};
}  // namespace

// Adds up what a file in the format of /proc/meminfo reports, in bytes. The result is -1 when the
// file cannot be opened or has neither MemAvailable nor MemFree, which sends AvailableMemoryBytes
// to its sysconf fallback.
std::int64_t AvailableMemoryFromFile(std::string_view meminfoPath) {
  std::FILE* file = std::fopen(std::string(meminfoPath).c_str(), "re");
  if (!file) return -1;
  std::int64_t available = -1, free = -1, buffers = 0, cached = 0, swapFree = 0;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    char name[64];
    long long kb = 0;
    // The width 63 leaves room for the terminating NUL in name. Lines without a number after the
    // colon, and negative numbers, are skipped.
    if (std::sscanf(line, "%63[^:]: %lld", name, &kb) != 2 || kb < 0) continue;
    // Tested before multiplying, since overflow of a signed product would be undefined; an
    // absurdly large figure becomes INT64_MAX.
    std::int64_t bytes = kb > INT64_MAX / 1024 ? INT64_MAX : std::int64_t(kb) * 1024;
    if (std::strcmp(name, "MemAvailable") == 0) available = bytes;
    else if (std::strcmp(name, "MemFree") == 0) free = bytes;
    else if (std::strcmp(name, "Buffers") == 0) buffers = bytes;
    else if (std::strcmp(name, "Cached") == 0) cached = bytes;
    else if (std::strcmp(name, "SwapFree") == 0) swapFree = bytes;
  }
  std::fclose(file);
  // Kernels before 3.14 have no MemAvailable.
  if (available < 0 && free >= 0) available = free + buffers + cached;
  if (available < 0) return -1;
  // Half of the free swap counts as usable: 8000000 kB available with 2000000 kB of free swap
  // gives 9000000 kB. The sum is capped at INT64_MAX for the same reason as each line's value.
  std::int64_t half = swapFree / 2;
  return available > INT64_MAX - half ? INT64_MAX : available + half;
}

std::int64_t AvailableMemoryBytes() {
  if (g_memoryOverridden.load(std::memory_order_acquire))
    return g_memoryOverride.load(std::memory_order_relaxed);
  std::int64_t bytes = AvailableMemoryFromFile("/proc/meminfo");
  if (bytes >= 0) return bytes;
  long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? std::int64_t(pages) * size : 0;
}

// The value is stored before the flag, and the flag with release order, so a reader that sees the
// flag turn true also sees the number that belongs to it. An empty optional brings back the
// measured figure.
void SetAvailableMemoryOverride(std::optional<std::int64_t> bytes) {
  g_memoryOverride.store(bytes.value_or(0), std::memory_order_relaxed);
  g_memoryOverridden.store(bytes.has_value(), std::memory_order_release);
}

// ---- Clocks ----------------------------------------------------------------

namespace {

// Zero point of TimerSeconds, taken while the program's static objects are initialised.
const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();

// Worker threads read the clock too; the flag keeps the real clock free of
// the lock.
std::atomic<bool> g_clockOverridden{false};
std::mutex g_clockMutex;
std::function<std::int64_t()> g_clockOverride;

// Returns false when the real clock should be used. The function is tested again under the lock
// because it may have been removed after the flag was read. It runs with g_clockMutex held, so an
// override must not itself call TickMs, TimerSeconds or SetClockOverride: the mutex is not
// recursive.
bool OverriddenMs(std::int64_t* ms) {
  if (!g_clockOverridden.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(g_clockMutex);
  if (!g_clockOverride) return false;
  *ms = g_clockOverride();
  return true;
}

}  // namespace

std::uint32_t TickMs() {
  std::int64_t ms;
  if (OverriddenMs(&ms)) return std::uint32_t(ms);
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Keeps the low 32 bits, so the count wraps to 0 about every 49.7 days. Compare readings by
  // unsigned subtraction, which survives the wrap: from 4294967290 to 5 is 11 ms.
  return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

double TimerSeconds() {
  std::int64_t ms;
  if (OverriddenMs(&ms)) return double(ms) / 1000.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_programStart).count();
}

// Sleeps in real time even while the clock is overridden; zero or less just gives up the rest of
// the time slice.
void SleepMs(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetClockOverride(std::function<std::int64_t()> msClock) {
  std::lock_guard lock(g_clockMutex);
  g_clockOverride = std::move(msClock);
  // An empty function clears the flag, and readers go back to the real clock without touching the
  // lock.
  g_clockOverridden.store(bool(g_clockOverride), std::memory_order_release);
}

// ---- Metrics ---------------------------------------------------------------

namespace {

constexpr int kMetricSlots = 64;
constexpr int kTaskBarHeight = 40;
std::atomic<int> g_metricValue[kMetricSlots];
std::atomic<bool> g_metricSet[kMetricSlots];
std::atomic<int> g_colourBits{32};
// Functions that measure a metric on first use. Each is taken out of its slot when it is called.
std::atomic<int (*)()> g_metricSource[kMetricSlots];

int BuiltInMetric(int metric) {
  switch (metric) {
    case MetricScreenWidth: return 1920;
    case MetricScreenHeight: return 1080;
    case MetricVScrollWidth:
    case MetricHScrollHeight:
    case MetricVScrollHeight:
    case MetricHScrollWidth: return 17;
    case MetricCaptionHeight: return 23;
    case MetricBorderWidth:
    case MetricBorderHeight: return 1;
    case MetricFrameWidth:
    case MetricFrameHeight: return 4;
    case MetricMenuHeight: return 20;
    // These two go back through GetSystemMetric, so a screen size or caption height that was set
    // or measured carries over. With the built-in values the height is 1080 - 23 - 40 = 1017.
    case MetricFullScreenWidth: return GetSystemMetric(MetricScreenWidth);
    case MetricFullScreenHeight:
      return GetSystemMetric(MetricScreenHeight) - GetSystemMetric(MetricCaptionHeight) -
             kTaskBarHeight;
    default: return 0;
  }
}

}  // namespace

int GetSystemMetric(int metric) {
  if (metric < 0 || metric >= kMetricSlots) return BuiltInMetric(metric);
  if (g_metricSet[metric].load(std::memory_order_acquire))
    return g_metricValue[metric].load(std::memory_order_relaxed);
  // A source runs on the main thread alone; other threads get the built-in value until the main
  // thread has asked.
  if (g_metricSource[metric].load(std::memory_order_acquire) && OnMainThread()) {
    // The exchange empties the slot before the call, so a measure function that asks for its own
    // metric gets the built-in value instead of recursing. A result of zero or less is not kept,
    // and the source is not tried again.
    int (*measure)() = g_metricSource[metric].exchange(nullptr, std::memory_order_acq_rel);
    const int value = measure ? measure() : 0;
    if (value > 0) {
      g_metricValue[metric].store(value, std::memory_order_relaxed);
      g_metricSet[metric].store(true, std::memory_order_release);
      return value;
    }
  }
  return BuiltInMetric(metric);
}

void SetSystemMetricSource(int metric, int (*measure)()) {
  if (metric < 0 || metric >= kMetricSlots) return;
  // Forgets an earlier value; otherwise GetSystemMetric would return it and never reach the new
  // source.
  g_metricSet[metric].store(false, std::memory_order_release);
  g_metricSource[metric].store(measure, std::memory_order_release);
}

void SetSystemMetric(int metric, int value) {
  if (metric < 0 || metric >= kMetricSlots) return;
  g_metricSource[metric].store(nullptr, std::memory_order_relaxed);
  g_metricValue[metric].store(value, std::memory_order_relaxed);
  g_metricSet[metric].store(true, std::memory_order_release);
}

int ScreenColourBits() { return g_colourBits.load(std::memory_order_relaxed); }

void SetScreenColourBits(int bits) { g_colourBits.store(bits, std::memory_order_relaxed); }

// ---- Colours ---------------------------------------------------------------

Colour GetSystemColour(int id) {
  // The classic grey desktop: one coherent set, so that 3D frames, captions
  // and selections drawn by the program match each other on every desktop.
  static const Colour theme[] = {
      Rgb(212, 208, 200),  // scroll bar
      Rgb(58, 110, 165),   // desktop
      Rgb(10, 36, 106),    // active caption
      Rgb(128, 128, 128),  // inactive caption
      Rgb(212, 208, 200),  // menu
      Rgb(255, 255, 255),  // window
      Rgb(0, 0, 0),        // window frame
      Rgb(0, 0, 0),        // menu text
      Rgb(0, 0, 0),        // window text
      Rgb(255, 255, 255),  // caption text
      Rgb(212, 208, 200),  // active border
      Rgb(212, 208, 200),  // inactive border
      Rgb(128, 128, 128),  // application workspace
      Rgb(10, 36, 106),    // highlight
      Rgb(255, 255, 255),  // highlight text
      Rgb(212, 208, 200),  // button face
      Rgb(128, 128, 128),  // button shadow
      Rgb(128, 128, 128),  // grey text
      Rgb(0, 0, 0),        // button text
      Rgb(212, 208, 200),  // inactive caption text
      Rgb(255, 255, 255),  // button highlight
      Rgb(64, 64, 64),     // 3D dark shadow
      Rgb(212, 208, 200),  // 3D light
      Rgb(0, 0, 0),        // tooltip text
      Rgb(255, 255, 225),  // tooltip background
  };
  // The id is the position in the table, 0 to 24; others give black.
  if (id < 0 || id >= int(sizeof theme / sizeof theme[0])) return Rgb(0, 0, 0);
  return theme[id];
}

// ---- User and command line -------------------------------------------------

bool UserIsAdministrator() { return access(ProgramFolder().c_str(), W_OK) == 0; }

namespace {
std::mutex g_commandMutex;
// Tells an empty command line that was set from one never set, which is read from /proc instead.
bool g_commandSet = false;
std::string g_commandLine;
}  // namespace

// Joins the arguments after the program name with single spaces and adds no quotes: "a b" and "c"
// become "a b c".
void SetCommandLine(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc && argv; ++i) {
    if (!argv[i]) break;
    if (i > 1) text += ' ';
    text += argv[i];
  }
  std::lock_guard lock(g_commandMutex);
  g_commandLine = std::move(text);
  g_commandSet = true;
}

std::string CommandLineText() {
  {
    std::lock_guard lock(g_commandMutex);
    if (g_commandSet) return g_commandLine;
  }
  std::string text;
  if (std::FILE* file = std::fopen("/proc/self/cmdline", "re")) {
    std::string all;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) all.append(chunk, n);
    std::fclose(file);
    // Arguments are NUL-terminated; the first is the program itself.
    std::vector<std::string> args;
    std::size_t start = 0;
    // Cuts at each NUL, so "prog\0x\0y z\0" gives prog, x and "y z", and the text becomes "x y z".
    // An empty argument still adds its space.
    for (std::size_t at = 0; at < all.size(); ++at) {
      if (all[at] != '\0') continue;
      args.push_back(all.substr(start, at - start));
      start = at + 1;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (i > 1) text += ' ';
      text += args[i];
    }
  }
  return text;
}

// ---- Heap blocks -----------------------------------------------------------

namespace {

// The size lives in a header ahead of the block, so HeapSize answers without
// relying on the allocator's own bookkeeping; 16 bytes keep the block as
// aligned as malloc's.
constexpr std::size_t kHeader = 16;

// Takes the start of the malloc block, not the pointer callers hold, which lies kHeader bytes
// further on.
std::size_t& SizeOf(void* raw) { return *static_cast<std::size_t*>(raw); }

}  // namespace

void* HeapAlloc(std::size_t bytes, bool zeroed) {
  // Without this the sum would wrap round and a huge request would get a tiny block.
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  void* raw = zeroed ? std::calloc(1, bytes + kHeader) : std::malloc(bytes + kHeader);
  if (!raw) return nullptr;
  SizeOf(raw) = bytes;
  return static_cast<unsigned char*>(raw) + kHeader;
}

// Bytes gained by growing are zeroed: from 100 to 150, the last 50. On failure the result is null
// and the old block stays valid and still belongs to the caller.
void* HeapRealloc(void* block, std::size_t bytes) {
  if (!block) return HeapAlloc(bytes, true);
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  void* raw = static_cast<unsigned char*>(block) - kHeader;
  // Read before realloc, which may free the old header.
  std::size_t old = SizeOf(raw);
  void* grown = std::realloc(raw, bytes + kHeader);
  if (!grown) return nullptr;
  if (bytes > old) std::memset(static_cast<unsigned char*>(grown) + kHeader + old, 0, bytes - old);
  SizeOf(grown) = bytes;
  return static_cast<unsigned char*>(grown) + kHeader;
}

// Takes pointers from HeapAlloc or HeapRealloc; passing them to free directly would hand it an
// address inside the block.
void HeapFree(void* block) {
  if (block) std::free(static_cast<unsigned char*>(block) - kHeader);
}

// Gives the size last asked for, without the header or any rounding by the allocator.
std::size_t HeapSize(const void* block) {
  if (!block) return 0;
  return *reinterpret_cast<const std::size_t*>(static_cast<const unsigned char*>(block) - kHeader);
}

}  // namespace hv
