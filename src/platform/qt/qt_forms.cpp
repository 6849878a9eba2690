// The canvas widgets that show the model's bitmaps and the form windows
// around them; the desktop's input on them becomes the model's input.
//
// Contents: canvas widgets / form windows

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include "platform/qt/qt_local.h"
#include "platform/system.h"
#include "platform/testing.h"

namespace hv::qt {

// ---- Canvas widgets ----------------------------------------------------------

CanvasWidget::CanvasWidget(WindowId window, QWidget* parent) : QWidget(parent), window_(window) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(IsFormId(window) ? Qt::StrongFocus : Qt::ClickFocus);
}

int CanvasWidget::border() const { return IsFormId(window_) ? 0 : ControlBorderWidth(window_); }

// Tab is a key like any other here, not the desktop's focus chain.
bool CanvasWidget::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  int b = border();
  if (b) {
    // A sunken one-pixel edge, as the program's frames expect around them.
    painter.setPen(ToQColor(GetSystemColour(ColourButtonShadow)));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(ToQColor(GetSystemColour(ColourButtonHighlight)));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
  Handle bitmap = WindowBitmap(window_);
  std::uint32_t* pixels = BitmapPixels(bitmap);
  SizeI size = BitmapSize(bitmap);
  SizeI client = ClientSize(window_);
  if (!pixels || client.width <= 0 || client.height <= 0) return;
  // The bitmap's rows are shown as they are, without a copy.
  QImage image(reinterpret_cast<const uchar*>(pixels), size.width, size.height,
               qsizetype(size.width) * 4, QImage::Format_RGB32);
  QRect area = event->rect().intersected(QRect(b, b, client.width, client.height));
  if (area.isEmpty()) return;
  painter.drawImage(area, image, area.translated(-b, -b));
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (IsFormId(window_)) win::InputClientResized(window_, width(), height());
}

// A form's client area moves inside its window when the menu bar comes or
// goes: the model's client origin must follow, or every pointer position
// would be read that far off.
void CanvasWidget::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!IsFormId(window_)) return;
  if (auto* form = dynamic_cast<FormWindow*>(QWidget::window())) form->ReportPlace();
}

void CanvasWidget::Mouse(QMouseEvent* event, int action) {
  int b = border();
  QPointF p = event->position() - QPointF(b, b);
  QPoint global = event->globalPosition().toPoint();
  win::InputCursor({global.x(), global.y()});
  win::InputMouse(window_, action, ButtonOf(event->button()), ButtonsOf(event->buttons()),
                  ShiftOf(event->modifiers()), float(p.x()), float(p.y()));
  event->accept();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
  if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
  Mouse(event, MousePress);
}
void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) { Mouse(event, MouseRelease); }
void CanvasWidget::mouseMoveEvent(QMouseEvent* event) { Mouse(event, MouseMotion); }
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) { Mouse(event, MouseDoubleClick); }

// Wheels that report fractions of a notch are summed to whole notches: the
// program steps lists by one entry per message.
void CanvasWidget::wheelEvent(QWheelEvent* event) {
  int delta = event->angleDelta().y();
  if (delta == 0) {
    event->ignore();
    return;
  }
  wheelRest_ += delta;
  int notches = wheelRest_ / WheelNotch;
  wheelRest_ -= notches * WheelNotch;
  event->accept();
  if (notches == 0) return;
  int buttons = ButtonsOf(event->buttons());
  int shift = ShiftOf(event->modifiers());
  int keys = ((buttons & ButtonLeft) ? WheelLeft : 0) | ((buttons & ButtonRight) ? WheelRight : 0) |
             ((buttons & ButtonMiddle) ? WheelMiddle : 0) | ((shift & ShiftKey) ? WheelShift : 0) |
             ((shift & CtrlKey) ? WheelCtrl : 0);
  int b = border();
  QPointF p = event->position() - QPointF(b, b);
  win::InputWheel(window_, keys, notches * WheelNotch, float(p.x()), float(p.y()));
}

void CanvasWidget::keyPressEvent(QKeyEvent* event) {
  int vk = VirtualKeyOf(event);
  int shift = ShiftOf(event->modifiers());
  win::InputKey(window_, true, vk, shift, event->isAutoRepeat(), CharacterOf(event, vk, shift), 0);
  event->accept();
}

void CanvasWidget::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  if (event->isAutoRepeat()) return;  // the desktop repeats key-downs only
  win::InputKey(window_, false, VirtualKeyOf(event), ShiftOf(event->modifiers()), false, 0, 0);
}

void CanvasWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (event->reason() != Qt::PopupFocusReason) win::InputFocus(window_, true);
}

void CanvasWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // A menu or a list opening over the window leaves the keyboard where it is.
  if (event->reason() != Qt::PopupFocusReason) win::InputFocus(window_, false);
}

// ---- Form windows ------------------------------------------------------------

