#pragma once
// Steps inside File ▸ 文档选项 as a user takes them: the dialog of a modal
// step, and a path through the add button's menu and its submenus.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/documents/document_options.h"
#include "dialogs/controls/menu_button.h"

namespace vel {
namespace program_testing {

inline DocumentOptionsDialog* DocOptionsOf(QWidget* window) {
  return qobject_cast<DocumentOptionsDialog*>(window);
}

// A menu text as the user reads it: no mnemonic marks.
inline QString DocOptionsMenuText(QString text) {
  static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
  text.remove(mnemonic);
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(u'&');
  text.replace(u'\x01', u'&');
  return text.trimmed();
}

inline QAction* DocOptionsMenuAction(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator() && DocOptionsMenuText(action->text()) == text) return action;
  }
  return nullptr;
}

// In an open popup menu: each submenu of the path opened by a click on
// its item, then the last item clicked. False when an item is missing,
// greyed or its submenu does not open.
inline bool ClickDocOptionsMenuPath(QMenu* menu, const QStringList& path) {
  for (qsizetype i = 0; menu != nullptr && i < path.size(); ++i) {
    QAction* action = DocOptionsMenuAction(menu, path[i]);
    if (action == nullptr || !action->isEnabled()) return false;
    const QRect where = menu->actionGeometry(action);
    QTest::mouseMove(menu, where.center());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, where.center());
    if (i + 1 == path.size()) return true;
    QMenu* sub = action->menu();
    QElapsedTimer waited;
    waited.start();
    while (sub != nullptr && !sub->isVisible() && waited.elapsed() < 2000) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (sub == nullptr || !sub->isVisible()) return false;
    menu = sub;
  }
  return false;
}

// Inside a modal step (whose poll does not run again until it returns): a
// click on the dialog's add button, and in the menu it opens the path
// chosen. False when the menu did not open or the path is not in it; the
// menu is closed then.
inline bool ChooseFromAddMenu(DocumentOptionsDialog* dialog, const QStringList& path,
                              QStringList* topTexts = nullptr) {
  bool chosen = false;
  bool opened = false;
  std::function<void(int)> poll;
  poll = [&](int left) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible()) {
      if (left > 0) QTimer::singleShot(20, dialog, [&poll, left] { poll(left - 1); });
      return;
    }
    opened = true;
    if (topTexts != nullptr) {
      for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) topTexts->push_back(action->text());
      }
    }
    chosen = ClickDocOptionsMenuPath(menu, path);
    // Whatever was not chosen closes, as Escape closes it.
    while (QWidget* open = QApplication::activePopupWidget()) open->close();
  };
  QTimer::singleShot(0, dialog, [&poll] { poll(100); });
  QTest::mouseClick(dialog->AddButton(), Qt::LeftButton);
  return opened && chosen;
}

// A drag in the list with the left button from the middle of row `from`
// to the point (client coordinates of the list's viewport).
inline void DragDocOptionsRow(QListWidget* list, int from, QPoint to) {
  QWidget* viewport = list->viewport();
  const QPoint start = list->visualItemRect(list->item(from)).center();
  QTest::mouseMove(viewport, start);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
  // Through the middle first: the pointer moves before it reaches the end.
  QTest::mouseMove(viewport, (start + to) / 2);
  QTest::mouseMove(viewport, to);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace program_testing
}  // namespace vel
