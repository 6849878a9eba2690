// The Qt backend: the application object, the registry of widgets that
// stand for the model's windows, native controls and their values, held
// keys, pointers, the desktop's event loop, the screen and the
// single-instance socket.
//
// Contents: start and stop / registry / forms / controls / keys and focus /
// painting and pointers / mouse / event loop / screen and instance

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QFont>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QSlider>
#include <QSocketNotifier>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cstdlib>
#include <thread>

#include "platform/dialogs.h"
#include "platform/qt/qt_local.h"
#include "platform/system.h"
#include "platform/testing.h"

namespace hv {
namespace qt {

namespace {
// Set by StartWindowBackend and cleared by StopWindowBackend, so a non-null value is what counts
// as running; a second start sees it and returns true without building anything.
QtBackend* g_backend = nullptr;
// Stays null when a QApplication existed before the start: StopWindowBackend deletes only an
// application that was made here.
QApplication* g_ownApplication = nullptr;
int g_fallbackArgc = 1;
char g_fallbackName[] = "halvestra";
char* g_fallbackArgv[] = {g_fallbackName, nullptr};

// The desktop's accessibility bridge opens the session bus as the first
// window is shown, and the show waits for it: without a bus running, the
// bus library even forks to start one, and a fork costs the more the larger
// the process has grown. Opened on a thread of its own as the backend
// starts, the process's one connection is made while the start-up goes on.
std::thread g_sessionBusThread;

// May be called any number of times: after the first join the thread is no longer joinable. The
// first show, StopWindowBackend and the exit handler each call it, whichever comes first.
void JoinSessionBusThread() {
  if (g_sessionBusThread.joinable()) g_sessionBusThread.join();
}

void OpenSessionBusEarly() {
  // The joinable test also guards the assignment below: assigning to a std::thread that still runs
  // ends the process.
  if (QGuiApplication::platformName() != QLatin1String("xcb") || g_sessionBusThread.joinable()) return;
  // The connection returned is dropped on purpose. sessionBus() opens one shared connection per
  // process, and a later caller gets that same one.
  g_sessionBusThread = std::thread([] { QDBusConnection::sessionBus(); });
  // An exit before the first show (a second instance hands over its file
  // and ends) waits for the thread rather than ending under it.
  static const bool joinAtExit = std::atexit(JoinSessionBusThread) == 0;
  (void)joinAtExit;
}

// The program's fixed light theme, so the native controls look the same on
// every desktop.
QPalette ThemePalette() {
  auto c = [](int id) { return ToQColor(GetSystemColour(id)); };
  QPalette palette;
  palette.setColor(QPalette::Window, c(ColourButtonFace));
  palette.setColor(QPalette::WindowText, c(ColourWindowText));
  palette.setColor(QPalette::Base, c(ColourWindow));
  palette.setColor(QPalette::AlternateBase, c(ColourButtonFace));
  palette.setColor(QPalette::Text, c(ColourWindowText));
  palette.setColor(QPalette::Button, c(ColourButtonFace));
  palette.setColor(QPalette::ButtonText, c(ColourButtonText));
  palette.setColor(QPalette::Highlight, c(ColourHighlight));
  palette.setColor(QPalette::HighlightedText, c(ColourHighlightText));
  palette.setColor(QPalette::ToolTipBase, c(ColourInfoBackground));
  palette.setColor(QPalette::ToolTipText, c(ColourInfoText));
  palette.setColor(QPalette::Light, c(ColourButtonHighlight));
  palette.setColor(QPalette::Midlight, c(ColourLight3d));
  palette.setColor(QPalette::Mid, c(ColourButtonShadow));
  palette.setColor(QPalette::Dark, c(ColourButtonShadow));
  palette.setColor(QPalette::Shadow, c(ColourDarkShadow3d));
  // setColor without a group sets the role for every group, so the grey for disabled text has to
  // be written after the colours above, or they would overwrite it.
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, c(ColourGreyText));
  return palette;
}
// A slider that also shows its selection range as a band along the groove,
// as the animation editor's frame slider marks the frames to play.
class SelectionSlider : public QSlider {
 public:
  SelectionSlider(WindowId id, Qt::Orientation orientation, QWidget* parent)
      : QSlider(orientation, parent), id_(id) {}

