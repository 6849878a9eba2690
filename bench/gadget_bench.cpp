// Gadget costs with a full table: one poll of a window of 400 gadgets with
// the mouse over the last one (the hit test walks every row before it),
// and the paint of all 400.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/testing.h"
#include "platform/window.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/hover.h"
#include "ui/interface_scheme.h"

namespace hv {
namespace {

constexpr int Window = 4;

// 400 gadgets in rows of ten: fields and buttons in turn.
void FillWindow() {
  ResetWindowing();
  InitInterfaceTables();
  BuildColourScheme();
  ResetGadgetPressState();
  ResetHoverState();
  OpenForm(Window, "bench", 0, 0, 1400, 1000, FormBorderless, 0, UiWindowBack);
  ShowForm(Window);
  for (int i = 0; i < MaxGadgets; ++i) {
    const int x = 4 + (i % 10) * 138, y = 4 + (i / 10) * 24;
    if (i % 2)
      CreateButtonGadget(Window, 1000 + i, x, y, 130, 20, "Button", ButtonStylePush, 0, "", "");
    else
      CreateNumberFieldGadget(Window, 1000 + i, 0, 4, x, y, 130, "Value", "1.5", 1);
  }
  PumpEvents();
}

void BM_PollOverTheLastOf400Gadgets(benchmark::State& state) {
  FillWindow();
  const int last = GadgetRegistry[GadgetCount][RegistryId];
  InjectMouse(Window, MouseMotion, 0, 0, float(GadgetLeft[last] + 60), float(GadgetTop[last] + 10));
  PumpEvents();
  for (auto _ : state) benchmark::DoNotOptimize(PollGadgetClick(Window));
  ResetWindowing();
}
BENCHMARK(BM_PollOverTheLastOf400Gadgets);

void BM_PaintOf400Gadgets(benchmark::State& state) {
  FillWindow();
  for (auto _ : state) DrawWindowGadgets(Window);
  ResetWindowing();
}
BENCHMARK(BM_PaintOf400Gadgets)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hv
