// A window that shows what the platform layer draws and offers: shapes,
// a gradient, text in several fonts and alignments, a menu bar with
// sub-menus, checked and greyed items, shortcuts and a bitmap sub-menu, a
// surface control with a pop-up menu, and the native controls. For looking
// at the layer on a real desktop (or under Xvfb for screenshots).
//
// platform_demo [--popup]   (--popup opens the pop-up menu at start)

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/menus.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

using namespace hv;

// Menus, the pop-up and the Cancel button all end in Command, which records the id, changes the
// grid or display state, moves the check marks and invalidates the form and the viewport.
// PaintDemo and PaintViewport then redraw everything from that shared state, so no other code has
// to draw. main builds the menus before attaching the bar, sets the event handlers, creates the
// controls and waits until the form no longer exists.
constexpr int DemoForm = 1;
// ItemRecent + 1 and ItemMirror + 1 are used as ids too, so 401 and 222 must stay free although
// they have no name here.
enum Item : int {
  ItemOpen = 3, ItemSave = 5, ItemExit = 11, ItemGrid = 20, ItemWire = 21, ItemShaded = 22,
  ItemAbout = 97, ItemBox = 121, ItemSphere = 122, ItemCone = 127, ItemTorus = 129,
  ItemRecent = 400, ItemCentre = 198, ItemDelete = 202, ItemMirror = 221,
};

// These starting values must agree with the items that BuildMenus creates as checked, because
// Command changes the marks only when an item is chosen.
bool g_grid = true;
int g_display = ItemWire;
MenuHandle g_bar = 0, g_view = 0, g_popup = 0;
WindowId g_viewport = 0, g_status = 0, g_progress = 0, g_slider = 0;
std::string g_lastCommand = "none";

// Edges are given as left, top, right, bottom, with the right and bottom ones left out of the
// fill: the gradient below draws one column of pixels with r = l + 1. The brush lives only for
// this call.
void Fill(Handle dc, int l, int t, int r, int b, Colour colour) {
  Handle brush = CreateSolidBrush(colour);
  FillRect(dc, {l, t, r, b}, brush);
  DeleteObject(brush);
}