 protected:
  // Draws the ordinary slider first and the band on top. The selection is read from the model at
  // each paint, not stored here, so a change to it needs an update() of the widget, which
  // SyncControl gives.
  void paintEvent(QPaintEvent* event) override {
    QSlider::paintEvent(event);
    int start = 0, length = 0;
    GetSliderSelection(id_, &start, &length);
    // No selection, or a range with no extent to map positions onto: the plain slider is enough.
    if (length <= 0 || maximum() <= minimum()) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    bool horizontal = orientation() == Qt::Horizontal;
    // The handle's centre travels the groove less one handle length, so positions are mapped onto
    // that span and shifted by half a handle when the band is placed. With a groove 200 wide, a
    // handle of 10 and a range of 0 to 100, the span is 190; a start of 20 and length of 30 give a
    // = 38 and b = 95, a band 57 wide starting 43 from the groove's left.
    int span = horizontal ? groove.width() - handle.width() : groove.height() - handle.height();
    // Both ends are clamped, so a selection that reaches outside the range is cut to it: a start
    // of -5 with length 10 in a range from 0 marks 0 to 5.
    int first = std::clamp(start, minimum(), maximum());
    int last = std::clamp(start + length, minimum(), maximum());
    int a = QStyle::sliderPositionFromValue(minimum(), maximum(), first, span, option.upsideDown);
    int b = QStyle::sliderPositionFromValue(minimum(), maximum(), last, span, option.upsideDown);
    // With upsideDown set, larger values have smaller positions and the two ends come out
    // reversed.
    if (a > b) std::swap(a, b);
    // Beside the groove, so that the style's own fill up to the value stays
    // apart from it.
    QRect band = horizontal ? QRect(groove.left() + handle.width() / 2 + a, handle.bottom() + 1,
                                    std::max(b - a, 1), 3)
                            : QRect(handle.right() + 1, groove.top() + handle.height() / 2 + a, 3,
                                    std::max(b - a, 1));
    QPainter painter(this);
    painter.fillRect(band, palette().color(QPalette::Highlight));
  }

 private:
  WindowId id_;
};

}  // namespace

QtBackend* Backend() { return g_backend; }

// ---- Registry ----------------------------------------------------------------

QtBackend::QtBackend() {
  // Read once: it decides whether the cursor, modifier and hit-test queries below ask the model or
  // the desktop. The platform name is known only once the application exists, so the backend must
  // be made after it.
  offscreen_ = QGuiApplication::platformName() == QLatin1String("offscreen");
  // Ends a blocking wait in ProcessNative; it needs no slot, since the timer event itself wakes
  // the loop.
  wakeTimer_.setSingleShot(true);
  // Runs only between BeginModal and EndModal and delivers the model's pending paints about 33
  // times a second while it does.
  modalPaintTimer_.setInterval(30);
  QObject::connect(&modalPaintTimer_, &QTimer::timeout, [] { win::DispatchPendingPaints(); });
  QObject::connect(qApp, &QGuiApplication::commitDataRequest,
                   [](QSessionManager&) { win::InputEndSession(); });
  // The metrics are updated before the model hears of the change, so whatever reacts to it reads
  // the new sizes.
  auto screenChanged = [this]() {
    ReportScreen();
    win::InputDisplayChange();
  };
  QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, this, screenChanged);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    QObject::connect(screen, &QScreen::geometryChanged, this, screenChanged);
}

// The notifier is made without a parent, so nothing else deletes it; deleting null is harmless
// when no socket was watched.
QtBackend::~QtBackend() { delete instanceNotifier_; }

// Null for an unknown number, and also for an entry whose window pointer is empty, so callers test
// the result before each use.
FormWindow* QtBackend::Form(int number) const {
  auto it = forms_.find(number);
  return it == forms_.end() ? nullptr : it->second.data();
}

QWidget* QtBackend::Widget(WindowId window) const {
  auto it = widgets_.find(window);
  return it == widgets_.end() ? nullptr : it->second.data();
}

// A form's drawing area is its canvas, not the top-level window. Of the controls only
// ControlSurface is made as a CanvasWidget, so the kind test is what makes the static_cast below
// valid.
CanvasWidget* QtBackend::Canvas(WindowId window) const {
  if (IsFormId(window)) {
    FormWindow* form = Form(window);
    return form ? form->canvas() : nullptr;
  }
  win::ControlRecord* control = win::FindControlRecord(window);
  if (!control || control->kind != ControlSurface) return nullptr;
  return static_cast<CanvasWidget*>(Widget(window));
}

// Null for a form, which has no control record, and for a control whose parent is neither a form
// nor a surface: only those two can hold children.
QWidget* QtBackend::ParentWidgetOf(WindowId window) const {
  win::ControlRecord* control = win::FindControlRecord(window);
  return control ? Canvas(control->parent) : nullptr;
}

WindowId QtBackend::WindowOfWidget(const QWidget* widget) const {
  // Climbs to the nearest registered ancestor, so a hit on an inner widget, such as the viewport
  // of a list, yields the control it belongs to. The result is 0 when no ancestor is registered.
  for (; widget; widget = widget->parentWidget()) {
    auto it = windowsOfWidgets_.find(widget);
    if (it != windowsOfWidgets_.end()) return it->second;
  }
  return 0;
}

