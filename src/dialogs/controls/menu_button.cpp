/*
 * Turns a push button into one that opens a menu on the press and reports the choice through
 * commandSent. Mouse and key handlers both lead to OpenButton, which builds a fresh menu from the
 * current items and states, runs it, and returns only once it has closed. Meanwhile ticker_ drives
 * timerEvent and Tick, which runs idle work and uses slowTick_ to skip a turn. The face is painted
 * separately, from the widget's state and palette.
 */
#include "dialogs/controls/menu_button.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimerEvent>

#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_shell.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// The clock starts at the first call and is monotonic, so only differences between two results
// mean anything.
qint64 NowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

// "Save &as" gives 'A', which equals Qt::Key_A, so keyReleaseEvent can compare the two directly. A
// text without "&", or with its first "&" at the very end, gives 0.
char16_t MnemonicOf(const QString& text) {
  const qsizetype amp = text.indexOf(u'&');
  if (amp < 0 || amp + 1 >= text.size()) return 0;
  return text.at(amp + 1).toUpper().unicode();
}

}  // namespace

MenuButton::MenuButton(QWidget* parent) : QPushButton(parent) {}

// Hides the base setter, which is not virtual: a call through a QPushButton pointer changes the
// text but leaves mnemonic_ stale.
void MenuButton::setText(const QString& text) {
  QPushButton::setText(text);
  mnemonic_ = MnemonicOf(text);
}

void MenuButton::SubclassButton(QPushButton* button) {
  if (button == nullptr) return;
  setText(button->text());
  // Geometry is relative to the parent, so the place matches only if both buttons have the same
  // parent.
  setGeometry(button->geometry());
  SetControlId(this, ControlId(button));
}

// Affects only how the arrow is painted; OpenButton checks isEnabled() alone.
void MenuButton::SetArrowEnabled(bool enabled) {
  arrowEnabled_ = enabled;
  update();
}

void MenuButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QPushButton::mousePressEvent(event);
    return;
  }
  // The base class never sees a left press, so the button does not go down or emit clicked() for
  // it.
  OpenButton();
}

void MenuButton::keyReleaseEvent(QKeyEvent* event) {
  // A held key can send auto-repeat releases; only the real one at the end opens the menu.
  if (mnemonic_ != 0 && !event->isAutoRepeat() && event->key() == static_cast<int>(mnemonic_)) {
    OpenButton();
    return;
  }
  QPushButton::keyReleaseEvent(event);
}

void MenuButton::OpenButton() {
  if (!isEnabled()) return;
  // A slot or the menu's event loop may destroy the button, so members are touched afterwards only
  // while self is set.
  const QPointer<MenuButton> self(this);
  slowTick_ = false;
  // Started before the blocking call below, whose event loop delivers the ticks.
  ticker_.start(kTickMs, this);
  if (items_.isEmpty()) {
    emit commandSent(static_cast<int32_t>(ControlId(this)) + kNoItemsOffset);
  } else {
    QMenu* menu = BuildMenu();
    const int32_t chosen = RunMenu(menu, mapToGlobal(QPoint(0, 0)));
    delete menu;
    if (self && chosen >= 0) emit commandSent(chosen);
  }
  if (self) ticker_.stop();
}

QMenu* MenuButton::BuildMenu() {
  auto* menu = new QMenu(this);
  // A long list scrolls instead of running off the screen.
  menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
  QAction* title = menu->addAction(text().left(kTitleLimit));
  title->setEnabled(false);
  menu->addSeparator();
  // Separators use up an id too: with first id 100, "A", "-", "B" get 100 and 102. Ids must not be
  // negative, as OpenButton takes those for no choice.
  for (qsizetype i = 0; i < items_.size(); ++i) {
    if (items_[i] == QStringLiteral("-")) {
      menu->addSeparator();
      continue;
    }
    QAction* item = menu->addAction(items_[i]);
    item->setData(firstItemId_ + static_cast<int32_t>(i));
    if (i < enabled_.size() && !enabled_[i]) item->setEnabled(false);
    if (i == checked_) {
      item->setCheckable(true);
      item->setChecked(true);
    }
  }
  return menu;
}

