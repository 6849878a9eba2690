// The Qt backend's own classes: the form windows, the canvas widgets that
// show the model's bitmaps, and the backend object that the model calls.
// Nothing outside src/platform/qt includes this header.
//
// Contents: conversions / canvas widgets / form windows / the backend
#pragma once

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/window/window_local.h"

class QSocketNotifier;

namespace hv::qt {

// ---- Conversions -------------------------------------------------------------

// The program's 8-bit texts are in the Windows Western code page.
QString FromCodePage(const std::string& text);
std::string ToCodePage(const QString& text);
// Paths are the file system's bytes.
QString FromPath(const std::string& path);
std::string ToPath(const QString& path);
QColor ToQColor(Colour colour);
Colour FromQColor(const QColor& colour);
int ShiftOf(Qt::KeyboardModifiers modifiers);
int ButtonOf(Qt::MouseButton button);
int ButtonsOf(Qt::MouseButtons buttons);
// The virtual key of a Qt key event (0 when it has none) and the character
// it types in the program's code page (0 when none).
int VirtualKeyOf(const QKeyEvent* event);
int CharacterOf(const QKeyEvent* event, int virtualKey, int shift);
// A Qt key event that stands for a virtual key with the modifiers (tests).
std::unique_ptr<QKeyEvent> KeyEventFor(QEvent::Type type, int virtualKey, int shift);
Qt::CursorShape CursorOf(int pointer);

// ---- Canvas widgets ----------------------------------------------------------

// Shows a window's client bitmap and turns the desktop's input on it into
// the model's input. Forms use it as their central widget, surface controls
// are one each.
class CanvasWidget : public QWidget {
 public:
  CanvasWidget(WindowId window, QWidget* parent);
  WindowId window() const { return window_; }
  int border() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Mouse(QMouseEvent* event, int action);
  WindowId window_;
  int wheelRest_ = 0;
};

// ---- Form windows ------------------------------------------------------------

class FormWindow : public QMainWindow {
 public:
  FormWindow(int number, QWidget* owner);
  int number() const { return number_; }
  CanvasWidget* canvas() const { return canvas_; }
  void ApplyStyle();
  void ApplyGeometry();
  void ReportPlace();
  // Makes the native window transient for the owner's (creating both).
  void TieToOwner();
  // The menu bar when the form has had a menu, else null. A menu bar is
  // made only for a form that gets a menu: making one loads the style's
  // icons and with them every image format plugin, which the start-up
  // would otherwise pay for at the splash.
  QMenuBar* MadeMenuBar() const { return qobject_cast<QMenuBar*>(menuWidget()); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int number_;
  CanvasWidget* canvas_;
  unsigned appliedStyle_ = ~0u;
  int appliedOwner_ = -1;
};

// ---- The backend -------------------------------------------------------------

class QtBackend : public QObject, public win::Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  void FormCreated(int number) override;
  void FormDestroyed(int number) override;
  void FormChanged(int number) override;
  void FormGeometryChanged(int number) override;
  void FormShown(int number, int mode) override;
  void FormHidden(int number) override;
  void FormPrepared(int number) override;
  void ActivateForm(int number) override;
  bool FormIsForeground(int number) override;
  void FormMenuChanged(int number) override;
  void MenuChanged(MenuHandle menu) override;
  void MenuDestroyed(MenuHandle menu) override;
  int TrackPopup(MenuHandle menu, unsigned flags, int x, int y, WindowId owner,
                 const RectI* exclude) override;
  void ControlCreated(WindowId control) override;
  void ControlDestroyed(WindowId control) override;
  void ControlChanged(WindowId control) override;
  void FocusChanged(WindowId window) override;
  void FinishKey(int token, bool deliver) override;
  void ShowPixels(WindowId window, const RectI& area) override;
  void PointerChanged() override;
  PointI CursorPosition() override;
  void SetCursorPosition(PointI screen) override;
  int MouseButtons() override;
  int Modifiers() override;
  WindowId WindowAt(PointI screen) override;
  void ProcessNative(int waitMs) override;
  void Shutdown() override;

  // Registry of the widgets that stand for model windows.
  FormWindow* Form(int number) const;
  QWidget* Widget(WindowId window) const;  // canvas of a form or surface; native widget
  CanvasWidget* Canvas(WindowId window) const;
  QWidget* ParentWidgetOf(WindowId window) const;  // where a control's widget lives
  WindowId WindowOfWidget(const QWidget* widget) const;
  bool Offscreen() const { return offscreen_; }

  // A native control's key is held until the key preview decided on it.
  int HoldKey(QWidget* target, const QKeyEvent* event);
  bool Passing(QObject* target) const { return passing_ == target; }

  // Menus: the Qt menu mirroring a model menu, rebuilt when it changed.
  QMenu* MenuFor(MenuHandle menu);
  void SyncMenus();
  void RefillMenus();  // every menu from the model, as opening it does
  void MenuItemChosen(QMenu* menu, int id);

  // Runs a native modal loop (dialogs, pop-ups) while the model's windows
  // keep painting.
  void BeginModal();
  void EndModal();

  void ReportScreen();
  void WatchInstanceSocket();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SyncControl(WindowId id);
  void BuildMenu(MenuHandle handle, QMenu* menu);
  void BuildBar(int number);
  void ApplyPointers();

  bool offscreen_ = false;
  std::map<int, QPointer<FormWindow>> forms_;
  std::map<WindowId, QPointer<QWidget>> widgets_;
  std::map<const QWidget*, WindowId> windowsOfWidgets_;
  struct HeldKey {
    QPointer<QWidget> target;
    std::unique_ptr<QKeyEvent> event;
  };
  std::map<int, HeldKey> heldKeys_;
  int nextKey_ = 1;
  QObject* passing_ = nullptr;
  std::map<MenuHandle, QPointer<QMenu>> menus_;
  std::set<MenuHandle> dirtyMenus_;
  std::set<int> dirtyBars_;
  std::map<const QMenu*, int> menuForms_;  // bar menus and the form they belong to
  QMenu* tracking_ = nullptr;
  int trackedChoice_ = 0;
  QTimer wakeTimer_;
  QTimer modalPaintTimer_;
  int modalDepth_ = 0;
  bool screenOverride_ = false;
  QSocketNotifier* instanceNotifier_ = nullptr;
  int instanceFd_ = -1;
};

QtBackend* Backend();
// The dialogs of dialogs.h, shown by Qt.
void InstallDialogs();

}  // namespace hv::qt