// ---- Forms -------------------------------------------------------------------

void QtBackend::FormCreated(int number) {
  win::FormRecord* record = win::FindForm(number);
  // A form that has its window already is left alone, so a repeated call does no harm.
  if (!record || Form(number)) return;
  // The owner's window has to exist by now to be passed as such; otherwise Form gives null and the
  // new window is made without one.
  auto* window = new FormWindow(number, Form(record->owner));
  forms_[number] = window;
  widgets_[number] = window->canvas();
  // Both the window and its canvas lead back to the form's number, while widgets_ maps the number
  // to the canvas alone, since that is what controls are placed on.
  windowsOfWidgets_[window] = number;
  windowsOfWidgets_[window->canvas()] = number;
  FormMenuChanged(number);
  window->ApplyGeometry();
}

void QtBackend::FormDestroyed(int number) {
  // Fetched before the entries are erased. The registry is cleared ahead of hide and delete, so
  // events those two raise no longer find the form.
  FormWindow* window = Form(number);
  forms_.erase(number);
  widgets_.erase(number);
  if (!window) return;
  windowsOfWidgets_.erase(window);
  windowsOfWidgets_.erase(window->canvas());
  dirtyBars_.erase(number);
  // More than one menu may be recorded for the form, so the whole map is searched; erase returns
  // the next entry, which keeps the iterator valid.
  for (auto it = menuForms_.begin(); it != menuForms_.end();)
    it = it->second == number ? menuForms_.erase(it) : std::next(it);
  // Owned windows are gone already; the menus are the model's and stay.
  if (QMenuBar* bar = window->MadeMenuBar())
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->setParent(nullptr);
  window->hide();
  delete window;
}

void QtBackend::FormChanged(int number) {
  if (FormWindow* window = Form(number)) window->ApplyStyle();
}

void QtBackend::FormGeometryChanged(int number) {
  SyncMenus();
  if (FormWindow* window = Form(number)) window->ApplyGeometry();
}

void QtBackend::FormShown(int number, int mode) {
  FormWindow* window = Form(number);
  if (!window) return;
  // Comes before the window is shown, as in FormGeometryChanged and ProcessNative.
  SyncMenus();
  // Qt would wait for the bus here anyway; nothing is left running after.
  JoinSessionBusThread();
  window->TieToOwner();
  const win::FormRecord* form = win::FindForm(number);
  switch (mode) {
    case ShowMaximised: window->showMaximized(); break;
    case ShowMinimised: window->showMinimized(); break;
    case ShowNoActivate:
      // The attribute is set just around this show and then put back to what the form's own style
      // asks, so a later show in another mode activates the window again unless the style has
      // FormNoActivate.
      window->setAttribute(Qt::WA_ShowWithoutActivating, true);
      window->show();
      window->setAttribute(Qt::WA_ShowWithoutActivating,
                           (win::FindForm(number)->style & FormNoActivate) != 0);
      break;
    default:
      // A minimised window that was maximised comes back maximised.
      if (mode == ShowRestore && form && form->maximised) window->showMaximized();
      else window->showNormal();
      if (!offscreen_) window->raise();
      window->activateWindow();
      break;
  }
  window->ReportPlace();
}

void QtBackend::FormHidden(int number) {
  if (FormWindow* window = Form(number)) window->hide();
}

// The window is polished and its native window made, with its geometry and
// flags as they are; the first show then only maps it.
void QtBackend::FormPrepared(int number) {
  FormWindow* window = Form(number);
  if (!window || window->isVisible()) return;
  window->ensurePolished();
  // Called for its effect: asking for the id makes Qt create the native window.
  window->winId();
}

void QtBackend::ActivateForm(int number) {
  FormWindow* window = Form(number);
  if (!window) return;
  // A minimised window has to be brought back before raising it is of use, and it returns
  // maximised when the record says it was.
  if (window->isMinimized()) {
    const win::FormRecord* form = win::FindForm(number);
    if (form && form->maximised) window->showMaximized();
    else window->showNormal();
  }
  if (!offscreen_) window->raise();
  window->activateWindow();
}

bool QtBackend::FormIsForeground(int number) {
  FormWindow* window = Form(number);
  return window && window->isActiveWindow();
}

// ---- Controls ----------------------------------------------------------------