int32_t MenuButton::RunMenu(QMenu* menu, QPoint at) {
  if (runMenu) return runMenu(menu, at);
  QAction* chosen = menu->exec(at);
  // exec() returns null when the menu is dismissed, and an action without data, such as the title,
  // also counts as no choice.
  return chosen != nullptr && chosen->data().isValid() ? chosen->data().toInt() : -1;
}

void MenuButton::timerEvent(QTimerEvent* event) {
  if (event->timerId() != ticker_.timerId()) {
    // The base button runs timers of its own, which must still reach it.
    QPushButton::timerEvent(event);
    return;
  }
  Tick();
}

void MenuButton::Tick() {
  // A tick that overran its period lets the next one go by.
  if (slowTick_) {
    slowTick_ = false;
    return;
  }
  const qint64 start = NowMs();
  // The work each 20 ms tick of an open menu runs: the program's idle pass.
  TheDialogShell().RunIdleWork();
  // A pass of 35 ms sets the flag, the next tick only clears it, and the one after works again.
  if (NowMs() - start > kTickMs) slowTick_ = true;
}

void DrawDropDownButton(QPainter* painter, const QWidget* button, const QRect& item, bool enabled,
                        bool focused, const QString& text, int arrowWidth) {
  const QPalette& p = button->palette();
  painter->fillRect(item, p.color(QPalette::Button));
  QRect outer = item.adjusted(1, 1, 0, 0);
  // Leaves the last column and row free for the black focus rectangle drawn below.
  if (focused) outer.adjust(0, 0, -1, -1);
  // The second colour is drawn last, so it wins at the two corners that both pairs of lines share.
  auto frame = [painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    painter->setPen(topLeft);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->setPen(bottomRight);
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
  };
  frame(outer, p.color(QPalette::Light), Qt::black);
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  frame(inner, p.color(QPalette::Button), p.color(QPalette::Dark));
  QRect box(QPoint(item.left() + 20, item.top() + 4), inner.bottomRight());
  const QRect full = box;
  // An item 100 wide at 0, unfocused, has a box from 20 to 98; an arrow width of 22 moves its
  // right edge to 76. A box no wider than the arrow stays whole.
  if (box.width() > arrowWidth) box.setRight(box.right() - arrowWidth);
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
  if (enabled) {
    painter->setPen(p.color(QPalette::ButtonText));
    const QString shown =
        painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width(), Qt::TextShowMnemonic);
    painter->drawText(box, flags, shown);
  } else {
    painter->setPen(Qt::white);
    const QString shown =
        painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width(), Qt::TextShowMnemonic);
    painter->drawText(box.translated(1, 1), flags, shown);
    painter->setPen(p.color(QPalette::Disabled, QPalette::Text));
    painter->drawText(full, flags, text);
  }
  if (focused) {
    painter->setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1.
    painter->drawRect(item.adjusted(0, 0, -1, -1));
    QPen dotted(p.color(QPalette::WindowText), 1, Qt::DotLine);
    painter->setPen(dotted);
    painter->drawRect(item.adjusted(4, 4, -5, -5));
  }
}

void MenuButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect item = rect();
  const bool enabled = isEnabled();
  DrawDropDownButton(&painter, this, item, enabled, hasFocus(), text(), kArrowWidth);
  int c = item.right();
  // Centres the arrow when the button is narrower than its area: at width 16, c goes from 15 to 18
  // and the tip lands at 7.
  if (item.width() < kArrowWidth) c += (kArrowWidth - item.width()) / 2;
  QPainterPath triangle;
  triangle.moveTo(c - 15, item.top() + 8);
  triangle.lineTo(c - 7, item.top() + 8);
  triangle.lineTo(c - 11, item.top() + 12);
  triangle.closeSubpath();
  if (enabled && arrowEnabled_) {
    painter.fillPath(triangle, Qt::black);
  } else {
    painter.fillPath(triangle, palette().color(QPalette::Dark));
    painter.fillPath(triangle.translated(1, 1), Qt::white);
  }
}

}  // namespace vel
