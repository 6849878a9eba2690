// Starts the windowing backend and shows the main window with its File
// menu until the application frame takes over start-up.

#include <cstdio>

#include "platform/menus.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {
constexpr int MainForm = 1;
constexpr int ExitItem = 11;
}  // namespace

int main(int argc, char** argv) {
  using namespace hv;
  SetCommandLine(argc, argv);
  if (!StartWindowBackend(&argc, argv)) {
    std::fprintf(stderr, "Halvestra: no display could be opened.\n");
    return 1;
  }
  int width = GetSystemMetric(MetricScreenWidth) * 3 / 4;
  int height = GetSystemMetric(MetricScreenHeight) * 3 / 4;
  int left = (GetSystemMetric(MetricScreenWidth) - width) / 2;
  int top = (GetSystemMetric(MetricScreenHeight) - height) / 2;
  OpenForm(MainForm, "Halvestra", left, top, width, height, FormMainStyle, 0,
           GetSystemColour(ColourButtonFace));
  MenuHandle bar = CreateMenu();
  MenuHandle file = CreatePopupMenu();
  AppendMenu(file, MenuString, ExitItem, "E&xit");
  AppendMenu(bar, MenuPopup, file, "&File");
  SetFormMenu(MainForm, bar);
  FormEvents events;
  events.menu = [](int id) {
    if (id == ExitItem) CloseForm(MainForm);
  };
  SetFormEvents(MainForm, events);
  ShowForm(MainForm);
  while (FormExists(MainForm)) WaitEvent();
  DestroyMenu(bar);
  StopWindowBackend();
  return 0;
}
