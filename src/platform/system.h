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
int GetSystemMetric(int metric);
// The windowing backend reports the real screen; tests set their own.
// Metrics not set keep the built-in values of a 1920 x 1080 desktop.
void SetSystemMetric(int metric, int value);
// Bits per pixel of the screen (32 here; 8 or less would turn OpenGL off).
int ScreenColourBits();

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
// One fixed light theme, the same on every desktop.
Colour GetSystemColour(int id);

// ---- User and instance -----------------------------------------------------

// True when the user may write the program folder (the own TEMP folder
// option depends on it).
bool UserIsAdministrator();

// The command line after the program name, joined by spaces.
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
// address is refused (false).
bool OpenAddress(std::string_view address);
// Opens an installed file (a help page, with an optional "#anchor") in the
// desktop's browser; false when the file is not there.
bool OpenLocalPage(std::string_view path);
// Tests see what would be opened instead of starting a program.
void SetOpenerOverride(std::function<void(const std::string& target)> opener);

// ---- Heap blocks -----------------------------------------------------------

// Large buffers that the program sizes and resizes: nullptr on failure.
void* HeapAlloc(std::size_t bytes, bool zeroed);
// Keeps the contents; on failure returns nullptr and the old block stays valid.
void* HeapRealloc(void* block, std::size_t bytes);
void HeapFree(void* block);
std::size_t HeapSize(const void* block);

}  // namespace hv
