// Memory figures, clocks, metrics, the colour theme, heap blocks and the
// command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/large_blocks.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "scratch_folder.h"

namespace hv {
namespace {

using test::ScratchFolder;
using test::WriteWholeFile;

TEST(System, AvailableMemoryIsFreeMemoryPlusHalfTheFreeSwap) {
  ScratchFolder folder;
  struct Case {
    const char* what;
    std::string meminfo;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"modern kernel",
       "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    8000000 kB\n"
       "Buffers:          100000 kB\nCached:          2000000 kB\nSwapTotal:       4000000 kB\n"
       "SwapFree:        3000001 kB\n",
       8000000LL * 1024 + 3000001LL * 1024 / 2},
      {"no MemAvailable", "MemFree: 1000 kB\nBuffers: 200 kB\nCached: 300 kB\nSwapFree: 0 kB\n",
       1500LL * 1024},
      {"no swap line", "MemAvailable: 4 kB\n", 4096},
      {"nothing usable", "garbage\n\nMemTotal: 5 kB\n", -1},
      {"beyond 32 bits", "MemAvailable: 68719476736 kB\nSwapFree: 2 kB\n",
       68719476736LL * 1024 + 1024},
  };
  for (const Case& c : cases) {
    std::string path = folder / "meminfo";
    WriteWholeFile(path, c.meminfo);
    EXPECT_EQ(AvailableMemoryFromFile(path), c.expected) << c.what;
  }
  EXPECT_EQ(AvailableMemoryFromFile(folder / "missing"), -1);

