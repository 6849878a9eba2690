// System services: processors, memory, clocks, screen metrics, the system
// colours, the single-instance check and the desktop's opener.
//
// Contents: processors and memory / clocks / screen and metrics / system
// colours / user and instance / opening addresses and help / heap blocks
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"

namespace hv {

// ---- Processors and memory -------------------------------------------------

int ProcessorCount();  // at least 1

// Free physical memory plus half the free swap, in bytes (MemAvailable and
// SwapFree of /proc/meminfo). Not capped; callers that keep 32-bit figures
// cap it themselves.
std::int64_t AvailableMemoryBytes();
// Tests set the figure that AvailableMemoryBytes reports; nullopt restores
// the real one.
void SetAvailableMemoryOverride(std::optional<std::int64_t> bytes);
// The same figure read from a file in the form of /proc/meminfo (when
// MemAvailable is missing, MemFree + Buffers + Cached stands in for it);
// -1 when the file cannot be read or holds neither.
std::int64_t AvailableMemoryFromFile(std::string_view meminfoPath);

// ---- Clocks ----------------------------------------------------------------

// Milliseconds of a monotonic clock, from an arbitrary start.
std::uint32_t TickMs();
// Seconds (with fractions) of the same clock since the program started.
double TimerSeconds();
void SleepMs(int ms);
// Tests replace the clock: TickMs and TimerSeconds then read this function
// (milliseconds); nullptr restores the real clock.
void SetClockOverride(std::function<std::int64_t()> msClock);

// ---- Screen and metrics ----------------------------------------------------

// Metric numbers as the program's layout code asks for them.
enum SystemMetric : int {
  MetricScreenWidth = 0,
  MetricScreenHeight = 1,
  MetricVScrollWidth = 2,
  MetricHScrollHeight = 3,
  MetricCaptionHeight = 4,
  MetricBorderWidth = 5,
  MetricBorderHeight = 6,
  MetricVScrollHeight = 20,
  MetricHScrollWidth = 21,
  MetricFrameWidth = 32,   // sizing frame
  MetricFrameHeight = 33,
  MetricFullScreenWidth = 16,   // client area of a maximised window
  MetricFullScreenHeight = 17,
  MetricMenuHeight = 15,
};
// 0 for a metric number not listed above.
int GetSystemMetric(int metric);
// The windowing backend reports the real screen; tests set their own.
// Metrics not set keep the built-in values of a 1920 x 1080 desktop:
// caption 23, border 1, sizing frame 4, scroll bars 17, menu bar 20. The
// full-screen client area, unless set itself, follows the screen: its width,
// and its height less the caption and a 40-pixel task bar (1920 x 1017).
void SetSystemMetric(int metric, int value);
// A metric that is costly to measure (the menu bar's height needs the font
// database) is measured on the main thread's first ask, not at start-up:
// the source's value is kept as if set, a value of 0 or less keeps the
// built-in one. Another thread asking first gets the built-in value. A new
// source (or SetSystemMetric) replaces what was measured.
void SetSystemMetricSource(int metric, int (*measure)());
// Bits per pixel of the screen (32 unless the backend reports otherwise; 8
// or less would turn OpenGL off).
int ScreenColourBits();
void SetScreenColourBits(int bits);

// ---- System colours --------------------------------------------------------

enum SystemColourId : int {
  ColourScrollBar = 0,
  ColourDesktop = 1,
  ColourActiveCaption = 2,
  ColourInactiveCaption = 3,
  ColourMenu = 4,
  ColourWindow = 5,
  ColourWindowFrame = 6,
  ColourMenuText = 7,
  ColourWindowText = 8,
  ColourCaptionText = 9,
  ColourActiveBorder = 10,
  ColourInactiveBorder = 11,
  ColourAppWorkspace = 12,
  ColourHighlight = 13,
  ColourHighlightText = 14,
  ColourButtonFace = 15,
  ColourButtonShadow = 16,
  ColourGreyText = 17,
  ColourButtonText = 18,
  ColourInactiveCaptionText = 19,
  ColourButtonHighlight = 20,
  ColourDarkShadow3d = 21,
  ColourLight3d = 22,
  ColourInfoText = 23,
  ColourInfoBackground = 24,
};
// One fixed light theme, the same on every desktop: the classic grey one,
// button face (212, 208, 200), shadow (128, 128, 128), dark shadow
// (64, 64, 64), highlight and window (255, 255, 255), navy captions and
// selection (10, 36, 106) with white text, grey inactive captions
// (128, 128, 128) with (212, 208, 200) text, black texts, pale yellow tips
// (255, 255, 225). An unknown id gives black.
Colour GetSystemColour(int id);

// ---- User and instance -----------------------------------------------------

// True when the user may write the program folder (the own TEMP folder
// option depends on it).
bool UserIsAdministrator();

// The command line after the program name, joined by spaces (read from
// /proc/self/cmdline until SetCommandLine is called).
std::string CommandLineText();
void SetCommandLine(int argc, char** argv);

// One running program per user. TryBecomeFirstInstance returns true for the
// first instance, which then listens; a later start gets false and should
// call SendToFirstInstance with its file (may be empty: just raise the
// window) and end. The key names the program ("Halvestra"); tests use their
// own. The lock and the socket live in $XDG_RUNTIME_DIR (or a private
// folder of this user) and only peers of the same user are heard.
bool TryBecomeFirstInstance(std::string_view key);
bool SendToFirstInstance(std::string_view key, std::string_view file);
// The listening socket of the first instance (-1 when none), for the
// windowing backend to watch, and the messages that arrived on it: one
// entry per later start, its file ("" for none).
int InstanceSocket();
std::vector<std::string> TakeInstanceMessages();
void ReleaseInstance();

// ---- Opening addresses and help --------------------------------------------

// Hands an "http://", "https://" or "mailto:" address to the desktop's
// opener (xdg-open), started directly with an argument vector; any other
// address, or one holding control characters, is refused (false).
bool OpenAddress(std::string_view address);
// Opens an installed file (a help page, with an optional "#anchor") in the
// desktop's browser as a "file://" address; false when the file is not
// there. Both are false too when the opener cannot be started or fails
// within a second (no program for the address); an opener still running
// then is not waited for, and is reaped in the background.
bool OpenLocalPage(std::string_view path);
// The targets (as handed to the opener: "file://" addresses for pages)
// whose opener was still running after the wait and then ended with an
// error, oldest first; taking them empties the list. Safe on any thread.
std::vector<std::string> TakeLateOpenerFailures();
// The opener program (looked up on PATH); "" for xdg-open again. Tests
// start a stand-in that fails or succeeds.
void SetOpenerProgram(const std::string& program);
// Tests see what would be opened instead of starting a program; nullptr
// restores the real opener, started as the argument vector
// ("xdg-open", target) looked up on PATH.
void SetOpenerOverride(std::function<void(const std::string& target)> opener);

// ---- Heap blocks -----------------------------------------------------------

// Large buffers that the program sizes and resizes: nullptr on failure.
// Blocks are aligned to 16 bytes.
void* HeapAlloc(std::size_t bytes, bool zeroed);
// Keeps the contents; bytes added at the end are zero. On failure returns
// nullptr and the old block stays valid. A null block is allocated.
void* HeapRealloc(void* block, std::size_t bytes);
void HeapFree(void* block);
std::size_t HeapSize(const void* block);

}  // namespace hv
