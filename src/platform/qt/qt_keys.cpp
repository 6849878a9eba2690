// Conversions between Qt and the model: texts, colours, modifiers, buttons,
// keys and pointer shapes.
//
// Contents: texts and colours / modifiers and buttons / keys / pointers

#include <QFile>

#include "platform/qt/qt_local.h"
#include "platform/testing.h"

namespace hv::qt {

// ---- Texts and colours -------------------------------------------------------

QString FromCodePage(const std::string& text) {
  QString out;
  out.reserve(int(text.size()));
  // The loop variable is unsigned, so bytes from 0x80 up reach the table as 128 to 255 and not as
  // negative numbers. Each byte gives exactly one QChar.
  for (unsigned char byte : text) out += QChar(char16_t(CodePageToUnicode(byte)));
  return out;
}

// Looks up each UTF-16 unit by itself, so a character made of a surrogate pair takes two bytes of
// the result.
std::string ToCodePage(const QString& text) {
  std::string out;
  out.reserve(std::size_t(text.size()));
  for (QChar c : text) {
    int byte = win::CodePageFromUnicode(char32_t(c.unicode()));
    // A negative result means the code page has no such character. The question mark keeps the
    // text's length and the positions of the characters after it.
    out += byte < 0 ? '?' : char(byte);
  }
  return out;
}

// Paths go through QFile's file name encoding and not through the code page above. With the code
// page, a name holding other characters would come back with question marks and no longer open the
// file.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The model's colour has only three channels: this direction gives an opaque QColor, and the way
// back drops any alpha.
QColor ToQColor(Colour colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }
Colour FromQColor(const QColor& colour) { return Rgb(colour.red(), colour.green(), colour.blue()); }

// ---- Modifiers and buttons ---------------------------------------------------

int ShiftOf(Qt::KeyboardModifiers modifiers) {
  // Other modifiers, such as Meta and the keypad flag, are left out. VirtualKeyOf reads the keypad
  // flag from the event itself.
  return ((modifiers & Qt::ShiftModifier) ? ShiftKey : 0) |
         ((modifiers & Qt::ControlModifier) ? CtrlKey : 0) |
         ((modifiers & Qt::AltModifier) ? AltKey : 0);
}

// Translates the one button that caused an event. Further buttons, such as back and forward, give
// 0.
int ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return ButtonLeft;
    case Qt::RightButton: return ButtonRight;
    case Qt::MiddleButton: return ButtonMiddle;
    default: return 0;
  }
}

int ButtonsOf(Qt::MouseButtons buttons) {
  // Translates the set of buttons held down, so several bits can be set at once.
  return ((buttons & Qt::LeftButton) ? ButtonLeft : 0) |
         ((buttons & Qt::RightButton) ? ButtonRight : 0) |
         ((buttons & Qt::MiddleButton) ? ButtonMiddle : 0);
}

// ---- Keys --------------------------------------------------------------------

