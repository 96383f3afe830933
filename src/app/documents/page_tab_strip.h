#pragma once
// The strip of page tabs at the left end of a document window's scroll-bar
// row: owner-drawn tabs as tall as the row, with text sized from the
// scroll bar's height, and an edge at its right that the user drags to
// widen the strip or to collapse it to the edge alone.
#include <QTabBar>
#include <QWidget>
#include <functional>

namespace vel {

// Tabs the height of the scroll-bar row; the selected one white, the
// others the button face; text from 4 pixels in, never as a mnemonic.
class PageTabBar : public QTabBar {
 public:
  explicit PageTabBar(QWidget* parent = nullptr);
  // The row's height: the tabs' height and their font follow it.
  void SetRowHeight(int height);
  int RowHeight() const { return rowHeight_; }

 protected:
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int rowHeight_ = 16;
};

// The tabs and the drag edge. Width 0: no strip (fewer than two pages);
// kCollapsedWidth: the edge alone; wider: the tabs and the edge.
class PageTabStrip : public QWidget {
 public:
  static constexpr int kCollapsedWidth = 7;
  // The part of the strip that answers a drag, at its right end.
  static constexpr int kEdgeWidth = 5;

  // shown(open) is told when a drag ends open or collapsed; limit() gives
  // the widest the strip may be dragged.
  PageTabStrip(std::function<int()> limit, std::function<void(bool)> dragged,
               QWidget* parent = nullptr);
  PageTabBar* Tabs() const { return tabs_; }
  void SetRowHeight(int height);
  // Opens the strip as wide as its tabs and a margin, at most `widest`.
  void Open(int widest);
  void Collapse();
  bool IsOpen() const { return open_; }
  int StripWidth() const { return width_; }
  void SetStripWidth(int width);
  // The width the strip needs to show its first tab (one tab) or the
  // beginnings of two.
  int MinimumOpenWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool OnEdge(int x) const;
  void PlaceTabs();

  PageTabBar* tabs_;
  std::function<int()> limit_;
  std::function<void(bool)> dragged_;
  int width_ = kCollapsedWidth;
  bool open_ = false;
  bool resizing_ = false;
};

}  // namespace vel
