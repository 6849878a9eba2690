// The gadget registry's life cycle and the setters every kind shares.
#include "ui/gadgets.h"

#include "ui/interface_scheme.h"

namespace hv {

namespace {

// Frees the bitmaps of an image button or a picture; the other kinds never
// load their own.
void FreeGadgetBitmaps(int id) {
  // Ownership is read from the kind and style, so this must run before ClearGadgetEntries resets
  // them.
  int kind = GadgetKind[id];
  bool owns = kind == GadgetKindPicture ||
              (kind == GadgetKindButton && (GadgetStyle[id] & ButtonStyleImage) != 0);
  if (!owns) return;
  for (auto& row : GadgetBitmaps) {
    if (row[id] != 0) DeleteObject(row[id]);
    // A zeroed handle keeps a second call for the same id from deleting the bitmap twice.
    row[id] = 0;
  }
  GadgetBitmapName[id].clear();
  GadgetBitmapName2[id].clear();
}

// Puts every entry of the id back to what a fresh gadget has.
void ClearGadgetEntries(int id) {
  GadgetKind[id] = 0;
  GadgetEnabled[id] = 0;
  GadgetLeft[id] = GadgetTop[id] = GadgetRight[id] = GadgetBottom[id] = 0;
  GadgetCaption[id].clear();
  GadgetTooltip[id].clear();
  GadgetValueText[id].clear();
  GadgetCaptionLeft[id] = GadgetCaptionRight[id] = 0;
  GadgetValueLeft[id] = GadgetValueRight[id] = 0;
  GadgetCharSet[id] = CharSetAny;
  GadgetChecked[id] = 0;
  GadgetStyle[id] = 0;
  GadgetBitmapName[id].clear();
  GadgetBitmapName2[id].clear();
  // The handles are only forgotten here, not deleted; FreeGadgetBitmaps has to come first for a
  // gadget that owns them.
  GadgetBitmaps[0][id] = 0;
  GadgetBitmaps[1][id] = 0;
  GadgetRecords[id] = GadgetRecord{};
}

// A device context that measures text in the gadget's window font: the
// window's own, or a memory context with the default font when the window
// has none. The caller passes `scratch` back to ReleaseMeasureDc.
Handle MeasureDc(int id, Handle* scratch) {
  *scratch = 0;
  // An id without a registry row gives -1, which fails the test below and leads to the memory
  // context.
  WindowId window = GetGadgetWindow(id);
  Handle dc = window > 0 ? WindowDc(window) : 0;
  if (dc != 0) return dc;
  *scratch = CreateCompatibleDc(0);
  return *scratch;
}
void ReleaseMeasureDc(Handle scratch) {
  if (scratch != 0) DeleteDc(scratch);
}

int TextWidth(Handle dc, std::string_view text) { return GetTextExtent(dc, text).width; }

// Stores a caption unless the gadget is hidden, and repaints it.
void StoreCaption(int id, std::string text) {
  // A hidden gadget keeps its old caption; the new text is dropped, not saved for when it is
  // shown.
  if (!GadgetIdInRange(id) || GadgetRecords[id].hidden) return;
  GadgetCaption[id] = std::move(text);
  WindowId window = GetGadgetWindow(id);
  if (window != -1) InvalidateGadget(window, id);
}

// The width the fitting setters shorten a caption to.
int CaptionFitLimit(int id) { return GadgetRight[id] - GadgetLeft[id] - UiCharWidth; }

}  // namespace

// ---- Life cycle ----------------------------------------------------------------

void InitInterfaceTables() {
  // Entry 0 is cleared along with the real ids 1 to MaxGadgets, since 0 stands for no gadget.
  // Bitmap handles are reset without being deleted, so no gadget may own one when this runs.
  for (int id = 0; id <= MaxGadgets; ++id) {
    ClearGadgetEntries(id);
    GadgetInUse[id] = 0;
    GadgetRegistry[id] = {0, 0, 0, 0};
  }
  GadgetCount = 0;
  GadgetCharSets = {"", "0123456789.-+", ""};
  GadgetResultNumber = 0;
  GadgetResultText.clear();
  GadgetClickedCommand = 0;
  GadgetHeldId = 0;
  GadgetPressedDrawn = 0;
  GadgetHoverActive = 0;
  GadgetHoverId = 0;
  GadgetHoverWindow = 0;
  GadgetMenuOpen = 0;
}

// Searches the live rows in order and returns 0 when the id has none. A row number holds only
// until the next deletion, which moves later rows up.
int GadgetRegistryRow(int id) {
  if (id == 0) return 0;
  for (int row = 1; row <= GadgetCount; ++row) {
    if (GadgetRegistry[row][RegistryId] == id) return row;
  }
  return 0;
}

// Takes the lowest free id but appends the registry row at the end, so the rows stay in order of
// creation while ids are reused. With ids 1, 2 and 3 live and 2 deleted, the next gadget gets id 2
// in row 3. Returns 0 when the tables are full, which callers must check before using the id.
int BeginGadget(WindowId window, int command, int kind) {
  // The registry has one row per live gadget, so a full registry and a full
  // id table are the same limit; both are checked so that neither can be
  // written past its end.
  if (GadgetCount >= MaxGadgets) return 0;
  int id = 0;
  for (int i = 1; i <= MaxGadgets; ++i) {
    if (GadgetInUse[i] == 0) {
      id = i;
      break;
    }
  }
  if (id == 0) return 0;
  GadgetInUse[id] = 1;
  ++GadgetCount;
  GadgetRegistry[GadgetCount] = {id, window, command, kind};
  // Deletion leaves the caption, box and style of the previous owner in the tables, so they are
  // wiped before the id serves again.
  ClearGadgetEntries(id);
  GadgetKind[id] = kind;
  GadgetEnabled[id] = 1;
  GadgetRecords[id].hidden = 0;
  GadgetRecords[id].backColour = DefaultGadgetColour;
  GadgetRecords[id].textColour = DefaultGadgetColour;
  return id;
}

// Closes the gap by copying the later rows up in the same table. This cannot overwrite an unread
// row, because kept never passes row.
void DeleteGadget(int id) {
  if (!GadgetIdInRange(id)) return;
  int kept = 0;
  bool found = false;
  WindowId window = 0;
  for (int row = 1; row <= GadgetCount; ++row) {
    if (GadgetRegistry[row][RegistryId] == id && !found) {
      found = true;
      window = GadgetRegistry[row][RegistryWindow];
      continue;
    }
    GadgetRegistry[++kept] = GadgetRegistry[row];
  }
  // The id is released even when no row carries it; the rest of the clean-up needs a row.
  GadgetInUse[id] = 0;
  if (!found) return;
  // After the move the last row is a leftover copy, so it is cleared while GadgetCount still
  // points at it.
  GadgetRegistry[GadgetCount] = {0, 0, 0, 0};
  --GadgetCount;
  FreeGadgetBitmaps(id);
  if (GadgetHoverId == id) GadgetHoverActive = 0;
  // The box is still in the tables after deletion, which lets the vacated area be repainted.
  InvalidateGadget(window, id);
}

// Removes all the window's gadgets in one pass, keeping the other windows' rows in their order.
void DeleteWindowGadgets(WindowId window) {
  int kept = 0;
  // GadgetCount changes only at the end, so the whole loop works with the starting count.
  int count = GadgetCount;
  for (int row = 1; row <= count; ++row) {
    auto entry = GadgetRegistry[row];
    if (entry[RegistryWindow] != window) {
      GadgetRegistry[++kept] = entry;
      continue;
    }
    int id = entry[RegistryId];
    if (!GadgetIdInRange(id)) continue;
    FreeGadgetBitmaps(id);
    if (GadgetHoverId == id) GadgetHoverActive = 0;
    GadgetInUse[id] = 0;
    InvalidateGadget(window, id);
  }
  // Rows past the kept ones are leftovers: with 5 rows and 3 kept, rows 4 and 5 are cleared.
  for (int row = kept + 1; row <= count; ++row) GadgetRegistry[row] = {0, 0, 0, 0};
  GadgetCount = kept;
}

void InvalidateGadget(WindowId window, int id) {
  if (!GadgetIdInRange(id) || window <= 0) return;
  // Gadget corners are inclusive while the invalidated box ends one past them, so a gadget from 10
  // to 19 needs a right edge of 20.
  RectI box{GadgetLeft[id], GadgetTop[id], GadgetRight[id] + 1, GadgetBottom[id] + 1};
  Invalidate(window, &box, true);
}

void InvalidateGadgetInside(WindowId window, int id) {
  if (!GadgetIdInRange(id) || window <= 0) return;
  int left = GadgetLeft[id], top = GadgetTop[id], bottom = GadgetBottom[id];
  // Covers only a square at the left end, sized by the gadget's height, so a changed check mark
  // repaints without the caption. With left 10, top 20 and bottom 36 the box runs from (13, 23) to
  // (24, 34).
  RectI box{left + 3, top + 3, left + (bottom - top) - 2, bottom - 2};
  Invalidate(window, &box, true);
}

// ---- Shared setters ------------------------------------------------------------

WindowId GetGadgetWindow(int id) {
  int row = GadgetRegistryRow(id);
  return row == 0 ? -1 : GadgetRegistry[row][RegistryWindow];
}

namespace {
// The setters accept an id in range that has no gadget; its tables change, but there is no window
// to repaint.
void RepaintIfLive(int id) {
  WindowId window = GetGadgetWindow(id);
  if (window != -1) InvalidateGadget(window, id);
}
}  // namespace

// Does not touch the hidden flag, so enabling a hidden gadget does not bring it back.
void SetGadgetEnabled(int id, int enabled) {
  if (!GadgetIdInRange(id)) return;
  GadgetEnabled[id] = enabled != 0 ? 1 : 0;
  RepaintIfLive(id);
}

void HideGadget(int id) {
  if (!GadgetIdInRange(id)) return;
  GadgetEnabled[id] = 0;
  GadgetRecords[id].hidden = 1;
  RepaintIfLive(id);
}

// Enables the gadget whatever its state was before HideGadget, so a caller that wants it shown but
// disabled must call SetGadgetEnabled afterwards.
void ShowGadget(int id) {
  if (!GadgetIdInRange(id)) return;
  GadgetEnabled[id] = 1;
  GadgetRecords[id].hidden = 0;
  RepaintIfLive(id);
}

void SetGadgetColours(int id, std::int32_t background, std::int32_t text, int flags) {
  if (!GadgetIdInRange(id)) return;
  GadgetRecords[id].backColour = background;
  GadgetRecords[id].textColour = text;
  // Without bit 0 the colours are stored and appear at the next repaint, which lets a caller
  // change several things first.
  if (flags & 1) RepaintIfLive(id);
}

namespace {
bool IsRadioButton(int id) {
  return GadgetIdInRange(id) && GadgetKind[id] == GadgetKindButton &&
         (GadgetStyle[id] & ButtonStyleRadio) != 0;
}
}  // namespace

// Finds the smallest number from 1 that no radio button of the window uses: groups 1, 2 and 4 give
// 3. The number is not reserved, so a second call gives the same one until a button takes it.
int GetFreeRadioGroupNumber(WindowId window) {
  int n = 1;
  for (int row = 1; row <= GadgetCount; ++row) {
    if (GadgetRegistry[row][RegistryWindow] != window) continue;
    int id = GadgetRegistry[row][RegistryId];
    if (IsRadioButton(id) && GadgetRecords[id].radioGroup == n) {
      ++n;
      row = 0;  // the scan restarts for the next number
    }
  }
  return n;
}

void SelectRadioGadget(int id, int flags) {
  if (!GadgetIdInRange(id)) return;
  WindowId window = GetGadgetWindow(id);
  int group = GadgetRecords[id].radioGroup;
  for (int row = 1; row <= GadgetCount; ++row) {
    int other = GadgetRegistry[row][RegistryId];
    if (other == id || GadgetRegistry[row][RegistryWindow] != window) continue;
    if (!IsRadioButton(other) || GadgetRecords[other].radioGroup != group) continue;
    // Only the value 1 counts as selected here, although SetGadgetChecked can store others.
    if (GadgetChecked[other] != 1) continue;
    GadgetChecked[other] = 0;
    InvalidateGadget(window, other);
    // Stopping at the first relies on a group having at most one selected button.
    break;
  }
  GadgetChecked[id] = 1;
  // The flag governs only the chosen button's repaint; the one that lost the selection has already
  // been invalidated above.
  if (flags & 1) {
    if (GadgetHoverActive) {
      // The highlight is taken off before the repaint, so that the hover state does not outlive
      // the face it was drawn on.
      if (RemoveGadgetHoverHighlight) RemoveGadgetHoverHighlight();
      GadgetHoverActive = 0;
    }
    RepaintIfLive(id);
  }
}

void ToggleGadgetChecked(int id, int flags) {
  if (!GadgetIdInRange(id)) return;
  // Any value other than 0 counts as checked and turns to 0.
  GadgetChecked[id] = GadgetChecked[id] == 0 ? 1 : 0;
  WindowId window = GetGadgetWindow(id);
  if ((flags & 1) && window != -1) InvalidateGadgetInside(window, id);
}

void SetGadgetChecked(int id, int value, int flags) {
  if (!GadgetIdInRange(id)) return;
  // The value is stored as given, narrowed to 16 bits, and not reduced to 0 or 1.
  GadgetChecked[id] = static_cast<std::int16_t>(value);
  WindowId window = GetGadgetWindow(id);
  if ((flags & 1) && window != -1) InvalidateGadgetInside(window, id);
}

// ---- Captions and fitting ----------------------------------------------------------

std::string FitTextMiddle(Handle dc, std::string_view text, int limit) {
  std::string fitted(text);
  while (fitted.size() > 7 && TextWidth(dc, fitted) > limit) {
    // Bytes 3 to 6 give way to three dots, so each round is one byte shorter: "ABCDEFGHIJ" becomes
    // "ABC...HIJ", then "ABC...IJ". The loop ends at 7 bytes even if the text is still too wide.
    fitted = fitted.substr(0, 3) + "..." + fitted.substr(fitted.size() - (fitted.size() - 7));
  }
  return fitted;
}

std::string FitTextEnd(Handle dc, std::string_view text, int limit) {
  std::string fitted(text);
  while (fitted.size() > 4 && TextWidth(dc, fitted) > limit) {
    // Four bytes go and three dots come, so "ABCDEFGH" becomes "ABCD..." and then "ABC...". At 4
    // bytes it stops, fitting or not.
    fitted = fitted.substr(0, fitted.size() - 4) + "...";
  }
  return fitted;
}

void SetGadgetCaption(int id, std::string_view text) { StoreCaption(id, std::string(text)); }

std::string GetTextFittedToGadget(int id, std::string_view text) {
  // Without a gadget there is no width to fit to, so the text comes back unchanged.
  if (!GadgetIdInRange(id)) return std::string(text);
  Handle scratch = 0;
  Handle dc = MeasureDc(id, &scratch);
  std::string fitted = FitTextMiddle(dc, text, CaptionFitLimit(id));
  ReleaseMeasureDc(scratch);
  return fitted;
}

void SetGadgetCaptionFitted(int id, std::string_view text) {
  // StoreCaption would refuse these cases too; checking first saves the measuring.
  if (!GadgetIdInRange(id) || GadgetRecords[id].hidden) return;
  StoreCaption(id, GetTextFittedToGadget(id, text));
}

void SetGadgetCaptionEllipsis(int id, std::string_view text) {
  if (!GadgetIdInRange(id) || GadgetRecords[id].hidden) return;
  Handle scratch = 0;
  Handle dc = MeasureDc(id, &scratch);
  std::string fitted = FitTextEnd(dc, text, CaptionFitLimit(id));
  // The measuring context is given back before the caption is stored, as the fitted text no longer
  // depends on it.
  ReleaseMeasureDc(scratch);
  StoreCaption(id, std::move(fitted));
}

}  // namespace hv