namespace {

// The table is searched in both directions and the first match wins. VirtualKeyOf may find several
// Qt keys with one virtual key, but QtKeyOf returns the earliest row: VkTab gives Key_Tab and not
// Key_Backtab. Add an alias after the row of its main key.
struct KeyPair {
  int qtKey;
  int virtualKey;
};

// Keys whose virtual key does not follow from a range. The shifted US
// symbols map to the key that types them, as the desktop's virtual keys do.
constexpr KeyPair KeyTable[] = {
    {Qt::Key_Backspace, VkBack},       {Qt::Key_Tab, VkTab},
    {Qt::Key_Backtab, VkTab},          {Qt::Key_Return, VkReturn},
    {Qt::Key_Enter, VkReturn},         {Qt::Key_Shift, VkShift},
    {Qt::Key_Control, VkControl},      {Qt::Key_Alt, VkMenu},
    {Qt::Key_AltGr, VkMenu},           {Qt::Key_Pause, VkPause},
    {Qt::Key_CapsLock, VkCapital},     {Qt::Key_Escape, VkEscape},
    {Qt::Key_Space, VkSpace},          {Qt::Key_PageUp, VkPrior},
    {Qt::Key_PageDown, VkNext},        {Qt::Key_End, VkEnd},
    {Qt::Key_Home, VkHome},            {Qt::Key_Left, VkLeft},
    {Qt::Key_Up, VkUp},                {Qt::Key_Right, VkRight},
    {Qt::Key_Down, VkDown},            {Qt::Key_Print, VkSnapshot},
    {Qt::Key_Insert, VkInsert},        {Qt::Key_Delete, VkDelete},
    {Qt::Key_NumLock, VkNumLock},      {Qt::Key_ScrollLock, VkScroll},
    {Qt::Key_Semicolon, VkOemSemicolon}, {Qt::Key_Colon, VkOemSemicolon},
    {Qt::Key_Equal, VkOemPlus},        {Qt::Key_Plus, VkOemPlus},
    {Qt::Key_Comma, VkOemComma},       {Qt::Key_Less, VkOemComma},
    {Qt::Key_Minus, VkOemMinus},       {Qt::Key_Underscore, VkOemMinus},
    {Qt::Key_Period, VkOemPeriod},     {Qt::Key_Greater, VkOemPeriod},
    {Qt::Key_Slash, VkOemSlash},       {Qt::Key_Question, VkOemSlash},
    {Qt::Key_QuoteLeft, VkOemTilde},   {Qt::Key_AsciiTilde, VkOemTilde},
    {Qt::Key_BracketLeft, VkOemOpenBracket}, {Qt::Key_BraceLeft, VkOemOpenBracket},
    {Qt::Key_Backslash, VkOemBackslash}, {Qt::Key_Bar, VkOemBackslash},
    {Qt::Key_BracketRight, VkOemCloseBracket}, {Qt::Key_BraceRight, VkOemCloseBracket},
    {Qt::Key_Apostrophe, VkOemQuote},  {Qt::Key_QuoteDbl, VkOemQuote},
    {Qt::Key_Exclam, '1'},             {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},         {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},            {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},          {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},          {Qt::Key_ParenRight, '0'},
};

// Keys of the number pad have virtual keys of their own.
int KeypadKey(int qtKey) {
  // Key_7 on the pad gives VkNumpad0 + 7, where the same Qt key on the main block gives '7'.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VkNumpad0 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk: return VkMultiply;
    case Qt::Key_Plus: return VkAdd;
    case Qt::Key_Minus: return VkSubtract;
    case Qt::Key_Period: return VkDecimal;
    // Some layouts type a comma with the pad's decimal key, so both spellings share VkDecimal.
    // QtKeyOf tries only the period and so turns VkDecimal into Key_Period.
    case Qt::Key_Comma: return VkDecimal;
    case Qt::Key_Slash: return VkDivide;
    case Qt::Key_Enter: return VkReturn;
    // With 0 the caller goes on to the ordinary tables. That is how Home on the pad, which Qt also
    // marks as a keypad key, still becomes VkHome.
    default: return 0;
  }
}

// The inverse of VirtualKeyOf. It reports through keypad whether the event needs the keypad flag
// to be translated back to the same virtual key.
int QtKeyOf(int virtualKey, bool* keypad) {
  *keypad = false;
  // Letters, digits and function keys are consecutive in both numberings, so an offset is enough:
  // 'C' is 'A' + 2 and gives Key_A + 2, which is Key_C.
  if (virtualKey >= 'A' && virtualKey <= 'Z') return Qt::Key_A + (virtualKey - 'A');
  if (virtualKey >= '0' && virtualKey <= '9') return Qt::Key_0 + (virtualKey - '0');
  if (virtualKey >= VkF1 && virtualKey <= VkF12) return Qt::Key_F1 + (virtualKey - VkF1);
  if (virtualKey >= VkNumpad0 && virtualKey <= VkDivide) {
    *keypad = true;
    // Runs the candidates through KeypadKey instead of keeping a second table, so the two
    // directions cannot drift apart. A virtual key in this range that no candidate yields returns
    // 0, with keypad left true.
    for (int key : {int(Qt::Key_0), int(Qt::Key_1), int(Qt::Key_2), int(Qt::Key_3),
                    int(Qt::Key_4), int(Qt::Key_5), int(Qt::Key_6), int(Qt::Key_7),
                    int(Qt::Key_8), int(Qt::Key_9), int(Qt::Key_Asterisk), int(Qt::Key_Plus),
                    int(Qt::Key_Minus), int(Qt::Key_Period), int(Qt::Key_Slash)})
      if (KeypadKey(key) == virtualKey) return key;
    return 0;
  }
  for (const KeyPair& pair : KeyTable)
    if (pair.virtualKey == virtualKey) return pair.qtKey;
  return 0;
}

}  // namespace

