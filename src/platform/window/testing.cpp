// The test seam: input injected through the same entry points the backend
// uses, the reset between tests and the reading back of pixels.

#include "platform/testing.h"

#include "platform/dialogs.h"
#include "platform/window/window_local.h"

namespace hv {

using namespace win;

// Turns test calls into the Input* calls that the backend makes for real input, so both take the
// same path into the event queue. Mouse calls first find the surface under the point and work out
// the buttons held afterwards; key calls derive the typed character from a US layout. Selections
// and scrolls are also reported to the backend, which did not cause them and must be told to show
// them. The reset, meant to run between tests, goes through each part of the model, then clears
// the dialog responder and takes the dialog log.
void ResetWindowing() {
  ResetForms();
  ResetControls();
  ResetMenus();
  ResetEvents();
  ResetInput();
  SetDialogResponder(nullptr);
  TakeDialogLog();
}

// ---- Mouse -------------------------------------------------------------------

namespace {

// The innermost visible surface control under a client point, with the
// point in its own client coordinates.
WindowId HitChild(WindowId window, float* x, float* y) {
  // Each turn goes down one level and ends when no child of the current window holds the point.
  // Among overlapping siblings the lowest id wins, as the map is walked in id order.
  for (bool found = true; found;) {
    found = false;
    for (auto& [id, control] : Controls()) {
      if (control.parent != window || !control.visible || control.kind != ControlSurface)
        continue;
      // The right and bottom edges are outside, so a point on the seam of two adjoining controls
      // belongs to one only.
      if (*x >= float(control.rect.left) && *x < float(control.rect.right) &&
          *y >= float(control.rect.top) && *y < float(control.rect.bottom)) {
        // The rectangle includes the border, but client coordinates start inside it. With left 10
        // and border 2, x 15 becomes 3, while x 11, on the border, becomes -1.
        int border = ControlBorderWidth(id);
        *x -= float(control.rect.left + border);
        *y -= float(control.rect.top + border);
        window = id;
        found = true;
        break;
      }
    }
  }
  return window;
}

// Buttons come from the current mouse state, but Shift and Ctrl from the caller's argument.
int WheelKeyState(int shift) {
  int buttons = MouseButtonsDown();
  return ((buttons & ButtonLeft) ? WheelLeft : 0) | ((buttons & ButtonRight) ? WheelRight : 0) |
         ((buttons & ButtonMiddle) ? WheelMiddle : 0) | ((shift & ShiftKey) ? WheelShift : 0) |
         ((shift & CtrlKey) ? WheelCtrl : 0);
}

}  // namespace

void InjectMouse(WindowId window, int action, int button, int shift, float x, float y,
                 bool hitChildren) {
  if (hitChildren) window = HitChild(window, &x, &y);
  // InputMouse wants the buttons as they are after the event. With left down, pressing right
  // reports both, and then releasing left reports right alone; a move leaves them as they were.
  int held = MouseButtonsDown();
  if (action == MousePress || action == MouseDoubleClick) held |= button;
  if (action == MouseRelease) held &= ~button;
  InputMouse(window, action, button, held, shift, x, y);
}

void InjectWheel(WindowId window, int delta, int shift, float x, float y) {
  InputWheel(window, WheelKeyState(shift), delta, x, y);
}

void InjectCursorPosition(PointI screen) { InputCursor(screen); }

// ---- Keys --------------------------------------------------------------------

int CharacterOfKey(int key, int shift) {
  bool shifted = shift & ShiftKey;
  // Tested first, so Alt together with Ctrl types nothing either.
  if (shift & AltKey) return 0;
  if (shift & CtrlKey) {
    // Ctrl with a letter gives its place in the alphabet: C is 67 - 65 + 1 = 3.
    if (key >= 'A' && key <= 'Z') return key - 'A' + 1;
    if (key == VkBack) return 127;
    if (key == VkReturn) return 10;
    if (key == VkEscape) return 27;
    return 0;
  }
  // Letter keys have the codes of the capitals, so the unshifted case is the one that needs
  // converting.
  if (key >= 'A' && key <= 'Z') return shifted ? key : key - 'A' + 'a';
  // The string lists the shifted digits from 0 to 9, so Shift+2 picks index 2, the @.
  if (key >= '0' && key <= '9') return shifted ? int(")!@#$%^&*("[key - '0']) : key;
  if (key >= VkNumpad0 && key <= VkNumpad0 + 9) return '0' + key - VkNumpad0;
  switch (key) {
    case VkSpace: return ' ';
    case VkReturn: return 13;
    case VkEscape: return 27;
    case VkBack: return 8;
    case VkTab: return 9;
    case VkMultiply: return '*';
    case VkAdd: return '+';
    case VkSubtract: return '-';
    case VkDecimal: return '.';
    case VkDivide: return '/';
    case VkOemSemicolon: return shifted ? ':' : ';';
    case VkOemPlus: return shifted ? '+' : '=';
    case VkOemComma: return shifted ? '<' : ',';
    case VkOemMinus: return shifted ? '_' : '-';
    case VkOemPeriod: return shifted ? '>' : '.';
    case VkOemSlash: return shifted ? '?' : '/';
    case VkOemTilde: return shifted ? '~' : '`';
    case VkOemOpenBracket: return shifted ? '{' : '[';
    case VkOemBackslash: return shifted ? '|' : '\\';
    case VkOemCloseBracket: return shifted ? '}' : ']';
    case VkOemQuote: return shifted ? '"' : '\'';
    default: return 0;
  }
}

// The character goes with the press only. With hold set no release follows, and the test must send
// it with InjectKeyUp. The final 0 says that there is no native key to pass on.
void InjectKey(int virtualKey, int shift, bool hold) {
  InputKey(0, true, virtualKey, shift, false, CharacterOfKey(virtualKey, shift), 0);
  if (!hold) InputKey(0, false, virtualKey, shift, false, 0, 0);
}

void InjectKeyUp(int virtualKey, int shift) { InputKey(0, false, virtualKey, shift, false, 0, 0); }

namespace {
// The key (and Shift) that types a character on a US keyboard; 0 when none.
int KeyOfCharacter(int character, int* shift) {
  *shift = 0;
  // Searches CharacterOfKey backwards instead of keeping a second table, so the two directions
  // cannot disagree.
  for (int key = 1; key < 256; ++key) {
    // The keypad comes before the punctuation keys in code order; skipping it makes + resolve to
    // Shift with VkOemPlus, not to VkAdd.
    if (key >= VkNumpad0 && key <= VkDivide) continue;
    if (CharacterOfKey(key, 0) == character) return key;
    if (CharacterOfKey(key, ShiftKey) == character) {
      *shift = ShiftKey;
      return key;
    }
  }
  return 0;
}
}  // namespace

void InjectText(const std::string& text) {
  // Unsigned, so bytes above 127 arrive as 128 to 255 and not as negative numbers.
  for (unsigned char character : text) {
    int shift = 0;
    int key = KeyOfCharacter(character, &shift);
    // The character is sent as given, even when no key types it. A line feed, which CharacterOfKey
    // yields only with Ctrl, goes out with key 0 and character 10.
    InputKey(0, true, key, shift, false, character, 0);
    InputKey(0, false, key, shift, false, 0, 0);
  }
}

// ---- Window events -----------------------------------------------------------

void InjectClose(int form) { InputClose(form); }
void InjectResize(int form, int clientWidth, int clientHeight) {
  InputClientResized(form, clientWidth, clientHeight);
}
void InjectFormState(int form, bool minimised, bool maximised) {
  InputFormState(form, minimised, maximised);
}
void InjectDrop(int form, const std::vector<std::string>& uris) { InputDrop(form, uris); }
void InjectEndSession() { InputEndSession(); }
void InjectActivate(int form) { InputActivate(form, true); }
void InjectDisplayChange() { InputDisplayChange(); }
void InjectSysColorChange() { InputSysColorChange(); }
void InjectInstanceMessage(const std::string& file) { InputInstanceMessage(file); }

// ---- Controls ----------------------------------------------------------------

namespace {
void Mirror(WindowId control) {
  if (CurrentBackend()) CurrentBackend()->ControlChanged(control);
}
}  // namespace

void InjectSelect(WindowId control, int index) {
  // Indexes outside the list are ignored, so this cannot clear a selection by passing -1.
  if (!WindowTakesInput(control) || index < 0 || index >= ItemCount(control)) return;
  InputSelect(control, index, true);
  Mirror(control);
}

void InjectListDoubleClick(WindowId control, int index) {
  if (!WindowTakesInput(control)) return;
  InputListDoubleClick(control, index);
  Mirror(control);
}

void InjectScroll(WindowId control, int value, bool tracking) {
  if (!WindowTakesInput(control)) return;
  InputScroll(control, value, tracking);
  Mirror(control);
}

void InjectButtonClick(WindowId control) { InputButtonClick(control); }

// ---- Reading back ------------------------------------------------------------

Colour WindowPixel(WindowId window, int x, int y) {
  Handle bitmap = WindowBitmap(window);
  SizeI client = ClientSize(window);
  std::uint32_t* pixels = BitmapPixels(bitmap);
  // The limits are those of the client area; a point outside it, or a window without pixels, gives
  // InvalidColour.
  if (!pixels || x < 0 || y < 0 || x >= client.width || y >= client.height)
    return InvalidColour;
  SizeI size = BitmapSize(bitmap);
  // Rows are as long as the bitmap is wide, so the offset uses its width and not the client's.
  std::uint32_t pixel = pixels[std::size_t(y) * std::size_t(size.width) + std::size_t(x)];
  // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x102030 gives 16, 32, 48. The
  // top byte is dropped.
  return Rgb(int((pixel >> 16) & 255), int((pixel >> 8) & 255), int(pixel & 255));
}

int QueuedEventCount() { return QueuedCount(); }

}  // namespace hv
