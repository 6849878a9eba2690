// Placing the editing modes' gadgets in the tool column of the main
// window: framed groups stacked from the top, rows of buttons, fields.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "ui/interface_scheme.h"

namespace hv {

// The inner height of a group of n rows of fields or buttons.
inline int UiLineHeightFor(int rows) { return rows * (UiLineHeight + 4); }

// One button of a row of picture choices.
struct PictureChoice {
  int command;
  const char* picture;
  std::string tooltip;
  bool checked;
};

class ToolColumn {
 public:
  // Starts at the column's top; does nothing without a main window.
  ToolColumn();
  bool Ready() const { return window_ != 0; }
  WindowId Window() const { return window_; }
  // The column's heading in the caption colours, its caption placed by
  // `align` (AlignLeft, AlignCentre or AlignRight); returns its top.
  int Heading(std::string_view text, int align = 1);
  // A framed group of the given inner height; its gadgets follow. Without
  // a caption the frame has no caption line.
  void Group(std::string_view caption, int innerHeight);
  // A radio button on a row of its own (text caption, one line high).
  int RadioButton(int command, std::string_view caption, int group, bool checked);
  // A picture radio button (`group` > 0) or a picture check box (group 0)
  // on the current row, next to the previous one; the disabled picture is
  // the name with "D" in front ("d" for names with lower-case letters).
  int PictureButton(int command, std::string_view picture, int width, int height, int group, bool checked);
  // A row of picture buttons of one radio group, each with its tooltip,
  // ended; their ids go to `ids` when given.
  void PictureRow(const std::vector<PictureChoice>& choices, int width, int height, int group, int* ids = nullptr);
  void EndRow();
  int NumberField(int command, std::string_view caption, double value, int decimals, double step);
  int PushButton(int command, std::string_view caption);
  // Two push buttons side by side on one row, sharing its width.
  std::pair<int, int> PushButtons(int command1, std::string_view caption1, int command2, std::string_view caption2);
  // A dial on the current row, `width` pixels wide (0: the rest of the
  // row) and 4.5 lines high, showing `angle` with one decimal.
  int Dial(int command, std::string_view caption, double angle, double zeroAngle, int mode, int width);
  int Text(std::string_view text);
  // A slider of whole numbers on a row of its own.
  int Slider(int command, double minimum, double maximum, double value);
  // A drop-down list on a row of its own, `rows` items shown when open; a
  // control, which the caller destroys.
  WindowId Combo(const std::string& name, int rows);
  // The top of the next row (where a panel below the column's own rows
  // starts), and the left edge of the rows' buttons.
  int NextTop() const { return y_; }
  int RowLeft() const { return x_ + UiCharWidth; }
  int Width() const { return width_; }
  // Moves the next row down by `pixels`.
  void Skip(int pixels) { EndRow(); y_ += pixels; }
  // Takes a gadget placed by the caller into the list of those made.
  int Keep(int id);
  // Every gadget it made, for the builder's delete.
  const std::vector<int>& Made() const { return made_; }

 private:
  WindowId window_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, rowX_ = 0, rowHeight_ = 0;
  std::vector<int> made_;
};

// Deletes the gadgets and empties the list.
void DeleteGadgets(std::vector<int>& ids);

}  // namespace hv
