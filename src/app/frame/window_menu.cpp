/*
 * Fills the Window popup, keeps its numbered list of open documents current, and carries out the
 * commands chosen there. An entry's id is kFirstDocumentWindowId plus the window's place in
 * creation order, and RunWindowCommand turns the id back into a window by asking the area for the
 * same order, so both must keep using it. The list is only as fresh as the last RefreshWindowMenu
 * call. The keyboard shortcuts bypass the menu and act on the area directly.
 */
#include "app/frame/window_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>
#include <algorithm>

#include "commands/menu_builder.h"

namespace vel {
namespace {

// Marks the list entries (and their separator) that a refresh replaces.
constexpr char kDocumentEntryProperty[] = "velDocumentEntry";
// The mnemonic digits run from 1 to 9; later windows are listed without one.
constexpr int32_t kMnemonicEntries = 9;

void AddWindowItem(MenuModel* model, MenuHandle menu, uint32_t id, const char16_t* text) {
  MenuItem item;
  item.kind = MenuItemKind::kCommand;
  item.id = id;
  item.text = text;
  model->InsertItem(menu, -1, std::move(item));
}

}  // namespace

void AddWindowMenuItems(MenuModel* model, MenuHandle windowMenu) {
  if (model == nullptr || !model->IsMenu(windowMenu)) return;
  AddWindowItem(model, windowMenu, kWindowCascadeId, kCascadeText);
  AddWindowItem(model, windowMenu, kWindowTileId, kTileText);
  AddWindowItem(model, windowMenu, kWindowArrangeId, kArrangeText);
}

// Takes the first popup whose text equals kWindowMenuTitle exactly; a command item with the same
// text is passed over.
MenuHandle FindWindowSubmenu(const MenuModel& model, MenuHandle bar) {
  for (int32_t i = 0; i < model.ItemCount(bar); ++i) {
    const MenuItem* item = model.Item(bar, i);
    if (item->kind == MenuItemKind::kPopup && item->text == kWindowMenuTitle) return item->submenu;
  }
  return kNoMenu;
}

// Index 0 with the title "A&B" gives "&1 A&&B", while index 9 gives "10 " and the title, without a
// mnemonic. The title is put in last, so a "%1" inside it stays as it is.
QString DocumentWindowEntryText(int32_t index, const QString& title) {
  QString shown = title;
  shown.replace(u'&', QStringLiteral("&&"));
  const int32_t number = index + 1;
  if (number <= kMnemonicEntries) return QStringLiteral("&%1 %2").arg(number).arg(shown);
  return QStringLiteral("%1 %2").arg(number).arg(shown);
}

void RefreshWindowMenu(QMenu* menu, QMdiArea* area, const std::function<void(uint32_t)>& run) {
  if (menu == nullptr || area == nullptr) return;
  // actions() returns a list of its own, so removing entries inside the loop does not disturb the
  // walk.
  for (QAction* action : menu->actions()) {
    if (action->property(kDocumentEntryProperty).toBool()) {
      menu->removeAction(action);
      // The refresh may run while this action's own triggered signal is still being delivered, so
      // the deletion waits for the event loop; the entry has already left the menu.
      action->deleteLater();
    }
  }
  const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
  for (QAction* action : menu->actions()) {
    const uint32_t id = action->data().toUInt();
    if (id == kWindowCascadeId || id == kWindowTileId || id == kWindowArrangeId) {
      action->setEnabled(!windows.isEmpty());
    }
  }
  // This return comes after the loop above so that the arranging items are greyed even when there
  // is nothing to list.
  if (windows.isEmpty()) return;
  QAction* separator = menu->addSeparator();
  separator->setProperty(kDocumentEntryProperty, true);
  QMdiSubWindow* active = area->currentSubWindow();
  // The ids from 0xFF00 to 0xFFFF make room for 256 windows; later ones are not listed.
  const auto count = static_cast<int32_t>(
      std::min<qsizetype>(windows.size(), kLastDocumentWindowId - kFirstDocumentWindowId + 1));
  for (int32_t i = 0; i < count; ++i) {
    auto* action = new QAction(DocumentWindowEntryText(i, windows[i]->windowTitle()), menu);
    const uint32_t id = kFirstDocumentWindowId + static_cast<uint32_t>(i);
    action->setData(QVariant::fromValue(id));
    action->setProperty(kDocumentEntryProperty, true);
    action->setCheckable(true);
    action->setChecked(windows[i] == active);
    // The callback and the id are captured by value, because the entry outlives this call.
    QObject::connect(action, &QAction::triggered, menu, [run, id] {
      if (run) run(id);
    });
    menu->addAction(action);
  }
}

bool RunWindowCommand(QMdiArea* area, uint32_t id) {
  if (area == nullptr) return false;
  switch (id) {
    case kWindowCascadeId:
      area->cascadeSubWindows();
      return true;
    case kWindowTileId:
      area->tileSubWindows();
      return true;
    case kWindowArrangeId:
      ArrangeMinimizedWindows(area);
      return true;
    default:
      break;
  }
  if (id < kFirstDocumentWindowId || id > kLastDocumentWindowId) return false;
  const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
  const qsizetype index = id - kFirstDocumentWindowId;
  // An id in the range with no window behind it, as when the window closed after the last refresh,
  // does nothing but still counts as handled.
  if (index < windows.size()) {
    QMdiSubWindow* window = windows[index];
    if (window->isMinimized()) window->showNormal();
    area->setActiveSubWindow(window);
  }
  return true;
}

void ArrangeMinimizedWindows(QMdiArea* area) {
  if (area == nullptr) return;
  const QRect bounds = area->viewport()->rect();
  int x = bounds.left();
  // QRect::bottom() is the last row inside, so the edge is one further: in an area 600 high,
  // windows 30 high go to y = 570.
  int y = bounds.bottom() + 1;
  int rowHeight = 0;
  for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isMinimized()) continue;
    const QSize size = window->size();
    // The first minimised window sets the height of every row.
    if (rowHeight == 0) {
      rowHeight = size.height();
      y -= rowHeight;
    }
    // A full row starts the next one above it.
    if (x > bounds.left() && x + size.width() > bounds.right() + 1) {
      // Only a window that is not first in its row moves up, so one wider than the area does not
      // leave an empty row. In an area 500 wide, the fourth window of width 160 would end at 640
      // and starts the next row.
      x = bounds.left();
      y -= rowHeight;
    }
    window->move(x, y);
    x += size.width();
  }
}

void InstallDocumentWindowKeys(QWidget* frame, QMdiArea* area) {
  if (frame == nullptr || area == nullptr) return;
  auto bind = [frame](const QKeySequence& keys, const std::function<void()>& act) {
    auto* shortcut = new QShortcut(keys, frame);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, frame, act);
  };
  const auto next = [area] { area->activateNextSubWindow(); };
  const auto previous = [area] { area->activatePreviousSubWindow(); };
  bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), next);
  bind(QKeySequence(Qt::CTRL | Qt::Key_F6), next);
  // Qt usually reports Shift+Tab as Backtab, so both spellings are bound.
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), previous);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), previous);
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), previous);
  // Closing the window is the document's Close command, with its question.
  bind(QKeySequence(Qt::CTRL | Qt::Key_F4), [area] {
    if (QMdiSubWindow* window = area->currentSubWindow()) window->close();
  });
}

}  // namespace vel
