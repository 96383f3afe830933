/*
 * Draws a row of page tabs and lets the user drag its right edge to set the width. The strip owns
 * the width and the tab bar is laid out from it, less the edge. Open and Collapse set the state
 * directly, while a drag changes only the width until the button is released, when the strip
 * settles open or collapsed and reports which.
 */
#include "app/documents/page_tab_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

namespace vel {
namespace {

constexpr int kMinimumTabWidth = 20;
constexpr int kTextInset = 4;
constexpr int kMinimumTabFontPixels = 8;
// The strip shows the tabs' right edge and this margin.
constexpr int kOpenMargin = 8;
// Past the first tab: one tab shows whole with this much more, two or
// more show the beginning of the second.
constexpr int kOneTabSlack = 9;
constexpr int kMoreTabsSlack = 39;
// A drag narrower than this collapses the strip.
constexpr int kDragCollapseBelow = 6;
constexpr int kDragSlack = 2;

}  // namespace

PageTabBar::PageTabBar(QWidget* parent) : QTabBar(parent) {
  setShape(QTabBar::RoundedSouth);
  setFocusPolicy(Qt::NoFocus);
  setDrawBase(false);
  setExpanding(false);
  setUsesScrollButtons(false);
  setElideMode(Qt::ElideNone);
  SetRowHeight(rowHeight_);
}

void PageTabBar::SetRowHeight(int height) {
  rowHeight_ = std::max(1, height);
  // The character height is two thirds of the row, as the row allows.
  QFont face = font();
  // Adding 1 before dividing rounds to the nearest pixel: a row of 16 gives 33 / 3 = 11, while a
  // row of 10 gives 7, which is raised to 8.
  face.setPixelSize(std::max(kMinimumTabFontPixels, (2 * rowHeight_ + 1) / 3));
  setFont(face);
  setFixedHeight(rowHeight_);
  updateGeometry();
  update();
}

QSize PageTabBar::tabSizeHint(int index) const {
  // A doubled ampersand is an escaped single one, so it is measured as paintEvent draws it. Text
  // 30 wide gives a tab of 38, and text 5 wide gets the minimum of 20.
  const int text = fontMetrics().horizontalAdvance(
      tabText(index).replace(QStringLiteral("&&"), QStringLiteral("&")));
  return {std::max(kMinimumTabWidth, text + 2 * kTextInset), rowHeight_};
}

// The minimum equals the full size, so the layout gets no smaller size to squeeze a tab into.
QSize PageTabBar::minimumTabSizeHint(int index) const {
  return tabSizeHint(index);
}

void PageTabBar::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QColor face = palette().color(QPalette::Button);
  const QColor line = palette().color(QPalette::Mid);
  painter.fillRect(rect(), face);
  const QFontMetrics metrics = fontMetrics();
  for (int i = 0; i < count(); ++i) {
    const QRect tab = tabRect(i);
    if (!tab.intersects(rect())) continue;
    const bool selected = i == currentIndex();
    painter.fillRect(tab, selected ? QColor(Qt::white) : face);
    painter.setPen(line);
    painter.drawLine(tab.topRight(), tab.bottomRight());
    if (selected) painter.drawLine(tab.bottomLeft(), tab.bottomRight());
    // The text sits in the middle of the row's height: never cut by it.
    painter.setPen(palette().color(QPalette::ButtonText));
    const int baseline =
        tab.top() + (tab.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    QString text = tabText(i);
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    painter.drawText(tab.left() + kTextInset, baseline, text);
  }
}

PageTabStrip::PageTabStrip(std::function<int()> limit, std::function<void(bool)> dragged,
                           QWidget* parent)
    : QWidget(parent), limit_(std::move(limit)), dragged_(std::move(dragged)) {
  tabs_ = new PageTabBar(this);
  tabs_->hide();
  // Without tracking, moves arrive only while a button is down, and the cursor could not change
  // over the edge.
  setMouseTracking(true);
  setFixedWidth(width_);
}

void PageTabStrip::SetRowHeight(int height) {
  tabs_->SetRowHeight(height);
  setFixedHeight(height);
  PlaceTabs();
}

int PageTabStrip::MinimumOpenWidth() const {
  if (tabs_->count() == 0) return kCollapsedWidth;
  // QRect::right() is the last pixel inside, hence the 1. A first tab 38 wide gives 47 when alone
  // and 77 when others follow.
  const int first = tabs_->tabRect(0).right() + 1;
  return first + (tabs_->count() == 1 ? kOneTabSlack : kMoreTabsSlack);
}

void PageTabStrip::Open(int widest) {
  const int last = tabs_->count() > 0 ? tabs_->tabRect(tabs_->count() - 1).right() + 1 : 0;
  open_ = true;
  tabs_->show();
  // Tabs ending at 120 ask for 128; with `widest` at 100 the strip gets 100, and it is not made
  // narrower than the collapsed width.
  SetStripWidth(std::max(kCollapsedWidth, std::min(last + kOpenMargin, widest)));
}

void PageTabStrip::Collapse() {
  open_ = false;
  tabs_->hide();
  SetStripWidth(kCollapsedWidth);
}

void PageTabStrip::SetStripWidth(int width) {
  // Set before setFixedWidth, because the resize it causes runs PlaceTabs, which reads width_.
  width_ = std::max(0, width);
  setFixedWidth(width_);
  PlaceTabs();
  update();
}

void PageTabStrip::PlaceTabs() {
  tabs_->setGeometry(0, 0, std::max(0, width_ - kEdgeWidth), height());
}

bool PageTabStrip::OnEdge(int x) const {
  return x >= width_ - kEdgeWidth && x < width_;
}

void PageTabStrip::paintEvent(QPaintEvent* /*event*/) {
  // The edge is drawn as a raised box, the split box of the row.
  QPainter painter(this);
  QStyleOptionFrame box;
  box.initFrom(this);
  box.rect = QRect(width_ - kEdgeWidth, 0, kEdgeWidth, height());
  box.lineWidth = 1;
  box.state |= QStyle::State_Raised;
  painter.fillRect(box.rect, palette().color(QPalette::Button));
  style()->drawPrimitive(QStyle::PE_Frame, &box, &painter, this);
}

void PageTabStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnEdge(event->position().toPoint().x())) {
    resizing_ = true;
    // Skipping the base class keeps the press accepted, so the moves and the release of the drag
    // come here.
    return;
  }
  QWidget::mousePressEvent(event);
}

void PageTabStrip::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if (!resizing_) {
    if (OnEdge(x)) {
      setCursor(Qt::SplitHCursor);
    } else {
      unsetCursor();
    }
    return;
  }
  int width = limit_ ? std::min(x, limit_()) : x;
  // Dragging to x = 5 gives the collapsed width 7, and x = 6 gives 8.
  width = width < kDragCollapseBelow ? kCollapsedWidth : width + kDragSlack;
  if (width > kCollapsedWidth) tabs_->show();
  if (width != width_) SetStripWidth(width);
}

void PageTabStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (!resizing_ || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  resizing_ = false;
  const int least = MinimumOpenWidth();
  // With a least width of 77 the half is 38: released at 37 the strip collapses, and from 38 to 76
  // it opens at 77.
  if (width_ < least / 2) {
    Collapse();
  } else {
    open_ = true;
    tabs_->show();
    SetStripWidth(std::max(width_, least));
  }
  // Called after the width has settled; a click on the edge without any movement also ends here.
  if (dragged_) dragged_(open_);
}

void PageTabStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceTabs();
}

}  // namespace vel
