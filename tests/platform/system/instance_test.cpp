// The single-instance check: a second start hands its file to the first,
// and a dead first instance leaves nothing that blocks the next one.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/system.h"
#include "scratch_folder.h"

namespace hv {
namespace {

using test::ScopedEnv;
using test::ScratchFolder;

// Runs body in a child process that plays another start of the program;
// returns its exit code.
int InChild(const std::function<bool()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Waits on the socket as the windowing backend would, then takes what came.
std::vector<std::string> WaitForMessages(std::size_t count, int rounds = 50) {
  std::vector<std::string> all;
  for (int round = 0; round < rounds && all.size() < count; ++round) {
    pollfd wait{InstanceSocket(), POLLIN, 0};
    poll(&wait, 1, 100);
    for (std::string& message : TakeInstanceMessages()) all.push_back(std::move(message));
  }
  return all;
}

TEST(Instance, ASecondStartHandsItsFileToTheFirst) {
  ScratchFolder runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  const char* key = "HalvestraTest";
  ASSERT_TRUE(TryBecomeFirstInstance(key));
  ASSERT_GE(InstanceSocket(), 0);
  EXPECT_TRUE(TakeInstanceMessages().empty());

  const std::string file = "/home/user/My Projects/scene one.qzo";
  EXPECT_EQ(InChild([&] {
              return !TryBecomeFirstInstance(key) && SendToFirstInstance(key, file) &&
                     SendToFirstInstance(key, "");
            }),
            0);
  EXPECT_EQ(WaitForMessages(2), (std::vector<std::string>{file, ""}));
  // The child's exit closed only its copies: this process is still first.
  EXPECT_TRUE(TryBecomeFirstInstance(key));
  EXPECT_GE(InstanceSocket(), 0);

  ReleaseInstance();
  EXPECT_EQ(InstanceSocket(), -1);
  EXPECT_FALSE(SendToFirstInstance(key, file));
}

TEST(Instance, ADeadFirstInstanceDoesNotBlockTheNext) {
  ScratchFolder runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  const char* key = "HalvestraTest";
  // The child becomes first and dies without cleaning up: its socket file
  // stays behind.
  ASSERT_EQ(InChild([&] { return TryBecomeFirstInstance(key) && InstanceSocket() >= 0; }), 0);
  ASSERT_TRUE(std::filesystem::exists(runtime / "HalvestraTest.socket"));

  ASSERT_TRUE(TryBecomeFirstInstance(key));
  EXPECT_EQ(InChild([&] { return !TryBecomeFirstInstance(key) && SendToFirstInstance(key, "x.qzo"); }),
            0);
  EXPECT_EQ(WaitForMessages(1), std::vector<std::string>{"x.qzo"});
  ReleaseInstance();
}

TEST(Instance, ABrokenMessageIsDropped) {
  ScratchFolder runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  const char* key = "HalvestraTest";
  ASSERT_TRUE(TryBecomeFirstInstance(key));
  // A peer that announces more than it sends, then goes.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = runtime / "HalvestraTest.socket";
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const unsigned char head[] = {50, 0, 0, 0, 'a', 'b'};
  ASSERT_EQ(send(fd, head, sizeof head, 0), ssize_t(sizeof head));
  close(fd);
  EXPECT_TRUE(WaitForMessages(1, 3).empty());
  EXPECT_EQ(InChild([&] { return SendToFirstInstance(key, "next.qzo"); }), 0);
  EXPECT_EQ(WaitForMessages(1), std::vector<std::string>{"next.qzo"});
  ReleaseInstance();
}

}  // namespace
}  // namespace hv
