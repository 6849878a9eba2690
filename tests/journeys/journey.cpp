// The journey fixture: the program on the main thread, the user's script
// on a second one, one turn at a time (see journey.h).
#include "journey.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/controls.h"
#include "platform/imaging.h"
#include "edit/view_mapping.h"
#include "ui/gadgets.h"
#include "viewport/raster.h"

namespace hv::test {

namespace {

void SetCommandLineWords(std::vector<std::string> words) {
  static std::vector<std::string> kept;
  kept = std::move(words);
  static std::vector<char*> argv;
  argv.clear();
  for (std::string& word : kept) argv.push_back(word.data());
  argv.push_back(nullptr);
  SetCommandLine(static_cast<int>(kept.size()), argv.data());
}

// A caption as the user reads it: without its blanks around and the
// marks of its access keys.
std::string AsRead(const std::string& caption) {
  std::string text;
  for (char c : caption)
    if (c != '&') text += c;
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// ---- The fixture ---------------------------------------------------------------

void Journey::SetUp() {
  FrameTest::SetUp();
  SetAvailableMemoryOverride(std::int64_t(1) << 33);
  SetSystemMetric(MetricScreenWidth, clientWidth + 16);
  SetSystemMetric(MetricScreenHeight, clientHeight + 64);
  ProgramFolderOverride = MakeProgramFolder();
#ifdef HV_ICON_DIR
  std::filesystem::create_directory_symlink(HV_ICON_DIR, ProgramFolderOverride + "ICONS");
#endif
  // FrameTest::SetUp put every owner's state back to a new process's, so
  // that a start-up cannot lean on what an earlier journey left (the
  // camera's view turn, the render's light list, whose default sun is
  // slanted only when it is the first light after the ambient one, or the
  // points level of the edit mode).
  InstanceKey = "HalvestraJourney" + std::to_string(getpid());
  SetCommandLineWords({"halvestra"});
  // The program's own Exit ends the journey: leave its loops from where
  // it would have ended the process.
  SetProgramExitHandler([this](int code) {
    exitCode = code;
    exits.push_back(code);
    throw JourneyOver{};
  });
}

void Journey::TearDown() {
  SetIdleHook(nullptr);
  FrameTest::TearDown();
}

void Journey::Run(const std::function<void()>& script) {
  programEnded = false;
  scriptDone_ = false;
  turn_ = Turn::Program;
  action_ = nullptr;
  resumeAtPoll_ = false;
  SetIdleHook([this](bool waiting) { return OnIdle(waiting); });

  std::thread user([this, &script] {
    bool started = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return turn_ == Turn::Script; });
      started = !programEnded;
    }
    if (started) script();
    else ADD_FAILURE() << "The program ended before it waited for input.";
    std::lock_guard lock(mutex_);
    scriptDone_ = true;
    turn_ = Turn::Program;
    changed_.notify_all();
  });

  bool endedByItself = false;
  try {
    RunMainProgram();
    endedByItself = true;  // the start-up gave up
  } catch (const JourneyOver&) {
    std::lock_guard lock(mutex_);
    endedByItself = !scriptDone_;
  }
  {
    // A script still waiting for its turn learns that there is no program.
    std::lock_guard lock(mutex_);
    programEnded = true;
    turn_ = Turn::Script;
    changed_.notify_all();
  }
  user.join();
  SetIdleHook(nullptr);
  // The script ended the journey while the program ran: release what the
  // program holds, as its own exit does.
  if (!endedByItself) ReleaseProgram();
  SetMainLoopContinueHook(nullptr);
}

bool Journey::OnIdle(bool waiting) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (turn_ == Turn::Program && action_) {
      std::function<void()> action = std::move(action_);
      action_ = nullptr;
      lock.unlock();
      action();
      return true;
    }
    if (scriptDone_) throw JourneyOver{};
    if ((!waiting && !resumeAtPoll_) || std::chrono::steady_clock::now() < resumeAfter_) return false;
    turn_ = Turn::Script;
    changed_.notify_all();
    changed_.wait(lock, [this] { return turn_ == Turn::Program; });
    if (!action_ && !scriptDone_) return false;
  }
}