// The update rectangle is ignored and the whole client area is drawn anew, starting with the
// background, so nothing of an earlier state is left behind.
void PaintDemo(const RectI&) {
  Handle dc = FormDc(DemoForm);
  SizeI size = ClientSize(DemoForm);
  Fill(dc, 0, 0, size.width, size.height, GetSystemColour(ColourButtonFace));

  // Lines in the pen styles and widths.
  int styles[] = {PenSolid, PenDash, PenDot, PenDashDot, PenDashDotDot};
  // Each pen is taken out of the context by selecting the old one before it is deleted, so the
  // context never holds a deleted pen. The other drawing code here keeps the same order.
  for (int i = 0; i < 5; ++i) {
    Handle pen = CreatePen(styles[i], 1, Rgb(0, 0, 128));
    Handle old = SelectObject(dc, pen);
    MoveTo(dc, 20, 20 + i * 10);
    LineTo(dc, 200, 20 + i * 10);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // The width also moves the line to the right: width 1 runs from (60, 80) to (80, 130) and width
  // 4 from (180, 80) to (200, 130).
  for (int w = 1; w <= 4; ++w) {
    Handle pen = CreatePen(PenSolid, w, Rgb(160, 0, 0));
    Handle old = SelectObject(dc, pen);
    MoveTo(dc, 20 + w * 40, 80);
    LineTo(dc, 40 + w * 40, 130);
    SelectObject(dc, old);
    DeleteObject(pen);
  }

  // Rectangle, ellipse, arc and polygon with a pen and a brush.
  Handle pen = CreatePen(PenSolid, 1, Rgb(0, 0, 0));
  Handle brush = CreateSolidBrush(Rgb(90, 160, 220));
  Handle oldPen = SelectObject(dc, pen);
  Handle oldBrush = SelectObject(dc, brush);
  Rectangle(dc, 230, 20, 330, 80);
  Ellipse(dc, 350, 20, 470, 100);
  SelectObject(dc, GetStockObject(NullBrush));
  // The box has its centre at (540, 60). The start point lies straight to the right of it and the
  // end point straight above.
  Arc(dc, 490, 20, 590, 100, 590, 60, 540, 20);
  SelectObject(dc, brush);
  PointI star[10];
  // Offsets from the centre (660, 62), with outer tips and inner corners taking turns. The first
  // tip is (660, 22); the polygon closes itself from the last point to the first.
  for (int i = 0; i < 10; ++i) {
    static const int dx[10] = {0, 12, 40, 18, 26, 0, -26, -18, -40, -12};
    static const int dy[10] = {-40, -12, -12, 6, 36, 18, 36, 6, -12, -12};
    star[i] = {660 + dx[i], 62 + dy[i]};
  }
  Polygon(dc, star, 10);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);

  // A gradient, one line of pixels at a time.
  for (int x = 0; x < 300; ++x)
    Fill(dc, 230 + x, 115, 231 + x, 145, Rgb(255 - x * 255 / 300, 80 + x / 3, x * 255 / 300));

  // Text in several fonts and alignments.
  SetBackgroundMode(dc, Transparent);
  // Heights are negative, which in the manner of Windows fonts asks for the character height and
  // not the cell height; the sample texts name the same number in pixels.
  struct Font {
    const char* family;
    int height;
    int weight;
    bool italic;
    const char* text;
  } fonts[] = {
      {"DejaVu Sans", -13, 400, false, "DejaVu Sans 13 px: the quick brown fox"},
      {"Liberation Serif", -20, 700, false, "Liberation Serif bold 20 px"},
      {"DejaVu Sans Mono", -14, 400, true, "Mono italic 14 px: 0123456789"},
      {"Arial", -16, 400, false, "Arial (its metric twin) 16 px, &mnemonic"},
  };
  // Four fonts at 30 pixels each take the rows from 160 to 280, just above the alignment samples
  // at 290. A fifth entry would run into them.
  int y = 160;
  for (const Font& f : fonts) {
    Handle font = CreateFont(f.family, f.height, f.weight, f.italic);
    Handle old = SelectObject(dc, font);
    SetTextColour(dc, Rgb(0, 0, 0));
    RectI box{20, y, 560, y + 30};
    DrawText(dc, f.text, &box, TextLeft | TextSingleLine);
    y += 30;
    SelectObject(dc, old);
    DeleteObject(font);
  }
  // This font stays selected for the alignment samples, the wrapped text and the status line, and
  // is released only at the end of the function.
  Handle font = CreateFont("DejaVu Sans", -13);
  Handle old = SelectObject(dc, font);
  const char* names[] = {"left", "centre", "right"};
  unsigned formats[] = {TextLeft, TextCentre, TextRight};
  for (int i = 0; i < 3; ++i) {
    // Frames are 20 pixels high and start every 24, so a gap of 4 separates them: 290 to 310, 314
    // to 334 and 338 to 358.
    RectI frame{20, 290 + i * 24, 300, 310 + i * 24};
    Fill(dc, frame.left, frame.top, frame.right, frame.bottom, Rgb(255, 255, 225));
    SetTextColour(dc, Rgb(0, 70, 0));
    DrawText(dc, names[i], &frame, formats[i] | TextSingleLine | TextVCentre);
  }
  SetTextColour(dc, Rgb(0, 0, 0));
  RectI wrap{320, 290, 560, 360};
  Fill(dc, wrap.left, wrap.top, wrap.right, wrap.bottom, Rgb(240, 240, 240));
  DrawText(dc, "Word-wrapped text runs over several lines inside its box and is centred.", &wrap,
           TextCentre | TextWordBreak);
  // The line is put together from the globals at each paint, so Command only has to invalidate the
  // form to bring it up to date.
  std::string status = "Display: " + std::string(g_display == ItemWire ? "wireframe" : "shaded") +
                       (g_grid ? ", grid on" : ", grid off") + "   last command: " + g_lastCommand;
  // Measured from the bottom of the client area, so the line moves with the window's height; the
  // resize handler repaints the form for that reason.
  TextOut(dc, 20, size.height - 24, status);
  SelectObject(dc, old);
  DeleteObject(font);
}