FormWindow::FormWindow(int number, QWidget* owner) : QMainWindow(owner), number_(number) {
  canvas_ = new CanvasWidget(number, this);
  setCentralWidget(canvas_);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAcceptDrops(true);
  ApplyStyle();
}

void FormWindow::ApplyStyle() {
  win::FormRecord* form = win::FindForm(number_);
  if (!form) return;
  setWindowTitle(FromCodePage(form->title));
  QPalette palette = canvas_->palette();
  palette.setColor(QPalette::Window, ToQColor(form->canvas.background));
  canvas_->setPalette(palette);
  // Only the form's own contents: a disabled owner keeps its owned windows
  // (the dialog of a modal loop) working.
  canvas_->setEnabled(form->enabled);
  if (QMenuBar* bar = MadeMenuBar()) bar->setEnabled(form->enabled);
  if (form->style == appliedStyle_ && form->owner == appliedOwner_) return;
  appliedStyle_ = form->style;
  appliedOwner_ = form->owner;
  unsigned style = form->style;
  Qt::WindowFlags flags;
  if (style & FormBorderless) {
    flags = (style & FormNoActivate) ? Qt::ToolTip : Qt::Tool;
    flags |= Qt::FramelessWindowHint;
  } else {
    // An owned window is a dialog to the desktop: X11 desktops keep only
    // dialogs and tool windows above the window they belong to.
    flags = (style & FormToolWindow) ? Qt::Tool : form->owner != 0 ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (style & FormMinimiseBox) flags |= Qt::WindowMinimizeButtonHint;
    if (style & FormMaximiseBox) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (style & FormTopmost) flags |= Qt::WindowStaysOnTopHint;
  if (style & FormNoActivate) flags |= Qt::WindowDoesNotAcceptFocus;
  bool wasVisible = isVisible();
  FormWindow* owner = Backend()->Form(form->owner);
  setParent(owner, flags);
  setAttribute(Qt::WA_ShowWithoutActivating, (style & FormNoActivate) != 0);
  if (windowHandle()) TieToOwner();
  if (wasVisible) show();
}

// An owned window is transient for its owner's native window, so that the
// desktop keeps it above the owner: a dialog sent behind its disabled main
// window would leave the program looking frozen. Qt sets this only when the
// owner's native window already exists as the window is made, so it is set
// again whenever the window is shown.
void FormWindow::TieToOwner() {
  win::FormRecord* form = win::FindForm(number_);
  FormWindow* owner = form ? Backend()->Form(form->owner) : nullptr;
  if (!owner) return;
  owner->winId();
  winId();
  if (windowHandle() && owner->windowHandle() && windowHandle()->transientParent() != owner->windowHandle())
    windowHandle()->setTransientParent(owner->windowHandle());
}

// The client area gets the model's size exactly; the desktop adds its own
// frame around it.
void FormWindow::ApplyGeometry() {
  win::FormRecord* form = win::FindForm(number_);
  if (!form || form->maximised || form->minimised) return;
  int barHeight = form->menuBar ? menuBar()->sizeHint().height() : 0;
  QSize size(form->client.width, form->client.height + barHeight);
  if (form->style & FormSizable) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size);
  } else {
    setFixedSize(size);
  }
  move(form->outer.left, form->outer.top);
}

void FormWindow::ReportPlace() {
  if (!isVisible()) return;
  QPoint origin = canvas_->mapToGlobal(QPoint(0, 0));
  QPoint outer = pos();  // the frame's corner
  win::InputFormMoved(number_, {origin.x(), origin.y()}, {outer.x(), outer.y()});
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The program decides: its Close handler may refuse, and closes the form
  // itself when it agrees.
  event->ignore();
  win::InputClose(number_);
}

void FormWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    win::InputActivate(number_, isActiveWindow());
  } else if (event->type() == QEvent::WindowStateChange) {
    win::InputFormState(number_, isMinimized(), isMaximized());
  }
}

void FormWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  ReportPlace();
}

// Keys reach the window itself when nothing in it has the keyboard.
void FormWindow::keyPressEvent(QKeyEvent* event) {
  int vk = VirtualKeyOf(event);
  int shift = ShiftOf(event->modifiers());
  win::InputKey(number_, true, vk, shift, event->isAutoRepeat(), CharacterOf(event, vk, shift), 0);
}

void FormWindow::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat())
    win::InputKey(number_, false, VirtualKeyOf(event), ShiftOf(event->modifiers()), false, 0, 0);
}

namespace {
bool CarriesFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return true;
  return false;
}
}  // namespace

void FormWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (FormAcceptsDrops(number_) && WindowEnabled(number_) && CarriesFile(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void FormWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (FormAcceptsDrops(number_) && CarriesFile(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void FormWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> uris;
  for (const QUrl& url : event->mimeData()->urls())
    uris.push_back(url.toString(QUrl::FullyEncoded).toStdString());
  win::InputDrop(number_, uris);
  event->acceptProposedAction();
}

}  // namespace hv::qt