void Journey::HandOver(std::function<void()> action, bool resumeAtPoll, int minimumMs) {
  std::unique_lock lock(mutex_);
  if (programEnded) {
    ADD_FAILURE() << "The program has ended; the journey cannot go on.";
    return;
  }
  action_ = std::move(action);
  resumeAtPoll_ = resumeAtPoll;
  resumeAfter_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(minimumMs);
  turn_ = Turn::Program;
  changed_.notify_all();
  if (!changed_.wait_for(lock, std::chrono::seconds(StepSeconds), [this] { return turn_ == Turn::Script; })) {
    // The program never came back for input: nothing can end it from here.
    std::fprintf(stderr, "Journey: the program did not ask for input again within %d s.\n", StepSeconds);
    std::fflush(stderr);
    std::_Exit(3);
  }
}

// ---- What the user does --------------------------------------------------------

void Journey::Act(const std::function<void()>& action) { HandOver(action, false); }

void Journey::Pause(int ms) { HandOver([] {}, false, ms); }

bool Journey::Menu(int item) {
  bool taken = false;
  Act([&] { taken = InjectMenuChoice(MainFormNumber, item); });
  return taken;
}

void Journey::Key(int virtualKey, int shift) { Act([=] { InjectKey(virtualKey, shift); }); }

void Journey::Type(const std::string& text) { Act([&] { InjectText(text); }); }

void Journey::Click(WindowId window, int x, int y, int button, int shift) {
  Act([=] {
    InjectMouse(window, MouseMotion, 0, shift, float(x), float(y));
    InjectMouse(window, MousePress, button, shift, float(x), float(y));
    InjectMouse(window, MouseRelease, button, shift, float(x), float(y));
  });
}

void Journey::DoubleClick(WindowId window, int x, int y, int shift) {
  Act([=] {
    InjectMouse(window, MousePress, 1, shift, float(x), float(y));
    InjectMouse(window, MouseRelease, 1, shift, float(x), float(y));
    InjectMouse(window, MouseDoubleClick, 1, shift, float(x), float(y));
    InjectMouse(window, MouseRelease, 1, shift, float(x), float(y));
  });
}

void Journey::Drag(WindowId window, PointI from, PointI to, int shift, int button, int steps) {
  HandOver([=] {
    InjectMouse(window, MouseMotion, 0, shift, float(from.x), float(from.y));
    InjectMouse(window, MousePress, button, shift, float(from.x), float(from.y));
  }, true);
  for (int step = 1; step <= steps; ++step) {
    const float x = float(from.x) + float(to.x - from.x) * float(step) / float(steps);
    const float y = float(from.y) + float(to.y - from.y) * float(step) / float(steps);
    HandOver([=] { InjectMouse(window, MouseMotion, 0, shift, x, y); }, true);
  }
  HandOver([=] { InjectMouse(window, MouseRelease, button, shift, float(to.x), float(to.y)); }, false);
}

bool Journey::ClickGadgetWhere(const std::function<bool(int row, int id)>& wanted) {
  // The last made first: a dialog's gadgets come after the main window's.
  for (int row = GadgetCount; row >= 1; --row) {
    const int id = GadgetRegistry[std::size_t(row)][RegistryId];
    const WindowId window = GadgetRegistry[std::size_t(row)][RegistryWindow];
    if (!GadgetIdInRange(id) || !GadgetInUse[std::size_t(id)] || !GadgetEnabled[std::size_t(id)]) continue;
    if (GadgetRecords[std::size_t(id)].hidden != 0) continue;
    if (!GadgetKindClickable(GadgetKind[std::size_t(id)])) continue;
    if (!wanted(row, id)) continue;
    if (FormExists(int(window)) && !FormVisible(int(window))) continue;
    if (!WindowEnabled(window)) continue;
    const auto g = std::size_t(id);
    const bool field = GadgetValueLeft[g] < GadgetValueRight[g];
    const int x = field ? (GadgetValueLeft[g] + GadgetValueRight[g]) / 2 : (GadgetLeft[g] + GadgetRight[g]) / 2;
    const int y = (GadgetTop[std::size_t(id)] + GadgetBottom[std::size_t(id)]) / 2;
    Click(window, x, y);
    return true;
  }
  return false;
}