  SetAvailableMemoryOverride(4194304);
  EXPECT_EQ(AvailableMemoryBytes(), 4194304);
  SetAvailableMemoryOverride(std::nullopt);
  EXPECT_GT(AvailableMemoryBytes(), 0);
  EXPECT_GE(ProcessorCount(), 1);
}

TEST(System, ClocksFollowTheOverride) {
  std::int64_t now = 1000;
  SetClockOverride([&] { return now; });
  EXPECT_EQ(TickMs(), 1000u);
  EXPECT_DOUBLE_EQ(TimerSeconds(), 1.0);
  now = (std::int64_t(1) << 32) + 5;  // the tick wraps as a 32-bit count does
  EXPECT_EQ(TickMs(), 5u);
  SetClockOverride(nullptr);

  std::uint32_t tick = TickMs();
  double seconds = TimerSeconds();
  SleepMs(20);
  EXPECT_GE(std::uint32_t(TickMs() - tick), 20u);
  EXPECT_GE(TimerSeconds() - seconds, 0.02);
}

TEST(System, MetricsStartAsADesktopAndFollowTheScreen) {
  EXPECT_EQ(GetSystemMetric(MetricScreenWidth), 1920);
  EXPECT_EQ(GetSystemMetric(MetricScreenHeight), 1080);
  // The maximised client area leaves the caption and a task bar.
  EXPECT_EQ(GetSystemMetric(MetricFullScreenWidth), 1920);
  EXPECT_LT(GetSystemMetric(MetricFullScreenHeight),
            1080 - GetSystemMetric(MetricCaptionHeight));
  EXPECT_GT(GetSystemMetric(MetricVScrollWidth), 0);
  EXPECT_GT(GetSystemMetric(MetricFrameHeight), 0);
  EXPECT_EQ(GetSystemMetric(999), 0);

  int taskBar = 1080 - GetSystemMetric(MetricCaptionHeight) - GetSystemMetric(MetricFullScreenHeight);
  SetSystemMetric(MetricScreenHeight, 900);
  SetSystemMetric(MetricCaptionHeight, 30);
  EXPECT_EQ(GetSystemMetric(MetricFullScreenHeight), 900 - 30 - taskBar);
  SetSystemMetric(MetricFullScreenHeight, 800);
  EXPECT_EQ(GetSystemMetric(MetricFullScreenHeight), 800);

  EXPECT_EQ(ScreenColourBits(), 32);
  SetScreenColourBits(8);
  EXPECT_EQ(ScreenColourBits(), 8);
}

// A costly metric is measured once, on the main thread's first ask; a
// measurement that fails keeps the built-in value, and a set value or a new
// source replaces the measured one.
TEST(System, AMetricSourceMeasuresOnTheMainThreadsFirstAsk) {
  RecordMainThread();
  static int calls;
  static int answer;
  calls = 0;
  answer = 27;
  SetSystemMetricSource(MetricMenuHeight, [] {
    ++calls;
    return answer;
  });
  EXPECT_EQ(calls, 0);
  int onWorker = -1;
  std::thread([&] { onWorker = GetSystemMetric(MetricMenuHeight); }).join();
  EXPECT_EQ(onWorker, 20);  // the built-in value: the source runs on the main thread only
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(GetSystemMetric(MetricMenuHeight), 27);
  EXPECT_EQ(GetSystemMetric(MetricMenuHeight), 27);
  EXPECT_EQ(calls, 1);

  answer = 0;
  SetSystemMetricSource(MetricMenuHeight, [] {
    ++calls;
    return answer;
  });
  EXPECT_EQ(GetSystemMetric(MetricMenuHeight), 20);
  EXPECT_EQ(GetSystemMetric(MetricMenuHeight), 20);
  EXPECT_EQ(calls, 2);  // a failed measurement is not retried

  answer = 31;
  SetSystemMetricSource(MetricMenuHeight, [] {
    ++calls;
    return answer;
  });
  SetSystemMetric(MetricMenuHeight, 22);
  EXPECT_EQ(GetSystemMetric(MetricMenuHeight), 22);
  EXPECT_EQ(calls, 2);
  SetSystemMetric(MetricMenuHeight, 20);
}

int Brightness(Colour c) { return RedOf(c) + GreenOf(c) + BlueOf(c); }

TEST(System, ThemeShadesMakeRaisedAndSunkenFrames) {
  Colour face = GetSystemColour(ColourButtonFace);
  // 3D frames are drawn from these; their order is what makes them read.
  EXPECT_GT(Brightness(GetSystemColour(ColourButtonHighlight)), Brightness(face));
  EXPECT_LT(Brightness(GetSystemColour(ColourButtonShadow)), Brightness(face));
  EXPECT_LT(Brightness(GetSystemColour(ColourDarkShadow3d)),
            Brightness(GetSystemColour(ColourButtonShadow)));
  EXPECT_NE(GetSystemColour(ColourHighlight), GetSystemColour(ColourHighlightText));
  EXPECT_NE(GetSystemColour(ColourActiveCaption), GetSystemColour(ColourCaptionText));
  EXPECT_NE(GetSystemColour(ColourWindow), GetSystemColour(ColourWindowText));
  EXPECT_EQ(GetSystemColour(-1), Rgb(0, 0, 0));
  EXPECT_EQ(GetSystemColour(25), Rgb(0, 0, 0));
}

TEST(System, HeapBlocksKnowTheirSizeAndKeepContents) {
  auto* block = static_cast<unsigned char*>(HeapAlloc(100, true));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeapSize(block), 100u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0);
  for (int i = 0; i < 100; ++i) block[i] = (unsigned char)i;

