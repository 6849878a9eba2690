// The test seam's checks of the real widgets: input sent through Qt's own
// event path and what the widgets show.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include "platform/qt/qt_local.h"
#include "platform/testing.h"

namespace hv {

using namespace qt;

namespace {

// Keys go to the widget of the focused window, or to the active form's canvas when that window has
// none. The result is null without a backend or when neither exists.
QWidget* KeyboardWidget() {
  if (!Backend()) return nullptr;
  QWidget* widget = Backend()->Widget(FocusWindow());
  if (!widget) widget = Backend()->Canvas(ActiveForm());
  return widget;
}

// Searches depth first. The depth limit ends the search when menus contain one another, which
// would otherwise recurse without end.
QAction* FindAction(const QList<QAction*>& actions, int id, int depth) {
  if (depth > 32) return nullptr;
  for (QAction* action : actions) {
    // An entry that opens a sub menu is never the match itself; only the items inside it are
    // compared.
    if (action->menu()) {
      if (QAction* inner = FindAction(action->menu()->actions(), id, depth + 1)) return inner;
    } else if (action->data().toInt() == id) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace

// The result says that the events were delivered, not that a widget made use of them.
bool SendNativeKey(int virtualKey, int shift) {
  QWidget* widget = KeyboardWidget();
  if (!widget) return false;
  auto press = KeyEventFor(QEvent::KeyPress, virtualKey, shift);
  auto release = KeyEventFor(QEvent::KeyRelease, virtualKey, shift);
  // sendEvent() handles the event before it returns and takes no ownership, so the press is
  // complete when the release follows.
  QCoreApplication::sendEvent(widget, press.get());
  QCoreApplication::sendEvent(widget, release.get());
  return true;
}

bool SendNativeMouse(WindowId window, int action, int button, int shift, int x, int y) {
  CanvasWidget* canvas = Backend() ? Backend()->Canvas(window) : nullptr;
  if (!canvas) return false;
  // Callers give client coordinates, while Qt counts from the widget's corner. With a border of 2,
  // client point 0, 0 is widget point 2, 2.
  QPointF local(x + canvas->border(), y + canvas->border());
  QPointF global = canvas->mapToGlobal(local);
  Qt::MouseButton changed = button == ButtonLeft    ? Qt::LeftButton
                            : button == ButtonRight  ? Qt::RightButton
                            : button == ButtonMiddle ? Qt::MiddleButton
                                                     : Qt::NoButton;
  Qt::MouseButtons held;
  // Starts from the buttons held so far, so that a move during a drag still reports the button
  // being dragged with.
  int now = MouseButtonsDown();
  if (now & ButtonLeft) held |= Qt::LeftButton;
  if (now & ButtonRight) held |= Qt::RightButton;
  if (now & ButtonMiddle) held |= Qt::MiddleButton;
  QEvent::Type type = QEvent::MouseMove;
  if (action == MousePress) {
    type = QEvent::MouseButtonPress;
    // Qt's set of held buttons describes the state after the event: it contains the button just
    // pressed and lacks the one just released.
    held |= changed;
  } else if (action == MouseRelease) {
    type = QEvent::MouseButtonRelease;
    held &= ~Qt::MouseButtons(changed);
  } else if (action == MouseDoubleClick) {
    type = QEvent::MouseButtonDblClick;
    held |= changed;
  } else {
    // A move is caused by no button, so whatever the caller passed is dropped; held buttons are
    // still reported.
    changed = Qt::NoButton;
  }
  Qt::KeyboardModifiers modifiers;
  if (shift & ShiftKey) modifiers |= Qt::ShiftModifier;
  if (shift & CtrlKey) modifiers |= Qt::ControlModifier;
  if (shift & AltKey) modifiers |= Qt::AltModifier;
  QMouseEvent event(type, local, global, changed, held, modifiers);
  QCoreApplication::sendEvent(canvas, &event);
  return true;
}

bool SendNativeWheel(WindowId window, int delta, int x, int y) {
  CanvasWidget* canvas = Backend() ? Backend()->Canvas(window) : nullptr;
  if (!canvas) return false;
  QPointF local(x + canvas->border(), y + canvas->border());
  // The delta travels as Qt's vertical angle, where a usual wheel notch is 120. The pixel delta
  // stays empty, as with a plain mouse wheel.
  QWheelEvent event(local, canvas->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(canvas, &event);
  return true;
}

bool SendNativeClose(int form) {
  FormWindow* window = Backend() ? Backend()->Form(form) : nullptr;
  if (!window) return false;
  // Takes the same path as the window's close button, through closeEvent, which may refuse. True
  // therefore means that the form was asked, not that it closed.
  window->close();
  return true;
}

bool SendNativeResize(int form, int clientWidth, int clientHeight) {
  FormWindow* window = Backend() ? Backend()->Form(form) : nullptr;
  if (!window) return false;
  QMenuBar* menuBar = window->MadeMenuBar();
  // The window's height includes a visible menu bar: a client height of 300 under a bar of 25
  // needs a window of 325. A hidden bar takes no room.
  int bar = menuBar && menuBar->isVisible() ? menuBar->height() : 0;
  window->resize(clientWidth, clientHeight + bar);
  return true;
}

bool SendNativeMenuChoice(int form, int itemId) {
  FormWindow* window = Backend() ? Backend()->Form(form) : nullptr;
  if (!window) return false;
  // The order matters: pending bar changes are applied first, which may create menus, and then
  // every menu is filled. Triggering an action opens nothing, so aboutToShow would not fill them.
  Backend()->SyncMenus();
  Backend()->RefillMenus();  // as opening them would
  QMenuBar* bar = window->MadeMenuBar();
  QAction* action = bar ? FindAction(bar->actions(), itemId, 0) : nullptr;
  // Qt ignores trigger() on a disabled action, so the check is what lets the caller learn that
  // nothing was chosen.
  if (!action || !action->isEnabled()) return false;
  // Runs the handler that BuildMenu or BuildBar connected, just as a click on the item does.
  action->trigger();
  return true;
}

std::string NativeText(WindowId control) {
  // qobject_cast accepts null, so a missing backend or widget drops through the casts to the empty
  // text, as does a widget of another kind.
  QWidget* widget = Backend() ? Backend()->Widget(control) : nullptr;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return ToCodePage(edit->text());
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return ToCodePage(combo->currentText());
  if (auto* label = qobject_cast<QLabel*>(widget)) return ToCodePage(label->text());
  if (auto* button = qobject_cast<QPushButton*>(widget)) return ToCodePage(button->text());
  return "";
}

int NativeValue(WindowId control) {
  QWidget* widget = Backend() ? Backend()->Widget(control) : nullptr;
  // A combo box or list without a selection gives -1, which sets it apart from the first entry at
  // 0.
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentIndex();
  if (auto* list = qobject_cast<QListWidget*>(widget)) return list->currentRow();
  // QAbstractSlider is the base of QScrollBar, so this branch covers scroll bars too.
  if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) return slider->value();
  if (auto* bar = qobject_cast<QProgressBar*>(widget)) return bar->value();
  return 0;
}

std::vector<std::string> NativeMenuBarTitles(int form) {
  std::vector<std::string> titles;
  FormWindow* window = Backend() ? Backend()->Form(form) : nullptr;
  if (!window) return titles;
  // Applies pending changes first, or the titles would be those of the last rebuild. Ampersands
  // that mark shortcuts are still in the texts.
  Backend()->SyncMenus();
  if (QMenuBar* bar = window->MadeMenuBar())
    for (QAction* action : bar->actions()) titles.push_back(ToCodePage(action->text()));
  return titles;
}

Colour NativePixel(WindowId window, int x, int y) {
  CanvasWidget* canvas = Backend() ? Backend()->Canvas(window) : nullptr;
  if (!canvas) return InvalidColour;
  // grab() has the widget paint itself into a pixmap, so this tests the painting and does not
  // depend on other windows covering it.
  QImage image = canvas->grab().toImage();
  QPoint p(x + canvas->border(), y + canvas->border());
  if (!image.rect().contains(p)) return InvalidColour;
  return FromQColor(image.pixelColor(p));
}

SizeI NativeClientSize(int form) {
  CanvasWidget* canvas = Backend() ? Backend()->Canvas(form) : nullptr;
  if (!canvas) return {};
  return {canvas->width(), canvas->height()};
}

PointI NativeClientOrigin(int form) {
  CanvasWidget* canvas = Backend() ? Backend()->Canvas(form) : nullptr;
  if (!canvas) return {};
  // Gives the screen position of client point 0, 0, which lies inside the border.
  const QPoint origin = canvas->mapToGlobal(QPoint(canvas->border(), canvas->border()));
  return {origin.x(), origin.y()};
}

int NativeTransientOwner(int form) {
  FormWindow* window = Backend() ? Backend()->Form(form) : nullptr;
  // A widget has no window handle until its native window is being made, so a form not yet created
  // counts as having no owner.
  if (!window || !window->windowHandle()) return 0;
  const QWindow* owner = window->windowHandle()->transientParent();
  // X11 desktops honour the tie only for these kinds of window.
  const Qt::WindowType type = window->windowHandle()->type();
  if (!owner || (type != Qt::Dialog && type != Qt::Tool)) return 0;
  // Qt knows only the native owner, so the forms are searched for the one with that handle. An
  // owner that is not a form gives 0.
  for (const auto& [number, record] : win::Forms()) {
    FormWindow* candidate = Backend()->Form(number);
    if (candidate && candidate->windowHandle() == owner) return number;
  }
  return 0;
}

bool NativeMaximised(int form) {
  FormWindow* window = Backend() ? Backend()->Form(form) : nullptr;
  return window && window->isMaximized();
}

bool NativeWindowMade(int form) {
  FormWindow* window = Backend() ? Backend()->Form(form) : nullptr;
  // The last handle() is the platform's own window. The QWindow can exist before it does, so both
  // have to be checked.
  return window && window->windowHandle() && window->windowHandle()->handle();
}

bool NativeVisible(int form) {
  FormWindow* window = Backend() ? Backend()->Form(form) : nullptr;
  // Asks both the widget and its native window, as either could be shown without the other.
  return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isVisible();
}

}  // namespace hv
