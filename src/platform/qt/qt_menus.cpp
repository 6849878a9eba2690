// Menus in Qt: each model menu has a QMenu that is filled again from the
// model whenever it opens, so the model stays the one truth; menu bars are
// rebuilt when their menus change. Menus with bitmap items or column breaks
// are laid out as a grid of buttons, which QMenu cannot do itself.
//
// Contents: building / bars / choosing / tracking

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "platform/qt/qt_local.h"

namespace hv::qt {

namespace {

// Returns a null pixmap when the bitmap has no pixels or an empty size; BuildMenu then shows the
// item's text instead.
QPixmap PixmapOfBitmap(Handle bitmap) {
  std::uint32_t* pixels = BitmapPixels(bitmap);
  SizeI size = BitmapSize(bitmap);
  if (!pixels || size.width <= 0 || size.height <= 0) return {};
  // The image only borrows the model's pixels. Rows are packed at four bytes a pixel, so a bitmap
  // 10 wide has rows of 40 bytes.
  QImage image(reinterpret_cast<const uchar*>(pixels), size.width, size.height,
               qsizetype(size.width) * 4, QImage::Format_RGB32);
  // The deep copy cuts the tie to the borrowed memory, so the menu can outlive the bitmap or later
  // changes to it.
  return QPixmap::fromImage(image.copy());
}

// A single such item is enough to lay out the whole menu as a grid.
bool NeedsGrid(const win::MenuRecord& record) {
  for (const auto& item : record.items)
    if (item.flags & (MenuBitmap | MenuBarBreak | MenuBreak)) return true;
  return false;
}

// Closes from the innermost pop-up outwards, since an open sub menu lies on top of its parent. The
// test inside the loop stops it when a pop-up stays open after close(), which would otherwise
// repeat for ever.
void CloseOpenPopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    if (QApplication::activePopupWidget() == popup) break;
  }
}

}  // namespace

// ---- Building ----------------------------------------------------------------

QMenu* QtBackend::MenuFor(MenuHandle handle) {
  // The map holds guarded pointers that turn null when Qt deletes the widget, so an entry may
  // exist without a menu. A new QMenu then takes its place.
  auto it = menus_.find(handle);
  if (it != menus_.end() && it->second) return it->second.data();
  auto* menu = new QMenu();
  // The entry has to be in the map before BuildMenu runs: a menu that reaches itself through its
  // sub menus then finds this QMenu instead of making new ones without end.
  menus_[handle] = menu;
  // Filled from the model each time it opens.
  QObject::connect(menu, &QMenu::aboutToShow, this, [this, handle, menu]() {
    // Once the record is gone the menu keeps its last content, where BuildMenu would empty it.
    if (win::FindMenu(handle)) BuildMenu(handle, menu);
  });
  BuildMenu(handle, menu);
  return menu;
}

