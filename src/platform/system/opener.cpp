// Handing addresses and help pages to the desktop's opener.
//
// The opener is started directly from an argument vector, never through a
// shell, so no character of an address can become a command. Only the web
// and mail schemes pass: anything else (a "file:" address, a path, a
// program name) could make xdg-open run or open something local.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/system/system_local.h"

extern char** environ;

namespace hv {

namespace {

std::mutex g_openerMutex;
std::function<void(const std::string&)> g_openerOverride;
std::string g_openerProgram = "xdg-open";
// How long an opener may take to fail before it counts as started.
constexpr int OpenerWaitMs = 1000;
std::vector<pid_t> g_unreaped;  // children whose reaper thread could not start
// Targets whose opener ended with an error after the wait, oldest first.
// Never destroyed: a reaper thread may still report while the program ends.
struct LateFailures {
  std::mutex mutex;
  std::vector<std::string> targets;
};
LateFailures& Late() {
  static auto* late = new LateFailures;
  return *late;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         system_local::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool HasControlCharacters(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

void ReapFinished() {
  for (std::size_t i = 0; i < g_unreaped.size();) {
    int status;
    if (waitpid(g_unreaped[i], &status, WNOHANG) != 0) {
      g_unreaped[i] = g_unreaped.back();
      g_unreaped.pop_back();
    } else {
      ++i;
    }
  }
}

bool Launch(const std::string& target) {
  std::lock_guard lock(g_openerMutex);
  if (g_openerOverride) {
    g_openerOverride(target);
    return true;
  }
  ReapFinished();
  std::string program = g_openerProgram;
  std::vector<char*> argv = {program.data(), const_cast<char*>(target.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with no blocked signals and default dispositions, as a
  // program started from a desktop would.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  int result = posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return false;

  // An opener that finds no program for the address (a desktop without a
  // browser) exits at once with an error: wait a moment for that, so the
  // caller can say so. One that is still running after it may live as long
  // as the browser it starts; reap it without making the program wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(OpenerWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Under load an opener without a browser can take seconds to fail; its
  // failure is kept for the main loop to report.
  try {
    std::thread([child, target] {
      int status = 0;
      pid_t done;
      while ((done = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
      }
      if (done == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        LateFailures& late = Late();
        std::lock_guard lock(late.mutex);
        late.targets.push_back(target);
      }
    }).detach();
  } catch (const std::system_error&) {
    g_unreaped.push_back(child);
  }
  return true;
}

// Percent-encodes all but unreserved characters and "/".
std::string EncodeForUrl(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace

bool OpenAddress(std::string_view address) {
  bool allowed = StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://") ||
                 StartsWithNoCase(address, "mailto:");
  if (!allowed || HasControlCharacters(address)) return false;
  return Launch(std::string(address));
}

bool OpenLocalPage(std::string_view path) {
  std::string file = system_local::WithSlashes(path);
  std::string anchor;
  if (!FileExists(file)) {
    std::size_t cut = file.rfind('#');
    if (cut == std::string::npos) return false;
    anchor = file.substr(cut + 1);
    file.resize(cut);
  }
  std::string resolved = ResolvePath(file);
  struct stat info;
  if (stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char absolute[PATH_MAX];
  if (!realpath(resolved.c_str(), absolute)) return false;
  std::string url = "file://" + EncodeForUrl(absolute);
  if (!anchor.empty()) url += "#" + EncodeForUrl(anchor);
  return Launch(url);
}

std::vector<std::string> TakeLateOpenerFailures() {
  LateFailures& late = Late();
  std::lock_guard lock(late.mutex);
  std::vector<std::string> failures;
  failures.swap(late.targets);
  return failures;
}

void SetOpenerProgram(const std::string& program) {
  std::lock_guard lock(g_openerMutex);
  g_openerProgram = program.empty() ? "xdg-open" : program;
}

void SetOpenerOverride(std::function<void(const std::string& target)> opener) {
  std::lock_guard lock(g_openerMutex);
  g_openerOverride = std::move(opener);
}

}  // namespace hv
