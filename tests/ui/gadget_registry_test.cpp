// The gadget registry: ids, creation order, deletion, the 400-gadget limit,
// the shared setters, radio groups and the caption fitting rules.
#include "ui/gadgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gadget_fixture.h"
#include "ui/buttons.h"
#include "ui/dials_sliders.h"
#include "ui/static_gadgets.h"

namespace hv {
namespace {

// Checks the table of live gadgets through the global arrays that the create, delete and setter
// calls share. Each test starts with dialog forms 4 and 5 open, so that gadgets of two windows can
// be mixed. An id indexes the per-gadget arrays directly, while GadgetRegistry is ordered by row
// and names the id in each row, so tests compare the two views. Repainting is judged by a window's
// pending update area, which has to be emptied with Validate before the call under test.
class RegistryTest : public GadgetTest {
 protected:
  // The asserts end a test here if a form does not get the number asked for, because the tests
  // pass 4 and 5 as window ids.
  void SetUp() override {
    GadgetTest::SetUp();
    ASSERT_EQ(OpenDialogForm(4), 4);
    ASSERT_EQ(OpenDialogForm(5), 5);
  }
  int Label(WindowId window, int x = 0) {
    return CreateLabelGadget(window, x, 0, 20, 10, "label", AlignLeft, LabelStylePlain);
  }
  int Push(WindowId window, int command, const char* caption = "OK") {
    return CreateButtonGadget(window, command, 10, 10, 60, 20, caption, ButtonStylePush, 0, "",
                              "");
  }
  // Rows count from 1, so the loop includes GadgetCount itself. The result is in row order, not id
  // order.
  std::vector<int> RowIds() const {
    std::vector<int> ids;
    for (int row = 1; row <= GadgetCount; ++row) ids.push_back(GadgetRegistry[row][RegistryId]);
    return ids;
  }
  // An ASSERT cannot be used in a function that returns a value, so a missing update is recorded
  // as a failure and the caller goes on.
  RectI Pending(WindowId window) {
    RectI area;
    EXPECT_TRUE(PendingUpdate(window, &area));
    return area;
  }
};

TEST_F(RegistryTest, IdsAreReusedLowestFirstWhileRowsKeepCreationOrder) {
  int a = Push(4, 100), b = Push(4, 101), c = Push(5, 102);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(GadgetRegistry[3][RegistryWindow], 5);
  EXPECT_EQ(GadgetRegistry[3][RegistryCommand], 102);
  EXPECT_EQ(GadgetRegistry[3][RegistryKind], GadgetKindButton);
  DeleteGadget(b);
  EXPECT_EQ(GadgetInUse[b], 0);
  EXPECT_EQ(RowIds(), (std::vector<int>{1, 3}));
  int d = Label(4);
  EXPECT_EQ(d, 2);  // the freed id
  EXPECT_EQ(RowIds(), (std::vector<int>{1, 3, 2}));  // its row comes last
  EXPECT_EQ(GadgetCount, 3);
  EXPECT_EQ(GetGadgetWindow(c), 5);
  EXPECT_EQ(GetGadgetWindow(77), -1);

  // An id without a row only loses its in-use mark.
  GadgetInUse[50] = 1;
  DeleteGadget(50);
  EXPECT_EQ(GadgetInUse[50], 0);
  EXPECT_EQ(RowIds(), (std::vector<int>{1, 3, 2}));
}

TEST_F(RegistryTest, DeletingAWindowsGadgetsKeepsTheOthersInOrder) {
  // The windows alternate, so deleting window 4 takes out rows 1 and 3 and the remaining rows must
  // close two separate gaps: ids 1 to 5 become 2, 4, 5.
  int a = Label(4), b = Label(5), c = Label(4), d = Label(5), e = Label(5);
  DeleteWindowGadgets(6);  // no gadgets: nothing changes
  EXPECT_EQ(RowIds(), (std::vector<int>{a, b, c, d, e}));
  DeleteWindowGadgets(4);
  EXPECT_EQ(RowIds(), (std::vector<int>{b, d, e}));
  EXPECT_EQ(GadgetInUse[a], 0);
  EXPECT_EQ(GadgetInUse[c], 0);
  EXPECT_EQ(GadgetRegistry[4][RegistryId], 0);  // rows past the count are cleared
  // Ids 1 and 3 are both free at this point, and the lower one is handed out.
  EXPECT_EQ(Label(4), a);
}

TEST_F(RegistryTest, TheFourHundredAndFirstGadgetIsRefused) {
  // Comparing with the loop counter also proves that ids are given out from 1 without gaps.
  for (int i = 1; i <= MaxGadgets; ++i) ASSERT_EQ(Label(4), i);
  EXPECT_EQ(GadgetCount, MaxGadgets);
  // 0 means refused. It cannot be mistaken for a gadget, since ids start at 1.
  EXPECT_EQ(Label(4), 0);
  EXPECT_EQ(Push(4, 1), 0);
  EXPECT_EQ(CreateSliderGadget(4, 1, 0, 0, 100, 8, 0, 10, 5, 1, 0), 0);
  EXPECT_EQ(GadgetCount, MaxGadgets);
  DeleteGadget(123);
  // Every other id is taken, so the freed one is the only possible answer.
  EXPECT_EQ(Label(4), 123);
}

TEST_F(RegistryTest, ARecreatedIdStartsClean) {
  int id = CreateButtonGadget(4, 7, 5, 5, 80, 20, "&Check", ButtonStyleCheckBox | ButtonStyleChecked,
                              3, "", "");
  GadgetTooltip[id] = "tip";
  GadgetValueText[id] = "12";
  GadgetRecords[id].value = 9;
  // The address of a local serves as a non-null mark; the test only compares the field with null
  // afterwards.
  GadgetRecords[id].rampBlock = reinterpret_cast<const std::uint8_t*>(&id);
  SetGadgetColours(id, Rgb(1, 1, 1), Rgb(2, 2, 2), 0);
  HideGadget(id);
  DeleteGadget(id);
  // A different kind of gadget is created on the freed id, so the style, check mark or radio group
  // of the old button would show up if deletion or creation left them behind.
  int again = CreateTextGadget(4, 1, 1, "text");
  ASSERT_EQ(again, id);
  EXPECT_EQ(GadgetKind[id], GadgetKindText);
  EXPECT_EQ(GadgetCaption[id], "text");
  EXPECT_TRUE(GadgetTooltip[id].empty());
  EXPECT_TRUE(GadgetValueText[id].empty());
  EXPECT_EQ(GadgetChecked[id], 0);
  EXPECT_EQ(GadgetStyle[id], 0);
  EXPECT_EQ(GadgetEnabled[id], 1);
  const GadgetRecord& r = GadgetRecords[id];
  EXPECT_EQ(r.hidden, 0);
  EXPECT_EQ(r.radioGroup, 0);
  EXPECT_EQ(r.value, 0);
  EXPECT_EQ(r.rampBlock, nullptr);
  EXPECT_EQ(r.backColour, DefaultGadgetColour);
  EXPECT_EQ(r.textColour, DefaultGadgetColour);
}

TEST_F(RegistryTest, ImageButtonsAndPicturesFreeTheirBitmapsOnce) {
  IconFolderScope icons;
  auto white = [](int, int) { return Rgb(255, 255, 255); };
  // The files have to exist before the gadgets are created, because the bitmap handles are
  // expected right after creation.
  ASSERT_TRUE(WriteTestBmp(icons.Path("B1.BMP"), 4, 4, white));
  ASSERT_TRUE(WriteTestBmp(icons.Path("DB1.BMP"), 4, 4, white));
  int image = CreateButtonGadget(4, 1, 0, 0, 30, 30, "", ButtonStyleImage, 0, "B1.BMP", "DB1.BMP");
  Handle first = GadgetBitmaps[0][image], second = GadgetBitmaps[1][image];
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_EQ(GadgetBitmapName[image], "B1.BMP");
  // A file that cannot be found does not stop the creation; the gadget just has bitmap handle 0.
  int missing = CreateButtonGadget(4, 1, 0, 0, 30, 30, "", ButtonStyleImage, 0, "none.bmp", "");
  EXPECT_EQ(GadgetBitmaps[0][missing], 0);  // unreported
  int picture = CreatePictureGadget(4, 0, 0, 8, 8, "B1.BMP", "");
  Handle pictureBitmap = GadgetBitmaps[0][picture];
  ASSERT_NE(pictureBitmap, 0);
  // A plain push button owns no bitmaps, even when a handle sits in its row.
  int push = Push(4, 2);
  Handle shared = CreateBitmap(2, 2);
  GadgetBitmaps[0][push] = shared;

  DeleteGadget(image);
  DeleteGadget(picture);
  DeleteGadget(push);
  // DeleteObject returns false for a handle that is gone. Had DeleteGadget left the bitmap alive,
  // this call would free it and return true.
  EXPECT_FALSE(DeleteObject(first));  // already freed
  EXPECT_FALSE(DeleteObject(second));
  EXPECT_FALSE(DeleteObject(pictureBitmap));
  EXPECT_TRUE(GadgetBitmapName[image].empty());
  // The bitmap put into the push button's row outlived the gadget, so the test still has to free
  // it.
  EXPECT_EQ(BitmapSize(shared).width, 2);
  EXPECT_TRUE(DeleteObject(shared));
}

TEST_F(RegistryTest, SettersStoreForAnyIdAndRepaintOnlyLiveGadgets) {
  int id = Push(4, 1);
  Validate(4);
  SetGadgetEnabled(id, 0);
  EXPECT_EQ(GadgetEnabled[id], 0);
  RectI area = Pending(4);
  EXPECT_EQ(area.left, 10);
  EXPECT_EQ(area.top, 10);
  EXPECT_EQ(area.right, 70);  // edges included: one past the inclusive right
  EXPECT_EQ(area.bottom, 30);
  HideGadget(id);
  EXPECT_EQ(GadgetRecords[id].hidden, 1);
  ShowGadget(id);
  EXPECT_EQ(GadgetEnabled[id], 1);  // re-enabled though it was disabled before
  EXPECT_EQ(GadgetRecords[id].hidden, 0);

  // An id without a row stores the value and paints nothing.
  Validate(4);
  SetGadgetEnabled(200, 5);
  // The 5 passed in is stored as 1, whereas SetGadgetChecked keeps a 5 as it is.
  EXPECT_EQ(GadgetEnabled[200], 1);
  SetGadgetColours(200, 7, 8, 1);
  EXPECT_EQ(GadgetRecords[200].backColour, 7);
  RectI none;
  EXPECT_FALSE(PendingUpdate(4, &none));
  // Ids outside the tables are ignored.
  SetGadgetEnabled(401, 1);
  // Ids run from 1 to 400, so -3 lies below them and 401 and 1000 above. There is nothing to
  // compare afterwards.
  SetGadgetChecked(-3, 1, 1);
  SetGadgetCaption(1000, "x");
  HideGadget(0x7fff);

  // Colours repaint only with bit 0 of the flags.
  SetGadgetColours(id, Rgb(9, 9, 9), -1, 0);
  // Window 4 was last validated before the calls with id 200 and the out-of-range ids, so this
  // also shows that none of those left an update.
  EXPECT_FALSE(PendingUpdate(4, &none));
  SetGadgetColours(id, Rgb(9, 9, 9), -1, 1);
  EXPECT_TRUE(PendingUpdate(4, &none));
}

TEST_F(RegistryTest, TheMarkAreaOfACheckBoxIsItsSquareInside) {
  int id = CreateButtonGadget(4, 1, 10, 20, 50, 17, "", ButtonStyleCheckBox, 0, "", "");
  // Edges are inclusive: 20 + 17 - 1 = 36.
  ASSERT_EQ(GadgetBottom[id], 36);
  Validate(4);
  InvalidateGadgetInside(4, id);
  RectI area = Pending(4);
  // The square is inset by 3 from the left and top, and its side is the height less 6: 17 - 6 =
  // 11, so it spans 13 to 24 and 23 to 34, ends exclusive. The width of 50 plays no part.
  EXPECT_EQ(area.left, 13);
  EXPECT_EQ(area.top, 23);
  EXPECT_EQ(area.right, 24);
  EXPECT_EQ(area.bottom, 34);
  Validate(4);
  // With 0 as the second argument the mark changes without a repaint.
  ToggleGadgetChecked(id, 0);
  EXPECT_EQ(GadgetChecked[id], 1);
  RectI none;
  EXPECT_FALSE(PendingUpdate(4, &none));
  SetGadgetChecked(id, 5, 1);
  EXPECT_EQ(GadgetChecked[id], 5);  // stored as given
  EXPECT_EQ(Pending(4).right, 24);
  // Toggling 5 gives 0, so any non-zero state counts as checked.
  ToggleGadgetChecked(id, 1);
  EXPECT_EQ(GadgetChecked[id], 0);
}

TEST_F(RegistryTest, RadioGroupsAndSelection) {
  EXPECT_EQ(GetFreeRadioGroupNumber(4), 1);
  auto radio = [](WindowId window, int group) {
    return CreateButtonGadget(window, 1, 0, 0, 50, 16, "r", ButtonStyleRadio, group, "", "");
  };
  int a = radio(4, 3), b = radio(4, 1), c = radio(4, 3);
  radio(5, 2);  // another window's group
  CreateButtonGadget(4, 1, 0, 0, 50, 16, "c", ButtonStyleCheckBox, 2, "", "");  // not a radio
  // Window 4 uses groups 1 and 3. The 2 in window 5 and the 2 of the check box do not count, so 2
  // is the lowest free number.
  EXPECT_EQ(GetFreeRadioGroupNumber(4), 2);
  radio(4, 2);
  EXPECT_EQ(GetFreeRadioGroupNumber(4), 4);

  SelectRadioGadget(a, 0);
  EXPECT_EQ(GadgetChecked[a], 1);
  SelectRadioGadget(a, 0);  // already checked: stays, nothing else changes
  EXPECT_EQ(GadgetChecked[a], 1);
  EXPECT_EQ(GadgetChecked[b], 0);
  SelectRadioGadget(c, 0);
  EXPECT_EQ(GadgetChecked[a], 0);
  EXPECT_EQ(GadgetChecked[c], 1);
  EXPECT_EQ(GadgetChecked[b], 0);  // other group untouched
  // Two checked in a group: only the first in registry order is unchecked.
  GadgetChecked[a] = 1;
  int d = radio(4, 3);
  SelectRadioGadget(d, 0);
  // The search for the old selection ends at the first checked member, which is a, so c stays
  // checked beside d.
  EXPECT_EQ(GadgetChecked[a], 0);
  EXPECT_EQ(GadgetChecked[c], 1);
  EXPECT_EQ(GadgetChecked[d], 1);

  // A redrawing selection removes a hover highlight first.
  int removed = 0;
  RemoveGadgetHoverHighlight = [&]() { ++removed; };
  GadgetHoverActive = 1;
  SelectRadioGadget(b, 1);
  // The callback only counts, so it is the selection that clears GadgetHoverActive.
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(GadgetHoverActive, 0);
  // The callback refers to the local counter and must be gone before the counter is.
  RemoveGadgetHoverHighlight = nullptr;
}

TEST_F(RegistryTest, FittingShortensByTheMiddleOrTheEndOneCharacterAStep) {
  Handle dc = WindowDc(4);
  // Never fits: the rules stop at 7 and 4 characters.
  EXPECT_EQ(FitTextMiddle(dc, "ABCDEFGHIJKLMNOP", -1), "ABC...P");
  EXPECT_EQ(FitTextEnd(dc, "ABCDEFGHIJKLMNOP", -1), "A...");
  // Five characters are already fewer than the 7 at which shortening stops, so the text comes back
  // whole.
  EXPECT_EQ(FitTextMiddle(dc, "short", -1), "short");
  const std::string text = "The quick brown fox jumps over the lazy dog";
  int full = GetTextExtent(dc, text).width;
  EXPECT_EQ(FitTextMiddle(dc, text, full), text);
  int limit = full / 2;
  std::string middle = FitTextMiddle(dc, text, limit);
  ASSERT_GT(middle.size(), 7u);
  EXPECT_LE(GetTextExtent(dc, middle).width, limit);
  // "The" and the three dots take 6 places; what remains is the tail taken from the end of the
  // text.
  std::size_t tail = middle.size() - 6;
  EXPECT_EQ(middle.substr(0, 6), "The...");
  EXPECT_EQ(middle.substr(6), text.substr(text.size() - tail));
  // One character more of the tail would not have fitted.
  std::string longer = "The..." + text.substr(text.size() - tail - 1);
  EXPECT_GT(GetTextExtent(dc, longer).width, limit);
  std::string end = FitTextEnd(dc, text, limit);
  EXPECT_LE(GetTextExtent(dc, end).width, limit);
  EXPECT_EQ(end.substr(end.size() - 3), "...");
  EXPECT_EQ(end.substr(0, end.size() - 3), text.substr(0, end.size() - 3));
  // The end less 3 dots plus 1 character is size - 2, the next longer candidate, which must be too
  // wide.
  EXPECT_GT(GetTextExtent(dc, text.substr(0, end.size() - 2) + "...").width, limit);

  // The caption setters fit to the width less one UiCharWidth and leave a
  // hidden gadget's caption alone.
  int id = CreateLabelGadget(4, 0, 0, limit + UiCharWidth + 1, 20, "old", AlignLeft,
                             LabelStylePlain);
  // The right edge is inclusive, so the extra pixel in the label's width makes right less left
  // equal limit + UiCharWidth, which leaves exactly limit for the text.
  SetGadgetCaptionFitted(id, text);
  EXPECT_EQ(GadgetCaption[id], middle);
  EXPECT_EQ(GetTextFittedToGadget(id, text), middle);
  SetGadgetCaptionEllipsis(id, text);
  EXPECT_EQ(GadgetCaption[id], end);
  HideGadget(id);
  SetGadgetCaption(id, "new");
  SetGadgetCaptionFitted(id, "new");
  SetGadgetCaptionEllipsis(id, "new");
  EXPECT_EQ(GetTextFittedToGadget(id, text), middle);  // hidden or not
  ShowGadget(id);
  EXPECT_EQ(GadgetCaption[id], end);
  SetGadgetCaption(id, "new");
  EXPECT_EQ(GadgetCaption[id], "new");
}

}  // namespace
}  // namespace hv