void QtBackend::BuildMenu(MenuHandle handle, QMenu* menu) {
  const win::MenuRecord* record = win::FindMenu(handle);
  // This deletes the menu's own actions but not the sub menus, because addMenu() takes no
  // ownership of them. They stay registered in menus_.
  menu->clear();
  if (!record) return;
  auto bar = menuForms_.find(menu);
  // A form of 0 means that the menu does not hang from any form's bar.
  int form = bar == menuForms_.end() ? 0 : bar->second;
  if (!NeedsGrid(*record)) {
    for (const auto& item : record->items) {
      bool enabled = !(item.flags & (MenuGrayed | MenuDisabled));
      if (item.flags & MenuSeparator) {
        menu->addSeparator();
      } else if (item.flags & MenuPopup) {
        if (!win::FindMenu(item.subMenu)) continue;
        QMenu* sub = MenuFor(item.subMenu);
        // Hands the form down so that MenuItemChosen can tell whom a choice belongs to. MenuFor
        // may have filled the sub menu before this entry existed; the sub menu's own children get
        // their form when it is filled again on opening.
        if (form) menuForms_[sub] = form;
        sub->setTitle(FromCodePage(item.text));
        QAction* action = menu->addMenu(sub);
        action->setEnabled(enabled);
      } else {
        QAction* action = menu->addAction(FromCodePage(item.text));
        // TrackPopup reads the id back from the action that exec() returns.
        action->setData(item.id);
        action->setEnabled(enabled);
        int id = item.id;
        // A pop-up being tracked answers through exec(); a bar's menu posts.
        QObject::connect(action, &QAction::triggered, this, [this, menu, id]() {
          if (!tracking_) MenuItemChosen(menu, id);
        });
        if (item.flags & MenuChecked) {
          // Choosing a checkable action flips its mark in Qt, but the next opening restores the
          // mark from the model's flags.
          action->setCheckable(true);
          action->setChecked(true);
        }
      }
    }
    return;
  }
  // The grid: one column per break, the bitmaps at their own size.
  auto* widgetAction = new QWidgetAction(menu);
  auto* grid = new QWidget();
  auto* columns = new QHBoxLayout(grid);
  columns->setContentsMargins(2, 2, 2, 2);
  columns->setSpacing(2);
  QVBoxLayout* column = nullptr;
  int inColumn = 0;
  for (const auto& item : record->items) {
    // Items A, B with a break, and C give the columns A and B, C. A break on the first item opens
    // no empty column, and since inColumn counts only buttons, a break after nothing but a
    // separator stays in the same column.
    if (!column || ((item.flags & (MenuBarBreak | MenuBreak)) && inColumn > 0)) {
      // MenuBarBreak draws a line between the columns; MenuBreak starts a new column without one.
      if (column && (item.flags & MenuBarBreak)) {
        auto* line = new QFrame(grid);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        columns->addWidget(line);
      }
      column = new QVBoxLayout();
      column->setSpacing(1);
      columns->addLayout(column);
      inColumn = 0;
    }
    if (item.flags & MenuSeparator) {
      auto* line = new QFrame(grid);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      column->addWidget(line);
      continue;
    }
    auto* button = new QToolButton(grid);
    button->setAutoRaise(true);
    QPixmap pixmap = (item.flags & MenuBitmap) ? PixmapOfBitmap(item.bitmap) : QPixmap();
    if (!pixmap.isNull()) {
      button->setIcon(QIcon(pixmap));
      button->setIconSize(pixmap.size());
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
      button->setText(FromCodePage(item.text));
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    button->setCheckable(true);
    button->setChecked((item.flags & MenuChecked) != 0);
    // Items with a sub menu appear in a grid but cannot be chosen there.
    bool choosable = !(item.flags & (MenuGrayed | MenuDisabled | MenuPopup));
    button->setEnabled(choosable);
    int id = item.id;
    // A click on a button inside the grid triggers no menu action, so exec() cannot report it.
    // MenuItemChosen notes the id and closes the pop-ups itself.
    QObject::connect(button, &QToolButton::clicked, this,
                     [this, menu, id]() { MenuItemChosen(menu, id); });
    column->addWidget(button);
    ++inColumn;
  }
  // The stretch pushes the buttons of shorter columns to the top. The vertical lines are widgets
  // and not layouts, so the cast skips them.
  for (int i = 0; i < columns->count(); ++i)
    if (auto* layout = qobject_cast<QVBoxLayout*>(columns->itemAt(i)->layout()))
      layout->addStretch(1);
  widgetAction->setDefaultWidget(grid);
  menu->addAction(widgetAction);
}

// Only notes the change; SyncMenus does the work, so a run of changes costs one rebuild. A bar is
// marked only when the menu is the bar itself, since the menus below it are filled on opening.
void QtBackend::MenuChanged(MenuHandle menu) {
  dirtyMenus_.insert(menu);
  for (auto& [number, form] : win::Forms())
    if (form.menuBar == menu) dirtyBars_.insert(number);
}

void QtBackend::MenuDestroyed(MenuHandle handle) {
  auto it = menus_.find(handle);
  if (it == menus_.end()) return;
  QMenu* menu = it->second.data();
  menus_.erase(it);
  dirtyMenus_.erase(handle);
  if (!menu) return;
  // The map is keyed by address. An entry left behind could give a later QMenu at the same address
  // the wrong form.
  menuForms_.erase(menu);
  menu->deleteLater();  // it may be on the screen right now
}

// ---- Bars --------------------------------------------------------------------

void QtBackend::FormMenuChanged(int number) { dirtyBars_.insert(number); }

void QtBackend::BuildBar(int number) {
  FormWindow* window = Form(number);
  win::FormRecord* form = win::FindForm(number);
  if (!window || !form) return;
  const win::MenuRecord* record = win::FindMenu(form->menuBar);
  if (!record) {
    // Asks for an existing bar only, because menuBar() would create one just to hide it.
    if (QMenuBar* bar = window->MadeMenuBar()) {
      bar->clear();
      bar->hide();
    }
    return;
  }
  QMenuBar* bar = window->menuBar();
  bar->clear();
  bar->setEnabled(form->enabled);
  for (const auto& item : record->items) {
    bool enabled = !(item.flags & (MenuGrayed | MenuDisabled));
    if (item.flags & MenuSeparator) continue;
    if (item.flags & MenuPopup) {
      if (!win::FindMenu(item.subMenu)) continue;
      QMenu* sub = MenuFor(item.subMenu);
      menuForms_[sub] = number;
      sub->setTitle(FromCodePage(item.text));
      bar->addMenu(sub)->setEnabled(enabled);
    } else {
      QAction* action = bar->addAction(FromCodePage(item.text));
      action->setData(item.id);
      action->setEnabled(enabled);
      int id = item.id;
      // An item directly on the bar knows its form already and needs no entry in menuForms_.
      QObject::connect(action, &QAction::triggered, this,
                       [number, id]() { win::InputMenuChoice(number, id); });
    }
  }
  bar->show();
}

void QtBackend::SyncMenus() {
  std::set<MenuHandle> menus;
  // Swapping leaves an empty set behind, so changes noted during the rebuild wait for the next
  // call and do not disturb the loop.
  menus.swap(dirtyMenus_);
  // Open menus are refilled when they open; a change while one is on the
  // screen shows at once.
  for (MenuHandle handle : menus) {
    auto it = menus_.find(handle);
    if (it != menus_.end() && it->second && it->second->isVisible()) BuildMenu(handle, it->second);
  }
  std::set<int> bars;
  bars.swap(dirtyBars_);
  for (int number : bars) BuildBar(number);
}

void QtBackend::RefillMenus() {
  // BuildMenu can add sub menus to menus_ during this loop. Inserting into a std::map keeps its
  // iterators valid; another container might not.
  for (auto& [handle, menu] : menus_)
    if (menu) BuildMenu(handle, menu);
}

// ---- Choosing ----------------------------------------------------------------

void QtBackend::MenuItemChosen(QMenu* menu, int id) {
  // While a pop-up is tracked only the grid's buttons come here, as ordinary actions check
  // tracking_ first.
  if (tracking_) {
    trackedChoice_ = id;
  } else {
    auto it = menuForms_.find(menu);
    if (it != menuForms_.end()) win::InputMenuChoice(it->second, id);
  }
  CloseOpenPopups();
}

// ---- Tracking ----------------------------------------------------------------

int QtBackend::TrackPopup(MenuHandle handle, unsigned flags, int x, int y, WindowId owner,
                          const RectI* exclude) {
  (void)owner;
  // Nobody could answer a menu on an invisible screen.
  if (offscreen_ || tracking_) return 0;
  SyncMenus();
  QMenu* menu = MenuFor(handle);
  // Filled before it opens because the placement below needs the size of the current content.
  BuildMenu(handle, menu);
  QSize size = menu->sizeHint();
  QPoint at(x, y);
  // With x at 500 and a menu 120 wide, right alignment starts it at 380 and centring at 440.
  if (flags & TrackRightAlign)
    at.rx() -= size.width();
  else if (flags & TrackCentreAlign)
    at.rx() -= size.width() / 2;
  if (flags & TrackBottomAlign) at.ry() -= size.height();
  if (exclude) {
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect keep(exclude->left, exclude->top, exclude->Width(), exclude->Height());
    if (flags & TrackVertical) {
      // Below the rectangle when there is room, else above it.
      if (QRect(at, size).intersects(keep)) at.setY(keep.bottom() + 1);
      // This test also applies to a menu that did not overlap the rectangle: whatever runs past
      // the screen's bottom goes above the rectangle.
      if (at.y() + size.height() > screen.bottom()) at.setY(keep.top() - size.height());
    } else {
      if (QRect(at, size).intersects(keep)) at.setX(keep.right() + 1);
      if (at.x() + size.width() > screen.right()) at.setX(keep.left() - size.width());
    }
  }
  // Has to be set before exec(): the handlers use it to leave the answer to this method instead of
  // posting a choice to a form.
  tracking_ = menu;
  trackedChoice_ = 0;
  BeginModal();
  QAction* action = menu->exec(at);
  EndModal();
  tracking_ = nullptr;
  // An ordinary item answers through its action, a grid button through trackedChoice_. A dismissed
  // menu leaves both empty and gives 0.
  int id = action ? action->data().toInt() : trackedChoice_;
  return id;
}

}  // namespace hv::qt