bool Journey::ClickGadget(const std::string& caption) {
  return ClickGadgetWhere([&](int, int id) { return AsRead(GadgetCaption[std::size_t(id)]) == caption; });
}

bool Journey::ClickGadgetOfCommand(int command) {
  return ClickGadgetWhere([&](int row, int) { return GadgetRegistry[std::size_t(row)][RegistryCommand] == command; });
}

bool Journey::EnterInField(int command, const std::string& text) {
  const bool found = ClickGadgetWhere([&](int row, int id) {
    const auto g = std::size_t(id);
    return GadgetRegistry[std::size_t(row)][RegistryCommand] == command && GadgetValueLeft[g] < GadgetValueRight[g];
  });
  if (!found) return false;
  Type(text);
  Key(VkReturn);
  return true;
}

// ---- What the user sees --------------------------------------------------------

SizeI Journey::ViewSize(int n) { return ClientSize(View(n)); }

PointI Journey::AxisViewPixel(int n, double x, double y, double z) {
  const ViewAxes axes = AxesOfViewKind(ViewportRecords[std::size_t(n)].ViewKind);
  const double p[3] = {x, y, z};
  const auto h = std::size_t(axes.horizontal), v = std::size_t(axes.vertical);
  const DrawRegionRecord& r = DrawRegion[std::size_t(n)];
  return {int(std::lround(r.CentreX + axes.horizontalSign * (p[h] - ViewCentre[h]) * ViewScale)),
          int(std::lround(r.CentreY - (p[v] - ViewCentre[v]) * ViewScale))};
}

int Journey::ViewOfKind(int viewKind) {
  for (int n = 1; n <= ViewportCount; ++n)
    if (ViewportRecords[std::size_t(n)].ViewKind == viewKind) return n;
  return 0;
}

int Journey::PixelsOtherThan(WindowId window, Colour colour) {
  const SizeI size = ClientSize(window);
  int count = 0;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      if (WindowPixel(window, x, y) != colour) ++count;
  return count;
}

void Journey::SavePicture(WindowId window, const std::string& name) {
  const char* folder = std::getenv("HV_JOURNEY_PICTURES");
  if (!folder || !*folder) return;
  const SizeI size = ClientSize(window);
  std::vector<std::uint8_t> rgb(std::size_t(size.width) * std::size_t(size.height) * 3);
  auto put = [&](WindowId from, PointI offset) {
    const SizeI part = ClientSize(from);
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x) {
        const int tx = x + offset.x, ty = y + offset.y;
        const Colour c = WindowPixel(from, x, y);
        if (tx < 0 || ty < 0 || tx >= size.width || ty >= size.height || c == InvalidColour) continue;
        std::uint8_t* at = &rgb[(std::size_t(ty) * std::size_t(size.width) + std::size_t(tx)) * 3];
        at[0] = std::uint8_t(c & 0xFF);
        at[1] = std::uint8_t((c >> 8) & 0xFF);
        at[2] = std::uint8_t((c >> 16) & 0xFF);
      }
  };
  put(window, {0, 0});
  // A form's controls draw on bitmaps of their own: lay them over it where
  // they lie, as the desktop shows them.
  if (FormExists(int(window))) {
    const PointI origin = ClientToScreen(window, {0, 0});
    for (WindowId control : FormControls(int(window))) {
      if (!ControlVisible(control)) continue;
      const PointI at = ClientToScreen(control, {0, 0});
      put(control, {at.x - origin.x, at.y - origin.y});
    }
  }
  const ImageDestination file = OpenImageDestination(std::string(folder) + "/" + name + ".png");
  EXPECT_TRUE(file && WritePng(file, rgb.data(), size.width, size.height, 2) && CloseImageDestination(file));
}

}  // namespace hv::test