void QtBackend::ControlCreated(WindowId id) {
  win::ControlRecord* control = win::FindControlRecord(id);
  // The parent's canvas must exist already. Without it no widget is made and nothing is
  // registered, so later calls for this id find no widget and do nothing.
  QWidget* parent = control ? ParentWidgetOf(id) : nullptr;
  if (!parent) return;
  QWidget* widget = nullptr;
  switch (control->kind) {
    case ControlSurface:
      widget = new CanvasWidget(id, parent);
      break;
    case ControlEdit: {
      auto* edit = new QLineEdit(parent);
      // textEdited fires for the user's edits and not for setText, so text set by the program is
      // not reported back as typing.
      QObject::connect(edit, &QLineEdit::textEdited, this,
                       [id](const QString& text) { win::InputEditChanged(id, ToCodePage(text)); });
      // Reports a start and a length: with "cde" selected in "abcdef" that is 2 and 3; without a
      // selection it is the cursor position and 0.
      auto selection = [id, edit]() {
        if (edit->hasSelectedText())
          win::InputEditSelection(id, edit->selectionStart(), int(edit->selectedText().size()));
        else
          win::InputEditSelection(id, edit->cursorPosition(), 0);
      };
      // Both signals are needed: a plain cursor move changes no selection, and selecting all may
      // change the selection without moving a cursor that is at the end.
      QObject::connect(edit, &QLineEdit::cursorPositionChanged, this, selection);
      QObject::connect(edit, &QLineEdit::selectionChanged, this, selection);
      widget = edit;
      break;
    }
    case ControlCombo: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(false);
      // A list that drops below the box with the asked number of lines, not
      // the style's pop-up over it, which ignores the list height.
      combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; padding: 0px 0px 0px 3px; }"));
      // activated fires only when the user picks an entry, even the one already selected;
      // currentIndexChanged would miss that and would fire for the program's changes too.
      QObject::connect(combo, &QComboBox::activated, this,
                       [id](int index) { win::InputSelect(id, index, true); });
      widget = combo;
      break;
    }
    case ControlList: {
      auto* list = new QListWidget(parent);
      // Unlike the combo's activated, this signal also fires when code sets the row; the blocker
      // in SyncControl is what keeps such changes from coming back as the user's.
      QObject::connect(list, &QListWidget::currentRowChanged, this,
                       [id](int row) { win::InputSelect(id, row, true); });
      QObject::connect(list, &QListWidget::itemDoubleClicked, this, [id, list](QListWidgetItem* item) {
        win::InputListDoubleClick(id, list->row(item));
      });
      widget = list;
      break;
    }
    case ControlHScroll:
    case ControlVScroll:
    case ControlSlider: {
      // A slider is vertical only when its style has ControlVertical; for the scroll bars the kind
      // alone decides.
      Qt::Orientation orientation =
          (control->kind == ControlVScroll ||
           (control->kind == ControlSlider && (control->style & ControlVertical)))
              ? Qt::Vertical
              : Qt::Horizontal;
      QAbstractSlider* slider = control->kind == ControlSlider
                                    ? static_cast<QAbstractSlider*>(new SelectionSlider(id, orientation, parent))
                                    : new QScrollBar(orientation, parent);
      // The last argument tells the model that the thumb is still held. A drag from 10 to 12 can
      // report 11 and 12 with true, then 12 with false from the release below.
      QObject::connect(slider, &QAbstractSlider::valueChanged, this, [id, slider](int value) {
        win::InputScroll(id, value, slider->isSliderDown());
      });
      // Letting go does not change the value, so valueChanged stays silent; this sends the final
      // position with the drag marked as over.
      QObject::connect(slider, &QAbstractSlider::sliderReleased, this,
                       [id, slider]() { win::InputScroll(id, slider->value(), false); });
      widget = slider;
      break;
    }
    case ControlLabel:
      widget = new QLabel(parent);
      break;
    case ControlProgress: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      widget = bar;
      break;
    }
    case ControlButton: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      QObject::connect(button, &QPushButton::clicked, this, [id]() { win::InputButtonClick(id); });
      widget = button;
      break;
    }
    // A kind without a native widget is left unregistered.
    default:
      return;
  }
  // Registered before SyncControl runs, because that looks the widget up by its id.
  widgets_[id] = widget;
  windowsOfWidgets_[widget] = id;
  // Native widgets get their keys and focus changes watched by eventFilter. Labels and progress
  // bars never take the focus, so Tab and clicks pass them by.
  if (control->kind != ControlSurface) {
    widget->installEventFilter(this);
    widget->setFocusPolicy(control->kind == ControlLabel || control->kind == ControlProgress
                               ? Qt::NoFocus
                               : Qt::StrongFocus);
  }
  // Fills in geometry, contents and state, and shows the widget at the end: a child added to a
  // visible parent stays hidden until it is shown explicitly.
  SyncControl(id);
  ApplyPointers();
}

