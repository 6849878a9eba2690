// One running program per user.
//
// The first start takes an exclusive flock on "<key>.lock" and listens on
// the Unix socket "<key>.socket", both in $XDG_RUNTIME_DIR (or the private
// temporary folder), which only this user can enter. A later start finds
// the lock taken, connects, and sends its file as one message: a 4-byte
// little-endian length and the bytes. Both ends check the peer's user id,
// so no other user's process can take over a start or feed the program a
// file. The lock dies with its process, so a socket left by a crashed
// instance never keeps a new start from becoming the first.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/system/system_local.h"

namespace hv {

namespace {

constexpr std::uint32_t kMaxMessage = 65536;
constexpr int kMessageWaitMs = 500;

struct Instance {
  pid_t owner = 0;  // the process that made the descriptors below
  int lockFd = -1;
  int listenFd = -1;
  std::string name;
  std::string socketPath;
};

std::mutex g_instanceMutex;
Instance g_instance;

void Release() {
  if (g_instance.listenFd >= 0) {
    close(g_instance.listenFd);
    unlink(g_instance.socketPath.c_str());
  }
  // The lock file stays: removing it would let two starts lock different
  // files of the same name.
  if (g_instance.lockFd >= 0) close(g_instance.lockFd);
  g_instance = Instance{};
}

// A forked child sees its parent's state: it is not the first instance, and
// closing its copies leaves the parent's lock and socket alone.
void ForgetInherited() {
  if (g_instance.owner == 0 || g_instance.owner == getpid()) return;
  if (g_instance.listenFd >= 0) close(g_instance.listenFd);
  if (g_instance.lockFd >= 0) close(g_instance.lockFd);
  g_instance = Instance{};
}

std::string InstanceFolder() {
  std::string runtime = system_local::UsableRuntimeFolder();
  if (!runtime.empty()) return runtime + "/";
  return PrivateTempFolder();
}

std::string FileKey(std::string_view key) {
  std::string name;
  for (char c : key) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    name.push_back(plain ? c : '_');
  }
  if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
  return name;
}

bool SocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == geteuid();
}

// Reads exactly count bytes, waiting at most until the deadline.
bool ReadWithin(int fd, void* buffer, std::size_t count,
                std::chrono::steady_clock::time_point deadline) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wait{fd, POLLIN, 0};
    int ready = poll(&wait, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = recv(fd, out, count, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    out += got;
    count -= std::size_t(got);
  }
  return true;
}

// True while a first instance holds the lock, even before it listens.
bool LockIsHeld(const std::string& lockPath) {
  int fd = open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

bool SendAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    ssize_t sent = send(fd, bytes, count, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    count -= std::size_t(sent);
  }
  return true;
}

}  // namespace

bool TryBecomeFirstInstance(std::string_view key) {
  std::lock_guard lock(g_instanceMutex);
  ForgetInherited();
  std::string name = FileKey(key);
  if (g_instance.lockFd >= 0) {
    if (g_instance.name == name) return true;
    Release();
  }
  // Whenever the check itself cannot be made, the program runs: a missing
  // runtime folder must never keep the user from working.
  std::string folder = InstanceFolder();
  if (folder.empty()) return true;
  std::string lockPath = folder + name + ".lock";
  std::string socketPath = folder + name + ".socket";

  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd < 0) return true;
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(lockFd);
    return error != EWOULDBLOCK;
  }
  g_instance.owner = getpid();
  g_instance.lockFd = lockFd;
  g_instance.name = name;

  sockaddr_un address;
  if (!SocketAddress(socketPath, &address)) return true;
  // Holding the lock makes any socket file left there stale.
  unlink(socketPath.c_str());
  int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd < 0) return true;
  if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd, 16) != 0) {
    close(listenFd);
    return true;
  }
  g_instance.listenFd = listenFd;
  g_instance.socketPath = socketPath;
  return true;
}

bool SendToFirstInstance(std::string_view key, std::string_view file) {
  if (file.size() > kMaxMessage) return false;
  std::string folder = InstanceFolder();
  if (folder.empty()) return false;
  std::string name = FileKey(key);
  sockaddr_un address;
  if (!SocketAddress(folder + name + ".socket", &address)) return false;

  // The first instance may hold the lock a moment before it listens; with
  // no lock held there is no one to wait for.
  int fd = -1;
  for (int attempt = 0; attempt < 30 && fd < 0; ++attempt) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    int error = errno;
    close(fd);
    fd = -1;
    if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR) return false;
    if (!LockIsHeld(folder + name + ".lock")) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (fd < 0) return false;
  if (!PeerIsThisUser(fd)) {
    close(fd);
    return false;
  }
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  std::uint32_t length = std::uint32_t(file.size());
  unsigned char head[4] = {(unsigned char)length, (unsigned char)(length >> 8),
                           (unsigned char)(length >> 16), (unsigned char)(length >> 24)};
  // The listener reads queued connections whenever it gets to them; the
  // bytes wait in the socket after this process has gone.
  bool ok = SendAll(fd, head, sizeof head) && SendAll(fd, file.data(), file.size());
  close(fd);
  return ok;
}

int InstanceSocket() {
  std::lock_guard lock(g_instanceMutex);
  ForgetInherited();
  return g_instance.listenFd;
}

std::vector<std::string> TakeInstanceMessages() {
  std::lock_guard lock(g_instanceMutex);
  ForgetInherited();
  std::vector<std::string> messages;
  if (g_instance.listenFd < 0) return messages;
  for (;;) {
    int fd = accept4(g_instance.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;  // nothing more waiting
    }
    if (PeerIsThisUser(fd)) {
      // A sender writes right after connecting; a peer that stalls is
      // dropped instead of holding up the event loop.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMessageWaitMs);
      unsigned char head[4];
      if (ReadWithin(fd, head, sizeof head, deadline)) {
        std::uint32_t length = std::uint32_t(head[0]) | (std::uint32_t(head[1]) << 8) |
                               (std::uint32_t(head[2]) << 16) | (std::uint32_t(head[3]) << 24);
        if (length <= kMaxMessage) {
          std::string text(length, '\0');
          if (length == 0 || ReadWithin(fd, text.data(), length, deadline))
            messages.push_back(std::move(text));
        }
      }
    }
    close(fd);
  }
  return messages;
}

void ReleaseInstance() {
  std::lock_guard lock(g_instanceMutex);
  ForgetInherited();
  Release();
}

}  // namespace hv
