// The tool column's layout helper (toolbar_column.h).
#include "edit/toolbar_column.h"

#include <algorithm>

#include "core/numbers.h"
#include "edit/hooks.h"
#include "platform/controls.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/fields.h"
#include "ui/gadgets.h"
#include "ui/interface_scheme.h"
#include "ui/static_gadgets.h"

namespace hv {

// Stacks gadgets down the tool column with a running position: y_ is the top of the current row,
// rowX_ the next free place in it and rowHeight_ what EndRow adds to y_. Picture buttons and dials
// join the current row, while the other gadgets close it first. Group or EndRow has to run before
// the first picture button or dial, since the constructor leaves rowX_ at 0. Gadget ids collect in
// made_, from which the builder can later delete them with DeleteGadgets. Without a main window
// nothing is created and the ids returned are 0.
ToolColumn::ToolColumn() : window_(EditMainWindow()) {
  width_ = EditToolColumnWidth();
  // Without a usable column width, 19 characters are assumed.
  if (width_ <= 0) width_ = 19 * UiCharWidth;
  x_ = UiCharWidth / 2;
  y_ = EditToolColumnTop() + 4;
}

int ToolColumn::Keep(int id) {
  // An id of 0 means that no gadget was made, so it stays out of the delete list but is still
  // passed back.
  if (id != 0) made_.push_back(id);
  return id;
}

int ToolColumn::Heading(std::string_view text, int align) {
  const int top = y_;
  if (!Ready()) return top;
  // The product is formed before the halving, so a line height of 15 gives 45 / 2 = 22, plus 6.
  // The next row starts 3 pixels below the heading.
  const int h = UiLineHeight * 3 / 2 + 6;
  Keep(CreateLabelGadget(window_, 0, y_, width_, h, text, align, LabelStyleFramed));
  y_ += h + 3;
  return top;
}

void ToolColumn::Group(std::string_view caption, int innerHeight) {
  EndRow();
  if (!Ready()) return;
  // A frame without a caption has no caption line.
  const int top = caption.empty() ? UiLineHeight / 2 + 5 : UiLineHeight + 3;
  // With a line height of 16 and an inner height of 40, a captioned frame is 19 + 40 + 6 = 65
  // high, one without a caption 59.
  const int h = top + innerHeight + 6;
  Keep(CreateLabelGadget(window_, x_, y_, width_ - UiCharWidth, h, caption, AlignLeft, LabelStyleGroupBox));
  // Only the top part is added, so the gadgets that follow land inside the frame. Nothing checks
  // that they fit the inner height, and the 6 pixels below them are left for the caller to skip.
  y_ += top;
  rowX_ = x_ + UiCharWidth;
  rowHeight_ = 0;
}

int ToolColumn::RadioButton(int command, std::string_view caption, int group, bool checked) {
  if (!Ready()) return 0;
  const int w = GetGadgetTextWidth(window_, caption) + UiLineHeight + 3;
  // One choice a row: the column is too narrow for two captions.
  EndRow();
  const int id = Keep(CreateButtonGadget(window_, command, rowX_, y_, w, UiLineHeight + 2, caption,
                                         ButtonStyleRadio | (checked ? ButtonStyleChecked : 0), group, "", ""));
  rowX_ += w + 2;
  // The row stays open: y_ moves only at the next EndRow, so a picture button or dial added now
  // would stand beside this one.
  rowHeight_ = UiLineHeight + 4;
  return id;
}

int ToolColumn::PictureButton(int command, std::string_view picture, int width, int height, int group,
                              bool checked) {
  if (!Ready()) return 0;
  // One lower-case letter is enough: "Move1" becomes "dMove1", while "MOVE1" becomes "DMOVE1".
  const bool lower = std::any_of(picture.begin(), picture.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  const std::string disabled = (lower ? "d" : "D") + std::string(picture);
  const int style = ButtonStyleImage | (group > 0 ? ButtonStyleRadio : ButtonStyleCheckBox) |
                    (checked ? ButtonStyleChecked : 0);
  const int id = Keep(CreateButtonGadget(window_, command, rowX_, y_, width, height, "", style, group, picture, disabled));
  rowX_ += width;
  // The tallest gadget decides the height of the row.
  rowHeight_ = std::max(rowHeight_, height + 4);
  return id;
}

void ToolColumn::PictureRow(const std::vector<PictureChoice>& choices, int width, int height, int group, int* ids) {
  for (std::size_t k = 0; k < choices.size(); ++k) {
    const PictureChoice& b = choices[k];
    const int id = PictureButton(b.command, b.picture, width, height, group, b.checked);
    // An id of 0 must not be used here, or the tooltip would go to entry 0 of the table.
    if (id != 0) GadgetTooltip[std::size_t(id)] = b.tooltip;
    // The caller's array needs room for as many ids as there are choices; a button that was not
    // made leaves a 0.
    if (ids) ids[k] = id;
  }
  EndRow();
}

// Calling it twice in a row adds nothing, because the height is back at 0. That is why the
// full-width gadgets can begin with it in every case.
void ToolColumn::EndRow() {
  y_ += rowHeight_;
  rowHeight_ = 0;
  rowX_ = x_ + UiCharWidth;
}

int ToolColumn::NumberField(int command, std::string_view caption, double value, int decimals, double step) {
  EndRow();
  if (!Ready()) return 0;
  // Three characters less than the column leaves one character inside the frame on each side: with
  // characters 10 wide and a column of 190, the frame runs from 5 to 185 and the field from 15 to
  // 175.
  const int id = Keep(CreateNumberFieldGadget(window_, command, 1, 10, x_ + UiCharWidth, y_,
                                              width_ - 3 * UiCharWidth, caption, FormatReal(value, decimals), step));
  y_ += UiLineHeight + 4;
  return id;
}

int ToolColumn::PushButton(int command, std::string_view caption) {
  EndRow();
  if (!Ready()) return 0;
  const int id = Keep(CreateButtonGadget(window_, command, x_ + UiCharWidth, y_, width_ - 3 * UiCharWidth,
                                         UiLineHeight + 4, caption, ButtonStylePush, 0, "", ""));
  y_ += UiLineHeight + 8;
  return id;
}

std::pair<int, int> ToolColumn::PushButtons(int command1, std::string_view caption1, int command2,
                                            std::string_view caption2) {
  EndRow();
  if (!Ready()) return {0, 0};
  const int left = x_ + UiCharWidth, width = width_ - 3 * UiCharWidth, gap = 4;
  // The second button takes the odd pixel: a width of 161 splits into 78, the gap of 4 and 79.
  const int w1 = (width - gap) / 2, w2 = width - gap - w1;
  const int id1 = Keep(CreateButtonGadget(window_, command1, left, y_, w1, UiLineHeight + 4, caption1, ButtonStylePush,
                                          0, "", ""));
  const int id2 = Keep(CreateButtonGadget(window_, command2, left + w1 + gap, y_, w2, UiLineHeight + 4, caption2,
                                          ButtonStylePush, 0, "", ""));
  y_ += UiLineHeight + 8;
  return {id1, id2};
}

int ToolColumn::Dial(int command, std::string_view caption, double angle, double zeroAngle, int mode, int width) {
  if (!Ready()) return 0;
  const int right = x_ + width_ - 2 * UiCharWidth;
  // Without a given width the dial reaches to the right edge of the full-width fields, less what
  // earlier gadgets in the row have used.
  const int w = width > 0 ? width : right - rowX_;
  const int h = UiLineHeight * 9 / 2;
  const int id = Keep(CreateDialGadget(window_, command, rowX_, y_, w, h, caption, FormatReal(angle, 1), zeroAngle,
                                       mode, AlignCentre));
  rowX_ += w + 2;
  rowHeight_ = std::max(rowHeight_, h + 4);
  return id;
}

int ToolColumn::Slider(int command, double minimum, double maximum, double value) {
  EndRow();
  if (!Ready()) return 0;
  const int id = Keep(CreateSliderGadget(window_, command, x_ + UiCharWidth, y_, width_ - 3 * UiCharWidth,
                                         UiLineHeight + 2, minimum, maximum, value, 1, 0));
  y_ += UiLineHeight + 6;
  return id;
}

WindowId ToolColumn::Combo(const std::string& name, int rows) {
  EndRow();
  if (!Ready()) return 0;
  // The combo's id does not go through Keep, so DeleteGadgets on the column's list leaves it
  // alone.
  const WindowId id = CreateControl(window_, ControlCombo, name, 0, x_ + UiCharWidth, y_, width_ - 3 * UiCharWidth,
                                    UiLineHeight + 6);
  if (id != 0) SetComboListHeight(id, rows);
  y_ += UiLineHeight + 10;
  return id;
}

int ToolColumn::Text(std::string_view text) {
  EndRow();
  if (!Ready()) return 0;
  const int id = Keep(CreateTextGadget(window_, x_ + UiCharWidth, y_, text));
  y_ += UiLineHeight + 2;
  return id;
}

void DeleteGadgets(std::vector<int>& ids) {
  for (int id : ids) DeleteGadget(id);
  // Emptying the list keeps a second call from deleting ids that may no longer belong to these
  // gadgets.
  ids.clear();
}

}  // namespace hv