void QtBackend::ControlDestroyed(WindowId id) {
  QWidget* widget = Widget(id);
  // Unregistered and unfiltered before it is hidden, so that losing the focus on the way out is
  // not reported to the model for a control that is going.
  widgets_.erase(id);
  if (!widget) return;
  windowsOfWidgets_.erase(widget);
  widget->removeEventFilter(this);
  widget->hide();
  delete widget;
}

void QtBackend::ControlChanged(WindowId id) { SyncControl(id); }

// Pushes the record into the widget with its signals blocked: values set by
// the program fire nothing.
void QtBackend::SyncControl(WindowId id) {
  win::ControlRecord* control = win::FindControlRecord(id);
  QWidget* widget = Widget(id);
  if (!control || !widget) return;
  // Holds until the function returns, on every path. Only this widget's own signals are blocked.
  QSignalBlocker blocker(widget);
  win::ControlRecord* parent = win::FindControlRecord(control->parent);
  // Positions in the record leave out the border of a surface that is the parent, while Qt counts
  // from the widget's corner: left 10 inside a border of 2 becomes x = 12. Directly on a form
  // nothing is added.
  int offset = parent ? ControlBorderWidth(parent->id) : 0;
  QRect rect(control->rect.left + offset, control->rect.top + offset, control->rect.Width(),
             control->rect.Height());
  if (widget->geometry() != rect) widget->setGeometry(rect);
  widget->setEnabled(control->enabled);
  widget->setToolTip(FromCodePage(control->tooltip));
  switch (control->kind) {
    case ControlEdit: {
      auto* edit = static_cast<QLineEdit*>(widget);
      // Zero or less means no limit of its own, which here is 32767, the default of QLineEdit. It
      // is set before the text because the limit cuts the text.
      edit->setMaxLength(control->maxLength > 0 ? control->maxLength : 32767);
      edit->setAlignment((control->style & ControlNumeric) ? Qt::AlignRight | Qt::AlignVCenter
                                                           : Qt::AlignLeft | Qt::AlignVCenter);
      QString text = FromCodePage(control->text);
      // Written only when it differs: setText moves the cursor to the end and drops the selection
      // and undo history, which would disturb someone typing while the record is synchronised.
      if (edit->text() != text) edit->setText(text);
      // Read after setText, which may just have moved the cursor, so the comparison below sees the
      // widget's real state and restores the record's selection.
      int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
      int length = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
      if (start != control->selectionStart || length != control->selectionLength) {
        // setSelection with no length would not place the cursor as wanted; setCursorPosition
        // does, and clears any old selection.
        if (control->selectionLength > 0)
          edit->setSelection(control->selectionStart, control->selectionLength);
        else
          edit->setCursorPosition(control->selectionStart);
      }
      break;
    }
    case ControlCombo: {
      auto* combo = static_cast<QComboBox*>(widget);
      // Compares the counts first and then stops at the first differing entry. The list is rebuilt
      // only on a difference, so a mere change of selection or position leaves the entries alone.
      bool same = combo->count() == int(control->items.size());
      for (int i = 0; same && i < combo->count(); ++i)
        same = combo->itemText(i) == FromCodePage(control->items[std::size_t(i)]);
      if (!same) {
        combo->clear();
        for (const std::string& item : control->items) combo->addItem(FromCodePage(item));
      }
      combo->setMaxVisibleItems(control->listHeight);
      // Comes after the rebuild, which resets the current index. An index of -1 means no entry is
      // selected.
      if (combo->currentIndex() != control->selected) combo->setCurrentIndex(control->selected);
      break;
    }
    case ControlList: {
      auto* list = static_cast<QListWidget*>(widget);
      // The same comparison as for the combo; here a needless rebuild would also lose the list's
      // scroll position.
      bool same = list->count() == int(control->items.size());
      for (int i = 0; same && i < list->count(); ++i)
        same = list->item(i)->text() == FromCodePage(control->items[std::size_t(i)]);
      if (!same) {
        list->clear();
        for (const std::string& item : control->items) list->addItem(FromCodePage(item));
      }
      if (list->currentRow() != control->selected) list->setCurrentRow(control->selected);
      break;
    }
    case ControlHScroll:
    case ControlVScroll:
    case ControlSlider: {
      auto* slider = static_cast<QAbstractSlider*>(widget);
      // The range goes first because setValue clamps to it. Narrowing the range may itself move
      // the value: from 80 with a new maximum of 50 the slider stands at 50, so the value is
      // compared only after this.
      slider->setRange(control->scroll.minimum, control->scroll.maximum);
      slider->setSingleStep(control->scroll.smallStep);
      slider->setPageStep(control->scroll.largeStep);
      if (slider->value() != control->scroll.value) slider->setValue(control->scroll.value);
      if (control->kind == ControlSlider) {
        auto* bar = static_cast<QSlider*>(widget);
        bar->setTickInterval(control->tickFrequency);
        bar->setTickPosition(control->tickFrequency > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
        bar->update();  // the selection band
      }
      break;
    }
    case ControlLabel: {
      auto* label = static_cast<QLabel*>(widget);
      label->setText(FromCodePage(control->text));
      // Keeps text such as "<b>" literal; by default a label guesses whether its text is rich
      // text.
      label->setTextFormat(Qt::PlainText);
      int alignment = control->alignment == LabelAlignRight    ? Qt::AlignRight
                      : control->alignment == LabelAlignCentre ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
      label->setAlignment(Qt::Alignment(alignment) | Qt::AlignVCenter);
      // Until the program sets colours, the label keeps the theme's palette. Once set, the
      // background needs autoFillBackground as well, since a label does not paint its own.
      if (control->labelColoursSet) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ToQColor(control->textColour));
        palette.setColor(QPalette::Window, ToQColor(control->labelBackground));
        label->setPalette(palette);
        label->setAutoFillBackground(true);
      }
      break;
    }
    case ControlProgress: {
      auto* bar = static_cast<QProgressBar*>(widget);
      // A maximum of 0 would make the range 0 to 0, which Qt shows as a moving busy bar instead of
      // an empty one.
      bar->setRange(0, std::max(control->progressMaximum, 1));
      bar->setValue(control->progressValue);
      break;
    }
    case ControlButton:
      static_cast<QPushButton*>(widget)->setText(FromCodePage(control->text));
      break;
    default:
      break;
  }
  // Last, so that a widget becoming visible already has its place and contents.
  widget->setVisible(control->visible);
}

