// Start-up to the mapped main window, beside a bare Qt 6 window of the
// same size started the same way in the same run.
//
// The benchmark starts its own Xvfb (no window manager, so a map request
// is a map), then alternately starts the program and the peer, each as a
// new process with a fresh home and runtime folder, and times from the
// fork to the MapNotify of the process's first window wider than the
// splash. The program's home holds a settings file written beforehand, as
// a user's does after the first start (without it the first start opens
// the help). Prints the medians and the ratio ours / peer, and the same
// less the splash's fixed show time. With --compare, a second build of the
// program (an earlier commit's, say) is started in the same runs, between
// the two, and its figures printed beside ours.
//
//   bench_startup_bench [--runs N] [--program path/to/halvestra]
//                       [--compare path/to/other/halvestra]
//
// The peer is bench_bare_qt_window beside this program.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/about.h"
#include "app/defaults.h"
#include "app/startup.h"
#include "persist/settings_file.h"
#include "platform/threads.h"
#include "ui/language.h"

// Xlib's macros (None, ShiftMask, ...) come after our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Starts Xvfb on a free display and returns its number (-1 on failure).
int StartXvfb(pid_t* server) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  *server = fork();
  if (*server == 0) {
    close(pipeFds[0]);
    const std::string fd = std::to_string(pipeFds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  char text[32] = {};
  std::size_t got = 0;
  while (got + 1 < sizeof text) {
    const ssize_t n = read(pipeFds[0], text + got, sizeof text - 1 - got);
    if (n <= 0) break;
    got += std::size_t(n);
    if (std::memchr(text, '\n', got)) break;
  }
  close(pipeFds[0]);
  return got > 0 ? std::atoi(text) : -1;
}

long WindowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && count == 1 && format == 32)
    pid = long(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// Starts `argv` with the given home and returns the seconds to its first
// mapped window wider than the splash, or -1 after 30 s.
double TimeToMappedWindow(Display* display, const std::vector<std::string>& argv, const std::string& home) {
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  double seconds = -1;
  const int fd = ConnectionNumber(display);
  while (seconds < 0 && Clock::now() - start < std::chrono::seconds(30)) {
    if (XPending(display) == 0) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, event.xmap.window, &attributes)) continue;
    if (attributes.width <= hv::SplashWidth + 80 || WindowPid(display, event.xmap.window) != child) continue;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XSync(display, True);
  return seconds;
}

std::string NewHome(const std::string& settings) {
  char pattern[] = "/tmp/hv-startup-bench-XXXXXX";
  const std::string home = mkdtemp(pattern);
  std::filesystem::create_directories(home + "/run");
  std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
  if (!settings.empty()) {
    std::filesystem::create_directories(home + "/.config/Halvestra");
    std::filesystem::copy_file(settings, home + "/.config/Halvestra/" + hv::SettingsFileName);
  }
  return home;
}

// A settings file as the first start leaves it: the defaults.
std::string WriteDefaultSettings(const std::string& folder) {
  hv::RecordMainThread();
  hv::LoadDefaultSettings();
  hv::LanguageCode = "GB";
  hv::SettingsFile = folder + "/" + hv::SettingsFileName;
  hv::SaveSettingsFile(0);
  return std::filesystem::exists(hv::SettingsFile) ? hv::SettingsFile : std::string();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::string other;
  std::string program = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" /
                         "halvestra")
                            .string();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--program") program = argv[i + 1];
    else if (a == "--compare") other = argv[i + 1];
  }
  if (!std::filesystem::exists(program)) {
    std::fprintf(stderr, "The program %s is missing: build the halvestra target first.\n", program.c_str());
    return 1;
  }
  if (!other.empty() && !std::filesystem::exists(other)) {
    std::fprintf(stderr, "The program to compare, %s, is missing.\n", other.c_str());
    return 1;
  }
  pid_t server = 0;
  const int number = StartXvfb(&server);
  if (number < 0) {
    std::fprintf(stderr, "Xvfb could not be started (Debian package xvfb).\n");
    return 1;
  }
  char displayName[16];
  std::snprintf(displayName, sizeof displayName, ":%d", number);
  setenv("DISPLAY", displayName, 1);
  Display* display = XOpenDisplay(displayName);
  if (display == nullptr) {
    std::fprintf(stderr, "The display %s could not be opened.\n", displayName);
    kill(server, SIGTERM);
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  char pattern[] = "/tmp/hv-startup-settings-XXXXXX";
  const std::string settingsFolder = mkdtemp(pattern);
  const std::string settings = WriteDefaultSettings(settingsFolder);
  if (settings.empty()) std::fprintf(stderr, "No settings file could be written: each start is a first start.\n");

  const std::string bare = (std::filesystem::canonical("/proc/self/exe").parent_path() / "bench_bare_qt_window").string();
  std::vector<double> ours, compared, peer;
  for (int run = 0; run < runs; ++run) {
    const std::string a = NewHome(settings), b = NewHome("");
    ours.push_back(TimeToMappedWindow(display, {program}, a));
    if (!other.empty()) {
      const std::string c = NewHome(settings);
      compared.push_back(TimeToMappedWindow(display, {other}, c));
      std::filesystem::remove_all(c);
    }
    peer.push_back(TimeToMappedWindow(display, {bare}, b));
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
  }
  XCloseDisplay(display);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  std::filesystem::remove_all(settingsFolder);
  if (*std::min_element(ours.begin(), ours.end()) < 0 || *std::min_element(peer.begin(), peer.end()) < 0 ||
      (!compared.empty() && *std::min_element(compared.begin(), compared.end()) < 0)) {
    std::fprintf(stderr, "A window was not mapped within 30 s.\n");
    return 1;
  }
  const double splash = hv::SplashShowMs / 1000.0;
  const double o = Median(ours), p = Median(peer);
  std::printf("start-up to the mapped main window, median of %d runs under Xvfb (1600 x 1000)\n", runs);
  std::printf("%-28s %9s %9s %9s\n", "", "Halvestra", "bare Qt", "ratio");
  std::printf("%-28s %8.3fs %8.3fs %9.2f\n", "whole start-up", o, p, o / p);
  std::printf("%-28s %8.3fs %8.3fs %9.2f\n", "less the splash's show time", o - splash, p, (o - splash) / p);
  if (!compared.empty()) {
    const double c = Median(compared);
    std::printf("%-28s %8.3fs %8.3fs %9.2f  (%s)\n", "compared, whole", c, p, c / p, other.c_str());
    std::printf("%-28s %8.3fs %8.3fs %9.2f\n", "compared, less the splash", c - splash, p, (c - splash) / p);
  }
  std::printf("runs (ours):");
  for (double v : ours) std::printf(" %.3f", v);
  if (!compared.empty()) {
    std::printf("\nruns (compared):");
    for (double v : compared) std::printf(" %.3f", v);
  }
  std::printf("\nruns (peer):");
  for (double v : peer) std::printf(" %.3f", v);
  std::printf("\n");
  return 0;
}