int VirtualKeyOf(const QKeyEvent* event) {
  int key = event->key();
  // The pad has to be asked first: its digits have the same Qt key codes as the main block, and
  // the digit range below would turn them into '0' to '9'.
  if (event->modifiers() & Qt::KeypadModifier) {
    int pad = KeypadKey(key);
    if (pad) return pad;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VkF1 + (key - Qt::Key_F1);
  // Reached by keys outside the three ranges and by keypad keys that KeypadKey did not know.
  for (const KeyPair& pair : KeyTable)
    if (pair.qtKey == key) return pair.virtualKey;
  return 0;
}

// The checks run from the strongest rule to the weakest: Alt, Ctrl, the keys with a fixed
// character, and only then the text that the layout produced.
int CharacterOf(const QKeyEvent* event, int virtualKey, int shift) {
  // This comes before the Ctrl test, so Ctrl and Alt together type nothing either.
  if (shift & AltKey) return 0;
  // Control characters come from the key, whatever text the desktop gives.
  if (shift & CtrlKey) return CharacterOfKey(virtualKey, shift);
  // These four do not depend on the event's text. Shift+Tab arrives as Key_Backtab, which the
  // table maps to VkTab, so it gives 9 as well.
  switch (virtualKey) {
    case VkReturn: return 13;
    case VkEscape: return 27;
    case VkBack: return 8;
    case VkTab: return 9;
    default: break;
  }
  QString text = event->text();
  // Only the first UTF-16 unit counts. Control characters and DEL are dropped here because the
  // wanted ones were already answered above.
  if (text.isEmpty() || text[0].unicode() < 32 || text[0].unicode() == 127) return 0;
  int byte = win::CodePageFromUnicode(char32_t(text[0].unicode()));
  // A character outside the code page types nothing, unlike in ToCodePage, where it becomes a
  // question mark.
  return byte < 0 ? 0 : byte;
}

std::unique_ptr<QKeyEvent> KeyEventFor(QEvent::Type type, int virtualKey, int shift) {
  bool keypad = false;
  int key = QtKeyOf(virtualKey, &keypad);
  Qt::KeyboardModifiers modifiers;
  if (shift & ShiftKey) modifiers |= Qt::ShiftModifier;
  if (shift & CtrlKey) modifiers |= Qt::ControlModifier;
  if (shift & AltKey) modifiers |= Qt::AltModifier;
  // Without this flag VkNumpad0 + 3, sent as Key_3, would be read back by VirtualKeyOf as '3'.
  if (keypad) modifiers |= Qt::KeypadModifier;
  int character = CharacterOfKey(virtualKey, shift);
  QString text;
  // The cast keeps characters above 127 positive for the table. A key without a character leaves
  // the text empty, and CharacterOf then finds nothing to type.
  if (character > 0) text = QString(QChar(char16_t(CodePageToUnicode((unsigned char)character))));
  return std::make_unique<QKeyEvent>(type, key, modifiers, text);
}

// ---- Pointers ----------------------------------------------------------------

Qt::CursorShape CursorOf(int pointer) {
  switch (pointer) {
    case PointerCross: return Qt::CrossCursor;
    case PointerIBeam: return Qt::IBeamCursor;
    case PointerSizeAll: return Qt::SizeAllCursor;
    // Qt names the diagonals by their slope: BDiag runs like a slash, from north-east to
    // south-west, and FDiag like a backslash.
    case PointerSizeNeSw: return Qt::SizeBDiagCursor;
    case PointerSizeNS: return Qt::SizeVerCursor;
    case PointerSizeNwSe: return Qt::SizeFDiagCursor;
    case PointerSizeWE: return Qt::SizeHorCursor;
    case PointerUpArrow: return Qt::UpArrowCursor;
    case PointerBusy: return Qt::WaitCursor;
    case PointerNoDrop: return Qt::ForbiddenCursor;
    case PointerArrowBusy: return Qt::BusyCursor;
    case PointerArrowQuestion: return Qt::WhatsThisCursor;
    case PointerSizeAllArrows: return Qt::SizeAllCursor;
    // Unknown values fall back to the plain arrow, so callers need not check the range.
    default: return Qt::ArrowCursor;
  }
}

}  // namespace hv::qt
