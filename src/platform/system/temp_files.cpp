// The private temporary folder and temporary files.
//
// Undo snapshots, clipboard keys and rendered frames go through temporary
// files that are read back and trusted. In a shared /tmp a predictable name
// lets another user plant a link or read the user's work, so the files live
// in a folder only this user may enter and are created exclusively, never
// through a link.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "platform/files.h"
#include "platform/system/system_local.h"

namespace hv {

namespace system_local {

bool IsPrivateFolder(const std::string& folder) {
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0 &&
         (info.st_mode & 0700) == 0700;
}

std::string UsableRuntimeFolder() {
  const char* env = getenv("XDG_RUNTIME_DIR");
  if (!env || env[0] != '/') return "";
  std::string folder(env);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return "";
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 022) != 0) return "";
  return folder;
}

bool FillRandomBytes(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    ssize_t got = getrandom(out, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      if (fd < 0) return false;
      while (count > 0) {
        ssize_t n = read(fd, out, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          close(fd);
          return false;
        }
        out += n;
        count -= std::size_t(n);
      }
      close(fd);
      return true;
    }
    out += got;
    count -= std::size_t(got);
  }
  return true;
}

}  // namespace system_local

namespace {

std::mutex g_tempMutex;
std::string g_tempWanted;  // the folder asked for when g_tempFolder was chosen
std::string g_tempFolder;  // without the trailing "/"
std::function<std::string()> g_uniqueOverride;

// Makes the folder or accepts it when it is already ours and closed to
// others. A folder that exists but fails the test is never used, whatever
// is in it.
bool MakePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken our own bits away.
    chmod(folder.c_str(), 0700);
  } else if (errno != EEXIST) {
    return false;
  }
  return system_local::IsPrivateFolder(folder);
}

std::string ChoosePrivateFolder(const std::string& wanted) {
  if (MakePrivateFolder(wanted)) return wanted;
  // Someone else holds the name, or it is open to others: take a fresh one.
  std::string pattern = wanted + "-XXXXXX";
  if (mkdtemp(pattern.data()) && system_local::IsPrivateFolder(pattern)) return pattern;
  return "";
}

std::string UniquePart() {
  unsigned char bytes[5];
  if (!system_local::FillRandomBytes(bytes, sizeof bytes)) return "";
  // Base 32 in capitals and digits: names stay valid and case-insensitively
  // distinct on any file system.
  static const char digits[] = "0123456789ABCDEFGHJKLMNPQRSTVWXY";
  unsigned long long bits = 0;
  for (unsigned char b : bytes) bits = (bits << 8) | b;
  std::string part;
  for (int i = 0; i < 8; ++i) part.push_back(digits[(bits >> (5 * i)) & 31]);
  return part;
}

}  // namespace

std::string PrivateTempFolder() {
  std::lock_guard lock(g_tempMutex);
  std::string runtime = system_local::UsableRuntimeFolder();
  std::string wanted;
  if (!runtime.empty()) {
    wanted = runtime + "/halvestra";
  } else {
    const char* tmp = getenv("TMPDIR");
    std::string parent = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    struct stat info;
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) parent = "/tmp";
    wanted = parent + "/halvestra-" + std::to_string(geteuid());
  }
  if (g_tempWanted == wanted && !g_tempFolder.empty() && system_local::IsPrivateFolder(g_tempFolder))
    return g_tempFolder + "/";
  std::string chosen = ChoosePrivateFolder(wanted);
  if (chosen.empty() && !runtime.empty())
    chosen = ChoosePrivateFolder("/tmp/halvestra-" + std::to_string(geteuid()));
  g_tempWanted = wanted;
  g_tempFolder = chosen;
  return chosen.empty() ? std::string() : chosen + "/";
}

namespace {

// Makes each missing folder of an absolute path with mode 0700; folders
// that exist are left as they are.
bool MakeParents(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string PrivateStateFolder() {
  std::string base;
  const char* state = getenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  if (state && state[0] == '/')
    base = state;
  else if (home && home[0] == '/')
    base = std::string(home) + "/.local/state";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!base.empty()) {
    const std::string wanted = base + "/halvestra";
    std::lock_guard lock(g_tempMutex);
    if (MakeParents(wanted) && MakePrivateFolder(wanted)) return wanted + "/";
  }
  return PrivateTempFolder();
}

bool IsPrivateFolder(std::string_view folder) {
  std::string path = system_local::WithSlashes(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return !path.empty() && system_local::IsPrivateFolder(path);
}

void SetTempNameOverride(std::function<std::string()> unique) {
  std::lock_guard lock(g_tempMutex);
  g_uniqueOverride = std::move(unique);
}

int CreateExclusiveFile(std::string_view path) {
  std::string target = system_local::WithSlashes(path);
  if (target.empty() || system_local::IsPackedName(target)) return FileAccessDenied;
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? FileInUse : FileErrorFromErrno(errno);
  close(fd);
  return FileOk;
}

bool IsTempFileName(std::string_view name, std::string_view prefix) {
  constexpr std::string_view suffix = ".tmp";
  if (prefix.empty() || name.size() != prefix.size() + 8 + suffix.size()) return false;
  if (name.substr(0, prefix.size()) != prefix) return false;
  if (name.substr(name.size() - suffix.size()) != suffix) return false;
  for (char c : name.substr(prefix.size(), 8))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

bool IsTempFileIn(std::string_view path, std::string_view folder, std::string_view prefix) {
  if (folder.empty() || path.size() <= folder.size() || path.substr(0, folder.size()) != folder) return false;
  // Directly inside the folder: the rest is one name, no "/" or "\" in it.
  const std::string_view name = path.substr(folder.size());
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  if (!IsTempFileName(name, prefix)) return false;
  struct stat s {};
  return lstat(std::string(path).c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

std::string CreateTempFile(std::string_view folder, std::string_view prefix) {
  // A prefix that leaves the folder would defeat the point of the folder.
  if (prefix.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return "";
  std::string dir = folder.empty() ? PrivateTempFolder() : ResolvePath(folder);
  if (dir.empty()) return "";
  if (dir.back() != '/') dir += '/';
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string unique;
    {
      std::lock_guard lock(g_tempMutex);
      unique = g_uniqueOverride ? g_uniqueOverride() : UniquePart();
    }
    if (unique.empty() || unique.find_first_of("/\\") != std::string::npos) return "";
    std::string path = dir + std::string(prefix) + unique + ".tmp";
    int result = CreateExclusiveFile(path);
    if (result == FileOk) return path;
    // Only a name already taken (a file, a folder or a planted link) is
    // worth another try.
    if (result != FileInUse) return "";
  }
  return "";
}

}  // namespace hv
