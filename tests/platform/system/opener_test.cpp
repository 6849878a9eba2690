// The desktop opener: only web and mail addresses pass, and they reach
// xdg-open as one argument, never through a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system.h"
#include "scratch_folder.h"

namespace hv {
namespace {

using test::ReadWholeFile;
using test::ScopedEnv;
using test::ScratchFolder;
using test::WriteWholeFile;

TEST(Opener, OnlyWebAndMailAddressesPass) {
  std::vector<std::string> opened;
  SetOpenerOverride([&](const std::string& target) { opened.push_back(target); });
  const char* refused[] = {
      "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "--help", "ftp://host/x",
      "", "https:", "https://host/\nrm -rf ~", "http://host/\x7f", "xhttp://host",
  };
  for (const char* address : refused) EXPECT_FALSE(OpenAddress(address)) << address;
  EXPECT_TRUE(opened.empty());

  const std::string accepted[] = {
      "https://example.com/help?q=a b;$(id)", "HTTP://example.com", "mailto:support@example.com",
  };
  for (const std::string& address : accepted) EXPECT_TRUE(OpenAddress(address)) << address;
  EXPECT_EQ(opened, std::vector<std::string>(std::begin(accepted), std::end(accepted)));
  SetOpenerOverride(nullptr);
}

TEST(Opener, LocalPagesMustExistAndOpenAsFileAddresses) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder / "Help");
  WriteWholeFile(folder / "Help/page one.html", "<html></html>");
  std::vector<std::string> opened;
  SetOpenerOverride([&](const std::string& target) { opened.push_back(target); });

  std::string real = std::filesystem::canonical(folder / "Help/page one.html").string();
  std::string encoded;
  for (char c : real) encoded += c == ' ' ? std::string("%20") : std::string(1, c);
  EXPECT_TRUE(OpenLocalPage(folder / "HELP\\page one.html#intro"));
  EXPECT_TRUE(OpenLocalPage(folder / "Help/page one.html"));
  EXPECT_FALSE(OpenLocalPage(folder / "Help/missing.html#intro"));
  EXPECT_FALSE(OpenLocalPage(folder / "Help"));
  EXPECT_EQ(opened, (std::vector<std::string>{"file://" + encoded + "#intro", "file://" + encoded}));
  SetOpenerOverride(nullptr);
}

// An opener that fails at once (a desktop without a browser) makes the
// page count as not opened; one that succeeds, or is still running after
// the wait, counts as opened.
TEST(Opener, AnOpenerThatFailsIsReported) {
  ScratchFolder folder;
  WriteWholeFile(folder / "page.html", "<html></html>");
  const std::string page = folder / "page.html";
  const struct {
    const char* program;
    bool opened;
  } cases[] = {{"false", false}, {"true", true}, {"no-such-opener-program", false}};
  for (const auto& c : cases) {
    SetOpenerProgram(c.program);
    EXPECT_EQ(OpenLocalPage(page), c.opened) << c.program;
    EXPECT_EQ(OpenAddress("https://example.com"), c.opened) << c.program;
  }
  SetOpenerProgram("");
}

// An opener still running after the wait counts as started; when it fails
// later (a loaded desktop without a browser) the target is kept for the
// main loop, once. One that ends well later leaves nothing.
TEST(Opener, AnOpenerThatFailsLateIsKeptForTheLoop) {
  ScratchFolder folder;
  WriteWholeFile(folder / "page.html", "<html></html>");
  const struct {
    const char* name;
    int exitCode;
  } cases[] = {{"late-fail", 3}, {"late-open", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = folder / c.name;
    const std::string done = folder / (std::string(c.name) + ".done");
    WriteWholeFile(script, "#!/bin/sh\nsleep 1.5\n: > '" + done + "'\nexit " +
                               std::to_string(c.exitCode) + "\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    TakeLateOpenerFailures();
    SetOpenerProgram(script);
    EXPECT_TRUE(OpenLocalPage(folder / "page.html"));
    EXPECT_TRUE(TakeLateOpenerFailures().empty());
    std::vector<std::string> failures;
    for (int i = 0; i < 200 && !std::filesystem::exists(done); ++i) usleep(50000);
    for (int i = 0; i < 40 && failures.empty(); ++i) {
      usleep(50000);
      failures = TakeLateOpenerFailures();
    }
    if (c.exitCode == 0) {
      EXPECT_TRUE(failures.empty());
    } else {
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].rfind("file://", 0), 0u) << failures[0];
      EXPECT_NE(failures[0].find("page.html"), std::string::npos) << failures[0];
      EXPECT_TRUE(TakeLateOpenerFailures().empty());
    }
  }
  SetOpenerProgram("");
}

// The real launch, with a stand-in xdg-open on PATH that records the
// arguments it was given.
TEST(Opener, TheAddressReachesTheOpenerAsOneArgument) {
  ScratchFolder folder;
  std::string script = folder / "xdg-open";
  std::string record = folder / "arguments";
  WriteWholeFile(script,
                 "#!/bin/sh\n"
                 "printf '%s\\n' \"$#\" \"$@\" > \"" + record + ".part\"\n"
                 "mv \"" + record + ".part\" \"" + record + "\"\n");
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  ScopedEnv path("PATH", (folder.path() + ":/usr/bin:/bin").c_str());

  std::string marker = folder / "pwned";
  std::string address = "https://example.com/a b';touch " + marker + ";'$(touch " + marker +
                        ")`touch " + marker + "`";
  ASSERT_TRUE(OpenAddress(address));
  for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i) usleep(50000);
  EXPECT_EQ(ReadWholeFile(record), "1\n" + address + "\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace hv