// A painter receives only the update rectangle, so the control is found through g_viewport, which
// must be set before the first paint.
void PaintViewport(const RectI&) {
  Handle dc = WindowDc(g_viewport);
  SizeI size = ClientSize(g_viewport);
  Fill(dc, 0, 0, size.width, size.height, Rgb(40, 40, 48));
  Handle pen = CreatePen(PenSolid, 1, Rgb(90, 90, 110));
  Handle old = SelectObject(dc, pen);
  if (g_grid) {
    // One line every 20 pixels, starting at the edge: a client width of 280 gives 14 vertical
    // lines, at 0 to 260.
    for (int x = 0; x < size.width; x += 20) {
      MoveTo(dc, x, 0);
      LineTo(dc, x, size.height);
    }
    for (int y = 0; y < size.height; y += 20) {
      MoveTo(dc, 0, y);
      LineTo(dc, size.width, y);
    }
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  Handle wire = CreatePen(PenSolid, 1, Rgb(255, 220, 0));
  old = SelectObject(dc, wire);
  // The brush is created in both display modes so that it can be deleted below without a test. In
  // wireframe mode the stock empty brush is selected instead, and the ball shows the grid through
  // it.
  Handle fill = CreateSolidBrush(Rgb(200, 120, 40));
  Handle oldBrush = SelectObject(dc, g_display == ItemWire ? GetStockObject(NullBrush) : fill);
  // The circle is 100 pixels wide and is placed from the middle of the client area, so it stays
  // centred at other control sizes.
  Ellipse(dc, size.width / 2 - 50, size.height / 2 - 50, size.width / 2 + 50, size.height / 2 + 50);
  SelectObject(dc, oldBrush);
  SelectObject(dc, old);
  DeleteObject(wire);
  DeleteObject(fill);
  SetBackgroundMode(dc, Transparent);
  SetTextColour(dc, Rgb(230, 230, 230));
  TextOut(dc, 6, 4, "Surface control: right-click for a pop-up");
}

// Draws a 40 by 40 picture into a bitmap through a memory context: 0 is a box, 1 a sphere, 2 a
// cone and 3 a torus, while another kind leaves the picture white. The caller receives the bitmap,
// so it is not deleted here.
Handle MenuPicture(int kind) {
  Handle bitmap = CreateBitmap(40, 40);
  Handle dc = CreateCompatibleDc(0);
  Handle oldBitmap = SelectObject(dc, bitmap);
  Fill(dc, 0, 0, 40, 40, Rgb(255, 255, 255));
  Handle brush = CreateSolidBrush(Rgb(70, 130, 200));
  Handle oldBrush = SelectObject(dc, brush);
  if (kind == 0) Rectangle(dc, 8, 8, 32, 32);
  if (kind == 1) Ellipse(dc, 6, 6, 34, 34);
  if (kind == 2) {
    PointI cone[3] = {{20, 4}, {34, 34}, {6, 34}};
    Polygon(dc, cone, 3);
  }
  if (kind == 3) {
    Ellipse(dc, 4, 12, 36, 30);
    // The hole is a smaller ellipse filled with white, the colour of the background, and not a
    // real gap.
    SelectObject(dc, GetStockObject(WhiteBrush));
    Ellipse(dc, 14, 18, 26, 24);
  }
  SelectObject(dc, oldBrush);
  // The bitmap has to leave the context before the context is deleted, because it lives on as the
  // result.
  SelectObject(dc, oldBitmap);
  DeleteObject(brush);
  DeleteDc(dc);
  return bitmap;
}

// Sub-menus are menus of their own, hung into their parent with MenuPopup; their handle then
// stands where other items have their id. Positions follow the order of the calls.
void BuildMenus() {
  g_bar = CreateMenu();
  MenuHandle file = CreatePopupMenu();
  MenuHandle recent = CreatePopupMenu();
  AppendMenu(file, MenuString, ItemOpen, "&Open...\tCtrl+O");
  AppendMenu(file, MenuString | MenuGrayed, ItemSave, "&Save\tCtrl+S");
  AppendMenu(file, MenuSeparator, 0, "");
  AppendMenu(recent, MenuString, ItemRecent, "&1 /home/user/PROJECTS/Project1.qzo");
  AppendMenu(recent, MenuString, ItemRecent + 1, "&2 /tmp/scene.qzo");
  AppendMenu(file, MenuPopup, recent, "&Recent projects");
  AppendMenu(file, MenuSeparator, 0, "");
  AppendMenu(file, MenuString, ItemExit, "E&xit");
  g_view = CreatePopupMenu();
  AppendMenu(g_view, MenuString | MenuChecked, ItemGrid, "Show &grid\tG");
  AppendMenu(g_view, MenuSeparator, 0, "");
  // Wireframe is created checked and Shaded is not, in step with the starting value of g_display.
  AppendMenu(g_view, MenuString | MenuChecked, ItemWire, "&Wireframe");
  AppendMenu(g_view, MenuString, ItemShaded, "S&haded");
  MenuHandle primitives = CreatePopupMenu();
  AppendMenu(primitives, MenuBitmap, ItemBox, "", MenuPicture(0));
  AppendMenu(primitives, MenuBitmap, ItemSphere, "", MenuPicture(1));
  // The break starts a second column, so the four pictures stand two by two.
  AppendMenu(primitives, MenuBitmap | MenuBarBreak, ItemCone, "", MenuPicture(2));
  AppendMenu(primitives, MenuBitmap, ItemTorus, "", MenuPicture(3));
  AppendMenu(g_view, MenuSeparator, 0, "");
  AppendMenu(g_view, MenuPopup, primitives, "&Primitives");
  MenuHandle help = CreatePopupMenu();
  AppendMenu(help, MenuString, ItemAbout, "&About platform demo...");
  AppendMenu(g_bar, MenuPopup, file, "&File");
  AppendMenu(g_bar, MenuPopup, g_view, "&View");
  AppendMenu(g_bar, MenuPopup, help, "&Help");
  // This menu is not part of the bar; ShowPopup opens it through its own handle.
  g_popup = CreatePopupMenu();
  MenuHandle duplicate = CreatePopupMenu();
  AppendMenu(g_popup, MenuString, ItemCentre, "Centre view on selection");
  AppendMenu(g_popup, MenuString | MenuGrayed, ItemDelete, "Delete selection\tDel");
  AppendMenu(g_popup, MenuSeparator, 0, "");
  AppendMenu(duplicate, MenuString, ItemMirror, "Mirror on X");
  AppendMenu(duplicate, MenuString, ItemMirror + 1, "Mirror on Y");
  AppendMenu(g_popup, MenuPopup, duplicate, "Duplicate selection");
}

// Handles the form's menu, the viewport's menu and the Cancel button. The id is recorded before it
// is tested, so ids without a branch of their own still appear in the status line.
void Command(int id) {
  g_lastCommand = std::to_string(id);
  // Leaves at once, since after CloseForm there is no form or viewport left to invalidate.
  if (id == ItemExit) {
    CloseForm(DemoForm);
    return;
  }
  // The state is flipped first and the mark set from it, so the two cannot drift apart.
  if (id == ItemGrid) {
    g_grid = !g_grid;
    CheckMenuItem(g_bar, ItemGrid, g_grid ? MenuChecked : MenuUnchecked);
  }
  // Both marks are set from the same id, so exactly one of the two items is checked afterwards,
  // even when the current one is chosen again.
  if (id == ItemWire || id == ItemShaded) {
    g_display = id;
    CheckMenuItem(g_bar, ItemWire, id == ItemWire ? MenuChecked : MenuUnchecked);
    CheckMenuItem(g_bar, ItemShaded, id == ItemShaded ? MenuChecked : MenuUnchecked);
  }
  if (id == ItemAbout) AlertBox("Platform demo||Drawn by the platform layer.", {"OK", "More..."}, 1, "About");
  // Both need a repaint: the form shows the last command in its status line, and the viewport
  // draws the grid and the ball.
  Invalidate(DemoForm);
  Invalidate(g_viewport);
}

// The position comes in the owner's client coordinates and is cut to whole pixels, then turned
// into screen coordinates for the menu. Either window that is passed as owner has Command as its
// menu handler.
void ShowPopup(WindowId owner, float x, float y) {
  PointI at = ClientToScreen(owner, {int(x), int(y)});
  TrackPopupMenu(g_popup, TrackLeftButton, at.x, at.y, owner);
}

// Needs the form to be open. The controls stand right of the painted samples, in columns that
// start at x = 600 and x = 750.
void BuildControls() {
  int x = 600;
  g_viewport = CreateControl(DemoForm, ControlSurface, "viewport", 1, x, 150, 280, 200, ControlBorder);
  ControlEvents view;
  view.paint = PaintViewport;
  // The pop-up opens when the right button is released, and the coordinates passed on are relative
  // to the viewport, which is therefore the owner.
  view.mouseUp = [](int button, int, float x, float y) {
    if (button == ButtonRight) ShowPopup(g_viewport, x, y);
  };
  view.menu = Command;
  SetControlEvents(g_viewport, view);

  WindowId combo = CreateControl(DemoForm, ControlCombo, "ZoomCombo", 0, x, 370, 130, 26);
  for (const char* zoom : {"25 %", "50 %", "100 %", "200 %", "400 %"}) AddItem(combo, zoom);
  SetSelectedIndex(combo, 2);
  SetComboListHeight(combo, 3);
  SetControlTooltip(combo, "Zoom of the axis views");
  WindowId edit = CreateControl(DemoForm, ControlEdit, "EBed1", 0, x + 150, 370, 130, 24, ControlNumeric);
  SetEditText(edit, "12.5");
  WindowId list = CreateControl(DemoForm, ControlList, "d9listbox", 0, x, 410, 130, 90);
  for (const char* light : {"Ambient", "Parallel", "Lamp", "Spot"}) AddItem(list, light);
  SetSelectedIndex(list, 1);
  g_slider = CreateControl(DemoForm, ControlSlider, "NaviFrameSlider", 0, x + 150, 410, 130, 30);
  SetScrollSettings(g_slider, {1, 100, 1, 5, 30});
  SetSliderTickFrequency(g_slider, 10);
  SetSliderSelection(g_slider, 20, 50);
  WindowId scroll = CreateControl(DemoForm, ControlHScroll, "d35h51Scroll", 0, x + 150, 450, 130, 17);
  SetScrollSettings(scroll, {0, 50, 1, 10, 20});
  g_progress = CreateControl(DemoForm, ControlProgress, "PhotonProgressBar", 0, x + 150, 478, 130, 18);
  SetProgressMaximum(g_progress, 100);
  SetProgressValue(g_progress, 30);
  ControlEvents sliderEvents;
  // The bar follows the slider both in its scroll and its scrolling event, as the same handler
  // serves the two. It needs no capture because g_progress is a global, set above.
  sliderEvents.scroll = [](int value) { SetProgressValue(g_progress, value); };
  sliderEvents.scrolling = sliderEvents.scroll;
  SetControlEvents(g_slider, sliderEvents);
  WindowId button = CreateControl(DemoForm, ControlButton, "PhotonProgressCancel", 0, x, 515, 130, 28);
  SetControlText(button, "&Cancel");
  ControlEvents buttonEvents;
  // Item has no value 0, so this only shows 0 as the last command and repaints.
  buttonEvents.click = []() { Command(0); };
  SetControlEvents(button, buttonEvents);
  g_status = CreateControl(DemoForm, ControlLabel, "lbl2", 0, x + 150, 515, 130, 28);
  SetControlText(g_status, "A label");
  SetLabelColours(g_status, Rgb(255, 255, 255), Rgb(0, 90, 140));
  SetLabelAlignment(g_status, LabelAlignCentre);
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument is looked at, and before the window system's start-up is given argc
  // and argv.
  bool popupAtStart = argc > 1 && std::strcmp(argv[1], "--popup") == 0;
  if (!StartWindowBackend(&argc, argv)) {
    std::fprintf(stderr, "platform_demo: no display could be opened.\n");
    return 1;
  }
  OpenForm(DemoForm, "Platform demo", 40, 30, 908, 640, FormMainStyle, 0,
           GetSystemColour(ColourButtonFace));
  // Has to come before SetFormMenu, since g_bar is 0 until the menus are built.
  BuildMenus();
  SetFormMenu(DemoForm, g_bar);
  FormEvents events;
  events.paint = PaintDemo;
  events.menu = Command;
  events.resize = []() { Invalidate(DemoForm); };
  events.mouseUp = [](int button, int, float x, float y) {
    if (button == ButtonRight) ShowPopup(DemoForm, x, y);
  };
  SetFormEvents(DemoForm, events);
  BuildControls();
  ShowForm(DemoForm);
  AcceptDrops(DemoForm, true);
  if (popupAtStart) {
    // Pending events are worked off first, so that the window has been shown before the pop-up
    // takes its screen position from the viewport.
    while (PumpEvents()) {
    }
    ShowPopup(g_viewport, 40, 40);
  }
  while (FormExists(DemoForm)) WaitEvent();
  // Reached only when the form is gone, for example after the Exit item has closed it through
  // Command.
  StopWindowBackend();
  return 0;
}
