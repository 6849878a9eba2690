// The project information dialog (project_info.h).
#include "app/project_info.h"

#include <array>
#include <string>

#include "ui/dialog_hosts.h"
#include "app/main_window.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/gadget_host.h"
#include "ui/gadget_input.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/language.h"
#include "ui/static_gadgets.h"

namespace hv {

namespace {

constexpr int ProjectInfoHelpContext = 4;

// Lines 2..9 of the section as texts 1..8: three column heads (1, 6, 7),
// the row labels (2 objects, 3 points, 4 facets, 5 key slots) and the OK
// caption (8).
std::array<std::string, 9> g_texts;

std::string Padded(std::int64_t value, int digits) { return FormatPaddedInt(0, digits, value); }

}  // namespace

void BuildProjectInfoGadgets() {
  LoadLanguageSection(82, 1, 9);
  // The captions are copied because LanguageTexts is shared and the next section loaded replaces
  // its entries.
  for (int n = 1; n <= 8; ++n) g_texts[std::size_t(n)] = LanguageTexts[std::size_t(n + 1)];
  const WindowId window = DialogHostWindow;
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int e = cw * 2;
  const int h = lh + lh / 2;
  // Kept within 0 and MaxObjectCount, so the free count below cannot turn negative.
  const int used = std::max(0, std::min<int>(ObjectCount, MaxObjectCount));
  const int last = used > 0 ? used : 0;
  // The last object's end number serves as the total, which relies on the objects' points being
  // numbered in one ascending run. Objects ending at 8, 20 and 26 give 26; an empty scene gives 0.
  // Facets work alike.
  const std::int64_t points = last > 0 ? ObjectLastPoint[std::size_t(last)] : 0;
  const std::int64_t facets = last > 0 ? ObjectLastFacet[std::size_t(last)] : 0;

  CreateLabelGadget(window, cw, lh, cw * 35, lh * 11 + 1, "", AlignLeft, LabelStyleFramed);
  CreateTextGadget(window, e + cw * 9, h, g_texts[1]);
  CreateTextGadget(window, e + cw * 16, h, g_texts[6]);
  CreateTextGadget(window, e + cw * 23, h, g_texts[7]);

  // Rows lie two line heights apart. With a line height of 16, h is 24 and the rows start at 48,
  // 80, 112 and 144, inside the frame that ends at 193; the button starts at 208.
  int y = 2 * h;
  CreateTextGadget(window, e, y, g_texts[2]);
  CreateTextGadget(window, e + cw * 9, y, Padded(MaxObjectCount, 3));
  CreateTextGadget(window, e + cw * 16, y, Padded(used, 3));
  CreateTextGadget(window, e + cw * 23, y, Padded(MaxObjectCount - used, 3));

  y = 2 * h + 2 * lh;
  CreateTextGadget(window, e, y, g_texts[3]);
  CreateTextGadget(window, e + cw * 9, y, Padded(points, 6));
  y = 2 * h + 4 * lh;
  CreateTextGadget(window, e, y, g_texts[4]);
  CreateTextGadget(window, e + cw * 9, y, Padded(facets, 6));
  y = 2 * h + 6 * lh;
  CreateTextGadget(window, e, y, g_texts[5] + Padded(KeyCapacity, 3));

  CreateButtonGadget(window, ProjectInfoOk, cw + 1, lh * 13, cw * 35 - 2, lh + 8, g_texts[8],
                     ButtonStyleDefault, 0, "", "");
}

void ShowProjectInfoDialog() {
  GadgetLastEdited = 0;
  LoadLanguageSection(82, 1, 1);
  const std::string title = LanguageTexts[1];
  const int cw = UiCharWidth, lh = UiLineHeight;
  const int width = cw * 37 + 6;
  // The client height is 15 lines plus 8, which leaves one line free below the button.
  const int height = DialogCaptionAndFrameHeight() + lh * 12 + lh * 2 + lh + 8;
  // When the host does not open there is nothing to build or close.
  if (OpenDialogHost(DialogHostWindow, ProjectInfoDialogId, title, width, height, MainFormNumber) == 0)
    return;
  BuildProjectInfoGadgets();
  // The callback returns true to keep the loop running, so only the OK command ends it.
  RunDialogHostLoop(DialogHostWindow, ProjectInfoHelpContext, [](int message, int command) {
    return !(message == GadgetCommandMessage && command == ProjectInfoOk);
  });
  CloseDialogHost(DialogHostWindow, ProjectInfoDialogId, MainFormNumber);
}

}  // namespace hv