// ---- Keys and focus ----------------------------------------------------------

int QtBackend::HoldKey(QWidget* target, const QKeyEvent* event) {
  // The event belongs to Qt and ends with the handler, so a copy is kept under a fresh token. The
  // token travels with the key through the model and comes back to FinishKey; an entry not
  // finished stays until Shutdown.
  int token = nextKey_++;
  HeldKey& held = heldKeys_[token];
  held.target = target;
  held.event.reset(static_cast<QKeyEvent*>(event->clone()));
  return token;
}

void QtBackend::FinishKey(int token, bool deliver) {
  auto it = heldKeys_.find(token);
  // An unknown token, such as one finished before or dropped by Shutdown, is ignored.
  if (it == heldKeys_.end()) return;
  // Taken out of the map before delivery, because sending the event can run code that holds or
  // finishes other keys and so changes the map.
  HeldKey held = std::move(it->second);
  heldKeys_.erase(it);
  if (!deliver || !held.target) return;
  // Marks the widget so that eventFilter lets this copy through; without it the key would be held
  // again and never reach the control.
  passing_ = held.target;
  QCoreApplication::sendEvent(held.target, held.event.get());
  passing_ = nullptr;
}

// Native controls hand their keys to the model first: the key preview
// decides, and FinishKey passes on what it let through.
bool QtBackend::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  auto found = windowsOfWidgets_.find(widget);
  // A watched object that is no widget gives a null pointer, which is not in the map; unregistered
  // widgets are handled by Qt as usual.
  if (!widget || found == windowsOfWidgets_.end()) return false;
  WindowId id = found->second;
  switch (event->type()) {
    case QEvent::KeyPress: {
      if (passing_ == watched) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      int vk = VirtualKeyOf(key);
      int shift = ShiftOf(key->modifiers());
      // The key is swallowed here with true and reaches the widget only if FinishKey is later
      // called with deliver set.
      int token = HoldKey(widget, key);
      win::InputKey(id, true, vk, shift, key->isAutoRepeat(), CharacterOf(key, vk, shift), token);
      return true;
    }
    case QEvent::KeyRelease: {
      if (passing_ == watched) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      // A held key may arrive as pairs of release and press; the automatic releases are dropped,
      // so the model sees one release, when the key really goes up.
      if (key->isAutoRepeat()) return true;
      int token = HoldKey(widget, key);
      win::InputKey(id, false, VirtualKeyOf(key), ShiftOf(key->modifiers()), false, 0, token);
      return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      auto* focus = static_cast<QFocusEvent*>(event);
      // A drop-down or menu takes the focus only while it is open, so that loss and its return are
      // not told to the model. The event still goes on to the widget.
      if (focus->reason() != Qt::PopupFocusReason)
        win::InputFocus(id, event->type() == QEvent::FocusIn);
      return false;
    }
    default:
      return false;
  }
}

void QtBackend::FocusChanged(WindowId window) {
  QWidget* widget = Widget(window);
  if (!widget) return;
  QWidget* top = widget->window();
  // Brings the window forward when the focus moves into one that is visible but inactive, except a
  // window made not to take the focus.
  if (top && top->isVisible() && !top->isActiveWindow() &&
      !(top->windowFlags() & Qt::WindowDoesNotAcceptFocus))
    top->activateWindow();
  // In a window that is not active yet, Qt remembers the widget and focuses it on activation.
  widget->setFocus(Qt::OtherFocusReason);
}

