// Paths, files and folders, and the program's and user's folders.
//
// Names written by the program on other systems arrive with "\" separators
// and with their case changed (lower-cased browser names, "B36.BMP" against
// "b36.bmp"), so every path goes through ResolvePath before it reaches the
// file system.
//
// Contents: helpers / resolving / files and folders / listing / free space /
// path pieces / program and user folders
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/files.h"
#include "platform/system/system_local.h"

namespace hv {

// ---- Helpers ---------------------------------------------------------------

namespace system_local {

std::string WithSlashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace system_local

namespace {

using system_local::EqualNoCase;
using system_local::IsPackedName;
using system_local::WithSlashes;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Byte order after ASCII case folding: the order a Windows folder lists in.
bool LessNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = (unsigned char)LowerAscii(a[i]), y = (unsigned char)LowerAscii(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entry of the folder whose name equals `name` without regard to case;
// "" when none. Several candidates ("A.QZO" and "a.qzo") give the first in
// byte order, so the choice never depends on the directory's order.
std::string FindNoCase(const std::string& folder, std::string_view name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return "";
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (EqualNoCase(candidate, name) && (best.empty() || std::string(candidate) < best))
      best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

// "*" and "?" against the name, without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// ---- Resolving -------------------------------------------------------------

std::string ResolvePath(std::string_view path) {
  std::string exact = WithSlashes(path);
  if (exact.empty() || IsPackedName(exact) || Exists(exact)) return exact;

  std::vector<std::string_view> parts;
  std::string_view rest(exact);
  while (!rest.empty()) {
    std::size_t cut = rest.find('/');
    std::string_view part = rest.substr(0, cut);
    if (!part.empty()) parts.push_back(part);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }

  std::string result = exact[0] == '/' ? "/" : "";
  bool lost = false;  // a component matched nothing: the rest is kept as given
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    std::string candidate = result + std::string(part);
    if (!lost && part != "." && part != ".." && !Exists(candidate)) {
      std::string match = FindNoCase(result, part);
      if (match.empty())
        lost = true;
      else
        candidate = result + match;
    }
    result = candidate;
    if (i + 1 < parts.size()) result += '/';
  }
  if (exact.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
  return result;
}

// ---- Files and folders -----------------------------------------------------

bool FileExists(std::string_view path) {
  if (IsPackedName(path)) return FindPackedResource(path, nullptr, nullptr);
  if (path.empty()) return false;
  struct stat info;
  return stat(ResolvePath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool RegularFileExists(std::string_view path) {
  if (IsPackedName(path)) return FindPackedResource(path, nullptr, nullptr);
  if (path.empty()) return false;
  struct stat info;
  return stat(ResolvePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(std::string_view path) {
  if (path.empty() || IsPackedName(path)) return false;
  struct stat info;
  return stat(ResolvePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::int64_t FileSize(std::string_view path) {
  if (IsPackedName(path)) {
    std::size_t size = 0;
    return FindPackedResource(path, nullptr, &size) ? std::int64_t(size) : -1;
  }
  if (path.empty()) return -1;
  struct stat info;
  if (stat(ResolvePath(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  return std::int64_t(info.st_size);
}

bool FileIsReadOnly(std::string_view path) {
  if (IsPackedName(path)) return FindPackedResource(path, nullptr, nullptr);
  if (path.empty()) return false;
  std::string resolved = ResolvePath(path);
  return Exists(resolved) && access(resolved.c_str(), W_OK) != 0;
}

int DeleteFile(std::string_view path) {
  if (IsPackedName(path)) return FindPackedResource(path, nullptr, nullptr) ? FileAccessDenied : FileOk;
  if (path.empty()) return FileOk;
  std::string resolved = ResolvePath(path);
  if (unlink(resolved.c_str()) == 0 || errno == ENOENT) return FileOk;
  // A folder cannot be deleted as a file; the program reports it as denied.
  if (errno == EISDIR) return FileAccessDenied;
  return FileErrorFromErrno(errno);
}

bool CreateFolder(std::string_view path) {
  if (path.empty() || IsPackedName(path)) return false;
  std::string target = WithoutTrailingSlash(ResolvePath(path));
  for (std::size_t cut = 1; cut <= target.size(); ++cut) {
    if (cut < target.size() && target[cut] != '/') continue;
    std::string prefix = target.substr(0, cut);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return FolderExists(target);
}

bool RenameFile(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty() || IsPackedName(from) || IsPackedName(to)) return false;
  std::string source = ResolvePath(from);
  // The target keeps its name as given; only its folder is looked up.
  std::string target = WithSlashes(to);
  std::string folder = FolderOf(target);
  if (!folder.empty()) target = ResolvePath(folder) + FileNameOf(target);
  return rename(source.c_str(), target.c_str()) == 0;
}

bool SyncFolder(std::string_view folder) {
  std::string path = folder.empty() ? std::string(".") : ResolvePath(folder);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return ok;
}

namespace {

bool IsLowerHex(std::string_view digits) {
  return !digits.empty() && digits.size() <= 16 &&
         std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsHostChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

constexpr std::size_t HostPartLimit = 32;

// This host's name as temporary file names carry it.
const std::string& HostPart() {
  static const std::string host = [] {
    char name[256] = {};
    std::string part;
    if (gethostname(name, sizeof name - 1) == 0)
      for (const char* c = name; *c != '\0' && part.size() < HostPartLimit; ++c)
        part += IsHostChar(*c) ? *c : '-';
    return part.empty() ? std::string("localhost") : part;
  }();
  return host;
}

// "." + name + "." + 1..16 lower-case hex digits + ".tmp": the names older
// versions of the safe writers gave their temporary files.
bool IsOldSaveFileName(std::string_view entry, std::string_view prefix) {
  constexpr std::string_view suffix = ".tmp";
  if (entry.size() <= prefix.size() + suffix.size() || entry.substr(0, prefix.size()) != prefix ||
      entry.substr(entry.size() - suffix.size()) != suffix)
    return false;
  return IsLowerHex(entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size()));
}

struct SaveFileWriter {
  long pid = 0;
  std::string_view host;
};

// The writer named by a temporary file name of SaveFilePathFor's form,
// read from its end: ".tmp", the hex part, "<pid>@<host>", and a name
// that is not empty after the leading ".".
bool ParseSaveFileName(std::string_view entry, SaveFileWriter& writer) {
  constexpr std::string_view suffix = ".tmp";
  if (entry.size() < 1 + suffix.size() || entry[0] != '.' ||
      entry.substr(entry.size() - suffix.size()) != suffix)
    return false;
  std::string_view core = entry.substr(1, entry.size() - 1 - suffix.size());
  std::size_t dot = core.rfind('.');
  if (dot == std::string_view::npos || !IsLowerHex(core.substr(dot + 1))) return false;
  core = core.substr(0, dot);
  dot = core.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view field = core.substr(dot + 1);
  const std::size_t at = field.find('@');
  if (at == std::string_view::npos || at == 0 || at > 9) return false;
  const std::string_view pid = field.substr(0, at), host = field.substr(at + 1);
  if (!std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) || pid[0] == '0')
    return false;
  if (host.empty() || host.size() > HostPartLimit || !std::all_of(host.begin(), host.end(), IsHostChar))
    return false;
  writer.pid = std::strtol(std::string(pid).c_str(), nullptr, 10);
  writer.host = host;
  return true;
}

// A process of that id runs here (one of another user's counts: it may
// be anything, so the file is kept).
bool ProcessRuns(long pid) { return pid > 0 && pid <= INT_MAX && (kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// When the process of that id started, in seconds since the epoch, from
// /proc (its start in clock ticks after the boot); 0 when it cannot be told.
std::time_t ProcessStartTime(long pid) {
  static const long bootTime = [] {
    long boot = 0;
    if (std::FILE* file = std::fopen("/proc/stat", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "btime %ld", &boot) == 1) break;
      std::fclose(file);
    }
    return boot;
  }();
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (bootTime <= 0 || ticksPerSecond <= 0) return 0;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  char text[1024];
  const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[length] = '\0';
  // The command name in parentheses may hold spaces and ")": the fields
  // go on after the last ")", the state first, the start time twentieth.
  const char* field = std::strrchr(text, ')');
  if (!field) return 0;
  unsigned long long ticks = 0;
  if (std::sscanf(field + 1, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                  &ticks) != 1)
    return 0;
  return std::time_t(bootTime + long(ticks / (unsigned long long)ticksPerSecond));
}

// Seconds the boot time of /proc may be off the clock by (it is whole
// seconds, and the clock may have been set since the boot).
constexpr std::time_t StartTimeSlack = 5;

// The writer a temporary file names may still be writing it: a process of
// that id runs here and started before the file's last change. One that
// started later took the id of a writer that has ended.
bool WriterMayRun(long pid, std::time_t modified) {
  if (!ProcessRuns(pid)) return false;
  const std::time_t started = ProcessStartTime(pid);
  return started == 0 || started <= modified + StartTimeSlack;
}

// A regular file of this user, not a link; its last change in `modified`.
bool IsOwnPlainFile(int dirFd, const char* name, std::time_t* modified) {
  struct stat info;
  if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) return false;
  *modified = info.st_mtime;
  return true;
}

DIR* OpenFolderForSweep(std::string_view folder, int* dirFd) {
  std::string path = folder.empty() ? std::string(".") : ResolvePath(folder);
  if (path.empty()) path = ".";
  *dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (*dirFd < 0) return nullptr;
  DIR* dir = fdopendir(*dirFd);
  if (!dir) close(*dirFd);
  return dir;
}

}  // namespace

std::string SaveFilePathFor(std::string_view target, std::uint64_t unique) {
  std::string name = FileNameOf(target);
  if (name.size() > SaveFileNameLimit) name.resize(SaveFileNameLimit);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(unique));
  return FolderOf(target) + "." + name + "." + std::to_string(getpid()) + "@" + HostPart() + "." + hex +
         ".tmp";
}

namespace {

// One pass over the folder: the orphans of SaveFilePathFor's names and,
// when `oldPrefix` is given, the old enough files of older versions' names
// with that prefix.
int SweepSaveFiles(std::string_view folder, std::string_view oldPrefix, std::int64_t minimumAge) {
  int dirFd = -1;
  DIR* dir = OpenFolderForSweep(folder, &dirFd);
  if (!dir) return 0;
  const std::time_t oldest = std::time(nullptr) - std::time_t(minimumAge);
  int removed = 0;
  while (dirent* entry = readdir(dir)) {
    SaveFileWriter writer;
    const bool named = ParseSaveFileName(entry->d_name, writer);
    // Names of older versions say nothing of their writer: the hour rule.
    if (!named && (oldPrefix.empty() || !IsOldSaveFileName(entry->d_name, oldPrefix))) continue;
    // Never through a link, never another user's file, never one a save
    // still running may be writing.
    std::time_t modified = 0;
    if (!IsOwnPlainFile(dirFd, entry->d_name, &modified)) continue;
    // A writer of this host is asked; a file of another host's (or of an
    // older version's name) is nobody's once no save has touched it for
    // the hour, and a running save of this host may take longer.
    const bool orphan = named && writer.host == HostPart() ? !WriterMayRun(writer.pid, modified)
                                                            : modified < oldest;
    if (orphan && unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

}  // namespace

int RemoveOrphanSaveFiles(std::string_view folder, std::int64_t minimumAge) {
  return SweepSaveFiles(folder, "", minimumAge);
}

int RemoveStaleSaveFiles(std::string_view target, std::int64_t minimumAge, std::size_t nameLimit) {
  const std::string resolved = ResolvePath(target);
  std::string name = FileNameOf(resolved);
  if (name.empty()) return 0;
  if (name.size() > nameLimit) name.resize(nameLimit);
  return SweepSaveFiles(FolderOf(resolved), "." + name + ".", minimumAge);
}

// ---- Listing ---------------------------------------------------------------

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern,
                                    bool foldersOnly) {
  std::vector<std::string> names;
  if (IsPackedName(folder)) return names;
  std::string resolved = ResolvePath(folder);
  if (resolved.empty()) resolved = ".";
  // "*.*" means every name, dotted or not, as the program's own system has it.
  if (pattern.empty() || pattern == "*.*") pattern = "*";
  DIR* dir = opendir(resolved.c_str());
  if (!dir) return names;
  int dirFd = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(pattern, name)) continue;
    if (foldersOnly) {
      bool isFolder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        struct stat info;
        isFolder = fstatat(dirFd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
      }
      if (!isFolder) continue;
    }
    names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), LessNoCase);
  return names;
}

// ---- Free space ------------------------------------------------------------

std::int64_t FreeDiskBytes(std::string_view path) {
  if (IsPackedName(path)) return -1;
  std::string at = WithoutTrailingSlash(ResolvePath(path));
  if (at.empty()) at = ".";
  // A file that is still to be written has no status of its own: ask the
  // nearest folder that exists.
  for (;;) {
    struct statvfs info;
    if (statvfs(at.c_str(), &info) == 0) {
      unsigned long long bytes = (unsigned long long)info.f_bavail * info.f_frsize;
      return bytes > (unsigned long long)INT64_MAX ? INT64_MAX : std::int64_t(bytes);
    }
    if (at == "/" || at == ".") return -1;
    std::size_t cut = at.rfind('/');
    if (cut == std::string::npos)
      at = ".";
    else
      at = cut == 0 ? "/" : at.substr(0, cut);
  }
}

// ---- Path pieces -----------------------------------------------------------

std::string FolderOf(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string FileNameOf(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ExtensionOf(std::string_view path) {
  std::string name = FileNameOf(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string LowerCaseOf(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

std::string FileStemOf(std::string_view path) {
  std::string name = FileNameOf(path);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

// ---- Program and user folders ----------------------------------------------

std::string ProgramFolder() {
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    std::string buffer(256, '\0');
    for (;;) {
      ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (n < 0) {
        folder = "./";
        return;
      }
      if (std::size_t(n) < buffer.size()) {
        buffer.resize(std::size_t(n));
        break;
      }
      buffer.resize(buffer.size() * 2);
    }
    folder = FolderOf(buffer);
    if (folder.empty()) folder = "./";
  });
  return folder;
}

std::string UserConfigFolder() {
  const char* config = getenv("XDG_CONFIG_HOME");
  // The base directory rules say a relative value is to be ignored.
  if (config && config[0] == '/') return WithoutTrailingSlash(config) + "/";
  std::string home;
  const char* env = getenv("HOME");
  if (env && env[0] == '/') {
    home = env;
  } else {
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
      home = found->pw_dir;
  }
  if (home.empty()) home = "/tmp";
  return WithoutTrailingSlash(home) + "/.config/";
}

std::string UserFolder() {
  std::string config = UserConfigFolder();
  std::string folder = config + "Halvestra/";
  if (!FolderExists(folder)) {
    // The settings and the activity log live here: keep them to the user.
    std::string base = WithoutTrailingSlash(config);
    for (std::size_t cut = 1; cut <= base.size(); ++cut) {
      if (cut < base.size() && base[cut] != '/') continue;
      mkdir(base.substr(0, cut).c_str(), 0700);
    }
    mkdir(WithoutTrailingSlash(folder).c_str(), 0700);
  }
  return folder;
}

std::string DateText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace hv