  auto* grown = static_cast<unsigned char*>(HeapRealloc(block, 100000));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(HeapSize(grown), 100000u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(grown[i], i);
  for (int i = 100; i < 100000; ++i) ASSERT_EQ(grown[i], 0);

  // A failed resize leaves the old block as it was.
  EXPECT_EQ(HeapRealloc(grown, SIZE_MAX), nullptr);
  EXPECT_EQ(HeapSize(grown), 100000u);
  EXPECT_EQ(grown[99], 99);

  auto* shrunk = static_cast<unsigned char*>(HeapRealloc(grown, 10));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(HeapSize(shrunk), 10u);
  EXPECT_EQ(shrunk[9], 9);
  HeapFree(shrunk);

  EXPECT_EQ(HeapAlloc(SIZE_MAX, false), nullptr);
  EXPECT_EQ(HeapSize(nullptr), 0u);
  HeapFree(nullptr);
  void* fresh = HeapRealloc(nullptr, 8);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(HeapSize(fresh), 8u);
  HeapFree(fresh);
}

// The huge-page advice is a hint: blocks of every size and alignment keep
// what was written into them, and so do the bytes just outside the block.
TEST(System, AdvisedLargeBlocksKeepTheirContents) {
  for (const std::size_t bytes : {std::size_t(0), std::size_t(4096), std::size_t(3) << 20, (std::size_t(9) << 20) + 123}) {
    SCOPED_TRACE(bytes);
    const std::size_t margin = 64;
    std::vector<unsigned char> room(bytes + 2 * margin + 1);
    for (std::size_t i = 0; i < room.size(); ++i) room[i] = static_cast<unsigned char>(i * 7 + 3);
    AdviseLargePages(room.data() + margin + 1, bytes);  // an odd address
    for (std::size_t i = 0; i < room.size(); ++i)
      if (room[i] != static_cast<unsigned char>(i * 7 + 3)) FAIL() << "byte " << i << " changed";
  }
  AdviseLargePages(nullptr, std::size_t(8) << 20);
}

// Zeroing hands whole pages back rather than writing them (or, keeping
// the resident ones, writes those and hands back the rest): every byte of
// the range reads 0 however it lies against the pages, the bytes just
// outside keep what they held, and pages zeroed before read 0 again once
// written and zeroed once more, also when only some of them were written
// again (resident and handed-back pages mixed).
TEST(System, ZeroedLargeBlocksReadZeroAndLeaveTheirNeighbours) {
  for (auto* zero : {&ZeroLargeBlock, &ZeroLargeBlockKeepingResident}) {
    for (const std::size_t bytes : {std::size_t(0), std::size_t(100), std::size_t(16 * 4096 - 1), std::size_t(16 * 4096),
                                    (std::size_t(3) << 20) + 123}) {
      SCOPED_TRACE(bytes);
      SCOPED_TRACE(zero == &ZeroLargeBlock ? "handing back" : "keeping resident pages");
      const std::size_t margin = 64;
      std::vector<unsigned char> room(bytes + 2 * margin + 1);
      auto filled = [](std::size_t i) { return static_cast<unsigned char>(static_cast<unsigned char>(i * 7 + 3) | 1); };
      auto fill = [&] {
        for (std::size_t i = 0; i < room.size(); ++i) room[i] = filled(i);
      };
      auto check = [&] {
        for (std::size_t i = 0; i < room.size(); ++i) {
          const bool inside = i >= margin + 1 && i < margin + 1 + bytes;
          const unsigned char want = inside ? 0 : filled(i);
          if (room[i] != want) FAIL() << "byte " << i << " reads " << int(room[i]);
        }
      };
      for (int round = 0; round < 2; ++round) {
        fill();
        zero(room.data() + margin + 1, bytes);  // an odd address
        check();
      }
      // Every third page written again after all were handed back.
      fill();
      ZeroLargeBlock(room.data() + margin + 1, bytes);
      for (std::size_t i = margin + 1; i < margin + 1 + bytes; i += 3 * 4096) room[i] = 0x55;
      zero(room.data() + margin + 1, bytes);
      check();
    }
    zero(nullptr, std::size_t(8) << 20);
  }
}

// Bringing a block's pages in keeps what it holds: written pages, pages
// handed back (reading 0) and the bytes round it, at odd addresses and
// sizes that end inside a page.
TEST(System, PrefaultedBlocksKeepWhatTheyHold) {
  for (const std::size_t bytes : {std::size_t(100), std::size_t(64 * 4096 - 1), (std::size_t(3) << 20) + 123}) {
    SCOPED_TRACE(bytes);
    std::vector<unsigned char> room(bytes + 2 * 4096 + 1);
    for (std::size_t i = 0; i < room.size(); ++i) room[i] = static_cast<unsigned char>(i * 7 + 3) | 1;
    std::vector<unsigned char> want = room;
    // The second half handed back: its pages read 0 and are no longer in
    // memory.
    unsigned char* block = room.data() + 4096 + 1;
    ZeroLargeBlock(block + bytes / 2, bytes - bytes / 2);
    std::fill(want.begin() + 4096 + 1 + bytes / 2, want.begin() + 4096 + 1 + bytes, 0);
    PrefaultLargeBlock(block, bytes);
    EXPECT_TRUE(room == want);
  }
  PrefaultLargeBlock(nullptr, std::size_t(8) << 20);
}

TEST(System, CommandLineIsTheArgumentsJoined) {
  char program[] = "halvestra", first[] = "/home/u/My", second[] = "Scene.qzo";
  char* argv[] = {program, first, second, nullptr};
  SetCommandLine(3, argv);
  EXPECT_EQ(CommandLineText(), "/home/u/My Scene.qzo");
  SetCommandLine(1, argv);
  EXPECT_EQ(CommandLineText(), "");
}

}  // namespace
}  // namespace hv