// ---- Painting and pointers ---------------------------------------------------

void QtBackend::ShowPixels(WindowId window, const RectI& area) {
  CanvasWidget* canvas = Canvas(window);
  if (!canvas) return;
  // The area is in client coordinates, so the border is added: with a border of 2, an area from
  // 0,0 starts at 2,2 in the widget. update only schedules the repaint, and Qt may merge several.
  int b = canvas->border();
  canvas->update(QRect(area.left + b, area.top + b, area.Width(), area.Height()));
}

void QtBackend::PointerChanged() { ApplyPointers(); }

void QtBackend::ApplyPointers() {
  for (auto& [number, window] : forms_)
    if (window) window->canvas()->setCursor(CursorOf(WindowPointer(number)));
  for (auto& [id, widget] : widgets_) {
    // The canvases of forms are in widgets_ too, but were dealt with above.
    if (IsFormId(id) || !widget) continue;
    int pointer = WindowPointer(id);
    // Pointer 0 means none of its own: unsetCursor makes the control show its parent's cursor
    // again.
    if (pointer)
      widget->setCursor(CursorOf(pointer));
    else
      widget->unsetCursor();
  }
  int screen = ScreenPointer();
  // Qt keeps override cursors on a stack. screenOverride_ records that one was pushed, so later
  // changes replace it and a single restore removes it; pushing each time would leave old ones
  // behind.
  if (screen && !screenOverride_) {
    QGuiApplication::setOverrideCursor(QCursor(CursorOf(screen)));
    screenOverride_ = true;
  } else if (screen) {
    QGuiApplication::changeOverrideCursor(QCursor(CursorOf(screen)));
  } else if (screenOverride_) {
    QGuiApplication::restoreOverrideCursor();
    screenOverride_ = false;
  }
}

// ---- Mouse -------------------------------------------------------------------

// Without a real screen the model's own cursor and modifiers count, so the
// tests' injected input and the queries agree.
PointI QtBackend::CursorPosition() {
  if (offscreen_) return win::ModelCursor();
  QPoint pos = QCursor::pos();
  return {pos.x(), pos.y()};
}

void QtBackend::SetCursorPosition(PointI screen) {
  if (!offscreen_) QCursor::setPos(screen.x, screen.y);
}

int QtBackend::MouseButtons() { return ButtonsOf(QGuiApplication::mouseButtons()); }

int QtBackend::Modifiers() {
  if (offscreen_) return win::ModelModifiers();
  return ShiftOf(QGuiApplication::queryKeyboardModifiers());
}

WindowId QtBackend::WindowAt(PointI screen) {
  if (offscreen_) return win::ModelWindowAt(screen);
  // A desktop hit on a widget that is not registered, nor inside one that is, gives 0.
  return WindowOfWidget(QApplication::widgetAt(screen.x, screen.y));
}

// ---- Event loop --------------------------------------------------------------

void QtBackend::ProcessNative(int waitMs) {
  // Checked on every pass, since the socket may be opened, replaced or closed while the program
  // runs.
  WatchInstanceSocket();
  SyncMenus();
  if (waitMs == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } else {
    // Zero only handles what is waiting, a positive time blocks until an event or at most that
    // long, and a negative one blocks until some event arrives. The stop afterwards keeps an
    // unused timeout from waking a later wait.
    if (waitMs > 0) wakeTimer_.start(waitMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    wakeTimer_.stop();
  }
  // processEvents does not itself delete objects handed to deleteLater, and no enclosing exec()
  // loop is there to do it, so those events are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtBackend::BeginModal() {
  // Modal states nest: only the outermost begin starts the timer and only its matching end stops
  // it, so the calls must come in pairs.
  if (modalDepth_++ == 0) modalPaintTimer_.start();
}

void QtBackend::EndModal() {
  if (--modalDepth_ == 0) modalPaintTimer_.stop();
}

void QtBackend::Shutdown() {
  for (auto& [number, window] : forms_) delete window.data();
  forms_.clear();
  widgets_.clear();
  windowsOfWidgets_.clear();
  for (auto& [handle, menu] : menus_) delete menu.data();
  menus_.clear();
  heldKeys_.clear();
  // The override belongs to the application, which may outlive this backend, so it is not left in
  // place.
  if (screenOverride_) QGuiApplication::restoreOverrideCursor();
  screenOverride_ = false;
}

// ---- Screen and instance -----------------------------------------------------

void QtBackend::ReportScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect all = screen->geometry();
  QRect work = screen->availableGeometry();
  SetSystemMetric(MetricScreenWidth, all.width());
  SetSystemMetric(MetricScreenHeight, all.height());
  SetSystemMetric(MetricFullScreenWidth, work.width());
  // The height left for a client area under a caption: 1040 available with a caption of 20 gives
  // 1020.
  SetSystemMetric(MetricFullScreenHeight, work.height() - GetSystemMetric(MetricCaptionHeight));
  // Taken from the current style, so StartWindowBackend sets the style before calling this. The
  // one extent serves both scroll bar directions; if the style gives none, the old metrics stay.
  int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  if (extent > 0) {
    SetSystemMetric(MetricVScrollWidth, extent);
    SetSystemMetric(MetricHScrollHeight, extent);
    SetSystemMetric(MetricVScrollHeight, extent);
    SetSystemMetric(MetricHScrollWidth, extent);
  }
  // Making a menu bar loads the style's icons, with them every image
  // format plugin and its libraries, and the font database: none of which
  // the splash or the main window's first map needs. The first window
  // with a menu asks.
  SetSystemMetricSource(MetricMenuHeight, [] {
    QMenuBar probe;
    // Gives the bar an entry to measure; the probe is never shown and ends with the function.
    probe.addMenu(QStringLiteral("File"));
    return probe.sizeHint().height();
  });
}

void QtBackend::WatchInstanceSocket() {
  int fd = InstanceSocket();
  // Also true for a repeated -1, so without a socket each pass ends here.
  if (fd == instanceFd_) return;
  // The old notifier goes before a new one is made, so no notifier is left on a descriptor that is
  // no longer used.
  delete instanceNotifier_;
  instanceNotifier_ = nullptr;
  instanceFd_ = fd;
  if (fd < 0) return;
  instanceNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read);
  QObject::connect(instanceNotifier_, &QSocketNotifier::activated, this, []() {
    // One activation takes all the messages returned and passes them on one at a time.
    for (const std::string& file : TakeInstanceMessages()) win::InputInstanceMessage(file);
  });
}

}  // namespace qt

// ---- Start and stop ----------------------------------------------------------

bool StartWindowBackend(int* argc, char** argv) {
  using namespace qt;
  if (g_backend) return true;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  bool named = platform && *platform;
  // QApplication ends the process when it cannot reach a display, so that case is caught first and
  // reported as false. A platform named in the environment, such as offscreen, needs no display;
  // an empty name counts as unset.
  if (!named && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  if (!QApplication::instance()) {
    if (!argc || !argv) {
      argc = &g_fallbackArgc;
      argv = g_fallbackArgv;
    }
    g_ownApplication = new QApplication(*argc, argv);
  }
  OpenSessionBusEarly();
  // The program runs its own loop through ProcessNative, so closing a window must not make Qt ask
  // to quit.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(ThemePalette());
  // Native controls and menus use the face and size of the program's own
  // drawn controls, so the fixed widths the layouts give them fit their text.
  QFont interfaceFont(QStringLiteral("Liberation Sans"));
  // In pixels rather than points, so the text does not grow with the screen's resolution setting.
  interfaceFont.setPixelSize(11);
  QApplication::setFont(interfaceFont);
  g_backend = new QtBackend();
  // The metrics are in place before the model gets the backend and before any window is built from
  // them.
  g_backend->ReportScreen();
  win::SetBackend(g_backend);
  InstallDialogs();
  // Windows opened before the backend came get their widgets now.
  for (auto& [number, form] : win::Forms()) g_backend->FormCreated(number);
  // Forms come before controls, since a control needs its parent's canvas, and the visible ones
  // are shown last, with their contents made and without taking the activation.
  for (auto& [id, control] : win::Controls()) g_backend->ControlCreated(id);
  for (auto& [number, form] : win::Forms())
    if (form.visible) g_backend->FormShown(number, ShowNoActivate);
  g_backend->WatchInstanceSocket();
  return true;
}

void StopWindowBackend() {
  using namespace qt;
  if (!g_backend) return;
  // The forms are then closed while the backend is still installed, so it can take part in it. The
  // loop starts from the first form each time because closing one may remove others from the map.
  JoinSessionBusThread();
  while (!win::Forms().empty()) CloseForm(win::Forms().begin()->first);
  SetDialogBackend(nullptr);
  win::SetBackend(nullptr);
  // Widgets must be gone before the QApplication, so the leftovers are deleted here and the
  // application last.
  g_backend->Shutdown();
  delete g_backend;
  g_backend = nullptr;
  delete g_ownApplication;
  g_ownApplication = nullptr;
}

bool WindowBackendRunning() { return qt::g_backend != nullptr; }

}  // namespace hv
